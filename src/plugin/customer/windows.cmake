# Customer windows: the customer list and editor with their tabs, the communication
# window, the base-data, size, communication-type and category windows, the referrer
# choice.
list(APPEND VEK_PLUGIN_SOURCES
  customer/cust_list_dlg.cpp
  customer/cust_edit_dlg.cpp
  customer/cust_contact_dlg.cpp
  customer/cust_comm_dlg.cpp
  customer/cust_care_comm_dlg.cpp
  customer/cust_tabs_dlg.cpp
  customer/cust_vip_score_dlg.cpp
  customer/cust_set_parent_dlg.cpp
  customer/cust_vip_set_dlg.cpp
  customer/base_data_dlg.cpp
)

list(APPEND VEK_PLUGIN_TESTS customer_windows_test)
set(customer_windows_test_SOURCES
  customer/cust_list_dlg_test.cpp
  customer/cust_edit_dlg_test.cpp
  customer/cust_windows_test.cpp
)

# The care windows: the message window and the appointments with their day view.
list(APPEND VEK_PLUGIN_SOURCES
  care/cust_care_center_sms_dlg.cpp
  care/appointment_day_view.cpp
  care/cust_appointment_item_dlg.cpp
  care/cust_appointment_dlg.cpp
)

list(APPEND VEK_PLUGIN_TESTS care_windows_test)
set(care_windows_test_SOURCES
  care/sms_dlg_test.cpp
  care/appointment_dlg_test.cpp
)
set(care_windows_test_LIBS VekSuiteServer)

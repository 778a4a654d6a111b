# Sale windows: the sale bill editor with its line panel (and its consignment mode), the
# sale list.
list(APPEND VEK_PLUGIN_SOURCES
  sales/vek_bill_edit_dlg.cpp
  sales/sale_bill_dlg.cpp
  sales/sale_list_dlg.cpp
)
list(APPEND VEK_PLUGIN_LIBS PkgConfig::XLSXWRITER)

list(APPEND VEK_PLUGIN_TESTS sales_windows_test)
set(sales_windows_test_SOURCES
  sales/sale_bill_dlg_test.cpp
  sales/sale_list_dlg_test.cpp
)
set(sales_windows_test_LIBS Qt6::PrintSupport)

# Services windows: the service item list and editors, the care record list and editor, the
# call-back list and editor, the repair history and editor, and what they share (paged lists,
# the .xlsx export on a worker thread).
list(APPEND VEK_PLUGIN_SOURCES
  services/service_wnd.cpp
  services/services_list_dlg.cpp
  services/service_edit_dlg.cpp
  services/service_type_edit_dlg.cpp
  services/cs_record_list_dlg.cpp
  services/cs_record_edit_dlg.cpp
  services/callback_list_dlg.cpp
  services/callback_edit_dlg.cpp
  services/prod_repair_dlg.cpp
  services/prod_repair_edit_dlg.cpp
)
list(APPEND VEK_PLUGIN_LIBS PkgConfig::XLSXWRITER)

list(APPEND VEK_PLUGIN_TESTS services_windows_test)
set(services_windows_test_SOURCES
  services/services_windows_test.cpp
)

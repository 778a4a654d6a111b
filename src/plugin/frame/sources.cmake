# Plug-in frame: the two exports, the application object, function dispatch, the worker
# thread base, the customer start page, the bases every area's windows build on, and the
# spreadsheets lists are exported to and imports read from.
list(APPEND VEK_PLUGIN_SOURCES
  frame/plugin_dlg.cpp
  frame/placeholder_dlg.cpp
  frame/func_table.cpp
  frame/modal_dialogs.cpp
  frame/vek_customer_app.cpp
  frame/plugin_exports.cpp
  frame/base_multi_thread.cpp
  frame/customer_main_dlg.cpp
  frame/cust_base_dlg.cpp
  frame/sheet_export.cpp
  frame/export_bar.cpp
  frame/sheet_reader.cpp
)

list(APPEND VEK_PLUGIN_TESTS frame_dispatch_test frame_thread_test frame_sheet_test)
set(frame_dispatch_test_SOURCES frame/dispatch_test.cpp frame/customer_main_dlg_test.cpp)
set(frame_thread_test_SOURCES frame/base_multi_thread_test.cpp)
set(frame_sheet_test_SOURCES frame/sheet_reader_test.cpp)

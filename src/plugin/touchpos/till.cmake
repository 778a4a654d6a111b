# The touch-screen till (CSaleTouchScPosBill, "FKHXSD03" by default) with its table plan
# (CSaleTouchScPosTable), the on-screen keypad and what its tiles show.
list(APPEND VEK_PLUGIN_SOURCES
  touchpos/touch_catalog.cpp
  touchpos/touch_keypad_dlg.cpp
  touchpos/sale_touch_pos_table.cpp
  touchpos/sale_touch_pos_bill.cpp
)

list(APPEND VEK_PLUGIN_TESTS touchpos_windows_test)
set(touchpos_windows_test_SOURCES touchpos/sale_touch_pos_bill_test.cpp)
set(touchpos_windows_test_LIBS Qt6::PrintSupport)

# The till (收银台, CSalePosBill): its ticket, suspended tickets, checkout with the receiving
# dialog and member card payment, the pole display and cash drawer, and its windows.
list(APPEND VEK_PLUGIN_SOURCES
  sales/pos_ticket.cpp
  sales/pos_bill_item.cpp
  sales/pos_suspend.cpp
  sales/pos_checkout.cpp
  sales/pos_devices.cpp
  sales/pos_vip_card_dlg.cpp
  sales/pos_receive_dlg.cpp
  sales/pos_item_modify_dlg.cpp
  sales/pos_pickers.cpp
  sales/sale_pos_bill.cpp
)

list(APPEND VEK_PLUGIN_TESTS sales_pos_test)
set(sales_pos_test_SOURCES sales/pos_test.cpp)

list(APPEND VEK_PLUGIN_TESTS sales_pos_windows_test)
set(sales_pos_windows_test_SOURCES sales/sale_pos_bill_test.cpp)
set(sales_pos_windows_test_LIBS Qt6::PrintSupport)

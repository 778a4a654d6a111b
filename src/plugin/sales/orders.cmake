# Sale orders, quotations and inquiries: their logic (saving, statuses, prices, delivery into
# sale bills, lists) and their windows.
list(APPEND VEK_PLUGIN_SOURCES
  sales/order_lines.cpp
  sales/order_actions.cpp
  sales/order_delivery.cpp
  sales/order_list.cpp
  sales/sale_offer_actions.cpp
  sales/sale_offer_list.cpp
)

list(APPEND VEK_PLUGIN_TESTS sales_orders_test)
set(sales_orders_test_SOURCES
  sales/order_actions_test.cpp
  sales/sale_offer_test.cpp
)

# Their windows: the order editor and list, the offer bill and its list.
list(APPEND VEK_PLUGIN_SOURCES
  sales/order_windows.cpp
  sales/order_edit_dlg.cpp
  sales/order_list_dlg.cpp
  sales/sale_offer_bill_dlg.cpp
  sales/sale_offer_bill_list_dlg.cpp
)

list(APPEND VEK_PLUGIN_TESTS sales_orders_windows_test)
set(sales_orders_windows_test_SOURCES sales/order_windows_test.cpp)
set(sales_orders_windows_test_LIBS Qt6::PrintSupport)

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

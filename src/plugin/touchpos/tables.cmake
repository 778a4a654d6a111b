# Dining tables of the touch-screen till: the table logic over T_SaleTable and the kitchen
# tickets of each round of orders.
list(APPEND VEK_PLUGIN_SOURCES
  touchpos/sale_tables.cpp
  touchpos/table_kitchen.cpp
)

list(APPEND VEK_PLUGIN_TESTS touchpos_tables_test)
set(touchpos_tables_test_SOURCES touchpos/sale_tables_test.cpp)
set(touchpos_tables_test_LIBS Qt6::PrintSupport)

# Sales documents: the sale bill save and delete pipeline, with the delivery recomputation
# of sale orders it calls.
list(APPEND VEK_PLUGIN_SOURCES
  sales/sale_bill.cpp
  sales/sale_order_delivery.cpp
)

list(APPEND VEK_PLUGIN_TESTS sales_sale_bill_test)
set(sales_sale_bill_test_SOURCES sales/sale_bill_test.cpp)

list(APPEND VEK_PLUGIN_TESTS sales_sale_bill_goods_test)
set(sales_sale_bill_goods_test_SOURCES sales/sale_bill_goods_test.cpp)

# The ledger proves itself: random sequences of bills, receipts, deposits and card operations,
# every stored figure checked against its rows after every step.
list(APPEND VEK_PLUGIN_TESTS sales_ledger_sequence_test)
set(sales_ledger_sequence_test_SOURCES sales/ledger_sequence_test.cpp)

# The pipeline's further writers, each failed at every statement.
list(APPEND VEK_PLUGIN_TESTS sales_fault_sweeps_test)
set(sales_fault_sweeps_test_SOURCES sales/fault_sweeps_test.cpp)

# Sales documents: the sale bill row writers.
list(APPEND VEK_PLUGIN_SOURCES sales/sale_bill_writer.cpp)

list(APPEND VEK_PLUGIN_TESTS sales_sale_bill_writer_test)
set(sales_sale_bill_writer_test_SOURCES sales/sale_bill_writer_test.cpp)

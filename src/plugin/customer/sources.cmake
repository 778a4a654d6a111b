# Customer records: the customer record service.
list(APPEND VEK_PLUGIN_SOURCES customer/customer_records.cpp)

list(APPEND VEK_PLUGIN_TESTS customer_records_test)
set(customer_records_test_SOURCES customer/customer_records_test.cpp)

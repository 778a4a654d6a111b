# Bill extension fields.
list(APPEND VEK_PLUGIN_SOURCES data/bill_extend.cpp)

list(APPEND VEK_PLUGIN_TESTS data_bill_extend_test)
set(data_bill_extend_test_SOURCES data/bill_extend_test.cpp receivables/recv_test_support.cpp)

# Stock ledger, batches and costing (members of CDBAdapter).
list(APPEND VEK_PLUGIN_SOURCES data/stock_ledger.cpp)

list(APPEND VEK_PLUGIN_TESTS data_stock_ledger_test)
set(data_stock_ledger_test_SOURCES data/stock_ledger_test.cpp)

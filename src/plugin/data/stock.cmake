# Stock ledger, batches and costing (members of CDBAdapter).
list(APPEND VEK_PLUGIN_SOURCES data/stock_ledger.cpp)

list(APPEND VEK_PLUGIN_TESTS data_stock_ledger_test)
set(data_stock_ledger_test_SOURCES data/stock_ledger_test.cpp)

# The layer's further writers, each failed at every statement.
list(APPEND VEK_PLUGIN_TESTS data_fault_sweeps_test)
set(data_fault_sweeps_test_SOURCES data/fault_sweeps_test.cpp)

# Money documents every area writes: receipts (save, delete), accounts, a customer's owed and
# prepaid amounts, the sale bill writer, the fee receipts of extension fields, and the
# self-check of every stored figure against its ledger.
list(APPEND VEK_PLUGIN_SOURCES
  ledger/receipt_save.cpp
  ledger/receipt_delete.cpp
  ledger/accounts.cpp
  ledger/customer_amounts.cpp
  ledger/sale_bill_writer.cpp
  ledger/bill_fees.cpp
  ledger/self_check.cpp
)

list(APPEND VEK_PLUGIN_TESTS ledger_test)
set(ledger_test_SOURCES
  ledger/accounts_test.cpp
  ledger/receipt_delete_test.cpp
  ledger/sale_bill_writer_test.cpp
  ledger/bill_fees_test.cpp
  ledger/self_check_test.cpp
  ledger/fault_sweeps_test.cpp
)

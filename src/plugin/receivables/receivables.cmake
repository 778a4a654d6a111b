# Receivables: collecting owed bills, deposits, opening amounts, the receivable statement.
list(APPEND VEK_PLUGIN_SOURCES
  receivables/receive.cpp
  receivables/statement.cpp
)

list(APPEND VEK_PLUGIN_TESTS receivables_receive_test)
set(receivables_receive_test_SOURCES
  receivables/receive_test.cpp
  receivables/statement_test.cpp
)

# Receipts undone through the receipt deletion, and the random receipt sequence.
list(APPEND VEK_PLUGIN_TESTS receivables_balance_test)
set(receivables_balance_test_SOURCES receivables/receipt_balance_test.cpp)

# Receivables: receipt rows, account choice, receiving owed bills and deposits, opening
# amounts, the receivable statement.
list(APPEND VEK_PLUGIN_SOURCES
  receivables/receipt_save.cpp
  receivables/accounts.cpp
  receivables/receive.cpp
  receivables/statement.cpp
)

list(APPEND VEK_PLUGIN_TESTS receivables_receive_test)
set(receivables_receive_test_SOURCES
  receivables/receive_test.cpp
  receivables/statement_test.cpp
  receivables/recv_test_support.cpp
)

# Receipts undone through the receipt deletion, and the random receipt sequence.
list(APPEND VEK_PLUGIN_TESTS receivables_balance_test)
set(receivables_balance_test_SOURCES
  receivables/receipt_balance_test.cpp
  receivables/recv_test_support.cpp
)

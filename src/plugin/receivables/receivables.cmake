# Receivables: collecting owed bills, deposits, opening amounts, the receivable statement,
# and the user actions of the receivables windows.
list(APPEND VEK_PLUGIN_SOURCES
  receivables/receive.cpp
  receivables/statement.cpp
  receivables/receivable_actions.cpp
)

list(APPEND VEK_PLUGIN_TESTS receivables_receive_test)
set(receivables_receive_test_SOURCES
  receivables/receive_test.cpp
  receivables/statement_test.cpp
)

# The receivables windows' user actions, each in its own transaction.
list(APPEND VEK_PLUGIN_TESTS receivables_actions_test)
set(receivables_actions_test_SOURCES receivables/receivable_actions_test.cpp)

# Receipts undone through the receipt deletion, and the random receipt sequence.
list(APPEND VEK_PLUGIN_TESTS receivables_balance_test)
set(receivables_balance_test_SOURCES receivables/receipt_balance_test.cpp)

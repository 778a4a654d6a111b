# Receivables: receipt deletion.
list(APPEND VEK_PLUGIN_SOURCES receivables/receipt_delete.cpp)

list(APPEND VEK_PLUGIN_TESTS receivables_receipt_test)
set(receivables_receipt_test_SOURCES receivables/receipt_delete_test.cpp)

# Receivables windows: receiving owed bills, deposits, opening amounts, the receipts list.
list(APPEND VEK_PLUGIN_SOURCES
  receivables/cust_owe_money_dlg.cpp
  receivables/cust_finance_dlg.cpp
  receivables/deposit_dlg.cpp
  receivables/opening_dlg.cpp
  receivables/rec_list_dlg.cpp
)

list(APPEND VEK_PLUGIN_TESTS receivables_windows_test)
set(receivables_windows_test_SOURCES receivables/recv_windows_test.cpp)
set(receivables_windows_test_LIBS Qt6::Test)  # typing into fields

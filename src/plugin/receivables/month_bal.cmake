# Sales settlements: the settlement lock, its list and its detail with charts (Qt Charts).
find_package(Qt6 REQUIRED COMPONENTS Charts)
list(APPEND VEK_PLUGIN_LIBS Qt6::Charts)
list(APPEND VEK_PLUGIN_SOURCES
  receivables/month_bal.cpp
  receivables/month_bal_dlg.cpp
  receivables/month_bal_amt_dlg.cpp
)

list(APPEND VEK_PLUGIN_TESTS receivables_month_bal_test)
set(receivables_month_bal_test_SOURCES
  receivables/month_bal_test.cpp
  receivables/month_bal_dlg_test.cpp
)
set(receivables_month_bal_test_LIBS Qt6::PrintSupport Qt6::Charts)

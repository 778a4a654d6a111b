# The ledger self-check window (系统 menu, 账目自检).
list(APPEND VEK_PLUGIN_SOURCES
  audit/ledger_check_dlg.cpp
)

list(APPEND VEK_PLUGIN_TESTS audit_test)
set(audit_test_SOURCES
  audit/ledger_check_dlg_test.cpp
)

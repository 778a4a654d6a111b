# Membership: the member card ledger (operations, balances, reversals, look-ups) and member
# points.
list(APPEND VEK_PLUGIN_SOURCES
  member/card_ledger.cpp
  member/card_moves.cpp
  member/member_points.cpp
)

list(APPEND VEK_PLUGIN_TESTS member_ledger_test)
set(member_ledger_test_SOURCES
  member/card_ledger_test.cpp
  member/card_ledger_walk_test.cpp
  member/member_points_test.cpp
)

# The online branch of the ledger against the suite server (tools/suite-server).
list(APPEND VEK_PLUGIN_TESTS member_ledger_online_test)
set(member_ledger_online_test_SOURCES member/card_ledger_online_test.cpp)
set(member_ledger_online_test_LIBS VekSuiteServer)

# Every writer of the area failed at each of its statements.
list(APPEND VEK_PLUGIN_TESTS member_fault_sweeps_test)
set(member_fault_sweeps_test_SOURCES member/fault_sweeps_test.cpp)

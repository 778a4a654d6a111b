# Membership: the online member card service, tested against the suite server
# (tools/suite-server) started in the test process.
list(APPEND VEK_PLUGIN_SOURCES member/online_card.cpp member/online_card_reply.cpp)

list(APPEND VEK_PLUGIN_TESTS member_online_test)
set(member_online_test_SOURCES member/online_card_test.cpp)
set(member_online_test_LIBS VekSuiteServer)

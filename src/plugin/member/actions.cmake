# Membership: what the member card windows do — reading a card, and one business call per
# user action (issue, consume, recharge, return, state changes, change of card, history,
# package items), each owning its transaction.
list(APPEND VEK_PLUGIN_SOURCES
  member/card_read.cpp
  member/card_actions.cpp
  member/card_issue_action.cpp
)

list(APPEND VEK_PLUGIN_TESTS member_card_actions_test)
set(member_card_actions_test_SOURCES
  member/card_actions_test.cpp
)

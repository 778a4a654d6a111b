# Membership: card issue, card passwords, service-card deletion.
list(APPEND VEK_PLUGIN_SOURCES
  member/card_password.cpp
  member/vip_card_issue.cpp
  member/service_card_delete.cpp
)

list(APPEND VEK_PLUGIN_TESTS member_cards_test)
set(member_cards_test_SOURCES
  member/vip_card_issue_test.cpp
  member/service_card_delete_test.cpp
)

# The card issue and card operation lists' queries (the windows are in cards/).
list(APPEND VEK_PLUGIN_SOURCES member/card_lists.cpp)

# Membership: service cards (box sets and treatment course cards): issue, reads, the card list
# and its deletion.
list(APPEND VEK_PLUGIN_SOURCES
  member/service_cards.cpp
)

list(APPEND VEK_PLUGIN_TESTS member_service_cards_test)
set(member_service_cards_test_SOURCES
  member/service_cards_test.cpp
)

# Member cards: the issue of a card with its member and its sale bill (card_issue_action), and
# the tests of every card action, each issuing its cards the way the issue window does.
list(APPEND VEK_PLUGIN_SOURCES
  cards/card_issue_action.cpp
)

list(APPEND VEK_PLUGIN_TESTS cards_actions_test)
set(cards_actions_test_SOURCES
  cards/card_actions_test.cpp
)

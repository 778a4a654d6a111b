# Membership: what the member card windows do — reading a card, and one business call per
# user action (consume, recharge, return, state changes, change of card, history, package
# items), each owning its transaction. The issue of a card is in cards/.
list(APPEND VEK_PLUGIN_SOURCES
  member/card_read.cpp
  member/card_actions.cpp
)

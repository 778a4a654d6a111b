# Membership windows of the service cards: the issue window, the card list ("FKKJL") and the
# care records of a card.
list(APPEND VEK_PLUGIN_SOURCES
  member/cust_new_card.cpp
  member/cust_new_card_list.cpp
  member/cust_new_card_detail.cpp
)

# Service card windows: the issue window, the card list ("FKKJL") and the
# care records of a card.
list(APPEND VEK_PLUGIN_SOURCES
  services/cust_new_card.cpp
  services/cust_new_card_list.cpp
  services/cust_new_card_detail.cpp
)

# Member card windows: the card window with its tabs, the issue window, the operation window,
# the consumption windows, the quick recharge, the package items, the history, the password
# prompt, the web history, and the card issue and card operation lists.
list(APPEND VEK_PLUGIN_SOURCES
  cards/card_wnd.cpp
  cards/card_list_base.cpp
  cards/vip_card_dlg.cpp
  cards/vip_card_new_dlg.cpp
  cards/vip_card_opt_dlg.cpp
  cards/vip_card_ck_consume_dlg.cpp
  cards/vip_card_pk_consume_dlg.cpp
  cards/vip_card_cz.cpp
  cards/vip_card_detail_dlg.cpp
  cards/vip_card_his_dlg.cpp
  cards/vip_card_psw_dlg.cpp
  cards/web_vip_his_dlg.cpp
  cards/cust_card_list_dlg.cpp
  cards/cust_card_used_list_dlg.cpp
)
# The card lists and the history export to .xlsx.
list(APPEND VEK_PLUGIN_LIBS PkgConfig::XLSXWRITER)

list(APPEND VEK_PLUGIN_TESTS cards_windows_test)
set(cards_windows_test_SOURCES
  cards/card_windows_test.cpp
)

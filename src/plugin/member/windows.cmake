# Membership windows: the card window with its tabs, the issue window, the operation window,
# the consumption windows, the quick recharge, the package items, the history, the password
# prompt, the web history, and the card issue and card operation lists.
list(APPEND VEK_PLUGIN_SOURCES
  member/card_lists.cpp
  member/card_wnd.cpp
  member/card_export_bar.cpp
  member/card_list_base.cpp
  member/vip_card_dlg.cpp
  member/vip_card_new_dlg.cpp
  member/vip_card_opt_dlg.cpp
  member/vip_card_ck_consume_dlg.cpp
  member/vip_card_pk_consume_dlg.cpp
  member/vip_card_cz.cpp
  member/vip_card_detail_dlg.cpp
  member/vip_card_his_dlg.cpp
  member/vip_card_psw_dlg.cpp
  member/web_vip_his_dlg.cpp
  member/cust_card_list_dlg.cpp
  member/cust_card_used_list_dlg.cpp
)
# The card lists and the history export to .xlsx.
list(APPEND VEK_PLUGIN_LIBS PkgConfig::XLSXWRITER)

list(APPEND VEK_PLUGIN_TESTS member_card_windows_test)
set(member_card_windows_test_SOURCES
  member/card_windows_test.cpp
)

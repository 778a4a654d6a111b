# The logic the sale windows and the till share: the customer price rule, the product
# look-up, wipe-to-zero, the editor's draft and its business calls.
list(APPEND VEK_PLUGIN_SOURCES
  sales/wipe_zero.cpp
  sales/price_rule.cpp
  sales/product_lookup.cpp
  sales/sale_draft.cpp
  sales/sale_editor_actions.cpp
  sales/sale_editor_save.cpp
  sales/sale_editor_extras.cpp
  sales/sale_list.cpp
)

list(APPEND VEK_PLUGIN_TESTS sales_editor_logic_test)
set(sales_editor_logic_test_SOURCES
  sales/wipe_zero_test.cpp
  sales/price_rule_test.cpp
  sales/product_lookup_test.cpp
  sales/sale_editor_actions_test.cpp
)
set(sales_editor_logic_test_LIBS PkgConfig::XLSXWRITER PkgConfig::MINIZIP)

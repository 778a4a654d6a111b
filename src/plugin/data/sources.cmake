# Local data store: connection adapters, settings, identifiers, log, warnings, bill
# numbering, shop creation.
list(APPEND VEK_PLUGIN_SOURCES
  data/db_adapter.cpp
  data/db_read.cpp
  data/user_action.cpp
  data/print_db_adapter.cpp
  data/settings.cpp
  data/bill_code.cpp
  data/shop_db.cpp
  data/suite_secret.cpp
)

list(APPEND VEK_PLUGIN_TESTS data_adapter_test data_settings_test data_shop_db_test
            data_bill_code_test)
set(data_adapter_test_SOURCES data/db_adapter_test.cpp data/print_db_adapter_test.cpp)
set(data_settings_test_SOURCES data/settings_test.cpp)
set(data_shop_db_test_SOURCES data/shop_db_test.cpp)
set(data_bill_code_test_SOURCES data/bill_code_test.cpp)

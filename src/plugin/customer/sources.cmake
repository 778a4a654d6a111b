# Customer records: the customer record service, the customer services (one call per user
# action of the customer windows) and the list as files.
list(APPEND VEK_PLUGIN_SOURCES
  customer/customer_records.cpp
  customer/customer_service.cpp
  customer/customer_csv.cpp
  customer/customer_files.cpp
  customer/customer_entries.cpp
)
# The export writes .xlsx.
list(APPEND VEK_PLUGIN_LIBS PkgConfig::XLSXWRITER)

list(APPEND VEK_PLUGIN_TESTS customer_records_test customer_service_test)
set(customer_records_test_SOURCES customer/customer_records_test.cpp)
set(customer_service_test_SOURCES
  customer/customer_service_test.cpp
  customer/customer_files_test.cpp
)

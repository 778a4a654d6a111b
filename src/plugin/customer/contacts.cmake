# Customer records: base data and categories, contacts, the communication log.
list(APPEND VEK_PLUGIN_SOURCES
  customer/base_data.cpp
  customer/contacts.cpp
  customer/communication.cpp
)

list(APPEND VEK_PLUGIN_TESTS customer_contacts_test)
set(customer_contacts_test_SOURCES
  customer/base_data_test.cpp
  customer/contacts_test.cpp
  customer/communication_test.cpp
)

# The area's further writers, each failed at every statement.
list(APPEND VEK_PLUGIN_TESTS customer_fault_sweeps_test)
set(customer_fault_sweeps_test_SOURCES customer/fault_sweeps_test.cpp)

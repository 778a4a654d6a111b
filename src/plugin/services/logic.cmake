# Services and repairs: the service item catalogue, care records with their receipts, card uses
# and reminders, call-backs, the customer memo, and repairs of serial-numbered goods.
list(APPEND VEK_PLUGIN_SOURCES
  services/service_items.cpp
  services/care_records.cpp
  services/care_record_actions.cpp
  services/callbacks.cpp
  services/repairs.cpp
)

list(APPEND VEK_PLUGIN_TESTS services_logic_test)
set(services_logic_test_SOURCES
  services/service_items_test.cpp
  services/care_records_test.cpp
  services/callbacks_test.cpp
  services/repairs_test.cpp
  services/service_invariant_test.cpp
)

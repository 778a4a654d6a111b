# Appointments: bookings of customers with employees, and their reminders.
list(APPEND VEK_PLUGIN_SOURCES
  care/appointment.cpp
)

list(APPEND VEK_PLUGIN_TESTS care_appointment_test)
set(care_appointment_test_SOURCES care/appointment_test.cpp)
set(care_appointment_test_LIBS VekSuiteServer)

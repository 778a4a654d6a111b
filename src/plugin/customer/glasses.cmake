# Eyeglass fittings of the optical edition: the fitting logic and the prescription tab of the
# customer editor.
list(APPEND VEK_PLUGIN_SOURCES
  customer/glasses.cpp
  customer/cust_ex_glasses.cpp
)

list(APPEND VEK_PLUGIN_TESTS customer_glasses_test)
set(customer_glasses_test_SOURCES
  customer/glasses_test.cpp
  customer/cust_ex_glasses_test.cpp
)

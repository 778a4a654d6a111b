# The fixture every plug-in test uses, the fault sweep, and rows a receipt can pay.
list(APPEND VEK_TEST_SUPPORT_SOURCES
  testing/test_home.cpp
  testing/fault_sweep.cpp
  testing/receivable_rows.cpp
)

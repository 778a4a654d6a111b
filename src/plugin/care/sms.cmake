# Text messages: texts, templates, signature and blanks, the send records, the worker
# threads that talk to the message service, and the notices other areas trigger.
list(APPEND VEK_PLUGIN_SOURCES
  care/sms_text.cpp
  care/sms_store.cpp
  care/sms_send.cpp
  care/sms_sender.cpp
)

list(APPEND VEK_PLUGIN_TESTS care_sms_test)
set(care_sms_test_SOURCES
  care/sms_text_test.cpp
  care/sms_send_test.cpp
)
set(care_sms_test_LIBS VekSuiteServer)

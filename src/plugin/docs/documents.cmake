# Statement and quotation documents: filled from the templates of ImportTemplate/bill, printed
# to PDF and handed to the user's mail program.
list(APPEND VEK_PLUGIN_SOURCES
  docs/bill_documents.cpp
  docs/doc_delivery.cpp
  docs/cust_owe_money_send_bill_dlg.cpp
)

list(APPEND VEK_PLUGIN_TESTS docs_documents_test)
set(docs_documents_test_SOURCES docs/bill_documents_test.cpp)
set(docs_documents_test_LIBS Qt6::PrintSupport)

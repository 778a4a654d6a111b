# Bill extension fields (their rows; fee receipts are in ledger/).
list(APPEND VEK_PLUGIN_SOURCES data/bill_extend.cpp)

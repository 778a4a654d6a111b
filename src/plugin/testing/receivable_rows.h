// Documents a receipt can pay, written straight into a test shop: customers, sale bills,
// service cards and service records.
#pragma once

#include <string>

#include "data/db_adapter.h"

namespace recv_test {

// A customer (CustType 1) with its running amounts.
void AddCustomer(CDBAdapter& db, const std::string& code, const std::string& name,
                 double curAmount = 0, double balanceAmount = 0);
// A sale bill of `amount` (one copy) of which getAmount was paid with it; returns SaleID.
// The bill's FileKey is "FK-" + code.
int64_t AddSaleBill(CDBAdapter& db, const std::string& code, const std::string& custCode,
                    const std::string& custName, double amount, double getAmount = 0);
// A service card / service record of `amount` with getAmount paid; keyed "C-"/"R-" + code
// (CSCID / CSRecordID), FileKey "FK-" + code.
void AddServiceCard(CDBAdapter& db, const std::string& code, const std::string& custCode,
                    double amount, double getAmount = 0);
void AddServiceRecord(CDBAdapter& db, const std::string& code, const std::string& custCode,
                      double amount, double getAmount = 0);

}  // namespace recv_test

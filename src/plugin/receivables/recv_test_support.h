// Test helpers of the receivables and bill-extension tests: documents to pay and the
// statement-fault sweep (database dumps: DumpDatabase of testing/test_home.h).
#pragma once

#include <functional>
#include <string>

#include "data/db_adapter.h"
#include "testing/test_home.h"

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

// Runs op (true = success) inside a rolled-back transaction with the n-th statement failing,
// for every n up to the statements of a clean run. A run the fault stopped leaves the
// database as it was; a run a swallowed read let through gives the clean run's result.
// reset runs before each attempt (fix the clock so keys repeat). Returns the number of
// statement positions.
int SweepFaults(CDBAdapter& db, const std::function<bool()>& op,
                const std::function<void()>& reset);

}  // namespace recv_test

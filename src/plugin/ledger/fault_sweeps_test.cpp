// Every writer of the ledger layer whose own tests do not sweep it, failed at each of its
// statements in turn (testing/fault_sweep.h): a failed run leaves the database and the change
// folders as they were, a run that succeeds anyway leaves what the clean run left.
//
// Writers swept here (receipt saves and deletions and the extension save with its fees are
// swept in receipt_delete_test.cpp, bill_fees_test.cpp and the receivables tests):
//   DeleteBillExtend (with its fee receipts), SaveOneLineReceipt, MoveCustomerAmounts,
//   RepairLedgerFigure.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledger/bill_fees.h"
#include "ledger/customer_amounts.h"
#include "ledger/receipt_save.h"
#include "ledger/self_check.h"
#include "testing/fault_sweep.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

namespace {

class LedgerFaultSweeps : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    SetRuntime("_CURUSERNAME", "admin");
    SetRuntime("_CURUSERID", "1");
    AddCustomer("C1", "张三");
    Exec("insert into T_Account(AccID,AccName,Status) values(2,'银行',0)");
    Fixed();
  }
  static void Fixed() { VekClock::SetFixed("2024-03-05 10:15:00"); }

  static Json::Value FeeDoc() {
    Json::Value doc(Json::objectValue);
    for (const char* g : {"Text", "Date", "Fee", "User"}) doc[g] = Json::Value(Json::arrayValue);
    Json::Value fee(Json::objectValue);
    fee["FieldKey"] = "Num1";
    fee["DataType"] = "小数";
    fee["Value"] = "18.5";
    fee["Caption"] = "运费";
    fee["IsFee"] = "1";
    fee["AccoutName"] = "银行";
    doc["Fee"].append(fee);
    return doc;
  }

  void Sweep(const char* name, const std::function<bool()>& action, bool ownsTransaction) {
    SCOPED_TRACE(name);
    SweepFaults(*db_, {.action = action,
                       .ownsTransaction = ownsTransaction,
                       .reset = [] { Fixed(); },
                       .everyFaultFails = true});
  }
};

TEST_F(LedgerFaultSweeps, FeesReceiptsAndCustomerAmounts) {
  {
    std::string msg;
    DbTransaction tx(*db_);
    ASSERT_TRUE(CVekDataCommon::SaveBillExtend("XSD001", "张三", FeeDoc(), msg)) << msg;
    tx.Commit();
  }
  Sweep("an extension with its fee receipt deleted",
        [] { return CVekDataCommon::DeleteBillExtend("XSD001"); }, false);
  Sweep("a receipt of one line",
        [] {
          return !CCustomerBLL::SaveOneLineReceipt({.type = 11,
                                                    .billCode = "FWKK001",
                                                    .headerCustCode = "C1",
                                                    .custCode = "C1",
                                                    .custName = "张三",
                                                    .amount = 40,
                                                    .accountId = 2,
                                                    .accountName = "银行",
                                                    .projectName = "销售收入",
                                                    .recDate = "2024-03-05"})
                      .empty();
        },
        false);
  Sweep("a customer's amounts moved",
        [] {
          CCustomerBLL::MoveCustomerAmounts(
              "C1", {.owed = 12.5, .prepaid = -3, .openingOwed = 1, .openingPrepaid = 2},
              "2024-03-05");
          return true;
        },
        false);
}

// A repair is one user action: the figure, the log line and the change file, or none of them.
TEST_F(LedgerFaultSweeps, RepairOfADriftedFigure) {
  Exec("update T_Customer set CurAmount=99 where CustCode='C1'");
  const CCustomerBLL::LedgerCheckReport r = CCustomerBLL::CheckLedgers(db_->Db());
  ASSERT_EQ(1u, r.differences.size()) << CCustomerBLL::LedgerCheckText(r);
  const CCustomerBLL::LedgerDifference d = r.differences.front();
  std::string msg;
  Sweep("a repair", [&] { return CCustomerBLL::RepairLedgerFigure(d, msg); }, true);
  EXPECT_TRUE(CCustomerBLL::CheckLedgers(db_->Db()).differences.empty());
}

}  // namespace

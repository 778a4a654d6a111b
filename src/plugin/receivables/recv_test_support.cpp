/*
 * Inserts the customers, sale bills, service cards and service records that receivables tests pay
 * off. It also provides a sweep that reruns an operation with each of its statements failing in
 * turn. The sweep counts the statements of one clean run, then injects a failure at every position
 * from 1 to that count, comparing full database dumps before and after each attempt.
 */
#include "receivables/recv_test_support.h"

#include <gtest/gtest.h>

#include <vector>

#include "sales/sale_bill_writer.h"

namespace recv_test {


void AddCustomer(CDBAdapter& db, const std::string& code, const std::string& name, double curAmount,
                 double balanceAmount) {
  db.ExecDML(
      "insert into T_Customer(CustType,CustCode,CustName,CurAmount,BalanceAmount) "
      "values(1,?,?,?,?)",
      {code, name, curAmount, balanceAmount});
}

// The adapter argument is unused; the header goes through InsertSaleBillHeader. Bill amount and
// discount amount are both set to amount, so the owed sum is amount less getAmount.
int64_t AddSaleBill(CDBAdapter&, const std::string& code, const std::string& custCode,
                    const std::string& custName, double amount, double getAmount) {
  CCustomerBLL::SaleBillHeader h;
  h.billCode = code;
  h.billDate = "2024-03-01";
  h.companyCode = custCode;
  h.companyName = custName;
  h.billAmount = h.discountAmount = amount;
  h.getAmount = getAmount;
  h.fileKey = "FK-" + code;
  return CCustomerBLL::InsertSaleBillHeader(h);
}

// OweAmount is stored as amount - getAmount. For example, AddServiceCard(db, "FWKK001", "C1", 300,
// 100) owes 200.
void AddServiceCard(CDBAdapter& db, const std::string& code, const std::string& custCode,
                    double amount, double getAmount) {
  db.ExecDML(
      "insert into T_CustSerCard(CSCID,BillCode,CustID,DiscountPrice,GetAmount,OweAmount,"
      "StartDate,FileKey) values(?,?,?,?,?,?,?,?)",
      {"C-" + code, code, custCode, amount, getAmount, amount - getAmount, "2024-03-02",
       "FK-" + code});
}

void AddServiceRecord(CDBAdapter& db, const std::string& code, const std::string& custCode,
                      double amount, double getAmount) {
  db.ExecDML(
      "insert into T_CSRecords(CSRecordID,BillCode,CustID,DiscountPrice,GetAmount,OweAmount,"
      "DoneDate,IsFree,FileKey) values(?,?,?,?,?,?,?,0,?)",
      {"R-" + code, code, custCode, amount, getAmount, amount - getAmount, "2024-03-03",
       "FK-" + code});
}

// The clean run happens inside a transaction that is never committed. Its statement count sets how
// many fault positions are tried, so a clean run of 12 statements leads to 12 faulted runs.
int SweepFaults(CDBAdapter& db, const std::function<bool()>& op,
                const std::function<void()>& reset) {
  const std::string before = DumpDatabase(db);
  std::string cleanResult;
  int64_t positions = 0;
  {
    reset();
    DbTransaction tx(db);
    const int64_t start = db.StatementCount();
    EXPECT_TRUE(op()) << "the clean run failed";
    positions = db.StatementCount() - start;
    cleanResult = DumpDatabase(db);
  }
  EXPECT_EQ(before, DumpDatabase(db));
  // If the operation changed nothing, every later comparison would pass trivially and the sweep
  // would prove nothing.
  EXPECT_NE(before, cleanResult) << "the operation changed nothing";
  for (int n = 1; n <= positions; ++n) {
    reset();
    bool ok = false;
    {
      DbTransaction tx(db);
      db.FailStatementAfter(n);
      ok = op();
      // The fault is switched off before the dumps, so the reads done by DumpDatabase cannot trip
      // it.
      db.FailStatementAfter(0);
      // A run can succeed despite the fault when the failing statement was a read whose error was
      // swallowed. It must then produce exactly the clean result.
      if (ok) {
        EXPECT_EQ(cleanResult, DumpDatabase(db)) << "fault at statement " << n;
      }
    }
    EXPECT_EQ(before, DumpDatabase(db)) << "fault at statement " << n;
  }
  return static_cast<int>(positions);
}

}  // namespace recv_test

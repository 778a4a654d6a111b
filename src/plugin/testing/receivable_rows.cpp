/*
 * Puts receivable documents into a test shop. Customers, service cards and service records are
 * inserted with plain SQL on the given adapter, while a sale bill is built as a
 * CCustomerBLL::SaleBillHeader and written by InsertSaleBillHeader. Every date is a fixed text, so
 * repeated runs write the same rows.
 */
#include "testing/receivable_rows.h"

#include <vector>

#include "ledger/sale_bill_writer.h"

namespace recv_test {

void AddCustomer(CDBAdapter& db, const std::string& code, const std::string& name, double curAmount,
                 double balanceAmount) {
  db.ExecDML(
      "insert into T_Customer(CustType,CustCode,CustName,CurAmount,BalanceAmount) "
      "values(1,?,?,?,?)",
      {code, name, curAmount, balanceAmount});
}

int64_t AddSaleBill(CDBAdapter&, const std::string& code, const std::string& custCode,
                    const std::string& custName, double amount, double getAmount) {
  CCustomerBLL::SaleBillHeader h;
  h.billCode = code;
  h.billDate = "2024-03-01";
  h.companyCode = custCode;
  h.companyName = custName;
  // Bill amount and discount amount are both `amount`, so the bill carries no discount.
  h.billAmount = h.discountAmount = amount;
  h.getAmount = getAmount;
  h.fileKey = "FK-" + code;
  return CCustomerBLL::InsertSaleBillHeader(h);
}

void AddServiceCard(CDBAdapter& db, const std::string& code, const std::string& custCode,
                    double amount, double getAmount) {
  // OweAmount is the unpaid rest: amount 100 with getAmount 30 stores 70.
  db.ExecDML(
      "insert into T_CustSerCard(CSCID,BillCode,CustID,DiscountPrice,GetAmount,OweAmount,"
      "StartDate,FileKey) values(?,?,?,?,?,?,?,?)",
      {"C-" + code, code, custCode, amount, getAmount, amount - getAmount, "2024-03-02",
       "FK-" + code});
}

void AddServiceRecord(CDBAdapter& db, const std::string& code, const std::string& custCode,
                      double amount, double getAmount) {
  // Stored as a paid service (IsFree 0), with OweAmount derived the same way as a card's.
  db.ExecDML(
      "insert into T_CSRecords(CSRecordID,BillCode,CustID,DiscountPrice,GetAmount,OweAmount,"
      "DoneDate,IsFree,FileKey) values(?,?,?,?,?,?,?,0,?)",
      {"R-" + code, code, custCode, amount, getAmount, amount - getAmount, "2024-03-03",
       "FK-" + code});
}

}  // namespace recv_test

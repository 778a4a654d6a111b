/*
 * Keeps the T_Customer amount columns: MoveCustomerAmounts adds a change to all four and rounds
 * each to the cent, SetCustAmountField overwrites one opening amount by customer name, and
 * CustCodeByName finds the code a name belongs to.
 */
#include "ledger/customer_amounts.h"

#include "data/db_read.h"
#include "vekcommon/super_log.h"

namespace CCustomerBLL {

// Each addend sits in parentheses, so a negative change subtracts; e.g. owed 12.5 on CurAmount 100
// gives 112.5, and prepaid -3 on BalanceAmount 50 gives 47.
void MoveCustomerAmounts(const std::string& custCode, const CustAmountChange& c,
                         const std::string& lastSaleDate) {
  // An empty code returns before any statement is run.
  if (custCode.empty()) return;
  static const std::string kMove =
      "Update T_Customer set CurAmount=round(CurAmount+(?),2),"
      "BalanceAmount=round(BalanceAmount+(?),2),InitAmount=round(InitAmount+(?),2),"
      "InitBalAmount=round(InitBalAmount+(?),2)";
  // Order matches the four placeholders; LastSaleDate's placeholder comes before the where, so the
  // date is appended before custCode.
  DbParams values = {Money(c.owed), Money(c.prepaid), Money(c.openingOwed),
                     Money(c.openingPrepaid)};
  if (lastSaleDate.empty()) {
    values.push_back(custCode);
    Db().ExecDML(kMove + " where CustCode=?", values);
  } else {
    values.insert(values.end(), {lastSaleDate, custCode});
    Db().ExecDML(kMove + ",LastSaleDate=? where CustCode=?", values);
  }
}

bool SetCustAmountField(const std::string& column, double value, const std::string& custName) {
  // The column goes into the statement text: only the two opening amounts qualify.
  if (column != "InitAmount" && column != "InitBalAmount") {
    LogOpError("CCustomerBLL::SetCustAmountField", "not an opening amount: " + column);
    return false;
  }
  try {
    // Only customers of CustType 1 with that exact name are updated; a name that matches no row
    // still returns true.
    Db().ExecDML("Update T_Customer set " + column + "=? where CustName=? And CustType=1",
                 {Money(value), custName});
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SetCustAmountField", e);
    return false;
  }
}

std::string CustCodeByName(const std::string& custName) {
  // CustType is bound as parameter 1, the same filter SetCustAmountField uses.
  return ReadText("select CustCode from T_Customer where CustName=? And CustType=? ",
                  {custName, 1});
}

}  // namespace CCustomerBLL

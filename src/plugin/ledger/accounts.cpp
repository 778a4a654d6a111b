/*
 * Looks up money accounts in T_Account through ReadAccount and the ReadText, ReadRows and ReadInt
 * helpers. GetDefaultAccount is the fallback for GetReceiptAccount when no name is given, and for
 * GetCustAccount when the customer's currency has no account. Functions with output parameters
 * reset them first, so a caller sees empty values when a lookup fails. Statement errors are caught
 * and logged everywhere except the named lookup in GetReceiptAccount.
 */
#include "ledger/accounts.h"

#include "data/db_read.h"
#include "data/vocabulary.h"

namespace CCustomerBLL {

namespace {

// Fills the outputs from the first row only; with no row it returns false and leaves them
// untouched, and statement errors propagate to the caller.
bool ReadAccount(const std::string& sql, const DbParams& params, int64_t& accId,
                 std::string& accName) {
  CDbQuery q = Db().ExecQuery(sql, params);
  if (q.eof()) return false;
  accId = q.getInt64Field("AccID");
  accName = q.getStringField("AccName");
  return true;
}

}  // namespace

// The second query runs only when no account is marked default. Both take the lowest AccID, so
// with accounts 2 and 3 marked, account 2 is chosen.
bool GetDefaultAccount(int64_t& accId, std::string& accName) {
  accId = 0;
  accName.clear();
  try {
    // Ordered by AccID: without an order SQLite may answer from the name index, which
    // would make the alphabetically first account (say "微信") the default.
    return ReadAccount(
               "SELECT AccID,AccName FROM T_Account WHERE IsDefault=1 order by AccID "
               "limit 1",
               {}, accId, accName) ||
           ReadAccount("SELECT AccID,AccName FROM T_Account order by AccID limit 1;", {}, accId,
                       accName);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetDefaultAccount", e);
    return false;
  }
}

bool GetReceiptAccount(const std::string& wantedName, int64_t& accId, std::string& accName) {
  accId = 0;
  accName.clear();
  // An empty name means no account was chosen, so the default applies; the failure is logged here
  // because GetDefaultAccount logs only statement errors.
  if (wantedName.empty()) {
    if (GetDefaultAccount(accId, accName)) return true;
    LogOpError("CCustomerBLL::GetReceiptAccount", std::string("no account"));
    return false;
  }
  // A failed statement propagates: the receipt operations catch it and fail.
  if (ReadAccount("SELECT AccID,AccName FROM T_Account WHERE AccName=?", {wantedName}, accId,
                  accName))
    return true;
  // When several accounts share the name, the first row the query returns is used; no match is
  // logged with the name.
  LogOpError("CCustomerBLL::GetReceiptAccount", "no account " + wantedName);
  return false;
}

std::string GetCustAccount(const std::string& custName) {
  try {
    // Only a customer with CustType 1 is matched by name; an empty CurID skips the currency
    // lookup.
    const std::string curId =
        ReadText("select CurID from T_Customer where CustName=? And CustType=1", {custName});
    std::string name;
    // Accounts in that currency are ranked default first, then by lowest AccID, and only one is
    // taken.
    if (!curId.empty())
      name = ReadText(
          "select AccName from T_Account where CurID =? order by IsDefault desc,AccID limit 1 ",
          {curId});
    int64_t accId = 0;
    // The return value is ignored: when the shop has no account at all, name stays "" and that is
    // returned.
    if (name.empty()) GetDefaultAccount(accId, name);
    return name;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCustAccount", e);
    return "";
  }
}

bool GetSelectableAccounts(Json::Value& rows) {
  // Resetting first means a failed read returns an empty array rather than the caller's earlier
  // rows.
  rows = Json::Value(Json::arrayValue);
  try {
    // AccID>1 leaves out the cash account, and the other terms leave out point-of-sale and
    // inactive accounts.
    rows = ReadRows("SELECT * from T_Account where AccID>1 and IsPOS != 1 and Status=0; ", {});
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetSelectableAccounts", e);
    return false;
  }
}

bool GetAccounts(const std::string& filter, const DbParams& filterValues, Json::Value& rows) {
  rows = Json::Value(Json::arrayValue);
  try {
    // The first half counts the receipt lines of each account that has any. The second half adds
    // the accounts with no receipt line, with GroupID 0. The filter is spliced into both WHERE
    // clauses.
    const std::string sql =
        "SELECT A.*,Count(B.AccountID) as GroupID FROM T_Account A inner join T_Receipts B On "
        "A.AccID = B.AccountID WHERE A.Status=0 " +
        filter +
        " group by B.AccountID Union SELECT *, 0 as GroupID FROM T_Account WHERE Status=0 " +
        filter +
        " and AccID not in(SELECT Distinct AccountID from T_Receipts) order by AccID,GroupID desc";
    DbParams params = filterValues;
    // The filter's placeholders occur once in each half, so its values are bound twice: {x}
    // becomes {x, x}.
    params.insert(params.end(), filterValues.begin(), filterValues.end());
    rows = ReadRows(sql, params);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetAccounts", e);
    return false;
  }
}

int64_t GetAccountID(const std::string& accName) {
  try {
    // A failed statement is logged and returns 0.
    return ReadInt("SELECT AccID FROM T_Account WHERE AccName=?", {accName});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetAccountID", e);
    return 0;
  }
}

bool GetSaleBillAccounts(int64_t saleId, Json::Value& rows) {
  rows = Json::Value(Json::arrayValue);
  try {
    // Receipt lines are matched to accounts by account name and limited to sale-payment lines of
    // this bill with money amounts, newest line first.
    rows = ReadRows(
        "select a.*,b.RecAmount from T_Account a left join T_Receipts b on "
        "a.AccName=b.AccountName where  b.BillType=? And b.BillID=? And b.AmountType=? order "
        "by b.id desc",
        {kRecLineSalePay, saleId, kAmountMoney});
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetSaleBillAccounts", e);
    return false;
  }
}

}  // namespace CCustomerBLL

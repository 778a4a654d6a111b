/*
 * Stores, lists, loads and deletes suspended till tickets in T_TempPosBill. Writers run inside
 * RunUserAction with a fixed failure text. Readers catch std::exception, log it and return the
 * failure message. New codes come from the current time, with a numeric suffix when that second is
 * already taken. Listing and clearing skip rows whose code starts with kPosTablePrefix by
 * comparing that many leading characters.
 */
#include "sales/pos_suspend.h"

#include <exception>

#include "data/db_read.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Any row with this code counts, table rows included.
bool CodeTaken(const std::string& code) {
  return ReadInt("select count(1) from T_TempPosBill where BillCode=? ", {code}) > 0;
}

// "TIME <now>", or with "-n" when another ticket was suspended in the same second.
std::string NewSuspendCode(const std::string& now) {
  const std::string base = kPosSuspendPrefix + now;
  std::string code = base;
  // Suffixes start at 2: "TIME <now>", then "TIME <now>-2", then "TIME <now>-3", until a code is
  // free.
  for (int n = 2; CodeTaken(code); ++n) code = base + "-" + std::to_string(n);
  return code;
}

}  // namespace

bool SuspendPosTicket(const PosTicket& t, std::string& code, std::string& msg) {
  if (t.lines.empty()) {
    msg = "请录入一个货品！";
    return false;
  }
  // The time is read once, so the code, BillDate and the success message all carry the same value.
  const std::string now = CUtil::GetCurDateTimeString(1);
  std::string chosen;
  const bool ok = RunUserAction("CCustomerBLL::SuspendPosTicket", "单据挂起失败，请继续下一个单！", msg,
                                [&] {
                                  // A recalled ticket keeps its code, so suspending it again
                                  // updates its row. The code is chosen inside the action, so the
                                  // lookup and the write happen together.
                                  chosen = t.code.empty() ? NewSuspendCode(now) : t.code;
                                  const std::string items = CJsonHelper::JsonValue2CString(
                                      PosLinesToBillItem(t.lines));
                                  const std::string amount = MoneyText(PosTicketTotals(t).due);
                                  const std::string user = CUtil::GetMemoryValue("_CURUSERNAME");
                                  // An update leaves BillDate alone, so a re-suspended ticket
                                  // keeps its first suspension time.
                                  if (CodeTaken(chosen))
                                    Db().ExecDML(
                                        "UPDATE T_TempPosBill set CustName=?,Amount=?,BillItem=?,"
                                        "UserName=? where BillCode=? ",
                                        {PosCustomer(t), amount, items, user, chosen});
                                  else
                                    Db().ExecDML(
                                        "INSERT INTO T_TempPosBill(BillCode,CustName,BillDate,"
                                        "Amount,BillItem,UserName)VALUES(?,?,?,?,?,?);",
                                        {chosen, PosCustomer(t), now, amount, items, user});
                                  return true;
                                });
  if (!ok) {
    // The fixed failure text replaces whatever RunUserAction put in msg.
    msg = "单据挂起失败，请继续下一个单！";
    return false;
  }
  code = chosen;
  msg = "单据已经挂起, 请继续下一个单！时间：" + now;
  return true;
}

bool ListSuspendedPosTickets(std::vector<PosSuspended>& rows, std::string& msg) {
  rows.clear();
  try {
    CDbQuery q = Db().ExecQuery(
        "SELECT BillCode,CustName,BillDate,Amount,UserName FROM T_TempPosBill "
        "where substr(BillCode,1,?)<>? order by ID",
        {static_cast<int>(std::string(kPosTablePrefix).size()), std::string(kPosTablePrefix)});
    for (; !q.eof(); q.nextRow())
      rows.push_back({q.getStringField(0), q.getStringField(1), q.getStringField(2),
                      q.getStringField(3), q.getStringField(4)});
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::ListSuspendedPosTickets", e);
    // Cleared again so that a read failing partway returns no partial rows.
    rows.clear();
    msg = "读取挂起单失败！";
  }
  return false;
}

bool LoadSuspendedPosTicket(const std::string& code, PosTicket& t, std::string& msg) {
  try {
    std::string custName, items;
    // Ordering by ID with limit 1 takes the oldest row if a code appears more than once.
    if (!ReadRowIf("SELECT CustName,BillItem FROM T_TempPosBill WHERE BillCode=? order by ID "
                   "limit 1",
                   {code}, {&custName, &items})) {
      msg = kPosLoadFailed;
      return false;
    }
    PosTicket loaded;
    // Lines are parsed into a fresh ticket, so t stays untouched on any failure.
    if (!PosLinesFromBillItem(items, loaded.lines)) {
      LogOpError("CCustomerBLL::LoadSuspendedPosTicket", "BillItem of " + code + " unreadable");
      msg = kPosLoadFailed;
      return false;
    }
    loaded.code = code;
    // The stored name "默认客户" becomes an empty customer name on the loaded ticket.
    loaded.custName = custName == "默认客户" ? "" : custName;
    PosMember m;
    std::string why;
    // The card number is restored only when the lookup finds a member with exactly this name. A
    // failed lookup still loads the ticket, just without a card.
    if (!loaded.custName.empty() && FindPosMember(loaded.custName, m, why) &&
        m.custName == loaded.custName)
      loaded.cardNo = m.cardNo;
    t = std::move(loaded);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::LoadSuspendedPosTicket", e);
  }
  msg = kPosLoadFailed;
  return false;
}

bool DeleteSuspendedPosTicket(const std::string& code, std::string& msg) {
  if (!RunUserAction("CCustomerBLL::DeleteSuspendedPosTicket", "删除挂起单失败！", msg, [&] {
        Db().ExecDML("DELETE FROM T_TempPosBill WHERE BillCode=?;", {code});
        return true;
      }))
    return false;
  msg = "挂起单已删除！";
  return true;
}

bool ClearSuspendedPosTickets(std::string& msg) {
  if (!RunUserAction("CCustomerBLL::ClearSuspendedPosTickets", "清空挂起单失败！", msg, [&] {
        // Uses the same prefix test as the listing, so open tables' tickets survive a clear.
        Db().ExecDML("DELETE FROM T_TempPosBill where substr(BillCode,1,?)<>?;",
                     {static_cast<int>(std::string(kPosTablePrefix).size()),
                      std::string(kPosTablePrefix)});
        return true;
      }))
    return false;
  msg = "挂起单已清空！";
  return true;
}

}  // namespace CCustomerBLL

// The user actions on care records and the customer memo: each owns its transaction.
#include <exception>

#include "data/db_read.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "ledger/customer_amounts.h"
#include "receivables/receivable_actions.h"
#include "services/care_records.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Upper bound for work times and money; it matches the 1000000000 in the amount refusal text.
constexpr double kMaxAmount = 1e9;

using Field = CareRecordResult::Field;

// Thrown by the checks to carry both the message and the input field at fault; SaveCareRecord
// turns it into a UserRefusal.
struct Refused {
  std::string text;
  Field field;
};

// Exactly 10 characters: "2024-03-05" passes, but a parseable "2024-03-05 10:00" does not.
bool IsDay(const std::string& text) {
  return text.size() == 10 && CUtil::CString2COleDateTime(text).has_value();
}

// A blank name gives "" (no user). An unknown name is refused with `what` as its prefix, e.g.
// "技师[小张]不存在，请重新选择！".
std::string UserIdOf(const std::string& name, const char* what) {
  const std::string n = CUtil::Trim(name);
  if (n.empty()) return "";
  const std::string id = ReadText("select ID from T_User where UserName=?", {n});
  if (id.empty()) throw Refused{std::string(what) + "[" + n + "]不存在，请重新选择！", Field::kUser};
  return id;
}

// The card checks: it exists, is the customer's, has a use left and has not expired. A card
// the record already uses has its use counted and is not checked again.
void CheckCard(const std::string& cscid, const std::string& custCode, const std::string& ownCard) {
  // An empty CSCID means no card. The record's own card is skipped, so editing a record that took
  // the card's last use is not refused as used up.
  if (cscid.empty() || cscid == ownCard) return;
  std::string owner, endDate;
  int64_t total = 0, used = 0;
  if (!ReadRowIf("select CustID,EndDate,TotalTime,UsedTime from T_CustSerCard where CSCID=?",
                 {cscid}, {&owner, &endDate, &total, &used}))
    throw Refused{"服务卡不存在，请重新选择！", Field::kCard};
  if (owner != custCode) throw Refused{"该服务卡不属于当前客户！", Field::kCard};
  if (used >= total) throw Refused{"该服务卡已用完，不能再使用！", Field::kCard};
  // EndDate is compared as text with today's date string.
  if (endDate < CUtil::GetCurDateTimeString(0))
    throw Refused{"该服务卡已过期，不能使用！", Field::kCard};
}

// The done date is required; the next and call-back dates may be empty but must be days when
// given. The trimmed values are stored in r.
void CheckDates(const CareRecordInput& in, CareRecord& r) {
  r.doneDate = CUtil::Trim(in.doneDate);
  r.nextDate = CUtil::Trim(in.nextDate);
  r.callbackDate = CUtil::Trim(in.callbackDate);
  if (!IsDay(r.doneDate)) throw Refused{"日期[" + r.doneDate + "]不正确！", Field::kDate};
  for (const std::string* d : {&r.nextDate, &r.callbackDate})
    if (!d->empty() && !IsDay(*d)) throw Refused{"日期[" + *d + "]不正确！", Field::kDate};
}

// The order of the checks decides which refusal the user sees first: customer, service, card,
// customer change, times, amounts, dates, users, account.
CareRecord CheckRecord(const CareRecordInput& in) {
  CareRecord r;
  r.csRecordID = in.csRecordID;
  const std::string custName = CUtil::Trim(in.custName);
  if (custName.empty()) throw Refused{"请选择客户！", Field::kCustomer};
  r.custCode = CustCodeByName(custName);
  if (r.custCode.empty())
    throw Refused{"客户[" + custName + "]不存在，请重新选择！", Field::kCustomer};
  const std::string service = CUtil::Trim(in.serviceName);
  if (service.empty()) throw Refused{"请选择服务项目！", Field::kService};
  r.serviceID =
      ReadText("select ServiceID from T_Services where ServiceName=? And Status=0", {service});
  if (r.serviceID.empty())
    throw Refused{"服务项目[" + service + "]不存在，请重新选择！", Field::kService};

  std::string ownCard, ownCust;
  double later = 0;
  // A new or missing record leaves ownCard and ownCust empty and later 0, so none of the
  // exemptions below apply.
  ReadRowIf("select CSCID,CustID,LastPayAmount from T_CSRecords where CSRecordID=?",
            {in.csRecordID}, {&ownCard, &ownCust, &later});
  r.cscid = CUtil::Trim(in.cscid);
  CheckCard(r.cscid, r.custCode, ownCard);
  // The customer may change only while no later payment (LastPayAmount) is on the record.
  if (!ownCust.empty() && ownCust != r.custCode && !IsZeroMoney(later))
    throw Refused{"该护理记录已有后续收款，不能更换客户！", Field::kCustomer};

  const std::string times = CUtil::Trim(in.times);
  r.times = CUtil::ToDouble(times);
  // Only digits and dots pass, so "-1" or "1e3" is refused. Empty times stays 0.
  if (!times.empty() && (times.find_first_not_of("0123456789.") != std::string::npos ||
                         r.times > kMaxAmount))
    throw Refused{"工时[" + times + "]不正确，请输入数字！", Field::kAmount};
  // The negated range test also refuses NaN, which fails every comparison.
  for (double v : {in.salePrice, in.discountPrice, in.getAmount})
    if (!(v >= 0 && v <= kMaxAmount))
      throw Refused{"金额不正确，请输入0到1000000000之间的数字！", Field::kAmount};
  r.isFree = in.isFree;
  r.salePrice = RoundMoney(in.salePrice);
  r.discountPrice = RoundMoney(in.discountPrice);
  // A free record takes no money.
  r.getAmount = r.isFree ? 0 : RoundMoney(in.getAmount);
  // This counts payments made now and later together. With discountPrice 100 and later 30, a
  // getAmount of 70 passes and 71 is refused, since 101 is more than 100 + kHalfCent.
  if (!r.isFree && RoundMoney(r.getAmount + later) > r.discountPrice + kHalfCent)
    throw Refused{"收款金额不能大于折后金额！", Field::kAmount};
  CheckDates(in, r);
  r.adviserID = UserIdOf(in.adviser, "顾问");
  r.doUserID = UserIdOf(in.doUser, "技师");
  r.account = CUtil::Trim(in.account);
  if (!r.account.empty() && GetAccountID(r.account) <= 0)
    throw Refused{"账户[" + r.account + "]不存在，请重新选择！", Field::kAmount};
  r.remark = CUtil::Trim(in.remark);
  return r;
}

}  // namespace

bool SaveCareRecord(const CareRecordInput& in, CareRecordResult& out) {
  // Resets every output so no field from an earlier call remains.
  out = {};
  const bool ok =
      RunUserAction("CCustomerBLL::SaveCustServiceRecord", "客户护理记录保存失败！", out.msg, [&] {
        CareRecord r;
        try {
          r = CheckRecord(in);
        } catch (const Refused& refused) {
          out.field = refused.field;
          throw UserRefusal(refused.text);
        }
        out.csRecordID = SaveCustServiceRecord(r, CUtil::GetMemoryValue("_CURUSERNAME"));
        if (VekSync::WritesChangeFiles()) VekSync::Owe("MakeSerRecordFile", {out.csRecordID});
        return true;
      });
  // The success text is set only after the action returns true.
  if (ok) out.msg = "客户护理记录保存成功！";
  return ok;
}

bool DeleteCareRecord(const std::string& csRecordID, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteCustServiceRecord", "客户护理记录删除失败！", msg, [&] {
    // A change file is owed only when a record was really deleted. Deleting a missing record still
    // returns true.
    if (DeleteCustServiceRecord(csRecordID) && VekSync::WritesChangeFiles())
      VekSync::Owe("MakeDelSerRecordFile", {csRecordID});
    return true;
  });
}

// Returns "" and sets owed when the record's debt can be collected. A missing row counts as no
// debt, and a read error gives the generic failure text. Free status is checked before a linked
// sale bill, and both before the amount.
std::string CareRecordDebtRefusal(const std::string& csRecordID, double& owed) {
  owed = 0;
  int64_t isFree = 0;
  std::string saleBill;
  try {
    if (!ReadRowIf("select IsFree,OweAmount,SaleBillCode from T_CSRecords where CSRecordID=?",
                   {csRecordID}, {&isFree, &owed, &saleBill}))
      return "该单没有欠款，不用收款！";
  } catch (const std::exception&) {
    return "客户收款失败！";
  }
  if (isFree != 0) return "本次服务为免单，不用收款！";
  if (!saleBill.empty()) return "请修改关联销售单！";
  // A debt below kHalfCent counts as none.
  if (owed < kHalfCent) return "该单没有欠款，不用收款！";
  return "";
}

bool CollectCareRecordDebt(const std::string& csRecordID, double amount, const std::string& account,
                           const std::string& date, std::string& msg) {
  double owed = 0;
  msg = CareRecordDebtRefusal(csRecordID, owed);
  if (!msg.empty()) return false;
  OwedBillsPayment pay;
  try {
    pay.custName = ReadText(
        "select c.CustName from T_CSRecords a inner join T_Customer c on c.CustCode=a.CustID "
        "where a.CSRecordID=?",
        {csRecordID});
  } catch (const std::exception&) {
    msg = "客户收款失败！";
    return false;
  }
  // The collection pays the record's bill as a kRecLineRecordRec line, which is separate from the
  // kRecLineRecordPay line booked by a save. Deleting a record removes both.
  pay.bills.push_back({csRecordID, std::to_string(kRecLineRecordRec)});
  pay.amount = amount;
  pay.account = account;
  pay.date = date;
  OwedBillsResult result;
  const bool ok = CollectOwedBills(pay, result);
  // On failure the message comes from CollectOwedBills.
  msg = ok ? "收款成功！" : result.msg;
  return ok;
}

// ---- Customer memo ----

bool SaveCustMemo(const std::string& custCode, const std::vector<CustMemoField>& fields,
                  std::string& msg) {
  // Replaces the customer's whole memo: deletes all its rows, then inserts the fields in the given
  // order with AdviserID 0 and one timestamp for create and update. An empty list leaves no rows.
  return RunUserAction("CCustomerBLL::SaveCustMemo", "保存客户备忘信息失败！", msg, [&] {
    const std::string now = CUtil::GetCurDateTimeString(1);
    const std::string user = CUtil::GetMemoryValue("_CURUSERID");
    Db().ExecDML("delete from T_CustData where CustID=?", {custCode});
    for (const CustMemoField& f : fields) {
      Db().ExecDML(
          "insert into T_CustData(CustID,DataName,DataType,DataVal,AdviserID,UserID,CreateDate,"
          "UpdateDate) values(?,?,?,?,0,?,?,?)",
          {custCode, f.name, f.type, f.value, static_cast<int>(CUtil::ToInt(user)), now, now});
    }
    if (VekSync::WritesChangeFiles()) VekSync::Owe("MakeCustFile", {custCode});
    return true;
  });
}

bool GetCustMemo(const std::string& custCode, std::vector<CustMemoField>& fields,
                 std::string& msg) {
  fields.clear();
  try {
    // Reads the customer's rows first. Only when there are none does it fall back to rows under
    // CustID "0", keeping their names and types with blank values.
    for (const char* owner : {custCode.c_str(), "0"}) {
      CDbQuery q = Db().ExecQuery(
          "select DataName,DataType,DataVal from T_CustData where CustID=? order by ID", {owner});
      for (; !q.eof(); q.nextRow())
        fields.push_back({q.getStringField(0), q.getStringField(1),
                          std::string(owner) == "0" ? "" : q.getStringField(2)});
      if (!fields.empty()) break;
    }
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCustMemo", e);
    msg = "查询客户备忘信息失败！";
    // Clears any rows read before the failure, so the caller never gets a partial memo.
    fields.clear();
    return false;
  }
}

}  // namespace CCustomerBLL

/*
 * Writes and reads care records (T_CSRecords) inside the transaction of the calling action;
 * failures throw instead of returning. SaveCustServiceRecord takes a CareRecord that has already
 * passed its checks. For a stored record it first undoes the old receipt, debt and points, then
 * updates or inserts the row, books the receipt, recounts card uses, moves the customer's debt,
 * rewrites the reminders and adds points. DeleteCustServiceRecord undoes the same parts and
 * removes the reminders, the row and its call. The list reads share one column list, one join and
 * RecordCondition, so a page and its totals use the same filter.
 */
#include "services/care_records.h"

#include <exception>
#include <set>
#include <stdexcept>

#include "data/bill_code.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "ledger/customer_amounts.h"
#include "ledger/receipt_delete.h"
#include "ledger/receipt_save.h"
#include "member/member_points.h"
#include "member/service_cards.h"
#include "receivables/receivable_actions.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// AddWarning mode: due on the date itself.
constexpr int kOnDate = 1;
constexpr double kMaxAmount = 1e9;

// The record as stored before this change. exists is false for an empty id or a missing row,
// leaving the strings empty and lastPay 0.
struct StoredRecord {
  bool exists = false;
  std::string cscid, custCode, billCode, callbackID;
  double lastPay = 0;
};

StoredRecord ReadStored(const std::string& csRecordID) {
  StoredRecord s;
  if (csRecordID.empty()) return s;
  s.exists = ReadRowIf(
      "select CSCID,CustID,BillCode,CallBackID,LastPayAmount from T_CSRecords where "
      "CSRecordID=?",
      {csRecordID}, {&s.cscid, &s.custCode, &s.billCode, &s.callbackID, &s.lastPay});
  return s;
}

// UsedTime of the card is the number of its records.
void RecountCard(const std::string& cscid) {
  // No card means nothing to count. Recounting instead of adding one keeps UsedTime right on
  // edits, card changes and deletes alike.
  if (cscid.empty()) return;
  Db().ExecDML(
      "UPDATE T_CustSerCard SET UsedTime=(select count(*) from T_CSRecords where CSCID=?) "
      "WHERE CSCID=?",
      {cscid, cscid});
}

// Deletes the receipt lines of these types that pay the record's bill: the record and the
// customer get their amounts back (a receipt that paid only this record goes whole).
void DeleteRecordReceipts(const std::string& billCode, const std::vector<int>& lineTypes) {
  // Collects the line IDs of every given type first, then deletes them in one call; a failed
  // delete throws.
  if (billCode.empty()) return;
  std::vector<int64_t> lines;
  for (int type : lineTypes) {
    CDbQuery q = Db().ExecQuery("select ID from T_Receipts where BillCode=? And BillType=?",
                                {billCode, type});
    for (; !q.eof(); q.nextRow()) lines.push_back(q.getInt64Field("ID"));
  }
  if (!lines.empty() && !DeleteReceiptLines(lines))
    throw std::runtime_error("receipts of " + billCode + " not deleted");
}

// The customer no longer owes what the record owes now.
void DropRecordDebt(const std::string& csRecordID, const std::string& custCode) {
  // Must run while the row still holds its old OweAmount, before the update or delete. E.g. an
  // OweAmount of 40 lowers the customer's owed amount by 40.
  const double owed =
      ReadDouble("select OweAmount from T_CSRecords where CSRecordID=?", {csRecordID});
  MoveCustomerAmounts(custCode, {.owed = -owed});
}

void DropRecordPoints(const std::string& billCode) {
  // Throws when the points cannot be removed, so the whole action fails.
  if (!billCode.empty() && !DeleteBillScore(billCode, billCode, kScoreSale))
    throw std::runtime_error("points of " + billCode + " not removed");
}

// The money received with the record: a receipt of one line (type 9).
void BookRecordReceipt(const CareRecord& r, const std::string& id, const std::string& billCode,
                       const std::string& custName, double owe, const std::string& userName) {
  // A free or zero payment books no receipt. An account that cannot be resolved throws.
  if (r.isFree || IsZeroMoney(r.getAmount)) return;
  int64_t accId = 0;
  std::string accName;
  if (!GetReceiptAccount(r.account, accId, accName))
    throw std::runtime_error("no account " + r.account);
  const std::string remark = userName + "[" + accName + "]账户收款" + MoneyText(r.getAmount);
  SaveOneLineReceipt({.type = kRecLineRecordPay,
                      .billCode = billCode,
                      .headerCustCode = r.custCode,
                      .custCode = r.custCode,
                      .custName = custName,
                      .amount = RoundMoney(r.getAmount),
                      .remark = remark,
                      .accountId = accId,
                      .accountName = accName,
                      .projectName = kProjectSalesName,
                      .projectId = kProjectSales,
                      .srcBillFileKey = id,
                      .recDate = r.doneDate.substr(0, 10),
                      .billAmount = RoundMoney(r.discountPrice),
                      .oweAmount = owe,
                      .userName = userName});
}

void WriteReminders(const CareRecord& r, const std::string& id, const std::string& custName,
                    bool callbackLogged) {
  // Both reminders are deleted before any is added, so a save never doubles them and a cleared
  // next date drops its reminder.
  CDBAdapter& db = Db();
  CVekDataCommon::DeleteWarning(db, kNextCareWarning, id);
  CVekDataCommon::DeleteWarning(db, kCallbackWarning, id);
  if (!r.nextDate.empty())
    CVekDataCommon::AddWarning(db, kOnDate, kNextCareWarning, r.custCode, id,
                               "客户[" + custName + "]将在[" + r.nextDate + "]进行护理服务，请提前预约！",
                               r.nextDate);
  // A record whose call is already logged gets no new call-back reminder.
  if (!callbackLogged) {
    // The call falls on the day after the treatment unless a day was chosen.
    std::string day = r.callbackDate;
    if (day.empty()) {
      // Done 2024-03-05 gives 2024-03-06. If the done date cannot be parsed, the done-date text
      // itself is used.
      const auto done = CUtil::CString2COleDateTime(r.doneDate.substr(0, 10));
      day = done ? CUtil::COleDateTime2CString(CUtil::AddDays(*done, 1)) : r.doneDate;
    }
    CVekDataCommon::AddWarning(db, kOnDate, kCallbackWarning, r.custCode, id,
                               "客户[" + custName + "]已于[" + r.doneDate.substr(0, 10) +
                                   "]进行护理服务，请进行电话回访！",
                               day);
  }
}

// Value of one card use: DiscountPrice / TotalTime rounded, e.g. 1000 / 10 = 100. A missing card
// or a zero TotalTime gives 0.
double BonusOfCard(const std::string& cscid) {
  if (cscid.empty()) return 0;
  double price = 0;
  int64_t total = 0;
  ReadRowIf("SELECT DiscountPrice,TotalTime FROM T_CustSerCard WHERE CSCID=?;", {cscid},
            {&price, &total});
  return total > 0 ? RoundMoney(price / static_cast<double>(total)) : 0;
}

}  // namespace

std::string SaveCustServiceRecord(const CareRecord& r, const std::string& userName) {
  CDBAdapter& db = Db();
  const std::string now = CUtil::GetCurDateTimeString(1);
  const std::string userId = ReadText("Select ID from T_User where UserName=?", {userName});
  const std::string custName =
      ReadText("select CustName from T_Customer where CustCode=?", {r.custCode});
  const double bonus = BonusOfCard(r.cscid);
  // The old state is undone before the row changes, because DropRecordDebt reads the stored
  // OweAmount.
  const StoredRecord old = ReadStored(r.csRecordID);
  if (old.exists) {
    // The former state of the record is undone: its receipt, its debt, its points.
    DeleteRecordReceipts(old.billCode, {kRecLineRecordPay});
    DropRecordDebt(r.csRecordID, old.custCode);
    DropRecordPoints(old.billCode);
  }
  const double get = r.isFree ? 0 : RoundMoney(r.getAmount);
  // owe = discountPrice - paid now - paid later, e.g. 100 - 60 - 30 = 10. A free record owes 0.
  const double owe = r.isFree ? 0 : RoundMoney(r.discountPrice - get - old.lastPay);
  // CheckRecord refuses such input first under the same inputs, so reaching this throw ends the
  // whole action.
  if (owe < -kHalfCent) throw std::runtime_error("received beyond the discounted price");

  // An edit keeps its id and bill code; a new record gets a millisecond-time id and a bill code
  // for its done day.
  std::string id = r.csRecordID, billCode = old.billCode;
  const std::string date = r.doneDate.substr(0, 10);
  if (old.exists) {
    db.ExecDML(
        "UPDATE T_CSRecords SET CustID=?,CSCID=?,ServiceID=?,Times=?,SalePrice=?,DiscountPrice=?,"
        "BonusPrice=?,GetAmount=?,OweAmount=?,DoneDate=?,NextDate=?,Remark=?,AdviserID=?,"
        "DoUserID=?,IsFree=?,UserID=?,UpdateDate=? WHERE CSRecordID=?",
        {r.custCode, r.cscid, r.serviceID, Ledger(r.times), Ledger(r.salePrice),
         Ledger(r.discountPrice), Money(bonus), Money(get), Money(owe), r.doneDate, r.nextDate,
         r.remark, r.adviserID, r.doUserID, r.isFree ? 1 : 0, userId, now, id});
  } else {
    id = CUtil::GetMiliSecondTime();
    billCode = CVekDataCommon::GetNewBillCode(db, kCodeServiceRecord, date);
    if (billCode.empty()) throw std::runtime_error("no bill code");
    // A new row starts with LastPayAmount 0 and no call, and its FileKey is its own id.
    db.ExecDML(
        "INSERT INTO T_CSRecords(CSRecordID,CustID,CSCID,ServiceID,BillCode,Times,SalePrice,"
        "DiscountPrice,BonusPrice,GetAmount,LastPayAmount,OweAmount,DoneDate,NextDate,Remark,"
        "AdviserID,DoUserID,IsFree,UserID,CreateDate,UpdateDate,SaleCount,Amount,SaleBillCode,"
        "IsClient,ClientNo,ClientBillCode,CallBackID,FileKey) values(?,?,?,?,?,?,?,?,?,?,0,?,?,?,"
        "?,?,?,?,?,?,?,0,0,'',?,?,'','',?)",
        {id, r.custCode, r.cscid, r.serviceID, billCode, Ledger(r.times), Ledger(r.salePrice),
         Ledger(r.discountPrice), Money(bonus), Money(get), Money(owe), r.doneDate, r.nextDate,
         r.remark, r.adviserID, r.doUserID, r.isFree ? 1 : 0, userId, now, now,
         static_cast<int>(CUtil::ToInt(CUtil::GetMemoryValue("_ISCLIENT"))),
         CUtil::GetMemoryValue("MACHNO"), id});
    // The day's bill-code counter advances only after the insert has succeeded.
    CVekDataCommon::IncreaseBillCode(db, kCodeServiceRecord, date);
  }
  // Booked after the row exists, with the new owe as the receipt's remaining debt.
  BookRecordReceipt(r, id, billCode, custName, owe, userName);
  // When the card changed, the old card is recounted too, so the use the record freed goes back to
  // it.
  if (old.cscid != r.cscid) RecountCard(old.cscid);
  RecountCard(r.cscid);
  // A logged call follows the record to its new customer.
  db.ExecDML("UPDATE T_Callback SET CustID=? WHERE CSRecordID=? ", {r.custCode, id});
  // The old debt was dropped above, so the customer's net change is the new owe minus the old one.
  MoveCustomerAmounts(r.custCode, {.owed = owe});
  // Whether a call exists is taken from the stored CallBackID, so editing a called record adds no
  // call-back reminder.
  WriteReminders(r, id, custName, !old.callbackID.empty());
  // Points are given only for money received now.
  if (get > 0 && !AddBillScore(custName, billCode, kScoreSale, get, ""))
    throw std::runtime_error("points of " + billCode);
  return id;
}

// Returns false for a missing record. The debt is dropped before the row is deleted, since it
// reads OweAmount. The card is recounted after the delete, so the count leaves the record out.
bool DeleteCustServiceRecord(const std::string& csRecordID) {
  const StoredRecord old = ReadStored(csRecordID);
  if (!old.exists) return false;
  CDBAdapter& db = Db();
  // Matches on FrmCode alone, so every reminder type of the record goes.
  db.ExecDML("DELETE FROM T_Warning  WHERE FrmCode=?", {csRecordID});
  DeleteRecordReceipts(old.billCode, {kRecLineRecordPay, kRecLineRecordRec});
  DropRecordDebt(csRecordID, old.custCode);
  DropRecordPoints(old.billCode);
  db.ExecDML("DELETE FROM T_CSRecords WHERE CSRecordID=?", {csRecordID});
  RecountCard(old.cscid);
  db.ExecDML("DELETE FROM T_Callback WHERE CSRecordID=?", {csRecordID});
  return true;
}

// ---- Reads ----

namespace {

// The names a record row "a" shows.
const char kRecordColumns[] =
    "a.*,ifnull(c.CustName,'') as CustName,ifnull(s.ServiceCode,'') as ServiceCode,"
    "ifnull(s.ServiceName,'') as ServiceName,ifnull((select t.ProdTypeName from T_ProdType t "
    "where t.ProdTypeID=s.TypeID and s.TypeID<>'' limit 1),'') as ServiceType,"
    "ifnull((select u.UserName from T_User u where u.ID=a.AdviserID and a.AdviserID<>'' limit "
    "1),'') as AdviserName,ifnull((select u.UserName from T_User u where u.ID=a.DoUserID and "
    "a.DoUserID<>'' limit 1),'') as DoUserName,case when a.CSCID='' then '' else "
    "ifnull((select case when k.SerCardType=1 then (select v.ServiceName from T_Services v "
    "where v.ServiceID=k.ProdID limit 1) else (select p.ProdName from T_Prod p where "
    "p.ProdID=k.ProdID limit 1) end from T_CustSerCard k where k.CSCID=a.CSCID limit 1),'') "
    "end as CardName,a.GetAmount+a.LastPayAmount as PaidAmount,case when a.IsFree=1 then '是' "
    "else '否' end as FreeText";
// Left joins keep a record whose customer or service row is missing; its name columns read ''.
const char kRecordFrom[] =
    " from T_CSRecords a left join T_Customer c on c.CustCode=a.CustID left join T_Services s "
    "on s.ServiceID=a.ServiceID";

// Builds the condition and its positional values together; values is cleared first so the
// placeholder order always matches.
std::string RecordCondition(const CareListFilter& f, DbParams& values) {
  std::string where = " where 1=1";
  values.clear();
  if (!f.dateFrom.empty() || !f.dateTo.empty()) {
    where += " and a.DoneDate BETWEEN ? AND ?";
    values.push_back(f.dateFrom);
    // " 23:59:59" makes a day-only dateTo include that whole day, e.g. a 2024-03-01 done date with
    // a time still matches dateTo 2024-03-01.
    values.push_back(f.dateTo + " 23:59:59");
  }
  auto like = [&](const std::string& text, const char* fragment) {
    const std::string t = CUtil::Trim(text);
    if (t.empty()) return;
    where += fragment;
    values.push_back("%" + t + "%");
  };
  like(f.typeName,
       " and ifnull((select t.ProdTypeName from T_ProdType t where t.ProdTypeID=s.TypeID and "
       "s.TypeID<>'' limit 1),'') like ?");
  like(f.custName, " and c.CustName like ?");
  like(f.serviceName, " and s.ServiceName like ?");
  // IDs are cast to text before comparing with AdviserID and DoUserID.
  like(f.adviserName,
       " and a.AdviserID in (select cast(ID as text) from T_User where UserName like ?)");
  like(f.doUserName,
       " and a.DoUserID in (select cast(ID as text) from T_User where UserName like ?)");
  if (!f.cscid.empty()) {
    where += " and a.CSCID=?";
    values.push_back(f.cscid);
  }
  // Free records never count as waiting for a call.
  if (f.noCallbackOnly) where += " AND a.CallBackID ='' AND a.IsFree=0";
  // The small threshold keeps rounding leftovers out of the owing list.
  if (f.owingOnly) where += " AND a.OweAmount>0.0000001";
  return where;
}

}  // namespace

// Returns false both for a missing record and for a logged read error.
bool GetCareRecord(const std::string& csRecordID, Json::Value& row) {
  try {
    const Json::Value rows = ReadRows(std::string("select ") + kRecordColumns + kRecordFrom +
                                          " where a.CSRecordID=?",
                                      {csRecordID});
    if (rows.empty()) return false;
    row = rows[0];
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCareRecord", e);
    return false;
  }
}

std::optional<CDbQuery> GetCareRecordPage(const CareListFilter& f, int offset, int limit) {
  try {
    DbParams values;
    const std::string where = RecordCondition(f, values);
    // limit and offset are appended after the filter values, in the order of the trailing
    // placeholders.
    values.insert(values.end(), {limit, offset});
    return Db().ExecQuery(std::string("select ") + kRecordColumns + kRecordFrom + where +
                              " order by a.DoneDate desc,a.ID desc limit ? offset ?",
                          values);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCareRecordPage", e);
    return std::nullopt;
  }
}

// Totals use the same condition as the page; on error every total is zero.
CareListTotals GetCareRecordTotals(const CareListFilter& f) {
  CareListTotals t;
  try {
    DbParams values;
    const std::string where = RecordCondition(f, values);
    ReadRowIf(std::string("select count(*),ifnull(sum(a.DiscountPrice),0),ifnull(sum(a.GetAmount+"
                          "a.LastPayAmount),0),ifnull(sum(a.OweAmount),0)") +
                  kRecordFrom + where,
              values, {&t.rows, &t.amount, &t.received, &t.owed});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCareRecordTotals", e);
    t = {};
  }
  return t;
}

// Only services with Status=0, matching the check in CheckRecord, with price and times formatted
// to two decimals.
std::vector<std::string> CareServices() {
  return ReadPickRows("CCustomerBLL::CareServices",
               "select ServiceID,ServiceName,printf('%.2f',SalePrice),printf('%.2f',Times) from "
               "T_Services where Status=0 order by ServiceName",
               {});
}

std::vector<std::string> CareUsers() {
  return ReadPickRows("CCustomerBLL::CareUsers",
               "select ID,UserName from T_User where ifnull(IsDelete,0)=0 order by ID", {});
}

// The customer's cards with uses left that have not expired, plus keepCscid whatever its state, so
// an edited record still shows its own card. An empty keepCscid adds nothing because of the
// CSCID<>'' test.
std::vector<std::string> UsableCards(const std::string& custCode, const std::string& keepCscid) {
  return ReadPickRows(
      "CCustomerBLL::UsableCards",
      "select a.CSCID,case when a.SerCardType=1 then ifnull((select s.ServiceName from T_Services "
      "s where s.ServiceID=a.ProdID limit 1),'') else ifnull((select p.ProdName from T_Prod p "
      "where p.ProdID=a.ProdID limit 1),'') end||' 剩'||(a.TotalTime-a.UsedTime)||'次',"
      "a.TotalTime,a.UsedTime,printf('%.2f',a.DiscountPrice),a.EndDate from T_CustSerCard a "
      "where (a.CustID=? And a.TotalTime>a.UsedTime And a.EndDate>=?) or (a.CSCID=? And "
      "a.CSCID<>'') order by a.StartDate desc,a.ID desc",
      {custCode, CUtil::GetCurDateTimeString(0), keepCscid});
}

}  // namespace CCustomerBLL

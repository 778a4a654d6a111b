/*
 * Database rules for call-backs. SaveCallback validates one call through CheckCall, then inserts
 * it or updates it. It also links the care record to the call, removes the record's waiting
 * reminder and moves its next treatment. DeleteCallback undoes the link and puts the waiting
 * reminder back. The read functions build the call list from shared column and join texts and one
 * filter builder, so a page and its count always match. They also list the records still waiting
 * for a call.
 */
#include "services/callbacks.h"

#include <exception>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/user_action.h"
#include "ledger/customer_amounts.h"
#include "services/care_records.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr int kOnDate = 1;  // AddWarning mode: due on the date itself

using Field = CallbackResult::Field;

// Thrown inside CheckCall to carry the refused field with the message. SaveCallback turns it into
// a UserRefusal after copying the field into out.
struct Refused {
  std::string text;
  Field field;
};

// Accepts only a 10-character day or a 19-character date and time that CString2COleDateTime can
// parse.
bool IsDate(const std::string& text) {
  return (text.size() == 10 || text.size() == 19) &&
         CUtil::CString2COleDateTime(text).has_value();
}

// The record's next treatment moves: its NextDate and its reminder.
void MoveNextCare(const std::string& csRecordID, const std::string& custCode,
                  const std::string& custName, const std::string& nextDate) {
  // The reminder is deleted before it is added, so the record keeps one next-treatment reminder,
  // now dated nextDate.
  Db().ExecDML("update T_CSRecords set NextDate=?,UpdateDate=? where CSRecordID=?",
               {nextDate, CUtil::GetCurDateTimeString(1), csRecordID});
  CVekDataCommon::DeleteWarning(Db(), kNextCareWarning, csRecordID);
  CVekDataCommon::AddWarning(Db(), kOnDate, kNextCareWarning, custCode, csRecordID,
                             "客户[" + custName + "]将在[" + nextDate + "]进行护理服务，请提前预约！",
                             nextDate);
}

struct CheckedCall {
  std::string custCode, custName, callerID;
};

// The checks run in this order, and the first failure sets the message and field. The customer
// name must be set and known. A record must be chosen and must exist. It must belong to that
// customer and must not be linked to a different call; its own call passes, so edits work. The
// call date must be valid. A next date must be a 10-character day, and a caller, if given, must be
// a known user.
CheckedCall CheckCall(const CallbackInput& in) {
  CheckedCall c;
  c.custName = CUtil::Trim(in.custName);
  if (c.custName.empty()) throw Refused{"客户不能为空，请选择！", Field::kCustomer};
  c.custCode = CustCodeByName(c.custName);
  if (c.custCode.empty())
    throw Refused{"客户[" + c.custName + "]不存在，请重新选择！", Field::kCustomer};
  if (in.csRecordID.empty()) throw Refused{"请选择护理记录！", Field::kRecord};
  std::string owner, linked;
  if (!ReadRowIf("select CustID,CallBackID from T_CSRecords where CSRecordID=?", {in.csRecordID},
                 {&owner, &linked}))
    throw Refused{"请选择护理记录！", Field::kRecord};
  if (owner != c.custCode) throw Refused{"该护理记录不属于当前客户！", Field::kRecord};
  if (!linked.empty() && linked != in.callbackID)
    throw Refused{"该护理记录已经回访过了！", Field::kRecord};
  const std::string date = CUtil::Trim(in.callbackDate);
  if (!IsDate(date)) throw Refused{"日期[" + date + "]不正确！", Field::kDate};
  const std::string next = CUtil::Trim(in.nextDate);
  if (!next.empty() && !(next.size() == 10 && IsDate(next)))
    throw Refused{"日期[" + next + "]不正确！", Field::kDate};
  const std::string caller = CUtil::Trim(in.caller);
  if (!caller.empty()) {
    // An empty caller is allowed and stores an empty caller ID.
    c.callerID = ReadText("select ID from T_User where UserName=?", {caller});
    if (c.callerID.empty())
      throw Refused{"回访人[" + caller + "]不存在，请重新选择！", Field::kUser};
  }
  return c;
}

}  // namespace

bool SaveCallback(const CallbackInput& in, CallbackResult& out) {
  // out is reset so a failed call never leaves the ID or field of an earlier one.
  out = {};
  const bool ok = RunUserAction("CCustomerBLL::SaveCallback", "保存回访记录失败！", out.msg, [&] {
    CheckedCall c;
    try {
      c = CheckCall(in);
    } catch (const Refused& r) {
      out.field = r.field;
      throw UserRefusal(r.text);
    }
    const std::string now = CUtil::GetCurDateTimeString(1);
    const std::string user = CUtil::GetMemoryValue("_CURUSERID");
    // Only a non-empty ID that already has a row counts as existing. An unknown ID is inserted as
    // a new call with a fresh ID from GetMiliSecondTime.
    const bool exists =
        !in.callbackID.empty() &&
        ReadInt("select count(*) from T_Callback where CallbackID=?", {in.callbackID}) > 0;
    out.callbackID = exists ? in.callbackID : CUtil::GetMiliSecondTime();
    if (exists) {
      // An update writes only caller, date, content, remark and the audit columns. The call's
      // customer and record stay as first saved.
      Db().ExecDML(
          "update T_Callback set CallBackUserID=?,CallbackDate=?,CallbackContent=?,Remark=?,"
          "UpdateDate=?,UserID=? where CallbackID=?",
          {c.callerID, CUtil::Trim(in.callbackDate), CUtil::Trim(in.content),
           CUtil::Trim(in.remark), now, user, out.callbackID});
    } else {
      Db().ExecDML(
          "insert into T_Callback(CallbackID,CustID,CSRecordID,CallbackDate,CallbackContent,"
          "Remark,CallBackUserID,UserID,CreateDate,UpdateDate) values(?,?,?,?,?,?,?,?,?,?)",
          {out.callbackID, c.custCode, in.csRecordID, CUtil::Trim(in.callbackDate),
           CUtil::Trim(in.content), CUtil::Trim(in.remark), c.callerID, user, now, now});
      // Linking the record takes it out of RecordsWithoutCallback and GetWaitingCallbacks, which
      // both need CallBackID=''.
      Db().ExecDML("UPDATE T_CSRecords SET CallBackID=? WHERE CSRecordID=?;",
                   {out.callbackID, in.csRecordID});
      // The call is made: the record waits for it no longer.
      CVekDataCommon::DeleteWarning(Db(), kCallbackWarning, in.csRecordID);
    }
    // A next date is applied on insert and on update alike.
    if (!CUtil::Trim(in.nextDate).empty())
      MoveNextCare(in.csRecordID, c.custCode, c.custName, CUtil::Trim(in.nextDate));
    return true;
  });
  // RunUserAction's message is replaced by the success text only when the action succeeded.
  if (ok) out.msg = "保存回访记录成功！";
  return ok;
}

bool DeleteCallback(const std::string& callbackID, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteCallback", "删除回访记录失败！", msg, [&] {
    std::string record, custCode, custName;
    // A call that is not found counts as deleted and returns success. The left join gives an empty
    // name when the customer row is gone.
    if (!ReadRowIf("select a.CSRecordID,a.CustID,ifnull(c.CustName,'') from T_Callback a left "
                   "join T_Customer c on c.CustCode=a.CustID where a.CallbackID=?",
                   {callbackID}, {&record, &custCode, &custName}))
      return true;
    Db().ExecDML("delete from T_Callback where CallbackID=?", {callbackID});
    // A call with no linked record has nothing to unlink.
    if (record.empty()) return true;
    Db().ExecDML("UPDATE T_CSRecords SET CallBackID='' WHERE CSRecordID=?;", {record});
    std::string done;
    // If the record itself is gone, the call is deleted and no reminder is added.
    if (!ReadRowIf("select DoneDate from T_CSRecords where CSRecordID=?", {record}, {&done}))
      return true;
    // The record waits for a call again, from today.
    CVekDataCommon::DeleteWarning(Db(), kCallbackWarning, record);
    // The reminder is dated today, so the record shows as due in GetWaitingCallbacks right away.
    CVekDataCommon::AddWarning(Db(), kOnDate, kCallbackWarning, custCode, record,
                               "客户[" + custName + "]已于[" + done.substr(0, 10) +
                                   "]进行护理服务，请进行电话回访！",
                               CUtil::GetCurDateTimeString(0));
    return true;
  });
}

// ---- Reads ----

namespace {

// Adviser and technician names come from subqueries that skip empty IDs and take at most one user.
const char kCallColumns[] =
    "select a.*,ifnull(c.CustName,'') as CustName,ifnull(u.UserName,'') as CallerName,"
    "ifnull(s.ServiceName,'') as ServiceName,ifnull(r.DoneDate,'') as DoneDate,"
    "ifnull((select x.UserName from T_User x where x.ID=r.AdviserID and r.AdviserID<>'' limit "
    "1),'') as AdviserName,ifnull((select x.UserName from T_User x where x.ID=r.DoUserID and "
    "r.DoUserID<>'' limit 1),'') as DoUserName";
const char kCallFrom[] =
    " from T_Callback a left join T_Customer c on c.CustCode=a.CustID left join T_User u on "
    "u.ID=a.CallBackUserID left join T_CSRecords r on r.CSRecordID=a.CSRecordID left join "
    "T_Services s on s.ServiceID=r.ServiceID";

std::string CallCondition(const CallbackListFilter& f, DbParams& values) {
  // "1=1" lets every filter below start with " and".
  std::string where = " where 1=1";
  values.clear();
  // Either date bound turns on the range, and both are bound even when one is empty. The end bound
  // gets " 23:59:59" appended, so calls at any time on the last day are included.
  if (!f.dateFrom.empty() || !f.dateTo.empty()) {
    where += " and a.CallbackDate BETWEEN ? AND ?";
    values.push_back(f.dateFrom);
    values.push_back(f.dateTo + " 23:59:59");
  }
  auto like = [&](const std::string& text, const char* fragment) {
    const std::string t = CUtil::Trim(text);
    if (t.empty()) return;
    where += fragment;
    // Text filters match anywhere in the name ("%text%"). Blank fields add nothing.
    values.push_back("%" + t + "%");
  };
  like(f.custName, " and c.CustName like ?");
  like(f.serviceName, " and s.ServiceName like ?");
  // User IDs are cast to text before they are compared with the record's adviser and technician
  // IDs.
  like(f.adviserName,
       " and r.AdviserID in (select cast(ID as text) from T_User where UserName like ?)");
  like(f.doUserName,
       " and r.DoUserID in (select cast(ID as text) from T_User where UserName like ?)");
  like(f.callerName, " and u.UserName like ?");
  return where;
}

}  // namespace

bool GetCallback(const std::string& callbackID, Json::Value& row) {
  try {
    const Json::Value rows =
        ReadRows(std::string(kCallColumns) + kCallFrom + " where a.CallbackID=?", {callbackID});
    if (rows.empty()) return false;
    // Only the first row is taken. False covers both no such call and a failed read, which is
    // logged.
    row = rows[0];
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCallback", e);
    return false;
  }
}

std::optional<CDbQuery> GetCallbackPage(const CallbackListFilter& f, int offset, int limit) {
  try {
    DbParams values;
    const std::string where = CallCondition(f, values);
    // LIMIT and OFFSET follow the filter values because their placeholders come last in the query.
    values.insert(values.end(), {limit, offset});
    return Db().ExecQuery(std::string(kCallColumns) + kCallFrom + where +
                              " order by a.CallbackDate desc,a.ID desc limit ? offset ?",
                          values);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCallbackPage", e);
    return std::nullopt;
  }
}

int64_t CountCallbacks(const CallbackListFilter& f) {
  try {
    DbParams values;
    const std::string where = CallCondition(f, values);
    // Uses the same joins and condition as GetCallbackPage, so the count matches the pages. It
    // returns 0 on error.
    return ReadInt(std::string("select count(*)") + kCallFrom + where, values);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::CountCallbacks", e);
    return 0;
  }
}

Json::Value GetWaitingCallbacks(const std::string& custName) {
  try {
    // Only reminders of the call-back type on records with no call linked are listed. A reminder
    // is due when its date is at or before the end of today.
    std::string sql =
        "select w.WarningDate as WarningDate,w.WarningContent as WarningContent,r.CSRecordID as "
        "CSRecordID,ifnull(c.CustName,'') as CustName,ifnull(s.ServiceName,'') as ServiceName,"
        "r.DoneDate as DoneDate,case when w.WarningDate<=? then '1' else '0' end as Due from "
        "T_Warning w inner join T_CSRecords r on r.CSRecordID=w.FrmCode left join T_Customer c "
        "on c.CustCode=r.CustID left join T_Services s on s.ServiceID=r.ServiceID where "
        "w.FrmType=? and r.CallBackID=''";
    DbParams values{CUtil::GetCurDateTimeString(0) + " 23:59:59", kCallbackWarning};
    // The customer name must match exactly here, unlike the LIKE filters of the call list.
    if (!CUtil::Trim(custName).empty()) {
      sql += " and c.CustName=?";
      values.push_back(CUtil::Trim(custName));
    }
    // The earliest reminder comes first. On error an empty array is returned, so callers can
    // iterate without checking.
    return ReadRows(sql + " order by w.WarningDate,r.ID", values);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetWaitingCallbacks", e);
    return Json::Value(Json::arrayValue);
  }
}

std::vector<std::string> RecordsWithoutCallback(const std::string& custName) {
  std::vector<std::string> out;
  try {
    CDbQuery q = Db().ExecQuery(
        "select r.CSRecordID,ifnull(s.ServiceName,'')||' '||substr(r.DoneDate,1,10) from "
        "T_CSRecords r inner join T_Customer c on c.CustCode=r.CustID left join T_Services s on "
        "s.ServiceID=r.ServiceID where c.CustName=? and r.CallBackID='' order by r.DoneDate "
        "desc,r.ID desc",
        {CUtil::Trim(custName)});
    // Each entry is "CSRecordID|service day", newest care first. The edit form splits it by
    // column. Any error yields an empty list.
    for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0) + "|" + q.getStringField(1));
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::RecordsWithoutCallback", e);
    out.clear();
  }
  return out;
}

}  // namespace CCustomerBLL

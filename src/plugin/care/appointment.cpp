/*
 * Stores and checks customer appointments in T_CustAppointment and builds their reminder text
 * message. A save runs FieldRefusal, then OverlappingAppointments (built on ListAppointments and
 * the slot positions of AppointmentSlotIndex), then the customer check and the insert or update
 * inside RunUserAction. The reminder path reads the booking with ReadAppointment, picks numbers
 * with ReminderNumbers and fills an SmsPlan, and CheckReminderBalance rewrites the balance
 * refusal. Time ranges are compared as positions in the fixed slot list, not as clock times.
 */
#include "care/appointment.h"

#include <exception>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/user_action.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// The condition on c.CustType sits in the where clause, so only bookings whose customer row exists
// with CustType 1 are listed.
constexpr const char* kListSql =
    "select a.ID,a.CustName,a.EmpName,a.AppointmentDate,a.TimeFrom,a.TimeTo,a.Remark,a.Status,"
    "c.Tel as CustTel from T_CustAppointment a left join T_Customer c on a.CustName = "
    "c.CustName where c.CustType=1 ";

// Reads one row by column name. Both queries must name the telephone column CustTel for this to
// find it.
Appointment RowOf(CDbQuery& q) {
  Appointment a;
  a.id = q.getInt64Field("ID");
  a.custName = q.getStringField("CustName");
  a.empName = q.getStringField("EmpName");
  a.day = q.getStringField("AppointmentDate");
  a.timeFrom = q.getStringField("TimeFrom");
  a.timeTo = q.getStringField("TimeTo");
  a.remark = q.getStringField("Remark");
  a.status = q.getIntField("Status");
  a.custTel = q.getStringField("CustTel");
  return a;
}

// The refusal of the fields alone ("" when they are complete and in order).
std::string FieldRefusal(const Appointment& a) {
  if (CUtil::Trim(a.custName).empty()) return "请选择客户！";
  if (CUtil::Trim(a.empName).empty()) return "请选择员工！";
  if (a.timeFrom.empty()) return "请选择开始时间！";
  if (a.timeTo.empty()) return "请选择结束时间！";
  // The day must parse as a date. The checks run in this order, so the first incomplete field
  // decides the message.
  if (!CUtil::CString2COleDateTime(a.day, 0)) return "请选择预约日期！";
  const int from = AppointmentSlotIndex(a.timeFrom), to = AppointmentSlotIndex(a.timeTo);
  if (from < 0) return "请选择开始时间！";
  if (to < 0) return "请选择结束时间！";
  // With slot positions, "9：00" is 0 and "10：30" is 3, so 9：00 to 10：30 passes (3 > 0) while equal
  // slots are refused. A text not in the list gives -1 and its own message.
  if (to <= from) return "结束时间必须晚于开始时间！";
  return "";
}

std::string OverlapQuestion(const Appointment& a, const std::vector<Appointment>& others) {
  std::string text = a.empName + "在" + a.day + "该时段已有预约：";
  // At most three overlapping bookings are named, each as "custName timeFrom - timeTo", joined by
  // the full-width comma.
  for (size_t i = 0; i < others.size() && i < 3; ++i)
    text += (i ? "，" : "") + others[i].custName + " " + others[i].timeFrom + " - " +
            others[i].timeTo;
  return text + "。是否仍要保存？";
}

// The customer's numbers: the mobile numbers of the telephone cell, else its mobile.
std::string ReminderNumbers(const Appointment& a) {
  // When the telephone field holds at least one valid mobile number, the whole field is returned
  // and the caller splits it again. Otherwise the customer's Email column is read as the fallback.
  CareSms::NumberList tel = CareSms::SplitNumbers(a.custTel);
  if (!tel.valid.empty()) return a.custTel;
  return ReadText("select Email from T_Customer where CustName=? and CustType=1 order by ID limit 1",
                  {a.custName});
}

}  // namespace

const std::vector<std::string>& AppointmentSlots() {
  // Built once: hours 9 to 23 each give "：00", and all but 23 also give "：30", so 15 + 14 = 29
  // texts.
  static const std::vector<std::string> times = [] {
    std::vector<std::string> v;
    for (int h = 9; h <= 23; ++h) {
      v.push_back(std::to_string(h) + "：00");
      if (h < 23) v.push_back(std::to_string(h) + "：30");
    }
    return v;
  }();
  return times;
}

// A linear search for an exact match, so "9:00" with an ASCII colon gives -1.
int AppointmentSlotIndex(const std::string& slot) {
  const auto& times = AppointmentSlots();
  for (size_t i = 0; i < times.size(); ++i)
    if (times[i] == slot) return static_cast<int>(i);
  return -1;
}

std::vector<Appointment> ListAppointments(const std::string& empName, const std::string& day) {
  std::string sql = kListSql;
  DbParams p;
  // Each filter appends its placeholder and its value together, keeping both in the same order. An
  // empty filter adds neither.
  if (!empName.empty()) {
    sql += " AND a.EmpName=? ";
    p.emplace_back(empName);
  }
  if (!day.empty()) {
    sql += " AND a.AppointmentDate = ? ";
    p.emplace_back(day);
  }
  std::vector<Appointment> out;
  CDbQuery q = Db().ExecQuery(sql + " order by a.ID;", p);
  for (; !q.eof(); q.nextRow()) out.push_back(RowOf(q));
  return out;
}

bool ReadAppointment(int64_t id, Appointment& out) {
  CDbQuery q = Db().ExecQuery(
      "select a.ID,a.CustName,a.EmpName,a.AppointmentDate,a.TimeFrom,a.TimeTo,a.Remark,a.Status,"
      "(select c.Tel from T_Customer c where c.CustName=a.CustName and c.CustType=1 order by "
      "c.ID limit 1) as CustTel from T_CustAppointment a where a.ID = ?;",
      {id});
  if (q.eof()) return false;
  out = RowOf(q);
  return true;
}

std::vector<Appointment> OverlappingAppointments(const Appointment& a) {
  std::vector<Appointment> out;
  const int from = AppointmentSlotIndex(a.timeFrom), to = AppointmentSlotIndex(a.timeTo);
  for (Appointment& o : ListAppointments(a.empName, a.day)) {
    // The booking itself is skipped by ID, so an edited booking is not compared with its own
    // stored range.
    if (o.id == a.id) continue;
    const int oFrom = AppointmentSlotIndex(o.timeFrom), oTo = AppointmentSlotIndex(o.timeTo);
    // Ranges are half-open. 9：00–10：00 (0–2) against 10：00–11：00 (2–4) fails 2 < 2, so touching
    // ranges do not overlap. 9：30–10：30 (1–3) against 0–2 does overlap.
    if (oFrom < to && from < oTo) out.push_back(std::move(o));
  }
  return out;
}

bool SaveAppointment(const Appointment& a, bool overlapConfirmed, AppointmentSaveResult& out) {
  // The result is reset first, so a reused result never keeps an old id, message or question.
  out = AppointmentSaveResult();
  out.msg = FieldRefusal(a);
  if (!out.msg.empty()) return false;
  try {
    // A confirmed save skips the overlap query. An unconfirmed one with overlaps returns false
    // with msg empty and the question set, which lets the caller tell it from a refusal.
    if (!overlapConfirmed) {
      const std::vector<Appointment> others = OverlappingAppointments(a);
      if (!others.empty()) {
        out.overlapQuestion = OverlapQuestion(a, others);
        return false;
      }
    }
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SaveAppointment", e);
    out.msg = "保存失败，请重试！";
    return false;
  }
  int64_t id = 0;
  const bool ok = RunUserAction("CCustomerBLL::SaveAppointment", "保存失败，请重试！", out.msg, [&] {
    // The customer check runs inside the action and throws UserRefusal with the customer's name
    // when no type-1 customer has that name.
    if (ReadInt("select count(1) from T_Customer where CustName=? and CustType=1", {a.custName}) == 0)
      throw UserRefusal("客户[" + a.custName + "]不存在！");
    const std::string now = CUtil::GetCurDateTimeString(1);
    // A positive ID updates only while that row still exists. An ID of 0 or a deleted booking is
    // inserted as new and takes the new row ID.
    if (a.id > 0 && ReadInt("select count(1) from T_CustAppointment where ID = ?", {a.id}) > 0) {
      Db().ExecDML(
          "Update T_CustAppointment set CustName=?,EmpName=?,AppointmentDate=?,TimeFrom=?,"
          "TimeTo=?,Remark=?,UpdateDate=? where ID = ?",
          {a.custName, a.empName, a.day, a.timeFrom, a.timeTo, a.remark, now, a.id});
      id = a.id;
    } else {
      Db().ExecDML(
          "Insert into T_CustAppointment(CustName,EmpName,AppointmentDate,TimeFrom,TimeTo,"
          "Remark,CreateDate) values(?,?,?,?,?,?,?)",
          {a.custName, a.empName, a.day, a.timeFrom, a.timeTo, a.remark, now});
      id = Db().LastInsertRowId();
    }
    return true;
  });
  if (!ok) return false;
  out.id = id;
  out.msg = "预约记录保存成功！";
  return true;
}

bool DeleteAppointment(int64_t id, std::string& msg) {
  const bool ok = RunUserAction("CCustomerBLL::DeleteAppointment", "删除失败，请重试。", msg, [&] {
    // Deleting no row makes the action false, giving the failure message. The log entry is written
    // only after an actual delete.
    if (Db().ExecDML("delete from T_CustAppointment where ID = ?", {id}) == 0) return false;
    CVekDataCommon::AddLog(Db(), "客户", "客户预约", "删除", "ID：" + std::to_string(id), "", 0);
    return true;
  });
  if (ok) msg = "删除成功！";
  return ok;
}

std::string AppointmentReminderText(int64_t id) {
  Appointment a;
  if (!ReadAppointment(id, a)) return "";
  return CareSms::AppointmentReminder(a.custName, a.day, a.timeFrom, a.timeTo, a.empName);
}

bool PlanAppointmentReminder(int64_t id, SmsPlan& plan, std::string& msg) {
  plan = SmsPlan();
  // The account check comes before any database read.
  if (SmsAccount().empty()) {
    msg = "请先注册云账号，注册即送5条体验短信！";
    return false;
  }
  try {
    Appointment a;
    // A missing booking gives empty text and the same refusal as an empty reminder.
    const std::string text = ReadAppointment(id, a) ? CareSms::AppointmentReminder(
                                                          a.custName, a.day, a.timeFrom, a.timeTo,
                                                          a.empName)
                                                    : "";
    if (text.empty()) {
      msg = "预约提醒短信内容为空！";
      return false;
    }
    const CareSms::NumberList numbers = CareSms::SplitNumbers(ReminderNumbers(a));
    if (numbers.valid.empty()) {
      msg = "接收短信的手机号码为空！";
      return false;
    }
    plan.kind = CareSms::kKindNotice;
    // The signature is appended before the size is taken, so size counts the signed message. Every
    // valid number gets the customer's name, and the numbers SplitNumbers rejected go to plan.bad.
    plan.message = text + CareSms::SignSuffix(GetSmsSign());
    plan.size = CareSms::MessageSize(plan.message);
    plan.numbers = numbers.valid;
    plan.names.assign(numbers.valid.size(), a.custName);
    plan.bad = numbers.bad;
    plan.source = kSmsSourceReminder;
    plan.refId = std::to_string(id);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::PlanAppointmentReminder", e);
    msg = "读取预约记录失败！";
    return false;
  }
}

bool CheckReminderBalance(const SmsPlan& plan, const std::string& balanceReply, std::string& msg) {
  if (CheckSmsBalance(plan, balanceReply, msg)) return true;
  // Every refusal other than the network text is replaced by the reminder's own balance message.
  if (msg != "因网络原因，短信发送失败，请检查网络后重试。")
    msg = "短信余额不足，请点应用超市->短信充值！请联系客服。";
  return false;
}

std::vector<std::string> AppointmentEmployees() {
  std::vector<std::string> out;
  // Lists active users only: not deleted, not disabled, with a non-empty name, in ID order.
  CDbQuery q = Db().ExecQuery(
      "select UserName from T_User where IsDelete=0 and IsDisable=0 and UserName<>'' order by ID");
  for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0));
  return out;
}

std::vector<std::string> AppointmentCustomers() {
  std::vector<std::string> out;
  CDbQuery q = Db().ExecQuery(
      "select CustName from T_Customer where CustType=1 and IsDelete=0 order by ID");
  for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0));
  return out;
}

}  // namespace CCustomerBLL

// Appointments (T_CustAppointment): a customer booked with an employee for a range of half
// hours on a day, with the reminder text message.
//
// Time slots are written with the full-width colon: "9：00", "9：30" … "23：00". Two bookings
// of one employee on one day overlap when their ranges share a half hour; saving such a
// booking needs the user's confirmation (the shop may serve two customers at once, but
// rarely means to).
//
// Saves and deletes are user actions owning their transaction; reads throw like db_read.h.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "care/sms_send.h"

namespace CCustomerBLL {

// The 29 slot texts "9：00" … "23：00"; starts are the first 28, ends the last 28.
const std::vector<std::string>& AppointmentSlots();
// Position of a slot text in AppointmentSlots(); -1 for any other text.
int AppointmentSlotIndex(const std::string& slot);

struct Appointment {
  int64_t id = 0;  // 0: a new booking
  std::string custName, empName, day, timeFrom, timeTo, remark;
  int status = 0;        // 1 once the reminder was sent
  std::string custTel;   // the customer's telephone (read only)
};

// The bookings of the employee ("" all) on the day ("" all), of customers of type 1, in
// the order they were made.
std::vector<Appointment> ListAppointments(const std::string& empName, const std::string& day);
// False when there is no such booking.
bool ReadAppointment(int64_t id, Appointment& out);
// The employee's other bookings of the day that share a half hour with the range.
std::vector<Appointment> OverlappingAppointments(const Appointment& a);

struct AppointmentSaveResult {
  int64_t id = 0;  // the saved booking
  std::string msg;
  // Set instead of saving when the booking overlaps another of the employee and
  // overlapConfirmed was false: the question to ask before saving again with it true.
  std::string overlapQuestion;
};
// Checks in order "请选择客户！", "请选择员工！", "请选择开始时间！", "请选择结束时间！",
// "请选择预约日期！", "结束时间必须晚于开始时间！", "客户[%s]不存在！"; then the overlap; then
// updates (a known ID) or inserts the booking: "预约记录保存成功！", or "保存失败，请重试！".
bool SaveAppointment(const Appointment& a, bool overlapConfirmed, AppointmentSaveResult& out);
// "删除成功！" with the log entry "客户"/"客户预约"/"删除"/"ID：<id>"; "删除失败，请重试。".
bool DeleteAppointment(int64_t id, std::string& msg);

// "尊敬的会员%s：您的预约时间是%s,%s至%s，%s负责接待您，谢谢光临！" of the booking; "" when
// there is none.
std::string AppointmentReminderText(int64_t id);
// The reminder as a send: the text with the signature, to the numbers of the customer's
// telephone cell (split at ";", "；", "，", "、", "/", "\"; numbers that are not mobile
// numbers skipped), else its mobile. Refusals: "请先注册云账号，注册即送5条体验短信！",
// "预约提醒短信内容为空！", "接收短信的手机号码为空！".
bool PlanAppointmentReminder(int64_t id, SmsPlan& plan, std::string& msg);
// The balance check of a reminder: "短信余额不足，请点应用超市->短信充值！请联系客服。" at 0 or
// below the messages needed; the network text when the service gave no balance.
bool CheckReminderBalance(const SmsPlan& plan, const std::string& balanceReply, std::string& msg);

// Names for the pickers: the shop's employees (active users), customers of type 1.
std::vector<std::string> AppointmentEmployees();
std::vector<std::string> AppointmentCustomers();

}  // namespace CCustomerBLL

/*
 * Edits one booking in a modal form. The constructor fills the pickers from CCustomerBLL, presets
 * a new booking from the given employee, day and start (an existing one is read by id), and hands
 * OK to Save. Save gathers the fields and calls SaveAppointment without overlap consent first. If
 * it returns an overlap question, Save asks the user and saves again with consent. The result
 * message is shown as a tip next to the field it names, or over the dialog on success.
 */
#include "care/cust_appointment_item_dlg.h"

#include <exception>
#include <vector>

#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

CCustAppointmentItemDlg::CCustAppointmentItemDlg(QWidget* owner, int64_t id,
                                                 const std::string& empName,
                                                 const std::string& day, const std::string& from)
    : CFormDialog(owner, id > 0 ? "修改预约" : "新增预约"), id_(id) {
  customer_ = new CVekSelectWnd(this);
  employee_ = new CVekSelectWnd(this);
  day_ = new CVekDateTime(this);
  from_ = new CVekSelectWnd(this);
  to_ = new CVekSelectWnd(this);
  remark_ = new CVekEdit(this);
  remark_->SetTipText("预约做什么");
  // One slot list feeds both time pickers, so an index from AppointmentSlotIndex is valid for to_
  // as well.
  const auto& times = CCustomerBLL::AppointmentSlots();
  from_->SetListData(times);
  to_->SetListData(times);
  // A failure here leaves the customer and employee pickers empty, but the form still opens.
  try {
    customer_->SetListData(CCustomerBLL::AppointmentCustomers());
    employee_->SetListData(CCustomerBLL::AppointmentEmployees());
  } catch (const std::exception&) {
    // logged by the adapter; the pickers stay empty and the save says what is missing
  }
  AddRow("客户", customer_);
  AddRow("员工", employee_);
  AddRow("日期", day_);
  AddRow("开始时间", from_);
  AddRow("结束时间", to_);
  AddRow("备注", remark_);

  // Presets for a new booking; for id > 0 ReadAppointment overwrites them with the stored booking.
  // An empty day falls back to the current date string from GetCurDateTimeString(0).
  CCustomerBLL::Appointment a;
  a.empName = empName;
  a.day = day.empty() ? CUtil::GetCurDateTimeString(0) : day;
  a.timeFrom = from;
  try {
    if (id > 0) CCustomerBLL::ReadAppointment(id, a);
  } catch (const std::exception&) {
    // logged; the editor opens empty
  }
  customer_->SetSelItemByVal(a.custName);
  employee_->SetSelItemByVal(a.empName);
  day_->SetTimeText(a.day);
  from_->SetSelItemByVal(a.timeFrom);
  // A new booking lasts an hour unless told otherwise.
  const int start = CCustomerBLL::AppointmentSlotIndex(a.timeFrom);
  if (!a.timeTo.empty())
    to_->SetSelItemByVal(a.timeTo);
  else if (start >= 0)
    to_->SetCurSel(std::min<int>(start + 2, static_cast<int>(times.size()) - 1));
  remark_->SetWindowTextW(a.remark);
  // OK runs Save, and its result is the form's accept result, so a failed check is reported by
  // Save itself.
  onAccept = [this] { return Save(); };
  resize(380, 300);
}

bool CCustAppointmentItemDlg::Run() { return CFormDialog::Run("CCustAppointmentItemDlg"); }

bool CCustAppointmentItemDlg::Save() {
  CCustomerBLL::Appointment a;
  a.id = id_;
  a.custName = customer_->GetSelValByIndex(0);
  a.empName = employee_->GetSelValByIndex(0);
  a.day = day_->GetTimeText();
  a.timeFrom = from_->GetSelValByIndex(0);
  a.timeTo = to_->GetSelValByIndex(0);
  a.remark = CUtil::Trim(remark_->GetWindowTextW());
  CCustomerBLL::AppointmentSaveResult out;
  // The first call passes false (no overlap consent); a non-empty overlapQuestion in out marks a
  // clash with another booking.
  bool ok = CCustomerBLL::SaveAppointment(a, false, out);
  if (!ok && !out.overlapQuestion.empty()) {
    // Any answer other than Yes (1) ends without saving.
    if (ShowMessageBox(out.overlapQuestion, VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, this) != 1)
      return false;
    ok = CCustomerBLL::SaveAppointment(a, true, out);
  }
  // The message picks the control the tip points at; any message not listed here is shown at the
  // end-time picker.
  QWidget* at = out.msg == "请选择客户！"       ? static_cast<QWidget*>(customer_)
                : out.msg == "请选择员工！"     ? static_cast<QWidget*>(employee_)
                : out.msg == "请选择开始时间！" ? static_cast<QWidget*>(from_)
                                                : static_cast<QWidget*>(to_);
  CustWnd::Tip(out.msg, ok ? static_cast<QWidget*>(this) : at);
  if (ok) savedId_ = out.id;
  return ok;
}

/*
 * Runs the customer appointments window: an employee list on the left, a date bar, the day view of
 * all bookings above, and the chosen employee's bookings below with links to remind, edit and
 * delete. Reload rebuilds both views from the database for the date field and the selected
 * employee, and runs after every change. A reminder runs in steps: SendReminder plans it and asks
 * for the balance through calls_. OnReminderBalance then checks the cost, asks, records the send
 * and starts runner_, and runner_'s onFinished reports the result and reloads. Busy refuses a new
 * reminder while any step is under way.
 */
#include "care/cust_appointment_dlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "care/appointment_day_view.h"
#include "care/cust_appointment_item_dlg.h"
#include "care/sms_sender.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

VEK_REGISTER_FUNC_WINDOW(CCustAppointmentDlg);

namespace {

// The order matches the columns added in OnInitDialog; kSms, kEdit and kDelete hold the link texts
// set in Reload.
enum Column { kNo, kTime, kCust, kTel, kRemark, kState, kSms, kEdit, kDelete };
constexpr const char* kPickEmployee = "请在左边员工列表中选择一个员工！";

QPushButton* Button(QWidget* owner, const char* caption, std::function<void()> click) {
  auto* b = new QPushButton(QString::fromUtf8(caption), owner);
  // Turned off so the button does not become the dialog's default button when it gets focus.
  b->setAutoDefault(false);
  // The lambda is tied to owner, so the connection ends when the window is destroyed.
  QObject::connect(b, &QPushButton::clicked, owner, [click] { click(); });
  return b;
}

}  // namespace

CCustAppointmentDlg::CCustAppointmentDlg(int) : CPluginDlg(2065, "客户预约") {}

// The runner is released explicitly, before the members its onFinished touches are destroyed.
CCustAppointmentDlg::~CCustAppointmentDlg() {
  runner_.reset();  // records the reply of a reminder on the wire
  calls_.reset();
}

bool CCustAppointmentDlg::OnInitDialog() {
  // Both helpers exist from here on. SendReminder and OnReminderBalance use them without null
  // checks, so they rely on this having run.
  calls_ = std::make_unique<CSmsCalls>();
  runner_ = std::make_unique<CSmsBatchRunner>();
  // Runs when a send ends. Success needs at least one message sent and none unsent. A report that
  // cannot be read stays default-constructed and counts as a failure. Reload then shows the new
  // status.
  runner_->onFinished = [this](bool) {
    CCustomerBLL::SmsSendReport r;
    try {
      r = CCustomerBLL::ReadSmsSendReport(lastReminderSend_);
    } catch (const std::exception&) {
      // logged by the adapter: reported as not sent
    }
    if (r.sent > 0 && r.Unsent() == 0)
      CustWnd::Tip("短信已发送！", list_, 3000);
    else
      CustWnd::Tip("因网络原因，短信发送失败，请检查网络后重试。", list_);
    Reload();
  };

  auto* layout = new QHBoxLayout(this);
  employees_ = new CVekListCtrl(this);
  CustWnd::AddColumns(employees_, {{"员工", 120}});
  employees_->setMaximumWidth(150);
  // Ignores clicks that fall outside the loaded names.
  employees_->onClick = [this](int row, int) {
    if (row >= 0 && row < static_cast<int>(employeeNames_.size()))
      SelectEmployee(employeeNames_[row]);
  };
  layout->addWidget(employees_);

  auto* right = new QVBoxLayout;
  auto* bar = new QHBoxLayout;
  day_ = new CVekDateTime(this);
  // The date starts at today, and each change reloads.
  day_->SetTimeText(CUtil::GetCurDateTimeString(0));
  day_->onChange = [this] { Reload(); };
  bar->addWidget(Button(this, "前一天(F6)", [this] { ShiftDay(-1); }));
  bar->addWidget(day_);
  bar->addWidget(Button(this, "后一天(F7)", [this] { ShiftDay(1); }));
  bar->addWidget(Button(this, "新增预约(F2)", [this] { EditBooking(0); }));
  bar->addWidget(Button(this, "刷新(F5)", [this] { Reload(); }));
  hint_ = new CVekStatic(this);
  bar->addWidget(hint_, 1);
  right->addLayout(bar);

  auto* split = new QSplitter(Qt::Vertical, this);
  auto* scroll = new QScrollArea(split);
  dayView_ = new CAppointmentDayView(scroll);
  dayView_->onBlockClick = [this](int64_t id) { EditBooking(id); };
  // A double click on free space first selects that column's employee, so the editor gets the
  // right name. It then opens a new booking starting at the clicked slot.
  dayView_->onFreeClick = [this](const std::string& emp, const std::string& slot) {
    SelectEmployee(emp);
    EditBooking(0, slot);
  };
  scroll->setWidget(dayView_);
  // The day view is stretched to the scroll area, and its sizeHint sets how far the area can
  // scroll.
  scroll->setWidgetResizable(true);
  list_ = new CVekListCtrl(split);
  CustWnd::AddColumns(list_, {{"序号", 44},
                              {"时间", 110},
                              {"客户", 90},
                              {"电话", 180},
                              {"备注", 160},
                              {"短信", 60},
                              {"", 60},
                              {"", 44},
                              {"", 44}});
  list_->onLinkClick = [this](int row, int col) { OnLink(row, col); };
  split->addWidget(scroll);
  split->addWidget(list_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  right->addWidget(split, 1);
  layout->addLayout(right, 1);
  resize(1040, 680);

  // If the employees fail to load, the list stays empty and the window still opens with the
  // pick-an-employee hint.
  try {
    employeeNames_ = CCustomerBLL::AppointmentEmployees();
  } catch (const std::exception&) {
    employeeNames_.clear();  // logged by the adapter
  }
  for (size_t i = 0; i < employeeNames_.size(); ++i)
    employees_->InsertItem(static_cast<int>(i), employeeNames_[i]);
  Reload();
  // VK_F1 + 1 is F2, + 4 is F5, + 5 is F6 and + 6 is F7, matching the button captions.
  BindKey(VK_F1 + 1, [this] { EditBooking(0); });
  BindKey(VK_F1 + 4, [this] { Reload(); });
  BindKey(VK_F1 + 5, [this] { ShiftDay(-1); });
  BindKey(VK_F1 + 6, [this] { ShiftDay(1); });
  return true;
}

std::string CCustAppointmentDlg::Employee() const {
  const int row = employees_->GetSelectedRow();
  // Returns an empty string when no valid row is selected; Reload treats that as no employee.
  return row >= 0 && row < static_cast<int>(employeeNames_.size()) ? employeeNames_[row] : "";
}

void CCustAppointmentDlg::SelectEmployee(const std::string& name) {
  // Selects the row only when it differs, then reloads in every case, even for a name that is not
  // in the list.
  for (size_t i = 0; i < employeeNames_.size(); ++i)
    if (employeeNames_[i] == name && employees_->GetSelectedRow() != static_cast<int>(i))
      employees_->SelectRow(static_cast<int>(i));
  Reload();
}

void CCustAppointmentDlg::ShiftDay(int days) {
  // A date text that does not parse leaves the field unchanged, but the view still reloads.
  const auto day = CUtil::CString2COleDateTime(day_->GetTimeText(), 0);
  if (day) day_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(*day, days), 0));
  Reload();
}

void CCustAppointmentDlg::Reload() {
  const std::string day = day_->GetTimeText();
  const std::string emp = Employee();
  std::vector<CCustomerBLL::Appointment> all;
  try {
    // Loads every employee's bookings for the day, because the day view shows all columns; the
    // list below keeps only the chosen employee's.
    all = CCustomerBLL::ListAppointments("", day);
  } catch (const std::exception&) {
    all.clear();  // logged by the adapter
  }
  // The day view is updated before the early return, so it shows the day even when no employee is
  // chosen.
  dayView_->SetDay(employeeNames_, emp, all);
  list_->DeleteAllItems();
  // bookings_ is rebuilt in the list's row order, and the link handlers index it by row.
  bookings_.clear();
  if (emp.empty()) {
    hint_->SetWindowTextW(kPickEmployee);
    return;
  }
  for (const auto& a : all)
    if (a.empName == emp) bookings_.push_back(a);
  hint_->SetWindowTextW(emp + " " + day + " 共" + std::to_string(bookings_.size()) + "个预约");
  for (size_t i = 0; i < bookings_.size(); ++i) {
    const auto& a = bookings_[i];
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    // Each row carries its booking ID as item data.
    list_->SetItemData(row, a.id);
    list_->SetItemText(row, kTime, a.timeFrom + " - " + a.timeTo);
    list_->SetItemText(row, kCust, a.custName);
    list_->SetItemText(row, kTel, a.custTel);
    list_->SetItemText(row, kRemark, a.remark);
    // Status 1 reads 已发送; any other value reads 未发.
    list_->SetItemText(row, kState, a.status == 1 ? "已发送" : "未发");
    list_->SetLinkItemText(row, kSms, "发短信");
    list_->SetLinkItemText(row, kEdit, "修改");
    list_->SetLinkItemText(row, kDelete, "删除");
  }
}

bool CCustAppointmentDlg::EditBooking(int64_t id, const std::string& from) {
  // ID 0 makes a new booking. The editor gets the chosen employee, the date field and an optional
  // start slot. The views reload only when the editor reports success, and that result is
  // returned.
  CCustAppointmentItemDlg dlg(this, id, Employee(), day_->GetTimeText(), from);
  if (!dlg.Run()) return false;
  Reload();
  return true;
}

void CCustAppointmentDlg::OnLink(int row, int col) {
  // SendReminder and DeleteBooking check the row themselves; only the edit link is range-checked
  // here.
  if (col == kSms) SendReminder(row);
  if (col == kEdit && row >= 0 && row < static_cast<int>(bookings_.size()))
    EditBooking(bookings_[row].id);
  if (col == kDelete) DeleteBooking(row);
}

bool CCustAppointmentDlg::Busy() const {
  // True while the balance reply is awaited, while the runner is sending, or while calls_ has any
  // call pending.
  return reminderWaiting_ || (runner_ && runner_->Running()) || (calls_ && calls_->Pending() > 0);
}

bool CCustAppointmentDlg::SendReminder(int row) {
  // The plan is kept in reminder_ because OnReminderBalance, which runs later on the balance
  // reply, sends that same plan.
  if (row < 0 || row >= static_cast<int>(bookings_.size())) return false;
  if (Busy()) {
    CustWnd::Tip("短信正在发送，请稍候！", list_);
    return false;
  }
  std::string msg;
  if (!CCustomerBLL::PlanAppointmentReminder(bookings_[row].id, reminder_, msg)) {
    CustWnd::Tip(msg, list_);
    return false;
  }
  const std::string account = CCustomerBLL::SmsAccount();
  // Set before the call so Busy is already true, and cleared again if the call cannot be started.
  reminderWaiting_ = true;
  if (!calls_->Call([account] { return CHttpHelper::GetSMSBalance(account); },
                    [this](const std::string& reply) { OnReminderBalance(reply); })) {
    reminderWaiting_ = false;
    CustWnd::Tip("因网络原因，短信发送失败，请检查网络后重试。", list_);
    return false;
  }
  return true;
}

void CCustAppointmentDlg::OnReminderBalance(const std::string& reply) {
  // The wait is cleared first, so every return below leaves the window free for another reminder.
  reminderWaiting_ = false;
  std::string msg;
  if (!CCustomerBLL::CheckReminderBalance(reminder_, reply, msg)) {
    CustWnd::Tip(msg, list_);
    return;
  }
  // The cost question defaults to No; any answer but Yes ends here with nothing recorded.
  if (ShowMessageBox(CCustomerBLL::SmsSendQuestion(reminder_), VEK_ICON_QUESTION,
                     VEK_BTN_YESNO_DEFNO, this) != 1)
    return;
  std::string sendId;
  if (!CCustomerBLL::RecordSmsSend(reminder_, sendId, msg)) {
    CustWnd::Tip(msg, list_);
    return;
  }
  // Stored before the runner starts, because onFinished reads the report for this ID.
  lastReminderSend_ = sendId;
  try {
    // After a successful start, onFinished reports the outcome. A false start or an exception
    // falls through to the network failure tip.
    if (runner_->Start(CCustomerBLL::SmsAccount(), CCustomerBLL::UnsentSmsBatches(sendId))) return;
  } catch (const std::exception&) {
  }
  CustWnd::Tip("因网络原因，短信发送失败，请检查网络后重试。", list_);
}

bool CCustAppointmentDlg::DeleteBooking(int row) {
  if (row < 0 || row >= static_cast<int>(bookings_.size())) return false;
  // Defaults to No; only Yes deletes.
  if (ShowMessageBox("确认删除预约记录吗？", VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, this) != 1)
    return false;
  std::string msg;
  // The wait cursor covers only the delete call and is restored before the message shows.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = CCustomerBLL::DeleteAppointment(bookings_[row].id, msg);
  QApplication::restoreOverrideCursor();
  // The message is shown on both success and failure; only success reloads.
  CustWnd::Tip(msg, list_);
  if (ok) Reload();
  return ok;
}


// CCustAppointmentDlg ("FKHYY", 客户预约): the employees on the left, a day picker, the day's
// bookings of every employee as blocks in time (CAppointmentDayView), and the chosen
// employee's bookings as a list with the links "发短信" (the reminder, balance asked on a
// worker thread), "修改" and "删除". New bookings by button or by a double click on free
// time. Keys: F2 new, F5 reload, F6/F7 the day before/after.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "care/appointment.h"
#include "frame/plugin_dlg.h"

class CAppointmentDayView;
class CSmsBatchRunner;
class CSmsCalls;
class CVekDateTime;
class CVekListCtrl;
class CVekStatic;

class CCustAppointmentDlg : public CPluginDlg {
 public:
  explicit CCustAppointmentDlg(int mode = 0);
  ~CCustAppointmentDlg() override;


  void Reload();
  void SelectEmployee(const std::string& name);
  // Opens the booking editor (id 0: new, for the chosen employee and day); true when saved.
  bool EditBooking(int64_t id, const std::string& from = "");
  // The links of a list row.
  bool SendReminder(int row);
  bool DeleteBooking(int row);
  bool Busy() const;

  CVekListCtrl* Employees() const { return employees_; }
  CVekDateTime* Day() const { return day_; }
  CVekListCtrl* List() const { return list_; }
  CAppointmentDayView* DayView() const { return dayView_; }
  CVekStatic* Hint() const { return hint_; }
  const std::vector<CCustomerBLL::Appointment>& Bookings() const { return bookings_; }

 protected:
  bool OnInitDialog() override;

 private:
  std::string Employee() const;
  void OnLink(int row, int col);
  void OnReminderBalance(const std::string& reply);
  void ShiftDay(int days);

  CVekListCtrl* employees_ = nullptr;
  CVekDateTime* day_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CAppointmentDayView* dayView_ = nullptr;
  CVekStatic* hint_ = nullptr;
  std::vector<std::string> employeeNames_;
  std::vector<CCustomerBLL::Appointment> bookings_;
  CCustomerBLL::SmsPlan reminder_;
  bool reminderWaiting_ = false;
  std::string lastReminderSend_;
  std::unique_ptr<CSmsCalls> calls_;
  std::unique_ptr<CSmsBatchRunner> runner_;
};

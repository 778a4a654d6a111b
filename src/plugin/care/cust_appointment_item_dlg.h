// CCustAppointmentItemDlg (预约): one booking: the customer (type-ahead), the employee, the
// day, the start and end half hours ("9：00" … "23：00") and what it is for. OK saves it
// (SaveAppointment); a booking that overlaps another of the employee is saved only after the
// user says yes (No is the default). Run modally through the interaction object.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "care/appointment.h"
#include "frame/cust_base_dlg.h"

class CVekDateTime;
class CVekEdit;
class CVekSelectWnd;

class CCustAppointmentItemDlg : public CustWnd::CFormDialog {
 public:
  // id 0: a new booking, preset with the employee, day and start given.
  CCustAppointmentItemDlg(QWidget* owner, int64_t id, const std::string& empName = "",
                          const std::string& day = "", const std::string& from = "");
  // True when the booking was saved.
  bool Run();
  // The checks and the save of the OK button; true when saved.
  bool Save();

  int64_t SavedId() const { return savedId_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* Employee() const { return employee_; }
  CVekDateTime* Day() const { return day_; }
  CVekSelectWnd* From() const { return from_; }
  CVekSelectWnd* To() const { return to_; }
  CVekEdit* Remark() const { return remark_; }

 private:
  int64_t id_;
  int64_t savedId_ = 0;
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* employee_ = nullptr;
  CVekDateTime* day_ = nullptr;
  CVekSelectWnd* from_ = nullptr;
  CVekSelectWnd* to_ = nullptr;
  CVekEdit* remark_ = nullptr;
};

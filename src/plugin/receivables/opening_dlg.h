// CCustOpeningDlg ("期初欠款和预收款"): changes a customer's opening amount owed and
// opening prepaid balance with one call (SaveCustOpening: each changed figure booked as a
// system document; an opening deposit that later receipts drew on cannot be changed). Run
// modally; registered as a modal dialog for other areas (frame/modal_dialogs.h).
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"

class CVekNumberEdit;
class CVekStatic;

class CCustOpeningDlg : public CustWnd::CFormDialog {
 public:
  CCustOpeningDlg(QWidget* owner, const std::string& custName);
  // True when a change was saved.
  bool Run();
  bool Save();

  CVekNumberEdit* OwedEdit() const { return owed_; }
  CVekNumberEdit* PrepaidEdit() const { return prepaid_; }

 private:
  std::string custName_;
  CVekNumberEdit* owed_ = nullptr;
  CVekNumberEdit* prepaid_ = nullptr;
  bool saved_ = false;
};

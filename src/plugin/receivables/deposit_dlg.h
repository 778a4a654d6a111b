// CCustDepositDlg ("收预收款"): receives a deposit into a customer's prepaid balance: the
// amount, an optional gift part, the account, the date and a remark, booked with one call
// (BookDeposit). Offers to print the receipt. Run modally; registered as a modal dialog for
// other areas (frame/modal_dialogs.h).
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"

class CVekDateTime;
class CVekEdit;
class CVekNumberEdit;
class CVekSelectWnd;

class CCustDepositDlg : public CustWnd::CFormDialog {
 public:
  CCustDepositDlg(QWidget* owner, const std::string& custName);
  // True when a deposit was booked.
  bool Run();
  // The checks and the booking of the OK button.
  bool Book();

  CVekSelectWnd* Customer() const { return customer_; }
  CVekNumberEdit* AmountEdit() const { return amount_; }
  CVekNumberEdit* GiftEdit() const { return gift_; }
  CVekSelectWnd* Accounts() const { return accounts_; }

 private:
  CVekSelectWnd* customer_ = nullptr;
  CVekNumberEdit* amount_ = nullptr;
  CVekNumberEdit* gift_ = nullptr;
  CVekSelectWnd* accounts_ = nullptr;
  CVekDateTime* date_ = nullptr;
  CVekEdit* remark_ = nullptr;
  bool booked_ = false;
};

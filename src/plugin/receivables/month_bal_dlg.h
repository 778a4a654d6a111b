// CVekMonthBalanceDlg (销售结算): the list of sales settlements, latest first, with the lock
// (settle and lock the sales up to a moment, with the cash counted), the unlock of a chosen
// settlement (right "010411"; the later ones go with it), the petty cash kept in the drawer,
// and the detail of a settlement (CVekMonthBalAmt). Opened modally by name through the frame
// (RunRegisteredDialog("CVekMonthBalanceDlg", owner, "")), for example from the sale list.
//
// Keys: F5 lock, F6 unlock, F7 detail, F8 petty cash; Enter in a field moves on.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "receivables/month_bal.h"

class CVekDateTime;
class CVekListCtrl;
class CVekNumberEdit;
class CVekStatic;

class CVekMonthBalanceDlg : public QDialog {
 public:
  CVekMonthBalanceDlg(QWidget* owner, const std::string& custName = "");

  // Runs the window modally through the interaction object; true when a settlement was
  // locked or unlocked (sale windows then reload).
  bool Run();

  void Reload();
  // The window's actions, each one business call; true on success.
  bool Lock();
  bool UnlockSelected();
  bool PayPettyCash();
  // Opens the detail of the selected settlement; false without a selection.
  bool ShowDetail();

  CVekDateTime* LockTime() const { return lockTime_; }
  CVekNumberEdit* CashCounted() const { return cashCounted_; }
  CVekNumberEdit* PettyCashEdit() const { return pettyCash_; }
  CVekListCtrl* List() const { return list_; }
  const std::vector<CCustomerBLL::SettlementRow>& Rows() const { return rows_; }
  bool Changed() const { return changed_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  const CCustomerBLL::SettlementRow* Selected(const char* refusal);

  CVekDateTime* lockTime_ = nullptr;
  CVekNumberEdit* cashCounted_ = nullptr;
  CVekNumberEdit* pettyCash_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekStatic* status_ = nullptr;
  std::vector<CCustomerBLL::SettlementRow> rows_;
  bool changed_ = false;
};

// CCustFinancePage: the finance tab of the customer editor. The customer's receivable
// statement (documents owed and what paid them, opening rows first; all or only what is
// still open) with what it owes, its deposits with what is left of them, and the
// commands: receive debts and deposits (right 010117), the opening amounts, clearing the
// opening debt and deposit, and deleting a deposit that nothing has drawn on.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekCheckBox;
class CVekListCtrl;
class CVekStatic;

class CCustFinancePage : public CustWnd::CCustTabPage {
 public:
  explicit CCustFinancePage(QWidget* parent);
  void Reload() override;

  bool ReceiveDebts();
  bool ReceiveDeposit();
  bool EditOpening();
  // "清零初始欠款定金及收款记录".
  bool ClearOpening();
  bool DeleteSelectedDeposit();
  // A double click on a statement row (opening rows cannot be opened).
  void OpenStatementRow(int row);

  CVekListCtrl* Statement() const { return statement_; }
  CVekListCtrl* Deposits() const { return deposits_; }
  CVekCheckBox* OpenOnly() const { return openOnly_; }
  std::string TotalText() const;

 private:
  CVekListCtrl* statement_ = nullptr;
  CVekListCtrl* deposits_ = nullptr;
  CVekCheckBox* openOnly_ = nullptr;
  CVekStatic* total_ = nullptr;
  std::vector<CustWnd::Row> rows_;
  std::vector<CustWnd::Row> depositRows_;
};

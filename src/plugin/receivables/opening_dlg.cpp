/*
 * Shows a customer's opening owed amount and opening prepaid balance in two number edits with two
 * decimals, prefilled from the customer's row, and saves both through SaveCustOpening when the
 * form is accepted. Run clears saved_, shows the form modally and returns whether an accepted save
 * actually changed a figure.
 */
#include "receivables/opening_dlg.h"

#include "customer/customer_records.h"
#include "frame/modal_dialogs.h"
#include "receivables/receivable_actions.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"

using CustWnd::Get;

VEK_REGISTER_MODAL_DIALOG(CCustOpeningDlg);

CCustOpeningDlg::CCustOpeningDlg(QWidget* owner, const std::string& custName)
    : CFormDialog(owner, "期初欠款和预收款"), custName_(custName) {
  std::vector<CustWnd::Row> cust = CustWnd::Rows(CCustomerBLL::GetCustRow(custName), 1);
  double oldOwed = 0, oldPrepaid = 0;
  // When no customer row is found, both edits start at 0.
  if (!cust.empty()) {
    oldOwed = CUtil::ToDouble(Get(cust[0], "InitAmount"));
    oldPrepaid = CUtil::ToDouble(Get(cust[0], "InitBalAmount"));
  }
  auto* name = new CVekStatic(this);
  name->SetWindowTextW(custName);
  AddRow("客户", name);
  owed_ = new CVekNumberEdit(this);
  owed_->SetDecimals(2);
  owed_->SetDouble(oldOwed, 2);
  AddRow("期初欠款", owed_);
  prepaid_ = new CVekNumberEdit(this);
  prepaid_->SetDecimals(2);
  prepaid_->SetDouble(oldPrepaid, 2);
  AddRow("期初预收款", prepaid_);
  onAccept = [this] { return Save(); };
}

bool CCustOpeningDlg::Save() {
  // After a save that changed something, a repeated accept returns true without saving again.
  if (saved_) return true;
  std::string msg;
  bool changed = false;
  if (!CCustomerBLL::SaveCustOpening(custName_, owed_->GetDouble(), prepaid_->GetDouble(), msg,
                                     &changed)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  // A save with nothing changed still returns true but leaves saved_ false, so Run reports no
  // change.
  if (!changed) return true;
  saved_ = true;
  CustWnd::Tip("保存成功！", owed_);
  return true;
}

bool CCustOpeningDlg::Run() {
  // Cleared on every run, so each run reports only its own save.
  saved_ = false;
  CFormDialog::Run("CCustOpeningDlg");
  return saved_;
}

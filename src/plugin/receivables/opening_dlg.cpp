#include "receivables/opening_dlg.h"

#include <cmath>
#include <exception>

#include "customer/customer_records.h"
#include "receivables/receive.h"
#include "receivables/statement.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"

using CustWnd::Get;

namespace {

// True when any opening deposit of the customer has been drawn on by other receipts (or the
// count could not be read).
bool OpeningDepositUsed(const std::string& custName) {
  std::vector<CustWnd::Row> lines;
  try {
    lines = CustWnd::Rows(CDBAdapter::GetInstance()->ExecQuery(
        "select a.ID from T_Receipts a inner join T_ReceiptsMain b on a.MainBillID=b.ID where "
        "b.RecCode like 'QCSKD%' and b.BillType=17 and a.BillType=17 and b.CompanyName=?",
        {custName}));
  } catch (const std::exception&) {
    return true;  // logged by the adapter
  }
  for (const CustWnd::Row& line : lines) {
    if (CCustomerBLL::CountReceiptUses(CUtil::ToInt(Get(line, "ID")), 17) != 0) return true;
  }
  return false;
}

}  // namespace

CCustOpeningDlg::CCustOpeningDlg(QWidget* owner, const std::string& custName)
    : CFormDialog(owner, "期初欠款和预收款"), custName_(custName) {
  std::vector<CustWnd::Row> cust = CustWnd::Rows(CCustomerBLL::GetCustRow(custName), 1);
  if (!cust.empty()) {
    oldOwed_ = CUtil::ToDouble(Get(cust[0], "InitAmount"));
    oldPrepaid_ = CUtil::ToDouble(Get(cust[0], "InitBalAmount"));
  }
  auto* name = new CVekStatic(this);
  name->SetWindowTextW(custName);
  AddRow("客户", name);
  owed_ = new CVekNumberEdit(this);
  owed_->SetDecimals(2);
  owed_->SetDouble(oldOwed_, 2);
  AddRow("期初欠款", owed_);
  prepaid_ = new CVekNumberEdit(this);
  prepaid_->SetDecimals(2);
  prepaid_->SetDouble(oldPrepaid_, 2);
  AddRow("期初预收款", prepaid_);
  onAccept = [this] { return Save(); };
}

bool CCustOpeningDlg::Save() {
  if (saved_) return true;
  const double owed = CUtil::RoundAs(owed_->GetDouble(), 2);
  const double prepaid = CUtil::RoundAs(prepaid_->GetDouble(), 2);
  const bool owedChanged = std::fabs(owed - oldOwed_) >= 0.005;
  const bool prepaidChanged = std::fabs(prepaid - oldPrepaid_) >= 0.005;
  if (!owedChanged && !prepaidChanged) return true;
  if (prepaidChanged && OpeningDepositUsed(custName_)) {
    CustWnd::Tip("期初预收款已经使用，不能修改！", prepaid_);
    return false;
  }
  std::string msg;
  try {
    DbTransaction tx(*CDBAdapter::GetInstance());
    if ((owedChanged &&
         !CCustomerBLL::ModifyOpening(custName_, CCustomerBLL::OpeningKind::kOwed, owed, msg)) ||
        (prepaidChanged && !CCustomerBLL::ModifyOpening(
                               custName_, CCustomerBLL::OpeningKind::kPrepaid, prepaid, msg))) {
      CustWnd::Say(msg.empty() ? "保存失败！" : msg, this, VEK_ICON_ERROR);
      return false;
    }
    tx.Commit();
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustOpeningDlg::Save:Error +") + e.what(), 1, true);
    CustWnd::Say("保存失败！", this, VEK_ICON_ERROR);
    return false;
  }
  saved_ = true;
  CustWnd::Tip("保存成功！", owed_);
  return true;
}

bool CCustOpeningDlg::Run() {
  saved_ = false;
  CFormDialog::Run("CCustOpeningDlg");
  return saved_;
}

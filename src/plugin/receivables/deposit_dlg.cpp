/*
 * Builds the deposit form one row at a time in the constructor, hands the OK button to Book, and
 * lets Run report whether a deposit went through. Book copies the fields into a DepositReceipt,
 * passes it to BookDeposit, and on a refusal shows the message beside the field the result names.
 * booked_ is the state Book and Run share: Run clears it before the form opens and returns it
 * afterwards.
 */
#include "receivables/deposit_dlg.h"

#include "customer/customer_records.h"
#include "frame/modal_dialogs.h"
#include "ledger/accounts.h"
#include "receivables/receivable_actions.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_MODAL_DIALOG(CCustDepositDlg);

using CustWnd::Get;

CCustDepositDlg::CCustDepositDlg(QWidget* owner, const std::string& custName)
    : CFormDialog(owner, "收预收款") {
  customer_ = new CVekSelectWnd(this);
  std::vector<std::string> rows;
  // Only customers of CustType 1 are offered.
  CVekGetSelData::GetCustList(CDBAdapter::GetInstance()->Db(), rows, {" And CustType=?", {"1"}});
  customer_->SetListData(rows);
  // Selects by the value in column 1, the same column Book reads the customer from.
  if (!custName.empty()) customer_->SetSelItemByVal(custName, 1);
  AddRow("客户", customer_);
  amount_ = new CVekNumberEdit(this);
  amount_->SetPositiveNumber(true);
  amount_->SetDecimals(2);
  AddRow("收款金额", amount_);
  gift_ = new CVekNumberEdit(this);
  gift_->SetPositiveNumber(true);
  gift_->SetDecimals(2);
  AddRow("其中赠送", gift_);
  accounts_ = new CVekSelectWnd(this);
  Json::Value accounts;
  std::vector<std::string> names;
  if (CCustomerBLL::GetAccounts("", {}, accounts))
    for (const CustWnd::Row& r : CustWnd::Rows(accounts)) names.push_back(Get(r, "AccName"));
  accounts_->SetListData(names);
  const std::string account = CCustomerBLL::GetCustAccount(custName);
  if (!account.empty()) accounts_->SetSelItemByVal(account);
  AddRow("账户", accounts_);
  date_ = new CVekDateTime(this);
  date_->SetTimeText(CUtil::GetCurDateTimeString(0));
  AddRow("日期", date_);
  remark_ = new CVekEdit(this);
  AddRow("备注", remark_);
  // OK accepts on whatever Book returns.
  onAccept = [this] { return Book(); };
}

bool CCustDepositDlg::Book() {
  // A second OK after a successful booking returns true without booking again.
  if (booked_) return true;
  CCustomerBLL::DepositReceipt in;
  in.custName = customer_->GetSelValByIndex(1);
  in.amount = amount_->GetDouble();
  in.gift = gift_->GetDouble();
  in.account = accounts_->GetWindowTextW();
  in.date = date_->GetTimeText();
  in.remark = CUtil::Trim(remark_->GetWindowTextW());
  CCustomerBLL::DepositResult out;
  if (!CCustomerBLL::BookDeposit(in, out)) {
    using R = CCustomerBLL::DepositResult;
    // Maps the field the refusal names to its widget; any other field gives nullptr, so the
    // message appears in an error box instead.
    QWidget* at = out.field == R::kCustomer ? static_cast<QWidget*>(customer_)
                  : out.field == R::kAmount ? static_cast<QWidget*>(amount_)
                  : out.field == R::kGift   ? static_cast<QWidget*>(gift_)
                                            : nullptr;
    if (at) {
      CustWnd::Tip(out.msg, at);
    } else {
      CustWnd::Say(out.msg, this, VEK_ICON_ERROR);
    }
    return false;
  }
  booked_ = true;
  CustWnd::Tip("收预收款成功！", amount_);
  // The warning appears only when the user answers yes and BookDeposit returned no receipt code.
  if (CustWnd::Ask("是否打印收据？", this) && out.recCode.empty())
    CustWnd::Say("数据错误，无法打印！", this, VEK_ICON_WARNING);
  return true;
}

bool CCustDepositDlg::Run() {
  // Cleared so that each Run reports only its own booking.
  booked_ = false;
  CFormDialog::Run("CCustDepositDlg");
  return booked_;
}

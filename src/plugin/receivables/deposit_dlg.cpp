#include "receivables/deposit_dlg.h"

#include <exception>

#include "customer/customer_records.h"
#include "ledger/accounts.h"
#include "receivables/receive.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

using CustWnd::Get;

CCustDepositDlg::CCustDepositDlg(QWidget* owner, const std::string& custName)
    : CFormDialog(owner, "收预收款") {
  customer_ = new CVekSelectWnd(this);
  std::vector<std::string> rows;
  CVekGetSelData::GetCustList(CDBAdapter::GetInstance()->Db(), rows, {" And CustType=?", {"1"}});
  customer_->SetListData(rows);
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
  onAccept = [this] { return Book(); };
}

bool CCustDepositDlg::Book() {
  if (booked_) return true;
  const std::string custName = customer_->GetSelValByIndex(1);
  if (custName.empty()) {
    CustWnd::Tip("请选择收款的客户！", customer_);
    return false;
  }
  const double amount = CUtil::RoundAs(amount_->GetDouble(), 2);
  if (amount < 0.005) {
    CustWnd::Tip("收款金额不能为零！", amount_);
    return false;
  }
  const double gift = CUtil::RoundAs(gift_->GetDouble(), 2);
  if (gift > amount) {
    CustWnd::Tip("赠送金额不能大于收款金额！", gift_);
    return false;
  }
  std::string msg;
  try {
    DbTransaction tx(*CDBAdapter::GetInstance());
    if (!CCustomerBLL::ReceiveDeposit(custName, amount, gift, accounts_->GetWindowTextW(),
                                      date_->GetTimeText(), CUtil::Trim(remark_->GetWindowTextW()),
                                      msg)) {
      CustWnd::Say(msg.empty() ? "失败" : msg, this, VEK_ICON_ERROR);
      return false;
    }
    tx.Commit();
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustDepositDlg::Book:Error +") + e.what(), 1, true);
    CustWnd::Say("失败", this, VEK_ICON_ERROR);
    return false;
  }
  booked_ = true;
  CustWnd::Tip("收预收款成功！", amount_);
  if (CustWnd::Ask("是否打印收据？", this)) {
    // The deposit's receipt is the customer's latest one of type 17.
    const std::string recCode = CDBAdapter::GetInstance()->ExecForScalarStr(
        "select RecCode from T_ReceiptsMain where CompanyName=? and BillType=17 order by ID desc "
        "limit 1",
        {custName});
    if (recCode.empty()) {
      CustWnd::Say("数据错误，无法打印！", this, VEK_ICON_WARNING);
    }
  }
  return true;
}

bool CCustDepositDlg::Run() {
  booked_ = false;
  CFormDialog::Run("CCustDepositDlg");
  return booked_;
}

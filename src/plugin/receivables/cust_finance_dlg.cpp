/*
 * Builds and fills the customer editor's finance tab: a command bar, the receivable statement and
 * the list of deposit receipts. Reload is the one refresh path; it clears both lists and their row
 * vectors, then refills rows_ and depositRows_ in the same order as the list items, so a list row
 * index also indexes its vector. The commands check their preconditions, run a dialog or a
 * CCustomerBLL call and call Reload when something may have changed.
 */
#include "receivables/cust_finance_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "customer/customer_records.h"
#include "frame/func_table.h"
#include "frame/modal_dialogs.h"
#include "frame/plugin_dlg.h"
#include "receivables/receivable_actions.h"
#include "receivables/statement.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

using CustWnd::Get;
using CustWnd::Row;

VEK_REGISTER_CUST_TAB_PAGE(CCustFinancePage);

CCustFinancePage::CCustFinancePage(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  // Each button forwards its click to a stored callable; the connected lambda captures that
  // callable by value, so it outlives this constructor.
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
  };
  add("收欠款", [this] { ReceiveDebts(); });
  add("收预收款", [this] { ReceiveDeposit(); });
  add("期初欠款/预收款", [this] { EditOpening(); });
  add("清零初始欠款定金及收款记录", [this] { ClearOpening(); });
  openOnly_ = new CVekCheckBox(this);
  openOnly_->Create(this, "只显示未结清");
  // Toggling the filter reloads at once, passing the checkbox state to the statement query.
  openOnly_->onClick = [this](int) { Reload(); };
  bar->addWidget(openOnly_);
  bar->addStretch(1);
  total_ = new CVekStatic(this);
  bar->addWidget(total_);
  layout->addLayout(bar);
  statement_ = new CVekListCtrl(this);
  CustWnd::AddColumns(statement_, {{"类型", 50},
                                   {"日期", 140},
                                   {"单据号", 150},
                                   {"币别", 60},
                                   {"金额", 80},
                                   {"已收款", 80},
                                   {"应收款", 80},
                                   {"备注", 220}});
  // Double clicks pass on the list row, which OpenStatementRow checks against rows_.
  statement_->onDblClick = [this](int row, int) { OpenStatementRow(row); };
  // The statement takes three parts of the height to the deposits' two.
  layout->addWidget(statement_, 3);
  auto* depositBar = new QHBoxLayout;
  auto* caption = new CVekStatic(this);
  caption->SetWindowTextW("预收款记录");
  depositBar->addWidget(caption);
  depositBar->addStretch(1);
  auto* del = new QPushButton(QString::fromUtf8("删除预收款"), this);
  connect(del, &QPushButton::clicked, this, [this] { DeleteSelectedDeposit(); });
  depositBar->addWidget(del);
  layout->addLayout(depositBar);
  deposits_ = new CVekListCtrl(this);
  CustWnd::AddColumns(
      deposits_, {{"收款单号", 150}, {"日期", 140}, {"余额", 80}, {"备注", 260}, {"操作员", 80}});
  layout->addWidget(deposits_, 2);
}

void CCustFinancePage::Reload() {
  statement_->DeleteAllItems();
  deposits_->DeleteAllItems();
  rows_.clear();
  depositRows_.clear();
  total_->SetWindowTextW("");
  // Everything is already cleared, so a page without a customer shows empty lists and total rather
  // than the previous customer's.
  if (CustCode().empty()) return;
  Json::Value rows;
  // A failed query leaves rows_ empty; the third argument limits the statement to open rows when
  // the box is ticked.
  if (CCustomerBLL::GetReceivableStatement(" And CompanyCode=? ", {CustCode()},
                                           openOnly_->GetCheck() == 1, rows))
    rows_ = CustWnd::Rows(rows);
  // One currency name serves every row, taken from the customer's currency; an empty result shows
  // 人民币.
  const std::string currency = CDBAdapter::GetInstance()->ExecForScalarStr(
      "select CurName from T_Currency where CurID=(select CurID from T_Customer where CustCode=?)",
      {CustCode()});
  double owed = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    const int row = statement_->InsertItem(static_cast<int>(i), Get(r, "BillType"));
    statement_->SetItemText(row, 1, Get(r, "RecDate"));
    statement_->SetItemText(row, 2, Get(r, "BillCode"));
    statement_->SetItemText(row, 3, currency.empty() ? "人民币" : currency);
    statement_->SetItemText(row, 4, CustWnd::Money2(Get(r, "BillAmount")));
    statement_->SetItemText(row, 5, CustWnd::Money2(Get(r, "RecAmount")));
    statement_->SetItemText(row, 6, CustWnd::Money2(Get(r, "OweAmount")));
    statement_->SetItemText(row, 7, Get(r, "Remark"));
    // Only rows of type 欠 add to the total; e.g. 欠 rows owing 100 and 20.5 give 应收：120.50,
    // whatever the other rows hold.
    if (Get(r, "BillType") == "欠") owed += CUtil::ToDouble(Get(r, "OweAmount"));
  }
  char text[64];
  std::snprintf(text, sizeof text, "应收：%.02lf", owed);
  total_->SetWindowTextW(text);

  Json::Value deposits;
  // Deposits are fetched regardless of the checkbox.
  if (CCustomerBLL::GetDepositReceipts(" And CompanyCode=? ", {CustCode()}, deposits))
    depositRows_ = CustWnd::Rows(deposits);
  for (size_t i = 0; i < depositRows_.size(); ++i) {
    const Row& r = depositRows_[i];
    const int row = deposits_->InsertItem(static_cast<int>(i), Get(r, "RecCode"));
    deposits_->SetItemText(row, 1, Get(r, "RecDate"));
    deposits_->SetItemText(row, 2, CustWnd::Money2(Get(r, "BalanceAmount")));
    deposits_->SetItemText(row, 3, Get(r, "Remark"));
    deposits_->SetItemText(row, 4, Get(r, "UserName"));
  }
}

std::string CCustFinancePage::TotalText() const { return total_->GetWindowTextW(); }

void CCustFinancePage::OpenStatementRow(int row) {
  // Rows outside rows_ are ignored; an opening row marked IsSystem 1 gets a tip, and any other row
  // takes no action here.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  if (Get(rows_[row], "IsSystem") == "1") {
    CustWnd::Tip("修改客户期初欠款自动产生，不能查看！", statement_);
  }
}

bool CCustFinancePage::ReceiveDebts() {
  if (!NeedCustomer(statement_) || !CustWnd::CheckRight("010117", statement_)) return false;
  // The debt dialog is owned here and destroyed on return; it takes the host of the window this
  // page sits in when that window is a plugin dialog.
  std::unique_ptr<CPluginDlg> dlg(MakeFuncWindow("CCustOweMoneyDlg", 2079, 0, "收客户欠款"));
  if (auto* owner = dynamic_cast<CPluginDlg*>(window())) {
    dlg->m_pHost = owner->m_pHost;
    dlg->m_nHostValue = owner->m_nHostValue;
  }
  dlg->m_strFuncCode = "FKHCZSQ";
  // Called before DoModal, when the dialog's widgets do not exist yet; the dialog keeps the name
  // until its init.
  dlg->SetCustomer(CustName());
  dlg->DoModal(this);
  // Reloads whatever the outcome, since the dialog reports nothing back.
  Reload();
  return true;
}

bool CCustFinancePage::ReceiveDeposit() {
  if (!NeedCustomer(statement_) || !CustWnd::CheckRight("010117", statement_)) return false;
  // Reloads only when the dialog says a deposit was booked.
  const bool booked = RunRegisteredDialog("CCustDepositDlg", this, CustName());
  if (booked) Reload();
  return booked;
}

bool CCustFinancePage::EditOpening() {
  // Opening amounts need a customer but not right 010117.
  if (!NeedCustomer(statement_)) return false;
  const bool saved = RunRegisteredDialog("CCustOpeningDlg", this, CustName());
  if (saved) Reload();
  return saved;
}

bool CCustFinancePage::ClearOpening() {
  // Checked by code, while the clearing call itself takes the customer name.
  if (CustCode().empty()) {
    CustWnd::Tip("请先选择一个客户，再清零初始数据！", statement_);
    return false;
  }
  // Nothing is touched unless the user confirms.
  if (!CustWnd::AskDestructive(
          "清零初始数据将删除客户初始欠款数据、初始预收款数据！\r\n\r\n确认是否清除？", this))
    return false;
  std::string msg;
  if (!CCustomerBLL::ClearCustOpening(CustName(), msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  CustWnd::Tip("清零成功！", statement_);
  Reload();
  return true;
}

bool CCustFinancePage::DeleteSelectedDeposit() {
  const int row = deposits_->GetSelectedRow();
  // The selection indexes depositRows_; no selection or a row past its end gives a tip.
  if (row < 0 || row >= static_cast<int>(depositRows_.size())) {
    CustWnd::Tip("请先选择一条预收款记录！", deposits_);
    return false;
  }
  if (!CustWnd::AskDestructive("您是否确认要删除预收款记录？", this)) return false;
  std::string msg;
  // The receipt is deleted by its ID column; a refusal comes back in msg and is shown as a
  // warning, leaving the list as it was.
  if (!CCustomerBLL::DeleteUserReceipt(CUtil::ToInt(Get(depositRows_[row], "ID")), msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  Reload();
  return true;
}

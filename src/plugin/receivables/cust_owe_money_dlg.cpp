/*
 * Runs the receive-debts dialog: owing customers on the left and, for the chosen customer, its
 * open debt documents with tick boxes, a payment form and the commands. SetCustomer is the hub: it
 * loads the customer's totals and documents and resets the amounts, and when called before
 * OnInitDialog the name waits in pendingCustomer_. Ticking documents or entering a balance
 * recomputes the proposed amount, Receive hands the ticked documents to
 * CCustomerBLL::CollectOwedBills, and a success reloads the customer list and the current
 * customer. custRows_ and billRows_ are filled in list order, so list rows index them.
 */
#include "receivables/cust_owe_money_dlg.h"

#include <json/json.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "customer/customer_records.h"
#include "frame/func_table.h"
#include "frame/modal_dialogs.h"
#include "ledger/accounts.h"
#include "receivables/deposit_dlg.h"
#include "receivables/opening_dlg.h"
#include "receivables/receivable_actions.h"
#include "receivables/statement.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CCustOweMoneyDlg);

using CustWnd::Get;
using CustWnd::Row;

namespace {

double Num(const Row& r, const char* column) { return CUtil::ToDouble(Get(r, column)); }

}  // namespace

// The int argument is unused; the dialog always carries function 2079 and this title.
CCustOweMoneyDlg::CCustOweMoneyDlg(int) : CPluginDlg(2079, "收客户欠款") {}

bool CCustOweMoneyDlg::OnInitDialog() {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  search_ = new CVekEdit(this);
  search_->SetTipText("客户名称、电话、QQ");
  // The search runs on Enter only.
  search_->onEnter = [this] { SearchCustomers(); };
  left->addWidget(search_);
  customers_ = new CVekListCtrl(this);
  CustWnd::AddColumns(customers_, {{"客户名称", 120}, {"电话", 100}, {"欠款", 80}});
  // Clicks outside custRows_ are ignored; a valid one switches the whole right side to that
  // customer.
  customers_->onClick = [this](int row, int) {
    if (row >= 0 && row < static_cast<int>(custRows_.size()))
      SetCustomer(Get(custRows_[row], "CustName"));
  };
  left->addWidget(customers_, 1);
  layout->addLayout(left, 2);

  auto* right = new QVBoxLayout;
  info_ = new CVekStatic(this);
  right->addWidget(info_);
  bills_ = new CVekListCtrl(this);
  bills_->SetCheckboxStyle(true);
  CustWnd::AddColumns(
      bills_, {{"单据号", 140}, {"日期", 140}, {"金额", 80}, {"已收款", 80}, {"应收款", 80}});
  // Every tick change re-proposes the amount.
  bills_->onCheckChanged = [this](int, bool) { ProposeAmount(); };
  right->addWidget(bills_, 1);
  right->addLayout(BuildPaymentForm());
  remark_ = new CVekEdit(this);
  remark_->SetTipText("备注");
  right->addWidget(remark_);
  auto* buttons = new QHBoxLayout;
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    buttons->addWidget(b);
  };
  add("收款", [this] { Receive(); });
  add("收预收款", [this] { OpenDeposit(); });
  add("期初", [this] { OpenOpening(); });
  add("催欠款", [this] { SendStatement(); });
  buttons->addStretch(1);
  add("关闭", [this] { reject(); });
  right->addLayout(buttons);
  layout->addLayout(right, 5);
  resize(1000, 560);

  // Widgets must exist before SetCustomer fills them, so a customer set before init is applied
  // here, after the first search.
  SearchCustomers();
  if (!pendingCustomer_.empty()) SetCustomer(pendingCustomer_);
  return true;
}

QHBoxLayout* CCustOweMoneyDlg::BuildPaymentForm() {
  auto* form = new QHBoxLayout;
  auto label = [&](const char* text) {
    auto* l = new CVekStatic(this);
    l->SetWindowTextW(text);
    form->addWidget(l);
  };
  label("收款金额");
  amount_ = new CVekNumberEdit(this);
  amount_->SetPositiveNumber(true);
  amount_->SetDecimals(2);
  // An amount the user typed is theirs: ticking documents proposes no other (an emptied
  // field lets the proposals back in).
  connect(amount_, &QLineEdit::textEdited, this,
          [this](const QString& text) { amountTyped_ = !text.trimmed().isEmpty(); });
  form->addWidget(amount_);
  label("使用余额");
  balance_ = new CVekNumberEdit(this);
  balance_->SetPositiveNumber(true);
  balance_->SetDecimals(2);
  // A changed balance enters the proposal only when Enter is pressed, or at the next tick change.
  balance_->onEnter = [this] { ProposeAmount(); };
  form->addWidget(balance_);
  label("账户");
  accounts_ = new CVekSelectWnd(this);
  Json::Value accounts;
  std::vector<std::string> names;
  // A failed account query leaves the selector empty.
  if (CCustomerBLL::GetAccounts("", {}, accounts))
    for (const Row& r : CustWnd::Rows(accounts)) names.push_back(Get(r, "AccName"));
  accounts_->SetListData(names);
  form->addWidget(accounts_);
  label("日期");
  date_ = new CVekDateTime(this);
  date_->SetTimeText(CUtil::GetCurDateTimeString(0));
  form->addWidget(date_);
  return form;
}

void CCustOweMoneyDlg::SearchCustomers() {
  // The trimmed search text is passed as it stands, including the empty text used at init.
  custRows_ =
      CustWnd::Rows(CCustomerBLL::SearchOwingCustomers(CUtil::Trim(search_->GetWindowTextW())));
  customers_->DeleteAllItems();
  for (size_t i = 0; i < custRows_.size(); ++i) {
    const int row = customers_->InsertItem(static_cast<int>(i), Get(custRows_[i], "CustName"));
    customers_->SetItemText(row, 1, Get(custRows_[i], "Tel"));
    customers_->SetItemText(row, 2, CustWnd::Money2(Get(custRows_[i], "OweAmount")));
  }
}

void CCustOweMoneyDlg::SetCustomer(const std::string& custName) {
  // bills_ is created in OnInitDialog, so while it is null the dialog is not yet built.
  if (!bills_) {
    pendingCustomer_ = custName;
    return;
  }
  custName_ = custName;
  std::vector<Row> cust = CustWnd::Rows(CCustomerBLL::GetCustRow(custName), 1);
  double prepaid = 0, owed = 0;
  if (!cust.empty()) {
    // Totals include the opening amounts: e.g. CurAmount 120 and InitAmount 30 show 欠款 150.00. An
    // unknown name leaves both at zero and keeps the account selection.
    prepaid = Num(cust[0], "BalanceAmount") + Num(cust[0], "InitBalAmount");
    owed = Num(cust[0], "CurAmount") + Num(cust[0], "InitAmount");
    const std::string account = CCustomerBLL::GetCustAccount(custName);
    // The customer's own account is preselected when it has one.
    if (!account.empty()) accounts_->SetSelItemByVal(account);
  }
  info_->SetWindowTextW("客户：" + custName + "  欠款：" + CustWnd::Money2(owed) +
                        "  预收款余额：" + CustWnd::Money2(prepaid));
  // A new customer clears both amounts and the typed flag, so proposals start again.
  amount_->SetDouble(0, 2);
  amountTyped_ = false;
  balance_->SetDouble(0, 2);
  LoadBills();
}

void CCustOweMoneyDlg::LoadBills() {
  billRows_.clear();
  bills_->DeleteAllItems();
  // An unknown customer leaves the list empty.
  const std::string code = CCustomerBLL::GetCustCode(custName_);
  if (code.empty()) return;
  Json::Value rows;
  // Asks only for 欠 rows still owing more than zero, restricted to open rows; a failed query
  // leaves the list empty.
  if (!CCustomerBLL::GetReceivableStatement(" And CompanyCode=? And BillType=? And OweAmount>0 ",
                                            {code, "欠"}, true, rows))
    return;
  billRows_ = CustWnd::Rows(rows);
  for (size_t i = 0; i < billRows_.size(); ++i) {
    const Row& r = billRows_[i];
    const int row = bills_->InsertItem(static_cast<int>(i), Get(r, "BillCode"));
    bills_->SetItemText(row, 1, Get(r, "RecDate"));
    bills_->SetItemText(row, 2, CustWnd::Money2(Get(r, "BillAmount")));
    bills_->SetItemText(row, 3, CustWnd::Money2(Get(r, "RecAmount")));
    bills_->SetItemText(row, 4, CustWnd::Money2(Get(r, "OweAmount")));
  }
}

// Ticks a row as a click would, including the new proposal.
void CCustOweMoneyDlg::TickBill(int row, bool ticked) {
  bills_->SetCheckbox(row, ticked);
  ProposeAmount();
}

void CCustOweMoneyDlg::ProposeAmount() {
  double owed = 0;
  // Bounded by both the list and billRows_, in case their lengths differ.
  for (int i = 0; i < bills_->GetItemCount() && i < static_cast<int>(billRows_.size()); ++i)
    if (bills_->GetCheckbox(i)) owed += Num(billRows_[i], "OweAmount");
  // The ticked debt less the balance used, never below zero: ticked 80 and 30 with 20 from balance
  // propose 90; with 200 from balance, 0.
  const double proposed = std::max(0.0, owed - balance_->GetDouble());
  if (!amountTyped_) {
    amount_->SetDouble(proposed, 2);
  } else if (CustWnd::Money2(proposed) != CustWnd::Money2(amount_->GetDouble())) {
    CustWnd::Tip("收款金额保留您输入的" + CustWnd::Money2(amount_->GetDouble()) +
                     "元，勾选单据应收" + CustWnd::Money2(proposed) + "元",
                 amount_, 3000);
  }
}

bool CCustOweMoneyDlg::Receive() {
  CCustomerBLL::OwedBillsPayment in;
  in.custName = custName_;
  for (int i = 0; i < bills_->GetItemCount() && i < static_cast<int>(billRows_.size()); ++i) {
    if (bills_->GetCheckbox(i))
      in.bills.push_back({Get(billRows_[i], "BillID"), Get(billRows_[i], "OweType")});
  }
  in.amount = amount_->GetDouble();
  in.fromBalance = balance_->GetDouble();
  in.account = accounts_->GetWindowTextW();
  in.date = date_->GetTimeText();
  in.remark = CUtil::Trim(remark_->GetWindowTextW());
  CCustomerBLL::OwedBillsResult out;
  // On failure out.field names the widget at fault; the message appears as a tip beside it, or as
  // an error box when no field applies.
  if (!CCustomerBLL::CollectOwedBills(in, out)) {
    using R = CCustomerBLL::OwedBillsResult;
    QWidget* at = nullptr;
    switch (out.field) {
      case R::kCustomer:
        at = customers_;
        break;
      case R::kAmount:
        at = amount_;
        break;
      case R::kBills:
        at = bills_;
        break;
      case R::kBalance:
        at = balance_;
        break;
      case R::kNone:
        break;
    }
    if (at) {
      CustWnd::Tip(out.msg, at);
    } else {
      CustWnd::Say(out.msg, this, VEK_ICON_ERROR);
    }
    return false;
  }
  // The receipt code is kept on the dialog.
  lastRecCode_ = out.recCode;
  CustWnd::Tip("收款成功！", bills_);
  // The receipt is printed by the host's receipts function; without it nothing is asked.
  if (HostAnswers(113) && CustWnd::Ask("是否打印收据？", this)) {
    // A success without a receipt code cannot be printed, and the user is told so.
    if (out.recCode.empty()) {
      CustWnd::Say("数据错误，无法打印！", this, VEK_ICON_WARNING);
    } else {
      HostCommand(113, "FYSK01", out.recCode);
    }
  }
  // Host command 105 is sent after every successful receipt, whether or not it was printed.
  HostCommand(105, "FKHGLLB01");
  SearchCustomers();
  // Reloading the same customer clears the amounts and drops documents that no longer owe
  // anything, since LoadBills asks only for OweAmount above zero.
  SetCustomer(custName_);
  return true;
}

void CCustOweMoneyDlg::OpenDeposit() {
  // Deposits need right 010117 but no chosen customer here, so custName_ may be empty.
  if (!CustWnd::CheckRight("010117", bills_)) return;
  CCustDepositDlg dlg(this, custName_);
  // A booked deposit changes the prepaid balance, so the customer is reloaded.
  if (dlg.Run()) SetCustomer(custName_);
}

void CCustOweMoneyDlg::OpenOpening() {
  if (custName_.empty()) {
    CustWnd::Tip("请选择收款的客户！", customers_);
    return;
  }
  CCustOpeningDlg dlg(this, custName_);
  // Opening amounts change the debt shown in the customer list too, so both are refreshed.
  if (dlg.Run()) {
    SearchCustomers();
    SetCustomer(custName_);
  }
}

void CCustOweMoneyDlg::SendStatement() {
  if (custName_.empty()) {
    CustWnd::Tip("请选择客户！", customers_);
    return;
  }
  // Any false result from the registered statement dialog shows the unavailable tip.
  if (!RunRegisteredDialog("CCustOweMoneySendBillDlg", this, custName_))
    CustWnd::Tip("对账单功能不可用！", bills_);
}

/*
 * Modal picker of a referrer for one customer named childName_ or for several given by
 * childCodes_. Reload lists candidate customers matching the search text; it runs on construction
 * and on Enter. Double click or OK passes a row to Choose, which hands the pick to
 * SetCustomersReferrer and closes only on success. Run resets saved_, shows the dialog modally and
 * returns whether a referrer was saved.
 */
#include "customer/cust_set_parent_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "customer/customer_records.h"
#include "customer/customer_service.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

using CustWnd::Get;

CCustVipScoreSetParent::CCustVipScoreSetParent(QWidget* owner, const std::string& childName,
                                               const std::vector<std::string>& childCodes)
    : QDialog(owner), childName_(childName), childCodes_(childCodes) {
  setWindowTitle(QString::fromUtf8("设置推荐人"));
  auto* layout = new QVBoxLayout(this);
  search_ = new CVekEdit(this);
  search_->SetTipText("名称、电话查询");
  search_->onEnter = [this] { Reload(); };
  layout->addWidget(search_);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"客户名称", 140}, {"客户类别", 90}, {"电话", 110}, {"手机", 110}});
  list_->onDblClick = [this](int row, int) { Choose(row); };
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  // The selected row goes through Choose's range check, which refuses anything outside rows_.
  connect(ok, &QPushButton::clicked, this, [this] { Choose(list_->GetSelectedRow()); });
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(520, 420);
  Reload();
}

// Candidates exclude the child itself and customers whose ParentCode is the child's code. With
// codes {A,B} marks becomes "?,?" and params A,B,A,B: one pass for CustCode NOT IN, one for
// ParentCode NOT IN, in placeholder order.
void CCustVipScoreSetParent::Reload() {
  std::string filter;
  DbParams params;
  if (!childName_.empty()) {
    filter = " AND CustType=1 AND CustName <> ? AND ParentCode<> ? ";
    params = {childName_, CCustomerBLL::GetCustCode(childName_)};
  } else {
    std::string marks;
    for (size_t i = 0; i < childCodes_.size(); ++i) marks += i ? ",?" : "?";
    // With no codes, NOT IN('') keeps the SQL valid and no parameters are bound.
    if (marks.empty()) marks = "''";
    filter =
        " AND CustType=1 AND CustCode NOT IN(" + marks + ") AND ParentCode NOT IN(" + marks + ") ";
    for (int pass = 0; pass < 2; ++pass)
      for (const std::string& code : childCodes_) params.emplace_back(code);
  }
  const std::string text = CUtil::Trim(search_->GetWindowTextW());
  // One "%text%" value is bound for each of the three columns.
  if (!text.empty()) {
    filter += " AND (CustName like ? or Tel like ? or Email like ?) ";
    for (int i = 0; i < 3; ++i) params.emplace_back("%" + text + "%");
  }
  // The order by must end the fragment, so it is appended after every condition.
  filter += " AND IsDelete <> 1 order by SearchCode";
  rows_ = CustWnd::Rows(CCustomerBLL::GetCustRows(filter, params));
  list_->DeleteAllItems();
  // Rows are inserted in rows_ order, so a list row index is also the rows_ index Choose reads.
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int row = list_->InsertItem(static_cast<int>(i), Get(rows_[i], "CustName"));
    list_->SetItemText(row, 1, Get(rows_[i], "VipTypeName"));
    list_->SetItemText(row, 2, Get(rows_[i], "Tel"));
    list_->SetItemText(row, 3, Get(rows_[i], "Email"));
  }
}

bool CCustVipScoreSetParent::Choose(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请选择推荐人！", list_);
    return false;
  }
  std::string msg;
  // The service's message is shown either way; on failure the dialog stays open for another pick.
  if (!CCustomerBLL::SetCustomersReferrer(childName_, Get(rows_[row], "CustCode"), childCodes_,
                                          msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  saved_ = true;
  CustWnd::Say(msg, this);
  accept();
  return true;
}

bool CCustVipScoreSetParent::Run() {
  // Reset so each Run reports only its own save.
  saved_ = false;
  RunModalDialog(*this, "CCustVipScoreSetParent");
  return saved_;
}

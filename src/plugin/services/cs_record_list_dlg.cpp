/*
 * Builds the care-record list window: a row of filter fields, a toolbar whose buttons also have
 * keyboard shortcuts, and a paged list with sums for the whole filter in its footer. Search copies
 * the fields into shown_, fetches totals for that copy and reloads the pager. The pager's page
 * callback reads shown_, so LoadMore keeps paging the last searched filter even after the fields
 * are edited. Each row action takes its row from the pager's selection, opens a dialog or asks for
 * confirmation, and searches again only when something changed.
 */
#include "services/cs_record_list_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "frame/func_table.h"
#include "services/callback_edit_dlg.h"
#include "services/cs_record_edit_dlg.h"
#include "services/service_items.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CCSRecordListDlg);

using CustWnd::Get;
using CustWnd::Money2;

// The int argument is ignored. Every widget is created in OnInitDialog, so the pointer members
// stay null until then, which SetCustomer checks.
CCSRecordListDlg::CCSRecordListDlg(int) : CPluginDlg(2045, "护理记录") {}

bool CCSRecordListDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  // The from field keeps the first eight characters of the current date text and appends "01". For
  // a yyyy-MM-dd text that is the year, month and dash, so the range starts on day one of the
  // current month. The to field gets the full current text.
  const std::string today = CUtil::GetCurDateTimeString(0);
  from_->SetTimeText(today.substr(0, 8) + "01");
  to_->SetTimeText(today);
  customer_ = new CVekSelectWnd(this);
  ServiceWnd::FillCustomers(customer_);
  // pendingCustomer_ holds a name passed to SetCustomer before the window was built. It is empty
  // otherwise.
  customer_->SetWindowTextW(pendingCustomer_);
  service_ = new CVekEdit(this);
  service_->SetTipText("服务项目");
  adviser_ = new CVekEdit(this);
  adviser_->SetTipText("顾问");
  doUser_ = new CVekEdit(this);
  doUser_->SetTipText("技师");
  type_ = new CVekSelectWnd(this);
  // Entries are "value|display". The first has an empty value, so "全部类别" filters on no type. Each
  // service type's text after its first '|' becomes both value and display. A text without '|'
  // makes find return npos, and npos + 1 wraps to 0, so the whole text is used.
  std::vector<std::string> types{"|全部类别"};
  for (const std::string& t : CCustomerBLL::ServiceTypes()) {
    const std::string name = t.substr(t.find('|') + 1);
    types.push_back(name + "|" + name);
  }
  type_->SetListData(types);
  type_->SetCurSel(0);
  noCallback_ = new CVekCheckBox(this);
  noCallback_->setText(QString::fromUtf8("未回访"));
  owing_ = new CVekCheckBox(this);
  owing_->setText(QString::fromUtf8("有欠款"));
  for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, customer_, service_, adviser_,
                                                    doUser_, type_, noCallback_, owing_})
    filters->addWidget(w);
  // Pressing Enter in any of the three free-text edits runs the same search as F5.
  for (CVekEdit* e : {service_, adviser_, doUser_}) e->onEnter = [this] { Search(); };
  layout->addLayout(filters);

  auto* bar = new QHBoxLayout;
  // The [&] capture is only used while the buttons are being built. The inner lambdas copy click
  // because they fire after OnInitDialog returns. An empty key sequence adds a button with no
  // shortcut.
  auto button = [&](const char* caption, QKeySequence key, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
    if (!key.isEmpty()) {
      auto* s = new QShortcut(key, this);
      connect(s, &QShortcut::activated, this, [click] { click(); });
    }
  };
  button("查询(F5)", QKeySequence(Qt::Key_F5), [this] { Search(); });
  button("记护理(F2)", QKeySequence(Qt::Key_F2), [this] { NewRecord(); });
  button("修改(F3)", QKeySequence(Qt::Key_F3), [this] { EditSelected(); });
  button("删除(Del)", QKeySequence(Qt::Key_Delete), [this] { DeleteSelected(); });
  button("收款(F6)", QKeySequence(Qt::Key_F6), [this] { CollectSelected(); });
  button("回访(F7)", QKeySequence(Qt::Key_F7), [this] { CallbackSelected(); });
  button("导出", {}, [this] { Export(); });
  bar->addStretch(1);
  layout->addLayout(bar);

  list_ = new CVekListCtrl(this);
  // Search writes its sums to these indexes: 0 row number, 2 customer, 7 discounted price, 8 paid,
  // 9 owed.
  CustWnd::AddColumns(list_, {{"行号", 40},    {"护理日期", 90}, {"客户", 80},   {"服务项目", 110},
                              {"服务卡", 100}, {"工时", 50},     {"原价", 70},   {"折后价", 70},
                              {"已收款", 70},  {"欠款", 70},     {"免单", 40},   {"顾问", 70},
                              {"技师", 70},    {"下次护理", 90}, {"回访", 40},   {"备注", 150}});
  list_->SetSumShow(true);
  list_->onDblClick = [this](int, int) { EditSelected(); };
  layout->addWidget(list_, 1);
  pages_ = std::make_unique<ServiceWnd::CPagedList>(
      list_,
      [this](int offset, int limit) {
        // Reads shown_ at the time each page is fetched, not the filter widgets.
        return CCustomerBLL::GetCareRecordPage(shown_, offset, limit);
      },
      [](const CustWnd::Row& r) -> std::vector<std::string> {
        // Returns fifteen cells for the columns after 行号. DoneDate is cut to its first ten
        // characters and Times is formatted with two decimals. An empty CallBackID shows "否", any
        // other value "是".
        return {Get(r, "DoneDate").substr(0, 10), Get(r, "CustName"), Get(r, "ServiceName"),
                Get(r, "CardName"), CUtil::GetFormatString(CUtil::ToDouble(Get(r, "Times")), 2, 1),
                Money2(Get(r, "SalePrice")), Money2(Get(r, "DiscountPrice")),
                Money2(Get(r, "PaidAmount")), Money2(Get(r, "OweAmount")), Get(r, "FreeText"),
                Get(r, "AdviserName"), Get(r, "DoUserName"), Get(r, "NextDate"),
                Get(r, "CallBackID").empty() ? "否" : "是", Get(r, "Remark")};
      });
  export_ = new CExportBar(this);
  layout->addWidget(export_);
  // The first search runs last, because it needs list_, pages_ and every filter widget to exist.
  Search();
  return true;
}

CCustomerBLL::CareListFilter CCSRecordListDlg::Filter() const {
  CCustomerBLL::CareListFilter f;
  f.dateFrom = from_->GetTimeText();
  f.dateTo = to_->GetTimeText();
  f.custName = customer_->GetWindowTextW();
  f.serviceName = service_->GetWindowTextW();
  f.adviserName = adviser_->GetWindowTextW();
  f.doUserName = doUser_->GetWindowTextW();
  // The type's value at index 0 is empty for "全部类别" and the type name otherwise. The check boxes
  // count as set only when GetCheck returns 1.
  f.typeName = type_->GetSelValByIndex(0);
  f.noCallbackOnly = noCallback_->GetCheck() == 1;
  f.owingOnly = owing_->GetCheck() == 1;
  return f;
}

void CCSRecordListDlg::Search() {
  // The order matters: the snapshot first, then totals for that same snapshot, then the reload.
  // This keeps the footer and the rows on one filter.
  shown_ = Filter();
  totals_ = CCustomerBLL::GetCareRecordTotals(shown_);
  pages_->Reload();
  // Clears every sum cell before filling four of them, so no stale text remains in the other
  // columns. For example, 12 matching records show "12条" under the customer column.
  for (int c = 0; c < list_->GetColumnCount(); ++c) list_->SetSumText(c, "");
  list_->SetSumText(0, "合计");
  list_->SetSumText(2, std::to_string(totals_.rows) + "条");
  list_->SetSumText(7, Money2(totals_.amount));
  list_->SetSumText(8, Money2(totals_.received));
  list_->SetSumText(9, Money2(totals_.owed));
}

// Fetches the next page of the last searched filter.
bool CCSRecordListDlg::LoadMore() { return pages_->LoadMore(); }

int CCSRecordListDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                                const VekCmdArg&) {
  // Only command 101 is handled; its first argument's text becomes the customer. Every command
  // returns 0.
  if (nCmd == 101) SetCustomer(p2.Text());
  return 0;
}

void CCSRecordListDlg::SetCustomer(const std::string& custName) {
  // Stored first, so a call made before OnInitDialog is applied there. Once the window is built,
  // the call sets the text and searches at once.
  pendingCustomer_ = custName;
  if (!customer_) return;
  customer_->SetWindowTextW(custName);
  Search();
}

const CustWnd::Row* CCSRecordListDlg::Selected(const char* what) {
  const CustWnd::Row* r = pages_->Selected();
  // Returns null when no row is selected, after a tip such as "请选择要修改的护理记录！".
  if (!r) CustWnd::Tip(std::string("请选择要") + what + "的护理记录！", list_);
  return r;
}

bool CCSRecordListDlg::NewRecord() {
  // Passes the value at index 1 of the customer selection as the new record's customer.
  CCSRecordEditDlg dlg(this, customer_->GetSelValByIndex(1));
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CCSRecordListDlg::EditSelected() {
  const CustWnd::Row* r = Selected("修改");
  if (!r) return false;
  CCSRecordEditDlg dlg(this, Get(*r, "CustName"), Get(*r, "CSRecordID"));
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CCSRecordListDlg::DeleteSelected() {
  const CustWnd::Row* r = Selected("删除");
  if (!r) return false;
  // The id is copied into a local before the prompt, so the delete call does not depend on r.
  const std::string id = Get(*r, "CSRecordID");
  if (!CustWnd::AskDestructive("是否确认要删除该条护理记录？", this)) return false;
  std::string msg;
  if (!CCustomerBLL::DeleteCareRecord(id, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  CustWnd::Tip("删除护理记录成功！", list_);
  Search();
  return true;
}

bool CCSRecordListDlg::CollectSelected() {
  const CustWnd::Row* r = Selected("收款");
  if (!r) return false;
  const std::string id = Get(*r, "CSRecordID");
  double owed = 0;
  // A non-empty result is the reason for refusing and is shown as a tip. Otherwise owed holds the
  // amount still due, which prefills the form.
  const std::string refused = CCustomerBLL::CareRecordDebtRefusal(id, owed);
  if (!refused.empty()) {
    CustWnd::Tip(refused, list_);
    return false;
  }
  CustWnd::CFormDialog form(this, "护理记录收款");
  auto* amount = ServiceWnd::NewAmountEdit(&form);
  amount->SetDouble(owed);
  form.AddRow("收款金额", amount);
  auto* account = new CVekSelectWnd(&form);
  ServiceWnd::FillAccounts(account);
  form.AddRow("收款账户", account);
  bool paid = false;
  // Returns false for an unreadable amount or a refused collection, and true after success. paid
  // carries the outcome out, because the result of form.Run is not read.
  form.onAccept = [&] {
    double value = 0;
    if (!ServiceWnd::ReadAmount(amount, "收款金额", value)) return false;
    std::string msg;
    if (!CCustomerBLL::CollectCareRecordDebt(id, value, account->GetSelValByIndex(0),
                                             CUtil::GetCurDateTimeString(0), msg)) {
      CustWnd::Tip(msg, amount);
      return false;
    }
    paid = true;
    CustWnd::Tip(msg, list_);
    return true;
  };
  form.Run("CollectDebtDlg");
  // Searches only when money was collected, so closing the form without paying leaves the list as
  // it was.
  if (paid) Search();
  return paid;
}

bool CCSRecordListDlg::CallbackSelected() {
  const CustWnd::Row* r = Selected("回访");
  if (!r) return false;
  // A record that already has a CallBackID is refused, so each record gets at most one call-back
  // from this window.
  if (!Get(*r, "CallBackID").empty()) {
    CustWnd::Tip("该护理记录已经回访过了！", list_);
    return false;
  }
  CCallBackEditDlg dlg(this, Get(*r, "CustName"), "", Get(*r, "CSRecordID"));
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CCSRecordListDlg::Export() {
  // The field, header and format lists match one to one, twelve entries each. The format is 2 for
  // Times and the four money fields and -1 elsewhere.
  return ServiceWnd::ExportList(
      this, export_, *pages_, "护理记录",
      "CustName,ServiceCode,ServiceName,DoneDate,AdviserName,DoUserName,Times,SalePrice,"
      "DiscountPrice,PaidAmount,OweAmount,FreeText",
      "客户名称,项目代码,项目名称,护理日期,顾问,技师,工时,原价,折后价,付款,欠款,免单",
      "-1,-1,-1,-1,-1,-1,2,2,2,2,2,-1");
}

/*
 * Lists the sales and repairs of serial numbers in a date range, and lets the user add, open or
 * delete repairs. OnInitDialog builds the bar and the list, then runs Search once. Search refills
 * rows_ from GetRepairHistory, and the list mirrors rows_ item for item, so a list row index is
 * also an index into rows_. SetCustomer narrows the query by customer code. After any change, an
 * edit, open or delete reruns Search so the list stays current.
 */
#include "services/prod_repair_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "frame/func_table.h"
#include "ledger/customer_amounts.h"
#include "services/prod_repair_edit_dlg.h"
#include "services/repairs.h"
#include "services/service_wnd.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

VEK_REGISTER_FUNC_WINDOW(CProdRepairDlg);

using CustWnd::Get;

CProdRepairDlg::CProdRepairDlg(int) : CPluginDlg(2069, "返修记录") {}

bool CProdRepairDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  serial_ = new CVekEdit(this);
  serial_->SetTipText("串号（扫描或输入后回车）");
  serial_->onEnter = [this] { Search(); };
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  const std::string today = CUtil::GetCurDateTimeString(0);
  // The range starts 365 days before now and ends today, so a fresh window shows the last year.
  from_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), -365)));
  to_->SetTimeText(today);
  customer_ = new CVekStatic(this);
  bar->addWidget(serial_, 1);
  bar->addWidget(from_);
  bar->addWidget(to_);
  bar->addWidget(customer_);
  // Each button gets its action twice, on click and on its key shortcut; an empty key sequence
  // adds only the button.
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
  button("新增返修(F2)", QKeySequence(Qt::Key_F2), [this] { NewRepair(); });
  button("查看(F3)", QKeySequence(Qt::Key_F3), [this] { OpenSelected(); });
  button("删除(Del)", QKeySequence(Qt::Key_Delete), [this] { DeleteSelected(); });
  layout->addLayout(bar);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"业务类型", 70}, {"业务日期", 90}, {"业务单号", 150},
                              {"串号", 160},   {"客户", 90},     {"备注", 260}});
  list_->onDblClick = [this](int, int) { OpenSelected(); };
  layout->addWidget(list_, 1);
  Search();
  return true;
}

void CProdRepairDlg::Search() {
  // custCode_ is the filter actually sent. The label is empty when no customer is set, and
  // SetCustomer clears the name whenever no code was found.
  customer_->SetWindowTextW(custName_.empty() ? "" : "客户：" + custName_);
  rows_ = CustWnd::Rows(CCustomerBLL::GetRepairHistory(serial_->GetWindowTextW(),
                                                       from_->GetTimeText(), to_->GetTimeText(),
                                                       custCode_));
  list_->DeleteAllItems();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const CustWnd::Row& r = rows_[i];
    const int row = list_->InsertItem(static_cast<int>(i), Get(r, "BizType"));
    // Only the first ten characters, the yyyy-MM-dd day, are shown.
    list_->SetItemText(row, 1, Get(r, "BizDate").substr(0, 10));
    list_->SetItemText(row, 2, Get(r, "BizCode"));
    list_->SetItemText(row, 3, Get(r, "IMEINO"));
    list_->SetItemText(row, 4, Get(r, "CustName"));
    list_->SetItemText(row, 5, Get(r, "Remark"));
  }
}

int CProdRepairDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                              const VekCmdArg&) {
  if (nCmd == 101) SetCustomer(p2.Text());
  return 0;
}

void CProdRepairDlg::SetCustomer(const std::string& custName) {
  custName_ = CUtil::Trim(custName);
  custCode_.clear();
  try {
    // A failing lookup is swallowed and leaves custCode_ empty. The next line turns that into no
    // customer at all, so the list falls back to every customer.
    if (!custName_.empty()) custCode_ = CCustomerBLL::CustCodeByName(custName_);
  } catch (const std::exception&) {
  }
  if (!custName_.empty() && custCode_.empty()) custName_.clear();
  // Before OnInitDialog has run, list_ is null; the name is only kept, and the first Search picks
  // it up.
  if (list_) Search();
}

const CustWnd::Row* CProdRepairDlg::SelectedRepair() {
  const int row = list_->GetSelectedRow();
  // Sale rows carry an empty FileKey, so only repair rows can be opened or deleted; a sale or no
  // selection shows the hint.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || Get(rows_[row], "FileKey").empty()) {
    CustWnd::Tip("请选择一条维修记录！", list_);
    return nullptr;
  }
  return &rows_[row];
}

bool CProdRepairDlg::NewRepair() {
  const int row = list_->GetSelectedRow();
  std::string serial = CCustomerBLL::NormalizeSerial(serial_->GetWindowTextW());
  // A selected row of either kind wins over the typed serial. For example, selecting a sale of
  // SN100A prefills SN100A even if the edit holds something else.
  if (row >= 0 && row < static_cast<int>(rows_.size())) serial = Get(rows_[row], "IMEINO");
  CProdRepairEditDlg dlg(this, "", serial);
  // Run is true only when the repair was saved or deleted, so the list is reloaded just then.
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CProdRepairDlg::OpenSelected() {
  const CustWnd::Row* r = SelectedRepair();
  if (!r) return false;
  CProdRepairEditDlg dlg(this, Get(*r, "FileKey"));
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CProdRepairDlg::DeleteSelected() {
  const CustWnd::Row* r = SelectedRepair();
  if (!r) return false;
  if (!CustWnd::AskDestructive("您确认要删除这个返修记录吗？", this)) return false;
  std::string msg;
  const bool ok = CCustomerBLL::DeleteRepair(Get(*r, "FileKey"), msg);
  CustWnd::Tip(msg, list_);
  // The message from DeleteRepair is shown either way; the list is reloaded only on success.
  if (ok) Search();
  return ok;
}

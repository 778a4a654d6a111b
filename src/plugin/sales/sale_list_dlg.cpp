/*
 * Builds the sale list window, a toolbar, filter bar, checkbox list and footer all wired in
 * OnInitDialog, which ends by running the first search. Search copies the filter into filter_ and
 * reloads the first page and the totals. LoadMore fetches the next page at offset rows_.size()
 * with that same copy, so changes in the fields count only from the next search; it runs from the
 * button, from scrolling to the bottom or from kCmdMore. The batch actions work on ChosenBills and
 * then search again. An export hands copies of the filter and database path to a worker thread,
 * which fills atomic fields that a 100 ms timer polls until FinishExport joins it.
 */
#include "sales/sale_list_dlg.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "data/db_read.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "frame/modal_dialogs.h"
#include "platform/message.h"
#include "sales/sale_editor_actions.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CSaleListDlg);

using namespace CCustomerBLL;

namespace {

// Amounts always get two decimals, while quantities use the decimal count returned by
// CUtil::GetCountDecimalDot.
std::string Money2(double v) { return CUtil::GetFormatString(v, 2); }
std::string Count(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot()); }

}  // namespace

CSaleListDlg::CSaleListDlg(int) : CPluginDlg(2033, "销售列表") {}

// Closing during an export raises the cancel flag and waits for the worker, because its lambda
// holds this and writes the dialog's fields until it returns.
CSaleListDlg::~CSaleListDlg() {
  if (worker_) {
    cancel_flag_ = true;
    worker_->join();
  }
}

bool CSaleListDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  toolbar_ = new CVekToolBar(this);
  toolbar_->AddItem(kCmdNew, "新增 F2");
  toolbar_->AddItem(kCmdOpen, "查看");
  toolbar_->AddItem(kCmdSearch, "查询 F3");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdAudit, "审核");
  toolbar_->AddItem(kCmdUnaudit, "反审核");
  toolbar_->AddItem(kCmdDelete, "删除 Del");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdExport, "导出 F9");
  // The settlement is the receivables area's dialog; hidden when that area is not built in.
  if (IsModalDialogRegistered("CVekMonthBalanceDlg")) toolbar_->AddItem(kCmdSettle, "销售结算");
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
  layout->addWidget(toolbar_);

  auto* bar = new QHBoxLayout;
  auto label = [this](const char* t) { return new QLabel(QString::fromUtf8(t), this); };
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  // Both dates start at today, so the first search shows only today's bills.
  const std::string today = CUtil::GetCurDateTimeString(0);
  from_->SetTimeText(today);
  to_->SetTimeText(today);
  customer_ = new CVekSelectWnd(this);
  salesman_ = new CVekSelectWnd(this);
  text_ = new CVekEdit(this);
  text_->SetTipText("单号、货品或串号");
  audit_ = new CVekSelectWnd(this);
  // Entries are "value|text"; Filter reads index 0 of the chosen entry as the audit code 0, 1 or
  // 2.
  audit_->SetListData({"0|全部", "1|已审核", "2|未审核"});
  audit_->SetCurSel(0);
  bar->addWidget(label("日期"));
  bar->addWidget(from_);
  bar->addWidget(label("至"));
  bar->addWidget(to_);
  bar->addWidget(label("客户"));
  bar->addWidget(customer_, 2);
  bar->addWidget(label("销售员"));
  bar->addWidget(salesman_, 1);
  bar->addWidget(text_, 2);
  bar->addWidget(audit_, 1);
  layout->addLayout(bar);
  text_->onEnter = [this] { Search(); };

  list_ = new CVekListCtrl(this);
  list_->SetCheckboxStyle(true);
  CustWnd::AddColumns(list_, {{"单号", 150}, {"日期", 90}, {"类型", 80}, {"客户", 140},
                              {"销售员", 70}, {"数量", 70}, {"金额", 80}, {"折后金额", 80},
                              {"已收", 80}, {"欠款", 80}, {"状态", 60}, {"操作员", 70},
                              {"备注", 160}});
  list_->onDblClick = [this](int row, int) { OpenRow(row); };
  // Reaching the bottom of the scroll range pulls the next page; once a short page has shown the
  // end, more_rows_ is false and scrolling loads nothing more.
  connect(list_->Table()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (more_rows_ && value >= list_->Table()->verticalScrollBar()->maximum()) LoadMore();
  });
  layout->addWidget(list_, 1);

  auto* foot = new QHBoxLayout;
  footer_ = new CVekStatic(this);
  footer_->setStyleSheet("QLabel{font-weight:bold;}");
  more_ = new QPushButton(QString::fromUtf8("加载更多"), this);
  connect(more_, &QPushButton::clicked, this, [this] { LoadMore(); });
  progress_ = new QProgressBar(this);
  progress_->setVisible(false);
  cancel_ = new QPushButton(QString::fromUtf8("取消导出"), this);
  cancel_->setVisible(false);
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelExport(); });
  foot->addWidget(footer_, 1);
  foot->addWidget(more_);
  foot->addWidget(progress_);
  foot->addWidget(cancel_);
  layout->addLayout(foot);
  poll_ = new QTimer(this);
  poll_->setInterval(100);
  connect(poll_, &QTimer::timeout, this, [this] { PollExport(); });

  std::vector<std::string> rows;
  // The customer and salesman selects are filled (salesmen are users whose Position is 销售员) and
  // their text emptied, so neither filters the first search.
  CVekGetSelData::GetCustList(Db().Db(), rows);
  customer_->SetListData(rows);
  customer_->SetWindowTextW("");
  rows.clear();
  CVekGetSelData::GetUser(Db().Db(), rows, {" And Position=?", {"销售员"}});
  salesman_->SetListData(rows);
  salesman_->SetWindowTextW("");
  // The keys also work where no host forwards them (the one way the host's messages go).
  for (int fn : {2, 3, 9}) {
    // fn 2, 3 and 9 give F2, F3 and F9 on the Qt side and VK_F2, VK_F3, VK_F9 in the built
    // WM_KEYDOWN, which then goes through PreTranslateMessage like a forwarded key.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1 + fn - 1), this);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this, fn] {
      MSG msg;
      msg.message = WM_KEYDOWN;
      msg.wParam = static_cast<WPARAM>(VK_F1 + fn - 1);
      PreTranslateMessage(&msg);
    });
  }
  // WidgetShortcut limits Delete to the table having focus, so Delete in a filter field still
  // edits its text.
  auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), list_->Table());
  del->setContext(Qt::WidgetShortcut);
  connect(del, &QShortcut::activated, this, [this] { OnToolCommand(kCmdDelete); });
  resize(1180, 640);
  Search();
  // BindKey adds the same F2, F3, F9 and table-only Delete actions for the key path that goes
  // through the host.
  BindKey(VK_F1 + 1, [this] { OnToolCommand(kCmdNew); });
  BindKey(VK_F1 + 2, [this] { OnToolCommand(kCmdSearch); });
  BindKey(VK_F1 + 8, [this] { OnToolCommand(kCmdExport); });
  BindKey(
      VK_DELETE, [this] { OnToolCommand(kCmdDelete); }, list_->Table());
  return true;
}

// Customer and salesman use column 1 of the chosen entry when one is chosen, else the trimmed
// typed text, so a name typed but not picked still filters. The text field counts only when
// NormalizeScanCode leaves something of it, and then its trimmed raw text is used.
SaleListFilter CSaleListDlg::Filter() const {
  SaleListFilter f;
  f.fromDate = from_->GetTimeText();
  f.toDate = to_->GetTimeText();
  const std::string code = customer_->GetSelValByIndex(1);
  f.customer = code.empty() ? CUtil::Trim(customer_->GetWindowTextW()) : code;
  const std::string emp = salesman_->GetSelValByIndex(1);
  f.salesman = emp.empty() ? CUtil::Trim(salesman_->GetWindowTextW()) : emp;
  f.text = NormalizeScanCode(text_->GetWindowTextW()).empty() ? "" : CUtil::Trim(text_->GetWindowTextW());
  f.audit = static_cast<int>(CUtil::ToInt(audit_->GetSelValByIndex(0)));
  return f;
}

void CSaleListDlg::Search() {
  filter_ = Filter();
  // The dates are yyyy-MM-dd strings, so string order is date order, e.g. "2024-03-06" >
  // "2024-03-05" refuses the search.
  if (filter_.fromDate > filter_.toDate) {
    CustWnd::Tip("开始日期不能大于结束日期！", from_);
    return;
  }
  // Clearing rows_ first restarts LoadMore's offset at 0 for the new filter.
  rows_.clear();
  list_->DeleteAllItems();
  std::vector<SaleListRow> page;
  std::string msg;
  if (!QuerySaleList(filter_, 0, kPageSize, page, msg)) {
    CustWnd::Tip(msg, list_);
    return;
  }
  AppendRows(page);
  SaleListTotals t;
  // A failed totals query shows a tip, and the footer is still written, from the zeroed totals.
  if (!QuerySaleListTotals(filter_, t, msg)) CustWnd::Tip(msg, list_);
  footer_->SetWindowTextW("共" + std::to_string(t.bills) + "单    数量：" + Count(t.quantity) +
                          "    金额：" + Money2(t.amount) + "    已收：" + Money2(t.received) +
                          "    欠款：" + Money2(t.owed));
}

bool CSaleListDlg::LoadMore() {
  if (!more_rows_) return false;
  std::vector<SaleListRow> page;
  std::string msg;
  // The offset is the count of rows already held: after 100 and 200 rows the next pages start at
  // 100 and 200.
  if (!QuerySaleList(filter_, static_cast<int>(rows_.size()), kPageSize, page, msg)) {
    CustWnd::Tip(msg, list_);
    return false;
  }
  AppendRows(page);
  return true;
}

void CSaleListDlg::AppendRows(const std::vector<SaleListRow>& page) {
  for (const SaleListRow& r : page) {
    const int row = list_->InsertItem(list_->GetItemCount(), r.billCode);
    list_->SetItemData(row, r.saleId);
    // The 13 cells follow the Column enum order; the date keeps its first 10 characters (the day),
    // and an empty BizStatus shows as 未审核.
    const std::string cells[] = {r.billCode,        r.billDate.substr(0, 10), r.KindText(),
                                 r.custName,        r.empName,                Count(r.quantity),
                                 Money2(r.billAmount), Money2(r.discountAmount), Money2(r.received),
                                 Money2(r.owed),    r.bizStatus.empty() ? "未审核" : r.bizStatus,
                                 r.userName,        r.remark};
    for (int c = 0; c < 13; ++c) list_->SetItemText(row, c, cells[c]);
    // rows_ stays parallel to the list rows by index, which OpenRow relies on for the bill type.
    rows_.push_back(r);
  }
  // Only a full page suggests more: 250 bills come as pages of 100, 100 and 50, the last turning
  // more_rows_ false; exactly 200 need a third call that fetches an empty page before it turns
  // false.
  more_rows_ = static_cast<int>(page.size()) == kPageSize;
  more_->setEnabled(more_rows_);
}

std::string CSaleListDlg::FooterText() const { return footer_->GetWindowTextW(); }

// Ticked rows win; with none ticked the selected row alone is used, and with neither the result is
// empty.
std::vector<int64_t> CSaleListDlg::ChosenBills() const {
  std::vector<int64_t> ids;
  for (int i = 0; i < list_->GetItemCount(); ++i)
    if (list_->GetCheckbox(i)) ids.push_back(list_->GetItemData(i));
  if (ids.empty() && list_->GetSelectedRow() >= 0)
    ids.push_back(list_->GetItemData(list_->GetSelectedRow()));
  return ids;
}

void CSaleListDlg::OpenRow(int row) {
  if (row < 0 || row >= list_->GetItemCount()) {
    CustWnd::Tip("请先选择一张销售单！", list_);
    return;
  }
  const int64_t id = list_->GetItemData(row);
  // Any bill type other than the ordinary sale opens in FDXD01, an ordinary one in FKHXSD02;
  // command 101 carries the SaleID as text.
  const bool consign = rows_[row].billType != kSaleBillOrdinary;
  HostCommand(101, consign ? "FDXD01" : "FKHXSD02", std::to_string(id));
}

void CSaleListDlg::DeleteChosen() {
  const std::vector<int64_t> ids = ChosenBills();
  if (ids.empty()) {
    CustWnd::Tip("请先勾选要删除的销售单！", list_);
    return;
  }
  if (!CustWnd::AskDestructive(
          "删除销售单将同时删除它的收款记录并退回库存，删除以后不可恢复，确认要删除选中的" +
              std::to_string(ids.size()) + "张销售单吗？",
          this))
    return;
  // DeleteSaleBills returns how many went and one text per refused bill, each put on its own line
  // of the message; any refusal turns the icon to a warning.
  const BatchOutcome out = DeleteSaleBills(ids);
  std::string text = "共删除了" + std::to_string(out.done) + "张销售单。";
  for (const std::string& r : out.refused) text += "\r\n" + r;
  CustWnd::Say(text, this, out.refused.empty() ? VEK_ICON_NOTICE : VEK_ICON_WARNING);
  // Command 105 goes to FKHGLLB01 only when at least one bill was deleted.
  if (out.done > 0) HostCommand(105, "FKHGLLB01");
  Search();
}

void CSaleListDlg::AuditChosen(bool audit) {
  // The right checked follows the direction; without it nothing is touched.
  if (!CustWnd::CheckRight(audit ? kRightAudit : kRightUnaudit, list_)) return;
  const std::vector<int64_t> ids = ChosenBills();
  if (ids.empty()) {
    CustWnd::Tip("请先勾选销售单！", list_);
    return;
  }
  const BatchOutcome out = AuditSaleBills(ids, audit);
  std::string text = (audit ? "共审核了" : "共反审核了") + std::to_string(out.done) + "张销售单。";
  for (const std::string& r : out.refused) text += "\r\n" + r;
  CustWnd::Say(text, this, out.refused.empty() ? VEK_ICON_NOTICE : VEK_ICON_WARNING);
  Search();
}

bool CSaleListDlg::StartExport(const std::string& path) {
  // A running worker or an empty path returns false before any flag is reset, so a running
  // export's state is left alone.
  if (worker_ || path.empty()) return false;
  cancel_flag_ = false;
  done_flag_ = false;
  done_rows_ = 0;
  total_rows_ = 0;
  export_ok_ = false;
  export_msg_.clear();
  // The worker gets copies of the database file name, the filter of the rows shown and the path,
  // and opens its own connection, so it reads neither the dialog's connection nor its controls.
  const std::string dbPath = Db().Db().getFilename();
  const SaleListFilter filter = filter_;
  // Range 0..0 shows a busy bar until the worker reports a total.
  progress_->setRange(0, 0);
  progress_->setVisible(true);
  cancel_->setVisible(true);
  toolbar_->SetItemEnable(kCmdExport, false);
  worker_ = std::make_unique<std::thread>([this, dbPath, filter, path] {
    std::string msg;
    const bool ok = ExportSaleListXlsx(
        dbPath, filter, path,
        [this](int done, int total) {
          // This callback runs on the worker thread and writes only the atomics that PollExport
          // reads.
          done_rows_ = done;
          total_rows_ = total;
        },
        cancel_flag_, msg);
    // export_ok_ and export_msg_ are plain fields written before done_flag_ is set, and are read
    // only after the join in FinishExport.
    export_ok_ = ok;
    export_msg_ = msg;
    done_flag_ = true;
  });
  poll_->start();
  return true;
}

// Only raises the flag; the export sees it, stops with the cancel message and removes its file,
// and the poll then finishes as for any other end.
void CSaleListDlg::CancelExport() { cancel_flag_ = true; }

void CSaleListDlg::PollExport() {
  if (!worker_) return;
  // total_rows_ stays 0 until the first report, which keeps the busy bar.
  if (total_rows_ > 0) {
    progress_->setRange(0, total_rows_);
    progress_->setValue(done_rows_);
  }
  if (done_flag_) FinishExport();
}

void CSaleListDlg::FinishExport() {
  if (!worker_) return;
  // The join waits for the worker to return, whether a test calls this directly or the poll saw
  // done_flag_; after it export_msg_ can be read.
  worker_->join();
  worker_.reset();
  poll_->stop();
  progress_->setVisible(false);
  cancel_->setVisible(false);
  toolbar_->SetItemEnable(kCmdExport, true);
  // The outcome, success or failure alike, shows as a tip for 2000 ms.
  CustWnd::Tip(export_msg_, list_, 2000);
}

int CSaleListDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                            const VekCmdArg&) {
  // Commands that arrive before OnInitDialog has built the controls are ignored.
  if (!list_) return 0;
  if (nCmd == 101) {
    // Clearing the selection makes Filter use the delivered text rather than a code still chosen.
    customer_->SetCurSel(-1);
    customer_->SetWindowTextW(p2.Text());
    Search();
  } else if (nCmd == 105) {
    // The customer list is rebuilt from the database and the typed text put back, so new customers
    // appear while the filter text stays.
    CVekGetSelData::ClearCustList();
    std::vector<std::string> rows;
    const std::string typed = customer_->GetWindowTextW();
    CVekGetSelData::GetCustList(Db().Db(), rows);
    customer_->SetListData(rows);
    customer_->SetWindowTextW(typed);
    Search();
  }
  return 0;
}

void CSaleListDlg::OnToolCommand(int id) {
  switch (id) {
    case kCmdNew:
      HostCommand(100, "FKHXSD02");
      break;
    case kCmdOpen:
      OpenRow(list_->GetSelectedRow());
      break;
    case kCmdSearch:
      Search();
      break;
    case kCmdDelete:
      DeleteChosen();
      break;
    case kCmdAudit:
      AuditChosen(true);
      break;
    case kCmdUnaudit:
      AuditChosen(false);
      break;
    case kCmdMore:
      LoadMore();
      break;
    case kCmdSettle:
      // A settlement or an unlock changes which bills can be edited: show them afresh.
      if (RunRegisteredDialog("CVekMonthBalanceDlg", this, "")) Search();
      break;
    case kCmdExport: {
      // The export command does nothing while an export runs.
      if (worker_) return;
      QFileDialog dlg(this);
      dlg.setWindowTitle(QString::fromUtf8("导出销售单"));
      dlg.setOption(QFileDialog::DontUseNativeDialog, true);
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setNameFilter("Excel (*.xlsx)");
      dlg.setDirectory(ToQ(CUtil::GetCurrentPath()));
      dlg.selectFile(QString::fromUtf8("销售单.xlsx"));
      if (RunModalDialog(dlg, "ExportFileDlg") != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
      std::string path = FromQ(dlg.selectedFiles().front());
      // Appends .xlsx unless the name already ends with it: sales becomes sales.xlsx, sales.xlsx
      // stays.
      if (path.size() < 5 || path.substr(path.size() - 5) != ".xlsx") path += ".xlsx";
      StartExport(path);
      break;
    }
    default:
      break;
  }
}

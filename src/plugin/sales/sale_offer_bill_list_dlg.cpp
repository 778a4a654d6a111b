/*
 * Shows the offer bills of one mode (quotations or inquiries) as a filterable, paged table. The
 * filter widgets feed Search, which stores an OfferListFilter in filter_, loads the first page and
 * the totals, and rewrites the footer. LoadMore then appends further pages with the same filter_
 * when the table is scrolled to its end or the button is pressed. rows_ holds every row in the
 * same order as the table. Toolbar items, shortcuts and host commands all route through
 * OnToolCommand. Delete, convert and open read the list's item data, which holds the bill's
 * SaleID.
 */
#include "sales/sale_offer_bill_list_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/db_read.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "platform/message.h"
#include "sales/order_list.h"
#include "sales/order_windows.h"
#include "sales/sale_editor_actions.h"
#include "sales/sale_offer_actions.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

VEK_REGISTER_FUNC_WINDOW(CSaleOfferBillList);

using namespace CCustomerBLL;

namespace {

// Money2 always uses two decimals, while Count and Price take their decimal counts from the client
// settings.
std::string Money2(double v) { return CUtil::GetFormatString(v, 2); }
std::string Count(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot()); }
std::string Price(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot()); }

}  // namespace

// Any mode other than kOfferInquiry is stored as a quotation, so for example a mode of 0 or 5
// lists quotations.
CSaleOfferBillList::CSaleOfferBillList(int mode)
    : CPluginDlg(2076, OfferKindText(mode) + "列表"),
      mode_(mode == kOfferInquiry ? kOfferInquiry : kOfferQuotation) {}

bool CSaleOfferBillList::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  toolbar_ = new CVekToolBar(this);
  toolbar_->AddItem(kCmdNew, "新增 F2");
  toolbar_->AddItem(kCmdOpen, "查看");
  toolbar_->AddItem(kCmdSearch, "查询 F3");
  toolbar_->AddItem(kCmdDelete, "删除 Del");
  // This item has id 0, which OnToolCommand passes to its default case, so clicking it does
  // nothing.
  toolbar_->AddItem(0, "");
  // Only quotations get the convert item, because OfferToSaleDraft refuses inquiries.
  if (mode_ == kOfferQuotation) toolbar_->AddItem(kCmdConvert, "转为销售单", "", "报价单转为销售单");
  toolbar_->AddItem(kCmdExport, "导出 F9");
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
  layout->addWidget(toolbar_);

  auto* bar = new QHBoxLayout;
  auto label = [this](const std::string& t) { return new QLabel(ToQ(t), this); };
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  // The range starts 90 days before now and ends today.
  from_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), -90), 0));
  to_->SetTimeText(CUtil::GetCurDateTimeString(0));
  customer_ = new CVekEdit(this);
  customer_->SetTipText(OfferCounterpartText(mode_) + "名称或编号");
  text_ = new CVekEdit(this);
  text_->SetTipText("单号、备注、货品");
  lines_ = new CVekCheckBox(this);
  lines_->setText(QString::fromUtf8("显示明细"));
  lines_->SetCheck(CUtil::GetVekClientINIVal("SYSCONFIG", "OFFERLISTSHOWPROD", "0") == "1");
  lines_->onClick = [this](int checked) { SetShowLines(checked == 1); };
  // Seeding filter_.lines here lets SetColumns below build the matching column set, and makes the
  // first Search see no change in columns.
  filter_.lines = lines_->GetCheck() == 1;
  bar->addWidget(label("日期"));
  bar->addWidget(from_);
  bar->addWidget(label("至"));
  bar->addWidget(to_);
  bar->addWidget(label(OfferCounterpartText(mode_)));
  bar->addWidget(customer_, 2);
  bar->addWidget(text_, 2);
  bar->addWidget(lines_);
  text_->onEnter = [this] { Search(); };
  customer_->onEnter = [this] { Search(); };
  layout->addLayout(bar);

  // SetColumns creates list_, so it must run before the addWidget below; on this first call it
  // does not touch the layout itself.
  SetColumns();
  layout->addWidget(list_, 1);
  auto* foot = new QHBoxLayout;
  footer_ = new CVekStatic(this);
  footer_->setStyleSheet("QLabel{font-weight:bold;}");
  more_ = new QPushButton(QString::fromUtf8("加载更多"), this);
  connect(more_, &QPushButton::clicked, this, [this] { LoadMore(); });
  export_ = new COrderExportBar(this);
  foot->addWidget(footer_, 1);
  foot->addWidget(more_);
  foot->addWidget(export_);
  layout->addLayout(foot);
  // For fn = 2, 3 and 9, the shortcut listens for Qt::Key_F2, F3 or F9 on the dialog and its
  // children. It turns each press into a WM_KEYDOWN message carrying the matching virtual key
  // (VK_F1 + fn - 1, e.g. fn 9 gives VK_F9) and hands it to PreTranslateMessage.
  for (int fn : {2, 3, 9}) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1 + fn - 1), this);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this, fn] {
      MSG msg;
      msg.message = WM_KEYDOWN;
      msg.wParam = static_cast<WPARAM>(VK_F1 + fn - 1);
      PreTranslateMessage(&msg);
    });
  }
  resize(1100, 600);
  // The first search runs only after footer_ and more_ exist, because Search writes the footer and
  // AppendRows enables or disables more_.
  Search();
  // VK_F1 + 1, + 2 and + 8 are F2, F3 and F9, the same keys the shortcuts above send.
  BindKey(VK_F1 + 1, [this] { OnToolCommand(kCmdNew); });
  BindKey(VK_F1 + 2, [this] { OnToolCommand(kCmdSearch); });
  BindKey(VK_F1 + 8, [this] { OnToolCommand(kCmdExport); });
  // Delete is bound to the table only, so pressing Delete in the filter edits does not remove
  // bills.
  BindKey(
      VK_DELETE, [this] { OnToolCommand(kCmdDelete); }, list_->Table());
  return true;
}

// Builds a table for the current filter_.lines and puts it in place of the old one. The column
// order here must match the cell order in AppendRows.
void CSaleOfferBillList::SetColumns() {
  // A list of bills and a list of lines differ in every column: the list is made anew.
  auto* fresh = new CVekListCtrl(this);
  fresh->SetCheckboxStyle(true);
  fresh->onDblClick = [this](int row, int) { OpenRow(row); };
  connect(fresh->Table()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (moreRows_ && value >= list_->Table()->verticalScrollBar()->maximum()) LoadMore();
  });
  auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), fresh->Table());
  // WidgetShortcut makes Delete fire only while this table has focus.
  del->setContext(Qt::WidgetShortcut);
  connect(del, &QShortcut::activated, this, [this] { OnToolCommand(kCmdDelete); });
  const std::string who = OfferCounterpartText(mode_);
  if (filter_.lines)
    CustWnd::AddColumns(fresh, {{"单号", 140}, {"日期", 90}, {who, 130}, {"货品", 150}, {"规格", 80},
                                {"数量", 70}, {"单位", 50}, {"单价", 70}, {"金额", 80},
                                {"备注", 150}, {"操作员", 70}});
  else
    CustWnd::AddColumns(fresh, {{"单号", 140}, {"日期", 90}, {who, 150}, {"金额", 80},
                                {"折后金额", 80}, {"送货地址", 160}, {"备注", 180}, {"操作员", 70}});
  // On later calls, replaceWidget puts the new table in the old one's layout slot, so it keeps its
  // stretch; the old table is then deleted along with its handlers.
  if (list_) {
    layout()->replaceWidget(list_, fresh);
    delete list_;
  }
  list_ = fresh;
}

// Saves the choice to the client settings, then lets Search find that the columns differ and
// rebuild them.
void CSaleOfferBillList::SetShowLines(bool lines) {
  CUtil::SetVekClientINIVal("SYSCONFIG", "OFFERLISTSHOWPROD", lines ? "1" : "0");
  lines_->SetCheck(lines ? 1 : 0);
  Search();
}

// Builds a new filter from the widgets and replaces filter_ only after the date check passes, so a
// rejected search leaves the previous list and its paging intact.
void CSaleOfferBillList::Search() {
  OfferListFilter f;
  f.mode = mode_;
  f.lines = lines_->GetCheck() == 1;
  f.fromDate = from_->GetTimeText();
  f.toDate = to_->GetTimeText();
  f.text = CUtil::Trim(text_->GetWindowTextW());
  f.customer = CUtil::Trim(customer_->GetWindowTextW());
  f.users = VisibleOrderUsers();
  // The dates are compared as text.
  if (f.fromDate > f.toDate) {
    CustWnd::Tip("开始日期不能大于结束日期！", from_);
    return;
  }
  const bool columnsChange = f.lines != filter_.lines;
  filter_ = f;
  // Rebuilding the columns after filter_ is set is what makes SetColumns pick the new column set.
  if (columnsChange) SetColumns();
  rows_.clear();
  list_->DeleteAllItems();
  std::vector<OfferListRow> page;
  std::string msg;
  // If the query fails, the table stays empty and the footer keeps its old text.
  if (!QueryOfferList(filter_, 0, kPageSize, page, msg)) {
    CustWnd::Tip(msg, list_);
    return;
  }
  AppendRows(page);
  int64_t count = 0;
  double amount = 0;
  // When the totals fail, a tip is shown and the footer reports 0 rows and 0.00, because
  // QueryOfferListTotals sets both values to zero first.
  if (!QueryOfferListTotals(filter_, count, amount, msg)) CustWnd::Tip(msg, list_);
  footer_->SetWindowTextW("共" + std::to_string(count) + (filter_.lines ? "行" : "张") +
                          "    金额：" + Money2(amount));
}

// The offset is the number of rows already loaded: with 200 rows shown it asks for rows 200 to 299
// under the same filter_. It returns false when no page is pending or the query fails.
bool CSaleOfferBillList::LoadMore() {
  if (!moreRows_) return false;
  std::vector<OfferListRow> page;
  std::string msg;
  if (!QueryOfferList(filter_, static_cast<int>(rows_.size()), kPageSize, page, msg)) {
    CustWnd::Tip(msg, list_);
    return false;
  }
  AppendRows(page);
  return true;
}

void CSaleOfferBillList::AppendRows(const std::vector<OfferListRow>& page) {
  for (const OfferListRow& r : page) {
    const int row = list_->InsertItem(list_->GetItemCount(), r.billCode);
    // Every row, including each line of a bill, stores the bill's SaleID, which open, delete and
    // convert use.
    list_->SetItemData(row, r.saleId);
    std::vector<std::string> cells;
    // Only the first ten characters of the bill date are shown, i.e. the date part.
    if (filter_.lines)
      cells = {r.billCode, r.billDate.substr(0, 10), r.custName, r.prodName, r.property,
               Count(r.count), r.unitName, Price(r.price), Money2(r.amount), r.remark, r.userName};
    else
      cells = {r.billCode, r.billDate.substr(0, 10), r.custName, Money2(r.billAmount),
               Money2(r.discountAmount), r.sendAddr, r.remark, r.userName};
    for (size_t c = 0; c < cells.size(); ++c) list_->SetItemText(row, static_cast<int>(c), cells[c]);
    rows_.push_back(r);
  }
  // A full page of 100 rows keeps paging on even when nothing more exists; the next call then
  // returns an empty page and turns it off. A page of 37 rows turns it off at once.
  moreRows_ = static_cast<int>(page.size()) == kPageSize;
  more_->setEnabled(moreRows_);
}

std::string CSaleOfferBillList::FooterText() const { return footer_->GetWindowTextW(); }

// Collects the SaleIDs of the ticked rows, skipping an id that repeats the one before it. In lines
// mode a bill's lines come back next to each other, so ticked rows with ids 7, 7, 5 give {7, 5}.
// If nothing is ticked, the selected row is used instead.
std::vector<int64_t> CSaleOfferBillList::ChosenBills() const {
  std::vector<int64_t> ids;
  for (int i = 0; i < list_->GetItemCount(); ++i)
    if (list_->GetCheckbox(i) && (ids.empty() || ids.back() != list_->GetItemData(i)))
      ids.push_back(list_->GetItemData(i));
  if (ids.empty() && list_->GetSelectedRow() >= 0)
    ids.push_back(list_->GetItemData(list_->GetSelectedRow()));
  return ids;
}

// Asks the host to open the bill in its offer window, passing the window code for the mode and the
// SaleID as text.
void CSaleOfferBillList::OpenRow(int row) {
  if (row < 0 || row >= list_->GetItemCount()) {
    CustWnd::Tip("请先选择一张" + OfferKindText(mode_) + "！", list_);
    return;
  }
  HostCommand(101, mode_ == kOfferInquiry ? "FKHBJ02" : "FKHBJ01",
              std::to_string(list_->GetItemData(row)));
}

void CSaleOfferBillList::DeleteChosen() {
  const std::vector<int64_t> ids = ChosenBills();
  if (ids.empty()) {
    CustWnd::Tip("请先勾选要删除的" + OfferKindText(mode_) + "！", list_);
    return;
  }
  // Only a return of 1 from the question goes on to delete.
  if (ShowMessageBox("您确认要删除选中的" + OfferKindText(mode_) + "吗？", VEK_ICON_QUESTION,
                     VEK_BTN_YESNO_DEFNO, this) != 1)
    return;
  const OfferDeleteOutcome out = DeleteSaleOffers(ids);
  // The message counts the deleted bills and adds one line per refused bill. Any refusal switches
  // the notice to a warning icon.
  std::string text = "共删除了" + std::to_string(out.done) + "张" + OfferKindText(mode_) + "。";
  for (const std::string& r : out.refused) text += "\r\n" + r;
  CustWnd::Say(text, this, out.refused.empty() ? VEK_ICON_NOTICE : VEK_ICON_WARNING);
  Search();
}

void CSaleOfferBillList::ConvertChosen() {
  const std::vector<int64_t> ids = ChosenBills();
  // Exactly one bill is required. In lines mode, ticking two adjacent lines of the same bill still
  // counts as one.
  if (ids.size() != 1) {
    CustWnd::Tip("请选择一张报价单！", list_);
    return;
  }
  SaleDraft d = NewSaleDraft();
  std::string msg;
  if (!OfferToSaleDraft(ids.front(), d, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return;
  }
  OpenSaleEditorWith(this, d);
}

// Exports the filter of the last search, not what the widgets show now. The database path and the
// filter are copied into the worker's lambda, so a later Search cannot change a running export. A
// second request is ignored while an export runs.
void CSaleOfferBillList::Export() {
  if (export_->Running()) return;
  const std::string path = PickSaveFile(this, "ExportFileDlg", "Excel (*.xlsx)",
                                        OfferKindText(mode_) + ".xlsx", ".xlsx");
  if (path.empty()) return;
  const std::string dbPath = Db().Db().getFilename();
  const OfferListFilter f = filter_;
  export_->Start([dbPath, f, path](const std::function<void(int, int)>& progress,
                                   const std::atomic<bool>& cancel, std::string& msg) {
    return ExportOfferListXlsx(dbPath, f, path, progress, cancel, msg);
  });
}

int CSaleOfferBillList::OnCommand(int nCmd, const VekCmdArg&, const VekCmdArg&, const VekCmdArg&,
                                  const VekCmdArg&) {
  // The list_ check makes a command that arrives before OnInitDialog do nothing.
  if (list_ && nCmd == 105) Search();
  return 0;
}

void CSaleOfferBillList::OnToolCommand(int id) {
  switch (id) {
    case kCmdNew:
      HostCommand(100, mode_ == kOfferInquiry ? "FKHBJ02" : "FKHBJ01");
      break;
    case kCmdOpen:
      // With no row selected, the row is -1 and OpenRow shows a tip.
      OpenRow(list_->GetSelectedRow());
      break;
    case kCmdSearch:
      Search();
      break;
    case kCmdDelete:
      DeleteChosen();
      break;
    case kCmdConvert:
      ConvertChosen();
      break;
    case kCmdExport:
      Export();
      break;
    default:
      break;
  }
}

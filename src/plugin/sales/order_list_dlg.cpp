/*
 * Runs the sale order list window, which holds a filter bar, a checkable list of orders loaded
 * page by page, the lines of the clicked order and a footer of totals. Search keeps the filter in
 * filter_, clears the lists and loads the first page and the totals. LoadMore then appends pages
 * at an offset equal to the rows held in rows_, which runs parallel to the list rows. Toolbar
 * commands act on ChosenOrders, call the sales functions, report refusals through SayOutcome and
 * end with Search to show the new state. OnCommand takes host commands 101 (filter by a customer)
 * and 105 (reload the customer list), and the export runs through the export bar with copies of
 * the filter and paths.
 */
#include "sales/order_list_dlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/db_read.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "platform/message.h"
#include "sales/order_delivery.h"
#include "sales/order_windows.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(COrderListDlg);

using namespace CCustomerBLL;

namespace {

// Money is always shown with two decimals; counts and prices use the decimal places the shop's
// settings give.
std::string Money2(double v) { return CUtil::GetFormatString(v, 2); }
std::string Count(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot()); }
std::string Price(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot()); }

// Destructive questions default to "否".
bool AskNo(const std::string& text, QWidget* owner) {
  // True only when the message box returns 1; any other answer counts as no.
  return ShowMessageBox(text, VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, owner) == 1;
}

}  // namespace

COrderListDlg::COrderListDlg(int) : CPluginDlg(2068, "销售订单列表") {}

bool COrderListDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  toolbar_ = new CVekToolBar(this);
  toolbar_->AddItem(kCmdNew, "新增 F2");
  toolbar_->AddItem(kCmdOpen, "修改");
  toolbar_->AddItem(kCmdSearch, "查询 F3");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdDeliver, "发货", "", "选择未发货的货品转为销售单");
  toolbar_->AddItem(kCmdBatchDeliver, "批量发货", "", "选中订单的未发货货品全部转为销售单");
  toolbar_->AddItem(kCmdSubmit, "提交", "", "草案提交为发货状态");
  toolbar_->AddItem(kCmdClose, "关闭");
  toolbar_->AddItem(kCmdReopen, "反关闭");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdRefreshPrice, "刷新价格", "", "根据报价单，或销售价刷新订单价格");
  toolbar_->AddItem(kCmdDelete, "删除 Del");
  toolbar_->AddItem(kCmdDeleteBefore, "按日期删除", "", "删除某日期之前的订单");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdShortage, "缺货表", "", "未发货订单的缺货情况");
  toolbar_->AddItem(kCmdExport, "导出 F9");
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
  layout->addWidget(toolbar_);

  auto* bar = new QHBoxLayout;
  BuildFilters(bar);
  layout->addLayout(bar);

  list_ = new CVekListCtrl(this);
  list_->SetCheckboxStyle(true);
  CustWnd::AddColumns(list_, {{"单号", 140}, {"日期", 90}, {"客户", 130}, {"状态", 70},
                              {"订购数量", 70}, {"发货数量", 70}, {"金额", 80}, {"折后金额", 80},
                              {"订金", 70}, {"欠款", 80}, {"送货地址", 150}, {"操作员", 70},
                              {"备注", 150}});
  list_->onDblClick = [this](int row, int) { OpenRow(row); };
  list_->onClick = [this](int row, int) { ShowItems(row); };
  // Reaching the bottom of the scroll range loads the next page, but only while moreRows_ says the
  // last page was full.
  connect(list_->Table()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (moreRows_ && value >= list_->Table()->verticalScrollBar()->maximum()) LoadMore();
  });
  layout->addWidget(list_, 3);
  items_ = new CVekListCtrl(this);
  CustWnd::AddColumns(items_, {{"货品", 160}, {"规格", 90}, {"单位", 50}, {"订购", 70},
                               {"已发货", 70}, {"未发货", 70}, {"单价", 70}, {"金额", 80},
                               {"状态", 60}, {"备注", 150}});
  layout->addWidget(items_, 1);

  auto* foot = new QHBoxLayout;
  footer_ = new CVekStatic(this);
  footer_->setStyleSheet("QLabel{font-weight:bold;}");
  more_ = new QPushButton(QString::fromUtf8("加载更多"), this);
  connect(more_, &QPushButton::clicked, this, [this] { LoadMore(); });
  progress_ = new QProgressBar(this);
  progress_->setFormat(QString::fromUtf8("正在刷新 %v/%m"));
  progress_->setVisible(false);
  export_ = new COrderExportBar(this);
  foot->addWidget(footer_, 1);
  foot->addWidget(more_);
  foot->addWidget(progress_);
  foot->addWidget(export_);
  layout->addLayout(foot);

  // For fn 2, 3 and 9 this makes F2, F3 and F9 shortcuts. Each one sends a synthetic WM_KEYDOWN
  // with the matching VK_F key to PreTranslateMessage, where the BindKey handlers below pick it
  // up.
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
  // Delete is bound to the list table alone, so pressing Delete while typing in a filter edit does
  // not delete orders.
  auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), list_->Table());
  del->setContext(Qt::WidgetShortcut);
  connect(del, &QShortcut::activated, this, [this] { OnToolCommand(kCmdDelete); });
  resize(1180, 680);
  // The first search runs at once, so the window opens on the default filter.
  Search();
  BindKey(VK_F1 + 1, [this] { OnToolCommand(kCmdNew); });
  BindKey(VK_F1 + 2, [this] { OnToolCommand(kCmdSearch); });
  BindKey(VK_F1 + 8, [this] { OnToolCommand(kCmdExport); });
  BindKey(
      VK_DELETE, [this] { OnToolCommand(kCmdDelete); }, list_->Table());
  return true;
}

void COrderListDlg::BuildFilters(QHBoxLayout* bar) {
  auto label = [this](const char* t) { return new QLabel(QString::fromUtf8(t), this); };
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  const std::string today = CUtil::GetCurDateTimeString(0);
  // The default range runs from 90 days ago through today.
  from_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), -90), 0));
  to_->SetTimeText(today);
  customer_ = new CVekSelectWnd(this);
  status_ = new CVekSelectWnd(this);
  // Entries are value|text pairs; Filter reads the value (index 0), and -1 means every status.
  status_->SetListData({"-1|全部状态", "0|草案", "1|发货中", "2|等待审核", "4|被驳回", "5|已关闭",
                        "6|已撤回"});
  status_->SetCurSel(0);
  text_ = new CVekEdit(this);
  text_->SetTipText("单号、货品、备注、送货地址");
  product_ = new CVekEdit(this);
  product_->SetTipText("货品名称");
  bar->addWidget(label("日期"));
  bar->addWidget(from_);
  bar->addWidget(label("至"));
  bar->addWidget(to_);
  bar->addWidget(label("客户"));
  bar->addWidget(customer_, 2);
  bar->addWidget(status_, 1);
  bar->addWidget(text_, 2);
  bar->addWidget(product_, 1);
  text_->onEnter = [this] { Search(); };
  product_->onEnter = [this] { Search(); };
  std::vector<std::string> rows;
  CVekGetSelData::GetCustList(Db().Db(), rows);
  customer_->SetListData(rows);
  // The customer box starts empty, so the first search is not limited to a customer.
  customer_->SetWindowTextW("");
}

OrderListFilter COrderListDlg::Filter() const {
  OrderListFilter f;
  f.fromDate = from_->GetTimeText();
  f.toDate = to_->GetTimeText();
  const std::string code = customer_->GetSelValByIndex(0);
  // When the typed text equals the selected entry's name (index 1) and that entry has a code, the
  // filter uses the exact code. Otherwise the typed text is used as part of a name.
  f.customer = customer_->GetSelValByIndex(1) == CUtil::Trim(customer_->GetWindowTextW()) && !code.empty()
                   ? code
                   : CUtil::Trim(customer_->GetWindowTextW());
  const std::string status = status_->GetSelValByIndex(0);
  f.status = status.empty() ? -1 : static_cast<int>(CUtil::ToInt(status));
  f.text = CUtil::Trim(text_->GetWindowTextW());
  f.product = CUtil::Trim(product_->GetWindowTextW());
  // The visible operators are read again on every search, so a setting change takes effect without
  // reopening.
  f.users = VisibleOrderUsers();
  return f;
}

void COrderListDlg::Search() {
  // The filter is kept in filter_, so LoadMore and Export use the filter of the last search rather
  // than edits not yet searched.
  filter_ = Filter();
  // Text comparison works here because both dates are in yyyy-MM-dd form.
  if (filter_.fromDate > filter_.toDate) {
    CustWnd::Tip("开始日期不能大于结束日期！", from_);
    return;
  }
  // The order the user had selected stays selected when it is still listed.
  const int selected = list_->GetSelectedRow();
  // Item data holds the OrderID; 0 means nothing was selected, and the reselect loop below is
  // skipped.
  const int64_t keep = selected >= 0 ? list_->GetItemData(selected) : 0;
  rows_.clear();
  list_->DeleteAllItems();
  items_->DeleteAllItems();
  std::vector<OrderListRow> page;
  std::string msg;
  if (!QueryOrderList(filter_, 0, kPageSize, page, msg)) {
    CustWnd::Tip(msg, list_);
    return;
  }
  AppendRows(page);
  for (int i = 0; keep && i < list_->GetItemCount(); ++i)
    if (list_->GetItemData(i) == keep) list_->SelectRow(i);
  OrderListTotals t;
  // A failed totals query still writes the footer, with the zeros QueryOrderListTotals leaves in
  // t.
  if (!QueryOrderListTotals(filter_, t, msg)) CustWnd::Tip(msg, list_);
  footer_->SetWindowTextW("共" + std::to_string(t.orders) + "单    订购：" + Count(t.orderCount) +
                          "    已发货：" + Count(t.recCount) + "    金额：" + Money2(t.amount) +
                          "    订金：" + Money2(t.deposit));
}

bool COrderListDlg::LoadMore() {
  if (!moreRows_) return false;
  std::vector<OrderListRow> page;
  std::string msg;
  // The offset is the number of rows already held; for example, after two full pages the next read
  // starts at twice kPageSize.
  if (!QueryOrderList(filter_, static_cast<int>(rows_.size()), kPageSize, page, msg)) {
    CustWnd::Tip(msg, list_);
    return false;
  }
  AppendRows(page);
  return true;
}

void COrderListDlg::AppendRows(const std::vector<OrderListRow>& page) {
  for (const OrderListRow& r : page) {
    const int row = list_->InsertItem(list_->GetItemCount(), r.billCode);
    list_->SetItemData(row, r.orderId);
    const std::string cells[] = {r.billCode,           r.billDate.substr(0, 10), r.custName,
                                 OrderStatusText(r.status), Count(r.orderCount), Count(r.recCount),
                                 Money2(r.billAmount), Money2(r.discountAmount), Money2(r.deposit),
                                 Money2(r.owe),        r.sendAddr,               r.userName,
                                 r.remark};
    for (int c = 0; c < 13; ++c) list_->SetItemText(row, c, cells[c]);
    rows_.push_back(r);
  }
  // A full page means there may be more. When the last page is exactly kPageSize long, one further
  // LoadMore reads an empty page and then turns moreRows_ off.
  moreRows_ = static_cast<int>(page.size()) == kPageSize;
  more_->setEnabled(moreRows_);
}

std::string COrderListDlg::FooterText() const { return footer_->GetWindowTextW(); }

void COrderListDlg::ShowItems(int row) {
  items_->DeleteAllItems();
  // The row index points into rows_, which holds the list rows in the same order.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  std::vector<OrderItemRow> items;
  std::string msg;
  if (!QueryOrderItems(rows_[row].orderId, items, msg)) {
    CustWnd::Tip(msg, items_);
    return;
  }
  for (const OrderItemRow& i : items) {
    const int r = items_->InsertItem(items_->GetItemCount(), i.prodName);
    const std::string cells[] = {i.prodName,          i.property,           i.unitName,
                                 Count(i.orderCount), Count(i.recCount),    Count(i.orderCount - i.recCount),
                                 Price(i.price),      Money2(i.amount),     OrderStatusText(i.status),
                                 i.remark};
    for (int c = 0; c < 10; ++c) items_->SetItemText(r, c, cells[c]);
  }
}

// Checked rows win; the selected row is used only when no row is checked, and an empty result
// means neither.
std::vector<int64_t> COrderListDlg::ChosenOrders() const {
  std::vector<int64_t> ids;
  for (int i = 0; i < list_->GetItemCount(); ++i)
    if (list_->GetCheckbox(i)) ids.push_back(list_->GetItemData(i));
  if (ids.empty() && list_->GetSelectedRow() >= 0)
    ids.push_back(list_->GetItemData(list_->GetSelectedRow()));
  return ids;
}

void COrderListDlg::OpenRow(int row) {
  if (row < 0 || row >= list_->GetItemCount()) {
    CustWnd::Tip("请先选择一条订单！", list_);
    return;
  }
  // Host command 101 is sent with the order's id as text.
  HostCommand(101, "FKHDD01", std::to_string(list_->GetItemData(row)));
}

void COrderListDlg::SayOutcome(const std::string& msg, const std::vector<std::string>& refused) {
  std::string text = msg;
  // Each refusal goes on its own line under the message, and any refusal turns the icon into a
  // warning.
  for (const std::string& r : refused) text += "\r\n" + r;
  CustWnd::Say(text, this, refused.empty() ? VEK_ICON_NOTICE : VEK_ICON_WARNING);
}

// ---- Delivery ----

void COrderListDlg::Deliver() {
  const std::vector<int64_t> ids = ChosenOrders();
  // An empty answer from CheckDeliverable means the chosen orders may be delivered; otherwise it
  // is the reason shown.
  const std::string why = CheckDeliverable(ids);
  if (!why.empty()) {
    CustWnd::Say(why, this, VEK_ICON_WARNING);
    return;
  }
  CustWnd::CFormDialog dlg(this, "订单发货");
  auto* stocked = new QCheckBox(QString::fromUtf8("只发有库存的货品"), &dlg);
  auto* order = new CVekSelectWnd(&dlg);
  order->SetListData({"0|按订单行排序", "1|按货品名称排序", "2|按类别和名称排序"});
  order->SetCurSel(0);
  auto* lines = new CVekListCtrl(&dlg);
  lines->SetCheckboxStyle(true);
  CustWnd::AddColumns(lines, {{"订单号", 130}, {"货品", 150}, {"规格", 80}, {"订购", 60},
                              {"已发货", 60}, {"未发货", 60}, {"库存", 60}});
  lines->setMinimumSize(640, 260);
  std::vector<OrderLineToDeliver> open;
  // reload refills open from the options and rebuilds the grid with every line checked. On a
  // failed read it shows a tip and still lists whatever open holds.
  auto reload = [&] {
    DeliveryOptions o;
    o.onlyStocked = stocked->isChecked();
    o.order = static_cast<DeliveryOptions::Order>(CUtil::ToInt(order->GetSelValByIndex(0)));
    std::string msg;
    if (!LinesToDeliver(ids, o, open, msg)) CustWnd::Tip(msg, lines);
    lines->DeleteAllItems();
    for (const OrderLineToDeliver& l : open) {
      const int r = lines->InsertItem(lines->GetItemCount(), l.billCode);
      const std::string cells[] = {l.billCode, l.stored.prodName, l.stored.property,
                                   Count(l.orderCount), Count(l.recCount), Count(l.leaveCount),
                                   Count(l.curStock)};
      for (int c = 0; c < 7; ++c) lines->SetItemText(r, c, cells[c]);
      lines->SetCheckbox(r, true);
    }
  };
  connect(stocked, &QCheckBox::toggled, &dlg, [&](bool) { reload(); });
  order->onSelChange = [&](int) { reload(); };
  auto* options = new QWidget(&dlg);
  auto* row = new QHBoxLayout(options);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(stocked);
  row->addWidget(order, 1);
  dlg.AddRow("", options);
  dlg.AddRow("", lines);
  reload();
  std::vector<OrderLineToDeliver> chosen;
  dlg.onAccept = [&] {
    chosen.clear();
    // Grid row i is open[i], because reload inserts the rows in the order of open.
    for (size_t i = 0; i < open.size(); ++i)
      if (lines->GetCheckbox(static_cast<int>(i))) chosen.push_back(open[i]);
    if (chosen.empty()) {
      CustWnd::Tip("请勾选要发货的货品！", lines);
      // Returning false keeps the dialog open so the user can check lines.
      return false;
    }
    return true;
  };
  if (!dlg.Run("COrderDeliverDlg")) return;
  SaleDraft d;
  std::string msg;
  // The chosen lines become a sale draft that opens in the sale editor; nothing is saved here.
  if (!DeliveryDraft(chosen, d, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return;
  }
  OpenSaleEditorWith(this, d);
}

void COrderListDlg::BatchDeliver() {
  const std::vector<int64_t> ids = ChosenOrders();
  if (ids.empty()) {
    CustWnd::Tip("请先勾选订单！", list_);
    return;
  }
  if (!CustWnd::Ask("您确认要把选中订单的未发货货品全部发货吗？", this)) return;
  const OrderBatchOutcome out = DeliverSaleOrders(ids, CustWnd::HasRight);
  SayOutcome(out.msg, out.refused);
  // Host command 105 goes to the two windows only when at least one order was delivered.
  if (out.done > 0) {
    HostCommand(105, "FKHXSL01");
    HostCommand(105, "FKHGLLB01");
  }
  Search();
}

// ---- Statuses, prices, deletion ----

void COrderListDlg::Submit() {
  const std::vector<int64_t> ids = ChosenOrders();
  if (ids.empty()) {
    CustWnd::Tip("请先勾选订单！", list_);
    return;
  }
  int done = 0;
  std::vector<std::string> refused;
  // Each order is submitted on its own: a refusal records its message and the loop goes on with
  // the rest.
  for (int64_t id : ids) {
    std::string msg;
    if (SetSaleOrderStatus(id, kOrderDelivering, msg))
      ++done;
    else
      refused.push_back(msg);
  }
  SayOutcome("已提交" + std::to_string(done) + "条订单！", refused);
  Search();
}

void COrderListDlg::CloseOrReopen(bool close) {
  const std::vector<int64_t> ids = ChosenOrders();
  if (ids.empty()) {
    CustWnd::Tip("请先勾选订单！", list_);
    return;
  }
  if (!CustWnd::Ask(close ? "您确认要关闭选中的订单吗？" : "您确认要 反关闭 选中的订单吗？", this))
    return;
  const OrderBatchOutcome out = close ? CloseSaleOrders(ids) : ReopenSaleOrders(ids);
  SayOutcome(out.msg, out.refused);
  Search();
}

void COrderListDlg::RefreshPrices() {
  const std::vector<int64_t> ids = ChosenOrders();
  if (ids.empty()) {
    CustWnd::Tip("请先勾选订单！", list_);
    return;
  }
  if (!CustWnd::AskDestructive("您确定要刷新订单价格吗？", this)) return;
  progress_->setRange(0, static_cast<int>(ids.size()));
  progress_->setValue(0);
  progress_->setVisible(true);
  // One transaction on the shop's connection: the window only repaints meanwhile.
  const OrderBatchOutcome out = RefreshSaleOrderPrices(ids, [this](int done, int) {
    progress_->setValue(done);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  progress_->setVisible(false);
  CustWnd::Say(out.msg, this, out.done > 0 ? VEK_ICON_NOTICE : VEK_ICON_WARNING);
  Search();
}

void COrderListDlg::DeleteChosen() {
  const std::vector<int64_t> ids = ChosenOrders();
  if (ids.empty()) {
    CustWnd::Tip("请先勾选要删除的订单！", list_);
    return;
  }
  if (!AskNo("您确认要删除选中的订单吗？", this)) return;
  const OrderBatchOutcome out = DeleteSaleOrders(ids);
  SayOutcome(out.msg, out.refused);
  // The other window is told only when something was deleted.
  if (out.done > 0) HostCommand(105, "FKHGLLB01");
  Search();
}

void COrderListDlg::DeleteBefore() {
  CustWnd::CFormDialog dlg(this, "按日期删除订单");
  auto* day = new CVekDateTime(&dlg);
  day->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), -365), 0));
  dlg.AddRow("删除此日期之前的订单", day);
  if (!dlg.Run("COrderDeleteBeforeDlg")) return;
  // Only the date part of the picked day is passed on and shown in the question.
  const std::string date = day->GetTimeText().substr(0, 10);
  if (!AskNo("您确认要删除 " + date + "之前的订单吗？", this)) return;
  const OrderBatchOutcome out = DeleteSaleOrdersBefore(date);
  SayOutcome(out.msg, out.refused);
  if (out.done > 0) HostCommand(105, "FKHGLLB01");
  Search();
}

void COrderListDlg::ShowShortage() {
  std::vector<OrderShortageRow> rows;
  std::string msg;
  if (!QueryOrderShortage(rows, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return;
  }
  CustWnd::CFormDialog dlg(this, "缺货表");
  auto* list = new CVekListCtrl(&dlg);
  CustWnd::AddColumns(list, {{"货品", 160}, {"规格", 90}, {"单位", 50}, {"订购", 70},
                             {"已发货", 70}, {"库存", 70}, {"缺货", 70}});
  for (const OrderShortageRow& r : rows) {
    const int i = list->InsertItem(list->GetItemCount(), r.prodName);
    const std::string cells[] = {r.prodName,       r.property,         r.unitName, Count(r.ordered),
                                 Count(r.delivered), Count(r.stock), Count(r.missing)};
    for (int c = 0; c < 7; ++c) list->SetItemText(i, c, cells[c]);
  }
  list->setMinimumSize(620, 320);
  dlg.AddRow("", list);
  dlg.Run("COrderShortageDlg");
}

void COrderListDlg::Export() {
  // A second export is ignored while one is still running.
  if (export_->Running()) return;
  const std::string path =
      PickSaveFile(this, "ExportFileDlg", "Excel (*.xlsx)", "销售订单.xlsx", ".xlsx");
  if (path.empty()) return;
  const std::string dbPath = Db().Db().getFilename();
  const OrderListFilter f = filter_;
  // The worker lambda captures the database path, filter and target path by value because it runs
  // after Export has returned.
  export_->Start([dbPath, f, path](const std::function<void(int, int)>& progress,
                                   const std::atomic<bool>& cancel, std::string& msg) {
    return ExportOrderListXlsx(dbPath, f, path, progress, cancel, msg);
  });
}

// ---- Commands ----

int COrderListDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                             const VekCmdArg&) {
  // Commands that arrive before OnInitDialog has built the list are ignored.
  if (!list_) return 0;
  if (nCmd == 101) {
    // Clearing the selection makes Filter match the given text as part of a name instead of
    // reusing an old entry's code.
    customer_->SetCurSel(-1);
    customer_->SetWindowTextW(p2.Text());
    Search();
  } else if (nCmd == 105) {
    // The cached customer list is cleared and read again, and the text the user had typed is put
    // back before searching.
    CVekGetSelData::ClearCustList();
    const std::string typed = customer_->GetWindowTextW();
    std::vector<std::string> rows;
    CVekGetSelData::GetCustList(Db().Db(), rows);
    customer_->SetListData(rows);
    customer_->SetWindowTextW(typed);
    Search();
  }
  return 0;
}

void COrderListDlg::OnToolCommand(int id) {
  switch (id) {
    case kCmdNew:
      HostCommand(100, "FKHDD01");
      break;
    case kCmdOpen:
      OpenRow(list_->GetSelectedRow());
      break;
    case kCmdSearch:
      Search();
      break;
    case kCmdDeliver:
      Deliver();
      break;
    case kCmdBatchDeliver:
      BatchDeliver();
      break;
    case kCmdSubmit:
      Submit();
      break;
    case kCmdClose:
      CloseOrReopen(true);
      break;
    case kCmdReopen:
      CloseOrReopen(false);
      break;
    case kCmdRefreshPrice:
      RefreshPrices();
      break;
    case kCmdDelete:
      DeleteChosen();
      break;
    case kCmdDeleteBefore:
      DeleteBefore();
      break;
    case kCmdShortage:
      ShowShortage();
      break;
    case kCmdExport:
      Export();
      break;
    default:
      break;
  }
}

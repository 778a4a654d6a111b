/*
 * Edits one sale order in a header, a line panel, a line grid and a totals label, all reading and
 * writing the shared `order_`. `OnInitDialog` builds the widgets, wires their callbacks and starts
 * on a new order. `GatherHeader` copies the header fields into `order_`, and `ShowHeader`,
 * `ShowLines` and `ShowState` write `order_` back to the screen. `MarkDirty` sets `dirty_`, which
 * makes moving to a new, neighbouring or another order ask to save first. Saving works on a copy
 * of the order and then reloads it from storage. Delivery hands the open lines to a new sale bill
 * through `order_delivery.h`.
 */
#include "sales/order_edit_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "platform/message.h"
#include "sales/order_delivery.h"
#include "sales/order_windows.h"
#include "sales/sale_bill_dlg.h"
#include "sales/vek_bill_edit_dlg.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/bill_extend_wnd.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/menu_mgr.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(COrderEditDlg);

using namespace CCustomerBLL;

namespace {

std::string MoneyStr(double v) { return CUtil::GetFormatString(v, 2); }
// Quantities use the configured count decimals, while money always uses two decimals.
std::string Count(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot()); }
// Menu item id, compared with what `TrackPopupMenu` returns to tell a delete request apart.
constexpr int kLineDelete = 9403;

}  // namespace

COrderEditDlg::COrderEditDlg(int) : CPluginDlg(2067, "销售订单") {}

bool COrderEditDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  toolbar_ = new CVekToolBar(this);
  BuildToolBar();
  layout->addWidget(toolbar_);
  auto* form = new QGridLayout;
  BuildHeader(form);
  layout->addLayout(form);
  extend_ = new CBillExtendWnd(this);
  extend_->setMinimumHeight(96);
  extend_->setMaximumHeight(130);
  layout->addWidget(extend_);
  panel_ = new CVekBillEditDLg(this);
  // The header is gathered first so that the panel works with the customer and rate as typed. If a
  // number fails to parse, a tip appears and the earlier rate and deposit stay in the bill.
  panel_->bill = [this]() -> const SaleDraft& {
    GatherHeader();
    return order_.bill;
  };
  panel_->onCommit = [this](const SaleDraftLine& l, int index) { return CommitLine(l, index); };
  panel_->onStep = [this](int index) { return ShowLineInPanel(index); };
  layout->addWidget(panel_);
  BuildGrid();
  layout->addWidget(BILLEDIT_GetWindow(grid_), 1);
  totals_ = new CVekStatic(this);
  totals_->setStyleSheet("QLabel{font-weight:bold;}");
  layout->addWidget(totals_);
  // The keys also work where no host forwards them: each goes the one way the host's do.
  for (int fn : {2, 4, 5, 6, 8, 11, 12}) {
    // Maps fn to its F key, so fn 8 gives Key_F8 here and VK_F8 in the message below. This list
    // must match the keys bound by `BindKey` further down.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1 + fn - 1), this);
    // Fires only while focus is inside this dialog, not elsewhere in the host window.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this, fn] {
      MSG msg;
      msg.message = WM_KEYDOWN;
      msg.wParam = static_cast<WPARAM>(VK_F1 + fn - 1);
      PreTranslateMessage(&msg);
    });
  }
  resize(1180, 700);
  LoadPickLists();
  // Must come before the `Show*` calls, which all read `order_`.
  order_ = NewSaleOrder();
  ShowHeader();
  ShowLines();
  ShowState();
  // The offsets give F2, F4, F5, F6, F8, F11 and F12, the same keys as the shortcut list above.
  BindKey(VK_F1 + 1, [this] { OnToolCommand(kCmdNew); });
  BindKey(VK_F1 + 3, [this] { customer_->Combo()->setFocus(); });
  BindKey(VK_F1 + 4, [this] { panel_->Commit(); });
  BindKey(VK_F1 + 5, [this] {
    deposit_->setFocus();
    deposit_->selectAll();
  });
  BindKey(VK_F1 + 7, [this] { OnToolCommand(kCmdSave); });
  BindKey(VK_F1 + 10, [this] { OnToolCommand(kCmdPrev); });
  BindKey(VK_F1 + 11, [this] { OnToolCommand(kCmdNext); });
  return true;
}

void COrderEditDlg::BuildToolBar() {
  toolbar_->AddItem(kCmdNew, "新订单 F2");
  toolbar_->AddItem(kCmdSave, "保存 F8", "", "保存并提交为发货状态");
  toolbar_->AddItem(kCmdDraft, "存为草稿", "", "保存为草案，暂不发货");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdDeliver, "发货", "", "把未发货的货品转为销售单");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdPrev, "上一单 F11");
  toolbar_->AddItem(kCmdNext, "下一单 F12");
  toolbar_->AddItem(kCmdList, "订单列表", "", "查看销售订单列表");
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
}

void COrderEditDlg::BuildHeader(QGridLayout* form) {
  auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  code_ = new CVekStatic(this);
  state_ = new CVekStatic(this);
  state_->setStyleSheet("QLabel{color:#c01c28;font-weight:bold;}");
  customer_ = new CVekSelectWnd(this);
  date_ = new CVekDateTime(this);
  rate_ = new CVekEdit(this);
  deposit_ = new CVekEdit(this);
  // Greyed hint shown while the deposit field is empty.
  deposit_->SetTipText("0.00");
  account_ = new CVekSelectWnd(this);
  remark_ = new CVekEdit(this);
  sendAddr_ = new CVekEdit(this);
  int r = 0;
  form->addWidget(label("单号"), r, 0);
  form->addWidget(code_, r, 1);
  form->addWidget(label("日期"), r, 2);
  form->addWidget(date_, r, 3);
  form->addWidget(label("客户 F4"), r, 4);
  form->addWidget(customer_, r, 5);
  form->addWidget(state_, r, 6);
  ++r;
  form->addWidget(label("折扣率%"), r, 0);
  form->addWidget(rate_, r, 1);
  form->addWidget(label("订金 F6"), r, 2);
  form->addWidget(deposit_, r, 3);
  form->addWidget(label("收款账户"), r, 4);
  form->addWidget(account_, r, 5);
  ++r;
  form->addWidget(label("送货地址"), r, 0);
  form->addWidget(sendAddr_, r, 1, 1, 3);
  form->addWidget(label("备注"), r, 4);
  form->addWidget(remark_, r, 5, 1, 2);
  for (int c : {1, 3, 5}) form->setColumnStretch(c, 1);

  // `MarkDirty` ignores these while `ShowHeader` is filling the fields.
  customer_->onSelChange = [this](int) { MarkDirty(); };
  date_->onChange = [this] { MarkDirty(); };
  for (CVekEdit* e : {rate_, deposit_, remark_, sendAddr_}) {
    connect(e, &QLineEdit::textEdited, this, [this](const QString&) { MarkDirty(); });
    // After editing a rate, deposit, remark or address, the header is regathered and the grid
    // redrawn, so the totals follow the new rate or deposit at once.
    connect(e, &QLineEdit::editingFinished, this, [this] {
      if (loading_) return;
      GatherHeader();
      ShowLines();
    });
  }
  // Enter chains rate, deposit, account, and separately address, remark, then the line panel's
  // code field.
  rate_->onEnter = [this] { deposit_->setFocus(); };
  deposit_->onEnter = [this] { account_->Combo()->setFocus(); };
  sendAddr_->onEnter = [this] { remark_->setFocus(); };
  remark_->onEnter = [this] { panel_->CodeEdit()->setFocus(); };
}

void COrderEditDlg::BuildGrid() {
  grid_ = BILLEDIT_CreateBillEidt(this, 3001);
  BILLEDIT_SetListArr(grid_, OrderLineColumns(true));
  BILLEDIT_SetCallback(grid_, [this](int event, int row, int col) {
    if (event == BILLEDIT_CELLCHANGED) OnCellChanged(row, col);
    if (event == BILLEDIT_DBLCLICK && row >= 0) ShowLineInPanel(row);
  });
  // If the grid has no inner table, there is no context menu and no action-column click.
  if (auto* table = BILLEDIT_GetWindow(grid_)->findChild<QTableWidget*>()) {
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& at) {
      // `rowAt` gives -1 below the last row, and `DeleteLine` then does nothing.
      const int row = table->rowAt(at.y());
      const int id = CMenuMgr::GetInstance()->TrackPopupMenu(
          {{kLineDelete, "删除当前行"}}, table->viewport()->mapToGlobal(at), this);
      if (id == kLineDelete) DeleteLine(row);
    });
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int col) {
      if (col == CSaleBillDlg::kColAction) ShowLineInPanel(row);
    });
  }
}

void COrderEditDlg::LoadPickLists() {
  std::vector<std::string> rows;
  CVekGetSelData::GetCustList(Db().Db(), rows);
  customer_->SetListData(rows);
  rows.clear();
  // Only accounts with Status=0 are offered.
  CVekGetSelData::GetAccountList(Db().Db(), rows, {" And Status=0", {}});
  account_->SetListData(rows);
}

// ---- Header <-> order ----

bool COrderEditDlg::GatherHeader() {
  SaleDraft& b = order_.bill;
  // These fields are written into `order_` even when a number below fails to parse.
  b.custName = CUtil::Trim(customer_->GetWindowTextW());
  b.billDate = date_->GetTimeText();
  b.remark = remark_->GetWindowTextW();
  b.sendAddr = sendAddr_->GetWindowTextW();
  // Uses the value in column 1 of the selected account, or the trimmed typed text when nothing is
  // selected.
  order_.depositAccount = account_->GetSelValByIndex(1);
  if (order_.depositAccount.empty()) order_.depositAccount = CUtil::Trim(account_->GetWindowTextW());
  Json::Value doc;
  // The extension fields are replaced only when they parse to a JSON object; otherwise the
  // previous ones stay.
  if (CJsonHelper::ParseJsonData(extend_->GetExtendValue(), doc) && doc.isObject()) b.extend = doc;
  std::string text = rate_->GetWindowTextW();
  // A trailing percent sign is accepted, so "95%" parses as 95.
  if (!text.empty() && text.back() == '%') text.pop_back();
  double rate = 0, deposit = 0;
  std::string tip;
  if (!ParseCellNumber(text, "折扣率", rate, tip)) {
    CustWnd::Tip(tip, rate_);
    return false;
  }
  if (!ParseCellNumber(deposit_->GetWindowTextW(), "订金", deposit, tip)) {
    CustWnd::Tip(tip, deposit_);
    return false;
  }
  // A blank rate means no discount (100); "85" gives 85.
  b.discountRate = text.empty() ? 100 : rate;
  // The deposit is rounded to money precision before it is stored.
  order_.deposit = vek::RoundMoney(deposit);
  return true;
}

void COrderEditDlg::ShowHeader() {
  // `loading_` brackets the writes so that filling the fields does not mark the order dirty or
  // trigger a regather.
  loading_ = true;
  const SaleDraft& b = order_.bill;
  code_->SetWindowTextW(order_.billCode.empty() ? "（保存时生成）" : order_.billCode);
  // A customer not in the pick list is still shown, as plain text.
  if (!customer_->SetSelItemByVal(b.custName, 1)) customer_->SetWindowTextW(b.custName);
  date_->SetTimeText(b.billDate);
  rate_->SetWindowTextW(CUtil::GetFormatString(b.discountRate, 2));
  deposit_->SetWindowTextW(MoneyStr(order_.deposit));
  // An account not in the list leaves the selection empty.
  if (!account_->SetSelItemByVal(order_.depositAccount, 1)) account_->SetCurSel(-1);
  remark_->SetWindowTextW(b.remark);
  sendAddr_->SetWindowTextW(b.sendAddr);
  extend_->SetJsonVal(CJsonHelper::JsonValue2CString(b.extend));
  loading_ = false;
}

void COrderEditDlg::ShowLines() {
  std::vector<std::vector<std::string>> rows;
  const auto& lines = order_.bill.lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> cells = CSaleBillDlg::LineCells(lines[i], static_cast<int>(i));
    // `delivered` can be shorter than `lines` (lines added since loading); such lines show 0.
    cells.push_back(i < order_.delivered.size() ? Count(order_.delivered[i]) : Count(0));
    rows.push_back(std::move(cells));
  }
  BILLEDIT_SetAllVal(grid_, rows);
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].line.saleProperty.empty())
      BILLEDIT_ShowSKUVal(grid_, static_cast<int>(i), "规格：" + lines[i].line.saleProperty);
  // The totals are derived from `order_` as it stands, so a call after any change to lines, rate
  // or deposit keeps them current.
  const SaleOrderTotals t = ComputeOrderTotals(order_);
  totals_->SetWindowTextW("合计数量：" + Count(t.quantity) + "    订单金额：" +
                          MoneyStr(t.billAmount) + "    折后金额：" + MoneyStr(t.discountAmount) +
                          "    订金：" + MoneyStr(order_.deposit) + "    欠款：" + MoneyStr(t.owe));
  BILLEDIT_SetShowInfo(grid_, " 订金：" + MoneyStr(order_.deposit) + "  | 订单欠款：" + MoneyStr(t.owe));
}

bool COrderEditDlg::ReadOnly() const {
  // Only a saved, closed order is read-only; a new order (orderId 0) never is.
  return order_.orderId > 0 && order_.savedStatus == kOrderClosed;
}

void COrderEditDlg::ShowState() {
  const bool readOnly = ReadOnly();
  setWindowTitle(ToQ(readOnly ? "销售订单(已关闭)" : "销售订单"));
  state_->SetWindowTextW(order_.orderId > 0 ? OrderStatusText(order_.savedStatus) : "");
  for (QWidget* w : std::initializer_list<QWidget*>{customer_, date_, rate_, deposit_, account_,
                                                    remark_, sendAddr_})
    w->setEnabled(!readOnly);
  extend_->SetReadOnly(readOnly);
  panel_->SetReadOnly(readOnly);
  BILLEDIT_SetReadOnly(grid_, readOnly);
  toolbar_->SetItemEnable(kCmdSave, !readOnly);
  // Saving as a draft is allowed only for new or draft orders, and delivery only for saved orders
  // that are not closed.
  const bool draftable = order_.orderId == 0 || order_.savedStatus == kOrderDraft;
  toolbar_->SetItemEnable(kCmdDraft, !readOnly && draftable);
  toolbar_->SetItemEnable(kCmdDeliver, order_.orderId > 0 && !readOnly);
}

std::string COrderEditDlg::BillCodeText() const { return code_->GetWindowTextW(); }
std::string COrderEditDlg::StateText() const { return state_->GetWindowTextW(); }
std::string COrderEditDlg::TotalsText() const { return totals_->GetWindowTextW(); }

void COrderEditDlg::MarkDirty() {
  if (loading_ || ReadOnly()) return;
  dirty_ = true;
}

// ---- Lines ----

bool COrderEditDlg::CommitLine(const SaleDraftLine& line, int index) {
  if (ReadOnly()) return false;
  auto& lines = order_.bill.lines;
  // An index in range replaces that line; any other index, such as -1, appends. With 3 lines and
  // index -1, the new line becomes row 3 and is selected.
  if (index >= 0 && index < static_cast<int>(lines.size())) {
    lines[index] = line;
  } else {
    lines.push_back(line);
  }
  ShowLines();
  BILLEDIT_SetCurRow(grid_, index >= 0 ? index : static_cast<int>(lines.size()) - 1);
  MarkDirty();
  return true;
}

bool COrderEditDlg::ShowLineInPanel(int index) {
  if (index < 0 || index >= static_cast<int>(order_.bill.lines.size())) return false;
  panel_->EditLine(order_.bill.lines[index], index);
  BILLEDIT_SetCurRow(grid_, index);
  return true;
}

void COrderEditDlg::OnCellChanged(int row, int col) {
  auto& lines = order_.bill.lines;
  if (row < 0 || row >= static_cast<int>(lines.size()) || ReadOnly()) return;
  std::string tip;
  // Parses the cell text into the line. On failure the grid is redrawn, restoring the cell from
  // the unchanged line.
  if (!CSaleBillDlg::EditLineCell(lines[row], col, BILLEDIT_GetCtrlVal(grid_, row, col), tip)) {
    CustWnd::Tip(tip, BILLEDIT_GetWindow(grid_));
    ShowLines();
    return;
  }
  // A remark edit keeps the grid as typed; other columns redraw so derived cells and totals
  // follow.
  if (col != CSaleBillDlg::kColRemark) ShowLines();
  MarkDirty();
}

void COrderEditDlg::DeleteLine(int row) {
  auto& lines = order_.bill.lines;
  if (ReadOnly() || row < 0 || row >= static_cast<int>(lines.size())) return;
  // Lines with any delivered quantity (beyond a 1e-9 tolerance) cannot be removed.
  if (row < static_cast<int>(order_.delivered.size()) && std::fabs(order_.delivered[row]) > 1e-9) {
    CustWnd::Tip("该行货品已经发货，不能删除！", BILLEDIT_GetWindow(grid_));
    return;
  }
  // Only an answer of 1 (yes) goes on; the default is no.
  if (ShowMessageBox("您确认要删除该行数据吗？", VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, this) != 1)
    return;
  lines.erase(lines.begin() + row);
  // `delivered` is erased at the same row so it stays aligned with `lines`.
  if (row < static_cast<int>(order_.delivered.size()))
    order_.delivered.erase(order_.delivered.begin() + row);
  ShowLines();
  MarkDirty();
}

// ---- Orders ----

bool COrderEditDlg::NewOrder() {
  // Asks only when there are unsaved lines. Declining discards them; a failed save keeps the
  // current order.
  if (dirty_ && !order_.bill.lines.empty() && CustWnd::Ask("订单未保存，是否先保存？", this) &&
      !SaveOrder())
    return false;
  order_ = NewSaleOrder();
  dirty_ = false;
  ShowHeader();
  ShowLines();
  ShowState();
  panel_->NewLine();
  customer_->Combo()->setFocus();
  return true;
}

bool COrderEditDlg::LoadOrder(int64_t orderId) {
  SaleOrder o;
  std::string msg;
  // On failure the order shown and its dirty flag stay as they were.
  if (!LoadSaleOrder(orderId, o, msg)) {
    CustWnd::Tip(msg, toolbar_);
    return false;
  }
  order_ = std::move(o);
  dirty_ = false;
  ShowHeader();
  ShowLines();
  ShowState();
  panel_->NewLine();
  return true;
}

bool COrderEditDlg::SaveOrder(bool draft) {
  if (ReadOnly()) {
    CustWnd::Tip("订单已关闭，不能修改！", toolbar_);
    return false;
  }
  if (!GatherHeader()) return false;
  // Works on a copy, so a failed save leaves `order_` and its status untouched.
  SaleOrder o = order_;
  // A draft save forces draft status; a normal save moves a new or draft order to delivering and
  // keeps any other status.
  if (draft)
    o.status = kOrderDraft;
  else if (o.orderId == 0 || o.savedStatus == kOrderDraft)
    o.status = kOrderDelivering;
  OrderSaveResult r;
  if (!SaveSaleOrder(o, r)) {
    // The failing field picks where the tip appears; an unknown field gets a warning box instead.
    QWidget* at = r.field == OrderSaveResult::kCustomer  ? static_cast<QWidget*>(customer_)
                  : r.field == OrderSaveResult::kDeposit ? static_cast<QWidget*>(deposit_)
                  : r.field == OrderSaveResult::kLines   ? panel_->CodeEdit()
                                                         : nullptr;
    if (at)
      CustWnd::Tip(r.msg, at);
    else
      CustWnd::Say(r.msg, this, VEK_ICON_WARNING);
    return false;
  }
  CustWnd::Tip(r.msg, toolbar_);
  dirty_ = false;
  // Reloading shows the stored code, status and delivered quantities.
  LoadOrder(r.orderId);
  HostCommand(105, "FKHDDLB01");
  return true;
}

bool COrderEditDlg::StepOrder(bool next) {
  if (dirty_ && CustWnd::Ask("订单未保存，是否先保存？", this) && !SaveOrder()) return false;
  // An unsaved order has no code, so a fixed value is passed as the starting point instead.
  const std::string from = order_.billCode.empty() ? std::string("\xff\xff") : order_.billCode;
  const int64_t id = NeighbourSaleOrder(from, next);
  if (id <= 0) {
    CustWnd::Tip("没有了！", toolbar_);
    return false;
  }
  return LoadOrder(id);
}

bool COrderEditDlg::Deliver() {
  // A new or changed order must be saved before delivery; declining or a failed save cancels.
  if (order_.orderId == 0 || dirty_) {
    if (!CustWnd::Ask("订单未保存，是否先保存？", this) || !SaveOrder()) return false;
  }
  // For a single order this refuses draft and closed orders.
  const std::string why = CheckDeliverable({order_.orderId});
  if (!why.empty()) {
    CustWnd::Say(why, this, VEK_ICON_WARNING);
    return false;
  }
  std::vector<OrderLineToDeliver> lines;
  SaleDraft d;
  std::string msg;
  // `DeliveryDraft` fails when nothing is left to deliver, e.g. on a fully delivered order; either
  // failure shows its msg.
  if (!LinesToDeliver({order_.orderId}, {}, lines, msg) || !DeliveryDraft(lines, d, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  // The sale bill opens unsaved in the editor, where its save checks each line against what the
  // order still lacks.
  return OpenSaleEditorWith(this, d);
}

// ---- Commands ----

int COrderEditDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                             const VekCmdArg&) {
  // Commands that arrive before `OnInitDialog` has built the grid are ignored.
  if (!grid_) return 0;
  if (nCmd == 101) {
    // Accepts digits and dots only, at least 1. "25" loads order 25, "2.7" loads 2 after
    // truncation, and "-3" or "abc" are ignored.
    const std::string text = CUtil::Trim(p2.IsValue() ? std::to_string(p2.Value()) : p2.Text());
    const double id = CUtil::ToDouble(text);
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos || id < 1) return 0;
    // Declining to save discards the unsaved changes before the other order loads.
    if (dirty_ && CustWnd::Ask("订单未保存，是否先保存？", this) && !SaveOrder()) return 0;
    LoadOrder(static_cast<int64_t>(id));
  } else if (nCmd == 105) {
    CVekGetSelData::ClearCustList();
    const std::string typed = customer_->GetWindowTextW();
    LoadPickLists();
    // Puts back what the user had typed, which reloading the pick lists may replace.
    customer_->SetWindowTextW(typed);
    // The shown order is reloaded only when saved and unchanged, so unsaved edits are kept.
    if (order_.orderId > 0 && !dirty_) LoadOrder(order_.orderId);
  }
  return 0;
}

// Reached from both the tool bar and the F-key bindings. Return values are dropped because each
// action shows its own tip or message.
void COrderEditDlg::OnToolCommand(int id) {
  switch (id) {
    case kCmdNew:
      NewOrder();
      break;
    case kCmdSave:
      SaveOrder(false);
      break;
    case kCmdDraft:
      SaveOrder(true);
      break;
    case kCmdDeliver:
      Deliver();
      break;
    case kCmdList:
      HostCommand(100, "FKHDDLB01");
      break;
    case kCmdPrev:
      StepOrder(false);
      break;
    case kCmdNext:
      StepOrder(true);
      break;
    default:
      break;
  }
}

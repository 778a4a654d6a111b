/*
 * Edits one sale bill, or in consignment mode a consignment bill, held as a SaleDraft in draft_.
 * Header widgets are copied into draft_ by GatherHeader and written back by ShowHeader. Lines are
 * shown in the grid from LineCells and changed either in a grid cell (EditLineCell) or in the line
 * panel (CommitLine); each change redraws the whole grid and totals. MarkDirty keeps every edit,
 * so OfferKeptDraft can offer it again when the dialog next opens. loading_ mutes the change
 * handlers while widgets are filled from draft_, and ShowState locks every editor when the draft
 * is read-only.
 */
#include "sales/sale_bill_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "platform/message.h"
#include "sales/sale_editor_actions.h"
#include "sales/vek_bill_edit_dlg.h"
#include "sales/wipe_zero.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/bill_extend_wnd.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/menu_mgr.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CSaleBillDlg);
VEK_REGISTER_FUNC_WINDOW(CDelegateBillDlg);

using namespace CCustomerBLL;

namespace {

// Fixed decimals through CUtil::GetFormatString; MoneyStr is the same with two decimals.
std::string Num(double v, int decimals) { return CUtil::GetFormatString(v, decimals); }
std::string MoneyStr(double v) { return CUtil::GetFormatString(v, 2); }
// At least the configured decimals, more when the value has them (a weighed quantity).
std::string Exact(double v, int decimals) {
  // The value is formatted at the configured decimals and read back. For example, 2.5 at two
  // decimals gives "2.50", which reads back as 2.5 and is kept. 1.255 gives a string that no
  // longer equals the value, so the eight-decimal form is used instead.
  const std::string shown = Num(v, decimals);
  if (std::fabs(CUtil::ToDouble(shown) - v) < 1e-9) return shown;
  return CUtil::GetFormatString(v, 8, 1);
}
std::string Price(double v) { return Exact(v, CUtil::GetPriceDecimalDot()); }
std::string Count(double v) { return Exact(v, CUtil::GetCountDecimalDot()); }

// True only when the memory value _VEKSOFTVER is "OKT"; the toolbar then uses the delivery
// captions for audit and unaudit.
bool Optical() { return CUtil::GetMemoryValue("_VEKSOFTVER") == "OKT"; }

// A file the user picks through the interaction object (tests script the dialog).
std::string PickFile(QWidget* owner, bool save, const std::string& name, const char* filter,
                     const std::string& suggested) {
  // Returns "" when the user cancels or picks nothing, and every caller takes "" as "do nothing".
  QFileDialog dlg(owner);
  dlg.setWindowTitle(QString::fromUtf8(save ? "保存文件" : "选择文件"));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setNameFilter(QString::fromUtf8(filter));
  dlg.setDirectory(ToQ(CUtil::GetCurrentPath()));
  if (!suggested.empty()) dlg.selectFile(ToQ(suggested));
  if (RunModalDialog(dlg, name) != QDialog::Accepted) return "";
  const QStringList files = dlg.selectedFiles();
  return files.isEmpty() ? std::string() : FromQ(files.front());
}

}  // namespace

// The order here must match the cells from LineCells and the kCol* indexes used by EditLineCell.
// The third field is true only for quantity, price, rate and remark, the four columns EditLineCell
// accepts. The width-0 columns carry ids and flags of the line rather than text for the user.
std::vector<BillEditColumn> CSaleBillDlg::LineColumns() {
  return {{"行号", 40, false, 2},      {"货品", 200, false, 0},    {"数量", 70, true, 1},
          {"操作", 44, false, 2},      {"基本数量", 70, false, 1}, {"换算率", 56, false, 1},
          {"基本单价", 70, false, 1},  {"单价", 70, true, 1},      {"折后价", 120, false, 1},
          {"折扣率", 64, true, 1},     {"金额", 80, false, 1},     {"备注", 120, true, 0},
          {"成本价", 64, false, 1},    {"提成", 56, false, 1},     {"串号标志", 0, false, 0},
          {"串号", 120, false, 0},     {"ItemID", 0, false, 0},    {"ProdID", 0, false, 0},
          {"RowID", 0, false, 0},      {"DeductCnt", 0, false, 0}, {"FileKeyIn", 0, false, 0}};
}

// Builds the 21 cells of one row in LineColumns order from the line and its draft facts. index is
// 0-based, but the row number shown starts at 1.
std::vector<std::string> CSaleBillDlg::LineCells(const SaleDraftLine& l, int index) {
  const SaleBillLine& b = l.line;
  // The rate is stored as a fraction and shown as a percent: 0.9 becomes 90, shown as "90.00%".
  const double rate = b.saleDiscountRate * 100;
  // At 100% only the discounted price is shown. Otherwise both prices are shown, so a rate of 0.9
  // with prices 9 and 10 at two price decimals shows "折：9.00 原：10.00".
  const std::string disc = std::fabs(rate - 100) < 1e-9
                               ? Price(b.saleDiscountPrice)
                               : "折：" + Price(b.saleDiscountPrice) + " 原：" + Price(b.saleShowPrice);
  std::string product = l.prodCode + " " + b.saleContent;
  if (!b.saleProperty.empty()) product += " " + b.saleProperty;
  // Card lines add their summary only when a card number is set.
  if (l.isCard && !l.cardNo.empty()) product += " " + LineSummaryText(l);
  return {std::to_string(index + 1),
          product,
          Count(b.saleShowCount),
          "修改",
          Count(b.saleCount),
          Num(b.coefficient, 2),
          Price(b.salePrice),
          Price(b.saleShowPrice),
          disc,
          Num(rate, 2) + "%",
          MoneyStr(b.saleAmount),
          b.remark,
          Price(l.costPrice),
          MoneyStr(b.bonus),
          std::to_string(l.isImei ? 1 : 0),
          b.prodSno,
          b.saleItemId,
          b.saleCode,
          b.rowId,
          Count(b.deductCount),
          l.batchKey};
}

// A remark is stored as typed, with nothing to recalculate. A number is parsed first, then
// RecalcLine derives the line's other values from the shown count, shown price and rate. On false,
// tip holds the reason and the line is unchanged.
bool CSaleBillDlg::EditLineCell(SaleDraftLine& l, int col, std::string text, std::string& tip) {
  if (col == kColRemark) {
    l.line.remark = text;
    return true;
  }
  const char* what = col == kColCount ? "数量" : col == kColPrice ? "单价" : "折扣率";
  // A serial-numbered line refuses a typed count; the tip sends the user to the 修改 action, which
  // opens the line in the panel.
  if (col == kColCount && l.isImei) {
    tip = "该行货品有串号，不能直接修改数量，请点“修改”操作！";
    return false;
  }
  // Drops a trailing "%" so the shown "90.00%" or a typed "85%" parses.
  if (col == kColRate && !text.empty() && text.back() == '%') text.pop_back();
  double v = 0;
  if (!ParseCellNumber(text, what, v, tip)) return false;
  if (col == kColCount) l.line.saleShowCount = v;
  if (col == kColPrice) l.line.saleShowPrice = v;
  // A typed percent is stored as a fraction: "85" becomes 0.85.
  if (col == kColRate) l.line.saleDiscountRate = v / 100;
  RecalcLine(l);
  return true;
}

// The mode decides both constructor arguments of the base dialog and the caption; mode_ is read by
// IsConsignMode everywhere else.
CSaleBillDlg::CSaleBillDlg(int mode)
    : CPluginDlg(mode == kModeConsign ? 2016 : 2014, mode == kModeConsign ? "代销单" : "销售单"),
      mode_(mode) {}

// An unsaved edit is already kept (every change keeps it).
CSaleBillDlg::~CSaleBillDlg() = default;

// The argument is ignored: this class is always the consignment form.
CDelegateBillDlg::CDelegateBillDlg(int) : CSaleBillDlg(kModeConsign) {}

bool CSaleBillDlg::OnInitDialog() {
  // The widgets are stacked top to bottom: toolbar, header form, extension row, line panel, grid
  // and totals.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  toolbar_ = new CVekToolBar(this);
  BuildToolBar();
  layout->addWidget(toolbar_);
  auto* form = new QGridLayout;
  BuildHeader(form);
  layout->addLayout(form);
  extend_ = new CBillExtendWnd(this);
  extend_->setMinimumHeight(128);
  extend_->setMaximumHeight(150);
  auto* more = new QPushButton(QString::fromUtf8("点击输入更多单据信息"), this);
  more->setFlat(true);
  more->setStyleSheet("QPushButton{color:#1a5fb4;text-decoration:underline;}");
  connect(more, &QPushButton::clicked, this, [this] { EditAllExtendFields(); });
  auto* extRow = new QHBoxLayout;
  extRow->addWidget(extend_, 1);
  extRow->addWidget(more, 0, Qt::AlignTop);
  layout->addLayout(extRow);
  panel_ = new CVekBillEditDLg(this);
  // The panel reads the bill through this function. Gathering first lets it see the header as
  // currently shown, not as last gathered.
  panel_->bill = [this]() -> const SaleDraft& {
    GatherHeader();
    return draft_;
  };
  // Panel commits and steps go back through this dialog, so draft_ stays the one copy of the
  // lines.
  panel_->onCommit = [this](const SaleDraftLine& l, int index) { return CommitLine(l, index); };
  panel_->onStep = [this](int index) { return ShowLineInPanel(index); };
  layout->addWidget(panel_);
  BuildGrid();
  layout->addWidget(BILLEDIT_GetWindow(grid_), 1);
  totals_ = new CVekStatic(this);
  totals_->setStyleSheet("QLabel{font-weight:bold;}");
  layout->addWidget(totals_);
  // The keys also work where no host forwards them: each goes the one way the host's
  // messages go.
  for (int fn : {2, 4, 5, 6, 8, 9, 11, 12}) {
    // fn 2 maps to F2, and so on. The set {2,4,5,6,8,9,11,12} is the same set of keys bound with
    // BindKey below, and the shortcut builds the same WM_KEYDOWN message the host would send.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1 + fn - 1), this);
    // Fires only while focus is inside this dialog, so two open bill windows do not take each
    // other's keys.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this, fn] {
      MSG msg;
      msg.message = WM_KEYDOWN;
      msg.wParam = static_cast<WPARAM>(VK_F1 + fn - 1);
      PreTranslateMessage(&msg);
    });
  }
  resize(1180, 720);
  LoadPickLists();
  // A fresh draft is shown first; OfferKeptDraft may then replace it. It needs the widgets and
  // pick lists built above because it calls ShowHeader.
  draft_ = NewSaleDraft(IsConsignMode());
  ShowHeader();
  ShowLines();
  ShowState();
  OfferKeptDraft();
  BindKey(VK_F1 + 1, [this] { OnToolCommand(kCmdNew); });
  BindKey(VK_F1 + 3, [this] { customer_->Combo()->setFocus(); });
  // F5 shows the panel and commits the line being entered in it.
  BindKey(VK_F1 + 4, [this] {
    panel_->show();
    panel_->Commit();
  });
  BindKey(VK_F1 + 5, [this] {
    // Selecting all lets a typed amount replace the shown one.
    received_->setFocus();
    received_->selectAll();
  });
  BindKey(VK_F1 + 7, [this] { OnToolCommand(kCmdSave); });
  BindKey(VK_F1 + 8, [this] { OnToolCommand(kCmdPrint); });
  BindKey(VK_F1 + 10, [this] { OnToolCommand(kCmdPrev); });
  BindKey(VK_F1 + 11, [this] { OnToolCommand(kCmdNext); });
  return true;
}

void CSaleBillDlg::BuildToolBar() {
  toolbar_->AddItem(kCmdNew, "新单据 F2");
  toolbar_->AddItem(kCmdSave, "保存 F8");
  toolbar_->AddItem(kCmdPrint, "打印 F9");
  toolbar_->AddItem(0, "");
  // The consigned-goods button exists only in consignment mode; ShowState checks HasItem before
  // enabling it.
  if (IsConsignMode()) toolbar_->AddItem(kCmdConsigned, "代销货品", "", "选择代销货品");
  toolbar_->AddItem(kCmdImport, "导入", "", "导入单据明细");
  toolbar_->AddItem(kCmdScan, "扫条码");
  toolbar_->AddItem(kCmdMobile, "手机订货", "", "读取在手机版上记的销售单");
  toolbar_->AddItem(kCmdSizes, "尺码", "", "选择尺码");
  toolbar_->AddItem(kCmdRefreshPrice, "配送价", "", "刷新配送价");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdAudit, Optical() ? "交货" : "审核销售单");
  toolbar_->AddItem(kCmdUnaudit, Optical() ? "反交货" : "反审核销售单");
  toolbar_->AddItem(kCmdExpress, "快递单", "", "打印快递单");
  toolbar_->AddItem(kCmdLabels, "货品条码", "", "打印货品条码");
  toolbar_->AddItem(kCmdSerials, "导出串号");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdPrev, "上一单 F11");
  toolbar_->AddItem(kCmdNext, "下一单 F12");
  toolbar_->AddItem(kCmdList, "销售列表", "", "查看历史销售列表");
  toolbar_->AddItem(kCmdSettings, "设置", "", "设置销售单扩展属性");
  // Audit buttons are hidden, not removed, unless the client ini SALEBILLAUDIT is "1"; ShowState
  // still sets their enabled state.
  const bool audits = CUtil::GetVekClientINIVal("SYSCONFIG", "SALEBILLAUDIT", "0") == "1";
  toolbar_->SetItemVisible(kCmdAudit, audits);
  toolbar_->SetItemVisible(kCmdUnaudit, audits);
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
}

void CSaleBillDlg::BuildHeader(QGridLayout* form) {
  auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  code_ = new CVekStatic(this);
  state_ = new CVekStatic(this);
  state_->setStyleSheet("QLabel{color:#c01c28;font-weight:bold;}");
  customer_ = new CVekSelectWnd(this);
  date_ = new CVekDateTime(this);
  salesman_ = new CVekSelectWnd(this);
  warehouse_ = new CVekSelectWnd(this);
  billKind_ = new CVekSelectWnd(this);
  rate_ = new CVekEdit(this);
  copies_ = new CVekEdit(this);
  received_ = new CVekEdit(this);
  account_ = new CVekSelectWnd(this);
  balance_ = new CVekEdit(this);
  balanceInfo_ = new CVekStatic(this);
  currency_ = new CVekSelectWnd(this);
  card_ = new CVekEdit(this);
  card_->SetTipText("会员卡号");
  remark_ = new CVekEdit(this);
  sendAddr_ = new CVekEdit(this);
  splitInfo_ = new QLabel(this);
  auto* editCust = new QPushButton(QString::fromUtf8("资料"), this);
  editCust->setToolTip(QString::fromUtf8("修改客户资料"));
  connect(editCust, &QPushButton::clicked, this, [this] { EditCustomer(); });
  auto* split = new QPushButton(QString::fromUtf8("多账户"), this);
  connect(split, &QPushButton::clicked, this, [this] { SplitPayments(); });

  int r = 0;
  form->addWidget(label("单号"), r, 0);
  form->addWidget(code_, r, 1);
  form->addWidget(label("日期"), r, 2);
  form->addWidget(date_, r, 3);
  form->addWidget(label("客户 F4"), r, 4);
  auto* cust = new QHBoxLayout;
  cust->addWidget(customer_, 1);
  cust->addWidget(editCust);
  form->addLayout(cust, r, 5);
  form->addWidget(label("会员卡"), r, 6);
  form->addWidget(card_, r, 7);
  form->addWidget(state_, r, 8);
  ++r;
  form->addWidget(label("销售员"), r, 0);
  form->addWidget(salesman_, r, 1);
  form->addWidget(label("仓库"), r, 2);
  form->addWidget(warehouse_, r, 3);
  form->addWidget(label("折扣率%"), r, 4);
  form->addWidget(rate_, r, 5);
  // One grid cell holds the bill kind in consignment mode and the copy count otherwise. The other
  // widget is hidden but still read by GatherHeader.
  form->addWidget(label(IsConsignMode() ? "单据类型" : "付数"), r, 6);
  form->addWidget(IsConsignMode() ? static_cast<QWidget*>(billKind_) : copies_, r, 7);
  (IsConsignMode() ? static_cast<QWidget*>(copies_) : billKind_)->hide();
  ++r;
  form->addWidget(label("实收金额 F6"), r, 0);
  form->addWidget(received_, r, 1);
  form->addWidget(label("收款账户"), r, 2);
  auto* acc = new QHBoxLayout;
  acc->addWidget(account_, 1);
  acc->addWidget(split);
  acc->addWidget(splitInfo_);
  form->addLayout(acc, r, 3);
  form->addWidget(label("扣客户余额"), r, 4);
  form->addWidget(balance_, r, 5);
  form->addWidget(balanceInfo_, r, 6);
  // The currency picker is placed only when MULTICURRENCY is "1". GatherHeader writes CurName only
  // while the picker is visible.
  const bool multiCurrency = CVekDataCommon::GetSysSetting(Db(), "MULTICURRENCY", "0") == "1";
  if (multiCurrency) {
    form->addWidget(label("币种"), r, 7);
    form->addWidget(currency_, r, 8);
  } else {
    currency_->hide();
  }
  ++r;
  form->addWidget(label("备注"), r, 0);
  form->addWidget(remark_, r, 1, 1, 3);
  form->addWidget(label("送货地址"), r, 4);
  form->addWidget(sendAddr_, r, 5, 1, 3);
  for (int c : {1, 3, 5, 7}) form->setColumnStretch(c, 1);

  // A picked customer refreshes the prepaid balance shown and marks the bill changed, except while
  // ShowHeader is filling the widgets.
  customer_->onSelChange = [this](int) {
    if (loading_) return;
    UpdateBalanceLabel();
    MarkDirty();
  };
  // Typed text only refreshes the balance label; the bill is marked changed when a list entry is
  // picked.
  connect(customer_->Combo(), &QComboBox::editTextChanged, this, [this](const QString&) {
    if (!loading_) UpdateBalanceLabel();
  });
  date_->onChange = [this] { MarkDirty(); };
  // A field left without a change changes nothing.
  for (CVekEdit* e : {rate_, copies_, balance_, remark_, sendAddr_, card_, received_}) {
    connect(e, &QLineEdit::textEdited, this, [this, e](const QString&) {
      // receivedTyped_ makes the received amount the user's own, so ShowTotals stops replacing it
      // with the amount due.
      headerTyped_ = true;
      if (e == received_) receivedTyped_ = true;
    });
    connect(e, &QLineEdit::editingFinished, this, [this] {
      if (loading_ || !headerTyped_) return;
      // The flag is cleared before gathering, so a second editingFinished for the same edit does
      // nothing.
      headerTyped_ = false;
      GatherHeader();
      ShowTotals();
      MarkDirty();
    });
  }
  // Enter moves along the header: rate, then kind or copies, then received, then balance, then the
  // panel's product code; the card field goes to the salesman.
  rate_->onEnter = [this] {
    if (IsConsignMode())
      billKind_->Combo()->setFocus();
    else
      copies_->setFocus();
  };
  copies_->onEnter = [this] { received_->setFocus(); };
  received_->onEnter = [this] { balance_->setFocus(); };
  balance_->onEnter = [this] { panel_->CodeEdit()->setFocus(); };
  card_->onEnter = [this] { salesman_->Combo()->setFocus(); };
  // The kind decides the title and which money fields are enabled, so ShowState runs again.
  billKind_->onSelChange = [this](int) {
    if (loading_) return;
    GatherHeader();
    ShowState();
    MarkDirty();
  };
}

void CSaleBillDlg::BuildGrid() {
  // The grid handle is used for every row, cell and status call; OnCommand treats a null grid_ as
  // "not yet built".
  grid_ = BILLEDIT_CreateBillEidt(this, 3001);
  BILLEDIT_SetListArr(grid_, LineColumns());
  // A double click on a row opens that line in the panel; a row below -1 is ignored.
  BILLEDIT_SetCallback(grid_, [this](int event, int row, int col) {
    if (event == BILLEDIT_CELLCHANGED) OnCellChanged(row, col);
    if (event == BILLEDIT_DBLCLICK && row >= 0) ShowLineInPanel(row);
  });
  QWidget* w = BILLEDIT_GetWindow(grid_);
  // The context menu is attached only when the grid's window contains a QTableWidget; otherwise
  // there is no menu.
  if (auto* table = w->findChild<QTableWidget*>()) {
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& at) {
      // rowAt gives -1 below the last row; OnLineMenu then allows only the insert.
      const int row = table->rowAt(at.y());
      const int id = CMenuMgr::GetInstance()->TrackPopupMenu(
          {{kLineInsert, "插入空白行"}, {kLineEdit, "修改当前行"}, {kLineDelete, "删除当前行"},
           {kLineClear, "清空当前行"}},
          table->viewport()->mapToGlobal(at), this);
      // An id of 0 means the menu was dismissed.
      if (id) OnLineMenu(id, row);
    });
    // The 操作 column shows "修改" in every row; clicking it opens that line.
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int col) {
      if (col == kColAction) ShowLineInPanel(row);
    });
  }
}

void CSaleBillDlg::LoadPickLists() {
  std::vector<std::string> rows;
  CVekGetSelData::GetCustList(Db().Db(), rows);
  customer_->SetListData(rows);
  rows.clear();
  // Only users whose Position is 销售员 are offered as salesmen.
  CVekGetSelData::GetUser(Db().Db(), rows, {" And Position=?", {"销售员"}});
  salesman_->SetListData(rows);
  rows.clear();
  CVekGetSelData::GetAccountList(Db().Db(), rows, {" And Status=0", {}});
  account_->SetListData(rows);
  // The default warehouse always comes first, ahead of the names read below.
  std::vector<std::string> stores{CCustomerBLL::kDefaultWarehouse};
  try {
    // The warehouses of the latest bills (a name can also be typed).
    CDbQuery q = Db().ExecQuery(
        "select distinct Text5 from (select Text5 from T_BillExtend order by ID desc limit 2000) "
        "where Text5<>'' order by Text5 limit 50",
        {});
    for (; !q.eof(); q.nextRow()) stores.push_back(q.getStringField(0));
    rows.clear();
    CDbQuery c = Db().ExecQuery("select CurName from T_Currency order by ID", {});
    for (; !c.eof(); c.nextRow()) rows.push_back(c.getStringField(0));
    currency_->SetListData(rows);
  } catch (const std::exception&) {
    // logged by the adapter; the lists keep what was read
  }
  warehouse_->SetListData(stores);
  // Value|caption pairs. GatherHeader maps "-1" to the no-money bill and any other value to a
  // consignment settlement.
  billKind_->SetListData({"2|代销结算单", "-1|代销发货单"});
}

// ---- Header <-> draft ----

bool CSaleBillDlg::GatherHeader() {
  // Copies every header widget into draft_. It returns false after the first number that does not
  // parse, with a tip on that field, and by then the fields read before it are already copied.
  // Several callers ignore the result and go on with draft_ as gathered.
  draft_.custName = CUtil::Trim(customer_->GetWindowTextW());
  draft_.billDate = date_->GetTimeText();
  // Column 1 of the selected salesman row is the name and column 0 the id. With no list entry
  // selected, the typed text becomes the name.
  draft_.empName = salesman_->GetSelValByIndex(1);
  draft_.empId = CUtil::ToInt(salesman_->GetSelValByIndex(0));
  if (draft_.empName.empty()) draft_.empName = CUtil::Trim(salesman_->GetWindowTextW());
  draft_.warehouse = CUtil::Trim(warehouse_->GetWindowTextW());
  draft_.account = account_->GetSelValByIndex(1);
  draft_.remark = remark_->GetWindowTextW();
  draft_.sendAddr = sendAddr_->GetWindowTextW();
  draft_.cardNo = CUtil::Trim(card_->GetWindowTextW());
  // Only consignment mode sets the bill type from the kind picker; a sale bill keeps the draft's
  // own type.
  if (IsConsignMode()) {
    const std::string kind = billKind_->GetSelValByIndex(0);
    draft_.billType = kind == "-1" ? vek::kSaleBillNoMoney : kSaleBillConsignSettle;
  }
  Json::Value doc;
  // The extension document is replaced only when the window's value parses as a JSON object. Its
  // CurName text field then follows the currency picker.
  if (CJsonHelper::ParseJsonData(extend_->GetExtendValue(), doc) && doc.isObject()) {
    if (currency_->isVisible() && !currency_->GetWindowTextW().empty())
      for (Json::Value& e : doc["Text"])
        if (CJsonHelper::AsText(e, "FieldKey") == "CurName") e["Value"] = currency_->GetWindowTextW();
    draft_.extend = doc;
  }
  const struct {
    CVekEdit* edit;
    const char* what;
  } numbers[] = {{rate_, "折扣率"}, {copies_, "付数"}, {received_, "实收金额"}, {balance_, "扣余额"}};
  double values[4] = {};
  for (int i = 0; i < 4; ++i) {
    std::string tip;
    std::string text = numbers[i].edit->GetWindowTextW();
    // Only the rate accepts a trailing "%".
    if (i == 0 && !text.empty() && text.back() == '%') text.pop_back();
    if (!ParseCellNumber(text, numbers[i].what, values[i], tip)) {
      CustWnd::Tip(tip, numbers[i].edit);
      return false;
    }
  }
  // An empty rate means 100 and an empty copy count means 1.
  draft_.discountRate = rate_->GetWindowTextW().empty() ? 100 : values[0];
  draft_.copies = copies_->GetWindowTextW().empty() ? 1 : static_cast<int>(values[1]);
  draft_.received = RoundMoney(values[2]);
  draft_.balAmount = RoundMoney(values[3]);
  // A no-money bill (代销发货单) carries no money received and no balance drawn, whatever the fields
  // show.
  if (draft_.billType == vek::kSaleBillNoMoney) draft_.received = draft_.balAmount = 0;
  return true;
}

void CSaleBillDlg::ShowHeader() {
  // loading_ keeps the setters below from firing MarkDirty or a regather through their change
  // handlers.
  loading_ = true;
  code_->SetWindowTextW(draft_.billCode.empty() ? "（保存时生成）" : draft_.billCode);
  // A customer or salesman not in its list is shown as plain text rather than left blank.
  if (!customer_->SetSelItemByVal(draft_.custName, 1)) customer_->SetWindowTextW(draft_.custName);
  date_->SetTimeText(draft_.billDate);
  if (!salesman_->SetSelItemByVal(draft_.empName, 1)) salesman_->SetWindowTextW(draft_.empName);
  // An empty warehouse shows the default. The text is set first so that a name missing from the
  // list still shows.
  warehouse_->SetWindowTextW(draft_.warehouse.empty() ? kDefaultWarehouse : draft_.warehouse);
  if (!warehouse_->SetSelItemByVal(draft_.warehouse.empty() ? kDefaultWarehouse : draft_.warehouse))
    warehouse_->SetWindowTextW(draft_.warehouse);
  // The picker value is -1 for a no-money bill and 2 for any other type, including a sale bill,
  // where the picker is hidden.
  billKind_->SetSelItemByVal(std::to_string(draft_.billType == vek::kSaleBillNoMoney ? -1 : 2));
  rate_->SetWindowTextW(Num(draft_.discountRate, 2));
  copies_->SetWindowTextW(std::to_string(draft_.copies));
  received_->SetWindowTextW(MoneyStr(draft_.received));
  // An account not in the list clears the selection.
  if (!account_->SetSelItemByVal(draft_.account, 1)) account_->SetCurSel(-1);
  balance_->SetWindowTextW(MoneyStr(draft_.balAmount));
  card_->SetWindowTextW(draft_.cardNo);
  remark_->SetWindowTextW(draft_.remark);
  sendAddr_->SetWindowTextW(draft_.sendAddr);
  extend_->SetJsonVal(CJsonHelper::JsonValue2CString(draft_.extend));
  // The currency picker follows the CurName extension field.
  for (const Json::Value& e : draft_.extend["Text"])
    if (CJsonHelper::AsText(e, "FieldKey") == "CurName")
      currency_->SetSelItemByVal(CJsonHelper::AsText(e, "Value"));
  splitInfo_->setText(draft_.payments.size() > 1
                          ? QString::fromUtf8("已分") + QString::number(draft_.payments.size()) +
                                QString::fromUtf8("个账户")
                          : QString());
  // A saved bill's received amount counts as typed, so ShowTotals leaves it alone; a new bill's
  // amount follows the amount due.
  receivedTyped_ = draft_.saved;
  headerTyped_ = false;
  loading_ = false;
  UpdateBalanceLabel();
}

void CSaleBillDlg::EditCustomer() {
  const std::string name = CUtil::Trim(customer_->GetWindowTextW());
  // An empty name means the default customer, which cannot be edited.
  if (name.empty() || name == kDefaultCustName) {
    CustWnd::Tip("系统默认客户不能修改！", customer_);
    return;
  }
  // The code is used only when the selected list row's name equals the typed text. A typed name
  // that matches no row has no record yet.
  const std::string code = customer_->GetSelValByIndex(1) == name ? customer_->GetSelValByIndex(0) : "";
  if (code.empty()) {
    CustWnd::Tip("客户[" + name + "]还没有资料，保存单据时自动新增。", customer_);
    return;
  }
  HostCommand(101, "FKHGLXZ01", "Modify", code);
}

void CSaleBillDlg::UpdateBalanceLabel() {
  const std::string name = CUtil::Trim(customer_->GetWindowTextW());
  double prepaid = 0;
  try {
    // An empty name shows the default customer's prepaid amount; a read error shows 0.
    prepaid = CustomerPrepaid(name.empty() ? kDefaultCustName : name);
  } catch (const std::exception&) {
    prepaid = 0;  // logged by the adapter
  }
  balanceInfo_->SetWindowTextW("客户余额：" + MoneyStr(prepaid));
}

void CSaleBillDlg::ShowLines() {
  // The grid is rebuilt from draft_ each time, so row i is always line i. Specification text is
  // added after the rows, and totals are shown last.
  std::vector<std::vector<std::string>> rows;
  rows.reserve(draft_.lines.size());
  for (size_t i = 0; i < draft_.lines.size(); ++i)
    rows.push_back(LineCells(draft_.lines[i], static_cast<int>(i)));
  BILLEDIT_SetAllVal(grid_, rows);
  for (size_t i = 0; i < draft_.lines.size(); ++i)
    if (!draft_.lines[i].line.saleProperty.empty())
      BILLEDIT_ShowSKUVal(grid_, static_cast<int>(i), "规格：" + draft_.lines[i].line.saleProperty);
  ShowTotals();
}

void CSaleBillDlg::ShowTotals() {
  // The line sum is rounded by WipeToZero before the totals are computed.
  const SaleTotals t = ComputeTotals(draft_, WipeToZero(SumLineAmounts(draft_)));
  // With SALERECALL the money received follows the amount due until it is typed.
  if (!draft_.saved && !receivedTyped_ && draft_.billType != vek::kSaleBillNoMoney &&
      CUtil::GetVekClientINIVal("SYSCONFIG", "SALERECALL", "1") == "1") {
    draft_.received = RoundMoney(t.due - draft_.balAmount);
    // The setter runs under loading_ so that writing the field does not count as an edit.
    loading_ = true;
    received_->SetWindowTextW(MoneyStr(draft_.received));
    loading_ = false;
  }
  // The totals are computed again over draft_ because the received amount may have just changed,
  // so the status text matches what is shown.
  const SaleTotals shown = ComputeTotals(draft_, t.billAmount);
  char buf[256];
  std::snprintf(buf, sizeof buf, "%d 件", shown.pieces);
  totals_->SetWindowTextW("合计数量：" + Count(shown.quantity) + "    " + buf +
                          "    单据金额：" + MoneyStr(shown.billAmount) + "    折后金额：" +
                          MoneyStr(shown.discountAmount) + "    应收：" + MoneyStr(shown.due));
  BILLEDIT_SetShowInfo(grid_, StatusLineText(draft_, shown));
}

void CSaleBillDlg::ShowState() {
  // Read-only comes from the draft. It disables every editor below, then the money fields are
  // narrowed by bill type.
  const bool readOnly = draft_.ReadOnly();
  std::string title = IsConsignMode()
                          ? (draft_.billType == vek::kSaleBillNoMoney ? "代销发货单" : "代销结算单")
                          : "销售单";
  if (readOnly) title += "(锁定)";
  setWindowTitle(ToQ(title));
  // Audited takes precedence over locked in the state label.
  state_->SetWindowTextW(draft_.origin.bizStatus == kSaleBizAudited ? "已审核"
                         : readOnly                                 ? "(锁定)"
                                                                    : "");
  for (QWidget* w : std::initializer_list<QWidget*>{customer_, date_, salesman_, warehouse_, rate_,
                                                    copies_, received_, account_, balance_, card_,
                                                    remark_, sendAddr_, currency_, billKind_})
    w->setEnabled(!readOnly);
  // A no-money bill takes no received money or account; a consignment settlement also draws
  // nothing from the customer's balance.
  const bool noMoney = draft_.billType == vek::kSaleBillNoMoney;
  received_->setEnabled(!readOnly && !noMoney);
  account_->setEnabled(!readOnly && !noMoney);
  balance_->setEnabled(!readOnly && !noMoney && !draft_.IsConsignSettle());
  extend_->SetReadOnly(readOnly);
  panel_->SetReadOnly(readOnly);
  BILLEDIT_SetReadOnly(grid_, readOnly);
  toolbar_->SetItemEnable(kCmdSave, !readOnly);
  toolbar_->SetItemEnable(kCmdImport, !readOnly);
  toolbar_->SetItemEnable(kCmdMobile, !readOnly);
  toolbar_->SetItemEnable(kCmdRefreshPrice, !readOnly);
  toolbar_->SetItemEnable(kCmdSizes, !readOnly);
  if (toolbar_->HasItem(kCmdConsigned))
    toolbar_->SetItemEnable(kCmdConsigned, !readOnly && draft_.IsConsignSettle());
  // Audit and unaudit depend only on whether the bill is saved and audited, not on read-only, so a
  // locked bill can still be unaudited.
  toolbar_->SetItemEnable(kCmdAudit, draft_.saved && draft_.origin.bizStatus != kSaleBizAudited);
  toolbar_->SetItemEnable(kCmdUnaudit, draft_.saved && draft_.origin.bizStatus == kSaleBizAudited);
}

// These read back what the widgets show.
std::string CSaleBillDlg::TotalsText() const { return totals_->GetWindowTextW(); }
std::string CSaleBillDlg::StatusText() const { return BILLEDIT_GetShowInfo(grid_); }
std::string CSaleBillDlg::BillCodeText() const { return code_->GetWindowTextW(); }

void CSaleBillDlg::MarkDirty() {
  // Changes made while loading or on a read-only bill are neither marked nor kept. Every other
  // change is written through KeepSaleDraft at once.
  if (loading_ || draft_.ReadOnly()) return;
  dirty_ = true;
  KeepSaleDraft(draft_);
}

// ---- Lines ----

bool CSaleBillDlg::CommitLine(const SaleDraftLine& line, int index) {
  // An index inside the lines replaces that line; any other index, such as -1 for a new line,
  // appends it.
  if (draft_.ReadOnly()) return false;
  if (index >= 0 && index < static_cast<int>(draft_.lines.size())) {
    draft_.lines[index] = line;
  } else {
    draft_.lines.push_back(line);
  }
  ShowLines();
  // The grid's current row follows the committed line, or the last row after an append.
  BILLEDIT_SetCurRow(grid_, index >= 0 ? index : static_cast<int>(draft_.lines.size()) - 1);
  MarkDirty();
  return true;
}

bool CSaleBillDlg::ShowLineInPanel(int index) {
  // Returns false past either end, which ends the panel's stepping through lines.
  if (index < 0 || index >= static_cast<int>(draft_.lines.size())) return false;
  panel_->show();
  panel_->EditLine(draft_.lines[index], index);
  BILLEDIT_SetCurRow(grid_, index);
  return true;
}

void CSaleBillDlg::AddLines(const std::vector<SaleDraftLine>& lines) {
  // An empty list changes nothing and does not mark the bill changed.
  if (lines.empty()) return;
  draft_.lines.insert(draft_.lines.end(), lines.begin(), lines.end());
  ShowLines();
  MarkDirty();
}

void CSaleBillDlg::OnCellChanged(int row, int col) {
  // Rows outside the lines, and any edit of a read-only bill, are ignored.
  if (row < 0 || row >= static_cast<int>(draft_.lines.size()) || draft_.ReadOnly()) return;
  std::string tip;
  if (!EditLineCell(draft_.lines[row], col, BILLEDIT_GetCtrlVal(grid_, row, col), tip)) {
    CustWnd::Tip(tip, BILLEDIT_GetWindow(grid_));
    // The cell is redrawn because it still holds the refused text.
    ShowLines();  // the cell shows its old value again
    return;
  }
  // A remark changes no other value, so the grid is not redrawn for it.
  if (col != kColRemark) ShowLines();
  MarkDirty();
}

void CSaleBillDlg::OnLineMenu(int id, int row) {
  if (draft_.ReadOnly()) return;
  const int count = static_cast<int>(draft_.lines.size());
  if (id == kLineInsert) {
    // A blank line is entered in the panel; it goes in where the menu was opened.
    panel_->show();
    panel_->NewLine();
    return;
  }
  // Every action but insert needs a row under the menu.
  if (row < 0 || row >= count) {
    CustWnd::Tip("请先选择一行！", BILLEDIT_GetWindow(grid_));
    return;
  }
  switch (id) {
    case kLineEdit:
      ShowLineInPanel(row);
      break;
    case kLineDelete:
      if (!CustWnd::AskDestructive("您确认要删除该行数据吗？", this)) return;
      draft_.lines.erase(draft_.lines.begin() + row);
      ShowLines();
      MarkDirty();
      break;
    case kLineClear: {
      SaleDraftLine& l = draft_.lines[row];
      // Clearing keeps the line but sets its count to 0 and drops its remark and serial numbers;
      // RecalcLine then zeroes what follows from the count.
      l.line.saleShowCount = 0;
      l.line.remark.clear();
      l.line.prodSno.clear();
      RecalcLine(l);
      ShowLines();
      MarkDirty();
      break;
    }
    default:
      break;
  }
}

// ---- Bills ----

bool CSaleBillDlg::NewBill() {
  // The save question comes only for a changed bill with lines. An answer of 1 saves, and if that
  // save fails the current bill stays.
  if (dirty_ && !draft_.lines.empty()) {
    const int answer = ShowMessageBox("单据是否保存？", VEK_ICON_QUESTION, VEK_BTN_YESNO, this);
    if (answer == 1 && !SaveBill()) return false;
  }
  // The kept copy goes under the bill's code, or under "NEW" for a bill never saved.
  if (!draft_.billCode.empty() || draft_.saleId == 0) DropKeptSaleDraft(draft_.billCode.empty() ? "NEW" : draft_.billCode);
  draft_ = NewSaleDraft(IsConsignMode());
  dirty_ = false;
  ShowHeader();
  ShowLines();
  ShowState();
  // The panel opens ready for the first line of the new bill.
  panel_->show();
  panel_->NewLine();
  return true;
}

bool CSaleBillDlg::StartFrom(const SaleDraft& d) {
  if (dirty_ && !draft_.lines.empty() && CustWnd::Ask("单据未保存，是否先保存？", this) && !SaveBill())
    return false;
  // The given draft becomes a new bill: no id, no code, not saved. MarkDirty keeps it straight
  // away, although no field was touched.
  draft_ = d;
  draft_.saleId = 0;
  draft_.saved = false;
  draft_.billCode.clear();
  dirty_ = false;
  ShowHeader();
  ShowLines();
  ShowState();
  MarkDirty();
  panel_->NewLine();
  return true;
}

bool CSaleBillDlg::LoadBill(int64_t saleId) {
  SaleDraft d;
  std::string msg;
  // On failure the tip shows and the current draft stays as it was.
  if (!LoadSaleDraft(saleId, d, msg)) {
    CustWnd::Tip(msg, this);
    return false;
  }
  draft_ = std::move(d);
  dirty_ = false;
  ShowHeader();
  ShowLines();
  ShowState();
  panel_->NewLine();
  return true;
}

bool CSaleBillDlg::StepBill(bool next) {
  // Here a changed bill is offered for saving even with no lines, unlike NewBill.
  if (dirty_ && CustWnd::Ask("单据未保存，是否先保存？", this) && !SaveBill()) return false;
  // A new bill stands after every saved one.
  const std::string from = draft_.billCode.empty() ? std::string("\xff\xff") : draft_.billCode;
  const int64_t id = NeighbourSaleBill(from, next);
  // An id of 0 or less means there is no bill in that direction.
  if (id <= 0) {
    CustWnd::Tip("没有了！", toolbar_);
    return false;
  }
  return LoadBill(id);
}

bool CSaleBillDlg::SaveBill() {
  // A locked bill is refused before anything is gathered.
  if (draft_.ReadOnly()) {
    CustWnd::Tip("单据已锁定不能修改!", toolbar_);
    return false;
  }
  if (!GatherHeader()) return false;
  SaveAnswers answers;
  // PrepareSaleSave reports one check at a time. A question records the user's answer and the
  // checks run again with all answers so far, until they pass or one refuses. A refusal shows its
  // text and opens the offending line.
  for (;;) {
    SaleDraft prepared;
    const SaveCheck c = PrepareSaleSave(draft_, answers, CustWnd::HasRight, prepared);
    if (c.kind == SaveCheck::kPass) break;
    if (c.kind == SaveCheck::kAsk) {
      answers.Record(c.question, CustWnd::Ask(c.text, this));
      continue;
    }
    if (!c.text.empty()) CustWnd::Say(c.text, this, VEK_ICON_WARNING);
    if (c.line >= 0) ShowLineInPanel(c.line);
    return false;
  }
  SaleSaveResult r;
  // The save gets the same answers, so it does not ask again.
  if (!SaveSaleDraft(draft_, answers, CustWnd::HasRight, r)) {
    CustWnd::Say(r.message, this, VEK_ICON_ERROR);
    return false;
  }
  CustWnd::Tip(r.message, toolbar_);
  if (!r.warning.empty()) CustWnd::Say(r.warning, this, VEK_ICON_WARNING);
  dirty_ = false;
  // Reloading makes draft_ the bill as stored, with its code, origin and saved state. The loop
  // below therefore reads the saved lines.
  LoadBill(r.saleId);
  // Command 105 goes to the list window FKHXSL01, and to FKHDDLB01 and FKHDD01 once each when any
  // line carries a sale order row id.
  HostCommand(105, "FKHXSL01");
  // Lines delivered from sale orders moved those orders on.
  for (const SaleDraftLine& l : draft_.lines)
    if (!l.line.rowId.empty()) {
      HostCommand(105, "FKHDDLB01");
      HostCommand(105, "FKHDD01");
      break;
    }
  // The bill is printed straight to the printer only when an automatic template is set. A print
  // failure only warns; the save stands.
  const std::string tmpl = CVekPrint::AutoPrintTemplate(CVekPrint::kKindSaleBill);
  if (!tmpl.empty()) {
    std::string msg;
    if (!CVekPrint::PrintSaleBill(r.billCode, CVekPrint::PrintTarget::Printer(), msg,
                                  CVekPrint::kKindSaleBill, tmpl))
      CustWnd::Say(msg, this, VEK_ICON_WARNING);
  }
  return true;
}

bool CSaleBillDlg::PrintBill(const CVekPrint::PrintTarget& target) {
  // An unsaved or changed bill must be saved first; declining the question or a failed save
  // cancels the print.
  if ((!draft_.saved || dirty_) &&
      !(CustWnd::Ask("单据未保存，是否先保存？", this) && SaveBill()))
    return false;
  std::string msg;
  if (!CVekPrint::PrintSaleBill(draft_.billCode, target, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  if (target.kind == CVekPrint::PrintTarget::Kind::kPdf) CustWnd::Tip("已打印到PDF：" + target.where, toolbar_);
  return true;
}

void CSaleBillDlg::OfferKeptDraft() {
  const std::vector<std::string> kept = KeptSaleDrafts();
  // Only the first kept draft is offered.
  if (kept.empty()) return;
  const std::string code = kept.front();
  SaleDraft d;
  // A draft of the other dialog's kind is left kept, so that dialog can offer it. For example, in
  // sale mode a kept 代销结算单 draft makes the first test true and is skipped.
  if (!TakeKeptSaleDraft(code, d) || (d.billType == kSaleBillConsignSettle) != IsConsignMode() ||
      (d.billType == vek::kSaleBillNoMoney && !IsConsignMode()))
    return;
  if (!CustWnd::Ask("单据[" + (code == "NEW" ? std::string("新单据") : code) +
                        "]上次修改后未保存，是否继续编辑？",
                    this)) {
    // Declining throws the kept edit away.
    DropKeptSaleDraft(code);
    return;
  }
  // A kept edit of a saved bill takes its origin and file key from the database, so the re-save
  // goes against the bill as it is stored now. If the bill no longer loads, the kept edit is
  // dropped.
  if (d.saleId > 0) {
    SaleDraft base;
    std::string msg;
    if (!LoadSaleDraft(d.saleId, base, msg)) {
      DropKeptSaleDraft(code);
      return;
    }
    d.saved = true;
    d.origin = base.origin;
    d.fileKey = base.fileKey;
  }
  draft_ = std::move(d);
  // dirty_ is set because the restored edits are not saved yet.
  dirty_ = true;
  ShowHeader();
  ShowLines();
  ShowState();
}

// ---- Commands ----

int CSaleBillDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                            const VekCmdArg&) {
  // Commands arriving before OnInitDialog has built the grid are ignored.
  if (!grid_) return 0;
  if (nCmd == 101) {
    // The argument may be a number or text. Only all-digit text after trimming is taken, so " 1024
    // " loads bill 1024, while "-5" or "" is ignored.
    const std::string text = CUtil::Trim(p2.IsValue() ? std::to_string(p2.Value()) : p2.Text());
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    if (dirty_ && CustWnd::Ask("单据未保存，是否先保存？", this) && !SaveBill()) return 0;
    LoadBill(CUtil::ToInt(text));
  } else if (nCmd == 105) {
    // Command 105 drops the cached customer list and rereads the pick lists. A saved bill without
    // unsaved edits is then reloaded to show changes made elsewhere; unsaved edits stay as they
    // are.
    CVekGetSelData::ClearCustList();
    LoadPickLists();
    if (draft_.saved && !dirty_) LoadBill(draft_.saleId);
  }
  return 0;
}

void CSaleBillDlg::OnToolCommand(int id) {
  QWidget* at = toolbar_;
  switch (id) {
    case kCmdNew:
      NewBill();
      break;
    case kCmdSave:
      SaveBill();
      break;
    case kCmdPrint:
      PrintMenu();
      break;
    case kCmdImport:
      ImportLines();
      break;
    case kCmdScan:
      // Scan mode toggles, and the caption and tip show its new state.
      panel_->SetScanMode(!panel_->ScanMode());
      toolbar_->SetItemText(kCmdScan, panel_->ScanMode() ? "扫条码(开)" : "扫条码");
      CustWnd::Tip(panel_->ScanMode() ? "扫码模式：扫到的货品直接加入单据" : "已关闭扫码模式", at);
      panel_->show();
      panel_->CodeEdit()->setFocus();
      break;
    case kCmdMobile:
      LoadMobile();
      break;
    case kCmdList:
      HostCommand(100, "FKHXSL01");
      break;
    case kCmdExpress: {
      std::string msg;
      // Without a saved bill no express bill is printed, and the message asks for a save instead
      // of showing a print error.
      if (!draft_.saved || !CVekPrint::PrintExpressBill(draft_.billCode, CVekPrint::PrintTarget::Preview(), msg))
        CustWnd::Say(draft_.saved ? msg : "请先保存单据后，再进行打印快递单！", this, VEK_ICON_WARNING);
      break;
    }
    case kCmdRefreshPrice: {
      std::string msg;
      // The header is gathered so the prices use the current customer. The message is shown either
      // way, but the lines are redrawn only on success.
      GatherHeader();
      const bool ok = RefreshDistributionPrices(draft_, msg);
      CustWnd::Tip(msg, at);
      if (ok) {
        ShowLines();
        MarkDirty();
      }
      break;
    }
    case kCmdAudit:
      Audit(true);
      break;
    case kCmdUnaudit:
      Audit(false);
      break;
    case kCmdSizes:
      PickSizes();
      break;
    case kCmdSerials:
      ExportSerials();
      break;
    case kCmdLabels: {
      std::string msg;
      if (!draft_.saved || !CVekPrint::PrintBillProdLabels(draft_.billCode, CVekPrint::PrintTarget::Preview(), msg))
        CustWnd::Say(draft_.saved ? msg : "请先保存单据后，再进行条码打印！", this, VEK_ICON_WARNING);
      break;
    }
    case kCmdSettings:
      EditExtendSettings();
      break;
    case kCmdPrev:
      StepBill(false);
      break;
    case kCmdNext:
      StepBill(true);
      break;
    case kCmdConsigned:
      PickConsigned();
      break;
    default:
      break;
  }
}

void CSaleBillDlg::PrintMenu() {
  const int id = CMenuMgr::GetInstance()->TrackPopupMenu(
      {{kPrintPreview, "打印预览"}, {kPrintPrinter, "打印"}, {kPrintPdf, "打印到PDF文件"}},
      QCursor::pos(), this);
  if (id == kPrintPreview) PrintBill(CVekPrint::PrintTarget::Preview());
  if (id == kPrintPrinter) PrintBill(CVekPrint::PrintTarget::Printer());
  if (id == kPrintPdf) {
    // A bill is saved before the file dialog so that the suggested name uses its saved code.
    // PrintBill then finds it saved and does not ask again.
    if ((!draft_.saved || dirty_) &&
        !(CustWnd::Ask("单据未保存，是否先保存？", this) && SaveBill()))
      return;
    const std::string path = PickFile(this, true, "SalePdfFileDlg", "PDF (*.pdf)",
                                      CUtil::SafeFileName(draft_.billCode) + ".pdf");
    if (!path.empty()) PrintBill(CVekPrint::PrintTarget::Pdf(path));
  }
}

void CSaleBillDlg::Audit(bool audit) {
  // The right is checked before anything else, then the bill must be saved.
  if (!CustWnd::CheckRight(audit ? kRightAudit : kRightUnaudit, toolbar_)) return;
  if (!draft_.saved) {
    CustWnd::Tip("请先保存单据！", toolbar_);
    return;
  }
  const BatchOutcome out = AuditSaleBills({draft_.saleId}, audit);
  // Success reloads the bill, so its state and buttons follow, and refreshes the list window.
  // Otherwise only the first refusal is shown; with neither, nothing is shown.
  if (out.done == 1) {
    CustWnd::Tip(audit ? "销售单已审核！" : "销售单已反审核！", toolbar_);
    LoadBill(draft_.saleId);
    HostCommand(105, "FKHXSL01");
  } else if (!out.refused.empty()) {
    CustWnd::Say(out.refused.front(), this, VEK_ICON_WARNING);
  }
}

void CSaleBillDlg::ImportLines() {
  const std::string path =
      PickFile(this, false, "ImportFileDlg", "表格 (*.xlsx *.csv)", "");
  if (path.empty()) return;
  // The header is gathered so the import sees the current customer and date.
  GatherHeader();
  std::vector<SaleDraftLine> lines;
  std::string msg;
  if (!ImportSaleLines(path, draft_, lines, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return;
  }
  AddLines(lines);
  CustWnd::Tip("共导入" + std::to_string(lines.size()) + "行货品明细！", toolbar_);
}

void CSaleBillDlg::LoadMobile() {
  std::string code;
  if (!VekUI().InputText("请输入手机订单号", false, code, this) || CUtil::Trim(code).empty()) return;
  GatherHeader();
  std::vector<SaleDraftLine> lines;
  std::string msg;
  if (!LoadMobileOrder(code, draft_, lines, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return;
  }
  // The order code is stored only after its lines have loaded.
  draft_.mobOrderCode = CUtil::Trim(code);
  AddLines(lines);
}

void CSaleBillDlg::ExportSerials() {
  if (!draft_.saved) {
    CustWnd::Tip("请先保存单据后，再导出串号！", toolbar_);
    return;
  }
  const std::string path = PickFile(this, true, "ExportFileDlg", "CSV (*.csv)",
                                    CUtil::SafeFileName(draft_.billCode) + "_串号.csv");
  if (path.empty()) return;
  std::string msg;
  // The message is shown whether the export succeeded or not.
  ExportSaleSerials(draft_.billCode, path, msg);
  CustWnd::Tip(msg, toolbar_);
}

void CSaleBillDlg::SplitPayments() {
  if (draft_.ReadOnly()) return;
  GatherHeader();
  CustWnd::CFormDialog dlg(this, "多账户收款");
  std::vector<std::pair<std::string, CVekEdit*>> edits;
  std::vector<std::string> accounts;
  // Each row is split on '|'; the second field is the account name, and rows with fewer than two
  // fields are skipped.
  CVekGetSelData::GetAccountList(Db().Db(), accounts, {" And Status=0", {}});
  for (const std::string& row : accounts) {
    std::vector<std::string> f;
    CUtil::splitString(row, '|', f);
    if (f.size() < 2) continue;
    auto* e = new CVekEdit(&dlg);
    // Each account field starts with the amount already split to it, if any.
    for (const SaleBillPayment& p : draft_.payments)
      if (p.accountName == f[1]) e->SetWindowTextW(MoneyStr(p.amount));
    dlg.AddRow(f[1], e);
    edits.emplace_back(f[1], e);
  }
  std::vector<SaleBillPayment> pays;
  // Any amount that does not parse keeps the dialog open with a tip. Zero amounts are dropped and
  // the rest are rounded.
  dlg.onAccept = [&] {
    pays.clear();
    for (const auto& [name, e] : edits) {
      double v = 0;
      std::string tip;
      if (!ParseCellNumber(e->GetWindowTextW(), name, v, tip)) {
        CustWnd::Tip(tip, e);
        return false;
      }
      if (!IsZeroMoney(v)) pays.push_back({name, RoundMoney(v)});
    }
    return true;
  };
  const bool accepted = dlg.Run("CSalePaymentSplitDlg");
  // Focus returns to the received field whether the dialog was accepted or cancelled.
  received_->setFocus();
  if (!accepted) return;
  draft_.payments = pays;
  double sum = 0;
  for (const SaleBillPayment& p : pays) sum += p.amount;
  // A non-empty split makes the received amount its sum and marks it typed. For example, 60 and
  // 40.5 give 100.50. When every amount is zero the split is cleared and the received amount stays
  // as it was.
  if (!pays.empty()) {
    draft_.received = RoundMoney(sum);
    receivedTyped_ = true;
    received_->SetWindowTextW(MoneyStr(draft_.received));
  }
  splitInfo_->setText(pays.size() > 1 ? QString::fromUtf8("已分") + QString::number(pays.size()) +
                                            QString::fromUtf8("个账户")
                                      : QString());
  ShowTotals();
  MarkDirty();
}

void CSaleBillDlg::EditAllExtendFields() {
  GatherHeader();
  // Every extension field of the copy is made visible, so the dialog can edit fields the header
  // window hides.
  Json::Value all = draft_.extend;
  for (const char* g : {"Text", "Date", "Fee", "User"})
    for (Json::Value& e : all[g]) e["IsShow"] = "1";
  CustWnd::CFormDialog dlg(this, "单据信息");
  auto* wnd = new CBillExtendWnd(&dlg);
  wnd->SetJsonVal(CJsonHelper::JsonValue2CString(all));
  wnd->SetReadOnly(draft_.ReadOnly());
  wnd->setMinimumSize(560, 260);
  dlg.AddRow("", wnd);
  // A cancel, or a read-only bill, leaves the extension as it was.
  if (!dlg.Run("CSaleExtendDlg") || draft_.ReadOnly()) return;
  Json::Value edited;
  if (!CJsonHelper::ParseJsonData(wnd->GetExtendValue(), edited)) return;
  // Only Value and AccoutName are copied back, by position in each group, so IsShow and the other
  // properties keep the draft's values. Entries beyond the shorter array are ignored.
  for (const char* g : {"Text", "Date", "Fee", "User"})
    for (Json::ArrayIndex i = 0; i < draft_.extend[g].size() && i < edited[g].size(); ++i) {
      draft_.extend[g][i]["Value"] = edited[g][i]["Value"];
      draft_.extend[g][i]["AccoutName"] = edited[g][i]["AccoutName"];
    }
  extend_->SetJsonVal(CJsonHelper::JsonValue2CString(draft_.extend));
  MarkDirty();
}

void CSaleBillDlg::EditExtendSettings() {
  CustWnd::CFormDialog dlg(this, "设置销售单扩展属性");
  std::vector<std::pair<std::string, QCheckBox*>> boxes;
  std::vector<CustWnd::Row> rows;
  try {
    // The sale bill's own rows are used when any exist, else the default set. A read error shows
    // an empty dialog.
    const std::string own =
        ReadInt("select count(1) from T_BillExtendSet where BillType='销售单'", {}) > 0 ? "销售单" : "默认设置";
    rows = CustWnd::Rows(Db().ExecQuery(
        "select FieldKey,Caption,IsShow from T_BillExtendSet where BillType=? order by SortID,ID",
        {own}));
  } catch (const std::exception&) {
    rows.clear();
  }
  for (const CustWnd::Row& r : rows) {
    auto* box = new QCheckBox(QString::fromUtf8("显示"), &dlg);
    box->setChecked(CustWnd::Get(r, "IsShow") == "1");
    dlg.AddRow(CustWnd::Get(r, "Caption"), box);
    boxes.emplace_back(CustWnd::Get(r, "FieldKey"), box);
  }
  if (!dlg.Run("CSaleExtendSetDlg")) return;
  std::vector<std::pair<std::string, bool>> fields;
  for (const auto& [key, box] : boxes) fields.emplace_back(key, box->isChecked());
  std::string msg;
  if (!SetSaleExtendShown(fields, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return;
  }
  CUtil::SetVekClientINIVal("SYSCONFIG", "BILLEXTPROPSET", "1");
  CustWnd::Tip("设置成功！", toolbar_);
  // An untouched new bill is rebuilt so its header shows the new field visibility. A bill with
  // lines, or a saved one, keeps its extension until it is reopened.
  if (!draft_.saved && draft_.lines.empty()) {
    draft_ = NewSaleDraft(IsConsignMode());
    ShowHeader();
  }
}

void CSaleBillDlg::PickSizes() {
  if (draft_.ReadOnly()) return;
  ProdFacts prod;
  const int row = BILLEDIT_GetCurRow(grid_);
  try {
    // The product comes from the panel's current line first, else from the grid's current row.
    if (panel_->HasProduct())
      GetProdFacts(panel_->Line().line.saleCode, "", prod);
    else if (row >= 0 && row < static_cast<int>(draft_.lines.size()))
      GetProdFacts(draft_.lines[row].line.saleCode, "", prod);
  } catch (const std::exception&) {
    prod = ProdFacts();
  }
  std::vector<ProdFacts> items;
  try {
    if (!prod.prodId.empty()) {
      // The items of the product with Status 1, in ID order. Items whose facts cannot be read are
      // left out.
      CDbQuery q = Db().ExecQuery(
          "select ProdItemID from T_ProdItem where ProdID=? and Status=1 order by ID", {prod.prodId});
      for (; !q.eof(); q.nextRow()) {
        ProdFacts f;
        if (GetProdFacts(prod.prodId, q.getStringField(0), f)) items.push_back(f);
      }
    }
  } catch (const std::exception&) {
    items.clear();
  }
  if (items.empty()) {
    CustWnd::Tip("请先选择有尺码规格的货品！", toolbar_);
    return;
  }
  CustWnd::CFormDialog dlg(this, "选择尺码");
  auto* table = new QTableWidget(static_cast<int>(items.size()), 3, &dlg);
  table->setHorizontalHeaderLabels({QString::fromUtf8("规格"), QString::fromUtf8("库存"),
                                    QString::fromUtf8("数量")});
  table->verticalHeader()->hide();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* variant =
        new QTableWidgetItem(ToQ(items[i].skuVal.empty() ? items[i].itemCode : items[i].skuVal));
    // The specification and stock cells can be seen but not edited; only the quantity column takes
    // input.
    variant->setFlags(Qt::ItemIsEnabled);
    auto* stock = new QTableWidgetItem(ToQ(Count(items[i].curStock)));
    stock->setFlags(Qt::ItemIsEnabled);
    table->setItem(i, 0, variant);
    table->setItem(i, 1, stock);
    table->setItem(i, 2, new QTableWidgetItem(""));
  }
  table->setMinimumSize(360, 200);
  dlg.AddRow(prod.prodName, table);
  std::vector<double> counts(items.size(), 0);
  // Every quantity cell must parse, or the dialog stays open with a tip on the table.
  dlg.onAccept = [&] {
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      std::string tip;
      QTableWidgetItem* cell = table->item(i, 2);
      if (!ParseCellNumber(cell ? FromQ(cell->text()) : "", "数量", counts[i], tip)) {
        CustWnd::Tip(tip, table);
        return false;
      }
    }
    return true;
  };
  if (!dlg.Run("CSaleSizePickDlg")) return;
  GatherHeader();
  std::vector<SaleDraftLine> lines;
  const MemberDiscountRules rules = ReadMemberDiscountRules();
  for (size_t i = 0; i < items.size(); ++i) {
    // Only sizes given a quantity become lines. MakeSaleLine prices each against the customer,
    // card and date, and a line it refuses is left out without a message.
    if (counts[i] == 0) continue;
    SaleDraftLine l;
    std::string msg;
    if (MakeSaleLine({items[i], {}, counts[i], draft_.custName, draft_.cardNo, draft_.billDate}, rules,
                     l, msg))
      lines.push_back(l);
  }
  AddLines(lines);
}

void CSaleBillDlg::PickConsigned() {
  GatherHeader();
  // Consigned goods are looked up per customer, so the default customer is refused.
  if (draft_.custName.empty() || draft_.custName == kDefaultCustName) {
    CustWnd::Tip("请先选择客户！", customer_);
    return;
  }
  std::vector<SaleDraftLine> open = GetConsignedLines(draft_.custName);
  // Open lines already on this bill (same source line id) are dropped, so one consigned line
  // cannot be settled twice on the same bill.
  for (auto it = open.begin(); it != open.end();) {
    bool taken = false;
    for (const SaleDraftLine& l : draft_.lines) taken = taken || l.sourceLineId == it->sourceLineId;
    it = taken ? open.erase(it) : it + 1;
  }
  if (open.empty()) {
    CustWnd::Tip("该客户没有未结算的代销货品！", toolbar_);
    return;
  }
  CustWnd::CFormDialog dlg(this, "选择代销货品");
  auto* list = new CVekListCtrl(&dlg);
  list->SetCheckboxStyle(true);
  CustWnd::AddColumns(list, {{"代销单号", 130}, {"货品", 160}, {"数量", 60}, {"单价", 70}, {"金额", 80}});
  for (size_t i = 0; i < open.size(); ++i) {
    const int r = list->InsertItem(static_cast<int>(i), open[i].sourceBillCode);
    list->SetItemText(r, 1, open[i].line.saleContent + " " + open[i].line.saleProperty);
    list->SetItemText(r, 2, Count(open[i].line.saleShowCount));
    list->SetItemText(r, 3, Price(open[i].line.saleDiscountPrice));
    list->SetItemText(r, 4, MoneyStr(open[i].line.saleAmount));
    // Every row starts ticked, so accepting at once takes all open lines.
    list->SetCheckbox(r, true);
  }
  list->setMinimumSize(540, 240);
  dlg.AddRow("", list);
  if (!dlg.Run("CConsignPickDlg")) return;
  std::vector<SaleDraftLine> chosen;
  for (size_t i = 0; i < open.size(); ++i)
    if (list->GetCheckbox(static_cast<int>(i))) chosen.push_back(open[i]);
  AddLines(chosen);
}

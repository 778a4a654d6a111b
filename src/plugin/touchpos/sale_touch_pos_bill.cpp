/*
 * Builds and drives the touch till window: a stacked widget holds the ordering page (ticket panel
 * on the left, category buttons and product tiles on the right) and the table plan, and a header
 * button switches between them. Every key and tile changes one of two tickets. `ticket_` holds
 * lines not yet sent and `ordered_` mirrors what the bound table (`table_`) has already ordered.
 * After each change the window redraws through ShowTicket, which lists the ordered lines first,
 * greyed, with the new lines below. Checkout either completes a quick sale or first orders any
 * pending lines and then settles the bound table, and the bill is printed afterwards.
 */
#include "touchpos/sale_touch_pos_bill.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "data/vocabulary.h"
#include "docs/vek_print.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "sales/pos_checkout.h"
#include "sales/pos_item_modify_dlg.h"
#include "sales/pos_pickers.h"
#include "sales/pos_receive_dlg.h"
#include "sales/pos_suspend.h"
#include "touchpos/sale_tables.h"
#include "touchpos/sale_touch_pos_table.h"
#include "touchpos/table_kitchen.h"
#include "touchpos/touch_keypad_dlg.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"

VEK_REGISTER_FUNC_WINDOW(CSaleTouchScPosBill);

using namespace CCustomerBLL;

namespace {

// Used as the minimum height of buttons and table rows and to size the category strip, so every
// touch target is at least this tall.
constexpr int kFinger = 48;  // the smallest control, in pixels
// Tiles fill the grid row by row, four to a row: tile n goes to row n / 4, column n % 4.
constexpr int kTileColumns = 4;

// Formats a quantity with the configured count decimals, but only if that text reads back within
// 1e-9 of the value. Otherwise it uses eight places so no part is hidden. With two count decimals,
// 1.5 shows as "1.50", while 1.125 would read back as 1.13 and so takes the eight-place form.
std::string Count(double v) {
  const std::string shown = CUtil::GetFormatString(v, CUtil::GetCountDecimalDot());
  return std::fabs(CUtil::ToDouble(shown) - v) < 1e-9 ? shown : CUtil::GetFormatString(v, 8, 1);
}

// Every touch button comes from here. NoFocus keeps a tap from moving keyboard focus, and the
// minimum size keeps the button finger-sized.
QPushButton* Big(QWidget* parent, const char* name, const std::string& text, int minWidth = 64) {
  auto* b = new QPushButton(ToQ(text), parent);
  b->setObjectName(name);
  b->setMinimumSize(minWidth, kFinger);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Lets the checkout functions check rights through the window's own right test when they are
// called.
RightTest WindowRights() {
  return [](const std::string& code) { return CustWnd::HasRight(code); };
}

}  // namespace

// The int argument is ignored. The base receives a fixed resource id and the window title.
CSaleTouchScPosBill::CSaleTouchScPosBill(int) : CPluginDlg(2095, "收银台") {}

CSaleTouchScPosBill::~CSaleTouchScPosBill() = default;

// The order matters here. BuildOrdering must run before the category buttons are added, because it
// creates categoryRow_. The ordering page is added to the stack first so that index 0 in
// ShowOrdering means that page.
bool CSaleTouchScPosBill::OnInitDialog() {
  setStyleSheet("QPushButton{font-size:18px;}QLabel{font-size:16px;}");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  header_ = new QLabel(this);
  header_->setStyleSheet("QLabel{font-size:20px;font-weight:bold;}");
  top->addWidget(header_, 1);
  auto addTop = [&](const char* name, const char* text, void (CSaleTouchScPosBill::*f)()) {
    QPushButton* b = Big(this, name, text, 96);
    connect(b, &QPushButton::clicked, this, f);
    top->addWidget(b);
  };
  addTop("tables", "桌台", &CSaleTouchScPosBill::ShowPlan);
  addTop("ordering", "点单", &CSaleTouchScPosBill::ShowOrdering);
  layout->addLayout(top);
  stack_ = new QStackedWidget(this);
  stack_->addWidget(BuildOrdering());
  plan_ = new CSaleTouchScPosTable(stack_);
  // The plan reports the table chosen for ordering or settling back to the till through these
  // callbacks.
  plan_->onOrder = [this](const std::string& no) { BindTable(no); };
  plan_->onSettle = [this](const std::string& no) { SettleTable(no); };
  stack_->addWidget(plan_);
  layout->addWidget(stack_, 1);
  status_ = new QLabel(this);
  layout->addWidget(status_);

  // The member discount rules are read once here and again on host command 117, and every added
  // line and every member lookup is priced with them.
  rules_ = ReadMemberDiscountRules();
  categories_ = TouchCategories();
  // "全部" passes an empty type id, which ShowCategory treats as every category.
  auto* all = Big(this, "category", "全部", 88);
  categoryRow_->addWidget(all);
  categoryButtons_.push_back(all);
  connect(all, &QPushButton::clicked, this, [this] { ShowCategory(""); });
  for (const TouchCategory& c : categories_) {
    auto* b = Big(this, "category", c.name, 88);
    connect(b, &QPushButton::clicked, this, [this, id = c.typeId] { ShowCategory(id); });
    categoryRow_->addWidget(b);
    categoryButtons_.push_back(b);
  }
  categoryRow_->addStretch(1);
  lastBill_ = LastPosBillCode();
  resize(1024, 720);
  // Opens on the first category rather than on "全部" when any category exists.
  ShowCategory(categories_.empty() ? "" : categories_.front().typeId);
  ShowTicket();
  // With USEKAITAI set to "1" the window opens on the table plan instead of the ordering page.
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "USEKAITAI", "0") == "1") ShowPlan();
  return true;
}

QWidget* CSaleTouchScPosBill::BuildOrdering() {
  auto* page = new QWidget(this);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(BuildTicketPanel());
  auto* right = new QVBoxLayout;
  auto* catScroll = new QScrollArea(page);
  auto* catHost = new QWidget(catScroll);
  categoryRow_ = new QHBoxLayout(catHost);
  categoryRow_->setContentsMargins(0, 0, 0, 0);
  catScroll->setWidget(catHost);
  catScroll->setWidgetResizable(true);
  // The strip is one finger-row tall plus room for its horizontal scroll bar, and it only scrolls
  // sideways.
  catScroll->setFixedHeight(kFinger + 24);
  catScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  right->addWidget(catScroll);
  auto* tileScroll = new QScrollArea(page);
  tileScroll->setWidgetResizable(true);
  tileHost_ = new QWidget(tileScroll);
  tileGrid_ = new QGridLayout(tileHost_);
  tileGrid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  tileScroll->setWidget(tileHost_);
  right->addWidget(tileScroll, 1);
  row->addLayout(right, 1);
  return page;
}

QWidget* CSaleTouchScPosBill::BuildTicketPanel() {
  auto* panel = new QWidget(this);
  panel->setFixedWidth(410);
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(0, 0, 0, 0);
  // Three columns: name (stretching), quantity and amount. Rows are read-only and selected whole,
  // one at a time, because the keypad acts on the selected line.
  lines_ = new QTableWidget(0, 3, panel);
  lines_->setHorizontalHeaderLabels({QString::fromUtf8("品名"), QString::fromUtf8("数量"),
                                     QString::fromUtf8("金额")});
  lines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  lines_->setColumnWidth(1, 80);
  lines_->setColumnWidth(2, 96);
  lines_->verticalHeader()->setDefaultSectionSize(kFinger);
  lines_->verticalHeader()->hide();
  lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lines_->setSelectionMode(QAbstractItemView::SingleSelection);
  lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines_->setStyleSheet("QTableWidget{font-size:17px;}");
  col->addWidget(lines_, 1);
  due_ = new QLabel(panel);
  due_->setStyleSheet("QLabel{font-size:34px;font-weight:bold;color:#1a5fb4;}");
  due_->setAlignment(Qt::AlignRight);
  col->addWidget(due_);
  auto* keys = new QGridLayout;
  struct Key {
    const char* name;
    const char* text;
    bool (CSaleTouchScPosBill::*f)();
  };
  // Twelve keys laid out four per row, giving three rows. Each key calls a member function through
  // a pointer to member. For example, "checkout" is entry 11 and lands at row 2, column 3.
  const Key grid[] = {
      {"plus", "＋", &CSaleTouchScPosBill::Plus},          {"minus", "－", &CSaleTouchScPosBill::Minus},
      {"quantity", "数量", &CSaleTouchScPosBill::SetQuantity},
      {"price", "价格", &CSaleTouchScPosBill::SetPrice},
      {"delete", "删除", &CSaleTouchScPosBill::DeleteLine}, {"remark", "备注", &CSaleTouchScPosBill::Remark},
      {"member", "会员", &CSaleTouchScPosBill::Member},     {"clear", "清空", &CSaleTouchScPosBill::NewTicket},
      {"suspend", "挂单", &CSaleTouchScPosBill::Suspend},   {"recall", "取单", &CSaleTouchScPosBill::Recall},
      {"order", "下单", &CSaleTouchScPosBill::Order},       {"checkout", "收款", &CSaleTouchScPosBill::Checkout},
  };
  for (size_t i = 0; i < std::size(grid); ++i) {
    QPushButton* b = Big(panel, grid[i].name, grid[i].text);
    connect(b, &QPushButton::clicked, this, [this, f = grid[i].f] { (this->*f)(); });
    keys->addWidget(b, static_cast<int>(i / 4), static_cast<int>(i % 4));
  }
  // The two keys that finish a ticket are looked up by object name after creation and restyled to
  // stand out.
  for (const char* name : {"order", "checkout"})
    panel->findChild<QPushButton*>(name)->setStyleSheet(
        "QPushButton{font-size:22px;font-weight:bold;background:#e66100;color:white;}");
  col->addLayout(keys);
  return panel;
}

int CSaleTouchScPosBill::OnCommand(int nCmd, const VekCmdArg&, const VekCmdArg&, const VekCmdArg&,
                                   const VekCmdArg&) {
  // Command 117 rereads the discount rules and rebuilds the tiles of the category currently shown.
  // It does nothing until the ticket panel exists.
  if (nCmd == 117 && lines_) {
    rules_ = ReadMemberDiscountRules();
    ShowCategory(category_);
  }
  return 0;
}

// ---- Tiles ----

std::vector<std::string> CSaleTouchScPosBill::CategoryNames() const {
  std::vector<std::string> out;
  for (QPushButton* b : categoryButtons_) out.push_back(FromQ(b->text()));
  return out;
}

// Remembers the category so command 117 can show it again, then loads its tiles and redraws them.
void CSaleTouchScPosBill::ShowCategory(const std::string& typeId) {
  category_ = typeId;
  tiles_ = TouchTiles(typeId);
  ShowTiles();
}

// Tile buttons are created only when more are needed and are never deleted. Buttons beyond the
// current tile count are hidden, so switching from a category with 9 products to one with 3 hides
// the last 6.
void CSaleTouchScPosBill::ShowTiles() {
  while (tileButtons_.size() < tiles_.size()) {
    auto* tile = new QToolButton(tileHost_);
    tile->setObjectName("productTile");
    tile->setFixedSize(136, 112);
    tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tile->setIconSize(QSize(120, 56));
    tile->setFocusPolicy(Qt::NoFocus);
    tile->setStyleSheet("QToolButton{font-size:16px;border:1px solid #999;border-radius:6px;"
                        "background:#f6f5f4;}");
    const int n = static_cast<int>(tileButtons_.size());
    tileGrid_->addWidget(tile, n / kTileColumns, n % kTileColumns);
    // Each button keeps its position n, and a tap maps to tiles_[n] as the list stands at tap
    // time.
    connect(tile, &QToolButton::clicked, this, [this, n] { TapTile(n); });
    tileButtons_.push_back(tile);
  }
  for (size_t i = 0; i < tileButtons_.size(); ++i) {
    QToolButton* tile = tileButtons_[i];
    if (i >= tiles_.size()) {
      tile->hide();
      continue;
    }
    const TouchTile& t = tiles_[i];
    tile->setText(ToQ(t.name + "\n¥" + CUtil::GetFormatString(t.price, CUtil::GetPriceDecimalDot())));
    QPixmap picture;
    if (!t.picture.empty()) picture.load(ToQ(t.picture));
    // A tile with no picture, or one that fails to load, gets an empty icon, so it never keeps the
    // picture of an earlier product.
    tile->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
    tile->show();
  }
}

// Returns null for positions without a current tile, including hidden buttons left over from a
// longer category.
QToolButton* CSaleTouchScPosBill::Tile(int index) const {
  return index >= 0 && index < static_cast<int>(tiles_.size()) ? tileButtons_[index] : nullptr;
}

QPushButton* CSaleTouchScPosBill::Button(const std::string& name) const {
  return findChild<QPushButton*>(ToQ(name));
}

// Refuses out-of-range positions and products GetProdFacts cannot find. A serial-number product
// always starts a new line after its serials are picked, and cancelling the picker adds nothing.
bool CSaleTouchScPosBill::TapTile(int index) {
  if (index < 0 || index >= static_cast<int>(tiles_.size())) return false;
  const TouchTile& tile = tiles_[index];
  ProdFacts prod;
  if (!GetProdFacts(tile.prodId, tile.prodItemId, prod)) {
    CustWnd::Tip("所选货品不存在！", status_);
    return false;
  }
  // A second tap on the product of the line just added counts one more of it (a line with a
  // remark or a changed price stays as it is: the tap starts a line of its own).
  if (!prod.isImei && !ticket_.lines.empty() &&
      CurrentLine() == static_cast<int>(ticket_.lines.size()) - 1) {
    // Merges into the last line only when that line is selected and matches on product and item
    // with no remark. The merge is done by Plus on that line.
    const SaleBillLine& last = ticket_.lines.back().line;
    if (last.saleCode == prod.prodId && last.saleItemId == prod.prodItemId && last.remark.empty())
      return Plus();
  }
  std::string serials;
  if (prod.isImei && !PosPick::Serials(this, prod, serials)) return false;
  std::string msg;
  if (!AddPosLine(ticket_, {prod.prodId, prod.prodItemId, 1, serials}, rules_, msg)) {
    CustWnd::Tip(msg, status_);
    return false;
  }
  ShowTicket();
  // The new line becomes the selected one, so the keys that follow act on it.
  SelectLine(static_cast<int>(ticket_.lines.size()) - 1);
  return true;
}

// ---- The ticket ----

void CSaleTouchScPosBill::ShowTicket() {
  // Rows 0 to ordered-1 hold the table's ordered lines and the rows after them hold ticket_.
  // CurrentLine and SelectLine subtract or add this offset.
  const int ordered = static_cast<int>(ordered_.lines.size());
  // Read before the rows are rebuilt so that the selection can be restored afterwards.
  const int keep = CurrentLine();
  lines_->setRowCount(ordered + static_cast<int>(ticket_.lines.size()));
  auto put = [this](int row, const SaleDraftLine& l, bool done) {
    const SaleBillLine& b = l.line;
    const std::string name = b.saleContent + (b.saleProperty.empty() ? "" : " " + b.saleProperty) +
                             (b.remark.empty() ? "" : "（" + b.remark + "）");
    const std::string cells[] = {name, Count(b.saleShowCount), MoneyText(b.saleAmount)};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(ToQ(cells[c]));
      // Ordered lines are grey and only enabled, not selectable, so the keys cannot act on them.
      if (done) {
        item->setForeground(Qt::gray);
        item->setFlags(Qt::ItemIsEnabled);
      }
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      lines_->setItem(row, c, item);
    }
  };
  for (int i = 0; i < ordered; ++i) put(i, ordered_.lines[i], true);
  for (size_t i = 0; i < ticket_.lines.size(); ++i) put(ordered + static_cast<int>(i), ticket_.lines[i], false);
  PosTicket all = ordered_;
  all.lines.insert(all.lines.end(), ticket_.lines.begin(), ticket_.lines.end());
  // At a table the amount due covers everything ordered plus the new lines. In a quick sale it
  // covers the new lines only.
  due_->setText(ToQ("应收 ¥" + MoneyText(table_.empty() ? PosTicketTotals(ticket_).due
                                                      : PosTicketTotals(all).due)));
  const std::string member = ticket_.custName.empty() ? "" : "  会员：" + ticket_.custName;
  header_->setText(ToQ((table_.empty() ? std::string("快速收银") : "桌号：" + table_ + "（已下单" +
                                                                    std::to_string(ordered) + "项）") +
                       member));
  if (!ticket_.lines.empty()) SelectLine(keep >= 0 ? keep : static_cast<int>(ticket_.lines.size()) - 1);
}

// Falls back to the last new line when the current row is an ordered line or there is none. It
// returns -1 only when the ticket has no new lines.
int CSaleTouchScPosBill::CurrentLine() const {
  const int row = lines_->currentRow() - static_cast<int>(ordered_.lines.size());
  if (row >= 0 && row < static_cast<int>(ticket_.lines.size())) return row;
  return ticket_.lines.empty() ? -1 : static_cast<int>(ticket_.lines.size()) - 1;
}

void CSaleTouchScPosBill::SelectLine(int index) {
  if (ticket_.lines.empty()) return;
  // Clamped, so SelectLine(-1) after deleting the first line selects the new first line.
  index = std::clamp(index, 0, static_cast<int>(ticket_.lines.size()) - 1);
  lines_->selectRow(static_cast<int>(ordered_.lines.size()) + index);
}

std::string CSaleTouchScPosBill::DueText() const { return FromQ(due_->text()); }
std::string CSaleTouchScPosBill::HeaderText() const { return FromQ(header_->text()); }

// Every quantity and price change goes through ModifyPosLine on the live ticket. Its message is
// shown as a tip when it refuses, and on success the same line is reselected after the redraw.
bool CSaleTouchScPosBill::ChangeLine(PosChange what, const std::string& value) {
  const int index = CurrentLine();
  if (index < 0) {
    CustWnd::Tip("没有可以修改的货品！", status_);
    return false;
  }
  std::string msg;
  if (!ModifyPosLine(ticket_, {.index = index, .what = what, .value = value}, msg)) {
    CustWnd::Tip(msg, status_);
    return false;
  }
  ShowTicket();
  SelectLine(index);
  return true;
}

bool CSaleTouchScPosBill::Plus() {
  const int i = CurrentLine();
  // An empty value is passed when there is no line, so ChangeLine shows its "nothing to change"
  // tip.
  return ChangeLine(PosChange::kQuantity,
                    i < 0 ? "" : CUtil::GetFormatString(ticket_.lines[i].line.saleShowCount + 1, 8, 1));
}

bool CSaleTouchScPosBill::Minus() {
  const int i = CurrentLine();
  return ChangeLine(PosChange::kQuantity,
                    i < 0 ? "" : CUtil::GetFormatString(ticket_.lines[i].line.saleShowCount - 1, 8, 1));
}

bool CSaleTouchScPosBill::SetQuantity() {
  const int i = CurrentLine();
  if (i < 0) return ChangeLine(PosChange::kQuantity, "");
  // For a serial-number line the keypad is skipped and ChangeLine shows whatever ModifyPosLine
  // answers.
  if (ticket_.lines[i].isImei) return ChangeLine(PosChange::kQuantity, "1");  // its refusal
  CTouchKeypadDlg pad(this, "数量", Count(ticket_.lines[i].line.saleShowCount));
  // The keypad validates each entry against a copy of the ticket, so the real ticket changes only
  // after a confirmed, accepted value. An empty string means the value is accepted.
  pad.check = [this, i](const std::string& v) {
    PosTicket copy = ticket_;
    std::string msg;
    return ModifyPosLine(copy, {.index = i, .what = PosChange::kQuantity, .value = v}, msg) ? "" : msg;
  };
  std::string value;
  return pad.Run(value) && ChangeLine(PosChange::kQuantity, value);
}

bool CSaleTouchScPosBill::SetPrice() {
  const int i = CurrentLine();
  if (i < 0) return ChangeLine(PosChange::kPrice, "");
  // When price changes need a password, the change goes through the item-modify dialog, and the
  // ticket is then redrawn without reselecting the line.
  if (PriceChangeNeedsPassword()) {
    CSalePosBillItemModify dlg(this, ticket_, i, PosChange::kPrice);
    if (!dlg.Run()) return false;
    ShowTicket();
    return true;
  }
  CTouchKeypadDlg pad(this, "价格",
                      CUtil::GetFormatString(ticket_.lines[i].line.saleDiscountPrice,
                                             CUtil::GetPriceDecimalDot()));
  pad.check = [this, i](const std::string& v) {
    PosTicket copy = ticket_;
    std::string msg;
    return ModifyPosLine(copy, {.index = i, .what = PosChange::kPrice, .value = v}, msg) ? "" : msg;
  };
  std::string value;
  return pad.Run(value) && ChangeLine(PosChange::kPrice, value);
}

bool CSaleTouchScPosBill::DeleteLine() {
  const int i = CurrentLine();
  if (i < 0) {
    // Since CurrentLine is -1 only with no new lines, the tip tells apart an empty till from a
    // table whose lines are all ordered.
    CustWnd::Tip(ordered_.lines.empty() ? "没有可以删除的货品！" : "已下单的货品不能删除！", status_);
    return false;
  }
  ticket_.lines.erase(ticket_.lines.begin() + i);
  ShowTicket();
  SelectLine(i - 1);
  return true;
}

bool CSaleTouchScPosBill::Remark() {
  const int i = CurrentLine();
  if (i < 0) {
    CustWnd::Tip("没有可以修改的货品！", status_);
    return false;
  }
  CustWnd::CFormDialog form(this, "备注");
  auto* text = new CVekEdit(&form);
  text->setObjectName("remarkText");
  text->setMinimumHeight(kFinger);
  text->SetWindowTextW(ticket_.lines[i].line.remark);
  auto* choices = new QWidget(&form);
  auto* grid = new QGridLayout(choices);
  const std::vector<std::string> remarks = TouchRemarks();
  for (size_t r = 0; r < remarks.size(); ++r) {
    QPushButton* b = Big(choices, "remarkChoice", remarks[r], 96);
    // The remark list is captured by value because the lambda outlives this loop. A chosen remark
    // is appended after a space to any text already typed.
    connect(b, &QPushButton::clicked, &form, [text, r, remarks] {
      const std::string now = CUtil::Trim(text->GetWindowTextW());
      text->SetWindowTextW(now.empty() ? remarks[r] : now + " " + remarks[r]);
    });
    grid->addWidget(b, static_cast<int>(r / 4), static_cast<int>(r % 4));
  }
  form.AddRow("常用备注", choices);
  form.AddRow("备注", text);
  // The form is the parent of the edit and the choice buttons, so the edit can still be read after
  // Run returns and is freed with the form.
  if (!form.Run("CSaleTouchRemarkDlg")) return false;
  ticket_.lines[i].line.remark = CUtil::Trim(text->GetWindowTextW());
  ShowTicket();
  return true;
}

bool CSaleTouchScPosBill::Member() {
  std::string typed;
  if (!VekUI().InputText("会员卡号/手机号/客户名称", false, typed, this) || CUtil::Trim(typed).empty())
    return false;
  std::string msg;
  // An empty or cancelled entry never reaches the lookup. Refusals are shown at the header, where
  // the member name appears.
  if (!SetPosTicketMember(ticket_, typed, rules_, msg)) {
    CustWnd::Tip(msg, header_);
    return false;
  }
  ShowTicket();
  return true;
}

bool CSaleTouchScPosBill::NewTicket() {
  if (!ticket_.lines.empty() && !CustWnd::AskDestructive("当前单据还没有结账，确定要清空吗？", this))
    return false;
  // A copy is taken so that a table's member details survive the reset.
  const PosTicket keep = ticket_;
  ticket_ = PosTicket();
  if (!table_.empty()) {  // a table keeps its member
    ticket_.custName = keep.custName;
    ticket_.cardNo = keep.cardNo;
  }
  ShowTicket();
  return true;
}

bool CSaleTouchScPosBill::Suspend() {
  if (!table_.empty()) {
    CustWnd::Tip("桌台的单据已保存在桌台上，请点【下单】！", status_);
    return false;
  }
  std::string code, msg;
  // SuspendPosTicket's message is shown on success as well as on failure.
  if (!SuspendPosTicket(ticket_, code, msg)) {
    CustWnd::Tip(msg, status_);
    return false;
  }
  ticket_ = PosTicket();
  ShowTicket();
  status_->setText(ToQ(msg));
  return true;
}

bool CSaleTouchScPosBill::Recall() {
  // Recalling would overwrite the current lines, so it needs no bound table and an empty ticket.
  if (!table_.empty() || !ticket_.lines.empty()) {
    CustWnd::Tip(!table_.empty() ? "请先离开桌台（点【桌台】）再取单！" : "请先结账或挂起当前单据！",
                 status_);
    return false;
  }
  std::string code, msg;
  if (!PosPick::SuspendedTicket(this, code)) return false;
  PosTicket t;
  if (!LoadSuspendedPosTicket(code, t, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  ticket_ = std::move(t);
  ShowTicket();
  return true;
}

// ---- Tables ----

void CSaleTouchScPosBill::ShowPlan() {
  plan_->Refresh();
  // The bound table is preselected on the plan so its actions apply to it.
  if (!table_.empty()) plan_->Select(table_);
  header_->setText(QString::fromUtf8("桌台"));
  stack_->setCurrentWidget(plan_);
}

void CSaleTouchScPosBill::ShowOrdering() {
  // The table may have been moved, merged or settled on the plan meanwhile.
  if (!table_.empty() && !ReloadTable()) {
    CustWnd::Tip("桌号" + table_ + "已不在开台状态，请重新选择桌台！", status_, 2000);
    table_.clear();
    ordered_ = PosTicket();
  }
  ShowTicket();
  stack_->setCurrentIndex(0);
}

bool CSaleTouchScPosBill::PlanShown() const { return stack_->currentWidget() == plan_; }

bool CSaleTouchScPosBill::BindTable(const std::string& tableNo) {
  // An empty number leaves the table but keeps any new lines as a quick sale.
  if (tableNo.empty()) {
    table_.clear();
    ordered_ = PosTicket();
    ShowTicket();
    return true;
  }
  // Confirmation is asked only when unsent lines would be lost, that is, when moving to a
  // different table. Rebinding the same table keeps them.
  if (!ticket_.lines.empty() && NormalizeTableNo(tableNo) != table_ &&
      !CustWnd::AskDestructive("当前还有没下单的货品，确定要放弃吗？", this))
    return false;
  PosTicket loaded;
  std::string msg;
  if (!LoadSaleTableTicket(tableNo, loaded, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  // The ticket is cleared only after the table loads, so a failed load leaves the till unchanged.
  if (NormalizeTableNo(tableNo) != table_) ticket_ = PosTicket();
  table_ = NormalizeTableNo(tableNo);
  ordered_ = std::move(loaded);
  // A member already on the ticket takes precedence. Otherwise the table's member carries over.
  if (ticket_.custName.empty()) {
    ticket_.custName = ordered_.custName;
    ticket_.cardNo = ordered_.cardNo;
  }
  ShowOrdering();
  ShowTicket();
  return true;
}

bool CSaleTouchScPosBill::ReloadTable() {
  std::string msg;
  PosTicket loaded;
  if (!LoadSaleTableTicket(table_, loaded, msg)) return false;
  ordered_ = std::move(loaded);
  return true;
}

bool CSaleTouchScPosBill::Order() {
  if (table_.empty()) {
    CustWnd::Say(kOrderWithoutTable, this, VEK_ICON_WARNING);
    return false;
  }
  int round = 0;
  std::string msg;
  if (!OrderOnSaleTable(table_, ticket_, round, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  // The sent lines are copied before the ticket is cleared, and the kitchen ticket is printed from
  // that copy.
  const KitchenRound sent{.tableNo = table_, .round = round, .lines = ticket_.lines};
  ticket_.lines.clear();
  // The reload turns the sent lines into grey ordered rows.
  ReloadTable();
  ShowTicket();
  status_->setText(ToQ("桌号" + table_ + " 第" + std::to_string(round) + "次下单已保存"));
  if (KitchenPrintingOn()) {
    std::string pdf;
    const CVekPrint::PrintTarget target = KitchenTarget(sent, pdf);
    // A failed kitchen print only warns, because the round is already saved and Order still
    // returns true.
    if (!PrintKitchenRound(sent, target, msg))
      CustWnd::Say("已下单，厨房单打印失败：" + msg, this, VEK_ICON_WARNING);
    else if (!pdf.empty())
      status_->setText(status_->text() + ToQ("，厨房单：" + pdf));
  }
  return true;
}

bool CSaleTouchScPosBill::Checkout() {
  if (!table_.empty()) {
    // Unsent lines at a table are ordered first, and a failed order stops the settlement.
    if (!ticket_.lines.empty() && !Order()) return false;
    return SettleTable(table_);
  }
  if (!CustWnd::CheckRight(kRightPosCheckout, status_)) return false;
  const PosTotals totals = PosTicketTotals(ticket_);
  // A zero total is refused before the receiving dialog opens.
  if (IsZeroMoney(totals.due)) {
    CustWnd::Tip("单据金额为零，不能结账！", status_);
    return false;
  }
  PosPayment pay;
  pay.due = totals.due;
  pay.cardNo = ticket_.cardNo;
  CSalePosReceiveDlg dlg(this, pay);
  if (!dlg.Run()) return false;
  PosCheckoutResult r;
  if (!PosCheckout({ticket_, dlg.Payment(), WindowRights()}, r)) {
    CustWnd::Say(r.msg, this, VEK_ICON_WARNING);
    return false;
  }
  status_->setText(ToQ("上一单：" + r.billCode + "  " + PosChangeText(dlg.Payment(), r.change)));
  ticket_ = PosTicket();
  ShowTicket();
  // Quick sales print through PrintCheckout, which takes the kitchen path.
  Printed(r.billCode, true);
  return true;
}

bool CSaleTouchScPosBill::SettleTable(const std::string& tableNo) {
  if (!CustWnd::CheckRight(kRightPosCheckout, status_)) return false;
  PosTicket t;
  std::string msg;
  // This moves the table into settling. Every failure from here on must cancel that state again.
  if (!BeginSaleTableSettle(tableNo, t, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    plan_->Refresh();
    return false;
  }
  PosPayment pay;
  pay.due = PosTicketTotals(t).due;
  pay.cardNo = t.cardNo;
  CSalePosReceiveDlg dlg(this, pay);
  PosCheckoutResult r;
  const bool paid = dlg.Run();
  // A cancelled dialog and a failed settlement both roll the table back. A message is shown only
  // when payment was entered, because cancelling needs no explanation.
  if (!paid || !SettleSaleTable({.tableNo = tableNo, .pay = dlg.Payment(), .hasRight = WindowRights()}, r)) {
    if (paid) CustWnd::Say(r.msg, this, VEK_ICON_WARNING);
    std::string why;
    if (!CancelSaleTableSettle(tableNo, why)) CustWnd::Say(why, this, VEK_ICON_WARNING);
    plan_->Refresh();
    return false;
  }
  status_->setText(ToQ("桌号" + NormalizeTableNo(tableNo) + "已结账：" + r.billCode + "  " +
                       PosChangeText(dlg.Payment(), r.change)));
  // The till is cleared only if it was bound to the table just settled, and a different bound
  // table is left alone.
  if (NormalizeTableNo(tableNo) == table_) {
    table_.clear();
    ordered_ = PosTicket();
    ticket_ = PosTicket();
    ShowTicket();
  }
  Printed(r.billCode, false);
  // Returns to the plan so that the freed table can be seen.
  ShowPlan();
  return true;
}

// The ticket after a checkout; a table's kitchen tickets went out with its rounds.
void CSaleTouchScPosBill::Printed(const std::string& billCode, bool withKitchen) {
  // The last bill code is recorded before printing, so it is kept even if printing fails.
  lastBill_ = billCode;
  std::string msg;
  bool ok = true;
  if (withKitchen) {
    ok = CVekPrint::PrintCheckout(billCode, msg);
  } else {
    const std::string name = CVekPrint::AutoPrintTemplate(CVekPrint::kKindSaleTicket);
    // Printing happens only when an automatic template is set for sale tickets. With none, nothing
    // prints and no warning is shown.
    if (!name.empty())
      ok = CVekPrint::PrintSaleBill(billCode, CVekPrint::PrintTarget::Printer(), msg,
                                    CVekPrint::kKindSaleTicket, name);
  }
  if (!ok) CustWnd::Say("单据已保存，小票打印失败：" + msg, this, VEK_ICON_WARNING);
}

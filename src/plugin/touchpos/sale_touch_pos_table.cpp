/*
 * Shows the dining tables of one area as a grid of coloured tiles, with area buttons and a colour
 * legend above and a status line and a bar of action buttons below. Refresh reloads tables_
 * through ListSaleTables, drops a selection that is no longer listed, rebuilds the area buttons
 * when their count no longer fits, and calls ShowTiles, which reuses tile widgets by position. A
 * tap on a tile stores its table number in selected_, and every bar button goes through Act. Most
 * actions need a selection, gather input in a keypad or form dialog, make one sale-table call and
 * end in Done, which reports the outcome and refreshes. onOrder and onSettle receive the selected
 * number for ordering and settling.
 */
#include "touchpos/sale_touch_pos_table.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/vocabulary.h"
#include "frame/cust_base_dlg.h"
#include "touchpos/touch_keypad_dlg.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"

using namespace CCustomerBLL;

namespace {

// Tiles per grid row: tile n goes to row n / 7, column n % 7, so the tenth tile (n = 9) lands in
// row 1, column 2.
constexpr int kColumns = 7;
constexpr int kButton = 48;  // height of every button of the bar, in pixels

// Gives the value of the "state" property that the stylesheet selects on; any status other than
// the three named ones, free or unknown, is drawn green as "free".
const char* StateKey(const std::string& status) {
  if (status == kTableReserved) return "reserved";
  if (status == kTableOpen) return "open";
  if (status == kTableSettling) return "settling";
  return "free";
}

// NoFocus means a tap on the button does not take keyboard focus away from where it was.
QPushButton* BigButton(QWidget* parent, const std::string& text) {
  auto* b = new QPushButton(ToQ(text), parent);
  b->setMinimumSize(72, kButton);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

CSaleTouchScPosTable::CSaleTouchScPosTable(QWidget* parent) : QWidget(parent) {
  setObjectName("CSaleTouchScPosTable");
  // The tile rules key on the dynamic properties "state" and "picked" that ShowTiles sets; a
  // picked tile gets a thick yellow border, and the colours match the legend labels built below.
  setStyleSheet(
      "QPushButton{font-size:17px;}"
      "QToolButton#tableTile{font-size:16px;border:2px solid #555;border-radius:8px;color:white;}"
      "QToolButton#tableTile[state=\"free\"]{background:#26a269;}"
      "QToolButton#tableTile[state=\"reserved\"]{background:#1c71d8;}"
      "QToolButton#tableTile[state=\"open\"]{background:#e66100;}"
      "QToolButton#tableTile[state=\"settling\"]{background:#c01c28;}"
      "QToolButton#tableTile[picked=\"true\"]{border:5px solid #f6d32d;}");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  areaRow_ = new QHBoxLayout;
  // Stretch factor 1 gives the area buttons the spare width, so the legend labels keep their
  // natural size at the right.
  top->addLayout(areaRow_, 1);
  for (const auto& [state, colour] : {std::pair{kTableFree, "#26a269"}, {kTableReserved, "#1c71d8"},
                                      {kTableOpen, "#e66100"}, {kTableSettling, "#c01c28"}}) {
    // Each legend label shows the status text itself on the colour its tiles use.
    auto* legend = new QLabel(ToQ(state), this);
    legend->setStyleSheet(QString("QLabel{background:%1;color:white;padding:6px;font-size:15px;}")
                              .arg(colour));
    top->addWidget(legend);
  }
  layout->addLayout(top);
  auto* scroll = new QScrollArea(this);
  // gridHost_ follows the scroll area's width, and the grid scrolls vertically once its rows
  // exceed the view.
  scroll->setWidgetResizable(true);
  gridHost_ = new QWidget(scroll);
  grid_ = new QGridLayout(gridHost_);
  grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  grid_->setSpacing(8);
  scroll->setWidget(gridHost_);
  layout->addWidget(scroll, 1);
  status_ = new QLabel(this);
  status_->setStyleSheet("font-size:15px;");
  layout->addWidget(status_);
  auto* bar = new QGridLayout;
  const std::pair<Action, const char*> names[] = {
      {kOpen, "开台"},          {kOrder, "点菜"},  {kReserve, "预订"},   {kMove, "转台"},
      {kMerge, "并台"},         {kSettle, "结账"}, {kCancelSettle, "取消结账"},
      {kFree, "清台"},          {kAdd, "添加桌台"}, {kDelete, "删除桌台"}, {kRefresh, "刷新"}};
  int i = 0;
  for (const auto& [action, text] : names) {
    QPushButton* b = BigButton(this, text);
    actions_[action] = b;
    // The action is captured by value, so each button calls Act with its own action.
    connect(b, &QPushButton::clicked, this, [this, a = action] { Act(a); });
    // Six buttons per row: the eleven buttons fill row 0 with i = 0 to 5 and row 1 with i = 6 to
    // 10.
    bar->addWidget(b, i / 6, i % 6);
    ++i;
  }
  layout->addLayout(bar);
}

void CSaleTouchScPosTable::BuildAreas() {
  // deleteLater rather than delete, because this can run inside an area button's own clicked
  // handler (ShowArea, then Refresh, then BuildAreas).
  for (QPushButton* b : areaButtons_) b->deleteLater();
  areaButtons_.clear();
  // The leading "" stands for every area and is labelled 全部, so areaButtons_ holds one more button
  // than SaleTableTypes(), which Refresh checks.
  std::vector<std::string> areas{""};
  for (const std::string& a : SaleTableTypes()) areas.push_back(a);
  for (const std::string& a : areas) {
    QPushButton* b = BigButton(this, a.empty() ? "全部" : a);
    b->setCheckable(true);
    b->setChecked(a == area_);
    connect(b, &QPushButton::clicked, this, [this, a] { ShowArea(a); });
    areaRow_->addWidget(b);
    areaButtons_.push_back(b);
  }
  areaRow_->addStretch(0);
}

void CSaleTouchScPosTable::Refresh() {
  std::string msg;
  // On failure the message goes to the status line and drawing still goes on with whatever tables_
  // holds.
  if (!ListSaleTables(area_, tables_, msg)) CustWnd::Tip(msg, status_);
  // A selected table missing from the fresh list is dropped, so Current() and the actions never
  // work on a table that is not shown.
  if (std::none_of(tables_.begin(), tables_.end(),
                   [this](const SaleTable& t) { return t.tableNo == selected_; }))
    selected_.clear();
  // Only the count is compared; the buttons are rebuilt when an area was added or removed.
  if (areaButtons_.size() != SaleTableTypes().size() + 1) BuildAreas();
  ShowTiles();
}

void CSaleTouchScPosTable::ShowArea(const std::string& area) {
  area_ = area;
  // Buttons are matched by caption; the empty area matches the 全部 button.
  for (size_t i = 0; i < areaButtons_.size(); ++i)
    areaButtons_[i]->setChecked(FromQ(areaButtons_[i]->text()) == (area.empty() ? "全部" : area));
  Refresh();
}

void CSaleTouchScPosTable::ShowTiles() {
  // tiles_ only grows: new tiles are placed at their index, and surplus tiles are hidden in the
  // loop below rather than deleted.
  while (tiles_.size() < tables_.size()) {
    auto* tile = new QToolButton(gridHost_);
    tile->setObjectName("tableTile");
    tile->setFixedSize(130, 96);
    tile->setFocusPolicy(Qt::NoFocus);
    const int n = static_cast<int>(tiles_.size());
    grid_->addWidget(tile, n / kColumns, n % kColumns);
    // The tile is bound to index n, not to a table: the click reads tables_[n] at that moment, so
    // after a refresh the same tile selects whichever table now sits at position n; the bound
    // check covers a hidden tile.
    connect(tile, &QToolButton::clicked, this, [this, n] {
      if (n < static_cast<int>(tables_.size())) Select(tables_[n].tableNo);
    });
    tiles_.push_back(tile);
  }
  int open = 0;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    QToolButton* tile = tiles_[i];
    if (i >= tables_.size()) {
      tile->hide();
      continue;
    }
    const SaleTable& t = tables_[i];
    std::string text = t.tableNo + "\n" + t.status;
    // A free table shows only its number and status; other tables add the customer name, or the
    // remark when the name is empty, plus the amount only when it is positive.
    if (t.status != kTableFree) {
      text += "\n" + (t.customerName.empty() ? t.remark : t.customerName);
      if (t.amount > 0) text += " ¥" + MoneyText(t.amount);
    }
    // The 已开台 count in the status line includes tables that are being settled.
    if (t.status == kTableOpen || t.status == kTableSettling) ++open;
    tile->setText(ToQ(text));
    tile->setProperty("state", StateKey(t.status));
    tile->setProperty("picked", t.tableNo == selected_);
    // Qt does not re-evaluate property selectors on setProperty, so the style is unpolished and
    // polished again to recolour the tile.
    tile->style()->unpolish(tile);
    tile->style()->polish(tile);
    tile->show();
  }
  // With 12 tables, 3 open or settling and A1 selected, this reads "共12桌，已开台3桌    当前：A1".
  status_->setText(ToQ("共" + std::to_string(tables_.size()) + "桌，已开台" + std::to_string(open) +
                       "桌" + (selected_.empty() ? "" : "    当前：" + selected_)));
}

bool CSaleTouchScPosTable::Select(const std::string& tableNo) {
  // The number is normalized first; a number not in the current list returns false and keeps the
  // previous selection.
  const std::string no = NormalizeTableNo(tableNo);
  if (std::none_of(tables_.begin(), tables_.end(),
                   [&](const SaleTable& t) { return t.tableNo == no; }))
    return false;
  selected_ = no;
  ShowTiles();
  return true;
}

// The pointer points into tables_ and is invalid once the next Refresh reloads it.
const SaleTable* CSaleTouchScPosTable::Current() const {
  for (const SaleTable& t : tables_)
    if (t.tableNo == selected_) return &t;
  return nullptr;
}

bool CSaleTouchScPosTable::NeedSelection() {
  if (Current()) return true;
  CustWnd::Tip("请先选择一个桌号！", status_);
  return false;
}

void CSaleTouchScPosTable::Done(bool ok, const std::string& msg, const std::string& success) {
  // Failure shows a warning dialog, success a tip when text is given; the refresh runs in both
  // cases so the plan matches the stored tables.
  if (!ok) CustWnd::Say(msg, this, VEK_ICON_WARNING);
  else if (!success.empty()) CustWnd::Tip(success, status_);
  Refresh();
}

int CSaleTouchScPosTable::TileCount() const { return static_cast<int>(tables_.size()); }

std::string CSaleTouchScPosTable::TileText(const std::string& tableNo) const {
  // Relies on tiles_[i] showing tables_[i], which ShowTiles establishes; an unknown number gives
  // "".
  for (size_t i = 0; i < tables_.size(); ++i)
    if (tables_[i].tableNo == tableNo) return FromQ(tiles_[i]->text());
  return "";
}

std::string CSaleTouchScPosTable::TileState(const std::string& tableNo) const {
  for (size_t i = 0; i < tables_.size(); ++i)
    if (tables_[i].tableNo == tableNo) return tiles_[i]->property("state").toString().toStdString();
  return "";
}

void CSaleTouchScPosTable::Act(Action a) {
  switch (a) {
    case kOpen: Open(); break;
    case kOrder:
      // Ordering and settling only hand the selected number to the till; either callback may be
      // unset, and then nothing happens.
      if (NeedSelection() && onOrder) onOrder(selected_);
      break;
    case kReserve: Reserve(); break;
    case kMove: Move(); break;
    case kMerge: Merge(); break;
    case kSettle:
      if (NeedSelection() && onSettle) onSettle(selected_);
      break;
    case kCancelSettle: CancelSettle(); break;
    case kFree: Free(); break;
    case kAdd: AddTable(); break;
    case kDelete: DeleteTable(); break;
    case kRefresh: Refresh(); break;
  }
}

// ---- Actions ----

bool CSaleTouchScPosTable::AskTableNo(const std::string& title, std::string& no) {
  // The keypad opens empty and refuses input that normalizes to an empty number.
  CTouchKeypadDlg pad(this, title, "", CTouchKeypadDlg::Kind::kTableNo);
  pad.check = [](const std::string& v) {
    return NormalizeTableNo(v).empty() ? std::string("请输入桌号！") : std::string();
  };
  return pad.Run(no);
}

bool CSaleTouchScPosTable::Open() {
  if (!NeedSelection()) return false;
  // Proposes 2 guests; the check accepts 1 to 999.
  CTouchKeypadDlg pad(this, "开台 " + selected_ + "：人数", "2", CTouchKeypadDlg::Kind::kWhole);
  pad.check = [](const std::string& v) {
    const long long n = CUtil::ToInt(v);
    return n >= 1 && n <= 999 ? std::string() : "人数[" + v + "]不正确！";
  };
  std::string guests, code, msg;
  if (!pad.Run(guests)) return false;
  // Copied before Done, whose refresh may clear selected_, so onOrder still receives the table
  // that was opened.
  const std::string no = selected_;
  const bool ok = OpenSaleTable({.tableNo = no, .guests = static_cast<int>(CUtil::ToInt(guests))},
                                code, msg);
  Done(ok, msg, "已开台：" + no);
  if (ok && onOrder) onOrder(no);
  return ok;
}

bool CSaleTouchScPosTable::Reserve() {
  if (!NeedSelection()) return false;
  CustWnd::CFormDialog form(this, "预订 " + selected_);
  auto* guest = new CVekEdit(&form);
  auto* tel = new CVekEdit(&form);
  auto* remark = new CVekEdit(&form);
  guest->setObjectName("guest");
  tel->setObjectName("tel");
  for (CVekEdit* e : {guest, tel, remark}) e->setMinimumHeight(kButton);
  form.AddRow("预订人", guest);
  form.AddRow("电话", tel);
  form.AddRow("备注", remark);
  // Keeps the form open until the booker is non-blank; telephone and remark may stay empty.
  form.onAccept = [guest] {
    if (!CUtil::Trim(guest->GetWindowTextW()).empty()) return true;
    CustWnd::Tip("请输入预订人！", guest);
    return false;
  };
  if (!form.Run("CSaleTouchTableReserveDlg")) return false;
  std::string msg;
  const bool ok = ReserveSaleTable({selected_, guest->GetWindowTextW(), tel->GetWindowTextW(),
                                    remark->GetWindowTextW()},
                                   msg);
  Done(ok, msg, "已预订：" + selected_);
  return ok;
}

bool CSaleTouchScPosTable::Move() {
  if (!NeedSelection()) return false;
  std::string to, msg;
  if (!AskTableNo("把 " + selected_ + " 转到桌号", to)) return false;
  // The typed number is passed as entered; it is normalized only for the message and the new
  // selection.
  const bool ok = MoveSaleTable(selected_, to, msg);
  const std::string target = NormalizeTableNo(to);
  Done(ok, msg, "已转台：" + selected_ + " → " + target);
  // Runs after Done's refresh, so the target is found in the reloaded list; if it lies in another
  // area, Select returns false and the selection stays as the refresh left it.
  if (ok) Select(target);
  return ok;
}

bool CSaleTouchScPosTable::Merge() {
  if (!NeedSelection()) return false;
  std::string from, msg;
  if (!AskTableNo("把哪一桌拼到 " + selected_, from)) return false;
  // The typed table is merged into the selected one, not the other way round.
  const bool ok = MergeSaleTables(from, selected_, msg);
  Done(ok, msg, "已并台：" + NormalizeTableNo(from) + " → " + selected_);
  return ok;
}

bool CSaleTouchScPosTable::CancelSettle() {
  if (!NeedSelection()) return false;
  std::string msg;
  const bool ok = CancelSaleTableSettle(selected_, msg);
  Done(ok, msg, selected_ + "已取消结账");
  return ok;
}

bool CSaleTouchScPosTable::Free() {
  if (!NeedSelection()) return false;
  // Nothing is changed unless the confirmation is accepted.
  if (!CustWnd::AskDestructive("确定要清台 " + selected_ + " 吗？", this)) return false;
  std::string msg;
  const bool ok = FreeSaleTable(selected_, msg);
  Done(ok, msg, selected_ + "已清台");
  return ok;
}

bool CSaleTouchScPosTable::AddTable() {
  CustWnd::CFormDialog form(this, "添加桌台");
  auto* no = new CVekEdit(&form);
  auto* type = new CVekEdit(&form);
  auto* seats = new CVekEdit(&form);
  no->setObjectName("tableNo");
  type->setObjectName("tableType");
  seats->setObjectName("seats");
  // Proposes the area being viewed, or the default type when every area is shown.
  type->SetWindowTextW(area_.empty() ? kDefaultTableType : area_);
  for (CVekEdit* e : {no, type, seats}) e->setMinimumHeight(kButton);
  form.AddRow("桌号", no);
  form.AddRow("区域", type);
  form.AddRow("座位数", seats);
  std::string msg;
  bool added = false;
  // The add is the check of the form: a refusal keeps the form open at the number.
  form.onAccept = [&] {
    added = AddSaleTable({no->GetWindowTextW(), type->GetWindowTextW(), seats->GetWindowTextW()}, msg);
    if (!added) CustWnd::Tip(msg, no);
    return added;
  };
  // Either a cancelled form or a refused add ends here without a table being added.
  if (!form.Run("CSaleTouchTableAddDlg") || !added) return false;
  Done(true, "", "已添加桌台：" + NormalizeTableNo(no->GetWindowTextW()));
  // Selects the new table after the refresh; when it belongs to another area the selection
  // silently stays unchanged.
  Select(NormalizeTableNo(no->GetWindowTextW()));
  return true;
}

bool CSaleTouchScPosTable::DeleteTable() {
  if (!NeedSelection()) return false;
  if (!CustWnd::AskDestructive("确定要删除桌台 " + selected_ + " 吗？", this)) return false;
  std::string msg;
  const bool ok = DeleteSaleTable(selected_, msg);
  // The refresh in Done then clears the selection, because the deleted table is no longer listed.
  Done(ok, msg, "已删除桌台：" + selected_);
  return ok;
}

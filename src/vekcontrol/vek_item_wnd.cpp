/*
 * Lays out a list of items as tool-button tiles in a grid, one page at a time, and pages through
 * the rest with previous and next buttons. Changes to the items or the page go through Rebuild,
 * which deletes the old tiles and asks the virtual MakeTile for one tile per item on the current
 * page. Subclasses therefore change only a tile's look and size, plus the grid shape they pass to
 * the base constructor. A tile click and a ClickItem call take the same path, which checks the
 * item and hands its tile's screen centre to onItemClick.
 */
#include "vekcontrol/vek_item_wnd.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "vekcontrol/qt_text.h"

CVekItemWnd::CVekItemWnd(QWidget* parent, int columns, int rows)
    : QWidget(parent), columns_(columns), rows_(rows) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  grid_ = new QGridLayout;
  grid_->setSpacing(8);
  outer->addLayout(grid_);
  // The stretch under the grid keeps the tiles at the top and the pager at the bottom when a page
  // is not full.
  outer->addStretch(1);
  pager_ = new QWidget(this);
  auto* pl = new QHBoxLayout(pager_);
  pl->setContentsMargins(0, 0, 0, 0);
  auto* prev = new QToolButton(pager_);
  prev->setText(QString::fromUtf8("上一页"));
  auto* next = new QToolButton(pager_);
  next->setText(QString::fromUtf8("下一页"));
  pageLabel_ = new QLabel(pager_);
  pl->addStretch(1);
  pl->addWidget(prev);
  pl->addWidget(pageLabel_);
  pl->addWidget(next);
  outer->addWidget(pager_);
  // SetPage refuses pages out of range, so "previous" on the first page and "next" on the last do
  // nothing.
  connect(prev, &QToolButton::clicked, this, [this] { SetPage(page_ - 1); });
  connect(next, &QToolButton::clicked, this, [this] { SetPage(page_ + 1); });
  // The pager and its label stay hidden and empty until a Rebuild finds more than one page.
  pager_->hide();
}

bool CVekItemWnd::Create(QWidget* parent, int id) {
  setParent(parent);
  if (id) setObjectName(QString::number(id));
  show();
  return true;
}

void CVekItemWnd::SetItems(const std::vector<VekItem>& items) {
  items_ = items;
  // The page goes back to 0 because the old page number may not exist in the new list.
  page_ = 0;
  Rebuild();
}

void CVekItemWnd::AddItem(const VekItem& item) {
  items_.push_back(item);
  Rebuild();
}

void CVekItemWnd::DeleteAllItems() { SetItems({}); }

int CVekItemWnd::PageCount() const {
  int per = columns_ * rows_;
  // Example: 13 items at 4×3 = 12 per page gives (13 + 11) / 12 = 2 pages; an empty list still
  // counts as one page, so the label reads "1/1".
  return items_.empty() ? 1 : static_cast<int>((items_.size() + per - 1) / per);
}

void CVekItemWnd::SetPage(int page) {
  // Staying on the same page is skipped so the tiles are not rebuilt for nothing.
  if (page < 0 || page >= PageCount() || page == page_) return;
  page_ = page;
  Rebuild();
}

void CVekItemWnd::ClickItem(int index) {
  if (index < 0 || index >= GetItemCount() || !items_[index].enabled) return;
  QWidget* tile = TileOf(index);
  // For an item that is not on the current page there is no tile, and the callback gets a null
  // point.
  QPoint at = tile ? tile->mapToGlobal(tile->rect().center()) : QPoint();
  if (onItemClick) onItemClick(items_[index], at);
}

QWidget* CVekItemWnd::TileOf(int index) const {
  // Example: on page 1 of a 4×3 pad the first index is 12, so item 14 sits in slot 2.
  int first = page_ * columns_ * rows_;
  int slot = index - first;
  return slot >= 0 && slot < static_cast<int>(tiles_.size()) ? tiles_[slot] : nullptr;
}

QToolButton* CVekItemWnd::MakeTile(const VekItem& item) {
  auto* b = new QToolButton(this);
  b->setText(ToQ(item.caption));
  b->setMinimumSize(96, 40);
  return b;
}

void CVekItemWnd::Rebuild() {
  for (QToolButton* t : tiles_) delete t;
  tiles_.clear();
  int per = columns_ * rows_;
  int first = page_ * per;
  for (int i = first; i < static_cast<int>(items_.size()) && i < first + per; ++i) {
    const VekItem& item = items_[i];
    QToolButton* tile = MakeTile(item);
    // The icon is set only when the image file exists; otherwise the tile shows just its text.
    if (!item.image.empty() && QFileInfo::exists(ToQ(item.image))) tile->setIcon(QIcon(ToQ(item.image)));
    tile->setToolTip(ToQ(item.tip.empty() ? item.caption : item.tip));
    tile->setEnabled(item.enabled);
    // The lambda captures the absolute item index, not the slot, so ClickItem looks the item up in
    // items_.
    connect(tile, &QToolButton::clicked, this, [this, i] { ClickItem(i); });
    int slot = i - first;
    // Slots fill row by row. Example: slot 5 with 4 columns lands in row 1, column 1.
    grid_->addWidget(tile, slot / columns_, slot % columns_);
    tiles_.push_back(tile);
  }
  pager_->setVisible(PageCount() > 1);
  pageLabel_->setText(QString("%1/%2").arg(page_ + 1).arg(PageCount()));
}

// A 4×3 grid, so 12 tiles per page.
CVekFuncItemWnd::CVekFuncItemWnd(QWidget* parent) : CVekItemWnd(parent, 4, 3) {}

QToolButton* CVekFuncItemWnd::MakeTile(const VekItem& item) {
  auto* b = new QToolButton(this);
  b->setText(ToQ(item.caption));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setIconSize(QSize(48, 48));
  b->setMinimumSize(140, 96);
  b->setStyleSheet(
      "QToolButton{background:#ffffff;border:1px solid #c9d6e8;border-radius:6px;font-size:14px;}"
      "QToolButton:hover{background:#e8f1fc;}"
      "QToolButton:disabled{color:#a0a0a0;background:#f4f4f4;}");
  return b;
}

// Six columns in a single row, so from the seventh item on, items go to later pages.
CVekRelFuncItemWnd::CVekRelFuncItemWnd(QWidget* parent) : CVekItemWnd(parent, 6, 1) {}

QToolButton* CVekRelFuncItemWnd::MakeTile(const VekItem& item) {
  auto* b = new QToolButton(this);
  b->setText(ToQ(item.caption));
  b->setMinimumSize(100, 32);
  b->setStyleSheet("QToolButton{color:#1a5fb4;border:none;text-decoration:underline;}"
                   "QToolButton:disabled{color:#a0a0a0;}");
  return b;
}

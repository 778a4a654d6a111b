/*
 * Wraps a QTableWidget for the data rows and a second one-row QTableWidget under it as the sum
 * row. Both grids get the same columns, and the sum row follows the grid's column widths and
 * horizontal scroll. Cells are created only when first written, taking their alignment from the
 * format stored on the column's header item. Extra per-cell values live in item data roles: a link
 * flag on any cell and a 64-bit row value on the first-column cell. busy_ is raised while the
 * control changes items itself, so itemChanged reports check-box toggles to onCheckChanged only
 * when they come from elsewhere.
 */
#include "vekcontrol/vek_list_ctrl.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "vekcontrol/qt_text.h"

namespace {
// kDataRole is used twice: on header items it holds the column format, and on first-column cells
// it holds the row value.
constexpr int kLinkRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;

// Any format other than right or centre, LVCFMT_LEFT included, gives left alignment.
Qt::Alignment AlignOf(int format) {
  if (format == LVCFMT_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
  if (format == LVCFMT_CENTER) return Qt::AlignCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Example: 0x000000FF gives pure red, and 0x00FF0000 gives pure blue.
QColor ColorOf(unsigned rgb) {  // the platform's 0x00BBGGRR
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}
}  // namespace

CVekListCtrl::CVekListCtrl(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  table_ = new QTableWidget(this);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->setAlternatingRowColors(true);
  // The sum grid starts with one row and no columns; InsertColumn adds a column to both grids.
  sum_ = new QTableWidget(1, 0, this);
  sum_->horizontalHeader()->hide();
  sum_->verticalHeader()->hide();
  sum_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sum_->setSelectionMode(QAbstractItemView::NoSelection);
  sum_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sum_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The sum grid's height is fixed to about one row, so it never shows more than its single row.
  sum_->setFixedHeight(sum_->verticalHeader()->defaultSectionSize() + 2);
  sum_->setStyleSheet("QTableWidget{background:#f3f6fa;font-weight:bold;}");
  sum_->hide();
  layout->addWidget(table_);
  layout->addWidget(sum_);

  // Any width change in the grid's header, by drag or by code, is copied to the sum column so the
  // columns line up.
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int col, int, int width) { sum_->setColumnWidth(col, width); });
  // The sum grid's own scroll bars are off, so it scrolls only by following the grid's bar.
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, sum_->horizontalScrollBar(),
          &QScrollBar::setValue);
  // A click on a link cell calls onLinkClick first and then onClick as well.
  connect(table_, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (IsLinkItem(row, col) && onLinkClick) onLinkClick(row, col);
    if (onClick) onClick(row, col);
  });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (onDblClick) onDblClick(row, col);
  });
  // A toggle is reported only if it is not the control's own change, check boxes are on, it is in
  // column 0 and a callback is set.
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (busy_ || !checkboxes_ || item->column() != 0 || !onCheckChanged) return;
    onCheckChanged(item->row(), item->checkState() == Qt::Checked);
  });
}

bool CVekListCtrl::Create(QWidget* parent, int id) {
  setParent(parent);
  id_ = id;
  if (id) setObjectName(QString::number(id));
  show();
  return true;
}

int CVekListCtrl::InsertColumn(int col, const std::string& caption, int format, int width) {
  int n = table_->columnCount();
  // An out-of-range column appends. Example: -1 on a 3-column grid becomes column 3.
  if (col < 0 || col > n) col = n;
  table_->insertColumn(col);
  sum_->insertColumn(col);
  auto* head = new QTableWidgetItem(ToQ(caption));
  head->setTextAlignment(AlignOf(format));
  // The format is kept on the header item so that cells created later take its alignment.
  head->setData(kDataRole, format);
  table_->setHorizontalHeaderItem(col, head);
  table_->setColumnWidth(col, width);
  sum_->setColumnWidth(col, width);
  return col;
}

int CVekListCtrl::GetColumnCount() const { return table_->columnCount(); }

void CVekListCtrl::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= table_->columnCount()) return;
  table_->setColumnWidth(col, width);
  sum_->setColumnWidth(col, width);
}

void CVekListCtrl::SetHeaderShow(bool show) { table_->horizontalHeader()->setVisible(show); }

int CVekListCtrl::InsertItem(int row, const std::string& text) {
  int n = table_->rowCount();
  if (row < 0 || row > n) row = n;
  busy_ = true;
  table_->insertRow(row);
  busy_ = false;
  // With no columns the row gets no cell and the text is dropped; the index is still returned.
  if (table_->columnCount() > 0) SetItemText(row, 0, text);
  return row;
}

bool CVekListCtrl::SetItemText(int row, int col, const std::string& text) {
  if (row < 0 || row >= table_->rowCount() || col < 0 || col >= table_->columnCount()) return false;
  busy_ = true;
  QTableWidgetItem* item = table_->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    if (QTableWidgetItem* head = table_->horizontalHeaderItem(col)) {
      item->setTextAlignment(AlignOf(head->data(kDataRole).toInt()));
    }
    // A new first-column cell gets an unchecked box while check-box style is on.
    if (checkboxes_ && col == 0) item->setCheckState(Qt::Unchecked);
    table_->setItem(row, col, item);
  }
  item->setText(ToQ(text));
  busy_ = false;
  return true;
}

std::string CVekListCtrl::GetItemText(int row, int col) const {
  QTableWidgetItem* item = table_->item(row, col);
  return item ? FromQ(item->text()) : std::string();
}

bool CVekListCtrl::SetLinkItemText(int row, int col, const std::string& text) {
  // SetItemText creates the cell if needed, so the item below is never null.
  if (!SetItemText(row, col, text)) return false;
  busy_ = true;
  QTableWidgetItem* item = table_->item(row, col);
  // This flag is what IsLinkItem, and so the click handler, reads.
  item->setData(kLinkRole, true);
  item->setForeground(QColor(0x1a, 0x5f, 0xb4));
  QFont f = item->font();
  f.setUnderline(true);
  item->setFont(f);
  busy_ = false;
  return true;
}

bool CVekListCtrl::IsLinkItem(int row, int col) const {
  QTableWidgetItem* item = table_->item(row, col);
  return item && item->data(kLinkRole).toBool();
}

bool CVekListCtrl::SetItemData(int row, std::int64_t value) {
  if (row < 0 || row >= table_->rowCount() || table_->columnCount() == 0) return false;
  // The row value lives on the first-column cell, so an empty cell is made if none exists yet.
  if (!table_->item(row, 0)) SetItemText(row, 0, "");
  busy_ = true;
  table_->item(row, 0)->setData(kDataRole, QVariant::fromValue<qlonglong>(value));
  busy_ = false;
  return true;
}

std::int64_t CVekListCtrl::GetItemData(int row) const {
  QTableWidgetItem* item = table_->item(row, 0);
  // A missing cell, or a cell with no value stored, reads as 0.
  return item ? item->data(kDataRole).toLongLong() : 0;
}

bool CVekListCtrl::DeleteItem(int row) {
  if (row < 0 || row >= table_->rowCount()) return false;
  table_->removeRow(row);
  return true;
}

void CVekListCtrl::DeleteAllItems() { table_->setRowCount(0); }

int CVekListCtrl::GetItemCount() const { return table_->rowCount(); }

void CVekListCtrl::SetCheckboxStyle(bool on) {
  checkboxes_ = on;
  busy_ = true;
  for (int r = 0; r < table_->rowCount(); ++r) {
    // Every row needs a first-column cell for its box to show.
    if (!table_->item(r, 0)) table_->setItem(r, 0, new QTableWidgetItem);
    if (on) {
      // Turning the style on resets every box to unchecked, including ones that were checked
      // before.
      table_->item(r, 0)->setCheckState(Qt::Unchecked);
    } else {
      // Clearing CheckStateRole removes the box from the cell.
      table_->item(r, 0)->setData(Qt::CheckStateRole, QVariant());
    }
  }
  busy_ = false;
}

bool CVekListCtrl::SetCheckbox(int row, bool checked) {
  // Returns false while check-box style is off.
  if (!checkboxes_ || row < 0 || row >= table_->rowCount() || table_->columnCount() == 0) return false;
  if (!table_->item(row, 0)) SetItemText(row, 0, "");
  busy_ = true;
  table_->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  busy_ = false;
  return true;
}

bool CVekListCtrl::GetCheckbox(int row) const {
  // With the style off this reads false, whatever check state a cell may still hold.
  QTableWidgetItem* item = checkboxes_ ? table_->item(row, 0) : nullptr;
  return item && item->checkState() == Qt::Checked;
}

void CVekListCtrl::SetAllCheckbox(bool checked) {
  // Rows where SetCheckbox fails are skipped without notice.
  for (int r = 0; r < table_->rowCount(); ++r) SetCheckbox(r, checked);
}

void CVekListCtrl::SetSumShow(bool show) { sum_->setVisible(show); }

// This reports the flag set by SetSumShow, not whether the grid is actually on screen.
bool CVekListCtrl::IsSumShown() const { return !sum_->isHidden(); }

void CVekListCtrl::SetSumText(int col, const std::string& text) {
  if (col < 0 || col >= sum_->columnCount()) return;
  QTableWidgetItem* item = sum_->item(0, col);
  if (!item) {
    item = new QTableWidgetItem;
    if (QTableWidgetItem* head = table_->horizontalHeaderItem(col)) {
      item->setTextAlignment(AlignOf(head->data(kDataRole).toInt()));
    }
    sum_->setItem(0, col, item);
  }
  item->setText(ToQ(text));
}

std::string CVekListCtrl::GetSumText(int col) const {
  QTableWidgetItem* item = sum_->item(0, col);
  return item ? FromQ(item->text()) : std::string();
}

int CVekListCtrl::GetSelectedRow() const {
  QModelIndexList rows = table_->selectionModel()->selectedRows();
  // The grid uses single selection, so at most one row is selected.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CVekListCtrl::SelectRow(int row) {
  if (row < 0 || row >= table_->rowCount()) return;
  table_->selectRow(row);
  table_->setCurrentCell(row, 0);
  if (QTableWidgetItem* item = table_->item(row, 0)) table_->scrollToItem(item);
  table_->setFocus();
}

void CVekListCtrl::ClickCell(int row, int col) {
  if (row < 0 || row >= table_->rowCount() || col < 0 || col >= table_->columnCount()) return;
  table_->setCurrentCell(row, col);
  // SetCheckbox runs under busy_, so itemChanged stays silent and onCheckChanged must be called
  // here. A row with no cell reads unchecked, so its first click checks it.
  if (checkboxes_ && col == 0) {
    bool now = !GetCheckbox(row);
    SetCheckbox(row, now);
    if (onCheckChanged) onCheckChanged(row, now);
  }
  // Emitting the grid's own cellClicked signal runs the lambda from the constructor, so link and
  // click callbacks fire just as for a mouse click.
  emit table_->cellClicked(row, col);
}

void CVekListCtrlNew::SetRowHeight(int height) {
  // This changes the default height, which applies to rows that keep the default size.
  Table()->verticalHeader()->setDefaultSectionSize(height);
}

bool CVekListCtrlNew::SetItemColor(int row, int col, unsigned rgbText, unsigned rgbBack) {
  QTableWidgetItem* item = Table()->item(row, col);
  if (!item) {
    // A missing cell is created empty; out-of-range coordinates return false.
    if (!SetItemText(row, col, "")) return false;
    item = Table()->item(row, col);
  }
  // Both colours are converted from 0x00BBGGRR. The default background of 0xFFFFFF is white.
  item->setForeground(ColorOf(rgbText));
  item->setBackground(ColorOf(rgbBack));
  return true;
}

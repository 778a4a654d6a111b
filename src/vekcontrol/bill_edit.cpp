/*
 * Implements the BILLEDIT_ calls on a widget that stacks a table, a label for the current row's
 * SKU text and an info label. The widget pointer itself is the handle. Calls that change cells or
 * rows hold a Busy guard, so the table's itemChanged and currentCellChanged signals reach the
 * callback only for user edits and user moves. Columns must be set by BILLEDIT_SetListArr before
 * rows, because SetCell reads the column list for flags and alignment. SKU texts live in a map
 * keyed by row index, which insert and delete renumber.
 */
#include "vekcontrol/bill_edit.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

#include "vekcontrol/qt_text.h"

// The widget behind an HBILLEDIT handle; the free functions below reach its fields directly.
class CVekBillEdit : public QWidget {
 public:
  explicit CVekBillEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    table = new QTableWidget(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    sku = new QLabel(this);
    info = new QLabel(this);
    info->setStyleSheet("QLabel{color:#1a3d6d;}");
    layout->addWidget(table, 1);
    layout->addWidget(sku);
    layout->addWidget(info);
    // An edit made while busy is set is the program's own, so only user edits are reported.
    QObject::connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
      if (!busy && callback) callback(BILLEDIT_CELLCHANGED, item->row(), item->column());
    });
    // The SKU label follows the current row even during busy changes; the callback fires only when
    // the row index changes, so moving between columns of one row reports nothing.
    QObject::connect(table, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
      ShowSku(row);
      if (!busy && row != prev && callback) callback(BILLEDIT_ROWCHANGED, row, -1);
    });
    // Double clicks are reported even while busy.
    QObject::connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
      if (callback) callback(BILLEDIT_DBLCLICK, row, col);
    });
  }

  bool ValidCell(int row, int col) const {
    return row >= 0 && row < table->rowCount() && col >= 0 && col < table->columnCount();
  }

  // Creates the item on first use, with flags and alignment from the column description; an
  // existing item only gets its text. A cell created while read-only stays non-editable until
  // BILLEDIT_SetReadOnly recomputes flags. col must index columns, which holds when
  // BILLEDIT_SetListArr set both the list and the table's column count.
  void SetCell(int row, int col, const std::string& text) {
    QTableWidgetItem* item = table->item(row, col);
    if (!item) {
      item = new QTableWidgetItem;
      const BillEditColumn& c = columns[col];
      Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
      if (c.editable && !readOnly) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
      item->setTextAlignment(c.align == 1   ? Qt::AlignRight | Qt::AlignVCenter
                             : c.align == 2 ? Qt::AlignCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter);
      table->setItem(row, col, item);
    }
    item->setText(ToQ(text));
  }

  // Shows the stored text for row, or clears and hides the label when the row has no text or an
  // empty one; row -1 simply finds nothing.
  void ShowSku(int row) {
    auto it = skus.find(row);
    sku->setText(it == skus.end() ? QString() : ToQ(it->second));
    sku->setVisible(it != skus.end() && !it->second.empty());
  }

  QTableWidget* table;
  QLabel* sku;
  QLabel* info;
  std::vector<BillEditColumn> columns;
  // SKU text per row index, kept in step with row inserts and deletes.
  std::map<int, std::string> skus;
  BillEditCallback callback;
  // While true, table signals caused by the program are not passed to callback; it is set only
  // through Busy.
  bool busy = false;
  // Applies to items SetCell creates later, as well as to existing items when BILLEDIT_SetReadOnly
  // recomputes their flags.
  bool readOnly = false;
};

namespace {
// Sets busy for the life of the guard and clears it on every exit, including early returns.
struct Busy {
  explicit Busy(CVekBillEdit* g) : grid(g) { grid->busy = true; }
  ~Busy() { grid->busy = false; }
  CVekBillEdit* grid;
};
}  // namespace

// A non-zero id becomes the widget's object name in decimal, e.g. 3001 gives "3001".
HBILLEDIT BILLEDIT_CreateBillEidt(QWidget* parent, int id) {
  auto* grid = new CVekBillEdit(parent);
  if (id) grid->setObjectName(QString::number(id));
  grid->show();
  return grid;
}

// The handle is invalid afterwards.
void BILLEDIT_DestroyBillEidt(HBILLEDIT grid) { delete grid; }

QWidget* BILLEDIT_GetWindow(HBILLEDIT grid) { return grid; }

// Resets the table to no rows and the given columns. A width of 0 hides a column but keeps its
// values, like the ItemID column in the test.
bool BILLEDIT_SetListArr(HBILLEDIT grid, const std::vector<BillEditColumn>& columns) {
  if (!grid) return false;
  Busy b(grid);
  grid->columns = columns;
  grid->table->clear();
  grid->table->setRowCount(0);
  grid->table->setColumnCount(static_cast<int>(columns.size()));
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    grid->table->setHorizontalHeaderItem(c, new QTableWidgetItem(ToQ(columns[c].caption)));
    grid->table->setColumnWidth(c, columns[c].width);
    grid->table->setColumnHidden(c, columns[c].width == 0);
  }
  return true;
}

// Rows shorter than the column count are padded with empty cells and extra entries are dropped, so
// every cell gets an item. SKU texts are cleared because row indexes start over.
bool BILLEDIT_SetAllVal(HBILLEDIT grid, const std::vector<std::vector<std::string>>& rows) {
  if (!grid) return false;
  Busy b(grid);
  grid->table->setRowCount(0);
  grid->skus.clear();
  grid->table->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < grid->table->columnCount(); ++c) {
      grid->SetCell(r, c, c < static_cast<int>(rows[r].size()) ? rows[r][c] : std::string());
    }
  }
  return true;
}

// Reads through BILLEDIT_GetCtrlVal, so hidden columns are included and cells without an item give
// empty strings.
std::vector<std::vector<std::string>> BILLEDIT_GetAllVal(HBILLEDIT grid) {
  std::vector<std::vector<std::string>> out;
  if (!grid) return out;
  for (int r = 0; r < grid->table->rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < grid->table->columnCount(); ++c) row.push_back(BILLEDIT_GetCtrlVal(grid, r, c));
    out.push_back(std::move(row));
  }
  return out;
}

bool BILLEDIT_SetCtrlVal(HBILLEDIT grid, int row, int col, const std::string& text) {
  if (!grid) return false;
  // Writing at row == rowCount, in a valid column, appends a blank row first: with 3 rows, row 3
  // appends, while row 5 fails in ValidCell below.
  if (row == grid->table->rowCount() && col >= 0 && col < grid->table->columnCount()) {
    BILLEDIT_InsertRow(grid, row);
  }
  if (!grid->ValidCell(row, col)) return false;
  Busy b(grid);
  grid->SetCell(row, col, text);
  return true;
}

std::string BILLEDIT_GetCtrlVal(HBILLEDIT grid, int row, int col) {
  if (!grid || !grid->ValidCell(row, col)) return "";
  QTableWidgetItem* item = grid->table->item(row, col);
  return item ? FromQ(item->text()) : std::string();
}

// row may equal the row count, which appends. Every new cell gets an empty item so its flags are
// set. SKU entries at or after row shift down by one; inserting at 1 moves row 1's text to 2.
bool BILLEDIT_InsertRow(HBILLEDIT grid, int row) {
  if (!grid || row < 0 || row > grid->table->rowCount()) return false;
  Busy b(grid);
  grid->table->insertRow(row);
  for (int c = 0; c < grid->table->columnCount(); ++c) grid->SetCell(row, c, "");
  std::map<int, std::string> moved;
  for (auto& [r, text] : grid->skus) moved[r >= row ? r + 1 : r] = text;
  grid->skus = std::move(moved);
  return true;
}

// Drops the deleted row's SKU text and moves later entries up: deleting row 0 turns an entry at 2
// into 1.
bool BILLEDIT_DeleteRow(HBILLEDIT grid, int row) {
  if (!grid || row < 0 || row >= grid->table->rowCount()) return false;
  Busy b(grid);
  grid->table->removeRow(row);
  std::map<int, std::string> moved;
  for (auto& [r, text] : grid->skus) {
    if (r != row) moved[r > row ? r - 1 : r] = text;
  }
  grid->skus = std::move(moved);
  return true;
}

int BILLEDIT_GetRowCount(HBILLEDIT grid) { return grid ? grid->table->rowCount() : 0; }

int BILLEDIT_GetCurRow(HBILLEDIT grid) { return grid ? grid->table->currentRow() : -1; }

// Not guarded by Busy, so a change of row reaches the callback as BILLEDIT_ROWCHANGED and updates
// the SKU label.
bool BILLEDIT_SetCurRow(HBILLEDIT grid, int row) {
  if (!grid || row < 0 || row >= grid->table->rowCount()) return false;
  grid->table->setCurrentCell(row, 0);
  grid->table->selectRow(row);
  return true;
}

// The label updates at once only when row is current; otherwise the text appears when that row
// becomes current.
bool BILLEDIT_ShowSKUVal(HBILLEDIT grid, int row, const std::string& skuText) {
  if (!grid || row < 0 || row >= grid->table->rowCount()) return false;
  grid->skus[row] = skuText;
  if (grid->table->currentRow() == row) grid->ShowSku(row);
  return true;
}

bool BILLEDIT_SetShowInfo(HBILLEDIT grid, const std::string& text) {
  if (!grid) return false;
  grid->info->setText(ToQ(text));
  return true;
}

std::string BILLEDIT_GetShowInfo(HBILLEDIT grid) { return grid ? FromQ(grid->info->text()) : ""; }

// Flags are recomputed from each column's editable setting. Cells without an item are skipped and
// get the new state when SetCell creates them.
void BILLEDIT_SetReadOnly(HBILLEDIT grid, bool readOnly) {
  if (!grid) return;
  grid->readOnly = readOnly;
  Busy b(grid);
  for (int r = 0; r < grid->table->rowCount(); ++r) {
    for (int c = 0; c < grid->table->columnCount(); ++c) {
      QTableWidgetItem* item = grid->table->item(r, c);
      if (!item) continue;
      Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
      if (grid->columns[c].editable && !readOnly) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
    }
  }
}

void BILLEDIT_SetCallback(HBILLEDIT grid, BillEditCallback callback) {
  if (grid) grid->callback = std::move(callback);
}

void BILLEDIT_Refresh(HBILLEDIT grid) {
  if (grid) grid->table->viewport()->update();
}

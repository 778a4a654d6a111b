// CVekListCtrl: the suite's list grid. Columns with captions, rows of cell texts, an
// optional check box per row (first column), link cells that call back on a click, and
// an optional sum row under the grid that does not scroll and is not a data row.
// Row and column indexes are 0-based; out-of-range calls are ignored (false / "").
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QTableWidget;

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;

class CVekListCtrl : public QWidget {
 public:
  explicit CVekListCtrl(QWidget* parent = nullptr);

  // Places the grid in a parent under a control id (GetDlgItem style lookups use it).
  bool Create(QWidget* parent, int id = 0);
  int InsertColumn(int col, const std::string& caption, int format = LVCFMT_LEFT, int width = 100);
  int GetColumnCount() const;
  void SetColumnWidth(int col, int width);
  void SetHeaderShow(bool show);

  // Inserts a row with the first cell's text; a row past the end appends. Gives the index.
  int InsertItem(int row, const std::string& text);
  bool SetItemText(int row, int col, const std::string& text);
  std::string GetItemText(int row, int col) const;
  // A cell shown as a link; a click calls onLinkClick(row, col).
  bool SetLinkItemText(int row, int col, const std::string& text);
  bool IsLinkItem(int row, int col) const;
  bool SetItemData(int row, std::int64_t value);
  std::int64_t GetItemData(int row) const;
  bool DeleteItem(int row);
  void DeleteAllItems();
  int GetItemCount() const;

  // Check boxes in the first column, off until enabled.
  void SetCheckboxStyle(bool on);
  bool SetCheckbox(int row, bool checked);
  bool GetCheckbox(int row) const;
  void SetAllCheckbox(bool checked);

  // The sum row under the grid: hidden until SetSumShow(true).
  void SetSumShow(bool show);
  bool IsSumShown() const;
  void SetSumText(int col, const std::string& text);
  std::string GetSumText(int col) const;

  // Selection: -1 when none. SelectRow selects, focuses and scrolls to the row.
  int GetSelectedRow() const;
  void SelectRow(int row);

  // Simulates a user click on a cell (what a mouse click does, including links and
  // check boxes); used by tests and keyboard handlers.
  void ClickCell(int row, int col);

  std::function<void(int row, int col)> onClick;
  std::function<void(int row, int col)> onDblClick;
  std::function<void(int row, int col)> onLinkClick;
  std::function<void(int row, bool checked)> onCheckChanged;

  QTableWidget* Table() const { return table_; }
  int ControlId() const { return id_; }

 private:
  QTableWidget* table_;
  QTableWidget* sum_;
  bool checkboxes_ = false;
  bool busy_ = false;  // set while the grid changes check states itself
  int id_ = 0;
};

// The newer grid of the suite: the same operations, plus row height and cell colours.
class CVekListCtrlNew : public CVekListCtrl {
 public:
  using CVekListCtrl::CVekListCtrl;
  void SetRowHeight(int height);
  bool SetItemColor(int row, int col, unsigned rgbText, unsigned rgbBack = 0xFFFFFF);
};

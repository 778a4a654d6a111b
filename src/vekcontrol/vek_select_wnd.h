// CVekSelectWnd: a drop-down pick list with type-ahead. Each row of the list data is a
// text of fields separated by "|" (for example "CustCode|CustName|Tel", as the pick-list
// queries give them). The list shows each row's fields joined by spaces; typing filters
// the rows that contain the typed text anywhere; the edit shows the chosen row's display
// field (field 1, or field 0 when a row has one field). With multiple selection the
// rows carry check boxes and the edit shows the checked rows' display fields joined by
// ",".
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QStandardItemModel;

class CVekSelectWnd : public QWidget {
 public:
  explicit CVekSelectWnd(QWidget* parent = nullptr);

  bool Create(QWidget* parent, int id = 0);
  // Replaces the rows; the selection is cleared, the typed text kept.
  void SetListData(const std::vector<std::string>& rows);
  int GetCount() const;
  // Selects the first row whose field `field` equals value; false (selection cleared)
  // when none does. In multiple selection, checks that row in addition.
  bool SetSelItemByVal(const std::string& value, int field = 0);
  // Field `field` of the selected row (the first checked row in multiple selection);
  // "" when nothing is selected or the row has fewer fields.
  std::string GetSelValByIndex(int field) const;
  // In multiple selection: the field of every checked row, in list order.
  std::vector<std::string> GetSelValsByIndex(int field) const;
  int GetCurSel() const;
  void SetCurSel(int row);  // -1 clears
  std::string GetWindowTextW() const;
  void SetWindowTextW(const std::string& text);
  void SetListMulSel(bool multiple);
  bool IsListMulSel() const { return multiple_; }

  // Type-ahead as a user types: filters and, when exactly one row matches, selects it.
  // Gives the number of matching rows.
  int TypeAhead(const std::string& typed);

  std::function<void(int row)> onSelChange;

  QComboBox* Combo() const { return combo_; }

 private:
  std::vector<std::string> Fields(int row) const;
  void ShowChecked();
  QComboBox* combo_;
  QStandardItemModel* model_;
  std::vector<std::string> rows_;
  bool multiple_ = false;
  bool busy_ = false;
};

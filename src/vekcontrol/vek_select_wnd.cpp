/*
 * Wraps an editable QComboBox with a popup completer that matches anywhere, case-insensitively,
 * and fills it from rows of '|'-separated fields. Each row's raw text is kept in rows_, and the
 * list shows the row's non-empty fields joined by two spaces. The edit line shows only the display
 * field: the second field, or the first if there is only one. In single mode the chosen row is the
 * combo index, but only while the edit text still equals that row's display field. In multiple
 * mode rows carry check boxes, and the read-only edit line lists the checked rows' display fields.
 * busy_ blocks the activated handler while the control changes the combo itself.
 */
#include "vekcontrol/vek_select_wnd.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardItemModel>

#include "vekcontrol/qt_text.h"

namespace {
// Example: "A01|Apple||red" gives {"A01", "Apple", "", "red"}. An empty string gives one empty
// field, and a trailing bar gives an empty last field.
std::vector<std::string> Split(const std::string& row) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t bar = row.find('|', start);
    out.push_back(row.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

// Split never returns an empty vector, so f[0] exists. Example: "A01|Apple" displays as "Apple".
std::string Display(const std::vector<std::string>& f) { return f.size() > 1 ? f[1] : f[0]; }

// Empty fields are skipped so no double separator appears. Example: "A01|Apple||red" becomes "A01
// Apple  red".
std::string Joined(const std::vector<std::string>& f) {
  std::string out;
  for (const auto& s : f) {
    if (s.empty()) continue;
    if (!out.empty()) out += "  ";
    out += s;
  }
  return out;
}
}  // namespace

CVekSelectWnd::CVekSelectWnd(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  combo_ = new QComboBox(this);
  combo_->setEditable(true);
  // NoInsert stops typed text from being added to the list as a new row.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  model_ = new QStandardItemModel(this);
  combo_->setModel(model_);
  auto* completer = new QCompleter(model_, this);
  completer->setFilterMode(Qt::MatchContains);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  combo_->setCompleter(completer);
  layout->addWidget(combo_);

  // In multiple mode a pick toggles that row's box and rewrites the edit text instead of choosing
  // the row.
  connect(combo_, &QComboBox::activated, this, [this](int row) {
    if (busy_) return;
    if (multiple_) {
      QStandardItem* item = model_->item(row);
      if (item) item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      ShowChecked();
    } else {
      SetCurSel(row);
    }
    if (onSelChange) onSelChange(row);
  });
  // The completer's index belongs to its own filtered model, so the row is found again by matching
  // the text; with duplicate texts the first equal row wins.
  connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this](const QModelIndex& index) {
            QString text = index.data().toString();
            for (int r = 0; r < model_->rowCount(); ++r) {
              if (model_->item(r)->text() == text) {
                SetCurSel(r);
                if (onSelChange) onSelChange(r);
                break;
              }
            }
          });
}

bool CVekSelectWnd::Create(QWidget* parent, int id) {
  setParent(parent);
  if (id) setObjectName(QString::number(id));
  show();
  return true;
}

void CVekSelectWnd::SetListData(const std::vector<std::string>& rows) {
  // Clearing the model and resetting the index would overwrite what the user typed, so the text is
  // saved here and put back. The new list starts with no row chosen.
  QString typed = combo_->currentText();
  busy_ = true;
  rows_ = rows;
  model_->clear();
  for (const auto& row : rows_) {
    auto* item = new QStandardItem(ToQ(Joined(Split(row))));
    item->setEditable(false);
    if (multiple_) {
      item->setCheckable(true);
      item->setCheckState(Qt::Unchecked);
    }
    model_->appendRow(item);
  }
  combo_->setCurrentIndex(-1);
  combo_->setEditText(typed);
  busy_ = false;
}

int CVekSelectWnd::GetCount() const { return static_cast<int>(rows_.size()); }

std::vector<std::string> CVekSelectWnd::Fields(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return Split(rows_[row]);
}

bool CVekSelectWnd::SetSelItemByVal(const std::string& value, int field) {
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    auto f = Fields(r);
    // The first row whose field matches wins; a field index outside a row's fields never matches.
    if (field >= 0 && field < static_cast<int>(f.size()) && f[field] == value) {
      if (multiple_) {
        // In multiple mode this adds a check and leaves the other checks as they are.
        model_->item(r)->setCheckState(Qt::Checked);
        ShowChecked();
      } else {
        SetCurSel(r);
      }
      return true;
    }
  }
  // With no match, single mode clears both the choice and the text, while multiple mode leaves its
  // checks.
  if (!multiple_) SetCurSel(-1);
  return false;
}

std::string CVekSelectWnd::GetSelValByIndex(int field) const {
  int row = GetCurSel();
  if (multiple_) {
    auto all = GetSelValsByIndex(field);
    // In multiple mode this gives the first checked row in list order.
    return all.empty() ? std::string() : all.front();
  }
  auto f = Fields(row);
  return field >= 0 && field < static_cast<int>(f.size()) ? f[field] : std::string();
}

std::vector<std::string> CVekSelectWnd::GetSelValsByIndex(int field) const {
  std::vector<std::string> out;
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    if (multiple_ ? model_->item(r)->checkState() == Qt::Checked : r == GetCurSel()) {
      auto f = Fields(r);
      out.push_back(field >= 0 && field < static_cast<int>(f.size()) ? f[field] : std::string());
    }
  }
  return out;
}

int CVekSelectWnd::GetCurSel() const {
  // Multiple mode has no single current row.
  if (multiple_) return -1;
  int row = combo_->currentIndex();
  // A typed text that no longer is the row's display text means no row is chosen.
  if (row >= 0 && combo_->currentText() != ToQ(Display(Fields(row)))) return -1;
  return row;
}

void CVekSelectWnd::SetCurSel(int row) {
  busy_ = true;
  // Any out-of-range row, -1 included, clears both the index and the text.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    combo_->setCurrentIndex(-1);
    combo_->setEditText(QString());
  } else {
    combo_->setCurrentIndex(row);
    // Without this the combo would show the joined list text, such as "A01  Apple", which would
    // never equal the display field "Apple" that GetCurSel compares against.
    combo_->setEditText(ToQ(Display(Fields(row))));
  }
  busy_ = false;
}

std::string CVekSelectWnd::GetWindowTextW() const { return FromQ(combo_->currentText()); }

void CVekSelectWnd::SetWindowTextW(const std::string& text) {
  busy_ = true;
  // The index is cleared first so that the free text does not count as a chosen row.
  combo_->setCurrentIndex(-1);
  combo_->setEditText(ToQ(text));
  busy_ = false;
}

void CVekSelectWnd::SetListMulSel(bool multiple) {
  if (multiple == multiple_) return;
  multiple_ = multiple;
  combo_->setEditable(!multiple);
  if (multiple) {
    combo_->setEditable(true);
    // The user cannot type in multiple mode; ShowChecked writes the text.
    combo_->lineEdit()->setReadOnly(true);
  }
  // Rebuilding the list adds or removes the check boxes; all checks and any choice are lost.
  SetListData(std::vector<std::string>(rows_));
}

void CVekSelectWnd::ShowChecked() {
  std::string text;
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    if (model_->item(r)->checkState() != Qt::Checked) continue;
    // Example: with "A|Apple" and "B|Pear" checked, the text becomes "Apple,Pear".
    if (!text.empty()) text += ",";
    text += Display(Fields(r));
  }
  busy_ = true;
  combo_->setCurrentIndex(-1);
  combo_->setEditText(ToQ(text));
  busy_ = false;
}

int CVekSelectWnd::TypeAhead(const std::string& typed) {
  QString needle = ToQ(typed);
  int matches = 0, last = -1;
  // Matches are counted against the joined list text, ignoring case.
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (model_->item(r)->text().contains(needle, Qt::CaseInsensitive)) {
      ++matches;
      last = r;
    }
  }
  // In single mode exactly one match chooses that row and reports it; otherwise the typed text
  // stays with no row chosen. In multiple mode only the count is returned.
  if (!multiple_ && matches == 1) {
    SetCurSel(last);
    if (onSelChange) onSelChange(last);
  } else if (!multiple_) {
    SetWindowTextW(typed);
  }
  return matches;
}

/*
 * Builds the prescription tab of the customer editor. On the left is a form with the fitting's
 * head fields, one editable grid for each section GlassesSections returns, and a box of wearing
 * items; on the right is the customer's fitting history. codes_ holds the bill codes from
 * GetGlassesCodes, and pos_ is the index of the fitting in the form, or -1 for a record not saved
 * yet. The toolbar, the history list and Reload all go through ShowFitting, which reads one
 * fitting and hands it to Show. Each grid keeps the last accepted cell texts, which OnCellChanged
 * uses to undo refused input.
 */
#include "customer/cust_ex_glasses.h"

#include <json/json.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

VEK_REGISTER_CUST_TAB_PAGE(CCustExGlasses);

using namespace CCustomerBLL;

namespace {

// Caption of each grid's first column, which holds the row labels; data columns therefore start at
// grid column 1.
const char kRowColumn[] = "项目";
// In the frame grid the rows are the section's captions, and these two columns hold each item's
// text and its value.
const char kItemText[] = "内容";
const char kItemValue[] = "值";

// The label of a section row in its grid.
std::string RowLabel(int type, const std::string& rowName) {
  // When GlassesRowLabel returns the row name itself, the label is just that name; otherwise the
  // label reads name(label).
  const std::string label = GlassesRowLabel(type, rowName);
  return label == rowName ? rowName : rowName + "(" + label + ")";
}

}  // namespace

CCustExGlasses::CCustExGlasses(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  toolbar_ = new CVekToolBar(this);
  toolbar_->AddItem(kCmdNew, "新增", "", "新增配镜记录");
  toolbar_->AddItem(kCmdSave, "保存", "", "保存配镜记录");
  toolbar_->AddItem(kCmdDelete, "删除", "", "删除配镜记录");
  toolbar_->AddItem(0, "");
  // The tips call 上一条 the newer record and 下一条 the older one, and Move(true) steps to the next
  // higher index of codes_.
  toolbar_->AddItem(kCmdPrev, "上一条", "", "较新的配镜记录");
  toolbar_->AddItem(kCmdNext, "下一条", "", "较早的配镜记录");
  toolbar_->onCommand = [this](int id) { OnCommand(id); };
  top->addWidget(toolbar_);
  position_ = new CVekStatic(this);
  top->addWidget(position_);
  top->addStretch(1);
  layout->addLayout(top);

  auto* split = new QSplitter(Qt::Horizontal, this);
  auto* scroll = new QScrollArea(split);
  scroll->setWidgetResizable(true);
  scroll->setWidget(BuildForm(scroll));
  history_ = new CVekListCtrl(split);
  CustWnd::AddColumns(history_, {{"配镜单号", 130}, {"配镜日期", 90}, {"配镜记录", 420}});
  history_->onClick = [this](int row, int) {
    // The item data is the fitting's index in codes_, or -1 for a bill not found there. Row -1
    // passes this check, but ShowFitting refuses it.
    if (row >= 0) ShowFitting(static_cast<int>(history_->GetItemData(row)));
  };
  split->addWidget(scroll);
  split->addWidget(history_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  layout->addWidget(split, 1);
}

QWidget* CCustExGlasses::BuildForm(QWidget* parent) {
  auto* form = new QWidget(parent);
  auto* v = new QVBoxLayout(form);
  auto* head = new QGridLayout;
  auto label = [form](const char* text) {
    auto* l = new CVekStatic(form);
    l->SetWindowTextW(text);
    return l;
  };
  code_ = new CVekStatic(form);
  date_ = new CVekDateTime(form);
  model_ = new CVekEdit(form);
  remark_ = new CVekEdit(form);
  head->addWidget(label("配镜单号"), 0, 0);
  head->addWidget(code_, 0, 1);
  head->addWidget(label("配镜日期"), 0, 2);
  head->addWidget(date_, 0, 3);
  head->addWidget(label("型号"), 1, 0);
  head->addWidget(model_, 1, 1);
  head->addWidget(label("备注"), 1, 2);
  head->addWidget(remark_, 1, 3);
  v->addLayout(head);

  for (const GlassesSectionDef& s : GlassesSections()) {
    auto* box = new QGroupBox(QString::fromUtf8(s.title.c_str()), form);
    auto* bl = new QVBoxLayout(box);
    // grids_ is keyed by section type; each Grid holds the grid handle, the captions of its data
    // columns, and shown.
    Grid& g = grids_[s.type];
    g.grid = BILLEDIT_CreateBillEidt(box);
    std::vector<BillEditColumn> columns{{kRowColumn, 130, false, 0}};
    std::vector<std::vector<std::string>> rows;
    if (s.type == kGlassFrame) {
      g.columns = {kItemText, kItemValue};
      for (const std::string& c : g.columns) columns.push_back({c, 120, true, 0});
      for (const std::string& item : s.captions) rows.push_back({item});
    } else {
      g.columns = s.captions;
      for (const std::string& c : g.columns)
        columns.push_back({c, std::max(64, static_cast<int>(CUtil::CharCount(c)) * 16), true, 1});
      for (const std::string& r : s.rows) rows.push_back({RowLabel(s.type, r)});
    }
    BILLEDIT_SetListArr(g.grid, columns);
    BILLEDIT_SetAllVal(g.grid, rows);
    // shown starts with one empty entry per row and data column, the shape that SetRow, ClearGrids
    // and OnCellChanged index with col - 1.
    g.shown.assign(rows.size(), std::vector<std::string>(g.columns.size()));
    // The section type is copied so the callback can name its grid after the loop has moved on.
    const int type = s.type;
    BILLEDIT_SetCallback(g.grid, [this, type](int event, int row, int col) {
      if (event == BILLEDIT_CELLCHANGED) OnCellChanged(type, row, col);
    });
    QWidget* w = BILLEDIT_GetWindow(g.grid);
    // Every row in sight, with room for the horizontal scroll bar of the wide grids.
    if (auto* t = w->findChild<QTableWidget*>()) {
      const int h = t->horizontalHeader()->sizeHint().height() +
                    t->verticalHeader()->defaultSectionSize() * static_cast<int>(rows.size()) +
                    t->horizontalScrollBar()->sizeHint().height() + 2 * t->frameWidth() + 2;
      t->setFixedHeight(h);
    }
    bl->addWidget(w);
    v->addWidget(box);
  }
  v->addWidget(BuildWearing(form));
  v->addStretch(1);
  return form;
}

// Lays the wearing items out three to a grid row, each taking two grid columns: item 4 (counting
// from 0) lands in row 1, column 2. An "edit" item is a label and an edit, a "datetime" item is a
// check box in one column with a date beside it, and any other type is a check box across both
// columns. wear_ maps each caption to its control, and Show and Gather look controls up by
// caption.
QWidget* CCustExGlasses::BuildWearing(QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(kGlassWearing), parent);
  auto* grid = new QGridLayout(box);
  int cell = 0;
  for (const GlassesWearItem& item : DefaultWearItems()) {
    const int r = cell / 3, c = (cell % 3) * 2;
    ++cell;
    if (item.dataType == "edit") {
      auto* l = new CVekStatic(box);
      l->SetWindowTextW(item.caption);
      auto* e = new CVekEdit(box);
      grid->addWidget(l, r, c);
      grid->addWidget(e, r, c + 1);
      wear_[item.caption] = e;
      continue;
    }
    auto* check = new CVekCheckBox(box);
    check->Create(box, item.caption);
    grid->addWidget(check, r, c, 1, item.dataType == "datetime" ? 1 : 2);
    wear_[item.caption] = check;
    if (item.dataType == "datetime") {
      // The date counts only while its box is ticked.
      wearDate_ = new CVekDateTime(box);
      wearDate_->setEnabled(false);
      check->onClick = [this](int checked) { wearDate_->setEnabled(checked != 0); };
      grid->addWidget(wearDate_, r, c + 1);
    }
  }
  return box;
}

void CCustExGlasses::OnCommand(int id) {
  switch (id) {
    case kCmdNew:
      // A new record needs a loaded customer; Save, Delete and Move make that check themselves.
      if (NeedCustomer(toolbar_)) NewFitting();
      break;
    case kCmdSave:
      Save();
      break;
    case kCmdDelete:
      Delete();
      break;
    case kCmdPrev:
      Move(false);
      break;
    case kCmdNext:
      Move(true);
      break;
    default:
      break;
  }
}

// The table inside a section's grid, or nullptr for an unknown type; TypeCell and FocusCell work
// on it directly.
QTableWidget* CCustExGlasses::Table(int type) const {
  auto it = grids_.find(type);
  if (it == grids_.end()) return nullptr;
  return BILLEDIT_GetWindow(it->second.grid)->findChild<QTableWidget*>();
}

QWidget* CCustExGlasses::WearControl(const std::string& caption) const {
  auto it = wear_.find(caption);
  return it == wear_.end() ? nullptr : it->second;
}

// Row of a name in the section's definition: frame rows are the section's captions, and rows of
// other sections are its row names. Returns -1 when the name is unknown.
int CCustExGlasses::RowIndex(int type, const std::string& rowName) const {
  const GlassesSectionDef* s = FindGlassesSection(type);
  if (!s) return -1;
  const std::vector<std::string>& names = type == kGlassFrame ? s->captions : s->rows;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == rowName) return static_cast<int>(i);
  return -1;
}

// Grid column of a data caption, one past its place in columns because of the label column: the
// first caption is column 1. Returns -1 when the caption is absent.
int CCustExGlasses::ColumnIndex(int type, const std::string& caption) const {
  auto it = grids_.find(type);
  if (it == grids_.end()) return -1;
  const std::vector<std::string>& c = it->second.columns;
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i] == caption) return static_cast<int>(i) + 1;
  return -1;
}

bool CCustExGlasses::TypeCell(int type, const std::string& rowName, const std::string& caption,
                              const std::string& text) {
  // Returns false when the section, row, caption or cell is missing.
  const int row = RowIndex(type, rowName), col = ColumnIndex(type, caption);
  QTableWidget* t = Table(type);
  if (!t || row < 0 || col < 0 || !t->item(row, col)) return false;
  t->item(row, col)->setText(QString::fromUtf8(text.c_str()));  // as the cell editor does
  return true;
}

std::string CCustExGlasses::CellText(int type, const std::string& rowName,
                                     const std::string& caption) const {
  auto it = grids_.find(type);
  if (it == grids_.end()) return "";
  return BILLEDIT_GetCtrlVal(it->second.grid, RowIndex(type, rowName), ColumnIndex(type, caption));
}

void CCustExGlasses::FocusCell(int type, int row, int col) {
  if (QTableWidget* t = Table(type)) {
    t->setCurrentCell(row, col);
    t->setFocus();
  }
}

// Runs for every edited cell. Edits in the label column or outside the rows are ignored. Accepted
// text becomes the cell's shown value. Refused text is replaced with the previous shown value, the
// message appears at the grid for two seconds, and the focus goes back to the cell.
void CCustExGlasses::OnCellChanged(int type, int row, int col) {
  Grid& g = grids_[type];
  if (row < 0 || col < 1 || row >= static_cast<int>(g.shown.size())) return;
  const std::string text = BILLEDIT_GetCtrlVal(g.grid, row, col);
  // In the frame grid the column is the item's text or value; neither has a range.
  const std::string caption = type == kGlassFrame ? "" : g.columns[col - 1];
  std::string msg;
  if (CheckGlassesValue(caption, text, msg)) {
    g.shown[row][col - 1] = text;
    return;
  }
  BILLEDIT_SetCtrlVal(g.grid, row, col, g.shown[row][col - 1]);
  CustWnd::Tip(msg, Table(type), 2000);
  FocusCell(type, row, col);
}

// Writes named values into one row and into shown alike, so they count as accepted; an unknown row
// does nothing. In the frame grid the row's own caption X picks column 1 and "X值" picks column 2,
// so if every row gets all frame pairs, each row takes only its own two.
void CCustExGlasses::SetRow(int type, int row,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  Grid& g = grids_[type];
  if (row < 0 || row >= static_cast<int>(g.shown.size())) return;
  for (const auto& [caption, value] : values) {
    int col = -1;
    if (type == kGlassFrame) {
      const GlassesSectionDef* s = FindGlassesSection(type);
      const std::string item = s ? s->captions[row] : "";
      col = caption == item ? 1 : caption == item + "值" ? 2 : -1;
    } else {
      col = ColumnIndex(type, caption);
    }
    if (col < 1) continue;  // a member this window has no column for
    BILLEDIT_SetCtrlVal(g.grid, row, col, value);
    g.shown[row][col - 1] = value;
  }
}

// Empties every data cell together with its shown value; the label column keeps its text.
void CCustExGlasses::ClearGrids() {
  for (auto& [type, g] : grids_) {
    for (size_t r = 0; r < g.shown.size(); ++r) {
      for (size_t c = 0; c < g.columns.size(); ++c) {
        BILLEDIT_SetCtrlVal(g.grid, static_cast<int>(r), static_cast<int>(c) + 1, "");
        g.shown[r][c] = "";
      }
    }
  }
}

// fileKey_ and billCode_ come from the fitting shown and decide what Save and Delete act on. The
// grids are cleared before the parts are written, so cells the fitting lacks do not keep the
// previous fitting's values.
void CCustExGlasses::Show(const GlassesFitting& f) {
  fileKey_ = f.fileKey;
  billCode_ = f.billCode;
  code_->SetWindowTextW(f.billCode.empty() ? "（新记录）" : f.billCode);
  // An empty or unreadable date falls back to the current date.
  if (f.date.empty() || !date_->SetTimeText(f.date))
    date_->SetTimeText(CUtil::GetCurDateTimeString(0));
  model_->SetWindowTextW(f.model);
  remark_->SetWindowTextW(f.remark);
  ClearGrids();
  for (const GlassesPart& p : f.parts) {
    // A frame row's items are its grid rows.
    if (p.type == kGlassFrame) {
      // Each frame row is given all of the part's values, and SetRow keeps only that row's pair.
      for (int r = 0; r < static_cast<int>(grids_[kGlassFrame].shown.size()); ++r)
        SetRow(kGlassFrame, r, p.values);
    } else {
      SetRow(p.type, RowIndex(p.type, p.rowName), p.values);
    }
  }
  // A fitting without wearing items is shown with the default ones, so no tick or text lingers
  // from the previous fitting.
  for (const GlassesWearItem& item :
       f.wearing.empty() ? DefaultWearItems() : f.wearing) {
    QWidget* w = WearControl(item.caption);
    if (auto* check = dynamic_cast<CVekCheckBox*>(w)) {
      // A "datetime" item is ticked when it has any value, and other check items only for "1". An
      // unticked or unreadable date shows today.
      const bool on = item.dataType == "datetime" ? !item.value.empty() : item.value == "1";
      check->SetCheck(on ? 1 : 0);
      if (item.dataType == "datetime") {
        wearDate_->setEnabled(on);
        if (!on || !wearDate_->SetTimeText(item.value))
          wearDate_->SetTimeText(CUtil::GetCurDateTimeString(0));
      }
    } else if (auto* edit = dynamic_cast<CVekEdit*>(w)) {
      edit->SetWindowTextW(item.value);
    }
  }
  ShowPosition();
}

void CCustExGlasses::ShowPosition() {
  const int total = static_cast<int>(codes_.size());
  // For pos_ 1 of 5 this reads 第2条/共5条; a new record reads 新记录/共5条 and cannot be deleted.
  position_->SetWindowTextW(pos_ < 0 ? "新记录/共" + std::to_string(total) + "条"
                                     : "第" + std::to_string(pos_ + 1) + "条/共" +
                                           std::to_string(total) + "条");
  toolbar_->SetItemEnable(kCmdDelete, pos_ >= 0);
}

// codes_ must be current here because each row stores its index in codes_.
void CCustExGlasses::ShowHistory() {
  history_->DeleteAllItems();
  if (CustCode().empty()) return;
  const std::vector<GlassesFitting> all = ReadGlassesHistory(CustCode());
  for (const GlassesFitting& f : all) {
    const int row = history_->InsertItem(history_->GetItemCount(), f.billCode);
    history_->SetItemText(row, 1, f.date);
    history_->SetItemText(row, 2, GlassesSummary(f));
    const auto it = std::find(codes_.begin(), codes_.end(), f.billCode);
    history_->SetItemData(row, it == codes_.end() ? -1 : it - codes_.begin());
  }
}

// places gets one (type, row) pair per part in the same order as f.parts, so the part index of a
// failed save can be traced back to a grid cell. The frame grid becomes a single part named by the
// section's first row. It holds each caption's text under the caption and its value under caption
// + "值", and maps to row 0. Check items give "1" or "0", and the date is given only while its box
// is ticked.
GlassesFitting CCustExGlasses::Gather(std::vector<std::pair<int, int>>& places) const {
  GlassesFitting f;
  f.fileKey = fileKey_;
  f.billCode = billCode_;
  f.custCode = CustCode();
  f.custName = CustName();
  f.date = date_->GetTimeText();
  f.model = model_->GetWindowTextW();
  f.remark = remark_->GetWindowTextW();
  for (const GlassesSectionDef& s : GlassesSections()) {
    const Grid& g = grids_.at(s.type);
    if (s.type == kGlassFrame) {
      GlassesPart p{s.type, s.rows.front(), {}};
      for (size_t r = 0; r < s.captions.size(); ++r) {
        p.values.emplace_back(s.captions[r], BILLEDIT_GetCtrlVal(g.grid, static_cast<int>(r), 1));
        p.values.emplace_back(s.captions[r] + "值",
                              BILLEDIT_GetCtrlVal(g.grid, static_cast<int>(r), 2));
      }
      f.parts.push_back(std::move(p));
      places.emplace_back(s.type, 0);
      continue;
    }
    for (size_t r = 0; r < s.rows.size(); ++r) {
      GlassesPart p{s.type, s.rows[r], {}};
      for (size_t c = 0; c < g.columns.size(); ++c)
        p.values.emplace_back(g.columns[c], BILLEDIT_GetCtrlVal(g.grid, static_cast<int>(r),
                                                                 static_cast<int>(c) + 1));
      f.parts.push_back(std::move(p));
      places.emplace_back(s.type, static_cast<int>(r));
    }
  }
  f.wearing = DefaultWearItems();
  for (GlassesWearItem& item : f.wearing) {
    QWidget* w = WearControl(item.caption);
    if (auto* check = dynamic_cast<CVekCheckBox*>(w)) {
      if (item.dataType == "datetime")
        item.value = check->GetCheck() ? wearDate_->GetTimeText() : "";
      else
        item.value = check->GetCheck() ? "1" : "0";
    } else if (auto* edit = dynamic_cast<CVekEdit*>(w)) {
      item.value = edit->GetWindowTextW();
    }
  }
  return f;
}

void CCustExGlasses::Reload() {
  // The fitting at index 0 is shown, or a new record when there are no codes or the read fails.
  // The history comes last because it needs codes_.
  codes_ = CustCode().empty() ? std::vector<std::string>{} : GetGlassesCodes(CustCode());
  if (codes_.empty() || !ShowFitting(0)) NewFitting();
  ShowHistory();
}

void CCustExGlasses::NewFitting() {
  // pos_ is set before Show so the position reads as a new record.
  pos_ = -1;
  GlassesFitting f;
  f.date = CUtil::GetCurDateTimeString(0);
  Show(f);
  // Initial values: {"配镜处方": {"视光师": "王"}, "镜架镜片": {"种类": "框架"}, ...}.
  Json::Value init;
  // With no setting, an unreadable one or a non-object, the form stays blank apart from the date.
  if (!CJsonHelper::ParseJsonData(CUtil::GetVekClientINIVal("SYSCONFIG", "GLASSINITDATA", ""),
                                  init) ||
      !init.isObject())
    return;
  for (const GlassesSectionDef& s : GlassesSections()) {
    for (const std::string& rowName : s.rows) {
      // Keys are row names, and the frame section's key is its row name. Values are kept only when
      // CheckGlassesValue accepts them, and a non-string member counts as "". The frame's values
      // go to every caption row, and each row takes its own pair.
      const Json::Value& values = init[rowName];
      if (!values.isObject()) continue;
      std::vector<std::pair<std::string, std::string>> row;
      std::string ignored;
      for (const std::string& name : values.getMemberNames()) {
        const std::string v = values[name].isString() ? values[name].asString() : "";
        if (CheckGlassesValue(name, v, ignored)) row.emplace_back(name, v);
      }
      if (s.type == kGlassFrame) {
        for (int r = 0; r < static_cast<int>(s.captions.size()); ++r) SetRow(s.type, r, row);
      } else {
        SetRow(s.type, RowIndex(s.type, rowName), row);
      }
    }
  }
}

bool CCustExGlasses::ShowFitting(int index) {
  // Returns false for an index outside codes_ or a failed read; pos_ and the form change only on
  // success.
  if (index < 0 || index >= static_cast<int>(codes_.size())) return false;
  GlassesFitting f;
  if (!ReadGlassesFitting(CustCode(), codes_[index], f)) return false;
  pos_ = index;
  Show(f);
  return true;
}

bool CCustExGlasses::Move(bool next) {
  if (!NeedCustomer(toolbar_)) return false;
  // From pos_ 0 with 3 codes, next goes to 1 and previous gives 已经是第一条！. From a new record, next
  // shows index 0 and previous gives the tip.
  const int target = next ? pos_ + 1 : pos_ - 1;
  if (pos_ < 0 || target < 0 || target >= static_cast<int>(codes_.size())) {
    // A new record stands before the newest.
    if (pos_ < 0 && next && !codes_.empty()) return ShowFitting(0);
    CustWnd::Tip(next ? "已经是最后一条！" : "已经是第一条！", toolbar_);
    return false;
  }
  return ShowFitting(target);
}

bool CCustExGlasses::Save() {
  if (!NeedCustomer(toolbar_)) return false;
  std::vector<std::pair<int, int>> places;
  const GlassesFitting f = Gather(places);
  GlassesSaveResult out;
  if (!SaveGlassesFitting(f, out)) {
    // out.part indexes the places from Gather: the message appears at that grid, and the focus
    // goes to the cell of the reported caption. Without a part, the message appears at the
    // toolbar.
    if (out.part >= 0 && out.part < static_cast<int>(places.size())) {
      const auto [type, row] = places[out.part];
      const int col = ColumnIndex(type, out.caption);
      CustWnd::Tip(out.msg, Table(type), 2000);
      if (col > 0) FocusCell(type, row, col);
    } else {
      CustWnd::Tip(out.msg, toolbar_, 2000);
    }
    return false;
  }
  codes_ = GetGlassesCodes(CustCode());
  const auto it = std::find(codes_.begin(), codes_.end(), out.billCode);
  // When the saved bill code is not found again or cannot be read, the form stays as typed and
  // takes the keys the save returned.
  if (it == codes_.end() || !ShowFitting(static_cast<int>(it - codes_.begin()))) {
    fileKey_ = out.fileKey;
    billCode_ = out.billCode;
  }
  ShowHistory();
  CustWnd::Tip(out.msg, toolbar_);
  return true;
}

bool CCustExGlasses::Delete() {
  if (!NeedCustomer(toolbar_)) return false;
  // fileKey_ is empty for a record that was never saved, so there is nothing to delete.
  if (fileKey_.empty()) {
    CustWnd::Tip("请先选择一条配镜记录！", toolbar_);
    return false;
  }
  if (!CustWnd::AskDestructive("确认要删除配镜记录[" + billCode_ + "]吗？删除以后不可恢复。", this))
    return false;
  std::string msg;
  if (!DeleteGlassesFitting(CustCode(), fileKey_, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  // After deletion the record at the same index is shown, or the last one when the deleted record
  // was last: deleting index 2 of 3 leaves 2 codes and shows min(2, 1) = 1. With none left, a new
  // record is shown.
  const int at = pos_;
  codes_ = GetGlassesCodes(CustCode());
  if (codes_.empty() || !ShowFitting(std::min(at, static_cast<int>(codes_.size()) - 1)))
    NewFitting();
  ShowHistory();
  CustWnd::Tip(msg, toolbar_);
  return true;
}

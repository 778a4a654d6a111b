/*
 * Builds the modal windows that edit base-data entries. CBaseDataDlg switches among types 6 to 11
 * with a selector and edits one type at a time; CNamedBaseDlg holds the list, edit boxes, mode
 * label and buttons shared by sizes and communication types, and its subclasses supply the
 * loading, saving and deleting. Each window keeps the loaded rows in rows_ in the same order as
 * the list, so a list row number indexes rows_ directly. Selecting a row fills the edits, New
 * clears them, and a successful save or delete reloads the list and goes back to a new entry.
 */
#include "customer/base_data_dlg.h"

#include <json/json.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "customer/base_data.h"
#include "customer/customer_entries.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using CustWnd::Get;
using CustWnd::Row;

namespace {

// The types offered in the selector, in this order; TypeName gives each its caption.
const int kTypes[] = {6, 7, 8, 9, 10, 11};

// Creates a button owned by the window, appends it to the row and runs click on each press; the
// caller may ignore the returned pointer.
QPushButton* AddButton(QWidget* owner, QHBoxLayout* row, const char* caption,
                       std::function<void()> click) {
  auto* b = new QPushButton(QString::fromUtf8(caption), owner);
  // The window is the connection's context object, so Qt drops the connection when the window is
  // destroyed; the lambda holds its own copy of click.
  QObject::connect(b, &QPushButton::clicked, owner, [click] { click(); });
  row->addWidget(b);
  return b;
}

}  // namespace

// ---- CBaseDataDlg ----

std::string CBaseDataDlg::TypeName(int baseType) {
  // Any type outside 6 to 11 gets an empty name, which Save would then store as the BaseTypeName.
  switch (baseType) {
    case 6:
      return "来源";
    case 7:
      return "职业";
    case 8:
      return "地域";
    case 9:
      return "未联系客户";
    case 10:
      return "未消费客户";
    case 11:
      return "客户跟进";
    default:
      return "";
  }
}

CBaseDataDlg::CBaseDataDlg(QWidget* owner, int baseType) : QDialog(owner), type_(baseType) {
  setWindowTitle(QString::fromUtf8("基础资料设置"));
  auto* layout = new QVBoxLayout(this);
  types_ = new CVekSelectWnd(this);
  std::vector<std::string> rows;
  // Each selector row joins the type number and its caption with "|", for example "6|来源"; the
  // number is what GetSelValByIndex(0) reads back.
  for (int t : kTypes) rows.push_back(std::to_string(t) + "|" + TypeName(t));
  types_->SetListData(rows);
  types_->onSelChange = [this](int) {
    const std::string t = types_->GetSelValByIndex(0);
    // Only a different, non-empty type reloads. SetType stores type_ before it moves the selector,
    // so a change event raised by SetSelItemByVal finds the same type and does not re-enter
    // SetType.
    if (!t.empty() && CUtil::ToInt(t) != type_) SetType(static_cast<int>(CUtil::ToInt(t)));
  };
  layout->addWidget(types_);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"名称", 160}, {"参数", 100}, {"类别", 100}});
  list_->onClick = [this](int row, int) { SelectRow(row); };
  layout->addWidget(list_, 1);
  auto* edit = new QHBoxLayout;
  name_ = new CVekEdit(this);
  name_->SetTipText("名称");
  code_ = new CVekEdit(this);
  code_->SetTipText("参数（天数，如 30 或 7-ylx）");
  edit->addWidget(name_);
  edit->addWidget(code_);
  layout->addLayout(edit);
  auto* buttons = new QHBoxLayout;
  AddButton(this, buttons, "新增", [this] { NewEntry(); });
  AddButton(this, buttons, "保存", [this] { Save(); });
  AddButton(this, buttons, "删除", [this] { DeleteSelected(); });
  buttons->addStretch(1);
  AddButton(this, buttons, "关闭", [this] { reject(); });
  layout->addLayout(buttons);
  resize(460, 420);
  // Fills the list for the starting type and clears the edits, as a later selector change does.
  SetType(baseType);
}

void CBaseDataDlg::Run() { RunModalDialog(*this, "CBaseDataDlg"); }

void CBaseDataDlg::SetType(int baseType) {
  type_ = baseType;
  types_->SetSelItemByVal(std::to_string(baseType));
  // The parameter of regions, sources and occupations is their first letters.
  code_->setVisible(baseType >= 9);
  Reload();
  NewEntry();
}

void CBaseDataDlg::Reload() {
  // rows_ and the list are rebuilt together so list row i always shows rows_[i].
  rows_ = CustWnd::Rows(CCustomerBLL::GetAllBase(type_));
  list_->DeleteAllItems();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int row = list_->InsertItem(static_cast<int>(i), Get(rows_[i], "BaseName"));
    list_->SetItemText(row, 1, Get(rows_[i], "SearchCode"));
    list_->SetItemText(row, 2, Get(rows_[i], "BaseTypeName"));
  }
}

void CBaseDataDlg::SelectRow(int row) {
  // A click outside the loaded rows, such as on empty space, is ignored.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  list_->SelectRow(row);
  name_->SetWindowTextW(Get(rows_[row], "BaseName"));
  code_->SetWindowTextW(Get(rows_[row], "SearchCode"));
}

void CBaseDataDlg::NewEntry() {
  name_->SetWindowTextW("");
  code_->SetWindowTextW("");
}

bool CBaseDataDlg::Save() {
  const std::string name = CUtil::Trim(name_->GetWindowTextW());
  if (name.empty()) {
    CustWnd::Tip("名称不能为空！", name_);
    return false;
  }
  std::string code = CUtil::Trim(code_->GetWindowTextW());
  // Types below 9 store the first letters of the name; types 9 to 11 need a day count above zero,
  // so "" or "0" is refused and nothing is saved.
  if (type_ < 9) {
    code = CUtil::GetFirstLetter(name);
  } else if (CUtil::ToInt(code) <= 0) {
    CustWnd::Tip("请输入天数！", code_);
    return false;
  }
  Json::Value item(Json::objectValue);
  item["BaseName"] = name;
  item["SearchCode"] = code;
  // The type goes out as decimal text, as UpdateBase accepts.
  item["BaseType"] = std::to_string(type_);
  item["BaseTypeName"] = TypeName(type_);
  std::string msg;
  const bool ok = CCustomerBLL::SaveBaseEntry(item, msg);
  // On failure the message from the business call is shown and the edits keep the user's input.
  CustWnd::Tip(ok ? "保存成功！" : msg, list_);
  if (ok) {
    Reload();
    NewEntry();
  }
  return ok;
}

bool CBaseDataDlg::DeleteSelected() {
  const int row = list_->GetSelectedRow();
  // Only a loaded row can be deleted; rows_ is the source of the ID.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择一行！", list_);
    return false;
  }
  if (!CustWnd::AskDestructive("确认要删除？", this)) return false;
  std::string msg;
  // The entry is found by its ID, unlike CNamedBaseDlg, which deletes by name.
  if (!CCustomerBLL::DeleteBaseEntry(Get(rows_[row], "ID"), msg)) {
    CustWnd::Tip(msg, list_);
    return false;
  }
  Reload();
  NewEntry();
  return true;
}

// ---- CNamedBaseDlg ----

CNamedBaseDlg::CNamedBaseDlg(QWidget* owner, const std::string& title, bool withCode,
                             const char* newCaption, const char* dialogName)
    : QDialog(owner), newCaption_(newCaption), dialogName_(dialogName) {
  setWindowTitle(ToQ(title));
  auto* layout = new QVBoxLayout(this);
  list_ = new CVekListCtrl(this);
  if (withCode) {
    CustWnd::AddColumns(list_, {{"名称", 180}, {"助记码", 120}});
  } else {
    CustWnd::AddColumns(list_, {{"名称", 240}});
  }
  list_->onClick = [this](int row, int) { SelectRow(row); };
  layout->addWidget(list_, 1);
  mode_ = new CVekStatic(this);
  layout->addWidget(mode_);
  auto* edit = new QHBoxLayout;
  name_ = new CVekEdit(this);
  name_->SetTipText("名称");
  edit->addWidget(name_);
  code_ = new CVekEdit(this);
  code_->SetTipText("助记码");
  code_->setVisible(withCode);
  edit->addWidget(code_);
  layout->addLayout(edit);
  auto* buttons = new QHBoxLayout;
  // The first button starts a new entry and is captioned with the same text the mode label shows
  // for a new entry.
  AddButton(this, buttons, newCaption, [this] { NewEntry(); });
  AddButton(this, buttons, "保存", [this] { Save(); });
  AddButton(this, buttons, "删除", [this] { DeleteSelected(); });
  buttons->addStretch(1);
  AddButton(this, buttons, "关闭", [this] { reject(); });
  layout->addLayout(buttons);
  // The list is not loaded here: Load is pure virtual and a call from this constructor cannot
  // reach the subclass, so each subclass constructor calls Reload and NewEntry itself.
  resize(420, 400);
}

// dialogName_ is the name the subclass passed in, such as "CSizeDlg".
void CNamedBaseDlg::Run() { RunModalDialog(*this, dialogName_); }

void CNamedBaseDlg::Reload() {
  rows_ = Load();
  list_->DeleteAllItems();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int row = list_->InsertItem(static_cast<int>(i), Get(rows_[i], "BaseName"));
    list_->SetItemText(row, 1, Get(rows_[i], "SearchCode"));
  }
}

void CNamedBaseDlg::SelectRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  list_->SelectRow(row);
  // id_ marks the entry being edited; Save sends it so the business call changes that entry
  // instead of adding one.
  id_ = Get(rows_[row], "ID");
  name_->SetWindowTextW(Get(rows_[row], "BaseName"));
  code_->SetWindowTextW(Get(rows_[row], "SearchCode"));
  mode_->SetWindowTextW("修改：" + Get(rows_[row], "BaseName"));
}

void CNamedBaseDlg::NewEntry() {
  // An empty id_ makes the next Save add a new entry.
  id_.clear();
  name_->SetWindowTextW("");
  code_->SetWindowTextW("");
  mode_->SetWindowTextW(newCaption_);
}

// Reads the label back: "修改：" plus the name while editing, the new-entry caption otherwise.
std::string CNamedBaseDlg::ModeText() const { return mode_->GetWindowTextW(); }

bool CNamedBaseDlg::Save() {
  const std::string name = CUtil::Trim(name_->GetWindowTextW());
  if (name.empty()) {
    CustWnd::Tip("请输入名称！", name_);
    return false;
  }
  // The code is sent even when its box is hidden; CCommTypeDlg ignores it.
  const std::string code = CUtil::Trim(code_->GetWindowTextW());
  std::string msg;
  if (!SaveEntry(id_, name, code, msg)) {
    CustWnd::Tip(msg, name_);
    return false;
  }
  CustWnd::Tip("保存成功！", list_);
  Reload();
  NewEntry();
  return true;
}

bool CNamedBaseDlg::DeleteSelected() {
  const int row = list_->GetSelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择一行！", list_);
    return false;
  }
  if (!CustWnd::AskDestructive("确认要删除？", this)) return false;
  std::string msg;
  // Deletion goes by the row's name within the subclass's type, not by its ID.
  if (!DeleteEntry(Get(rows_[row], "BaseName"), msg)) {
    CustWnd::Tip(msg, list_);
    return false;
  }
  Reload();
  NewEntry();
  return true;
}

CSizeDlg::CSizeDlg(QWidget* owner)
    : CNamedBaseDlg(owner, "尺码设置", true, "新增尺码", "CSizeDlg") {
  // Loads here, where the virtual Load already reaches CSizeDlg.
  Reload();
  NewEntry();
}

// An empty search code lists every size.
std::vector<Row> CSizeDlg::Load() { return CustWnd::Rows(CCustomerBLL::GetSizeList("")); }

bool CSizeDlg::SaveEntry(const std::string& id, const std::string& name, const std::string& code,
                         std::string& msg) {
  return CCustomerBLL::SaveSizeEntry(id, name, code, msg);
}

bool CSizeDlg::DeleteEntry(const std::string& name, std::string& msg) {
  return CCustomerBLL::DeleteSizeEntry(name, msg);
}

CCommTypeDlg::CCommTypeDlg(QWidget* owner)
    : CNamedBaseDlg(owner, "沟通类型设置", false, "新增类型", "CCommTypeDlg") {
  // Loads here, where the virtual Load already reaches CCommTypeDlg.
  Reload();
  NewEntry();
}

std::vector<Row> CCommTypeDlg::Load() { return CustWnd::Rows(CCustomerBLL::GetCommTypeList()); }

bool CCommTypeDlg::SaveEntry(const std::string& id, const std::string& name, const std::string&,
                             std::string& msg) {
  return CCustomerBLL::SaveCommTypeEntry(id, name, msg);
}

bool CCommTypeDlg::DeleteEntry(const std::string& name, std::string& msg) {
  return CCustomerBLL::DeleteCommTypeEntry(name, msg);
}

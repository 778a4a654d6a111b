/*
 * Implements the customer windows' shared helpers. It covers right checks against T_User and
 * T_User_Privilege, tips and message boxes through the interaction functions, and turning query
 * cursors and JSON arrays into rows of text. It also holds the form dialog whose OK runs a check,
 * and the name-to-factory registry for tab pages. CFormDialog's check runs in done() for a real
 * OK, and again in Run() when a script accepted without going through done().
 */
#include "frame/cust_base_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "frame/named_registry.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_list_ctrl.h"

namespace CustWnd {

// The admin flag is tested first and then a single privilege row. A current id with no T_User row
// gives false.
bool HasRight(const std::string& privCode) {
  const std::string id = CUtil::GetMemoryValue("_CURUSERID");
  if (id.empty()) return false;
  try {
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const long long userId = CUtil::ToInt(id);
    {
      CDbQuery q = db.ExecQuery("select IsAdmin from T_User where ID=?", {userId});
      if (q.eof()) return false;
      if (q.getIntField(0) == 1) return true;
    }
    CDbQuery q = db.ExecQuery(
        "select 1 from T_User_Privilege where UserID=? and PrivCode=? limit 1", {userId, privCode});
    return !q.eof();
  } catch (const std::exception&) {
    return false;  // logged by the adapter; a right that cannot be read is not held
  }
}

bool CheckRight(const std::string& privCode, QWidget* at) {
  if (HasRight(privCode)) return true;
  Tip(kNoRight, at);
  return false;
}

void Tip(const std::string& text, QWidget* at, int ms) {
  if (at) {
    ShowToolTips(text, at, ms);
  } else {
    ShowToolTips(text, QPoint(), ms);
  }
}

void Say(const std::string& text, QWidget* owner, int icon) {
  ShowMessageBox(text, icon, VEK_BTN_OK, owner);
}

void ShowRefusal(const std::string& text, int field, const std::map<int, QWidget*>& controls,
                 QWidget* owner) {
  // Shows a tip only when the field maps to a non-null control, and an error box over owner
  // otherwise.
  auto it = controls.find(field);
  if (it != controls.end() && it->second)
    Tip(text, it->second);
  else
    Say(text, owner, VEK_ICON_ERROR);
}

bool Ask(const std::string& text, QWidget* owner) {
  // ShowMessageBox gives 1 for yes; any other answer counts as no.
  return ShowMessageBox(text, VEK_ICON_QUESTION, VEK_BTN_YESNO, owner) == 1;
}

bool AskDestructive(const std::string& text, QWidget* owner) {
  return ShowMessageBox(text, VEK_ICON_WARNING, VEK_BTN_YESNO_DEFNO, owner) == 1;
}

// q is taken by value, so reading advances this copy from where its cursor stood. Reading stops at
// max rows. After a failed step, the rows already read are returned.
std::vector<Row> Rows(std::optional<CDbQuery> q, size_t max) {
  std::vector<Row> rows;
  if (!q) return rows;
  try {
    const int n = q->numFields();
    for (; !q->eof() && rows.size() < max; q->nextRow()) {
      Row row;
      for (int c = 0; c < n; ++c) row[q->fieldName(c)] = q->getStringField(c);
      rows.push_back(std::move(row));
    }
  } catch (const std::exception&) {
    // a failed step is logged by the adapter; keep what was read
  }
  return rows;
}

std::vector<Row> Rows(const Json::Value& array) {
  std::vector<Row> rows;
  if (!array.isArray()) return rows;
  for (const Json::Value& item : array) {
    Row row;
    for (const std::string& key : item.getMemberNames()) {
      const Json::Value& v = item[key];
      // Null becomes "". Other non-strings go through toStyledString, which ends in a newline that
      // the next line removes: the number 12 gives "12\n" and then "12".
      row[key] = v.isString() ? v.asString() : v.isNull() ? "" : v.toStyledString();
      if (!v.isString() && !row[key].empty() && row[key].back() == '\n') row[key].pop_back();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Get(const Row& row, const std::string& column) {
  auto it = row.find(column);
  return it == row.end() ? std::string() : it->second;
}

std::string Money2(const std::string& text) { return Money2(CUtil::ToDouble(text)); }
// Two decimals, as in 7.5 giving 7.50.
std::string Money2(double value) { return CUtil::GetFormatString(value, 2); }

void AddColumns(CVekListCtrl* list, const std::vector<std::pair<std::string, int>>& columns) {
  int col = 0;
  for (const auto& [caption, width] : columns)
    list->InsertColumn(col++, caption, LVCFMT_LEFT, width);
}

CFormDialog::CFormDialog(QWidget* owner, const std::string& title) : QDialog(owner) {
  setWindowTitle(ToQ(title));
  auto* layout = new QVBoxLayout(this);
  form_ = new QFormLayout;
  layout->addLayout(form_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CFormDialog::AddRow(const std::string& label, QWidget* control) {
  // One line high, except the multi-line editors.
  if (!dynamic_cast<QPlainTextEdit*>(control))
    control->setSizePolicy(control->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  form_->addRow(ToQ(label), control);
}

// Only an accepted close with a check set runs onAccept. When it fails, QDialog::done is skipped
// and the dialog stays open. On a pass, checked_ stops Run from running the check a second time.
void CFormDialog::done(int result) {
  if (result == QDialog::Accepted && onAccept) {
    if (!onAccept()) return;
    checked_ = true;
  }
  QDialog::done(result);
}

bool CFormDialog::Run(const std::string& name) {
  // Reset so that a pass from an earlier run does not count for this one.
  checked_ = false;
  const int result = RunModalDialog(*this, name);
  if (result != QDialog::Accepted) return false;
  // A script may accept without closing through done(): the check still applies.
  if (onAccept && !checked_) return onAccept();
  return true;
}

void CCustTabPage::SetCustomer(const std::string& code, const std::string& name) {
  code_ = code;
  name_ = name;
  Reload();
}

bool CCustTabPage::NeedCustomer(QWidget* at) const {
  if (!code_.empty()) return true;
  // Falls back to the page itself as the tip's anchor. The const_cast is needed because Tip takes
  // a non-const widget.
  Tip("请先保存客户资料！", at ? at : const_cast<CCustTabPage*>(this));
  return false;
}

namespace {

// A function-local static is built on first use. Registrations made by the macro's static
// initialisers in other files therefore find it ready, whatever the order of initialisation.
NamedRegistry<CustTabPageFactory>& TabPages() {
  static NamedRegistry<CustTabPageFactory> registry;
  return registry;
}

}  // namespace

bool RegisterCustTabPage(const std::string& name, CustTabPageFactory factory) {
  return TabPages().Add(name, std::move(factory));
}

CCustTabPage* MakeCustTabPage(const std::string& name, QWidget* parent) {
  const CustTabPageFactory factory = TabPages().Find(name);
  // An empty factory tests false, so an unregistered name gives nullptr.
  return factory ? factory(parent) : nullptr;
}

}  // namespace CustWnd

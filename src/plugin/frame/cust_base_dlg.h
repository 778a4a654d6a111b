// What the customer and receivables windows share: the right test, the tips and questions
// they show through the interaction object, a query's rows as texts, and a small modal
// form dialog for the pickers and editors they open.
//
// User-interface thread only. Nothing here throws: a failed read gives no rows (the
// adapter has logged it).
#pragma once

#include <json/json.h>

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

class QFormLayout;
class QWidget;
class CVekListCtrl;

namespace CustWnd {

// Shown whenever a right is refused.
inline constexpr const char* kNoRight = "您没有权限，请联系管理员！";

// True when the current operator (run-time value _CURUSERID) is an administrator or holds
// the right in T_User_Privilege. False without a current operator.
bool HasRight(const std::string& privCode);
// HasRight, showing kNoRight for 1000 ms at the control when refused.
bool CheckRight(const std::string& privCode, QWidget* at);

// A transient tip (1000 ms unless told) at the control.
void Tip(const std::string& text, QWidget* at, int ms = 1000);
// A modal notice box.
void Say(const std::string& text, QWidget* owner, int icon = 0x60);
// A refused save's text: a tip at the control of the field the refusal names (field, a
// number of the save's result), or an error box over owner when it names none of them.
void ShowRefusal(const std::string& text, int field, const std::map<int, QWidget*>& controls,
                 QWidget* owner);
// A yes/no question; true on yes.
bool Ask(const std::string& text, QWidget* owner);
// A yes/no question before something that cannot be undone (delete, clear, overwrite,
// send): "否" is the default button, so Enter does not confirm it. True on yes.
bool AskDestructive(const std::string& text, QWidget* owner);

using Row = std::map<std::string, std::string>;
// Every row of the query (from where its cursor stands) by column name, values as text;
// nothing for no query. max limits the rows read.
std::vector<Row> Rows(std::optional<CDbQuery> q, size_t max = static_cast<size_t>(-1));
std::vector<Row> Rows(const Json::Value& array);
// The value of a row's column; "" when absent.
std::string Get(const Row& row, const std::string& column);

// "%.02lf" of a number text.
std::string Money2(const std::string& text);
std::string Money2(double value);

// Adds columns (caption, width) to a grid.
void AddColumns(CVekListCtrl* list, const std::vector<std::pair<std::string, int>>& columns);

// A modal dialog of labelled rows with OK and Cancel: pickers and small editors build
// their controls into Form() and run through the interaction object under their name, so
// a test script can fill and accept them.
class CFormDialog : public QDialog {
 public:
  CFormDialog(QWidget* owner, const std::string& title);
  QFormLayout* Form() const { return form_; }
  void AddRow(const std::string& label, QWidget* control);
  // Called on OK; false keeps the dialog open (the check has shown why).
  std::function<bool()> onAccept;
  // Runs modally through the interaction object; true when accepted.
  bool Run(const std::string& name);
  void done(int result) override;

 private:
  QFormLayout* form_;
  bool checked_ = false;  // onAccept passed when the dialog closed
};

// A page of the customer editor's tabs. It shows one customer, named by code and name
// ("" for a customer not saved yet), and reloads its lists when given another.
class CCustTabPage : public QWidget {
 public:
  explicit CCustTabPage(QWidget* parent) : QWidget(parent) {}
  void SetCustomer(const std::string& code, const std::string& name);
  virtual void Reload() = 0;
  const std::string& CustCode() const { return code_; }
  const std::string& CustName() const { return name_; }

 protected:
  // False, with the tip "请先保存客户资料！", while the customer is not saved.
  bool NeedCustomer(QWidget* at) const;
  std::string code_;
  std::string name_;
};

// The customer editor's pages that other areas own (the finance page is the receivables
// area's): the area registers the page class (VEK_REGISTER_CUST_TAB_PAGE), the editor makes
// it by name. MakeCustTabPage gives nullptr when no area registered that name.
using CustTabPageFactory = std::function<CCustTabPage*(QWidget* parent)>;
bool RegisterCustTabPage(const std::string& name, CustTabPageFactory factory);
CCustTabPage* MakeCustTabPage(const std::string& name, QWidget* parent);

}  // namespace CustWnd

#define VEK_REGISTER_CUST_TAB_PAGE(Class)                              \
  static const bool vekTabPageRegistered_##Class = CustWnd::RegisterCustTabPage( \
      #Class, [](QWidget* parent) -> CustWnd::CCustTabPage* { return new Class(parent); })

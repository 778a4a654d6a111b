// The small list-and-edit windows of the base-data dictionaries, run modally from the
// customer windows:
//  - CBaseDataDlg: the general entries of one base type (sources 6, occupations 7, regions
//    8, and the customer-list presets 9-11, whose parameter is a number of days with an
//    optional kind suffix); saving an existing name changes only its parameter, deleting
//    hides the entry;
//  - CSizeDlg: sizes (type 14), names unique;
//  - CCommTypeDlg: communication types (type 15), names unique.
// Each save or delete is one transaction through the base-data operations.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekEdit;
class CVekListCtrl;
class CVekSelectWnd;
class CVekStatic;

class CBaseDataDlg : public QDialog {
 public:
  CBaseDataDlg(QWidget* owner, int baseType);
  // Runs modally (name "CBaseDataDlg" for scripts).
  void Run();

  // The types the window edits and their names ("来源", "职业", "地域", ...).
  static std::string TypeName(int baseType);
  void SetType(int baseType);
  int Type() const { return type_; }
  void Reload();
  // Shows the row's entry for editing.
  void SelectRow(int row);
  void NewEntry();
  bool Save();
  bool DeleteSelected();

  CVekListCtrl* List() const { return list_; }
  CVekEdit* NameEdit() const { return name_; }
  CVekEdit* CodeEdit() const { return code_; }

 private:
  int type_;
  CVekSelectWnd* types_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekEdit* name_ = nullptr;
  CVekEdit* code_ = nullptr;
  std::vector<CustWnd::Row> rows_;
};

// Sizes and communication types: a list, a name (and for sizes a search code), the entry
// being edited or a new one.
class CNamedBaseDlg : public QDialog {
 public:
  void Run();
  void Reload();
  void SelectRow(int row);
  // Back to a new entry; the mode label reads the "new" caption.
  void NewEntry();
  bool Save();
  bool DeleteSelected();

  CVekListCtrl* List() const { return list_; }
  CVekEdit* NameEdit() const { return name_; }
  CVekEdit* CodeEdit() const { return code_; }
  std::string ModeText() const;
  const std::string& EditingID() const { return id_; }

 protected:
  CNamedBaseDlg(QWidget* owner, const std::string& title, bool withCode, const char* newCaption,
                const char* dialogName);
  virtual std::vector<CustWnd::Row> Load() = 0;
  // One business call each (it owns its transaction); msg is the text to show on failure.
  virtual bool SaveEntry(const std::string& id, const std::string& name, const std::string& code,
                         std::string& msg) = 0;
  virtual bool DeleteEntry(const std::string& name, std::string& msg) = 0;

 private:
  const char* newCaption_;
  const char* dialogName_;
  CVekListCtrl* list_ = nullptr;
  CVekEdit* name_ = nullptr;
  CVekEdit* code_ = nullptr;
  CVekStatic* mode_ = nullptr;
  std::string id_;
  std::vector<CustWnd::Row> rows_;
};

class CSizeDlg : public CNamedBaseDlg {
 public:
  explicit CSizeDlg(QWidget* owner);

 protected:
  std::vector<CustWnd::Row> Load() override;
  bool SaveEntry(const std::string& id, const std::string& name, const std::string& code,
                 std::string& msg) override;
  bool DeleteEntry(const std::string& name, std::string& msg) override;
};

class CCommTypeDlg : public CNamedBaseDlg {
 public:
  explicit CCommTypeDlg(QWidget* owner);

 protected:
  std::vector<CustWnd::Row> Load() override;
  bool SaveEntry(const std::string& id, const std::string& name, const std::string& code,
                 std::string& msg) override;
  bool DeleteEntry(const std::string& name, std::string& msg) override;
};

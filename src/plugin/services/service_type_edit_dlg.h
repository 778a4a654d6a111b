// CServiceTypeEditDlg: the service types (a list with new, save and delete, and the name and
// remark of the chosen type), each action one call. Run modally from the service item list.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekEdit;
class CVekListCtrl;

class CServiceTypeEditDlg : public CustWnd::CFormDialog {
 public:
  explicit CServiceTypeEditDlg(QWidget* owner);
  // True when a type was saved or deleted.
  bool Run();
  void Reload();
  // Starts a new type (clears the fields).
  void NewType();
  bool SaveType();
  bool DeleteType();

  CVekListCtrl* List() const { return list_; }
  CVekEdit* NameEdit() const { return name_; }
  CVekEdit* RemarkEdit() const { return remark_; }

 private:
  void Choose(int row);
  CVekListCtrl* list_ = nullptr;
  CVekEdit* name_ = nullptr;
  CVekEdit* remark_ = nullptr;
  std::vector<CustWnd::Row> rows_;
  std::string typeID_;
  bool changed_ = false;
};

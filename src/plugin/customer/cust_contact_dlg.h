// CCustContactPage: the contacts tab of the customer editor. Lists the customer's contact
// persons and adds, changes and deletes them (a new contact under a name the customer
// already has changes that one). Each save or delete is one transaction.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekCheckBox;
class CVekEdit;
class CVekListCtrl;

class CCustContactPage : public CustWnd::CCustTabPage {
 public:
  explicit CCustContactPage(QWidget* parent);
  void Reload() override;
  void SelectRow(int row);
  void NewContact();
  bool Save();
  bool DeleteSelected();

  CVekListCtrl* List() const { return list_; }
  CVekEdit* NameEdit() const { return nameEdit_; }
  CVekEdit* PhoneEdit() const { return phone_; }
  CVekEdit* BirthEdit() const { return birth_; }
  CVekEdit* QQEdit() const { return qq_; }
  CVekCheckBox* SendMsgCheck() const { return sendMsg_; }

 private:
  CVekListCtrl* list_ = nullptr;
  CVekEdit* nameEdit_ = nullptr;
  CVekEdit* phone_ = nullptr;
  CVekEdit* birth_ = nullptr;
  CVekEdit* qq_ = nullptr;
  CVekCheckBox* sendMsg_ = nullptr;
  std::string id_;
  std::vector<CustWnd::Row> rows_;
};

// The communication log in the customer windows:
//  - CCustCommEditDlg: one entry (customer, contact, phone, content, next contact date,
//    follow-up notes, type, status), new or existing, saved in one transaction through
//    SaveCommunicate; run modally;
//  - CCustCommPage: the editor's tab of the customer's entries (also those recorded
//    against its contacts), with new, edit and the status commands.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class QPlainTextEdit;
class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekSelectWnd;

class CCustCommEditDlg : public CustWnd::CFormDialog {
 public:
  // custName "" lets the user choose the customer; entry (a T_Communicate row) edits it.
  CCustCommEditDlg(QWidget* owner, const std::string& custName,
                   const CustWnd::Row* entry = nullptr);
  // True when the entry was saved.
  bool Run();
  bool Book();

  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* Contact() const { return contact_; }
  CVekEdit* PhoneEdit() const { return phone_; }
  QPlainTextEdit* ContentEdit() const { return content_; }
  CVekDateTime* NextDate() const { return next_; }
  CVekEdit* AfterEdit() const { return after_; }
  CVekSelectWnd* Type() const { return type_; }
  CVekSelectWnd* Status() const { return status_; }
  const std::string& SavedKey() const { return savedKey_; }

 private:
  void LoadContacts();
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* contact_ = nullptr;
  CVekEdit* phone_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
  CVekDateTime* next_ = nullptr;
  CVekEdit* after_ = nullptr;
  CVekSelectWnd* type_ = nullptr;
  CVekSelectWnd* status_ = nullptr;
  std::vector<CustWnd::Row> contacts_;
  std::string fileKey_;
  std::string billCode_;
  std::string savedKey_;
  bool saved_ = false;
};

// Shows a log entry's rows in a grid: 记录日期, 客户, 联系人, 电话, 沟通内容, 下次沟通,
// 跟进, 类型, 状态, 记录人.
void ShowCommRows(CVekListCtrl* list, const std::vector<CustWnd::Row>& rows);
void AddCommColumns(CVekListCtrl* list);
// Sets the status of the entry of that row in one transaction; false (tip shown) on failure.
bool SetCommStatus(const CustWnd::Row& entry, int status, QWidget* at);

class CCustCommPage : public CustWnd::CCustTabPage {
 public:
  explicit CCustCommPage(QWidget* parent);
  void Reload() override;
  bool NewEntry();
  bool EditSelected();
  bool SetSelectedStatus(int status);

  CVekListCtrl* List() const { return list_; }
  const std::vector<CustWnd::Row>& Entries() const { return rows_; }

 private:
  CVekListCtrl* list_ = nullptr;
  std::vector<CustWnd::Row> rows_;
};

/*
 * Shows the current customer's contacts in a grid with a row of edits beneath it. Clicking a row
 * copies it into the edits and remembers its ID in id_; NewContact clears both, so the next Save
 * creates a contact instead of changing one. Save and DeleteSelected go through CCustomerBLL and
 * reload the page on success, and every Reload also clears the edits.
 */
#include "customer/cust_contact_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "customer/contacts.h"
#include "customer/customer_entries.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

using CustWnd::Get;

CCustContactPage::CCustContactPage(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(
      list_, {{"联系人", 100}, {"电话", 120}, {"生日", 90}, {"QQ", 100}, {"生日祝福", 70}});
  // A click loads that row into the edits; SelectRow ignores rows outside rows_.
  list_->onClick = [this](int row, int) { SelectRow(row); };
  layout->addWidget(list_, 1);
  auto* edit = new QHBoxLayout;
  nameEdit_ = new CVekEdit(this);
  nameEdit_->SetTipText("联系人");
  phone_ = new CVekEdit(this);
  phone_->SetTipText("电话");
  birth_ = new CVekEdit(this);
  birth_->SetTipText("生日 yyyy-MM-dd");
  qq_ = new CVekEdit(this);
  qq_->SetTipText("QQ");
  sendMsg_ = new CVekCheckBox(this);
  sendMsg_->Create(this, "生日发短信祝福");
  for (QWidget* w :
       {static_cast<QWidget*>(nameEdit_), static_cast<QWidget*>(phone_),
        static_cast<QWidget*>(birth_), static_cast<QWidget*>(qq_), static_cast<QWidget*>(sendMsg_)})
    edit->addWidget(w);
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    edit->addWidget(b);
  };
  add("新增", [this] { NewContact(); });
  add("保存", [this] { Save(); });
  add("删除", [this] { DeleteSelected(); });
  layout->addLayout(edit);
}

void CCustContactPage::Reload() {
  rows_.clear();
  list_->DeleteAllItems();
  // The edits are cleared on every reload, so after a save or delete no contact stays selected for
  // editing.
  NewContact();
  // Without a customer code, the grid and rows_ stay empty.
  if (CustCode().empty()) return;
  rows_ = CustWnd::Rows(CCustomerBLL::GetContacts(CustName()));
  for (size_t i = 0; i < rows_.size(); ++i) {
    const CustWnd::Row& r = rows_[i];
    const int row = list_->InsertItem(static_cast<int>(i), Get(r, "ContactName"));
    list_->SetItemText(row, 1, Get(r, "ContactPhone"));
    list_->SetItemText(row, 2, Get(r, "ContactBirth"));
    list_->SetItemText(row, 3, Get(r, "ContactQQ"));
    // IsSendMsg shows as yes only when it reads as 1.
    list_->SetItemText(row, 4, CUtil::ToInt(Get(r, "IsSendMsg")) == 1 ? "是" : "否");
  }
}

void CCustContactPage::SelectRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  list_->SelectRow(row);
  const CustWnd::Row& r = rows_[row];
  // id_ ties the edits to this contact, so Save changes it instead of adding a new one.
  id_ = Get(r, "ID");
  nameEdit_->SetWindowTextW(Get(r, "ContactName"));
  phone_->SetWindowTextW(Get(r, "ContactPhone"));
  birth_->SetWindowTextW(Get(r, "ContactBirth"));
  qq_->SetWindowTextW(Get(r, "ContactQQ"));
  sendMsg_->SetCheck(CUtil::ToInt(Get(r, "IsSendMsg")) == 1 ? 1 : 0);
}

void CCustContactPage::NewContact() {
  id_.clear();
  nameEdit_->SetWindowTextW("");
  phone_->SetWindowTextW("");
  birth_->SetWindowTextW("");
  qq_->SetWindowTextW("");
  sendMsg_->SetCheck(0);
}

bool CCustContactPage::Save() {
  if (!NeedCustomer(nameEdit_)) return false;
  const std::string name = CUtil::Trim(nameEdit_->GetWindowTextW());
  if (name.empty()) {
    CustWnd::Tip("请输入联系人！", nameEdit_);
    return false;
  }
  const std::string phone = CUtil::Trim(phone_->GetWindowTextW());
  if (phone.empty()) {
    CustWnd::Tip("请输入联系人电话！", phone_);
    return false;
  }
  const std::string birth = CUtil::Trim(birth_->GetWindowTextW());
  // The birthday is optional, but a non-empty one must parse as a date.
  if (!birth.empty() && !CUtil::CString2COleDateTime(birth)) {
    CustWnd::Tip("生日格式不正确！", birth_);
    return false;
  }
  std::vector<std::string> fields(CCustomerBLL::kContactFieldCount);
  // ID "0" marks a new contact.
  fields[CCustomerBLL::kContactID] = id_.empty() ? std::string("0") : id_;
  fields[CCustomerBLL::kContactName] = name;
  fields[CCustomerBLL::kContactCustName] = CustName();
  fields[CCustomerBLL::kContactPhone] = phone;
  fields[CCustomerBLL::kContactBirth] =
      birth.empty() ? "" : CUtil::COleDateTime2CString(*CUtil::CString2COleDateTime(birth), 0);
  fields[CCustomerBLL::kContactQQ] = CUtil::Trim(qq_->GetWindowTextW());
  fields[CCustomerBLL::kContactSendMsg] = std::to_string(sendMsg_->GetCheck() ? 1 : 0);
  std::string msg;
  if (!CCustomerBLL::SaveContactEntry(fields, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  CustWnd::Tip("保存成功！", list_);
  Reload();
  return true;
}

bool CCustContactPage::DeleteSelected() {
  const int row = list_->GetSelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择联系人！", list_);
    return false;
  }
  // Nothing is deleted unless the user confirms.
  if (!CustWnd::AskDestructive("确认删除该联系人？", this)) return false;
  std::string msg;
  // Deletion goes by customer name and contact name, not by ID.
  if (!CCustomerBLL::DeleteContactEntry(CustName(), Get(rows_[row], "ContactName"), msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  Reload();
  return true;
}

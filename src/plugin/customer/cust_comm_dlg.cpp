/*
 * Edits and lists customer communication log entries. CCustCommEditDlg fills its form from the
 * customer list, the chosen customer's contacts and the communication types; on accept, Book
 * gathers the fields into a CCustomerBLL field vector and saves them, and Run reports whether that
 * save happened. AddCommColumns and ShowCommRows build and fill the shared ten-column grid, and
 * SetCommStatus switches one entry's status. CCustCommPage keeps the rows it last loaded for its
 * customer in rows_, so a selected grid row indexes rows_ directly, and every successful new, edit
 * or status change reloads them.
 */
#include "customer/cust_comm_dlg.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "customer/base_data.h"
#include "customer/base_data_dlg.h"
#include "customer/communication.h"
#include "customer/contacts.h"
#include "customer/customer_entries.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using CustWnd::Get;
using CustWnd::Row;

// ---- CCustCommEditDlg ----

CCustCommEditDlg::CCustCommEditDlg(QWidget* owner, const std::string& custName, const Row* entry)
    : CFormDialog(owner, entry ? "修改沟通记录" : "新增沟通记录") {
  customer_ = new CVekSelectWnd(this);
  std::vector<std::string> customers;
  // Only customers with CustType 1 are offered.
  CVekGetSelData::GetCustList(CDBAdapter::GetInstance()->Db(), customers,
                              {" And CustType=?", {"1"}});
  customer_->SetListData(customers);
  const std::string cust = entry ? Get(*entry, "CompanyName") : custName;
  if (!cust.empty()) {
    // Index 1 of a customer item's values holds the name, and LoadContacts and Book read it back
    // the same way. A given customer is locked so the entry stays with it.
    customer_->SetSelItemByVal(cust, 1);
    customer_->setEnabled(false);
  }
  // Changing the customer replaces the contact list with that customer's contacts.
  customer_->onSelChange = [this](int) { LoadContacts(); };
  AddRow("客户", customer_);
  contact_ = new CVekSelectWnd(this);
  // Picking a contact copies its phone; the bound check skips any row outside contacts_, such as
  // -1 for no selection.
  contact_->onSelChange = [this](int row) {
    if (row >= 0 && row < static_cast<int>(contacts_.size()))
      phone_->SetWindowTextW(Get(contacts_[row], "ContactPhone"));
  };
  AddRow("联系人", contact_);
  phone_ = new CVekEdit(this);
  AddRow("电话", phone_);
  content_ = new QPlainTextEdit(this);
  content_->setFixedHeight(80);
  AddRow("沟通内容", content_);
  next_ = new CVekDateTime(this);
  next_->SetTimeText(CUtil::GetCurDateTimeString(0));
  AddRow("下次沟通日期", next_);
  after_ = new CVekEdit(this);
  AddRow("跟进事项", after_);
  type_ = new CVekSelectWnd(this);
  std::vector<std::string> types;
  for (const Row& r : CustWnd::Rows(CCustomerBLL::GetCommTypeList()))
    types.push_back(Get(r, "BaseName"));
  type_->SetListData(types);
  AddRow("沟通类型", type_);
  status_ = new CVekSelectWnd(this);
  status_->SetListData({"0|待处理", "1|已处理"});
  status_->SetSelItemByVal("0");
  AddRow("状态", status_);
  // This runs after every control exists, since it fills contact_ from the customer chosen above;
  // an existing entry's contact is selected only after this list is loaded.
  LoadContacts();
  if (entry) {
    fileKey_ = Get(*entry, "FileKey");
    billCode_ = Get(*entry, "BillCode");
    contact_->SetSelItemByVal(Get(*entry, "ContactName"));
    // A contact name that is no longer among the customer's contacts is kept as free text, which
    // Book then saves as typed.
    if (contact_->GetCurSel() < 0) contact_->SetWindowTextW(Get(*entry, "ContactName"));
    phone_->SetWindowTextW(Get(*entry, "ContactTel"));
    content_->setPlainText(ToQ(Get(*entry, "ComContent")));
    // Keeps the first ten characters, the date part, of the stored next-contact value.
    next_->SetTimeText(Get(*entry, "ComDate").substr(0, 10));
    after_->SetWindowTextW(Get(*entry, "ComAfter"));
    // The type comes from the LastUpdateDate column, which the grid also shows under 类型.
    type_->SetSelItemByVal(Get(*entry, "LastUpdateDate"));
    // Any status other than "1" opens as pending.
    status_->SetSelItemByVal(Get(*entry, "Status") == "1" ? "1" : "0");
  }
  onAccept = [this] { return Book(); };
  resize(460, 420);
}

void CCustCommEditDlg::LoadContacts() {
  contacts_ = CustWnd::Rows(CCustomerBLL::GetContacts(customer_->GetSelValByIndex(1)));
  std::vector<std::string> names;
  for (const Row& r : contacts_) names.push_back(Get(r, "ContactName"));
  contact_->SetListData(names);
}

bool CCustCommEditDlg::Book() {
  // Once saved, later calls return true without saving again; Run clears the flag before each
  // show.
  if (saved_) return true;
  const std::string cust = customer_->GetSelValByIndex(1);
  if (cust.empty()) {
    CustWnd::Tip("请先保存客户资料！", customer_);
    return false;
  }
  const std::string content = CUtil::Trim(FromQ(content_->toPlainText()));
  if (content.empty()) {
    CustWnd::Tip("请输入内容！", content_);
    return false;
  }
  // Every field starts empty, so values such as fileKey_ and billCode_ of a new entry are sent as
  // empty strings.
  std::vector<std::string> f(CCustomerBLL::kCommFieldCount);
  f[CCustomerBLL::kCommFileKey] = fileKey_;
  f[CCustomerBLL::kCommContent] = content;
  f[CCustomerBLL::kCommCustName] = cust;
  // A selected contact gives its list value; otherwise the typed text is used, so a name outside
  // the list can still be saved.
  f[CCustomerBLL::kCommContactName] = contact_->GetCurSel() >= 0
                                          ? contact_->GetSelValByIndex(0)
                                          : CUtil::Trim(contact_->GetWindowTextW());
  std::string phone = CUtil::Trim(phone_->GetWindowTextW());
  // With no phone typed, the phone of the contact with that name is taken; if several contacts
  // share the name, the last one wins.
  if (phone.empty()) {
    for (const Row& r : contacts_)
      if (Get(r, "ContactName") == f[CCustomerBLL::kCommContactName])
        phone = Get(r, "ContactPhone");
  }
  f[CCustomerBLL::kCommContactTel] = phone;
  f[CCustomerBLL::kCommNextDate] = next_->GetTimeText();
  f[CCustomerBLL::kCommAfter] = CUtil::Trim(after_->GetWindowTextW());
  // The type is saved as the shown text, not as a list value.
  f[CCustomerBLL::kCommType] = type_->GetWindowTextW();
  // An empty status value is saved as "0", pending.
  f[CCustomerBLL::kCommStatus] =
      status_->GetSelValByIndex(0).empty() ? "0" : status_->GetSelValByIndex(0);
  f[CCustomerBLL::kCommBillCode] = billCode_;
  std::string msg;
  // On success SaveCommEntry writes the entry's key into savedKey_, which SavedKey returns.
  if (!CCustomerBLL::SaveCommEntry(f, msg, &savedKey_)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  saved_ = true;
  return true;
}

bool CCustCommEditDlg::Run() {
  saved_ = false;
  // saved_ can only become true through a successful Book while the dialog runs.
  CFormDialog::Run("CCustCommEditDlg");
  return saved_;
}

// ---- Shared grid ----

void AddCommColumns(CVekListCtrl* list) {
  // The column order here must match the item indexes 0 to 9 that ShowCommRows writes.
  CustWnd::AddColumns(list, {{"记录日期", 140},
                             {"客户", 100},
                             {"联系人", 80},
                             {"电话", 100},
                             {"沟通内容", 200},
                             {"下次沟通", 90},
                             {"跟进", 120},
                             {"类型", 70},
                             {"状态", 60},
                             {"记录人", 70}});
}

void ShowCommRows(CVekListCtrl* list, const std::vector<Row>& rows) {
  list->DeleteAllItems();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int row = list->InsertItem(static_cast<int>(i), Get(r, "CreateDate"));
    list->SetItemText(row, 1, Get(r, "CompanyName"));
    list->SetItemText(row, 2, Get(r, "ContactName"));
    list->SetItemText(row, 3, Get(r, "ContactTel"));
    list->SetItemText(row, 4, Get(r, "ComContent"));
    list->SetItemText(row, 5, Get(r, "ComDate").substr(0, 10));
    list->SetItemText(row, 6, Get(r, "ComAfter"));
    list->SetItemText(row, 7, Get(r, "LastUpdateDate"));
    // Status "1" shows as processed; anything else, including empty, shows as pending.
    list->SetItemText(row, 8, Get(r, "Status") == "1" ? "已处理" : "待处理");
    list->SetItemText(row, 9, Get(r, "EmployeeName"));
  }
}

// The status is changed by the row's FileKey; on failure the message appears as a tip at the given
// widget.
bool SetCommStatus(const Row& entry, int status, QWidget* at) {
  std::string msg;
  if (CCustomerBLL::SetCommEntryStatus(status, Get(entry, "FileKey"), msg)) return true;
  CustWnd::Tip(msg, at);
  return false;
}

// ---- CCustCommPage ----

CCustCommPage::CCustCommPage(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  // The connected lambda captures the callback by value, so the callback outlives this
  // constructor.
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
  };
  add("新增沟通", [this] { NewEntry(); });
  add("修改", [this] { EditSelected(); });
  add("设为已处理", [this] { SetSelectedStatus(1); });
  add("设为待处理", [this] { SetSelectedStatus(0); });
  add("沟通类型", [this] {
    CCommTypeDlg dlg(this);
    dlg.Run();
  });
  bar->addStretch(1);
  layout->addLayout(bar);
  list_ = new CVekListCtrl(this);
  AddCommColumns(list_);
  // Double-clicking a row edits the selected entry, with the same checks as the button.
  list_->onDblClick = [this](int, int) { EditSelected(); };
  layout->addWidget(list_, 1);
}

void CCustCommPage::Reload() {
  rows_.clear();
  // With no customer code, rows_ stays empty and the grid is cleared.
  if (!CustCode().empty())
    rows_ = CustWnd::Rows(CCustomerBLL::GetCustCommunicates(CustName(), "", {}));
  ShowCommRows(list_, rows_);
}

bool CCustCommPage::NewEntry() {
  // Both new and edit need a current customer and the right 010119; failing either returns false.
  if (!NeedCustomer(list_) || !CustWnd::CheckRight("010119", list_)) return false;
  CCustCommEditDlg dlg(this, CustName());
  if (!dlg.Run()) return false;
  Reload();
  return true;
}

bool CCustCommPage::EditSelected() {
  if (!NeedCustomer(list_) || !CustWnd::CheckRight("010119", list_)) return false;
  const int row = list_->GetSelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择一条沟通记录！", list_);
    return false;
  }
  // The dialog reads rows_[row] only while it is being constructed, before Reload replaces rows_.
  CCustCommEditDlg dlg(this, CustName(), &rows_[row]);
  if (!dlg.Run()) return false;
  Reload();
  return true;
}

bool CCustCommPage::SetSelectedStatus(int status) {
  const int row = list_->GetSelectedRow();
  // The range check rejects -1 (no selection) and any row beyond rows_.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择一条沟通记录！", list_);
    return false;
  }
  if (!SetCommStatus(rows_[row], status, list_)) return false;
  Reload();
  return true;
}

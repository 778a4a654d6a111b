/*
 * Implements the customer category dialog: a list of levels from CCustomerBLL with an edit row
 * below it. Clicking a row loads it into the edit row and keeps its ID in id_. NewEntry clears
 * id_, so the next Save adds a category instead of changing one. Save and DeleteSelected reload
 * the list and return to a new entry after success, and the constructor does the same, so the
 * dialog opens ready to add.
 */
#include "customer/cust_vip_set_dlg.h"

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

CCustVipSet::CCustVipSet(QWidget* owner, const std::string& title) : QDialog(owner) {
  setWindowTitle(ToQ(title));
  auto* layout = new QVBoxLayout(this);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_,
                      {{"客户类别", 140}, {"积分兑换额", 90}, {"折扣率", 80}, {"是否积分", 80}});
  // A click in any column selects the row and loads it for editing.
  list_->onClick = [this](int row, int) { SelectRow(row); };
  layout->addWidget(list_, 1);
  mode_ = new CVekStatic(this);
  layout->addWidget(mode_);
  auto* edit = new QHBoxLayout;
  name_ = new CVekEdit(this);
  name_->SetTipText("类别名称");
  discount_ = new CVekNumberEdit(this);
  discount_->SetPositiveNumber(true);
  discount_->SetDecimals(2);
  discount_->setToolTip(QString::fromUtf8("折扣率(%)"));
  points_ = new CVekSelectWnd(this);
  points_->SetListData({"是", "否"});
  edit->addWidget(name_);
  edit->addWidget(discount_);
  edit->addWidget(points_);
  layout->addLayout(edit);
  auto* buttons = new QHBoxLayout;
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    buttons->addWidget(b);
  };
  add("新增", [this] { AskNewCategory(); });
  add("保存", [this] { Save(); });
  add("删除", [this] { DeleteSelected(); });
  buttons->addStretch(1);
  add("关闭", [this] { reject(); });
  layout->addLayout(buttons);
  resize(480, 400);
  Reload();
  NewEntry();
}

void CCustVipSet::Run() { RunModalDialog(*this, "CCustVipSet"); }

void CCustVipSet::Reload() {
  rows_ = CustWnd::Rows(CCustomerBLL::GetCustLevels());
  list_->DeleteAllItems();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const CustWnd::Row& r = rows_[i];
    const int row = list_->InsertItem(static_cast<int>(i), Get(r, "LevelName"));
    list_->SetItemText(row, 1, CustWnd::Money2(Get(r, "Conversion")));
    list_->SetItemText(row, 2, CustWnd::Money2(Get(r, "Discount")));
    // Status -1 means no points and shows "否"; every other status shows "是".
    list_->SetItemText(row, 3, CUtil::ToInt(Get(r, "Status")) == -1 ? "否" : "是");
  }
}

void CCustVipSet::SelectRow(int row) {
  // Rows out of range, such as -1, are ignored and leave the edit row as it was.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  list_->SelectRow(row);
  const CustWnd::Row& r = rows_[row];
  // id_ holds the ID of the row being edited; Save passes it on so that category is changed.
  id_ = Get(r, "ID");
  name_->SetWindowTextW(Get(r, "LevelName"));
  discount_->SetDouble(CUtil::ToDouble(Get(r, "Discount")), 2);
  points_->SetSelItemByVal(CUtil::ToInt(Get(r, "Status")) == -1 ? "否" : "是");
  mode_->SetWindowTextW("修改类别：" + Get(r, "LevelName"));
}

bool CCustVipSet::AskNewCategory() {
  std::string name;
  if (!VekUI().InputText("请输入要新增的类别名称", false, name, this)) return false;
  // NewEntry runs first, so the typed name starts a new category instead of renaming a selected
  // one. Nothing is stored until Save.
  NewEntry();
  name_->SetWindowTextW(CUtil::Trim(name));
  return true;
}

void CCustVipSet::NewEntry() {
  id_.clear();
  name_->SetWindowTextW("");
  // A new category starts at a discount of 100 with points on.
  discount_->SetDouble(100, 2);
  points_->SetSelItemByVal("是");
  mode_->SetWindowTextW("新增类别");
}

std::string CCustVipSet::ModeText() const { return mode_->GetWindowTextW(); }

bool CCustVipSet::Save() {
  const std::string name = CUtil::Trim(name_->GetWindowTextW());
  if (name.empty()) {
    CustWnd::Tip("请输入类别名称！", name_);
    return false;
  }
  // The discount is sent as text with two decimals. The status is "-1" when "否" is shown and "0"
  // otherwise.
  const std::string discount = CUtil::GetFormatString(discount_->GetDouble(), 2);
  const std::string status = points_->GetWindowTextW() == "否" ? "-1" : "0";
  std::string msg;
  if (!CCustomerBLL::SaveCategoryEntry(id_, name, discount, status, msg)) {
    CustWnd::Tip(msg, name_);
    return false;
  }
  CustWnd::Tip("类别保存成功！", list_);
  Reload();
  NewEntry();
  return true;
}

bool CCustVipSet::DeleteSelected() {
  // The row to delete is the list's current selection, not id_.
  const int row = list_->GetSelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择一个类别！", list_);
    return false;
  }
  const std::string name = Get(rows_[row], "LevelName");
  // A category that still has customers, counted by its name, is refused before any confirmation
  // is asked.
  if (CCustomerBLL::CountLevelUsers(name) > 0) {
    CustWnd::Tip("客户类别已使用，不能删除！", list_);
    return false;
  }
  if (!CustWnd::AskDestructive("确认要删除该类别？", this)) return false;
  std::string msg;
  if (!CCustomerBLL::DeleteCategoryEntry(Get(rows_[row], "ID"), msg)) {
    CustWnd::Tip(msg, list_);
    return false;
  }
  Reload();
  NewEntry();
  return true;
}

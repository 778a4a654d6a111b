/*
 * Edits the service categories, the T_ProdType rows whose TypeType is
 * CCustomerBLL::kServiceTypeKind, in a modal form with a list, name and remark fields, and new,
 * save and delete buttons. A click on a list row copies that row's id, name and remark into
 * typeID_ and the fields. Save and delete then act on typeID_ through CCustomerBLL, and on success
 * set changed_ and reload the list. Run clears changed_ before the form is shown and returns it
 * afterwards, so the caller learns whether anything was written.
 */
#include "services/service_type_edit_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "data/db_read.h"
#include "services/service_items.h"
#include "services/service_wnd.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

using CustWnd::Get;

CServiceTypeEditDlg::CServiceTypeEditDlg(QWidget* owner) : CFormDialog(owner, "服务类别") {
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"类别名称", 160}, {"备注", 200}});
  // Choose checks the row against rows_, so a click that does not land on a loaded row does
  // nothing.
  list_->onClick = [this](int row, int) { Choose(row); };
  list_->setMinimumHeight(200);
  AddRow("", list_);
  name_ = new CVekEdit(this);
  AddRow("类别名称", name_);
  remark_ = new CVekEdit(this);
  AddRow("备注", remark_);
  auto* buttons = new QWidget(this);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  // row and buttons are captured by reference because they are only used while the constructor
  // runs. click is copied into the connection because the parameter ends when add returns.
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), buttons);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    row->addWidget(b);
  };
  add("新增", [this] { NewType(); });
  add("保存", [this] { SaveType(); });
  add("删除", [this] { DeleteType(); });
  AddRow("", buttons);
  // Accepting the form needs no check, because saving and deleting already happen through the
  // buttons.
  onAccept = [] { return true; };
  Reload();
}

void CServiceTypeEditDlg::Reload() {
  // rows_ is filled in the order of the grid (SortID, then name), so a grid row index is also an
  // index into rows_. A failed read gives an empty list.
  rows_ = ServiceWnd::Read(
      "select ProdTypeID,ProdTypeName,Remark from T_ProdType where TypeType=? order by SortID,"
      "ProdTypeName",
      {CCustomerBLL::kServiceTypeKind});
  list_->DeleteAllItems();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int r = list_->InsertItem(static_cast<int>(i), Get(rows_[i], "ProdTypeName"));
    list_->SetItemText(r, 1, Get(rows_[i], "Remark"));
  }
}

void CServiceTypeEditDlg::Choose(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  typeID_ = Get(rows_[row], "ProdTypeID");
  name_->SetWindowTextW(Get(rows_[row], "ProdTypeName"));
  remark_->SetWindowTextW(Get(rows_[row], "Remark"));
}

void CServiceTypeEditDlg::NewType() {
  // With typeID_ empty, DeleteType refuses and the next SaveType is sent without an id.
  typeID_.clear();
  name_->SetWindowTextW("");
  remark_->SetWindowTextW("");
  name_->setFocus();
}

bool CServiceTypeEditDlg::SaveType() {
  std::string id, msg;
  if (!CCustomerBLL::SaveServiceTypeAction(typeID_, name_->GetWindowTextW(),
                                           remark_->GetWindowTextW(), id, msg)) {
    CustWnd::Tip(msg, name_);
    return false;
  }
  // The id returned by the action is kept, so the fields stay tied to the saved category after the
  // reload below.
  typeID_ = id;
  changed_ = true;
  Reload();
  CustWnd::Tip("保存服务类别成功！", name_);
  return true;
}

bool CServiceTypeEditDlg::DeleteType() {
  // typeID_ is empty right after construction and after NewType, until a row is chosen.
  if (typeID_.empty()) {
    CustWnd::Tip("请选择要删除的服务类别！", list_);
    return false;
  }
  if (!CustWnd::AskDestructive("是否确认要删除该服务类别？", this)) return false;
  std::string msg;
  if (!CCustomerBLL::DeleteServiceTypeAction(typeID_, msg)) {
    CustWnd::Tip(msg, list_);
    return false;
  }
  changed_ = true;
  // NewType clears the id of the deleted category, so a second delete or a save cannot refer to
  // it.
  NewType();
  Reload();
  return true;
}

bool CServiceTypeEditDlg::Run() {
  // changed_ is reset on each run, so the result covers only this showing.
  changed_ = false;
  CFormDialog::Run("CServiceTypeEditDlg");
  return changed_;
}

/*
 * Runs the service item catalogue window: a search field, action buttons with keyboard shortcuts,
 * and a grid. Search fetches the items again through CCustomerBLL::ListServiceItems with the
 * search text and rebuilds the grid. rows_ follows grid order, so Selected can map the grid
 * selection to a row. New, edit, delete and the category editor each run a modal dialog or an
 * action, then call Search only when something changed and return true in that case.
 */
#include "services/services_list_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "frame/func_table.h"
#include "services/service_edit_dlg.h"
#include "services/service_items.h"
#include "services/service_type_edit_dlg.h"
#include "services/service_wnd.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

VEK_REGISTER_FUNC_WINDOW(CServicesListDlg);

using CustWnd::Get;

CServicesListDlg::CServicesListDlg(int) : CPluginDlg(2047, "服务项目") {}

bool CServicesListDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  search_ = new CVekEdit(this);
  search_->SetTipText("名称、代码、拼音简码、备注");
  search_->onEnter = [this] { Search(); };
  bar->addWidget(search_, 1);
  // The same click runs from the button and, when key is not empty, from a window shortcut. The
  // category button gets no shortcut. click is copied into each connection because the parameter
  // ends when the helper returns.
  auto button = [&](const char* caption, QKeySequence key, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
    if (!key.isEmpty()) {
      auto* s = new QShortcut(key, this);
      connect(s, &QShortcut::activated, this, [click] { click(); });
    }
  };
  button("查询(F5)", QKeySequence(Qt::Key_F5), [this] { Search(); });
  button("新增(F2)", QKeySequence(Qt::Key_F2), [this] { NewItem(); });
  button("修改(F3)", QKeySequence(Qt::Key_F3), [this] { EditSelected(); });
  button("删除(Del)", QKeySequence(Qt::Key_Delete), [this] { DeleteSelected(); });
  button("服务类别", {}, [this] { EditTypes(); });
  layout->addLayout(bar);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"行号", 40},
                              {"项目代码", 90},
                              {"项目名称", 160},
                              {"类型", 90},
                              {"服务类别", 100},
                              {"标准价格", 80},
                              {"成本价", 80},
                              {"标准工时", 70},
                              {"备注", 200}});
  // A double click on any cell edits the selected row, whichever cell was hit.
  list_->onDblClick = [this](int, int) { EditSelected(); };
  layout->addWidget(list_, 1);
  // The first load uses the empty search text.
  Search();
  return true;
}

void CServicesListDlg::Search() {
  rows_ = CustWnd::Rows(CCustomerBLL::ListServiceItems(search_->GetWindowTextW()));
  list_->DeleteAllItems();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const CustWnd::Row& r = rows_[i];
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    // The order of cells matches grid columns 1 to 8. The standard hours (Times) are formatted
    // with Money2, the same way as the two prices.
    const std::vector<std::string> cells{Get(r, "ServiceCode"),    Get(r, "ServiceName"),
                                         Get(r, "TypeName"),       Get(r, "ProdTypeName"),
                                         CustWnd::Money2(Get(r, "SalePrice")),
                                         CustWnd::Money2(Get(r, "CostPrice")),
                                         CustWnd::Money2(Get(r, "Times")), Get(r, "Remark")};
    for (size_t c = 0; c < cells.size(); ++c)
      list_->SetItemText(row, static_cast<int>(c + 1), cells[c]);
  }
}

const CustWnd::Row* CServicesListDlg::Selected() const {
  const int row = list_->GetSelectedRow();
  return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[row] : nullptr;
}

bool CServicesListDlg::NewItem() {
  CServiceEditDlg dlg(this, "");
  // A cancelled dialog leaves the grid and rows_ as they were.
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CServicesListDlg::EditSelected() {
  const CustWnd::Row* r = Selected();
  if (!r) {
    CustWnd::Tip("请选择服务项目！", list_);
    return false;
  }
  CServiceEditDlg dlg(this, Get(*r, "ServiceID"));
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CServicesListDlg::DeleteSelected() {
  const CustWnd::Row* r = Selected();
  if (!r) {
    CustWnd::Tip("请选择服务项目！", list_);
    return false;
  }
  const std::string id = Get(*r, "ServiceID");
  // The question text comes from CCustomerBLL for this item, so it can differ from item to item.
  if (!CustWnd::AskDestructive(CCustomerBLL::DeleteServiceItemQuestion(id), this)) return false;
  std::string msg;
  if (!CCustomerBLL::DeleteServiceItemAction(id, msg)) {
    // A refused deletion is shown as an error box rather than as a tip at the grid.
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  Search();
  return true;
}

bool CServicesListDlg::EditTypes() {
  CServiceTypeEditDlg dlg(this);
  // The grid shows category names in column 4, so it is searched again only when the category
  // editor reports a change.
  const bool changed = dlg.Run();
  if (changed) Search();
  return changed;
}

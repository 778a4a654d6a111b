/*
 * Window for the customer communication log: a row of filters above a button bar and a list.
 * Search reads every filter into a CommListQuery and keeps GetCommunicateList's rows in rows_; the
 * list shows them and the count appears beside the buttons. Editing and status changes take the
 * selected list row's index into rows_, act on that row, then run Search again so the list and
 * rows_ stay in step.
 */
#include "customer/cust_care_comm_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "customer/base_data.h"
#include "customer/base_data_dlg.h"
#include "customer/communication.h"
#include "customer/cust_comm_dlg.h"
#include "frame/func_table.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CCustCareCenterComunicateDlg);

using CustWnd::Get;
using CustWnd::Row;

CCustCareCenterComunicateDlg::CCustCareCenterComunicateDlg(int)
    : CPluginDlg(2094, "客户沟通管理") {}

bool CCustCareCenterComunicateDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  category_ = new CVekSelectWnd(this);
  // 全部类别 is entry 0, so the default selection means no category filter; the customer levels follow
  // it.
  std::vector<std::string> levels{"全部类别"};
  for (const Row& r : CustWnd::Rows(CCustomerBLL::GetCustLevels()))
    levels.push_back(Get(r, "LevelName"));
  category_->SetListData(levels);
  category_->SetCurSel(0);
  customer_ = new CVekSelectWnd(this);
  std::vector<std::string> customers;
  // Only customers of CustType 1 are offered, filtered through a bound parameter.
  CVekGetSelData::GetCustList(CDBAdapter::GetInstance()->Db(), customers,
                              {" And CustType=?", {"1"}});
  customer_->SetListData(customers);
  customer_->setToolTip(QString::fromUtf8("客户"));
  dateKind_ = new CVekSelectWnd(this);
  dateKind_->SetListData({"记录日期", "下次沟通日期"});
  dateKind_->SetCurSel(0);
  from_ = new CVekDateTime(this);
  // The date range defaults to the 30 days up to today.
  from_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), -30), 0));
  to_ = new CVekDateTime(this);
  to_->SetTimeText(CUtil::GetCurDateTimeString(0));
  search_ = new CVekEdit(this);
  search_->SetTipText("客户、联系人、电话、内容");
  search_->onEnter = [this] { Search(); };
  type_ = new CVekSelectWnd(this);
  std::vector<std::string> types{"全部类型"};
  for (const Row& r : CustWnd::Rows(CCustomerBLL::GetCommTypeList()))
    types.push_back(Get(r, "BaseName"));
  type_->SetListData(types);
  type_->SetCurSel(0);
  status_ = new CVekSelectWnd(this);
  // Each entry is value|text; Search reads the value, -1 meaning any status.
  status_->SetListData({"-1|全部状态", "0|待处理", "1|已处理"});
  status_->SetCurSel(0);
  for (QWidget* w :
       std::initializer_list<QWidget*>{category_, customer_, dateKind_, from_, to_, type_, status_})
    filters->addWidget(w);
  filters->addWidget(search_, 1);
  layout->addLayout(filters);

  auto* bar = new QHBoxLayout;
  // Captures bar by reference, so it is used only while OnInitDialog runs; each click function is
  // copied into its connection.
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
  };
  add("查询", [this] { Search(); });
  add("新增", [this] { NewEntry(); });
  add("修改", [this] { EditSelected(); });
  add("设为已处理", [this] { SetSelectedStatus(1); });
  add("设为待处理", [this] { SetSelectedStatus(0); });
  add("沟通类型", [this] {
    CCommTypeDlg dlg(this);
    dlg.Run();
  });
  bar->addStretch(1);
  count_ = new CVekStatic(this);
  bar->addWidget(count_);
  layout->addLayout(bar);
  list_ = new CVekListCtrl(this);
  AddCommColumns(list_);
  list_->onDblClick = [this](int, int) { EditSelected(); };
  layout->addWidget(list_, 1);
  resize(1000, 560);
  // Fills the list once with the default filters.
  Search();
  return true;
}

void CCustCareCenterComunicateDlg::Search() {
  CCustomerBLL::CommListQuery q;
  q.category = category_->GetWindowTextW();
  // An empty category text is treated as no category filter.
  if (q.category.empty()) q.category = "全部类别";
  q.custCode = customer_->GetSelValByIndex(0);
  q.dateKind = dateKind_->GetWindowTextW();
  q.fromDate = from_->GetTimeText();
  q.toDate = to_->GetTimeText();
  q.searchText = CUtil::Trim(search_->GetWindowTextW());
  const std::string type = type_->GetWindowTextW();
  // 全部类型 becomes an empty type, meaning any type.
  q.type = type == "全部类型" ? "" : type;
  const std::string status = status_->GetSelValByIndex(0);
  // No status selected gives -1, the same as 全部状态.
  q.status = status.empty() ? -1 : static_cast<int>(CUtil::ToInt(status));
  // Kept so that list row indices map onto these rows until the next search.
  rows_ = CustWnd::Rows(CCustomerBLL::GetCommunicateList(q));
  ShowCommRows(list_, rows_);
  count_->SetWindowTextW("共" + std::to_string(rows_.size()) + "条");
}

bool CCustCareCenterComunicateDlg::NewEntry() {
  CCustCommEditDlg dlg(this, customer_->GetSelValByIndex(1));
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CCustCareCenterComunicateDlg::EditSelected() {
  const int row = list_->GetSelectedRow();
  // -1 when nothing is selected; an index outside rows_ gets a tip instead of an edit.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择一条沟通记录！", list_);
    return false;
  }
  // Points into rows_, which only the Search after the dialog closes replaces.
  CCustCommEditDlg dlg(this, "", &rows_[row]);
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CCustCareCenterComunicateDlg::SetSelectedStatus(int status) {
  const int row = list_->GetSelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择一条沟通记录！", list_);
    return false;
  }
  // On failure the list is not reloaded.
  if (!SetCommStatus(rows_[row], status, list_)) return false;
  Search();
  return true;
}

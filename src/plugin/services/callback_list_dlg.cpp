/*
 * Window for the call-back log. The top list shows care records still waiting for a follow-up
 * call. The lower list shows logged calls, a page at a time, through CPagedList. Search takes a
 * snapshot of the filter fields, rebuilds the waiting list and reloads the pages. Each action that
 * changes data (log, edit, delete) searches again after it succeeds, so both lists reflect the
 * change.
 */
#include "services/callback_list_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "frame/func_table.h"
#include "services/callback_edit_dlg.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CCallBackListDlg);

using CustWnd::Get;

// The mode argument is not used. The number and title go to CPluginDlg.
CCallBackListDlg::CCallBackListDlg(int) : CPluginDlg(2046, "回访记录") {}

bool CCallBackListDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  const std::string today = CUtil::GetCurDateTimeString(0);
  // The first eight characters of today's date text plus "01" start the range on the first of the
  // current month.
  from_->SetTimeText(today.substr(0, 8) + "01");
  to_->SetTimeText(today);
  customer_ = new CVekSelectWnd(this);
  ServiceWnd::FillCustomers(customer_);
  // A customer set through SetCustomer before the window existed is applied here.
  customer_->SetWindowTextW(pendingCustomer_);
  auto edit = [&](const char* hint) {
    auto* e = new CVekEdit(this);
    e->SetTipText(hint);
    // Enter in any of the text filters runs the search.
    e->onEnter = [this] { Search(); };
    return e;
  };
  service_ = edit("护理项目");
  adviser_ = edit("顾问");
  doUser_ = edit("技师");
  caller_ = edit("回访人");
  for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, customer_, service_, adviser_,
                                                    doUser_, caller_})
    filters->addWidget(w);
  layout->addLayout(filters);
  auto* bar = new QHBoxLayout;
  // Click and shortcut call the same action. An empty key sequence (Export) gets no shortcut.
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
  button("回访(F2)", QKeySequence(Qt::Key_F2), [this] { LogCall(); });
  button("修改(F3)", QKeySequence(Qt::Key_F3), [this] { EditSelected(); });
  button("删除(Del)", QKeySequence(Qt::Key_Delete), [this] { DeleteSelected(); });
  button("导出", {}, [this] { Export(); });
  bar->addStretch(1);
  layout->addLayout(bar);

  auto* waitingTitle = new QLabel(QString::fromUtf8("待回访的护理记录"), this);
  waitingTitle->setStyleSheet("QLabel{font-weight:bold;color:#1a3d6d;}");
  layout->addWidget(waitingTitle);
  waiting_ = new CVekListCtrlNew(this);
  CustWnd::AddColumns(waiting_, {{"提醒日期", 90}, {"状态", 60},   {"客户", 80},
                                 {"护理项目", 110}, {"护理日期", 90}, {"提醒内容", 360}});
  // Double-clicking a waiting record logs a call for it.
  waiting_->onDblClick = [this](int, int) { LogCall(); };
  layout->addWidget(waiting_, 1);

  auto* listTitle = new QLabel(QString::fromUtf8("回访记录"), this);
  listTitle->setStyleSheet("QLabel{font-weight:bold;color:#1a3d6d;}");
  layout->addWidget(listTitle);
  list_ = new CVekListCtrl(this);
  // The first column, "行号", has no value in the row mapper below, which returns eight values for
  // the other eight columns.
  CustWnd::AddColumns(list_, {{"行号", 40},   {"客户名称", 80}, {"回访人", 70}, {"回访时间", 130},
                              {"护理项目", 110}, {"护理时间", 90}, {"顾问", 70}, {"技师", 70},
                              {"回访内容", 260}});
  list_->onDblClick = [this](int, int) { EditSelected(); };
  layout->addWidget(list_, 2);
  pages_ = std::make_unique<ServiceWnd::CPagedList>(
      list_,
      [this](int offset, int limit) {
        // Pages are read with shown_, the filter taken at the last Search. Editing the fields
        // without searching does not change what later pages show.
        return CCustomerBLL::GetCallbackPage(shown_, offset, limit);
      },
      [](const CustWnd::Row& r) -> std::vector<std::string> {
        // Only the day part (first 10 characters) of the care date is shown.
        return {Get(r, "CustName"),    Get(r, "CallerName"), Get(r, "CallbackDate"),
                Get(r, "ServiceName"), Get(r, "DoneDate").substr(0, 10), Get(r, "AdviserName"),
                Get(r, "DoUserName"),  Get(r, "CallbackContent")};
      });
  export_ = new CExportBar(this);
  layout->addWidget(export_);
  Search();
  return true;
}

CCustomerBLL::CallbackListFilter CCallBackListDlg::Filter() const {
  CCustomerBLL::CallbackListFilter f;
  f.dateFrom = from_->GetTimeText();
  f.dateTo = to_->GetTimeText();
  f.custName = customer_->GetWindowTextW();
  f.serviceName = service_->GetWindowTextW();
  f.adviserName = adviser_->GetWindowTextW();
  f.doUserName = doUser_->GetWindowTextW();
  f.callerName = caller_->GetWindowTextW();
  return f;
}

void CCallBackListDlg::LoadWaiting() {
  // The waiting list uses only the customer field. The date range and the other filters do not
  // narrow it. waitingRows_ keeps the rows in list order so LogCall can map a selected row back to
  // its record.
  waitingRows_ = CustWnd::Rows(CCustomerBLL::GetWaitingCallbacks(customer_->GetWindowTextW()));
  waiting_->DeleteAllItems();
  for (size_t i = 0; i < waitingRows_.size(); ++i) {
    const CustWnd::Row& r = waitingRows_[i];
    const bool due = Get(r, "Due") == "1";
    const int row = waiting_->InsertItem(static_cast<int>(i), Get(r, "WarningDate"));
    waiting_->SetItemText(row, 1, due ? "待回访" : "未到期");
    waiting_->SetItemText(row, 2, Get(r, "CustName"));
    waiting_->SetItemText(row, 3, Get(r, "ServiceName"));
    waiting_->SetItemText(row, 4, Get(r, "DoneDate").substr(0, 10));
    waiting_->SetItemText(row, 5, Get(r, "WarningContent"));
    // Due rows are coloured in all six columns.
    if (due)
      for (int c = 0; c < 6; ++c) waiting_->SetItemColor(row, c, 0x0000C0, 0xE0F0FF);
  }
}

void CCallBackListDlg::Search() {
  // The snapshot is taken first so the page reload uses the same filter as the waiting list.
  shown_ = Filter();
  LoadWaiting();
  pages_->Reload();
}

int CCallBackListDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                                const VekCmdArg&) {
  // Command 101 puts the customer in p2's text into the filter. Every command returns 0.
  if (nCmd == 101) SetCustomer(p2.Text());
  return 0;
}

void CCallBackListDlg::SetCustomer(const std::string& custName) {
  pendingCustomer_ = custName;
  // Before OnInitDialog the field does not exist yet. The name waits in pendingCustomer_.
  if (!customer_) return;
  customer_->SetWindowTextW(custName);
  Search();
}

bool CCallBackListDlg::LogCall() {
  const int row = waiting_->GetSelectedRow();
  // With no waiting row selected, the call is for the customer field's selected value, and no
  // record is preselected.
  std::string cust = customer_->GetSelValByIndex(1), record;
  if (row >= 0 && row < static_cast<int>(waitingRows_.size())) {
    cust = Get(waitingRows_[row], "CustName");
    record = Get(waitingRows_[row], "CSRecordID");
  }
  CCallBackEditDlg dlg(this, cust, "", record);
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CCallBackListDlg::EditSelected() {
  // Selected gives the row behind the current selection in the paged list, or null when nothing is
  // selected.
  const CustWnd::Row* r = pages_->Selected();
  if (!r) {
    CustWnd::Tip("请选择要修改的回访记录！", list_);
    return false;
  }
  CCallBackEditDlg dlg(this, Get(*r, "CustName"), Get(*r, "CallbackID"));
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CCallBackListDlg::DeleteSelected() {
  const CustWnd::Row* r = pages_->Selected();
  if (!r) {
    CustWnd::Tip("请选择要删除的回访记录！", list_);
    return false;
  }
  // Deleting asks for confirmation first. Declining returns false with nothing changed.
  if (!CustWnd::AskDestructive("您确认要删除该条回访记录吗？", this)) return false;
  std::string msg;
  if (!CCustomerBLL::DeleteCallback(Get(*r, "CallbackID"), msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  Search();
  return true;
}

bool CCallBackListDlg::Export() {
  // The eight field names match the eight captions in the same order.
  return ServiceWnd::ExportList(
      this, export_, *pages_, "回访记录",
      "CustName,CallerName,CallbackDate,ServiceName,DoneDate,AdviserName,DoUserName,"
      "CallbackContent",
      "客户名称,回访人,回访时间,护理项目,护理时间,顾问,技师,回访内容", "-1,-1,-1,-1,-1,-1,-1,-1");
}

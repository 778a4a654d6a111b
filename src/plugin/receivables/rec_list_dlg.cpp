/*
 * Lists receipt headers dated within a chosen day range, newest first, optionally narrowed by a
 * substring of the customer name, receipt code or remark, with a footer giving their count and
 * cash total. Search fills rows_ and the list in the same order, so the selected list row indexes
 * rows_ directly; DeleteSelected and SendStatement depend on that. Deletion is offered only for
 * debt and deposit receipts and goes through DeleteUserReceipt using the header's lowest receipt
 * line. After a deletion, Search runs again so rows_ matches the database.
 */
#include "receivables/rec_list_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "data/vocabulary.h"
#include "frame/func_table.h"
#include "frame/modal_dialogs.h"
#include "receivables/receivable_actions.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

VEK_REGISTER_FUNC_WINDOW(CVekRecListDlg);

using CustWnd::Get;
using CustWnd::Row;

namespace {

// Maps a header BillType to the text of the 类型 column; any type other than the three named ones is
// shown as a bill receipt.
std::string KindOf(int headerType) {
  switch (headerType) {
    case CCustomerBLL::kRecMainBills:
      return "收欠款";
    case CCustomerBLL::kRecMainDeposit:
      return "预收款";
    case CCustomerBLL::kRecMainFee:
      return "单据费用";
    default:
      return "单据收款";
  }
}

}  // namespace

CVekRecListDlg::CVekRecListDlg(int) : CPluginDlg(2077, "收款记录") {}

bool CVekRecListDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  from_ = new CVekDateTime(this);
  // The range defaults to the last 30 days up to today. Search then appends its own start and end
  // times to these dates.
  from_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), -30), 0));
  to_ = new CVekDateTime(this);
  to_->SetTimeText(CUtil::GetCurDateTimeString(0));
  search_ = new CVekEdit(this);
  search_->SetTipText("客户、单号、备注");
  search_->onEnter = [this] { Search(); };
  bar->addWidget(from_);
  bar->addWidget(to_);
  bar->addWidget(search_, 1);
  // add captures the local bar by reference, so it is only called within this function; each
  // button keeps its own copy of click.
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
  };
  add("查询", [this] { Search(); });
  add("删除", [this] { DeleteSelected(); });
  add("对账单", [this] { SendStatement(); });
  layout->addLayout(bar);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"收款单号", 150},
                              {"类型", 70},
                              {"日期", 140},
                              {"客户", 120},
                              {"金额", 80},
                              {"赠送", 70},
                              {"备注", 240},
                              {"操作员", 80}});
  layout->addWidget(list_, 1);
  sum_ = new CVekStatic(this);
  layout->addWidget(sum_);
  resize(960, 560);
  Search();
  return true;
}

void CVekRecListDlg::Search() {
  // LineID is the lowest T_Receipts ID under each header. Deletion is keyed on that line, not on
  // the header ID.
  std::string sql =
      "select b.ID as ID,b.RecCode as RecCode,b.BillType as BillType,b.RecDate as RecDate,"
      "b.CompanyName as CompanyName,b.RecAmount as RecAmount,b.FreeAmount as FreeAmount,"
      "b.Remark as Remark,b.UserName as UserName,"
      "(select min(a.ID) from T_Receipts a where a.MainBillID=b.ID) as LineID "
      "from T_ReceiptsMain b where b.RecDate>=? and b.RecDate<=? ";
  // Whole days are covered: a from date D becomes "D 00:00:00" and a to date E becomes "E
  // 23:59:59".
  DbParams params{from_->GetTimeText() + " 00:00:00", to_->GetTimeText() + " 23:59:59"};
  const std::string text = CUtil::Trim(search_->GetWindowTextW());
  if (!text.empty()) {
    sql += " and (b.CompanyName like ? or b.RecCode like ? or b.Remark like ?) ";
    // The same %text% pattern is bound once for each of the three like placeholders, so "abc"
    // matches a row when any of the three columns contains abc.
    for (int i = 0; i < 3; ++i) params.emplace_back("%" + text + "%");
  }
  sql += " order by b.RecDate desc,b.ID desc";
  try {
    rows_ = CustWnd::Rows(CDBAdapter::GetInstance()->ExecQuery(sql, params));
  } catch (const std::exception&) {
    rows_.clear();  // logged by the adapter
  }
  list_->DeleteAllItems();
  double total = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    // Each item is inserted at index i, so list row i stays aligned with rows_[i].
    const int row = list_->InsertItem(static_cast<int>(i), Get(r, "RecCode"));
    list_->SetItemText(row, 1, KindOf(static_cast<int>(CUtil::ToInt(Get(r, "BillType")))));
    list_->SetItemText(row, 2, Get(r, "RecDate"));
    list_->SetItemText(row, 3, Get(r, "CompanyName"));
    list_->SetItemText(row, 4, CustWnd::Money2(Get(r, "RecAmount")));
    list_->SetItemText(row, 5, CustWnd::Money2(Get(r, "FreeAmount")));
    list_->SetItemText(row, 6, Get(r, "Remark"));
    list_->SetItemText(row, 7, Get(r, "UserName"));
    // The footer total adds RecAmount only; the 赠送 column is not included.
    total += CUtil::ToDouble(Get(r, "RecAmount"));
  }
  sum_->SetWindowTextW("共" + std::to_string(rows_.size()) + "笔，合计：" + CustWnd::Money2(total));
}

std::string CVekRecListDlg::SumText() const { return sum_->GetWindowTextW(); }

bool CVekRecListDlg::DeleteSelected() {
  const int row = list_->GetSelectedRow();
  // The range check also covers a selection left over after rows_ was cleared by a failed search.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请先选择一条收款记录！", list_);
    return false;
  }
  const Row& r = rows_[row];
  const int type = static_cast<int>(CUtil::ToInt(Get(r, "BillType")));
  // Receipts of any other type are refused here; DeleteUserReceipt repeats the same check before
  // deleting.
  if (type != CCustomerBLL::kRecMainBills && type != CCustomerBLL::kRecMainDeposit) {
    CustWnd::Tip("该收款记录属于单据，请在单据中删除！", list_);
    return false;
  }
  if (!CustWnd::AskDestructive(type == CCustomerBLL::kRecMainDeposit
                                   ? "您是否确认要删除预收款记录？"
                                   : "确认要删除该收款单？",
                               this))
    return false;
  std::string msg;
  // The receipt line ID, not the header ID, identifies what DeleteUserReceipt removes.
  if (!CCustomerBLL::DeleteUserReceipt(CUtil::ToInt(Get(r, "LineID")), msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  CustWnd::Tip("删除成功！", list_);
  // After a successful deletion, the host is notified and the list is read again.
  HostCommand(105, "FKHGLLB01");
  Search();
  return true;
}

bool CVekRecListDlg::SendStatement() {
  const int row = list_->GetSelectedRow();
  // A row with an empty customer name counts as no selection, because the statement needs a
  // customer.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || Get(rows_[row], "CompanyName").empty()) {
    CustWnd::Tip("请先选择一条收款记录！", list_);
    return false;
  }
  // A false result from RunRegisteredDialog is reported as the statement feature being
  // unavailable.
  if (!RunRegisteredDialog("CCustOweMoneySendBillDlg", this, Get(rows_[row], "CompanyName"))) {
    CustWnd::Tip("对账单功能不可用！", list_);
    return false;
  }
  return true;
}

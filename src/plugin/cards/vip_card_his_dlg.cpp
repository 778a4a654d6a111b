/*
 * Lists one card's operation history in a table, filtered by a date range and an operation type,
 * and lets the user delete, preview or export a row. SetCard stores the card, may move the start
 * date back to the card's creation day, and calls Reload. Reload queries the history, adds product
 * names and rebuilds the list. rows_ holds the queried rows in list order, so DeleteRow and
 * Preview index it directly by list row. A delete reloads the list and then calls onChanged, and
 * Export turns rows_ into sheet cells for a job run by the export bar.
 */
#include "cards/vip_card_his_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

#include "cards/card_wnd.h"
#include "data/vocabulary.h"
#include "docs/vek_print.h"
#include "frame/export_bar.h"
#include "member/card_actions.h"
#include "member/card_ledger.h"
#include "member/card_lists.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CVekDataCommon;
using CustWnd::Get;
using CustWnd::Row;

namespace {

// Column of the per-row delete link. Column 0 holds the row number and columns 1 to 12 hold the
// data cells, which puts the link at 13, the last of the fourteen columns added in the
// constructor.
constexpr int kOptCol = 13;

// The cell is read as text and converted, and the long from ToInt is narrowed to int.
int IntOf(const Row& r, const char* col) { return static_cast<int>(CUtil::ToInt(Get(r, col))); }
double NumOf(const Row& r, const char* col) { return CUtil::ToDouble(Get(r, col)); }

// Display texts derived from one history row. Reload shows them in the list and ExportCells writes
// the amount and bonus ones to the sheet, so both show the same figures.
CardHistoryTexts Cells(const Row& r) {
  return CardHistoryCells(IntOf(r, "CardType"), IntOf(r, "OptType"), NumOf(r, "AddAmount"),
                          NumOf(r, "FreeAmount"), NumOf(r, "GetAmount"), IntOf(r, "IsTongji"),
                          NumOf(r, "Discount"), Get(r, "StartDate"), Get(r, "EndDate"));
}

// The ticket kind of an operation.
std::string KindOf(int optType) {
  // Found and deposit have fixed kinds. Every other type is built from 会员卡 followed by VipOptName.
  switch (optType) {
    case kVipOptFound: return "会员卡解挂";
    case kVipOptDeposit: return "会员卡充值";
    default: return "会员卡" + VipOptName(optType);
  }
}

}  // namespace

CVipCardHisDlg::CVipCardHisDlg(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  // The default range runs from 365 days back up to now. SetCard may move the start earlier, but
  // never later.
  from_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), -365), 0));
  to_->SetTimeText(CUtil::GetCurDateTimeString(0));
  type_ = new CVekSelectWnd(this);
  // The value -1 is the all-types entry, and Reload reads index 0 of the selection as the type
  // filter.
  std::vector<std::string> types{"-1|全部类型"};
  // Assumes the operation type constants run contiguously from kVipOptIssue to kVipOptDeposit.
  // Each item is written as "value|name".
  for (int t = kVipOptIssue; t <= kVipOptDeposit; ++t)
    types.push_back(std::to_string(t) + "|" + VipOptName(t));
  type_->SetListData(types);
  type_->SetCurSel(0);
  bar->addWidget(from_);
  bar->addWidget(to_);
  bar->addWidget(type_);
  // The lambda captures bar by reference, which is valid only because it runs inside the
  // constructor. Each button's click calls the std::function it was given.
  auto button = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
  };
  button("查询", [this] { Reload(); });
  // If the selected row falls outside rows_, the bounds checks in Preview and DeleteRow show a tip
  // instead of acting.
  button("预览", [this] { Preview(list_->GetSelectedRow()); });
  button("删除", [this] { DeleteRow(list_->GetSelectedRow()); });
  button("导出", [this] { Export(); });
  bar->addStretch(1);
  layout->addLayout(bar);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"行号", 40},
                              {"卡号", 90},
                              {"类型", 50},
                              {"店铺", 70},
                              {"日期", 130},
                              {"充值/消费", 80},
                              {"赠送", 70},
                              {"期限", 170},
                              {"金额", 70},
                              {"折扣(%)", 70},
                              {"明细项目", 90},
                              {"备注", 100},
                              {"操作员", 60},
                              {"操作", 50}});
  // The link deletes the row it sits in; the clicked column is ignored.
  list_->onLinkClick = [this](int row, int) { DeleteRow(row); };
  layout->addWidget(list_, 1);
  export_ = new CExportBar(this);
  layout->addWidget(export_);
}

void CVipCardHisDlg::SetCard(const MemberCard& card) {
  card_ = card;
  // Applies only to a read card whose creation date has at least ten characters. Its first ten
  // characters replace the start only when they sort before the current start as text, so the
  // range can only widen here.
  if (card.Read() && card.createDate.size() >= 10 && card.createDate.substr(0, 10) < from_->GetTimeText())
    from_->SetTimeText(card.createDate.substr(0, 10));
  Reload();
}

void CVipCardHisDlg::Reload() {
  // The list and rows_ are cleared before the read check, so an unread card leaves an empty table
  // with nothing to delete or preview.
  list_->DeleteAllItems();
  rows_.clear();
  if (!card_.Read()) return;
  // An empty selection value is treated as -1, the all-types entry.
  const int type = static_cast<int>(CUtil::ToInt(type_->GetSelValByIndex(0).empty()
                                                     ? "-1"
                                                     : type_->GetSelValByIndex(0)));
  // Product names read one by one: the rows that name one are few, and joining the product
  // view would build all of it.
  rows_ = CustWnd::Rows(
      GetVipOptHis(card_.cardID, type, "", false, from_->GetTimeText(), to_->GetTimeText()));
  // Names are cached by "ProdID|ProdItemID", so each distinct pair costs one CardProductName call.
  // For example, ten rows of the same item look up the name once.
  std::map<std::string, std::string> names;
  for (Row& r : rows_) {
    const std::string key = Get(r, "ProdID") + "|" + Get(r, "ProdItemID");
    if (!names.count(key)) names[key] = CardProductName(Get(r, "ProdID"), Get(r, "ProdItemID"));
    r["ProdName"] = names[key];
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    const CardHistoryTexts t = Cells(r);
    // List row i shows rows_[i], and its first column holds the 1-based row number.
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    const std::string cells[] = {Get(r, "CardNo"), Get(r, "OptName"),  Get(r, "ShopName"),
                                 Get(r, "OptDate"), t.amount,          t.bonus,
                                 t.period,          t.money,           t.discount,
                                 Get(r, "ProdName"), Get(r, "Remark"), Get(r, "UserName")};
    // The twelve cells fill columns 1 to 12, between the row number and the link column.
    for (int c = 0; c < 12; ++c) list_->SetItemText(row, c + 1, cells[c]);
    list_->SetLinkItemText(row, kOptCol, "删除");
  }
}

bool CVipCardHisDlg::DeleteRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请选择要删除的记录！", list_);
    return false;
  }
  // The selection is checked before the right, so a missing selection is reported to any user.
  if (!CustWnd::CheckRight("012005", list_)) return false;
  // The row is copied because Reload clears rows_ after the delete.
  const Row r = rows_[row];
  if (!CustWnd::AskDestructive(DeleteOptQuestion(Get(r, "CardNo"), IntOf(r, "OptType")), this))
    return false;
  CardActionResult result;
  const bool ok = DeleteMemberCardOpt(Get(r, "OptID"), result);
  CardWnd::ShowResult(ok, result, list_);
  // After a failure the list stays as it was and onChanged is not called.
  if (!ok) return false;
  Reload();
  // Reload runs first, so a listener sees the refreshed rows.
  if (onChanged) onChanged();
  return true;
}

bool CVipCardHisDlg::Preview(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请选择要预览的记录！", list_);
    return false;
  }
  std::string msg;
  // The ticket is found by its kind and the operation id. On failure, msg holds the text shown in
  // the warning.
  if (CVekPrint::PrintCardTicket(KindOf(IntOf(rows_[row], "OptType")), Get(rows_[row], "OptID"),
                                 CVekPrint::PrintTarget::Preview(), msg))
    return true;
  CustWnd::Say(msg, this, VEK_ICON_WARNING);
  return false;
}

std::vector<std::string> CVipCardHisDlg::ExportHeader() {
  std::vector<std::string> header;
  // Fourteen headings in the same order as the cells from ExportCells, so a change to one needs a
  // matching change to the other. The indexes 9 (金额) and 11 (收款) passed to AmountColumns in Export
  // are positions in this list.
  CUtil::splitString("卡号,类型,免单,店铺,日期,充值/消费,赠送,开始日期,结束日期,金额,折扣(%),收款,备注,操作员",
                     ',', header);
  return header;
}

std::vector<std::string> CVipCardHisDlg::ExportCells(const Row& r) {
  const CardHistoryTexts t = Cells(r);
  // An IsTongji of 0 shows as 是 in the 免单 column, and any other value as 否. Unlike the list, the
  // sheet gets raw start and end dates, BillAmount and GetAmount instead of the derived period and
  // money texts.
  return {Get(r, "CardNo"),     Get(r, "OptName"),
          IntOf(r, "IsTongji") == 0 ? "是" : "否",
          Get(r, "ShopName"),   Get(r, "OptDate"),
          t.amount,             t.bonus,
          Get(r, "StartDate"),  Get(r, "EndDate"),
          Get(r, "BillAmount"), Get(r, "Discount"),
          Get(r, "GetAmount"),  Get(r, "Remark"),
          Get(r, "UserName")};
}

bool CVipCardHisDlg::Export() {
  if (!card_.Read()) {
    CustWnd::Tip("请先读卡！", list_);
    return false;
  }
  if (!CustWnd::CheckRight("012006", list_)) return false;
  // Only one export runs at a time on this bar.
  if (export_->Running()) {
    CustWnd::Tip("正在导出，请稍候！", list_);
    return false;
  }
  const std::string title = card_.cardNo + "的消费记录";
  const std::string path = PickExportFile(this, title);
  // An empty path ends the export with false and nothing started.
  if (path.empty()) return false;
  // The sheet holds rows_ as last loaded by Reload; no new query is made.
  std::vector<std::vector<std::string>> cells;
  for (const Row& r : rows_) cells.push_back(ExportCells(r));
  const std::vector<std::string> header = ExportHeader();
  // The cells are moved into the job, so nothing here keeps them after Start.
  return export_->Start(std::make_unique<CSheetExportJob>(SheetExport{
      {path, title, false, header, AmountColumns({9, 11}, header.size())}, std::move(cells)}));
}

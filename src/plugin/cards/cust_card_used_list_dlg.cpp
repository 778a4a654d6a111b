/*
 * Supplies the card-operation list to CCardListBase and adds an operation type choice. AddFilters
 * builds the select and FillFilter copies its value into the filter. Page and ReadTotals then pass
 * that filter to the operation queries. Each row's three amount texts come from CardHistoryCells,
 * built from the row's card type, operation type and raw amounts.
 */
#include "cards/cust_card_used_list_dlg.h"

#include <QHBoxLayout>

#include "data/vocabulary.h"
#include "frame/func_table.h"
#include "member/card_ledger.h"
#include "vekcommon/util.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CCustCardUsedListDlg);

using namespace CVekDataCommon;
using CustWnd::Get;

CCustCardUsedListDlg::CCustCardUsedListDlg(int) : CCardListBase(2087, "会员消费记录") {}

void CCustCardUsedListDlg::AddFilters(QHBoxLayout* bar) {
  optType_ = new CVekSelectWnd(this);
  // -1 is the value for all types, and FillFilter passes it on unchanged.
  std::vector<std::string> types{"-1|全部类型"};
  // Adds one row per integer code from kVipOptIssue through kVipOptDeposit inclusive, each named
  // by VipOptName.
  for (int t = kVipOptIssue; t <= kVipOptDeposit; ++t)
    types.push_back(std::to_string(t) + "|" + VipOptName(t));
  optType_->SetListData(types);
  optType_->SetCurSel(0);
  bar->addWidget(optType_);
}

void CCustCardUsedListDlg::FillFilter(CardListFilter& f) const {
  // If AddFilters has not run, optType_ is null and the filter gets -1. An empty value also maps
  // to -1, and "3" maps to 3.
  const std::string t = optType_ ? optType_->GetSelValByIndex(0) : "";
  f.optType = t.empty() ? -1 : static_cast<int>(CUtil::ToInt(t));
}

// Cells returns 13 texts for these 14 columns, starting at 日期; SumCells puts its totals under 7
// 充值/消费, 8 赠送 and 9 金额.
std::vector<std::pair<std::string, int>> CCustCardUsedListDlg::Columns() const {
  return {{"行号", 40},   {"日期", 130},     {"卡号", 100}, {"会员", 80},  {"电话", 100},
          {"卡类型", 80}, {"类型", 50},      {"充值/消费", 90}, {"赠送", 80}, {"金额", 90},
          {"明细项目", 90}, {"店铺", 70},    {"操作员", 60}, {"备注", 120}};
}

std::optional<CDbQuery> CCustCardUsedListDlg::Page(const CardListFilter& f, int offset,
                                                   int limit) const {
  return GetCardOptPage(f, offset, limit);
}

CardListTotals CCustCardUsedListDlg::ReadTotals(const CardListFilter& f) const {
  return GetCardOptTotals(f);
}

std::vector<std::string> CCustCardUsedListDlg::Cells(const CustWnd::Row& r) const {
  auto num = [&](const char* col) { return CUtil::ToDouble(Get(r, col)); };
  // The raw amounts, IsTongji, Discount and the dates all go to CardHistoryCells, which turns them
  // into the amount, bonus and money texts.
  const CardHistoryTexts t = CardHistoryCells(
      static_cast<int>(CUtil::ToInt(Get(r, "CardType"))),
      static_cast<int>(CUtil::ToInt(Get(r, "OptType"))), num("AddAmount"), num("FreeAmount"),
      num("GetAmount"), static_cast<int>(CUtil::ToInt(Get(r, "IsTongji"))), num("Discount"),
      Get(r, "StartDate"), Get(r, "EndDate"));
  // The order must match Columns after 行号; t's three texts fill 充值/消费, 赠送 and 金额.
  return {Get(r, "OptDate"), Get(r, "CardNo"), Get(r, "CustName"), Get(r, "Tel"),
          Get(r, "CardName"), Get(r, "OptName"), t.amount, t.bonus, t.money,
          Get(r, "ProdName"), Get(r, "ShopName"), Get(r, "UserName"), Get(r, "Remark")};
}

std::vector<std::pair<int, std::string>> CCustCardUsedListDlg::SumCells() const {
  const CardListTotals& t = Totals();
  // The row count uses 笔. Consumed goes under 充值/消费 and paid under 金额, so each total sits under
  // the column whose texts it adds up.
  return {{1, std::to_string(t.rows) + "笔"},
          {7, CUtil::GetFormatString(t.consumed, 2)},
          {8, CUtil::GetFormatString(t.bonus, 2)},
          {9, CUtil::GetFormatString(t.paid, 2)}};
}

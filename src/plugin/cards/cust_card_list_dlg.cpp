/*
 * Supplies the issue-record details that CCardListBase needs: the column list, the page and totals
 * queries for a filter, the texts of each row and the sum row.
 */
#include "cards/cust_card_list_dlg.h"

#include "frame/func_table.h"
#include "member/card_read.h"
#include "vekcommon/util.h"

VEK_REGISTER_FUNC_WINDOW(CCustCardListDlg);

using namespace CVekDataCommon;
using CustWnd::Get;

CCustCardListDlg::CCustCardListDlg(int) : CCardListBase(2088, "会员开卡记录") {}

// Cells returns 14 texts for these 15 columns, starting at 卡号. SumCells and NumberColumns index
// this list, where 9 is 充值, 10 赠送, 11 已用 and 12 余额.
std::vector<std::pair<std::string, int>> CCustCardListDlg::Columns() const {
  return {{"行号", 40},    {"卡号", 100},   {"会员", 80},    {"电话", 100},   {"卡类型", 80},
          {"店铺", 70},    {"开卡日期", 130}, {"开始日期", 80}, {"结束日期", 80}, {"充值", 70},
          {"赠送", 70},    {"已用", 70},    {"余额", 70},    {"状态", 50},    {"操作员", 60}};
}

std::optional<CDbQuery> CCustCardListDlg::Page(const CardListFilter& f, int offset,
                                               int limit) const {
  return GetCardIssuePage(f, offset, limit);
}

CardListTotals CCustCardListDlg::ReadTotals(const CardListFilter& f) const {
  return GetCardIssueTotals(f);
}

std::vector<std::string> CCustCardListDlg::Cells(const CustWnd::Row& r) const {
  MemberCard card;
  // The temporary card carries only the type read from the row; it is passed with each amount
  // column to CardAmountText.
  card.cardType = static_cast<int>(CUtil::ToInt(Get(r, "CardType")));
  auto amount = [&](const char* col) { return CardAmountText(card, CUtil::ToDouble(Get(r, col))); };
  return {Get(r, "CardNo"),        Get(r, "CustName"),      Get(r, "Tel"),
          Get(r, "CardName"),      Get(r, "ShopName"),      Get(r, "CreateDate"),
          Get(r, "StartDate"),     Get(r, "EndDate"),       amount("AddAmount"),
          amount("FreeAmount"),    amount("UsedAmount"),    amount("LeaveAmount"),
          Get(r, "CardStatus"),    Get(r, "UserName")};
}

std::vector<std::pair<int, std::string>> CCustCardListDlg::SumCells() const {
  const CardListTotals& t = Totals();
  // Column 1 shows the row count with 张, so 37 rows give "37张"; no total goes under 余额 even though
  // it is a number column.
  return {{1, std::to_string(t.rows) + "张"},
          {9, CUtil::GetFormatString(t.paid, 2)},
          {10, CUtil::GetFormatString(t.bonus, 2)},
          {11, CUtil::GetFormatString(t.consumed, 2)}};
}

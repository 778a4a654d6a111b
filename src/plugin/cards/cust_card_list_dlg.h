// CCustCardListDlg ("FHYKKJL", "会员开卡记录"): the member cards issued in a date range (by
// their issue date), filtered as CCardListBase says; the sum row totals what the money cards
// were charged, given and consumed.
#pragma once

#include "cards/card_list_base.h"

class CCustCardListDlg : public CCardListBase {
 public:
  explicit CCustCardListDlg(int mode = 0);

 protected:
  std::vector<std::pair<std::string, int>> Columns() const override;
  std::optional<CDbQuery> Page(const CVekDataCommon::CardListFilter& f, int offset,
                               int limit) const override;
  CVekDataCommon::CardListTotals ReadTotals(const CVekDataCommon::CardListFilter& f) const override;
  std::vector<std::string> Cells(const CustWnd::Row& row) const override;
  std::vector<std::pair<int, std::string>> SumCells() const override;
  std::vector<int> NumberColumns() const override { return {9, 10, 11, 12}; }
  std::string SheetName() const override { return "会员开卡记录"; }
};

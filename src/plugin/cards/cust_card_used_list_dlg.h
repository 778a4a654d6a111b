// CCustCardUsedListDlg ("FHYXFJL", "会员消费记录"): the operations on member cards in a date
// range, of one operation type or all, filtered as CCardListBase says; the sum row gives, under
// "充值/消费", "赠送" and "金额", the money consumed, the bonus given and the money collected
// (money cards; collected money of every card).
#pragma once

#include "cards/card_list_base.h"

class CCustCardUsedListDlg : public CCardListBase {
 public:
  explicit CCustCardUsedListDlg(int mode = 0);
  CVekSelectWnd* OptType() const { return optType_; }

 protected:
  void AddFilters(QHBoxLayout* bar) override;
  void FillFilter(CVekDataCommon::CardListFilter& f) const override;
  std::vector<std::pair<std::string, int>> Columns() const override;
  std::optional<CDbQuery> Page(const CVekDataCommon::CardListFilter& f, int offset,
                               int limit) const override;
  CVekDataCommon::CardListTotals ReadTotals(const CVekDataCommon::CardListFilter& f) const override;
  std::vector<std::string> Cells(const CustWnd::Row& row) const override;
  std::vector<std::pair<int, std::string>> SumCells() const override;
  std::vector<int> NumberColumns() const override { return {}; }
  std::string SheetName() const override { return "会员消费记录"; }

 private:
  CVekSelectWnd* optType_ = nullptr;
};

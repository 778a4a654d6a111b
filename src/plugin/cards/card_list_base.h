// CCardListBase: what the two member card lists share — the filters (a date range, the card
// kind, a card number or member, the shop and the operator), the list read a page at a time
// (the next page when the list is scrolled to its end or on "加载更多"), the totals of the
// whole filter in the sum row under the list, the export of every row of the filter to .xlsx
// on a worker thread (right 012006) and the card window opened on a double click.
// CCustCardListDlg and CCustCardUsedListDlg give the query, the columns and the cells.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"
#include "member/card_lists.h"

class CExportBar;
class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekSelectWnd;
class QHBoxLayout;

class CCardListBase : public CPluginDlg {
 public:
  static constexpr int kPageRows = 100;

  CCardListBase(int resourceId, const std::string& title);

  // Runs the query with the filters: the first page and the totals.
  void Search();
  // Appends the next page; false when every row is shown.
  bool LoadMore();
  // Picks the file and starts the export of every row of the filter.
  bool Export();
  // Opens the card of a listed row in the card window.
  void OpenCard(int row);

  CVekDataCommon::CardListFilter Filter() const;
  CVekListCtrl* List() const { return list_; }
  CVekDateTime* From() const { return from_; }
  CVekDateTime* To() const { return to_; }
  CVekSelectWnd* Kind() const { return kind_; }
  CVekEdit* SearchEdit() const { return search_; }
  CVekSelectWnd* Shop() const { return shop_; }
  CVekSelectWnd* Operator() const { return operator_; }
  CExportBar* ExportBar() const { return export_; }
  const CVekDataCommon::CardListTotals& Totals() const { return totals_; }
  int ShownRows() const { return static_cast<int>(rows_.size()); }

 protected:
  bool OnInitDialog() override;
  // A window's own filters (after the common ones).
  virtual void AddFilters(QHBoxLayout*) {}
  virtual void FillFilter(CVekDataCommon::CardListFilter&) const {}
  // Captions and widths; the first column is the row number.
  virtual std::vector<std::pair<std::string, int>> Columns() const = 0;
  virtual std::optional<CDbQuery> Page(const CVekDataCommon::CardListFilter& f, int offset,
                                       int limit) const = 0;
  virtual CVekDataCommon::CardListTotals ReadTotals(
      const CVekDataCommon::CardListFilter& f) const = 0;
  // The cells after the row number.
  virtual std::vector<std::string> Cells(const CustWnd::Row& row) const = 0;
  // The sum row's cells by column ("合计" goes in the first).
  virtual std::vector<std::pair<int, std::string>> SumCells() const = 0;
  // Columns (of Cells) exported as numbers; the export's sheet name.
  virtual std::vector<int> NumberColumns() const = 0;
  virtual std::string SheetName() const = 0;

 private:
  void ShowRows(size_t from);

  CVekListCtrl* list_ = nullptr;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekSelectWnd* kind_ = nullptr;
  CVekEdit* search_ = nullptr;
  CVekSelectWnd* shop_ = nullptr;
  CVekSelectWnd* operator_ = nullptr;
  CExportBar* export_ = nullptr;
  CVekDataCommon::CardListFilter shown_;  // the filter of the rows shown
  CVekDataCommon::CardListTotals totals_;
  std::vector<CustWnd::Row> rows_;
  bool more_ = false;
};

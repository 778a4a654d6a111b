// What the service card, care record, call-back and repair windows share: field readers that
// refuse what is not a number or a day (with a tip at the field naming the value), the pick
// lists of customers, users and accounts, a list that reads its rows a page at a time, and the
// export of a list to .xlsx (frame/export_bar.h). The destructive question is
// CustWnd::AskDestructive.
//
// User-interface thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "frame/cust_base_dlg.h"
#include "frame/export_bar.h"
#include "frame/sheet_export.h"

class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekNumberEdit;
class CVekSelectWnd;

namespace ServiceWnd {

// The rows of a read (nothing when it fails; the failure is logged).
std::vector<CustWnd::Row> Read(const std::string& sql, const DbParams& params = {});

// An amount field: digits and one decimal point.
CVekNumberEdit* NewAmountEdit(QWidget* parent, int decimals = 2);
// The amount in the field (0 when empty); false with "<label>[<text>]不正确，请输入0到1000000000之间
// 的数字！" at the field for anything else.
bool ReadAmount(CVekNumberEdit* edit, const std::string& label, double& value);
// An optional day typed as "yyyy-MM-dd" ("" when empty); false with "日期[<text>]不正确！" at the
// field for a text that is no day.
bool ReadDay(CVekEdit* edit, std::string& day);
// A field for an optional day (hint "yyyy-MM-dd").
CVekEdit* NewDayEdit(QWidget* parent, const std::string& day = "");

// Pick lists: customers ("CustCode|CustName|Tel"), users ("ID|UserName", with an empty row
// first when allowNone), accounts by name ("AccName|AccName", the default account first).
void FillCustomers(CVekSelectWnd* select);
void FillUsers(CVekSelectWnd* select, bool allowNone);
void FillAccounts(CVekSelectWnd* select);


// A grid whose rows are read a page at a time: the first page on Reload, the next when the
// grid is scrolled to its end or on LoadMore. Column 0 is the row number; cells(row) gives the
// others.
class CPagedList {
 public:
  static constexpr int kPageRows = 100;
  using Page = std::function<std::optional<CDbQuery>(int offset, int limit)>;
  using Cells = std::function<std::vector<std::string>(const CustWnd::Row&)>;

  CPagedList(CVekListCtrl* list, Page page, Cells cells);
  void Reload();
  bool LoadMore();
  const std::vector<CustWnd::Row>& Rows() const { return rows_; }
  // The row under the grid's selection; null when none.
  const CustWnd::Row* Selected() const;
  // Every row of the current filter (read again, for an export).
  std::vector<CustWnd::Row> AllRows() const;

 private:
  CVekListCtrl* list_;
  Page page_;
  Cells cells_;
  std::vector<CustWnd::Row> rows_;
  bool more_ = false;
};

// Starts the export of every row of the list under title: picks the file, then hands the rows
// (the columns named by fields, "A,B,...") to the bar with their headers ("甲,乙,...") and
// decimals ("-1,2,..."). False when cancelled, when an export still runs ("正在导出，请稍候！")
// or when it did not start.
bool ExportList(QWidget* owner, CExportBar* bar, const CPagedList& list, const std::string& title,
                const std::string& fields, const std::string& headers,
                const std::string& decimals);

}  // namespace ServiceWnd

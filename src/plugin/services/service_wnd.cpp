/*
 * Holds what the service windows share. A database read logs an exception and returns no rows.
 * Builders and readers for amount and day fields put a tip at the field and focus it when the
 * input is bad. Three fillers load the customer, user and account pick lists. CPagedList keeps
 * rows_ in the same order as its grid and appends one page of kPageRows on each LoadMore, and a
 * short page clears more_, which stops the scroll handler from reading further. ExportList does
 * not reuse the loaded rows: it reads every row again through the same page callback in chunks of
 * 2000, then hands them to the export bar.
 */
#include "services/service_wnd.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <cmath>

#include "data/db_read.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

namespace ServiceWnd {

namespace {
// This is the upper bound that ReadAmount accepts, and it is the same figure its tip text quotes.
constexpr double kMaxAmount = 1e9;
}

// A std::exception from the query is logged and turned into an empty result, so callers cannot
// tell a failure from a read with no rows.
std::vector<CustWnd::Row> Read(const std::string& sql, const DbParams& params) {
  try {
    return CustWnd::Rows(Db().ExecQuery(sql, params));
  } catch (const std::exception& e) {
    LogOpError("ServiceWnd::Read", e);
    return {};
  }
}

CVekNumberEdit* NewAmountEdit(QWidget* parent, int decimals) {
  auto* edit = new CVekNumberEdit(parent);
  edit->SetPositiveNumber(true);
  edit->SetDecimals(decimals);
  return edit;
}

// An empty field reads as 0. For example, "12.5" gives 12.5 and true. "1e99" parses but is above
// kMaxAmount, and "-3" is below 0, so both are refused. The NaN and infinity check stops values
// that parse but are not finite. value is written even when the function returns false.
bool ReadAmount(CVekNumberEdit* edit, const std::string& label, double& value) {
  const QString text = edit->text().trimmed();
  bool ok = true;
  value = text.isEmpty() ? 0 : text.toDouble(&ok);
  if (ok && std::isfinite(value) && value >= 0 && value <= kMaxAmount) return true;
  CustWnd::Tip(label + "[" + FromQ(text) + "]不正确，请输入0到1000000000之间的数字！", edit);
  edit->setFocus();
  return false;
}

CVekEdit* NewDayEdit(QWidget* parent, const std::string& day) {
  auto* edit = new CVekEdit(parent);
  edit->SetTipText("yyyy-MM-dd");
  edit->SetWindowTextW(day);
  return edit;
}

// An empty text counts as "no day" and is accepted. Anything else must be exactly 10 characters
// and convert as a date. For example, "明天" is 6 UTF-8 bytes and fails on length before any
// conversion is tried.
bool ReadDay(CVekEdit* edit, std::string& day) {
  day = CUtil::Trim(edit->GetWindowTextW());
  if (day.empty() || (day.size() == 10 && CUtil::CString2COleDateTime(day))) return true;
  CustWnd::Tip("日期[" + day + "]不正确！", edit);
  edit->setFocus();
  return false;
}

void FillCustomers(CVekSelectWnd* select) {
  std::vector<std::string> rows;
  // Only customers with CustType 1 are offered.
  CVekGetSelData::GetCustList(CDBAdapter::GetInstance()->Db(), rows, {" And CustType=?", {"1"}});
  select->SetListData(rows);
}

void FillUsers(CVekSelectWnd* select, bool allowNone) {
  std::vector<std::string> rows;
  // The "|" row has an empty value and an empty text and sits first, so choosing it means no user.
  if (allowNone) rows.push_back("|");
  try {
    // Users with IsDelete set are skipped. If the query throws, the list keeps the rows gathered
    // before the failure, including the empty row.
    for (CDbQuery q = Db().ExecQuery(
             "select ID,UserName from T_User where ifnull(IsDelete,0)=0 order by ID");
         !q.eof(); q.nextRow())
      rows.push_back(q.getStringField(0) + "|" + q.getStringField(1));
  } catch (const std::exception& e) {
    LogOpError("ServiceWnd::FillUsers", e);
  }
  select->SetListData(rows);
}

void FillAccounts(CVekSelectWnd* select) {
  std::vector<std::string> rows;
  try {
    // Only accounts with Status 0 that are not POS accounts are listed, with the default first.
    // The name serves as both the value and the text.
    for (CDbQuery q = Db().ExecQuery(
             "select AccName from T_Account where Status=0 and ifnull(IsPOS,0)=0 order by "
             "IsDefault desc,AccID");
         !q.eof(); q.nextRow())
      rows.push_back(q.getStringField(0) + "|" + q.getStringField(0));
  } catch (const std::exception& e) {
    LogOpError("ServiceWnd::FillAccounts", e);
  }
  select->SetListData(rows);
  // The first row is the default account whenever one exists, so it is preselected.
  if (!rows.empty()) select->SetCurSel(0);
}

// ---- CPagedList ----

CPagedList::CPagedList(CVekListCtrl* list, Page page, Cells cells)
    : list_(list), page_(std::move(page)), cells_(std::move(cells)) {
  // The next page is read when the scroll bar reaches its end. The lambda uses this, so the
  // CPagedList must live as long as the grid's scroll bar.
  QScrollBar* scroll = list_->Table()->verticalScrollBar();
  QObject::connect(scroll, &QScrollBar::valueChanged, list_, [this, scroll](int v) {
    if (v == scroll->maximum() && more_) LoadMore();
  });
}

// more_ is set back to true so that a reload reads again even after the last page was reached.
void CPagedList::Reload() {
  rows_.clear();
  list_->DeleteAllItems();
  more_ = true;
  LoadMore();
}

// The number of rows already loaded serves as the offset. For example, after two full pages from
// is 200 and page_(200, 100) is asked. If 37 rows come back, more_ turns false and grid rows 201
// to 237 are added. The result is false only when the page was empty, which happens after a full
// last page.
bool CPagedList::LoadMore() {
  if (!more_) return false;
  const size_t from = rows_.size();
  std::vector<CustWnd::Row> page = CustWnd::Rows(page_(static_cast<int>(from), kPageRows));
  more_ = page.size() == static_cast<size_t>(kPageRows);
  rows_.insert(rows_.end(), page.begin(), page.end());
  for (size_t i = from; i < rows_.size(); ++i) {
    // Column 0 holds the 1-based row number, and the strings from cells_ fill columns 1 onward in
    // their order.
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    const std::vector<std::string> cells = cells_(rows_[i]);
    for (size_t c = 0; c < cells.size(); ++c)
      list_->SetItemText(row, static_cast<int>(c + 1), cells[c]);
  }
  return !page.empty();
}

const CustWnd::Row* CPagedList::Selected() const {
  const int row = list_->GetSelectedRow();
  // A selection outside rows_, or no selection, gives null.
  return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[row] : nullptr;
}

// Reads the whole filter from offset 0, regardless of what rows_ holds. For example, 4000 rows
// take reads at 0, 2000 and 4000, and the last read is empty and ends the loop.
std::vector<CustWnd::Row> CPagedList::AllRows() const {
  std::vector<CustWnd::Row> out;
  constexpr int kChunk = 2000;
  for (int offset = 0;; offset += kChunk) {
    const std::vector<CustWnd::Row> page = CustWnd::Rows(page_(offset, kChunk));
    out.insert(out.end(), page.begin(), page.end());
    if (page.size() < static_cast<size_t>(kChunk)) break;
  }
  return out;
}

bool ExportList(QWidget* owner, CExportBar* bar, const CPagedList& list, const std::string& title,
                const std::string& fields, const std::string& headers,
                const std::string& decimals) {
  // Only one export at a time: a running bar refuses a second start.
  if (bar->Running()) {
    CustWnd::Tip("正在导出，请稍候！", owner);
    return false;
  }
  const std::string path = PickExportFile(owner, title);
  // An empty path means the file dialog was cancelled.
  if (path.empty()) return false;
  CVekDataCommon::SheetExport sheet;
  sheet.path = path;
  sheet.title = title;
  CUtil::splitString(headers, ',', sheet.headers);
  sheet.decimals = CVekDataCommon::ParseDecimals(decimals);
  std::vector<std::string> names;
  CUtil::splitString(fields, ',', names);
  // All rows are read here before the job starts. Each cell is taken by field name, in the order
  // the fields string lists them.
  for (const CustWnd::Row& r : list.AllRows()) {
    std::vector<std::string> cells;
    for (const std::string& name : names) cells.push_back(CustWnd::Get(r, name));
    sheet.rows.push_back(std::move(cells));
  }
  return bar->Start(std::make_unique<CVekDataCommon::CSheetExportJob>(std::move(sheet)));
}

}  // namespace ServiceWnd

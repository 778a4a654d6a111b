/*
 * Builds the filter bar and paged list shared by the card lists, and turns the bar's selections
 * into a CardListFilter. Search copies that filter into shown_, clears the rows and reloads them.
 * LoadMore and Export read with shown_, not the live widgets, so later pages and the export match
 * the rows on screen until the next Search. Pages of kPageRows rows are appended until a short
 * page clears more_. Export reads every row on this thread, then passes the cells to the export
 * bar's job.
 */
#include "cards/card_list_base.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

#include "cards/card_wnd.h"
#include "frame/export_bar.h"
#include "vekcommon/util.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CVekDataCommon;
using CustWnd::Get;
using CustWnd::Row;

namespace {

// Each row is two parts split by '|': the first row has an empty first part and the all-caption as
// its second, then each name fills both parts. For {"总店"} and "全部店铺" this gives {"|全部店铺",
// "总店|总店"}.
std::vector<std::string> WithAll(const std::vector<std::string>& names, const char* all) {
  std::vector<std::string> rows{std::string("|") + all};
  for (const std::string& n : names) rows.push_back(n + "|" + n);
  return rows;
}

}  // namespace

CCardListBase::CCardListBase(int resourceId, const std::string& title)
    : CPluginDlg(resourceId, title) {}

bool CCardListBase::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  const std::string today = CUtil::GetCurDateTimeString(0);
  // For a "yyyy-MM-dd..." text, the first eight characters are the year, the month and both
  // dashes, so "2024-03-05 10:16:00" becomes "2024-03-01".
  from_->SetTimeText(today.substr(0, 8) + "01");  // this month
  to_->SetTimeText(today);
  kind_ = new CVekSelectWnd(this);
  kind_->SetListData(WithAll(CardListNames(), "全部卡类型"));
  kind_->SetCurSel(0);
  search_ = new CVekEdit(this);
  search_->SetTipText("卡号、会员、电话");
  search_->onEnter = [this] { Search(); };
  shop_ = new CVekSelectWnd(this);
  shop_->SetListData(WithAll(CardListShops(), "全部店铺"));
  shop_->SetCurSel(0);
  operator_ = new CVekSelectWnd(this);
  operator_->SetListData(WithAll(CardListOperators(), "全部操作员"));
  operator_->SetCurSel(0);
  for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, kind_}) bar->addWidget(w);
  bar->addWidget(search_, 1);
  bar->addWidget(shop_);
  bar->addWidget(operator_);
  // Called after the common filters and before the buttons are added, so a subclass's own filters
  // sit between the operator list and "查询(F5)".
  AddFilters(bar);
  auto button = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
  };
  button("查询(F5)", [this] { Search(); });
  button("导出", [this] { Export(); });
  layout->addLayout(bar);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, Columns());
  list_->SetSumShow(true);
  list_->onDblClick = [this](int row, int) { OpenCard(row); };
  layout->addWidget(list_, 1);
  // The next page follows when the list is scrolled to its end.
  QScrollBar* scroll = list_->Table()->verticalScrollBar();
  // Reaching the bottom loads the next page only while more_ is set. After a short page, scrolling
  // to the end does nothing.
  connect(scroll, &QScrollBar::valueChanged, this, [this, scroll](int v) {
    if (v == scroll->maximum() && more_) LoadMore();
  });
  auto* foot = new QHBoxLayout;
  auto* more = new QPushButton(QString::fromUtf8("加载更多"), this);
  connect(more, &QPushButton::clicked, this, [this] { LoadMore(); });
  export_ = new CExportBar(this);
  foot->addWidget(export_, 1);
  foot->addStretch(0);
  foot->addWidget(more);
  layout->addLayout(foot);
  auto* key = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(key, &QShortcut::activated, this, [this] { Search(); });
  // The list is filled once on opening, using the subclass's query and columns.
  Search();
  return true;
}

CardListFilter CCardListBase::Filter() const {
  CardListFilter f;
  f.dateFrom = from_->GetTimeText();
  f.dateTo = to_->GetTimeText();
  f.cardName = kind_->GetSelValByIndex(0);
  // The normalised card text is only tested for emptiness. When it is not empty, the filter gets
  // the trimmed typed text, not the normalised one.
  f.search = NormalizeCardInput(search_->GetWindowTextW()).empty()
                 ? ""
                 : CUtil::Trim(search_->GetWindowTextW());
  f.shop = shop_->GetSelValByIndex(0);
  f.userName = operator_->GetSelValByIndex(0);
  FillFilter(f);
  return f;
}

void CCardListBase::Search() {
  // The filter is copied here so that later pages and the export keep using it even if the widgets
  // change.
  shown_ = Filter();
  rows_.clear();
  list_->DeleteAllItems();
  totals_ = ReadTotals(shown_);
  // Every sum cell is blanked first, so a column that SumCells leaves out does not keep the total
  // of the previous search.
  for (int c = 0; c < list_->GetColumnCount(); ++c) list_->SetSumText(c, "");
  list_->SetSumText(0, "合计");
  for (const auto& [col, text] : SumCells()) list_->SetSumText(col, text);
  // Set so that the LoadMore below reads the first page.
  more_ = true;
  LoadMore();
}

bool CCardListBase::LoadMore() {
  if (!more_) return false;
  const size_t from = rows_.size();
  std::vector<Row> page = CustWnd::Rows(Page(shown_, static_cast<int>(from), kPageRows));
  // Only a full page suggests more rows. With 150 rows, the first page of 100 keeps more_ true and
  // the second page of 50 clears it. With exactly 100 rows, one extra read returns nothing.
  more_ = page.size() == static_cast<size_t>(kPageRows);
  rows_.insert(rows_.end(), page.begin(), page.end());
  ShowRows(from);
  return !page.empty();
}

void CCardListBase::ShowRows(size_t from) {
  for (size_t i = from; i < rows_.size(); ++i) {
    // The first cell is the 1-based row number, so the cells from Cells start at column 1.
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    const std::vector<std::string> cells = Cells(rows_[i]);
    for (size_t c = 0; c < cells.size(); ++c)
      list_->SetItemText(row, static_cast<int>(c + 1), cells[c]);
  }
}

void CCardListBase::OpenCard(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // Asks the host to run command 101 in the card window "FHYK01" with this row's card number.
  HostCommand(101, "FHYK01", Get(rows_[row], "CardNo"));
}

bool CCardListBase::Export() {
  // Both the right and a running export are checked before the file is picked, so nothing is asked
  // of the user when the export cannot start.
  if (!CustWnd::CheckRight("012006", list_)) return false;
  if (export_->Running()) {
    CustWnd::Tip("正在导出，请稍候！", list_);
    return false;
  }
  const std::string path = PickExportFile(this, SheetName());
  if (path.empty()) return false;
  // Every row of the filter, read here (the database belongs to this thread).
  std::vector<std::vector<std::string>> cells;
  constexpr int kChunk = 2000;
  // Chunks of 2000 rows are read until a chunk comes back short. Every row is kept in memory
  // before the job starts.
  for (int offset = 0;; offset += kChunk) {
    const std::vector<Row> page = CustWnd::Rows(Page(shown_, offset, kChunk));
    for (const Row& r : page) cells.push_back(Cells(r));
    if (page.size() < static_cast<size_t>(kChunk)) break;
  }
  std::vector<std::string> header;
  for (const auto& col : Columns()) header.push_back(col.first);
  // Columns starts with the row-number column, and Cells has no cell for it. Dropping it lines the
  // header up with each row's cells.
  header.erase(header.begin());  // no row numbers in the file
  return export_->Start(std::make_unique<CSheetExportJob>(
      SheetExport{{path, SheetName(), false, header, AmountColumns(NumberColumns(), header.size())},
                  std::move(cells)}));
}

/*
 * Writes tabular data to an xlsx workbook with libxlsxwriter, pulling rows one at a time through a
 * callback so callers can stream from a query or hand over rows held in memory. ExportQueryRows
 * feeds WriteSheet from a SQLite statement on its own read-only connection and reports progress.
 * CSheetExportJob feeds it pre-read rows on a worker thread and publishes progress and outcome
 * through atomics. Every path that does not end in kWritten removes the target file.
 */
#include "frame/sheet_export.h"

#include <xlsxwriter.h>

#include <QString>
#include <filesystem>

#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

// A sheet name holds at most 31 characters and none of []:*?/\ .
std::string SheetName(const std::string& title) {
  // Forbidden characters are removed rather than replaced, so "a/b" becomes "ab"; the cut counts
  // QString units, so a title in Chinese characters keeps up to 31 of them.
  QString name = QString::fromStdString(title);
  for (const char c : std::string("[]:*?/\\")) name.remove(QChar(c));
  return name.left(31).toStdString();
}

}  // namespace

SheetOutcome WriteSheet(const SheetLayout& layout,
                        const std::function<bool(std::vector<SheetCell>& cells)>& next,
                        const std::function<bool()>& cancelled,
                        const std::function<void(int done)>& rowDone) {
  lxw_workbook* book = workbook_new(layout.path.c_str());
  if (!book) return SheetOutcome::kCannotOpen;
  auto drop = [&](SheetOutcome outcome) {
    std::error_code ec;
    std::filesystem::remove(layout.path, ec);
    return outcome;
  };
  try {
    const std::string name = SheetName(layout.title);
    // A name left empty by cleaning, or one the library rejects, falls back to the library's
    // default sheet name.
    lxw_worksheet* ws = workbook_add_worksheet(book, name.empty() ? nullptr : name.c_str());
    if (!ws) ws = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    std::vector<lxw_format*> numbers;
    // Each column gets one slot, null for text columns, so numbers[c] lines up with decimals[c].
    // For example, d = 2 gives the pattern "0.00" and d = 0 gives "0".
    for (int d : layout.decimals) {
      lxw_format* f = nullptr;
      if (d >= 0) {
        f = workbook_add_format(book);
        const std::string pattern = d == 0 ? "0" : "0." + std::string(static_cast<size_t>(d), '0');
        format_set_num_format(f, pattern.c_str());
      }
      numbers.push_back(f);
    }
    for (size_t c = 0; c < layout.widths.size(); ++c)
      worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                           layout.widths[c], nullptr);
    // top is the header row: 0 without a title row and 1 with one. Data rows start at top + 1.
    lxw_row_t top = 0;
    if (layout.titleRow) worksheet_write_string(ws, top++, 0, layout.title.c_str(), bold);
    for (size_t c = 0; c < layout.headers.size(); ++c)
      worksheet_write_string(ws, top, static_cast<lxw_col_t>(c), layout.headers[c].c_str(), bold);
    std::vector<SheetCell> cells;
    int done = 0;
    while (true) {
      // Cancellation is checked before every call to next, including the call that ends the loop.
      // The workbook is closed before drop removes its file.
      if (cancelled && cancelled()) {
        workbook_close(book);
        return drop(SheetOutcome::kCancelled);
      }
      cells.clear();
      if (!next(cells)) break;
      const auto row = static_cast<lxw_row_t>(top + 1 + done);
      for (size_t c = 0; c < cells.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        // Columns beyond the decimals list count as -1, which also keeps numbers[c] within range,
        // since d >= 0 only when c < decimals.size().
        const int d = c < layout.decimals.size() ? layout.decimals[c] : -1;
        if (const double* v = std::get_if<double>(&cells[c])) {
          worksheet_write_number(ws, row, col, d >= 0 ? CUtil::RoundAs(*v, d) : *v,
                                 d >= 0 ? numbers[c] : nullptr);
        } else {
          // A text cell in a numeric column is parsed and rounded, so "12.345" with d = 2 goes
          // through RoundAs(12.345, 2). Empty text in a text column leaves the cell blank.
          const std::string& text = std::get<std::string>(cells[c]);
          if (d >= 0)
            worksheet_write_number(ws, row, col, CUtil::RoundAs(CUtil::ToDouble(text), d),
                                   numbers[c]);
          else if (!text.empty())
            worksheet_write_string(ws, row, col, text.c_str(), nullptr);
        }
      }
      ++done;
      if (rowDone) rowDone(done);
    }
  } catch (...) {
    // The workbook is closed and the file removed before the exception is rethrown to the caller;
    // drop's outcome is ignored here.
    workbook_close(book);
    drop(SheetOutcome::kFailed);
    throw;
  }
  // The library writes the file when it closes the workbook, so a failing close also counts as
  // kFailed and removes the file.
  if (workbook_close(book) != LXW_NO_ERROR) return drop(SheetOutcome::kFailed);
  return SheetOutcome::kWritten;
}

std::string SheetOutcomeText(SheetOutcome outcome) {
  switch (outcome) {
    case SheetOutcome::kCannotOpen:
      return "无法写入文件！";
    case SheetOutcome::kFailed:
      return "导出失败！";
    case SheetOutcome::kCancelled:
      return "已取消导出！";
    case SheetOutcome::kWritten:
      break;
  }
  // Reached only for kWritten, which breaks out of the switch.
  return "";
}

bool ExportQueryRows(
    const std::string& dbPath, const std::string& countSql, const std::string& rowsSql,
    const DbParams& values, const SheetLayout& layout,
    const std::function<void(StatementRow& row, std::vector<SheetCell>& cells)>& cellsOf,
    const std::function<void(int, int)>& progress, const std::atomic<bool>& cancel, const char* op,
    int& done, std::string& msg) {
  // Reset first, so a failure before any row reports 0 rows written.
  done = 0;
  try {
    SQLite::Database db(dbPath, SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    auto bind = [&](SQLite::Statement& s) {
      for (size_t i = 0; i < values.size(); ++i) values[i].BindTo(s, static_cast<int>(i + 1));
    };
    int total = 0;
    {
      SQLite::Statement count(db, countSql);
      bind(count);
      // total stays 0 when the count query gives no row.
      if (count.executeStep()) total = count.getColumn(0).getInt();
    }
    SQLite::Statement q(db, rowsSql);
    bind(q);
    const SheetOutcome outcome = WriteSheet(
        layout,
        [&](std::vector<SheetCell>& cells) {
          // SQLite exceptions thrown while stepping pass through WriteSheet, which removes the
          // file, and are caught below.
          if (!q.executeStep()) return false;
          StatementRow row{q};
          cellsOf(row, cells);
          return true;
        },
        [&] { return cancel.load(); },
        [&](int n) {
          done = n;
          // Example: with total 1200, progress fires at 500, 1000 and 1200. The call after
          // WriteSheet may then report the final count a second time.
          if (progress && (n % 500 == 0 || n == total)) progress(n, total);
        });
    if (outcome != SheetOutcome::kWritten) {
      msg = SheetOutcomeText(outcome);
      return false;
    }
    if (progress) progress(done, total);
    return true;
  } catch (const std::exception& e) {
    LogOpError(op, e);
    msg = "导出失败！";
  }
  return false;
}

CSheetExportJob::CSheetExportJob(SheetExport sheet) : sheet_(std::move(sheet)) {}

// Waits for the worker so that Run never outlives sheet_ or the atomics it writes.
CSheetExportJob::~CSheetExportJob() { WaitForThreads(); }

bool CSheetExportJob::Start() {
  done_ = 0;
  // Clears the previous run's progress and flags before the thread starts, so pollers do not see
  // stale results.
  finished_ = succeeded_ = false;
  return StartThread(nullptr);
}

void CSheetExportJob::Run(void*) {
  size_t next = 0;
  const SheetOutcome outcome = WriteSheet(
      sheet_,
      [&](std::vector<SheetCell>& cells) {
        if (next >= sheet_.rows.size()) return false;
        cells.assign(sheet_.rows[next].begin(), sheet_.rows[next].end());
        ++next;
        return true;
      },
      [&] { return cancel_ || StopRequested(); }, [&](int done) { done_ = done; });
  succeeded_ = outcome == SheetOutcome::kWritten;
  // finished_ is stored after succeeded_, and both are sequentially consistent atomics, so a
  // reader that sees Finished() true also sees the final Succeeded().
  finished_ = true;
}

std::vector<int> ParseDecimals(const std::string& text) {
  std::vector<std::string> parts;
  CUtil::splitString(text, ',', parts);
  std::vector<int> out;
  // Each comma-separated part is trimmed before conversion, so "-1, 2" gives [-1, 2].
  for (const std::string& p : parts) out.push_back(static_cast<int>(CUtil::ToInt(CUtil::Trim(p))));
  return out;
}

std::vector<int> AmountColumns(const std::vector<int>& columns, size_t count) {
  std::vector<int> decimals(count, -1);
  for (int c : columns)
    if (c >= 0 && static_cast<size_t>(c) < count) decimals[static_cast<size_t>(c)] = 2;
  return decimals;
}

}  // namespace CVekDataCommon

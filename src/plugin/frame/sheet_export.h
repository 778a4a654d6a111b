// Lists exported to .xlsx workbooks. WriteSheet is the one writer: a title row (unless titleRow
// is false), a header row, then the rows, each column written as text (decimals -1) or as a
// number with that many decimals; a cancelled or failed write leaves no file. CSheetExportJob
// runs it on a worker thread over rows the window read first, with progress, cancellation and
// the outcome readable from any thread; exports that read their rows on the worker thread
// themselves (the sale, order and quotation lists) call WriteSheet there.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "data/db_read.h"
#include "frame/base_multi_thread.h"

namespace CVekDataCommon {

struct SheetLayout {
  std::string path;
  std::string title;     // the first row; also the sheet's name (cut to what a sheet name takes)
  bool titleRow = true;  // false: the sheet starts with the header row
  std::vector<std::string> headers;
  // Per column: -1 as the cell is (text as text, a number unformatted); n >= 0 a number with n
  // decimals (a text cell read as a number).
  std::vector<int> decimals;
  std::vector<double> widths;  // per column; none for the default width
};

// One cell of a row: text or a number.
using SheetCell = std::variant<std::string, double>;

enum class SheetOutcome { kWritten, kCannotOpen, kFailed, kCancelled };

// Writes the rows next() gives (it fills the cells and returns false after the last row);
// cancelled() is asked before each row and rowDone(n) told after the n-th. Anything but
// kWritten leaves no file. What next() throws is thrown on after the file was removed.
SheetOutcome WriteSheet(const SheetLayout& layout,
                        const std::function<bool(std::vector<SheetCell>& cells)>& next,
                        const std::function<bool()>& cancelled,
                        const std::function<void(int done)>& rowDone);

// What the user is told of an outcome other than kWritten: "无法写入文件！", "导出失败！",
// "已取消导出！" ("" for kWritten).
std::string SheetOutcomeText(SheetOutcome outcome);

// A list exported from a connection of its own (dbPath; any thread): countSql (one number)
// sizes the progress, rowsSql gives the rows (both bound with values), cellsOf turns each row
// into its cells. progress(done, total) now and then; cancel stops it. done: the rows written.
// False with msg (SheetOutcomeText, or "导出失败！" with the failure logged under op).
bool ExportQueryRows(
    const std::string& dbPath, const std::string& countSql, const std::string& rowsSql,
    const DbParams& values, const SheetLayout& layout,
    const std::function<void(StatementRow& row, std::vector<SheetCell>& cells)>& cellsOf,
    const std::function<void(int, int)>& progress, const std::atomic<bool>& cancel, const char* op,
    int& done, std::string& msg);

struct SheetExport : SheetLayout {
  std::vector<std::vector<std::string>> rows;
};

class CSheetExportJob : public CBaseMultiThread {
 public:
  explicit CSheetExportJob(SheetExport sheet);
  ~CSheetExportJob() override;

  bool Start();
  void Cancel() { cancel_ = true; }
  int Done() const { return done_; }
  int Total() const { return static_cast<int>(sheet_.rows.size()); }
  bool Finished() const { return finished_; }
  bool Succeeded() const { return succeeded_; }
  bool Cancelled() const { return cancel_; }
  const std::string& Path() const { return sheet_.path; }

  void Run(void* param) override;

 private:
  SheetExport sheet_;
  std::atomic<int> done_{0};
  std::atomic<bool> cancel_{false}, finished_{false}, succeeded_{false};
};

// The decimals of a sheet of count columns whose listed columns are amounts (2 decimals), the
// others text.
std::vector<int> AmountColumns(const std::vector<int>& columns, size_t count);

// The decimals of an export given as text ("-1,-1,2,..."), one per column.
std::vector<int> ParseDecimals(const std::string& text);

}  // namespace CVekDataCommon

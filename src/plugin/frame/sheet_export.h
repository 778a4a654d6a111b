// An export of listed rows to an .xlsx workbook on a worker thread: a title row (unless
// titleRow is false), a header row,
// then the rows, each column written as text (decimals -1) or as a number with that many
// decimals. Progress, cancellation and the outcome may be read from any thread; a cancelled or
// failed export leaves no file. The job touches no database: the window reads the rows first.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "frame/base_multi_thread.h"

namespace CVekDataCommon {

struct SheetExport {
  std::string path;
  std::string title;  // the first row; also the sheet's name (cut to what a sheet name takes)
  bool titleRow = true;  // false: the sheet starts with the header row
  std::vector<std::string> headers;
  std::vector<int> decimals;  // per column: -1 text, n >= 0 a number with n decimals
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

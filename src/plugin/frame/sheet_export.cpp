#include "frame/sheet_export.h"

#include <xlsxwriter.h>

#include <filesystem>

#include <QString>

#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

// A sheet name holds at most 31 characters and none of []:*?/\ .
std::string SheetName(const std::string& title) {
  QString name = QString::fromStdString(title);
  for (const char c : std::string("[]:*?/\\")) name.remove(QChar(c));
  return name.left(31).toStdString();
}

}  // namespace

CSheetExportJob::CSheetExportJob(SheetExport sheet) : sheet_(std::move(sheet)) {}

CSheetExportJob::~CSheetExportJob() { WaitForThreads(); }

bool CSheetExportJob::Start() {
  done_ = 0;
  finished_ = succeeded_ = false;
  return StartThread(nullptr);
}

void CSheetExportJob::Run(void*) {
  bool ok = false;
  if (lxw_workbook* book = workbook_new(sheet_.path.c_str())) {
    const std::string name = SheetName(sheet_.title);
    lxw_worksheet* ws = workbook_add_worksheet(book, name.empty() ? nullptr : name.c_str());
    if (!ws) ws = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    std::vector<lxw_format*> numbers;
    for (int d : sheet_.decimals) {
      lxw_format* f = nullptr;
      if (d >= 0) {
        f = workbook_add_format(book);
        const std::string pattern = d == 0 ? "0" : "0." + std::string(static_cast<size_t>(d), '0');
        format_set_num_format(f, pattern.c_str());
      }
      numbers.push_back(f);
    }
    lxw_row_t top = 0;
    if (sheet_.titleRow) worksheet_write_string(ws, top++, 0, sheet_.title.c_str(), bold);
    for (size_t c = 0; c < sheet_.headers.size(); ++c)
      worksheet_write_string(ws, top, static_cast<lxw_col_t>(c), sheet_.headers[c].c_str(), bold);
    for (size_t r = 0; r < sheet_.rows.size() && !cancel_ && !StopRequested(); ++r) {
      const auto row = static_cast<lxw_row_t>(top + 1 + r);
      for (size_t c = 0; c < sheet_.rows[r].size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        const std::string& v = sheet_.rows[r][c];
        const int d = c < sheet_.decimals.size() ? sheet_.decimals[c] : -1;
        if (d >= 0)
          worksheet_write_number(ws, row, col, CUtil::RoundAs(CUtil::ToDouble(v), d), numbers[c]);
        else if (!v.empty())
          worksheet_write_string(ws, row, col, v.c_str(), nullptr);
      }
      done_ = static_cast<int>(r + 1);
    }
    ok = workbook_close(book) == LXW_NO_ERROR && !cancel_ && !StopRequested();
  }
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(sheet_.path, ec);
  }
  succeeded_ = ok;
  finished_ = true;
}

std::vector<int> ParseDecimals(const std::string& text) {
  std::vector<std::string> parts;
  CUtil::splitString(text, ',', parts);
  std::vector<int> out;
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

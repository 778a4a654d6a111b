// The column layout of customer list files, and the reading of a customer CSV text into
// records and cells. Pure: no database, no files; any thread. Never throws.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace CCustomerBLL {

// The columns of the export and import file, in order: field, title, format (-1 text,
// 8 amount).
struct CustExportColumn {
  const char* field;
  const char* title;
  int format;
};
const std::vector<CustExportColumn>& CustExportColumns();

// A record of a CSV text with the number of the line it starts on (from 1).
using CsvRecords = std::vector<std::pair<int, std::string>>;

// Records of a CSV text; a quoted cell may hold line breaks, a record's trailing "\r" is
// dropped.
CsvRecords SplitCsvRecords(const std::string& text);

// Cells of one record: quotes group, "" inside quotes is a quote, cells are trimmed.
std::vector<std::string> SplitCsvLine(const std::string& line);

// The records of a customer file's text without its byte-order mark and its title row
// (a first record whose first cell is the first column's title).
CsvRecords CustomerCsvRecords(std::string text);

}  // namespace CCustomerBLL

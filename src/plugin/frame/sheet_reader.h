// Rows of a spreadsheet file for the imports (sale lines, customers): the first sheet of an
// .xlsx workbook (read with minizip and Qt's XML reader: shared strings, inline strings,
// numbers as the file holds them), or a .csv file in UTF-8 (with or without its mark), UTF-16
// or GBK (quoted cells may hold commas, quotes as "" and line breaks; cells are trimmed).
// Each row comes with the number of its (first) line in the file; empty rows are left out.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace CCustomerBLL {

using SheetRow = std::pair<int, std::vector<std::string>>;  // row number (from 1), cells

// A record of a CSV text with the number of the line it starts on (from 1).
using CsvRecords = std::vector<std::pair<int, std::string>>;
// Records of a CSV text; a quoted cell may hold line breaks, a record's trailing "\r" is
// dropped.
CsvRecords SplitCsvRecords(const std::string& text);
// Cells of one record: quotes group, "" inside quotes is a quote, cells are trimmed.
std::vector<std::string> SplitCsvLine(const std::string& line);

// False with msg ("无法读取文件！", "不是有效的Excel文件！") when the file cannot be read.
bool ReadSheetRows(const std::string& path, std::vector<SheetRow>& rows, std::string& msg);

}  // namespace CCustomerBLL

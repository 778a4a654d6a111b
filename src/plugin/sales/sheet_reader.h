// Rows of a spreadsheet file for the line import: the first sheet of an .xlsx workbook
// (read with minizip and Qt's XML reader: shared strings, inline strings, numbers as the
// file holds them), or a UTF-8 .csv file (quoted cells, a leading byte order mark dropped).
// Each row comes with its row number in the file; empty rows are left out.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace CCustomerBLL {

using SheetRow = std::pair<int, std::vector<std::string>>;  // row number (from 1), cells

// False with msg ("无法读取文件！", "不是有效的Excel文件！") when the file cannot be read.
bool ReadSheetRows(const std::string& path, std::vector<SheetRow>& rows, std::string& msg);

}  // namespace CCustomerBLL

/*
 * Holds the customer file's fixed column layout and a small CSV reader. SplitCsvRecords cuts a
 * text into records at line breaks outside quotes, noting the line each record starts on.
 * SplitCsvLine cuts one record into trimmed cells. CustomerCsvRecords chains them for customer
 * files, first dropping a leading byte-order mark and then a title row. The only shared state is
 * the column table, built on first use.
 */
#include "customer/customer_csv.h"

#include "vekcommon/util.h"

namespace CCustomerBLL {

const std::vector<CustExportColumn>& CustExportColumns() {
  // Built once on first call as a function-local static and returned by reference. The order is
  // the file's column order, which the import's position enum mirrors; CustName appears twice, as
  // name and as contact.
  static const std::vector<CustExportColumn> columns = {
      {"CustName", "客户名称", -1},
      {"VipTypeName", "客户类别", -1},
      {"VipCard", "卡号", -1},
      {"CustName", "联系人", -1},
      {"Tel", "联系电话", -1},
      {"Email", "手机", -1},
      {"Fax", "传真号码", -1},
      {"QQ", "QQ号码", -1},
      {"Addr", "联系地址", -1},
      {"PostCode", "邮政编码", -1},
      {"Remark", "备注", -1},
      {"InitAmount", "初始欠款", 8},
      {"InitScore", "初始积分", 8},
      {"TotalCurAmount", "当前欠款", 8},
      {"TotalBalanceAmount", "预收款", 8},
      {"CurScore", "当前积分", 8},
      {"UserName", "业务员", -1},
  };
  return columns;
}

std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote gives one literal quote and skips the second, so "a""b"
      // yields a"b.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        // A lone quote only ends the quoted run; characters after it still join the same cell
        // until a comma.
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.push_back(CUtil::Trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  // The last cell is pushed even when empty, so "a," gives two cells and an empty record gives one
  // empty cell.
  cells.push_back(CUtil::Trim(cell));
  return cells;
}

CsvRecords SplitCsvRecords(const std::string& text) {
  CsvRecords out;
  std::string rec;
  bool quoted = false;
  int line = 1, start = 1;
  for (const char c : text) {
    // Every quote flips the state, so a doubled quote inside a quoted cell flips twice and leaves
    // the cell quoted.
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) {
      if (!rec.empty() && rec.back() == '\r') rec.pop_back();
      out.emplace_back(start, rec);
      rec.clear();
      start = ++line;
      continue;
    }
    if (c == '\n') ++line;
    rec += c;
  }
  // A last record without a trailing break is kept, while a text ending in a break adds no empty
  // record.
  if (!rec.empty()) {
    if (rec.back() == '\r') rec.pop_back();
    out.emplace_back(start, rec);
  }
  return out;
}

CsvRecords CustomerCsvRecords(std::string text) {
  // On a text shorter than three bytes the compare is nonzero, so such a text is kept as it is.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  CsvRecords records = SplitCsvRecords(text);
  if (!records.empty()) {
    const auto first = SplitCsvLine(records.front().second);
    // Only a first record whose first cell equals the first title is dropped, so a file without
    // titles keeps its first row.
    if (!first.empty() && first[0] == CustExportColumns()[0].title) records.erase(records.begin());
  }
  return records;
}

}  // namespace CCustomerBLL

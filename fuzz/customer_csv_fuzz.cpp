// A CSV file chosen for an import (customers, sale lines): records, line numbers and cells.
// Cells written back in quotes read back as the same cells.
#include <string>
#include <vector>

#include "frame/sheet_reader.h"
#include "fuzz_home.h"

namespace {

std::string Quoted(const std::string& cell) {
  std::string out = "\"";
  for (char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace CCustomerBLL;
  const CsvRecords records = SplitCsvRecords(fuzz::Text(data, size));
  int last = 0;
  for (const auto& [line, record] : records) {
    fuzz::Check(line > last, "records come in the order of their lines");
    last = line;
    const std::vector<std::string> cells = SplitCsvLine(record);
    fuzz::Check(!cells.empty(), "a record has a cell");
    std::string again;
    for (size_t i = 0; i < cells.size(); ++i) again += (i ? "," : "") + Quoted(cells[i]);
    fuzz::Check(SplitCsvLine(again) == cells, "quoted cells read back unchanged");
    const CsvRecords one = SplitCsvRecords(again);
    fuzz::Check(one.size() == 1 && one[0].second == again, "quoted line breaks stay in the record");
  }
  return 0;
}

// A spreadsheet chosen for the line import: an .xlsx workbook or a CSV file. An input that
// starts with "PK" is taken as the file itself; any other input is the shared strings, a
// zero byte and the first sheet (XML), packed into a workbook here so that the XML readers
// see the mutations rather than a broken archive.
#include <zip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_home.h"
#include "frame/sheet_reader.h"

namespace {

bool AddPart(zipFile zip, const char* name, const std::string& body) {
  zip_fileinfo info{};
  if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0) != ZIP_OK)
    return false;
  const bool ok = zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size())) == ZIP_OK;
  return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

bool WriteWorkbook(const std::string& path, const std::string& shared, const std::string& sheet) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  const bool ok = AddPart(zip, "xl/sharedStrings.xml", shared) &&
                  AddPart(zip, "xl/worksheets/sheet1.xml", sheet);
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::Home() + "/lines.xlsx";
  const std::string text = fuzz::Text(data, size);
  std::remove(path.c_str());
  if (text.rfind("PK", 0) == 0) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  } else {
    const size_t zero = text.find('\0');
    const std::string shared = zero == std::string::npos ? "" : text.substr(0, zero);
    const std::string sheet = zero == std::string::npos ? text : text.substr(zero + 1);
    if (!WriteWorkbook(path, shared, sheet)) return 0;
  }
  std::vector<CCustomerBLL::SheetRow> rows;
  std::string msg;
  if (CCustomerBLL::ReadSheetRows(path, rows, msg)) {
    for (const auto& [number, cells] : rows) {
      fuzz::Check(number > 0, "row numbers count from 1");
      fuzz::Check(!cells.empty(), "empty rows are left out");
    }
  } else {
    fuzz::Check(rows.empty() && !msg.empty(), "a refused file gives no rows and a message");
  }
  return 0;
}

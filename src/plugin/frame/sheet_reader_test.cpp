#include "frame/sheet_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using CCustomerBLL::ReadSheetRows;
using CCustomerBLL::SheetRow;

// A workbook whose first sheet is the given XML (no shared strings).
class SheetReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "veksheet-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Workbook(const std::string& sheetXml) {
    const std::string path = dir_ + "/book.xlsx";
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr,
                        0, 0);
    zipWriteInFileInZip(zip, sheetXml.data(), static_cast<unsigned>(sheetXml.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    return path;
  }
  std::string dir_;
};

// A reference past the last column ("XFD") once overflowed the column number and sized the
// row to it; such a cell, like one without a column, is left out and the row read on.
TEST_F(SheetReaderTest, CellsBeyondTheLastColumnAreLeftOut) {
  struct {
    const char* ref;
    int column;  // -1: left out
  } cases[] = {{"C7", 2},      {"c7", 2},         {"XFD7", 16383},       {"XFE7", -1},
               {"AAAAAA7", -1}, {"ZZZZZZZZZZZZZ7", -1}, {"7", -1},   {"中7", -1}};
  for (const auto& c : cases) {
    const std::string xml = std::string("<worksheet><sheetData><row r=\"7\"><c r=\"A7\"><v>1</v>") +
                            "</c><c r=\"" + c.ref + "\"><v>2</v></c></row></sheetData></worksheet>";
    std::vector<SheetRow> rows;
    std::string msg;
    ASSERT_TRUE(ReadSheetRows(Workbook(xml), rows, msg)) << c.ref << " " << msg;
    ASSERT_EQ(1u, rows.size()) << c.ref;
    EXPECT_EQ(7, rows[0].first);
    const std::vector<std::string>& cells = rows[0].second;
    EXPECT_EQ("1", cells[0]) << c.ref;
    if (c.column < 0) {
      EXPECT_EQ(1u, cells.size()) << c.ref;
    } else {
      ASSERT_EQ(static_cast<size_t>(c.column) + 1, cells.size()) << c.ref;
      EXPECT_EQ("2", cells[c.column]) << c.ref;
    }
  }
}

}  // namespace

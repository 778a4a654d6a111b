// The customer list as files: the CSV import (rows checked one by one, saved in one
// transaction) and the .xlsx export.
#include "customer/customer_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/records_test.h"
#include "vekcommon/util.h"

namespace {

using namespace CCustomerBLL;

// The fixture adds salesperson 小王 with ID 7 as an active user, so rows naming 小王 pass the
// salesperson check and store UserID 7.
class CustomerFiles : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Exec("insert into T_User(ID,UserName,IsUser,IsDelete) values(7,'小王',1,0)");
  }
  // Writes the body byte for byte to in.csv in the test home, replacing the previous file, and
  // returns its path.
  std::string WriteCsv(const std::string& body) {
    const std::string path = home_ + "/in.csv";
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  // The seventeen titles in CustExportColumns order, so CustomerCsvRecords recognises the first
  // row as titles and drops it.
  static constexpr const char* kTitles =
      "客户名称,客户类别,卡号,联系人,联系电话,手机,传真号码,QQ号码,联系地址,邮政编码,备注,"
      "初始欠款,初始积分,当前欠款,预收款,当前积分,业务员\r\n";
};

TEST_F(CustomerFiles, ImportSavesGoodRowsAndRefusesTheRestWithTheirLines) {
  AddCustomer("K1", "张三");
  // Gives K1 a telephone that the 钱七 row repeats as its mobile, so that row is refused by the
  // phone check.
  Exec("update T_Customer set Tel='13800001111' where CustCode='K1'");
  const std::string path =
      WriteCsv(std::string("\xEF\xBB\xBF") + kTitles +
               "王五,普通客户,,王五,0571-1234,,,,\"杭州,西湖\",,备注,12.5,0,0,0,0,小王\r\n"
               ",普通客户,,,,,,,,,,,,,,,\r\n"
               "张三,,,,,,,,,,,,,,,,\r\n"
               "赵六,钻石卡,,,,,,,,,,,,,,,\r\n"
               "钱七,,,,,13800001111,,,,,,,,,,,\r\n"
               "孙八,,,,,,,,,,,,,,,,nobody\r\n"
               "\r\n"
               "周九,,,,,,,,\"第一行\n第二行\",,,,,,,,\r\n"
               "周九,,,,,,,,,,,,,,,,\r\n");
  CustImportResult result;
  std::string msg;
  std::vector<std::pair<int, int>> progress;
  ASSERT_TRUE(ImportCustomers(path, result, msg, [&](int done, int total) {
    progress.emplace_back(done, total);
  })) << msg;
  EXPECT_EQ(2, result.saved);
  const std::vector<std::pair<int, std::string>> refused = {
      {3, "客户名称为空"},           {4, "客户名称：张三 已存在！"},
      {5, "客户类别[钻石卡]不存在"}, {6, "客户电话或手机已存在！"},
      {7, "业务员[nobody]不存在"},   {11, "客户名称：周九 已存在！"}};
  EXPECT_EQ(refused, result.refused);
  EXPECT_EQ((std::pair<int, int>{8, 8}), progress.back());  // the empty row is no row
  // 0571-1234 loses its dash, the quoted comma stays in the address, and 12.5 survives rounding to
  // two places. 小王 maps to UserID 7, and the birthday is the fixed value RowToRecord sets.
  EXPECT_EQ("05711234|杭州,西湖|12.5|7|普通客户|1980-01-01|100.0|1",
            Row("select Tel,Addr,InitAmount,UserID,VipTypeName,BirthDay,Discount,CustPhotoID "
                "from T_Customer where CustName='王五'"));
  // The line break inside the quoted cell survives both the record and the cell split and lands in
  // Addr.
  EXPECT_EQ("第一行\n第二行", Str("select Addr from T_Customer where CustName='周九'"));
  // Each saved customer's files (and its own card's) follow the commit.
  auto kinds = ChangeKinds();
  // QueueCustChangeFiles runs once per saved customer, so two saves give two CUST/U changes.
  EXPECT_EQ(2, std::count(kinds.begin(), kinds.end(), "CUST/U"));
  EXPECT_EQ(2u, Files("MobData").size());
}

// Spreadsheets save CSV in GBK (GB18030) or UTF-8 with or without a mark: each reads the same.
TEST_F(CustomerFiles, ImportReadsGbkAndUtf8FilesAlike) {
  const std::string gbk =
      "\xBF\xCD\xBB\xA7\xC3\xFB\xB3\xC6,\xBF\xCD\xBB\xA7\xC0\xE0\xB1\xF0,\xBF\xA8\xBA\xC5,\xC1\xAA\xCF\xB5\xC8\xCB,\xC1\xAA\xCF\xB5\xB5\xE7\xBB\xB0,\xCA\xD6\xBB\xFA,\xB4\xAB\xD5\xE6\xBA\xC5\xC2\xEB,QQ\xBA\xC5\xC2\xEB,\xC1\xAA\xCF\xB5\xB5\xD8\xD6\xB7,\xD3\xCA\xD5\xFE\xB1\xE0\xC2\xEB,\xB1\xB8\xD7\xA2,\xB3\xF5\xCA\xBC\xC7\xB7\xBF\xEE,\xB3\xF5\xCA\xBC\xBB\xFD\xB7\xD6,\xB5\xB1\xC7\xB0\xC7\xB7\xBF\xEE,\xD4\xA4\xCA\xD5\xBF\xEE,\xB5\xB1\xC7\xB0\xBB\xFD\xB7\xD6,\xD2\xB5\xCE\xF1\xD4\xB1\r\n\xCD\xF5\xCE\xE5,\xC6\xD5\xCD\xA8\xBF\xCD\xBB\xA7,,,,,,,\xBA\xBC\xD6\xDD\xCE\xF7\xBA\xFE,,,,,,,,\r\n";
  const std::string utf8 = std::string(kTitles) + "王五,普通客户,,,,,,,杭州西湖,,,,,,,,\r\n";
  for (const std::string& body : {gbk, utf8, std::string("\xEF\xBB\xBF") + utf8}) {
    // Removes the previous pass's 王五 so each body's import saves it anew instead of refusing a
    // taken name.
    Exec("delete from T_Customer where CustName='王五'");
    CustImportResult result;
    std::string msg;
    ASSERT_TRUE(ImportCustomers(WriteCsv(body), result, msg)) << msg;
    EXPECT_EQ(1, result.saved);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ("杭州西湖|普通客户", Row("select Addr,VipTypeName from T_Customer where "
                                      "CustName='王五'"));
  }
}

TEST_F(CustomerFiles, UnreadableFileOrFailureSavesNothing) {
  CustImportResult result;
  std::string msg;
  // A missing file fails at reading, before any transaction starts.
  EXPECT_FALSE(ImportCustomers(home_ + "/none.csv", result, msg));
  EXPECT_EQ("无法读取文件！", msg);

  const std::string path = WriteCsv(std::string(kTitles) + "王五,,,,0571,,,,,,,,,,,,\r\n" +
                                    "李四,,,,,139,,,,,,,,,,,小王\r\n" + "张三,,,,,,,,,,,,,,,,\r\n");
  // SweepFaults runs the import with statement faults injected; everyFaultFails requires each
  // faulting run to report failure.
  SweepFaults(*db_, {.action =
                         [&] {
                           CustImportResult r;
                           std::string m;
                           // A run counts as good only when it returns true and saved all three
                           // rows, none of which shares a name or telephone with another.
                           return ImportCustomers(path, r, m) && r.saved == 3;
                         },
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); },
                     .everyFaultFails = true});
  db_->FailStatementAfter(3);
  // With a statement failing partway, RunUserAction reports failure and ImportCustomers resets
  // result, so saved reads 0 even if rows were counted before the failure.
  EXPECT_FALSE(ImportCustomers(path, result, msg));
  db_->FailStatementAfter(0);
  EXPECT_EQ("导入客户失败！", msg);
  EXPECT_EQ(0, result.saved);
}

// A workbook the export wrote (or a spreadsheet saved as .xlsx) imports like a CSV file.
TEST_F(CustomerFiles, ImportReadsTheWorkbookTheExportWrites) {
  const std::string path = home_ + "/客户.xlsx";
  ASSERT_TRUE(ExportCustomersXlsx(path, {{{"CustName", "王五"},
                                          {"VipTypeName", "普通客户"},
                                          {"Email", "13900001234"},
                                          {"Addr", "杭州西湖"},
                                          {"InitAmount", "12.5"}},
                                         {{"CustName", ""}}}));
  CustImportResult result;
  std::string msg;
  ASSERT_TRUE(ImportCustomers(path, result, msg)) << msg;
  EXPECT_EQ(1, result.saved);
  EXPECT_EQ((std::vector<std::pair<int, std::string>>{{3, "客户名称为空"}}), result.refused);
  EXPECT_EQ("13900001234|杭州西湖|12.5",
            Row("select Email,Addr,InitAmount from T_Customer where CustName='王五'"));
}

TEST_F(CustomerFiles, ExportWritesASheetOfTheColumns) {
  // Seventeen columns, the fourteenth (index 13) holding the current debt title.
  EXPECT_EQ(17u, CustExportColumns().size());
  EXPECT_STREQ("当前欠款", CustExportColumns()[13].title);
  const std::string path = home_ + "/客户.xlsx";
  int written = 0;
  // Each row names only some fields; ExportCustomersXlsx writes an empty cell for every column a
  // row lacks.
  ASSERT_TRUE(ExportCustomersXlsx(
      path, {{{"CustName", "张三"}, {"TotalCurAmount", "12.345"}}, {{"CustName", "李四"}}},
      [&](int n) { written = n; }));
  // The progress callback last reports 2, the number of rows written.
  EXPECT_EQ(2, written);
  std::ifstream zip(path, std::ios::binary);
  char magic[2] = {};
  zip.read(magic, 2);
  // An .xlsx workbook is a zip archive, whose data starts with the bytes PK.
  EXPECT_EQ("PK", std::string(magic, 2));
  // A path inside a missing folder cannot be written, so the export returns false.
  EXPECT_FALSE(ExportCustomersXlsx(home_ + "/no/such/folder/x.xlsx", {}));
}

}  // namespace

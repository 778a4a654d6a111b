/*
 * Tests CPrintDBAdapter on a fixture whose shop connection holds a minimal report catalogue and a
 * source table, and whose print connection holds one print table with a single old row. The tests
 * cover filling that table, each way a fill is refused, rollback after a failed insert, ExecDML
 * returning -1, the all-or-nothing batch, and catalogue reads from the shop database.
 */
#include "data/print_db_adapter.h"

#include <gtest/gtest.h>

#include "testing/test_home.h"

namespace {

class PrintDbTest : public VekTestHome {
 protected:
  PrintDbTest() { useShopSchema_ = false; }
  void SetUp() override {
    VekTestHome::SetUp();
    // Only the catalogue columns the adapter queries are created, on the shop connection db_.
    db_->ExecDML("CREATE TABLE T_RptList(ID INTEGER PRIMARY KEY AUTOINCREMENT, FuncName TEXT, "
                 "RptName TEXT, RptTName TEXT)");
    db_->ExecDML("CREATE TABLE T_RptDefine(ID INTEGER PRIMARY KEY AUTOINCREMENT, RptTName TEXT, "
                 "RptColCode TEXT)");
    db_->ExecDML("CREATE TABLE T_Bill(BillCode TEXT, Amount REAL)");
    db_->ExecDML("INSERT INTO T_Bill VALUES ('XS001', 12.5), ('XS002', NULL)");
    // The print table's extra Remark column is not in the report's column list, so the fill never
    // writes it.
    AddReport("FKHXSD01", "销售单", "B_SALEBILL", {"IndexNo", "BillCode", "Amount"});
    printDb_->ExecDML("CREATE TABLE B_SALEBILL(IndexNo, BillCode, Amount, Remark)");
    // This pre-existing row lets each test tell whether a fill deleted it or left the table alone.
    printDb_->ExecDML("INSERT INTO B_SALEBILL(BillCode) VALUES ('old')");
    ClearLog();
  }
  void AddReport(const std::string& func, const std::string& name, const std::string& table,
                 const std::vector<std::string>& columns) {
    db_->ExecDML("INSERT INTO T_RptList(FuncName,RptName,RptTName) VALUES (?,?,?)",
                 {func, name, table});
    for (auto& c : columns)
      db_->ExecDML("INSERT INTO T_RptDefine(RptTName,RptColCode) VALUES (?,?)", {table, c});
  }
  // Encodes each row as IndexNo, its SQLite type, BillCode and Amount in insertion order. A NULL
  // in the concatenation makes that row NULL, and group_concat skips it.
  std::string PrintRows() {
    return printDb_->Connection().ExecForScalarStr(
        "SELECT group_concat(IndexNo || '|' || typeof(IndexNo) || '|' || BillCode || '|' || "
        "Amount, ';') FROM (SELECT * FROM B_SALEBILL ORDER BY rowid)");
  }
};

TEST_F(PrintDbTest, FillReplacesRowsNumberingThemFromOne) {
  // The lower-case billcode still fills BillCode, which shows the field lookup ignores case.
  CDbQuery data = db_->ExecQuery("SELECT billcode, Amount FROM T_Bill ORDER BY BillCode");
  EXPECT_TRUE(printDb_->FillPrintData("销售单", data));
  // Values go in as text, as the print templates expect; a missing or NULL field is "".
  EXPECT_EQ("1|text|XS001|12.5;2|text|XS002|", PrintRows());
  // The fill consumes the cursor to its end.
  EXPECT_TRUE(data.eof());
}

TEST_F(PrintDbTest, FillRefusesAndLeavesTableAlone) {
  AddReport("F2", "NoTable", "B_MISSING", {"BillCode"});
  AddReport("F3", "NoColumns", "R_BARCODE", {});
  printDb_->ExecDML("CREATE TABLE R_BARCODE(IndexNo)");
  // If spliced in unchecked, this name would close the column list and append a statement;
  // HasColumn refuses it.
  AddReport("F4", "BadColumn", "R_EXPRESSBILL", {"IndexNo", "Remark) VALUES(1);--"});
  printDb_->ExecDML("CREATE TABLE R_EXPRESSBILL(IndexNo, Remark)");
  struct {
    const char* report;
    const char* log;
  } cases[] = {{"Unknown", "Unknown TABLE NOTEXIST!"},
               {"NoTable", "NoTable TABLE NOTEXIST!"},
               {"NoColumns", "NoColumns TABLE COLUMN NOTEXIST!"},
               {"BadColumn", "BadColumn TABLE COLUMN NOTEXIST!"}};
  for (auto& c : cases) {
    CDbQuery data = db_->ExecQuery("SELECT * FROM T_Bill");
    EXPECT_FALSE(printDb_->FillPrintData(c.report, data)) << c.report;
    EXPECT_EQ(1, LogCount(c.log)) << c.report;
  }
  // No refusal wrote to R_EXPRESSBILL, and B_SALEBILL kept its old row through all of them.
  EXPECT_EQ(0, printDb_->Connection().ExecForScalarInt("SELECT count(*) FROM R_EXPRESSBILL"));
  EXPECT_EQ("old", printDb_->Connection().ExecForScalarStr("SELECT group_concat(BillCode) FROM B_SALEBILL"));
}

TEST_F(PrintDbTest, FillWithNoDataOnlyLogs) {
  CDbQuery data = db_->ExecQuery("SELECT * FROM T_Bill WHERE 0");
  EXPECT_FALSE(printDb_->FillPrintData("销售单", data));
  EXPECT_EQ(1, LogCount("销售单 PRINT DATA IS NULL!"));
  // The empty-data check runs before any statement, so the old row is still there.
  EXPECT_EQ(1, printDb_->Connection().ExecForScalarInt("SELECT count(*) FROM B_SALEBILL"));
}

TEST_F(PrintDbTest, FailedInsertRollsBackTheWholeFill) {
  CDbQuery data = db_->ExecQuery("SELECT * FROM T_Bill ORDER BY BillCode");
  printDb_->Connection().FailStatementAfter(4);  // begin, delete, insert, insert
  EXPECT_FALSE(printDb_->FillPrintData("销售单", data));
  // The rollback closed the transaction and restored the deleted old row.
  EXPECT_FALSE(printDb_->Connection().InTransaction());
  EXPECT_EQ("old", printDb_->Connection().ExecForScalarStr("SELECT group_concat(BillCode) FROM B_SALEBILL"));
}

TEST_F(PrintDbTest, ExecDmlSwallowsAfterLogging) {
  EXPECT_EQ(-1, printDb_->ExecDML("INSERT INTO R_NONE VALUES (?)", {1}));
  // The connection logs the failing statement text. The adapter returns -1, and the next statement
  // still succeeds.
  EXPECT_EQ(1, LogCount("ExecDML Error SQL:INSERT INTO R_NONE VALUES (?)\r\nError:"));
  EXPECT_EQ(1, printDb_->ExecDML("INSERT INTO B_SALEBILL(BillCode) VALUES (?)", {"n"}));
}

TEST_F(PrintDbTest, StatementListIsAllOrNothing) {
  EXPECT_TRUE(printDb_->ExecDMLList({{"DELETE FROM B_SALEBILL;", {}},
                                     {"INSERT INTO B_SALEBILL(BillCode) VALUES (?)", {"a"}},
                                     {"INSERT INTO B_SALEBILL(BillCode) VALUES (?)", {"b"}}}));
  // The DELETE succeeds before the bad insert, and the rollback brings back a and b.
  EXPECT_FALSE(printDb_->ExecDMLList({{"DELETE FROM B_SALEBILL;", {}},
                                      {"INSERT INTO B_NONE(BillCode) VALUES (?)", {"c"}}}));
  EXPECT_FALSE(printDb_->Connection().InTransaction());
  EXPECT_EQ("a,b", printDb_->Connection().ExecForScalarStr(
                       "SELECT group_concat(BillCode) FROM (SELECT * FROM B_SALEBILL ORDER BY rowid)"));
}

TEST_F(PrintDbTest, CatalogueReadsComeFromShopDatabase) {
  // A second report for the same function makes GetRptList return two rows, which the test expects
  // in insertion order.
  AddReport("FKHXSD01", "销售单2", "B_SALEBILL", {});
  EXPECT_EQ("B_SALEBILL", printDb_->GetRptTName("销售单"));
  // The quoted text is bound as a value, so it matches no report.
  EXPECT_EQ("", printDb_->GetRptTName("x' OR '1'='1"));
  Json::Value list = printDb_->GetRptList("FKHXSD01");
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("销售单", list[0]["RptName"].asString());
  EXPECT_EQ("销售单2", list[1]["RptName"].asString());
  EXPECT_EQ(0u, printDb_->GetRptList("NONE").size());
}

}  // namespace

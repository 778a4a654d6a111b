/*
 * Tests bill numbering on the test database: the prefix per type, the period rule, the number
 * width, the branch form, a stored PreCode, collisions with saved bills, failures, and
 * GetUniqueBillCode. Counter prints every T_BillCode row of a prefix as
 * BillType|PreCode|YearMonth|LastNO joined by ';', so an empty string means no counter row exists.
 * SaveSale stores a bare T_Sale code, enough for the collision checks of sale types.
 */
#include "data/bill_code.h"

#include <gtest/gtest.h>

#include "data/db_adapter.h"
#include "testing/test_home.h"

namespace {

class BillCodeTest : public VekTestHome {
 protected:
  void SetRule(const std::string& rule) { SetClientIni("SYSCONFIG", "BILLCODERULE", rule); }
  std::string NewCode(int type, const std::string& date, int forceBranch = 0) {
    return CVekDataCommon::GetNewBillCode(*db_, type, date, forceBranch);
  }
  void SaveSale(const std::string& code) {
    db_->ExecDML("INSERT INTO T_Sale(BillCode) VALUES (?)", {code});
  }
  std::string Counter(const std::string& prefix) {
    return db_->ExecForScalarStr(
        "SELECT group_concat(BillType||'|'||PreCode||'|'||YearMonth||'|'||LastNO, ';') FROM "
        "(SELECT * FROM T_BillCode WHERE BillType=? ORDER BY ID)",
        {prefix});
  }
};

TEST_F(BillCodeTest, FirstCodeCreatesCounterAndIncreaseMovesIt) {
  // Type 20 is XSJS. The first draw creates the counter row at LastNO 1 and prints it as 001.
  EXPECT_EQ("XSJS20240305001", NewCode(20, "2024-03-05"));
  EXPECT_EQ("XSJS|XSJS|20240305|1", Counter("XSJS"));
  EXPECT_EQ("XSJS20240305001", NewCode(20, "2024-03-05"));  // a proposal reserves nothing
  CVekDataCommon::IncreaseBillCode(*db_, 20, "2024-03-05");
  EXPECT_EQ("XSJS20240305002", NewCode(20, "2024-03-05"));
  EXPECT_EQ("XSJS20240306001", NewCode(20, "2024-03-06"));  // each day starts at 1
}

// The rule is trimmed and upper-cased: M keeps six date digits, Y four, and anything else, blank
// or W included, eight. A date with fewer digits keeps all of them, so "2024-3" gives 20243.
TEST_F(BillCodeTest, PeriodFollowsRule) {
  struct {
    const char* rule;
    const char* date;
    const char* code;
  } cases[] = {{"D", "2024-03-05", "XSJS20240305001"}, {" m ", "2024-03-05", "XSJS202403001"},
               {"Y", "20240305", "XSJS2024001"},       {"", "20240305", "XSJS20240305001"},
               {"W", "2024-03-05", "XSJS20240305001"}, {"D", "2024-3", "XSJS20243001"}};
  for (auto& c : cases) {
    SetRule(c.rule);
    EXPECT_EQ(c.code, NewCode(20, c.date)) << "'" << c.rule << "' " << c.date;
  }
}

TEST_F(BillCodeTest, AbsentRuleGivesDays) { EXPECT_EQ("SKD20240305001", NewCode(4, "2024-03-05")); }

// Minimum widths are %03d below 1000, %04d below 10000, %05d above; being minimums, 123456 prints
// all six digits.
TEST_F(BillCodeTest, NumberWidthGrowsWithTheNumber) {
  struct {
    int lastNo;
    const char* code;
  } cases[] = {{7, "XSJS20240305007"},
               {999, "XSJS20240305999"},
               {1000, "XSJS202403051000"},
               {10000, "XSJS2024030510000"},
               {123456, "XSJS20240305123456"}};
  // Creates the counter row that each case then overwrites.
  NewCode(20, "2024-03-05");
  for (auto& c : cases) {
    db_->ExecDML("UPDATE T_BillCode SET LastNO=? WHERE BillType='XSJS'", {c.lastNo});
    EXPECT_EQ(c.code, NewCode(20, "2024-03-05")) << c.lastNo;
  }
}

// Types outside the table, 25 and -1, fall back to OTD.
TEST_F(BillCodeTest, PrefixPerType) {
  struct {
    int type;
    const char* code;
  } cases[] = {{0, "XSD20240305001"},  {4, "SKD20240305001"},   {6, "FKD20240305001"},
               {9, "JFTZ20240305001"}, {16, "XSDD20240305001"}, {17, "FXD20240305001"},
               {18, "BJD20240305001"}, {19, "XJD20240305001"},  {21, "JHJS20240305001"},
               {25, "OTD20240305001"}, {-1, "OTD20240305001"}};
  for (auto& c : cases) EXPECT_EQ(c.code, NewCode(c.type, "2024-03-05")) << c.type;
}

// The branch form applies when _ISCLIENT is "1" or force is set. It adds an L prefix and a "-"
// suffix: the first three characters of MACHNO when it has more than three, else LASTLOGINUSERNO.
// Type 14 carries the suffix on any machine. The multibyte case shows the cut counts characters,
// not bytes.
TEST_F(BillCodeTest, BranchFormAddsMarkAndMachineSuffix) {
  SetClientIni("SYSCONFIG", "LASTLOGINUSERNO", "007");
  struct {
    const char* isClient;
    const char* machNo;
    int type;
    int force;
    const char* code;
  } cases[] = {
      {"1", "A0115", 20, 0, "LXSJS20240305001-A01"},
      {"1", "A01", 20, 0, "LXSJS20240305001-007"},    // short machine number: employee number
      {"0", "A0115", 20, 1, "LXSJS20240305001-A01"},  // forced on a shop machine
      {"0", "A0115", 20, 0, "XSJS20240305001"},       // "0" is not a branch
      {"0", "A0115", 14, 0, "DBD20240305001-A01"},    // transfers always carry the machine
      {"1", "店铺01号", 0, 0, "LXSD20240305001-店铺0"},
  };
  for (auto& c : cases) {
    SetRuntime("_ISCLIENT", c.isClient);
    SetRuntime("MACHNO", c.machNo);
    EXPECT_EQ(c.code, NewCode(c.type, "2024-03-05", c.force)) << c.code;
  }
  // The counter row is keyed by the full prefix, L included.
  EXPECT_EQ("LXSJS|LXSJS|20240305|1", Counter("LXSJS"));
}

// A new period's row copies the PreCode of an existing row of the same type, so the changed front
// carries on.
TEST_F(BillCodeTest, StoredPreCodeLeadsEveryLaterPeriod) {
  NewCode(16, "2024-03-05");
  db_->ExecDML("UPDATE T_BillCode SET PreCode=? WHERE BillType=?", {"SO", "XSDD"});
  EXPECT_EQ("SO20240305001", NewCode(16, "2024-03-05"));
  EXPECT_EQ("SO20240401001", NewCode(16, "2024-04-01"));
  EXPECT_EQ("XSDD|SO|20240401|1",
            db_->ExecForScalarStr(
                "SELECT BillType||'|'||PreCode||'|'||YearMonth||'|'||LastNO FROM T_BillCode WHERE "
                "YearMonth=?",
                {"20240401"}));
}

// The draw finds 001 taken and advances to 2, finds 002 taken and advances to 3, then returns the
// free 003. The counter stops at 3 because 004 is never reached.
TEST_F(BillCodeTest, CollisionAdvancesOncePerSavedCode) {
  SaveSale("XSJS20240305001");
  SaveSale("XSJS20240305002");
  SaveSale("XSJS20240305004");
  EXPECT_EQ("XSJS20240305003", NewCode(20, "2024-03-05"));
  EXPECT_EQ("XSJS|XSJS|20240305|3", Counter("XSJS"));
}

// SKD is checked against T_ReceiptsMain.RecCode and FXD against T_ProdRepBill.RepBillCode; OTD has
// no table, so its taken code is still returned.
TEST_F(BillCodeTest, CollisionIsCheckedInTheTypesTable) {
  db_->ExecDML("INSERT INTO T_ReceiptsMain(RecCode) VALUES (?)", {"SKD20240305001"});
  db_->ExecDML("INSERT INTO T_ProdRepBill(RepBillCode) VALUES (?)", {"FXD20240305001"});
  SaveSale("OTD20240305001");  // types without a check ignore saved bills
  EXPECT_EQ("SKD20240305002", NewCode(4, "2024-03-05"));
  EXPECT_EQ("FXD20240305002", NewCode(17, "2024-03-05"));
  EXPECT_EQ("OTD20240305001", NewCode(25, "2024-03-05"));
}

// ClientBillCode is checked only when _ISCLIENT is "1" and the type's branchCheck is set.
TEST_F(BillCodeTest, BranchAlsoChecksClientBillCode) {
  db_->ExecDML("INSERT INTO T_Sale(BillCode, ClientBillCode) VALUES (?,?)",
               {"XSJS20240305009", "XSJS20240305001"});
  EXPECT_EQ("XSJS20240305001", NewCode(20, "2024-03-05"));  // a shop machine ignores it
  SetRuntime("_ISCLIENT", "1");
  SetRuntime("MACHNO", "B0201");
  db_->ExecDML("INSERT INTO T_Sale(BillCode, ClientBillCode) VALUES (?,?)",
               {"X1", "LXSJS20240305001-B02"});
  EXPECT_EQ("LXSJS20240305002-B02", NewCode(20, "2024-03-05"));
}

// IncreaseBillCode gets the same forceBranch, so only the LXSJS counter moves and no XSJS row is
// created.
TEST_F(BillCodeTest, ForcedBranchCollisionKeepsBranchForm) {
  SetRuntime("MACHNO", "A0115");
  SaveSale("LXSJS20240305001-A01");
  EXPECT_EQ("LXSJS20240305002-A01", NewCode(20, "2024-03-05", 1));
  EXPECT_EQ("LXSJS|LXSJS|20240305|2", Counter("LXSJS"));
  EXPECT_EQ("", Counter("XSJS"));
}

TEST_F(BillCodeTest, FailureGivesEmptyCode) {
  db_->FailStatementAfter(3);  // counter query, PreCode look-up, then the insert fails
  EXPECT_EQ("", NewCode(20, "2024-03-05"));
  EXPECT_EQ(1, LogCount("CDBAdapter::GetNewBillCode:Error +"));
  EXPECT_EQ("", Counter("XSJS"));
}

// A free code is kept as given; a taken one is replaced by a fresh draw.
TEST_F(BillCodeTest, UniqueCodeKeepsAFreeCodeAndReplacesAUsedOne) {
  EXPECT_EQ("", CVekDataCommon::GetUniqueBillCode(*db_, "", 20, "2024-03-05"));
  EXPECT_EQ("XSJS20240305001",
            CVekDataCommon::GetUniqueBillCode(*db_, "XSJS20240305001", 20, "2024-03-05"));
  // Another window saved the shown code and advanced the counter.
  NewCode(20, "2024-03-05");
  SaveSale("XSJS20240305001");
  CVekDataCommon::IncreaseBillCode(*db_, 20, "2024-03-05");
  EXPECT_EQ("XSJS20240305002",
            CVekDataCommon::GetUniqueBillCode(*db_, "XSJS20240305001", 20, "2024-03-05"));
  // Orders look in their own table.
  db_->ExecDML("INSERT INTO T_SaleOrderMain(BillCode) VALUES (?)", {"XSDD20240305001"});
  EXPECT_EQ("XSDD20240305002",
            CVekDataCommon::GetUniqueBillCode(*db_, "XSDD20240305001", 16, "2024-03-05"));
}

// A type whose own check looks at another table (receipts) or none (transfers) used to
// draw the same taken code for ever.
TEST_F(BillCodeTest, UniqueCodeTerminatesWhenTypeChecksAnotherTable) {
  // Type 4 checks receipts, but GetUniqueBillCode checks T_Sale. The first draw returns 001 again,
  // still taken there. The second pass advances the counter to 2 and returns 002.
  SaveSale("SKD20240305001");
  EXPECT_EQ("SKD20240305002",
            CVekDataCommon::GetUniqueBillCode(*db_, "SKD20240305001", 4, "2024-03-05"));
  // With no machine number or employee number the suffix is just "-"; T_ReqStore is the table
  // checked for type 14.
  db_->ExecDML("INSERT INTO T_ReqStore(BillCode) VALUES (?)", {"DBD20240305001-"});
  EXPECT_EQ("DBD20240305002-",
            CVekDataCommon::GetUniqueBillCode(*db_, "DBD20240305001-", 14, "2024-03-05"));
}

}  // namespace

/*
 * Tests the setting, identifier, log, warning, mobile-queue and online-account functions of
 * CVekDataCommon on tables created in SetUp, plus the key handling of suite_secret. Settings are
 * checked both in the table and in the cached ini section. Expected timestamps show the fixture's
 * clock is fixed. Run-time values such as _CURUSERID are set with SetRuntime before the call that
 * reads them.
 */
#include "data/settings.h"

#include <gtest/gtest.h>

#include "data/db_adapter.h"
#include "data/suite_secret.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"

namespace {

// The tables of these operations, as small as the statements need, so the cases do not
// depend on the rest of the shop schema.
class SettingsTest : public VekTestHome {
 protected:
  SettingsTest() { useShopSchema_ = false; }
  void SetUp() override {
    VekTestHome::SetUp();
    db_->ExecDML("CREATE TABLE S_SysSetting(SetType TEXT, SetVal TEXT)");
    db_->ExecDML(
        "CREATE TABLE T_Log(ID INTEGER PRIMARY KEY AUTOINCREMENT, ModelName TEXT, FuncName "
        "TEXT, OperateType TEXT, OperateDate TEXT, OperateRemark TEXT, UserID INTEGER, UserName "
        "TEXT, IsDeleted INTEGER, CreateDate TEXT)");
    db_->ExecDML(
        "CREATE TABLE T_Warning(ID INTEGER PRIMARY KEY AUTOINCREMENT, FrmType INTEGER, CustID "
        "TEXT, FrmCode TEXT, WarningContent TEXT, WarningDate TEXT, CreateDate TEXT)");
    // Flag defaults to 0, the unsent state that the queue look-up filters on.
    db_->ExecDML(
        "CREATE TABLE S_DataSyncMob(ID INTEGER PRIMARY KEY AUTOINCREMENT, DataType TEXT, "
        "BillCode TEXT, bIsDel INTEGER, CreateDate TEXT, Flag INTEGER DEFAULT 0)");
    db_->ExecDML(
        "CREATE TABLE T_CloudUser(UserName TEXT, Password TEXT, IsCurrent INTEGER DEFAULT 0)");
    ClearLog();
  }
  // Reads the cached copy directly, without GetSysSetting's fallback to the table.
  std::string Cached(const std::string& key) {
    return CUtil::GetVekClientINIVal("S_SysSetting", key, "");
  }
  // Joins every stored value for the key with "|", so a duplicate row would show as "a|b" instead
  // of hiding.
  std::string Stored(const std::string& key) {
    return db_->ExecForScalarStr(
        "SELECT group_concat(SetVal, '|') FROM S_SysSetting WHERE SetType=?", {key});
  }
};

TEST_F(SettingsTest, SetInsertsOnceThenUpdatesAndCaches) {
  EXPECT_EQ(1, CVekDataCommon::SetSysSetting(*db_, "PRINTCOPIES", "1"));
  // The second call finds a count above zero and updates instead of inserting.
  EXPECT_EQ(1, CVekDataCommon::SetSysSetting(*db_, "PRINTCOPIES", "2"));
  EXPECT_EQ("2", Stored("PRINTCOPIES"));  // one row
  EXPECT_EQ("2", Cached("PRINTCOPIES"));
  // Served from the cache: a change behind its back is not seen...
  db_->ExecDML("UPDATE S_SysSetting SET SetVal='3'");
  EXPECT_EQ("2", CVekDataCommon::GetSysSetting(*db_, "PRINTCOPIES", "0"));
  // ...until the table is asked for, which refreshes the cache.
  EXPECT_EQ("3", CVekDataCommon::GetSysSetting(*db_, "PRINTCOPIES", "0", 1));
  EXPECT_EQ("3", Cached("PRINTCOPIES"));
}

TEST_F(SettingsTest, GetFallsBackToTableThenDefault) {
  db_->ExecDML("INSERT INTO S_SysSetting VALUES ('A','x'), ('EMPTY',''), ('NUL',NULL)");
  struct {
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {{"A", "d", "x"}, {"EMPTY", "d", ""}, {"NUL", "d", ""}, {"ABSENT", "d", "d"}};
  // EMPTY and NUL both come back as "" because the stored field is read with default "". Only an
  // absent row yields def.
  for (auto& c : cases)
    EXPECT_EQ(c.expected, CVekDataCommon::GetSysSetting(*db_, c.key, c.def)) << c.key;
  // A's value is non-empty, so only it can be served from the cache later.
  EXPECT_EQ("x", Cached("A"));
  // An empty value is never served from the cache: the table is read every time.
  db_->ExecDML("UPDATE S_SysSetting SET SetVal='now' WHERE SetType='EMPTY'");
  // The cached "" for EMPTY is not served, so the new table value is seen without forceDatabase.
  EXPECT_EQ("now", CVekDataCommon::GetSysSetting(*db_, "EMPTY", "d"));
}

TEST_F(SettingsTest, ValuesTheCacheCannotHoldAreReadFromTable) {
  // The first two values are cached as "" by CacheForm, so they are always read back from the
  // table. The quoted JSON is cached as is.
  for (std::string v : {"line1\r\nline2", " padded ", "{\"a\":\"b'c\"}"}) {
    ASSERT_EQ(1, CVekDataCommon::SetSysSetting(*db_, "DOC", v));
    db_->ExecDML("UPDATE S_SysSetting SET SetVal=SetVal WHERE 0");
    EXPECT_EQ(v, CVekDataCommon::GetSysSetting(*db_, "DOC")) << v;
  }
}

TEST_F(SettingsTest, FailedWriteReturnsZeroAndKeepsCache) {
  ASSERT_EQ(1, CVekDataCommon::SetSysSetting(*db_, "K", "old"));
  db_->FailStatementAfter(2);  // the count runs, the update fails
  // The exception returns 0 before the cache write, so both the table and the cache keep "old".
  EXPECT_EQ(0, CVekDataCommon::SetSysSetting(*db_, "K", "new"));
  EXPECT_EQ("old", Cached("K"));
  EXPECT_EQ("old", Stored("K"));
}

TEST_F(SettingsTest, DefaultReportIsAPrefixedSetting) {
  // DEFTRPT_FKHXSD01 has no row yet and the default is "", so "" comes back.
  EXPECT_EQ("", CVekDataCommon::GetDefaultReport(*db_, "FKHXSD01"));
  EXPECT_EQ(1, CVekDataCommon::SetDefaultReport(*db_, "FKHXSD01", "销售单A4"));
  EXPECT_EQ("销售单A4", Stored("DEFTRPT_FKHXSD01"));
  EXPECT_EQ("销售单A4", CVekDataCommon::GetDefaultReport(*db_, "FKHXSD01", 1));
}

TEST_F(SettingsTest, MaxIdReadsSequenceElseMaxId) {
  EXPECT_EQ(0, CVekDataCommon::GetMaxID(*db_, ""));
  // T_Log has no sequence entry before its first insert, so the Max(ID) path runs and an empty
  // table gives 0.
  EXPECT_EQ(0, CVekDataCommon::GetMaxID(*db_, "T_Log"));  // empty table
  db_->ExecDML("CREATE TABLE T_Plain(ID INTEGER PRIMARY KEY, Name TEXT)");
  db_->ExecDML("INSERT INTO T_Plain VALUES (7,'a'), (42,'b')");
  // T_Plain has no AUTOINCREMENT, so it never gets a sqlite_sequence row and Max(ID) gives 42.
  EXPECT_EQ(42, CVekDataCommon::GetMaxID(*db_, "T_Plain"));  // rows but no sequence entry
  for (int i = 0; i < 3; ++i) CVekDataCommon::AddLog(*db_, "m", "f", "t", "r", "u", 1);
  db_->ExecDML("DELETE FROM T_Log WHERE ID=3");
  // Three inserts give IDs 1 to 3. Deleting 3 drops Max(ID) to 2, but the sequence keeps 3. The
  // lower-case name still matches, so SchemaTableName must return the schema's spelling for the
  // bound lookup.
  EXPECT_EQ(3, CVekDataCommon::GetMaxID(*db_, "t_log"));  // the sequence remembers the deleted row
  // A name that is not a table never reaches a statement.
  EXPECT_EQ(0, CVekDataCommon::GetMaxID(*db_, "T_Log; DROP TABLE T_Log"));
  // The table survives, so the text after the semicolon never ran.
  EXPECT_TRUE(db_->HasTable("T_Log"));
}

TEST_F(SettingsTest, LogRowTakesOperatorWhenNoUserGiven) {
  SetRuntime("_CURUSERID", "5");
  SetRuntime("_CURUSERNAME", "王五");
  // userId 0 takes 5 from _CURUSERID and builds the name from _CURUSERNAME, discarding the passed
  // name.
  CVekDataCommon::AddLog(*db_, "客户管理", "FKHGL01", "删除", "删除客户 张三", "ignored", 0);
  CVekDataCommon::AddLog(*db_, "客户管理", "FKHGL01", "新增", "r", "李四", 9);
  CDbQuery q = db_->ExecQuery("SELECT * FROM T_Log ORDER BY ID");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(5, q.getIntField("UserID"));
  EXPECT_EQ("王五@" + CUtil::GetLocalIP(), q.getStringField("UserName"));
  // Both dates come from the one timestamp AddLog takes at its start.
  EXPECT_EQ("2024-03-05 10:15:00", q.getStringField("OperateDate"));
  EXPECT_EQ("2024-03-05 10:15:00", q.getStringField("CreateDate"));
  EXPECT_EQ(0, q.getIntField("IsDeleted", -1));
  EXPECT_EQ("删除客户 张三", q.getStringField("OperateRemark"));
  q.nextRow();
  EXPECT_EQ(9, q.getIntField("UserID"));
  EXPECT_EQ("李四", q.getStringField("UserName"));
  // _ISCLIENT is not "1" here, so nothing is mirrored to the super log.
  EXPECT_EQ(0, LogCount("分机操作日志"));
}

TEST_F(SettingsTest, LogKeepsPassedIdWhenOperatorUnknownAndMirrorsOnBranch) {
  SetRuntime("_ISCLIENT", "1");
  // With no _CURUSERID set, the id stays -3 and the name is an empty user name plus "@" and the
  // local IP, hence the "@" in the expected line.
  CVekDataCommon::AddLog(*db_, "m", "f", "t", "r", "u", -3);
  EXPECT_EQ(-3, db_->ExecForScalarInt("SELECT UserID FROM T_Log"));
  EXPECT_EQ(1, LogCount("分机操作日志: m f t 2024-03-05 10:15:00 r @"));
}

TEST_F(SettingsTest, WarningDateFollowsMode) {
  // Today is 2024-03-05.
  struct {
    int mode;
    const char* base;
    const char* expected;
  } cases[] = {
      {0, "2024-02-28", "2024-02-29"}, {0, "2024-12-31 18:00:00", "2025-01-01"},
      {1, "2024-04-01", "2024-04-01"}, {2, "1990-07-20", "2024-07-20"},  // still ahead this year
      {2, "1990-03-05", "2024-03-05"},                                   // today is not past
      {2, "1990-03-04", "2025-03-04"},  // yesterday: 365 days on (2024 is a leap year)
      {2, "1990-01-15", "2025-01-14"}, {2, "19900806", "2024-08-06"},
      {7, "2024-05-06", "2024-05-06"},
  };
  // Mode 7 matches neither branch and keeps the base date, like mode 1. A time of day on the base
  // is floored away, and a compact all-digit date is accepted. For a month and day already past
  // early in a leap year, the 365 days cross the leap day and land one calendar day earlier the
  // next year.
  for (auto& c : cases) {
    int64_t id = CVekDataCommon::AddWarning(*db_, c.mode, 3, "C1", "XS1", "回访", c.base);
    ASSERT_GT(id, 0) << c.base;
    EXPECT_EQ(c.expected,
              db_->ExecForScalarStr("SELECT WarningDate FROM T_Warning WHERE ID=?", {id}))
        << c.mode << " " << c.base;
  }
}

TEST_F(SettingsTest, YearlyWarningOfLeapDayInOrdinaryYear) {
  // The fixed clock is in a year with no leap day, so the base moves to the last day of its month,
  // which is still ahead.
  VekClock::SetFixed("2025-01-10 09:00:00");
  int64_t id = CVekDataCommon::AddWarning(*db_, 2, 1, "C1", "C1", "生日", "2000-02-29");
  EXPECT_EQ("2025-02-28",
            db_->ExecForScalarStr("SELECT WarningDate FROM T_Warning WHERE ID=?", {id}));
}

TEST_F(SettingsTest, WarningRowAndDelete) {
  // An unparsable base writes nothing, so the IDs that follow start at 1.
  EXPECT_EQ(0, CVekDataCommon::AddWarning(*db_, 1, 3, "C1", "XS1", "x", "not a date"));
  EXPECT_EQ(1, CVekDataCommon::AddWarning(*db_, 1, 3, "C1", "XS1", "a", "2024-04-01"));
  EXPECT_EQ(2, CVekDataCommon::AddWarning(*db_, 1, 4, "C1", "XS1", "b", "2024-04-01"));
  EXPECT_EQ(3, CVekDataCommon::AddWarning(*db_, 1, 3, "C1", "XS2", "c", "2024-04-01"));
  // WarningDate has no time part, while CreateDate carries the full timestamp.
  EXPECT_EQ("3|C1|XS1|a|2024-04-01|2024-03-05 10:15:00",
            db_->ExecForScalarStr("SELECT FrmType||'|'||CustID||'|'||FrmCode||'|'||WarningContent"
                                  "||'|'||WarningDate||'|'||CreateDate FROM T_Warning WHERE ID=1"));
  // Only rows matching both type 3 and code XS1 are deleted, leaving b (type 4) and c (code XS2).
  CVekDataCommon::DeleteWarning(*db_, 3, "XS1");
  EXPECT_EQ("b,c",
            db_->ExecForScalarStr(
                "SELECT group_concat(WarningContent) FROM (SELECT * FROM T_Warning ORDER BY ID)"));
}

TEST_F(SettingsTest, MobileQueueAddsOncePerUnsentChange) {
  auto rows = [&] { return db_->ExecForScalarInt("SELECT count(*) FROM S_DataSyncMob"); };
  CVekDataCommon::AddMobSyncRow(*db_, "SALE", "XS1", 0);
  EXPECT_EQ(0, rows());  // service off
  SetRuntime("_MOBDATASTATUS", "1");
  CVekDataCommon::AddMobSyncRow(*db_, "SALE", "XS1", 0);
  // The same type and code are still unsent, so this call is skipped although isDel differs, and
  // the row keeps the first isDel.
  CVekDataCommon::AddMobSyncRow(*db_, "SALE", "XS1", 1);
  CVekDataCommon::AddMobSyncRow(*db_, "", "XS1", 0);
  CVekDataCommon::AddMobSyncRow(*db_, "SALE", "", 0);
  // The calls with an empty type or an empty code are skipped too, leaving one row.
  EXPECT_EQ(1, rows());
  EXPECT_EQ("SALE|XS1|0|2024-03-05 10:15:00|0",
            db_->ExecForScalarStr(
                "SELECT DataType||'|'||BillCode||'|'||bIsDel||'|'||CreateDate||'|'||Flag FROM "
                "S_DataSyncMob"));
  db_->ExecDML("UPDATE S_DataSyncMob SET Flag=1");
  CVekDataCommon::AddMobSyncRow(*db_, "SALE", "XS1", 1);  // sent: a new change queues again
  EXPECT_EQ(2, rows());
  SetRuntime("_ISCLIENT", "1");
  // On a branch machine nothing is queued, even for a new code.
  CVekDataCommon::AddMobSyncRow(*db_, "SALE", "XS2", 0);
  EXPECT_EQ(2, rows());
}

TEST_F(SettingsTest, CloudUserIsTheCurrentOneAndNeverLogged) {
  std::string user = "stale", pwd = "stale";
  EXPECT_FALSE(CVekDataCommon::GetCloudUser(*db_, user, pwd));
  EXPECT_EQ("", user);
  // Only the IsCurrent=1 row is read; the other row is ignored.
  db_->ExecDML("INSERT INTO T_CloudUser VALUES (?,?,0), (?,?,1)",
               {"old", EncryptSecret("p0"), "shop1", EncryptSecret("s3cret")});
  EXPECT_TRUE(CVekDataCommon::GetCloudUser(*db_, user, pwd));
  EXPECT_EQ("shop1", user);
  EXPECT_EQ("s3cret", pwd);
  // A clear-text or damaged value is not passed on as the password.
  db_->ExecDML("UPDATE T_CloudUser SET Password=? WHERE IsCurrent=1", {"s3cret"});
  EXPECT_TRUE(CVekDataCommon::GetCloudUser(*db_, user, pwd));
  EXPECT_EQ("", pwd);
  EXPECT_EQ(0, LogCount("s3cret"));
}

}  // namespace

namespace {

// Checks the suite key and IV strings, and that EncryptSecret and DecryptSecret round-trip.
class SuiteSecretTest : public VekTestHome {
 protected:
  SuiteSecretTest() { useShopSchema_ = false; }
};

TEST_F(SuiteSecretTest, KeyIsAConfigurableSetting) {
  EXPECT_EQ("E4A7C210-9D55-6B", SuiteAesKey());
  EXPECT_EQ("5A0E91D4-7B2C-3F", SuiteAesIv());
  const std::string cipher = EncryptSecret("卡密123");
  EXPECT_NE("卡密123", cipher);
  EXPECT_EQ("卡密123", DecryptSecret(cipher));
  // Once an AESKEY entry is written, the same text encrypts differently, and round-trips still
  // work under the new key.
  SetClientIni("SYSCONFIG", "AESKEY", "0123456789ABCDEF");
  EXPECT_NE(cipher, EncryptSecret("卡密123"));
  EXPECT_EQ("卡密123", DecryptSecret(EncryptSecret("卡密123")));
}

}  // namespace

/*
 * Runs the pick lists against a real SQLite file in a temporary folder, whose tables also hold
 * rows the lists must drop: deleted, disabled, another customer type, and product status '0'.
 * Tests cover row format and order, filter values bound as text even when they hold quotes, the
 * customer cache per filter and per file, and failures that leave rows empty. ClearCustList in
 * SetUp and TearDown stops the process-wide cache from carrying lists between tests.
 */
#include "vekcommon/sel_data.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "vekcommon/util.h"

namespace {

using Rows = std::vector<std::string>;

// A temporary SQLite file with the few tables the pick lists read.
class SelDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vekcommon_sel_XXXXXX";
    // mkdtemp fills in the XXXXXX, giving each test its own folder.
    home_ = mkdtemp(tmpl);
    CUtil::SetCurrentPath(home_);
    CVekGetSelData::ClearCustList();
    // The file name becomes part of the customer cache key.
    db_ = std::make_unique<SQLite::Database>(home_ + "/VekDB.db",
                                             SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // C5 has NULL Tel, IsDelete and IsDisable to check that ifnull counts NULL as not deleted;
    // 'O''Brien' is SQL quoting for a single quote.
    db_->exec(R"(
      create table T_Customer(ID integer primary key autoincrement, CustCode text, CustName text,
        Tel text, CustType integer, IsDelete integer default 0, IsDisable integer default 0);
      insert into T_Customer(CustCode,CustName,Tel,CustType,IsDelete,IsDisable) values
        ('C1','默认客户','',1,0,0), ('C2','张三','13800000000',1,0,0),
        ('C3','已删除','',1,1,0), ('C4','已停用','',1,0,1), ('S1','供应商','',2,0,0),
        ('C5','O''Brien',null,1,null,null);
      create table T_User(ID integer primary key autoincrement, UserName text,
        IsDelete integer default 0, IsDisable integer default 0);
      insert into T_User(UserName,IsDelete) values ('admin',0),('gone',1),('小王',0);
      create table V_PRODLISTEX(ProdItemID text, ProdCode text, ProdName text, Status text);
      insert into V_PRODLISTEX values ('I2','P002','眼镜','1'),('I1','P001','镜片','1'),
        ('I3','P003','停售','0');
      create table T_Account(AccID integer, AccName text, Status integer);
      insert into T_Account values (2,'银行',1),(1,'现金',1);
      create table T_VipCard(CardNo text, CustName text, CardName text, Status integer);
      insert into T_VipCard values ('8001','张三','金卡',0),('8002','李四','次卡',1);
    )");
  }
  void TearDown() override {
    CVekGetSelData::ClearCustList();
    // The database is closed before its folder is removed.
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  std::string home_;
  std::unique_ptr<SQLite::Database> db_;
};

TEST_F(SelDataTest, ListsHoldTheirDisplayRows) {
  Rows rows;
  ASSERT_TRUE(CVekGetSelData::GetCustList(*db_, rows));
  // C3 is deleted, C4 disabled and S1 of type 2, so they are left out; C5's NULL Tel leaves an
  // empty last field.
  EXPECT_EQ((Rows{"C1|默认客户|", "C2|张三|13800000000", "C5|O'Brien|"}), rows);
  ASSERT_TRUE(CVekGetSelData::GetUser(*db_, rows));
  EXPECT_EQ((Rows{"1|admin", "3|小王"}), rows);
  ASSERT_TRUE(CVekGetSelData::GetProdList(*db_, rows));
  // Ordered by ProdCode, not by insertion, and I3 with Status '0' is left out.
  EXPECT_EQ((Rows{"I1|P001|镜片", "I2|P002|眼镜"}), rows);
  ASSERT_TRUE(CVekGetSelData::GetAccountList(*db_, rows));
  EXPECT_EQ((Rows{"1|现金", "2|银行"}), rows);
  // A filter adds a condition with its value: only the card with Status 0 remains.
  ASSERT_TRUE(CVekGetSelData::GetVipCardList(*db_, rows, {" And Status=?", {"0"}}));
  EXPECT_EQ((Rows{"8001|张三|金卡"}), rows);
}

TEST_F(SelDataTest, FilterValuesAreBoundNotFormatted) {
  Rows rows;
  ASSERT_TRUE(CVekGetSelData::GetCustList(*db_, rows, {" And CustName=?", {"O'Brien"}}));
  EXPECT_EQ((Rows{"C5|O'Brien|"}), rows);
  // Text shaped like a condition is bound as one value, matches no name, and gives an empty list.
  ASSERT_TRUE(CVekGetSelData::GetCustList(*db_, rows, {" And CustName=?", {"x' or '1'='1"}}));
  EXPECT_TRUE(rows.empty());
  // A LIKE pattern passes through as a bound value too.
  ASSERT_TRUE(CVekGetSelData::GetUser(*db_, rows, {" And UserName like ?", {"%王%"}}));
  EXPECT_EQ((Rows{"3|小王"}), rows);
}

TEST_F(SelDataTest, CustomerListIsCachedUntilCleared) {
  Rows rows;
  ASSERT_TRUE(CVekGetSelData::GetCustList(*db_, rows));
  // Added after the unfiltered list was cached.
  db_->exec("insert into T_Customer(CustCode,CustName,Tel,CustType) values ('C6','新客户','',1)");
  ASSERT_TRUE(CVekGetSelData::GetCustList(*db_, rows));
  EXPECT_EQ(3u, rows.size());  // the cached list
  ASSERT_TRUE(CVekGetSelData::GetCustList(*db_, rows, {" And CustCode=?", {"C6"}}));
  EXPECT_EQ((Rows{"C6|新客户|"}), rows);  // another filter is another list
  CVekGetSelData::ClearCustList();
  ASSERT_TRUE(CVekGetSelData::GetCustList(*db_, rows));
  // After clearing, the query runs again and sees C6.
  EXPECT_EQ(4u, rows.size());

  // Another database file never sees this one's cached list.
  SQLite::Database other(home_ + "/Other.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  // A different file name gives a different cache key, so its empty table is queried.
  other.exec(
      "create table T_Customer(ID integer primary key, CustCode text, CustName text,"
      " Tel text, CustType integer, IsDelete integer, IsDisable integer)");
  ASSERT_TRUE(CVekGetSelData::GetCustList(other, rows));
  EXPECT_TRUE(rows.empty());
}

TEST_F(SelDataTest, BrokenQueryIsLoggedAndReported) {
  Rows rows = {"stale"};
  // An unknown column fails when the statement is prepared, and "stale" is cleared from rows.
  EXPECT_FALSE(CVekGetSelData::GetUser(*db_, rows, {" And NoSuchColumn=?", {"1"}}));
  EXPECT_TRUE(rows.empty());
  // One placeholder with no values fails the count check before any step.
  EXPECT_FALSE(CVekGetSelData::GetCustList(*db_, rows, {" And CustName=?", {}}));  // unbound
  db_->exec("drop table T_Account");
  // With the table dropped the query fails, and the list reports false.
  EXPECT_FALSE(CVekGetSelData::GetAccountList(*db_, rows));
}

}  // namespace

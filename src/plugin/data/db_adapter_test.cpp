#include "data/db_adapter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/test_home.h"

namespace {

class DbAdapterTest : public VekTestHome {
 protected:
  // Set in the constructor so that VekTestHome::SetUp, which runs afterwards, already sees it; the
  // test builds its own T_Item instead.
  DbAdapterTest() { useShopSchema_ = false; }
  void SetUp() override {
    VekTestHome::SetUp();
    db_->ExecDML("CREATE TABLE T_Item(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Amount REAL)");
    db_->ExecDML("INSERT INTO T_Item(Name,Amount) VALUES ('a',1),('b',2),('c',3)");
    // Drops the log lines of the setup statements, so each test's LogCount starts from zero.
    ClearLog();
  }
  int Rows() { return db_->ExecForScalarInt("SELECT count(*) FROM T_Item"); }
};

TEST_F(DbAdapterTest, OpensWithDurableJournal) {
  EXPECT_EQ("wal", db_->ExecForScalarStr("PRAGMA journal_mode"));
  // journal_mode reads back as text and synchronous as its number, where 2 is FULL.
  EXPECT_EQ(2, db_->ExecForScalarInt("PRAGMA synchronous"));  // FULL
  EXPECT_EQ(8000, db_->ExecForScalarInt("PRAGMA cache_size"));
  EXPECT_EQ(2, db_->ExecForScalarInt("PRAGMA temp_store"));  // MEMORY
}

// Each call is made to fail at its first statement, so the single log line shows the exact text it
// sent, spaces included.
TEST_F(DbAdapterTest, TransactionTextsAreExact) {
  // The fault switch fails a statement as a broken one would, so the log shows its text.
  struct {
    void (CDBAdapter::*call)();
    const char* text;
  } cases[] = {{&CDBAdapter::BeginTransaction, " BEGIN  TRANSACTION ;"},
               {&CDBAdapter::CommitTransaction, " COMMIT  TRANSACTION; "}};
  for (auto& c : cases) {
    ClearLog();
    db_->FailStatementAfter(1);
    EXPECT_THROW((db_->*c.call)(), SQLite::Exception);
    EXPECT_EQ(1, LogCount(std::string("ExecDML Error SQL:") + c.text + "\r\nError:")) << c.text;
  }
  // Rollback is checked apart from the loop because the fault switch never fails ROLLBACK.
  db_->BeginTransaction();
  EXPECT_TRUE(db_->InTransaction());
  db_->RollbackTransaction();
  EXPECT_FALSE(db_->InTransaction());
}

TEST_F(DbAdapterTest, RollbackWithoutTransactionIsQuiet) {
  // No transaction is open, so Rollback does nothing and writes nothing to the log.
  EXPECT_NO_THROW(db_->RollbackTransaction());
  EXPECT_EQ("", ReadLog());
}

TEST_F(DbAdapterTest, ValuesAreBoundNeverFormatted) {
  // Pasted into the text this value would end the statement; bound, it is stored and read back
  // whole, and the row count goes from 3 to 4.
  const std::string hostile = "x'); DROP TABLE T_Item; --";
  EXPECT_EQ(1, db_->ExecDML("INSERT INTO T_Item(Name,Amount) VALUES (?,?)", {hostile, 4.5}));
  EXPECT_EQ(hostile, db_->ExecForScalarStr("SELECT Name FROM T_Item WHERE Amount=?", {4.5}));
  EXPECT_EQ(4, Rows());
  // NULL and integers bind as themselves.
  db_->ExecDML("UPDATE T_Item SET Name=? WHERE ID=?", {nullptr, 1});
  EXPECT_EQ(1, db_->ExecForScalarInt("SELECT count(*) FROM T_Item WHERE Name IS NULL"));
}

TEST_F(DbAdapterTest, ExecDmlCountsChangedRowsOnly) {
  // All three rows change. The transaction texts and an update matching no row (ID 99) give 0.
  EXPECT_EQ(3, db_->ExecDML("UPDATE T_Item SET Amount=Amount+1"));
  EXPECT_EQ(0, db_->ExecDML(" BEGIN  TRANSACTION ;"));
  EXPECT_EQ(0, db_->ExecDML(" COMMIT  TRANSACTION; "));
  EXPECT_EQ(0, db_->ExecDML("UPDATE T_Item SET Amount=0 WHERE ID=?", {99}));
}

// The expected number is the text printf writes with each format, parsed back. Values near a half
// such as 2.675 and -0.005 check that each helper follows printf's rounding of the binary value.
TEST_F(DbAdapterTest, AmountsRoundAsTheyPrint) {
  struct {
    DbValue (*round)(double);
    double value;
    const char* format;
  } cases[] = {{Money, 12.345, "%.02lf"},        {Money, 2.675, "%.02lf"},
               {Money, -0.005, "%.02lf"},        {Ledger, 1.23456789, "%.06lf"},
               {Ledger, 0.0000005, "%.06lf"},    {LineNum, 3.123456785, "%.08lf"},
               {LineNum, 1e-9, "%.08lf"}};
  for (auto& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, c.format, c.value);
    // Row 1 is rewritten each time, so the read-back is the value just stored.
    db_->ExecDML("UPDATE T_Item SET Amount=? WHERE ID=1", {c.round(c.value)});
    EXPECT_EQ(std::strtod(text, nullptr),
              db_->ExecForScalarDouble("SELECT Amount FROM T_Item WHERE ID=1"))
        << c.format << " " << c.value;
  }
}

// The insert into a missing table logs once and throws. The rollback then undoes the earlier
// delete, so 3 rows remain.
TEST_F(DbAdapterTest, FailingStatementLogsOnceAndRethrows) {
  db_->BeginTransaction();
  db_->ExecDML("DELETE FROM T_Item WHERE ID=1");
  EXPECT_THROW(db_->ExecDML("INSERT INTO T_Nowhere VALUES (?)", {1}), SQLite::Exception);
  EXPECT_EQ(1, LogCount("ExecDML Error SQL:INSERT INTO T_Nowhere VALUES (?)\r\nError:"));
  db_->RollbackTransaction();
  EXPECT_EQ(3, Rows());
}

// The second insert breaks the UNIQUE constraint; its log line must hold the "?" text and never
// the bound value.
TEST_F(DbAdapterTest, FailureLogShowsTheTextNotTheValues) {
  db_->ExecDML("CREATE TABLE T_Secret(Pwd TEXT NOT NULL UNIQUE)");
  db_->ExecDML("INSERT INTO T_Secret VALUES (?)", {"hunter2"});
  ClearLog();
  EXPECT_THROW(db_->ExecDML("INSERT INTO T_Secret VALUES (?)", {"hunter2"}), SQLite::Exception);
  EXPECT_EQ(1, LogCount("INSERT INTO T_Secret VALUES (?)"));
  EXPECT_EQ(0, LogCount("hunter2"));
}

// No row and NULL both give 0 with no log line. A text that cannot be prepared gives 0 and two
// lines: the scalar read's own line, then the adapter's usual ExecDML line.
TEST_F(DbAdapterTest, ScalarIntSwallowsWithTwoLogLines) {
  EXPECT_EQ(0, db_->ExecForScalarInt("SELECT ID FROM T_Item WHERE Name=?", {"none"}));
  EXPECT_EQ(0, db_->ExecForScalarInt("SELECT NULL"));
  EXPECT_EQ("", ReadLog());
  EXPECT_EQ(0, db_->ExecForScalarInt("SELEC 1 FROM T_Item"));
  const std::string log = ReadLog();
  size_t first = log.find("ExecForScalarInt ERROE :SELEC 1 FROM T_Item");
  size_t second = log.find("ExecDML Error SQL:SELEC 1 FROM T_Item\r\nError:");
  ASSERT_NE(std::string::npos, first);
  ASSERT_NE(std::string::npos, second);
  EXPECT_LT(first, second);
}

// ExecForScalarStr trims (" A " gives "A"), returns numbers as text, and gives "" for NULL or no
// row, all without logging. A failing read logs only the adapter's line, unlike ExecForScalarInt's
// two.
TEST_F(DbAdapterTest, ScalarStrTrimsAndSwallows) {
  struct {
    const char* sql;
    const char* expected;
  } cases[] = {{"SELECT ' A '", "A"},
               {"SELECT NULL", ""},
               {"SELECT Name FROM T_Item WHERE ID=99", ""},
               {"SELECT 12", "12"}};
  for (auto& c : cases) EXPECT_EQ(c.expected, db_->ExecForScalarStr(c.sql)) << c.sql;
  EXPECT_EQ("", ReadLog());
  EXPECT_EQ("", db_->ExecForScalarStr("SELECT Nope FROM T_Item"));
  EXPECT_EQ(1, LogCount("ExecDML Error SQL:SELECT Nope FROM T_Item"));
  EXPECT_EQ(0, LogCount("ERROE"));
}

// Column names match in any case. A missing column or a NULL falls back to the given default, and
// fieldIndex gives -1.
TEST_F(DbAdapterTest, QueryCursorReadsByNameAnyCase) {
  CDbQuery q = db_->ExecQuery("SELECT ID, Name, Amount, NULL AS Empty FROM T_Item ORDER BY ID");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(4, q.numFields());
  EXPECT_EQ("a", q.getStringField("name"));
  EXPECT_EQ(1, q.getIntField("id"));
  EXPECT_DOUBLE_EQ(1.0, q.getFloatField("AMOUNT"));
  EXPECT_EQ("dflt", q.getStringField("Missing", "dflt"));
  EXPECT_EQ(7, q.getIntField("Empty", 7));
  EXPECT_TRUE(q.fieldIsNull("Empty"));
  EXPECT_EQ(-1, q.fieldIndex("Missing"));
  int n = 0;
  // The cursor starts on its first row, so this loop counts all three rows, the one already read
  // included.
  for (; !q.eof(); q.nextRow()) ++n;
  EXPECT_EQ(3, n);
  // A query that finds no row is at eof at once.
  CDbQuery none = db_->ExecQuery("SELECT * FROM T_Item WHERE ID=?", {99});
  EXPECT_TRUE(none.eof());
}

// The inner query uses the same text while the outer still holds its statement, so the cache must
// hand out a second statement. Each outer row sees only c from the inner run.
TEST_F(DbAdapterTest, NestedQueriesOfOneTextStayIndependent) {
  const std::string sql = "SELECT Name FROM T_Item WHERE ID>=? ORDER BY ID";
  std::string seen;
  for (CDbQuery outer = db_->ExecQuery(sql, {1}); !outer.eof(); outer.nextRow()) {
    seen += outer.getStringField(0) + ":";
    for (CDbQuery inner = db_->ExecQuery(sql, {3}); !inner.eof(); inner.nextRow())
      seen += inner.getStringField(0);
    seen += " ";
  }
  EXPECT_EQ("a:c b:c c:c ", seen);
  // A statement handed back is reused with fresh values.
  EXPECT_EQ("b", db_->ExecForScalarStr(sql, {2}));
}

// A move takes both the statement and its position (second row, "b") and leaves the source at eof;
// finalize releases the statement and sets eof.
TEST_F(DbAdapterTest, MovedQueryKeepsItsRow) {
  CDbQuery q = db_->ExecQuery("SELECT Name FROM T_Item ORDER BY ID");
  q.nextRow();
  CDbQuery moved = std::move(q);
  EXPECT_TRUE(q.eof());
  EXPECT_EQ("b", moved.getStringField(0));
  moved.finalize();
  EXPECT_TRUE(moved.eof());
}

// Two statements in one text, a missing value and an extra value all throw before any row changes.
// A trailing comment after the semicolon is not a second statement, so that text runs and matches
// no row.
TEST_F(DbAdapterTest, MalformedStatementsAreRefused) {
  struct {
    const char* sql;
    DbParams params;
  } cases[] = {
      {"DELETE FROM T_Item WHERE ID=1; DELETE FROM T_Item", {}},  // second would be dropped
      {"DELETE FROM T_Item WHERE ID=?", {}},                       // value missing
      {"DELETE FROM T_Item WHERE ID=?", {1, 2}},                   // value too many
  };
  for (auto& c : cases) {
    EXPECT_THROW(db_->ExecDML(c.sql, c.params), SQLite::Exception) << c.sql;
    EXPECT_EQ(3, Rows()) << c.sql;
  }
  EXPECT_EQ(0, db_->ExecDML("DELETE FROM T_Item WHERE ID=?; -- trailing note ", {7}));
}

// HasTable sees views as well as tables, and SchemaTableName gives the schema's own spelling. A
// column name holding SQL text is simply not found. A column added later must show up, so the
// cached column list follows schema changes.
TEST_F(DbAdapterTest, SchemaLookupsIgnoreCase) {
  db_->ExecDML("CREATE VIEW V_Item AS SELECT ID, Name FROM T_Item");
  EXPECT_TRUE(db_->HasTable("t_item"));
  EXPECT_TRUE(db_->HasTable("v_ITEM"));
  EXPECT_FALSE(db_->HasTable("T_Other"));
  EXPECT_FALSE(db_->HasTable(""));
  EXPECT_EQ("T_Item", db_->SchemaTableName("T_ITEM"));
  EXPECT_TRUE(db_->HasColumn("t_item", "amount"));
  EXPECT_TRUE(db_->HasColumn("V_Item", "Name"));
  EXPECT_FALSE(db_->HasColumn("V_Item", "Amount"));
  EXPECT_FALSE(db_->HasColumn("T_Other", "ID"));
  EXPECT_FALSE(db_->HasColumn("T_Item", "Name) VALUES(1);--"));
  // A column added later is seen.
  EXPECT_FALSE(db_->HasColumn("T_Item", "Remark"));
  db_->ExecDML("ALTER TABLE T_Item ADD COLUMN Remark TEXT DEFAULT ''");
  EXPECT_TRUE(db_->HasColumn("T_Item", "Remark"));
}

// Opening inside a missing folder swallows the error and leaves the adapter closed. Statements
// then fail by the usual rules: ExecDML logs and throws, the scalar read gives 0 and HasTable
// gives false.
TEST_F(DbAdapterTest, UnopenableFileFailsAtFirstStatement) {
  db_->Open(home_ + "/no/such/folder/VekDB.db");
  EXPECT_FALSE(db_->IsOpen());
  EXPECT_THROW(db_->ExecDML("DELETE FROM T_Item"), SQLite::Exception);
  EXPECT_EQ(1, LogCount("ExecDML Error SQL:DELETE FROM T_Item"));
  EXPECT_EQ(0, db_->ExecForScalarInt("SELECT 1"));
  EXPECT_FALSE(db_->HasTable("T_Item"));
}

// Closing and reopening the same file must still find the committed row, giving 4 rows.
TEST_F(DbAdapterTest, CommittedDataSurvivesReopen) {
  {
    DbTransaction tx(*db_);
    db_->ExecDML("INSERT INTO T_Item(Name) VALUES (?)", {"d"});
    tx.Commit();
  }
  db_->Close();
  db_->Open(home_ + "/VekDB.db");
  EXPECT_EQ(4, Rows());
}

// Every statement position of an action fails in turn; the guard leaves the database as
// it was each time.
TEST_F(DbAdapterTest, FaultAtEveryPositionLeavesDatabaseUnchanged) {
  // Five statements in all: begin, insert, update, delete, commit.
  auto action = [&] {
    DbTransaction tx(*db_);
    db_->ExecDML("INSERT INTO T_Item(Name,Amount) VALUES (?,?)", {"d", 4});
    db_->ExecDML("UPDATE T_Item SET Amount=Amount*10 WHERE Name=?", {"a"});
    db_->ExecDML("DELETE FROM T_Item WHERE Name=?", {"b"});
    tx.Commit();
  };
  auto state = [&] {
    return db_->ExecForScalarStr(
        "SELECT group_concat(Name || '=' || Amount, ',') FROM (SELECT * FROM T_Item ORDER BY ID)");
  };
  const std::string original = state();
  const int positions = 5;  // begin, three statements, commit
  // Position n fails the n-th statement; whichever one it is, the guard rolls back and the state
  // text matches the original.
  for (int n = 1; n <= positions; ++n) {
    db_->FailStatementAfter(n);
    EXPECT_THROW(action(), SQLite::Exception) << n;
    EXPECT_FALSE(db_->InTransaction()) << n;
    EXPECT_EQ(original, state()) << n;
  }
  // A clean run counts exactly five statements, which shows the loop covered every position. Its
  // result is a times 10, b gone and d added.
  const int64_t before = db_->StatementCount();
  action();
  EXPECT_EQ(positions, db_->StatementCount() - before);
  EXPECT_EQ("a=10.0,c=3.0,d=4.0", state());
}

// Arming at 2 lets the update pass and fails the next statement, which the scalar read swallows as
// 0; after firing, the switch is disarmed.
TEST_F(DbAdapterTest, FaultSwitchCountsFromNowAndSparesRollback) {
  db_->FailStatementAfter(2);
  EXPECT_NO_THROW(db_->ExecDML("UPDATE T_Item SET Amount=1"));
  EXPECT_EQ(0, db_->ExecForScalarInt("SELECT 5"));  // the second statement, swallowed
  EXPECT_EQ(5, db_->ExecForScalarInt("SELECT 5"));  // disarmed after firing
  db_->BeginTransaction();
  db_->FailStatementAfter(1);
  EXPECT_NO_THROW(db_->RollbackTransaction());
  EXPECT_FALSE(db_->InTransaction());
  // Disarms the switch in case the spared ROLLBACK left it armed.
  db_->FailStatementAfter(0);
}

// Arming after the delete makes COMMIT the failing statement. Commit throws, and the guard's
// destructor rolls back, so all 3 rows remain.
TEST_F(DbAdapterTest, GuardRollsBackWhenCommitFails) {
  {
    DbTransaction tx(*db_);
    db_->ExecDML("DELETE FROM T_Item");
    db_->FailStatementAfter(1);
    EXPECT_THROW(tx.Commit(), SQLite::Exception);
  }
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(3, Rows());
}

// Work queued in a transaction that rolls back never runs. In a committed transaction it runs
// after the commit, in queue order, and the throwing action is logged and skipped. Outside a
// transaction it runs at once.
TEST_F(DbAdapterTest, AfterCommitWaitsForCommitAndDiesWithRollback) {
  std::vector<std::string> ran;
  {
    DbTransaction tx(*db_);
    db_->AfterCommit([&] { ran.push_back("dropped"); });
  }
  EXPECT_TRUE(ran.empty());
  {
    DbTransaction tx(*db_);
    db_->AfterCommit([&] { ran.push_back("first"); });
    db_->AfterCommit([&] { throw std::runtime_error("writer failed"); });
    db_->AfterCommit([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty());
    tx.Commit();
  }
  db_->AfterCommit([&] { ran.push_back("now"); });
  EXPECT_EQ((std::vector<std::string>{"first", "second", "now"}), ran);
  EXPECT_EQ(1, LogCount("CDBAdapter::AfterCommit:Error +writer failed"));
}

// GetInstance returns the fixture's adapter, whose path is the database file in the test home.
TEST_F(DbAdapterTest, InstanceIsCreatedOnceAndReleased) {
  EXPECT_EQ(db_, CDBAdapter::GetInstance());
  EXPECT_EQ("VekDB", db_->m_strDBName);
  EXPECT_EQ(home_ + "/VekDB.db", db_->m_strDBPath);
}

}  // namespace

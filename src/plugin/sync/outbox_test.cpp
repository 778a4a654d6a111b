/*
 * Tests the outbox through its public calls on a fresh shop with customers K1 and K2: each
 * SaveCustomer updates one customer and owes its change file and mobile file in one transaction,
 * and the tests then check the files in CSDataUp and MobData, the S_Outbox row count and the
 * JSONVER counter around Sync, Resume and Retry. Releasing the database adapter and opening
 * VekDB.db again stands for a new run, so Resume sees only the rows left in S_Outbox.
 */
#include "sync/outbox.h"

#include <filesystem>
#include <fstream>

#include "data/db_read.h"
#include "sync/sync_test_support.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;

namespace {

class OutboxTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    Exec("insert into T_Customer(CustCode,CustName,CustType) values('K1','张三',1)");
    Exec("insert into T_Customer(CustCode,CustName,CustType) values('K2','李四',1)");
  }
  // A save that owes the customer's change file and mobile file.
  void SaveCustomer(const std::string& code, bool commit = true) {
    // The transaction gives Owe one to attach its rows to; when commit is false it ends without
    // Commit, which the rollback test relies on to owe nothing.
    DbTransaction tx(*db_);
    Exec("update T_Customer set Remark=Remark||'x' where CustCode=?", {code});
    VekSync::Owe("MakeCustFile", {code});
    VekSync::Owe("MakeMobCustFile", {code});
    if (commit) tx.Commit();
  }
  int Rows() { return db_->ExecForScalarInt("select count(*) from S_Outbox"); }
  std::string Counter() {
    return db_->ExecForScalarStr("select SetVal from S_SysSetting where SetType='JSONVER'");
  }
  // Makes CSDataUp unwritable for anyone (a file where the folder should be).
  void BlockChangeFolder() {
    fs::remove_all(home_ + "/CSDataUp");
    // A plain file named CSDataUp makes every write into that folder fail, whatever the
    // permissions.
    std::ofstream(home_ + "/CSDataUp") << "x";
  }
  void UnblockChangeFolder() { fs::remove(home_ + "/CSDataUp"); }
};

TEST_F(OutboxTest, CommittedSaveWritesItsFilesAndDropsRowsOnceDurable) {
  SetRuntime("_MOBDATASTATUS", "1");
  SaveCustomer("K1");
  SaveCustomer("K2");
  // Each save reserves the next version in its own transaction, so K1 gets 1 and K2 gets 2, behind
  // the fixture's machine number 007.
  EXPECT_EQ((std::vector<std::string>{"007_CUST_CUST_1.json", "007_CUST_CUST_2.json"}),
            Files("CSDataUp"));
  EXPECT_EQ(2u, Files("MobData").size());
  EXPECT_EQ("K2",
            ReadJson(home_ + "/CSDataUp/007_CUST_CUST_2.json")["Data"]["CustCode"].asString());
  EXPECT_EQ("2", Counter()) << "reserved in the saving transaction";
  // Two saves times two writers give 4 rows, and none is removed before Sync.
  EXPECT_EQ(4, Rows()) << "kept until the files are durable";
  EXPECT_EQ(4, VekSync::Unsynced());

  EXPECT_EQ(4, VekSync::Sync());
  EXPECT_EQ(0, Rows());
  EXPECT_EQ("2", CUtil::GetVekClientINIVal("SYSCONFIG", "JSONVER", ""));
  // notices_ counts the calls of the change-file notifier that the fixture installs in SetUp.
  EXPECT_EQ(2, notices_);
}

TEST_F(OutboxTest, RollbackOwesNothing) {
  SaveCustomer("K1", false);
  EXPECT_EQ(0, Rows());
  EXPECT_TRUE(Files("CSDataUp").empty());
  // The counter was never advanced, so its setting reads as empty text.
  EXPECT_EQ("", Counter());
  EXPECT_EQ(0, VekSync::Waiting());
}

TEST_F(OutboxTest, RowsLeftByAKilledRunAreWrittenAgainUnderTheSameNames) {
  SetRuntime("_MOBDATASTATUS", "1");
  SaveCustomer("K1");
  const auto changeFiles = Files("CSDataUp");
  const auto mobFiles = Files("MobData");
  // The run ends before its files were made durable: the rows stay, the files may be lost.
  RemoveFiles("CSDataUp");
  RemoveFiles("MobData");
  CDBAdapter::ReleaseInstance();
  db_ = CDBAdapter::GetInstance();
  db_->Open(home_ + "/VekDB.db");

  EXPECT_EQ(0, VekSync::Resume());
  EXPECT_EQ(changeFiles, Files("CSDataUp"));
  EXPECT_EQ(mobFiles, Files("MobData"));
  // Written again over files that did survive: still the same names, none added.
  EXPECT_EQ(0, VekSync::Resume());
  EXPECT_EQ(changeFiles, Files("CSDataUp"));
  EXPECT_EQ(mobFiles, Files("MobData"));
  VekSync::Sync();
  EXPECT_EQ(0, Rows());
  SaveCustomer("K2");
  // Sync removed the K1 rows, yet the next save takes version 2, because the counter was advanced
  // when K1 was owed.
  EXPECT_EQ("007_CUST_CUST_2.json", Files("CSDataUp").back()) << "no version used twice";
}

TEST_F(OutboxTest, UnwritableFolderKeepsTheRowUntilItCanWrite) {
  BlockChangeFolder();
  SaveCustomer("K1");
  EXPECT_EQ(1, VekSync::Waiting());
  // Only the mobile row was written, so Sync makes it durable and removes it; the change row stays
  // waiting.
  EXPECT_EQ(1, VekSync::Sync()) << "the mobile file, whose folder is writable";
  EXPECT_EQ(1, Rows());
  EXPECT_EQ(1, VekSync::Retry()) << "still blocked";

  UnblockChangeFolder();
  // With the blocking file gone, Retry writes the change row and nothing waits.
  EXPECT_EQ(0, VekSync::Retry());
  EXPECT_EQ((std::vector<std::string>{"007_CUST_CUST_1.json"}), Files("CSDataUp"));
  EXPECT_EQ(1, VekSync::Sync());
  EXPECT_EQ(0, Rows());
}

TEST_F(OutboxTest, RowOfARecordDeletedSinceNeverBlocksTheStart) {
  BlockChangeFolder();
  SaveCustomer("K1");
  // The row now names a customer that no longer exists; Resume writes what the writer writes for a
  // missing record, which here leaves CSDataUp empty.
  Exec("delete from T_Customer where CustCode='K1'");
  UnblockChangeFolder();
  CDBAdapter::ReleaseInstance();
  db_ = CDBAdapter::GetInstance();
  db_->Open(home_ + "/VekDB.db");
  EXPECT_EQ(0, VekSync::Resume());
  EXPECT_TRUE(Files("CSDataUp").empty());
  VekSync::Sync();
  EXPECT_EQ(0, Rows());
}

TEST_F(OutboxTest, BranchMachineCountsInItsOwnCounterAheadOfTheClientFile) {
  SetRuntime("_ISCLIENT", "1");
  SetClientIni("SYSCONFIG", "CLTJSONVER", "41");
  SaveCustomer("K1");
  // With CLTJSONVER at 41 in the client file, the first reserved version is 42, and Sync writes 42
  // back to the client file.
  EXPECT_EQ((std::vector<std::string>{"007_CUST_CUST_42.json"}), Files("CSDataUp"));
  VekSync::Sync();
  EXPECT_EQ("42", CUtil::GetVekClientINIVal("SYSCONFIG", "CLTJSONVER", ""));
}

TEST_F(OutboxTest, UnknownWriterIsRefused) {
  // The writer is checked against the writer table before any row is recorded.
  EXPECT_THROW(VekSync::Owe("MakeNothing", {}), std::invalid_argument);
}

}  // namespace

// Reading a stored list whose element was an array or object once threw out of Resume, so
// one damaged row stopped every other row's file.
TEST_F(OutboxTest, DamagedArgumentsOfOneRowDoNotStopTheOthers) {
  using VekSync::outbox_detail::ArgsOf;
  // Each case pairs a stored text with the arguments ArgsOf must give: array and object elements
  // come back as their JSON text, null as empty text, numbers and booleans as their text, and a
  // non-array or non-JSON text as no arguments.
  struct {
    const char* stored;
    std::vector<std::string> args;
  } cases[] = {{R"(["K1","1"])", {"K1", "1"}},
               {R"([["K1"],{"a":1}])", {R"(["K1"])", R"({"a":1})"}},
               {R"([null,2,true])", {"", "2", "true"}},
               {R"({"a":"K1"})", {}},
               {"not json", {}}};
  for (const auto& c : cases) EXPECT_EQ(c.args, ArgsOf(c.stored)) << c.stored;

  // This row reads as one argument, the text {"a":1}; the K2 row must still be written, so the
  // last file carries K2.
  Exec("insert into S_Outbox(Writer,Args,Stamp) values('MakeCustFile',?,'1')", {R"([{"a":1}])"});
  Exec("insert into S_Outbox(Writer,Args,Stamp) values('MakeCustFile',?,'2')", {R"(["K2"])"});
  EXPECT_EQ(0, VekSync::Resume());
  const auto files = Files("CSDataUp");
  ASSERT_FALSE(files.empty());
  EXPECT_EQ("K2", ReadJson(home_ + "/CSDataUp/" + files.back())["Data"]["CustCode"].asString());
}

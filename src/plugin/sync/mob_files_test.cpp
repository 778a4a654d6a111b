/*
 * Tests the mobile writers on the database and client folder that SyncTest provides. SetUp sets
 * DBVer to 3.1 and adds customer K1. Each test sets run-time values, inserts rows, calls a writer
 * and then inspects S_DataSyncMob, the files under MobData or the log. The local Queued helper
 * counts unsent queue rows for one writer and key.
 */
#include "sync/mob_files.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "sync/sync_test_support.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;
using namespace CVekDataCommon;

namespace {

// Flag=0 restricts the count to unsent rows, the ones that block a second queue row.
int Queued(CDBAdapter* db, const std::string& writer, const std::string& key) {
  return db->ExecForScalarInt(
      "select count(1) from S_DataSyncMob where DataType=? AND BillCode=? AND Flag=0",
      {writer, key});
}

}  // namespace

class MobFileTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    // DBVer is fixed here so every file's envelope can be compared with "3.1".
    SetClientIni("SYSCONFIG", "DBVer", "3.1");
    Exec("insert into T_Customer(CustCode,CustName,CustType) values(?,?,?)", {"K1", "张三", 1});
  }
};

// Queue when the mobile service is on and the server gate is closed, else a file.
TEST_F(MobFileTest, QueueOrFileByServiceAndGate) {
  // Only the exact pair gate not "1" and service "1" queues; the "" gate queues like "0", and an
  // empty service writes a file.
  const struct {
    const char* gate;
    const char* service;
    bool queued;
  } cases[] = {
      {"0", "1", true}, {"", "1", true}, {"1", "1", false}, {"0", "0", false}, {"1", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gate) + "/" + c.service);
    SetRuntime("ISMYSQLSERVER", c.gate);
    SetRuntime("_MOBDATASTATUS", c.service);
    Exec("delete from S_DataSyncMob");
    RemoveFiles("MobData");
    EXPECT_TRUE(MakeMobCustFile("K1"));
    EXPECT_TRUE(MakeMobCustFile("K1"));  // a second change before the agent ran
    // Two calls leave one queue row, since no second row is added while one is unsent, but two
    // files when the changes are not queued.
    EXPECT_EQ(c.queued ? 1 : 0, Queued(db_, "MakeMobCustFile", "K1"));
    EXPECT_EQ(c.queued ? 0u : 2u, Files("MobData").size());
  }
  EXPECT_EQ(0, notices_);  // the host hears only of server files
}

TEST_F(MobFileTest, QueuedDeletionKeepsItsFlag) {
  SetRuntime("ISMYSQLSERVER", "0");
  SetRuntime("_MOBDATASTATUS", "1");
  // bIsDel keeps the deletion as 1, and the queue key is the two ids joined by "|".
  EXPECT_TRUE(MakeMobProdFile("P1", "I1", 1));
  EXPECT_EQ(
      1, db_->ExecForScalarInt("select bIsDel from S_DataSyncMob where DataType=? AND BillCode=?",
                               {"MakeMobProdFile", "P1|I1"}));
}

// Each writer's file: its kind name, the client's DBVer, contents that begin with
// OperateType and carry the record read back.
TEST_F(MobFileTest, EachWriterWritesItsKindAndRecord) {
  Exec("insert into T_Communicate(FileKey,CompanyCode,ComContent) values(?,?,?)",
       {"F2", "K1", "回访"});
  Exec("insert into T_VipMemberScore(FileKey,CompanyCode,ScoreBillCode) values(?,?,?)",
       {"F6", "K1", "XS1"});
  Exec("insert into T_Contact(CompanyCode,CompanyName,ContactName) values(?,?,?)",
       {"K1", "张三", "小李"});
  // The insert generates the contact's ID, so it is read back here; that case's prefix therefore
  // carries no key.
  const std::string contactId = db_->ExecForScalarStr("select ID from T_Contact");
  Exec("insert into T_GlassesHistory(FileKey,BillCode,GlassesInfoType) values(?,?,?)",
       {"F3", "PJ1", 3});
  Exec("insert into T_Prod(ProdID,ProdName) values(?,?)", {"P1", "苹果"});
  Exec("insert into T_ProdItem(ProdID,ProdItemID,SKUVal) values(?,?,?)", {"P1", "I1", "红"});
  Exec("insert into T_ReceiptsMain(RecCode,CompanyCode) values(?,?)", {"SK1", "K1"});
  Exec("insert into T_Receipts(RecCode,AccountName) values(?,?)", {"SK1", "现金"});
  Exec("insert into T_Purchase(BillCode,Remark) values(?,?)", {"JH1", "进货"});
  Exec("insert into T_PurchaseList(PurBillCode,ProdCode,ProdItemID) values(?,?,?)",
       {"JH1", "P1", "I1"});

  // member gives the value to check as a dotted path into contents, such as GlassData.0.BillCode
  // for the first prescription row's BillCode.
  const struct {
    std::function<bool()> write;
    const char* prefix;
    const char* kind;
    const char* member;
    const char* value;
  } cases[] = {
      {[] { return MakeMobCustFile("K1"); }, "CUST_K1_", "客户", "CustName", "张三"},
      {[] { return MakeMobCustComm("F2"); }, "CUST_F2_", "客户沟通", "ComContent", "回访"},
      {[] { return MakeMobVipScore("F6"); }, "CUST_F6_", "客户积分", "ScoreBillCode", "XS1"},
      {[&] { return MakeMobContact(contactId); }, "CUSTCONTACT_", "客户联系人", "ContactName",
       "小李"},
      {[] { return MakeMobCustGlass("F3"); }, "CUSTGLASS_F3_", "配镜", "GlassData.0.BillCode",
       "PJ1"},
      {[] { return MakeMobProdFile("P1", "I1"); }, "PROD_P1I1_", "货品", "ProdItemData.SKUVal",
       "红"},
      {[] { return MakeMobRecFile("SK1"); }, "REC_SK1_", "资金", "BillList.0.AccountName", "现金"},
      {[] { return MakeMobPurFile("JH1"); }, "PUR_JH1_", "进货", "BillData.Remark", "进货"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    RemoveFiles("MobData");
    ASSERT_TRUE(c.write());
    std::string name;  // the record's own file (a purchase also writes its products')
    // rfind at position 0 is a starts-with test; it picks the purchase's own PUR_ file out from
    // its product files.
    for (const std::string& f : Files("MobData"))
      if (f.rfind(c.prefix, 0) == 0) name = f;
    ASSERT_FALSE(name.empty());
    const std::string path = home_ + "/MobData/" + name;
    const std::string text = ReadText(path);
    // The raw text is searched because a parsed Json::Value no longer keeps member order, and
    // OperateType must come first.
    EXPECT_NE(std::string::npos, text.find("\"contents\":{\"OperateType\":\"U\","));
    const Json::Value doc = ReadJson(path);
    EXPECT_EQ(c.kind, doc["datatype"].asString());
    EXPECT_EQ("3.1", doc["DBVer"].asString());
    EXPECT_EQ(Json::Value(c.value), At(doc["contents"], c.member));
    // FromRow writes every column as text, so values inserted as numbers, such as CustType 1, come
    // back as strings.
    EXPECT_TRUE(AllLeavesAreStrings(doc));
  }
}

TEST_F(MobFileTest, SaleAlsoWritesOneFilePerProduct) {
  Exec("insert into T_Sale(BillCode,CompanyCode) values(?,?)", {"XS1", "K1"});
  // I1 appears twice: three bill lines, but only two distinct products.
  for (const char* item : {"I1", "I2", "I1"})
    Exec("insert into T_SaleList(SaleBillCode,SaleCode,SaleItemID) values(?,?,?)",
         {"XS1", "P1", item});
  // No T_ProdItem row is inserted, yet both product files are expected, since only the T_Prod row
  // is required.
  Exec("insert into T_Prod(ProdID,ProdName) values(?,?)", {"P1", "苹果"});
  ASSERT_TRUE(MakeMobSaleFile("XS1"));
  const auto files = Files("MobData");
  ASSERT_EQ(3u, files.size());
  // The indexes assume Files lists names in sorted order, so both PROD_SALEBILL_ files come before
  // SALE_; 19 is the length of "PROD_SALEBILL_P1I1_".
  EXPECT_EQ("PROD_SALEBILL_P1I1_", files[0].substr(0, 19));
  EXPECT_EQ("PROD_SALEBILL_P1I2_", files[1].substr(0, 19));
  EXPECT_EQ("SALE_XS1_", files[2].substr(0, 9));
  const Json::Value sale = ReadJson(home_ + "/MobData/" + files[2]);
  EXPECT_EQ("销售", sale["datatype"].asString());
  EXPECT_EQ(3u, sale["contents"]["BillList"].size());
  EXPECT_EQ("货品", ReadJson(home_ + "/MobData/" + files[0])["datatype"].asString());
}

TEST_F(MobFileTest, DeletionCarriesTheKeyOnly) {
  ASSERT_TRUE(MakeMobCustFile("K1", 1));
  // The exact text shows a deletion holds only OperateType and the key, in that order.
  const std::string text = ReadText(home_ + "/MobData/" + Files("MobData").at(0));
  EXPECT_NE(std::string::npos,
            text.find("\"contents\":{\"OperateType\":\"D\",\"CustCode\":\"K1\"}"));
}

TEST_F(MobFileTest, MissingRecordWritesNothing) {
  ClearLog();
  // Neither record exists. Each writer logs the empty-contents line once, and the sale writes no
  // product files because its lines are never read.
  EXPECT_FALSE(MakeMobCustFile("none"));
  EXPECT_FALSE(MakeMobSaleFile("none"));
  EXPECT_EQ(2, LogCount("MakeMobJsonData contents IS NULL"));
  EXPECT_TRUE(Files("MobData").empty());
}

TEST_F(MobFileTest, WriteOutcomeIsLogged) {
  ClearLog();
  ASSERT_TRUE(MakeMobCustFile("K1"));
  EXPECT_EQ(1, LogCount("MakeMobJsonData OK "));
  RemoveFiles("MobData");
  // A plain file in the folder's place makes the folder check fail, the path that logs the folder
  // error and returns false.
  fs::remove(home_ + "/MobData");
  std::ofstream(home_ + "/MobData") << "not a folder";
  EXPECT_FALSE(MakeMobCustFile("K1"));
  EXPECT_EQ(1, LogCount("Open MobDB Err,Cann't Create MobData Dir"));
}

TEST_F(MobFileTest, KeyCannotLeaveTheFolder) {
  // A customer code with ".." and "/" parts checks that the file stays directly inside MobData and
  // that no .json lands in the client folder itself.
  Exec("insert into T_Customer(CustCode,CustName,CustType) values(?,?,?)",
       {"../../evil", "坏人", 1});
  ASSERT_TRUE(MakeMobCustFile("../../evil"));
  const auto files = Files("MobData");
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(std::string::npos, files[0].find('/'));
  for (const auto& e : fs::directory_iterator(home_))
    EXPECT_NE(".json", e.path().extension().string()) << e.path();
}

// Card operations not yet uploaded: empty (or zero) UpdateDate, never a customer's default
// card, at most VIPCARDOPTCOUNT of them.
TEST_F(MobFileTest, CardOperationBatch) {
  SetRuntime("APPACCOUNT", "shop01");
  // O1 to O3 cover the three not-uploaded forms (empty, all-zero and NULL UpdateDate); O4 and O5
  // must be left out.
  const struct {
    const char* opt;
    const char* card;
    const char* updated;
  } ops[] = {{"O1", "N1", ""},
             {"O2", "N1", "0000-00-00 00:00:00"},
             {"O3", "N2", nullptr},
             {"O4", "N2", "2024-03-01 10:00:00"},  // uploaded
             {"O5", "K1", ""}};                    // the default card (CardNo = CustCode)
  for (const auto& o : ops)
    Exec("insert into T_VipCardOptList(OptID,CardNo,CustCode,UpdateDate) values(?,?,?,?)",
         {o.opt, o.card, "K1", o.updated ? DbValue(o.updated) : DbValue()});

  std::string text;
  EXPECT_EQ(3, MakeVipOptBatchData(text));
  Json::Value doc;
  ASSERT_TRUE(CJsonHelper::ParseJsonData(text, doc));
  // jsoncpp returns member names sorted, which here matches the order of the rows.
  EXPECT_EQ((std::vector<std::string>{"N1-O1", "N1-O2", "N2-O3"}),
            doc["contents"].getMemberNames());
  EXPECT_EQ("shop01", doc["userName"].asString());
  EXPECT_EQ("007", doc["ClientNo"].asString());
  EXPECT_EQ("O3", doc["contents"]["N2-O3"]["OptID"].asString());

  // A limit of 2 cuts the batch short; -1 falls back to 1000, so all three come back.
  SetClientIni("SYSCONFIG", "VIPCARDOPTCOUNT", "2");
  EXPECT_EQ(2, MakeVipOptBatchData(text));
  SetClientIni("SYSCONFIG", "VIPCARDOPTCOUNT", "-1");  // never "no limit"
  EXPECT_EQ(3, MakeVipOptBatchData(text));
}

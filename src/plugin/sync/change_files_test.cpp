/*
 * Checks the change-file writers against the scratch database and home folder that the SyncTest
 * fixture provides. Each case first inserts the rows a save would have committed, then calls one
 * writer and inspects what appeared in CSDataUp. Cases() pairs every writer with its expected
 * file-name stem, AUD, DataKey and some Data members, and one table-driven test walks through all
 * of them. The other tests cover deletions, column text, fittings with several rows, the two
 * version counters, the server gate, failure logging, field-change checks and file-name
 * sanitising. Tests read notices_ as the number of announcements made through the change-file
 * notifier.
 */
#include "sync/change_files.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "data/settings.h"
#include "sync/sync_test_support.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;
using namespace CVekDataCommon;

namespace {

// One committed row: an insert whose ? placeholders are bound in order to values. The values mix
// text, integers, reals and null, so the writers' conversion of each kind to text gets exercised.
struct Row {
  std::string sql;
  DbParams values;
};

// One writer and the single file it must produce. Rows are never deleted between cases, so a case
// may rely on rows that an earlier case inserted.
struct WriterCase {
  const char* name;
  std::vector<Row> rows;  // what the saver committed
  // Runs the writer. It must return true, or the whole table-driven test stops at the assertion.
  std::function<bool()> write;
  const char* stem;  // "<order name>_<data type>"
  // "U" for a write, "D" for a deletion, and for MONTHBAL the operate type followed by the data
  // type.
  const char* aud;
  const char* dataKey;                                    // "" for a generated key
  std::vector<std::pair<const char*, const char*>> data;  // member path in Data -> text
};

// Order matters because rows accumulate. VipCardUpdate inserts nothing and finds card N1 through
// the row the VipCard case inserted, and VipCardExtend reuses that card number. Most other cases
// carry their own rows, and deletion cases carry none because they need no record.
std::vector<WriterCase> Cases() {
  // CardType 1024 and LeaveAmount 12.5 are bound as numbers. The case expects the texts "1024" and
  // "12.5" back, so numeric columns must reach Data as strings.
  const Row card{
      "insert into T_VipCard(CardID,CardNo,CustCode,CardType,LeaveAmount) "
      "values(?,?,?,?,?)",
      {"C1", "N1", "K1", 1024, 12.5}};
  // Stems show where the order name differs from the data type: ACUSTTYPE, ZRECBILL, BPROD,
  // ASERCARD, ASERITEM, and ABASEDATA for a base-data deletion against BASEDATA for its update. A
  // sale is SALEBILL when written and SALE when deleted, and a receipt is RECBILL against REC. In
  // the Sale case, ShowUnitName "箱" is expected because line SaleShowUnitCode U2 matches the
  // T_Unit row. A non-empty dataKey such as "XL|14" or "P1|I1" is a key the writer composes
  // itself.
  return {
      {"VipCard",
       {card},
       [] { return MakeVipCardFile("C1"); },
       "WEBVIPCARDINFO_WEBVIPCARDINFO",
       "U",
       "",
       {{"CardNo", "N1"}, {"CardType", "1024"}, {"LeaveAmount", "12.5"}}},
      {"VipCardUpdate",
       {},
       [] { return MakeVipCardUpdateFile("N1"); },
       "WEBVIPCARDUPDATE_WEBVIPCARDUPDATE",
       "U",
       "",
       {{"CardID", "C1"}}},
      {"VipCardExtend",
       {},
       [] {
         // Extension pairs are plain text. Level "2" must appear as Data.CardExtend.Level, inside
         // a nested object, not as a top-level member.
         return MakeVipCardExtendFile("N1", {{"Level", "2"}});
       },
       "WEBVIPCARDEXTEND_WEBVIPCARDEXTEND",
       "U",
       "",
       {{"CardNo", "N1"}, {"CardExtend.Level", "2"}}},
      {"VipOpt",
       {{"insert into T_VipCardOptList(OptID,CardNo,CustCode,OptType) values(?,?,?,?)",
         {"O1", "N1", "K1", 2}}},
       [] { return MakeVipOptLstFile("O1"); },
       "WEBVIPCARDOPTLIST_WEBVIPCARDOPTLIST",
       "U",
       "",
       {{"OptType", "2"}, {"CardNo", "N1"}}},
      {"Score",
       {{"insert into T_VipMemberScore(FileKey,CompanyCode,ScoreBillCode) values(?,?,?)",
         {"F1", "K1", "XS1"}}},
       [] { return MakeScoreFile("F1"); },
       "MEMSCORE_MEMSCORE",
       "U",
       "",
       {{"ScoreBillCode", "XS1"}}},
      {"Cust",
       {{"insert into T_Customer(CustCode,CustName,CustType,Tel) values(?,?,?,?)",
         {"K1", "张三", 1, "0571"}},
        {"insert into T_CustomerPriceSet(CompanyCode,CompanyName,PriceSet) values(?,?,?)",
         {"K1", "张三", 2}},
        {"insert into T_CustData(CustID,DataName,DataVal) values(?,?,?)", {"K1", "身高", "180"}},
        {"insert into T_Contact(CompanyCode,CompanyName,ContactName) values(?,?,?)",
         {"K1", "张三", "小李"}}},
       [] { return MakeCustFile("K1"); },
       "CUST_CUST",
       "U",
       "",
       {{"CustName", "张三"},
        {"CustType", "1"},
        {"CustPriceSet.0.PriceSet", "2"},
        {"CustData.0.DataVal", "180"},
        {"ContactData.0.ContactName", "小李"}}},
      {"DelCust",
       {},
       [] { return MakeDelCustFile("K9"); },
       "CUST_CUST",
       "D",
       "",
       {{"CustCode", "K9"}}},
      {"CustType",
       {{"insert into T_VipLevelSet(LevelName,LevelType) values(?,?)", {"金卡", 1}}},
       [] { return MakeCustTypeFile("金卡"); },
       "ACUSTTYPE_CUSTTYPE",
       "U",
       "金卡",
       {{"LevelName", "金卡"}}},
      {"BaseData",
       {{"insert into T_BaseData(BaseName,BaseType,BaseTypeName) values(?,?,?)",
         {"XL", 14, "尺码"}}},
       [] { return MakeBaseData("XL", "14"); },
       "BASEDATA_BASEDATA",
       "U",
       "XL|14",
       {{"BaseTypeName", "尺码"}}},
      {"DelBaseData",
       {},
       [] { return MakeDelBaseData("XL", "14"); },
       "ABASEDATA_BASEDATA",
       "D",
       "XL|14",
       {{"BaseName", "XL"}, {"BaseType", "14"}}},
      {"Contact",
       {{"insert into T_Contact(CompanyCode,CompanyName,ContactName,ContactPhone) "
         "values(?,?,?,?)",
         {"K2", "李四", "老王", "139"}}},
       [] { return MakeCustContactFile("K2", "老王"); },
       "CUSTCONTACT_CUSTCONTACT",
       "U",
       "K2|老王",
       {{"ContactPhone", "139"}}},
      {"Comm",
       {{"insert into T_Communicate(FileKey,CompanyCode,ComContent) values(?,?,?)",
         {"F2", "K1", "回访"}}},
       [] { return MakeCustCommFile("F2"); },
       "CUSTCOMM_CUSTCOMM",
       "U",
       "",
       {{"ComContent", "回访"}}},
      {"Glass",
       {{"insert into T_GlassesHistory(FileKey,BillCode,GlassesInfoType,GlassesInfo) "
         "values(?,?,?,?)",
         {"F3", "PJ1", 3, "{\"球镜\":\"-1.25\"}"}}},
       [] { return MakeCustGlass("F3"); },
       "GLASS_GLASS",
       "U",
       "",
       {{"GlassesInfo", "{\"球镜\":\"-1.25\"}"}}},
      {"Sale",
       {{"insert into T_Sale(BillCode,CompanyCode,BillAmount) values(?,?,?)", {"XS1", "K1", 100.5}},
        {"insert into T_Unit(UnitID,UnitName) values(?,?)", {"U2", "箱"}},
        {"insert into T_SaleList(SaleBillCode,SaleCode,SaleItemID,SaleShowUnitCode) "
         "values(?,?,?,?)",
         {"XS1", "P1", "I1", "U2"}},
        {"insert into T_BillExtend(BillID,Text1) values(?,?)", {"XS1", "张三"}},
        {"insert into T_BillListExtend(BillListExID,BillID,BillItemID,SKUVal0) values(?,?,?,?)",
         {"BL1", "XS1", 1, "红"}},
        {"insert into T_Receipts(RecCode,BillCode,AccountName,RecAmount,AccountID,BalanceAmount)"
         " values(?,?,?,?,?,?)",
         {"SK3", "XS1", "现金", 100, 1, 0}},
        {"insert into T_SaleTable(TableNo,BillCode) values(?,?)", {"A1", "XS1"}}},
       [] { return MakeSaleFile("XS1", true); },
       "SALEBILL_SALEBILL",
       "U",
       "",
       {{"BillData.BillAmount", "100.5"},
        {"BillList.0.ShowUnitName", "箱"},
        {"BillExtend.Text.0.FieldKey", "Text1"},
        {"BillExtend.Text.0.Value", "张三"},
        {"BillExtend.Text.6.FieldKey", "ExRate"},  // the currency closes a sale bill's texts
        {"BillListExtend.0.SKUVal0", "红"},
        {"RecData.0.AccountName", "现金"},
        {"RecData.0.AccountID", "1"},
        {"SaleTable.TableNo", "A1"},
        {"IsNew", "1"}}},
      {"DelSale",
       {},
       [] { return MakeDelSaleFile("XS1"); },
       "SALE_SALE",
       "D",
       "",
       {{"BillCode", "XS1"}}},
      {"SaleOrder",
       {{"insert into T_SaleOrderMain(BillCode,CompanyCode) values(?,?)", {"XD1", "K1"}},
        {"insert into T_SaleOrderItem(BillCode,ProdID,ProdItemID) values(?,?,?)",
         {"XD1", "P1", "I1"}}},
       [] { return MakeSaleOrderFile("XD1"); },
       "SALEORDER_SALEORDER",
       "U",
       "",
       {{"BillData.BillCode", "XD1"}, {"BillList.0.ProdItemID", "I1"}}},
      {"DelSaleOrder",
       {},
       [] { return MakeDelSaleOrderFile("XD1"); },
       "SALEORDER_SALEORDER",
       "D",
       "",
       {{"BillCode", "XD1"}}},
      {"SaleOrderClosed",
       {},
       [] { return MakeSaleOrderCloseFile("FK1"); },
       "SALEORDERCLOSED_SALEORDERCLOSED",
       "U",
       "",
       {{"FileKey", "FK1"}}},
      {"SaleOffer",
       {{"insert into T_SaleOfferMain(BillCode,CompanyCode,SaleID) values(?,?,?)",
         {"BJ1", "K1", 1}},
        {"insert into T_SaleOfferItem(BillCode,ProdID,SaleID) values(?,?,?)", {"BJ1", "P1", 1}}},
       [] { return MakeSaleOfferFile("BJ1"); },
       "SALEOFFER_SALEOFFER",
       "U",
       "",
       {{"BillList.0.ProdID", "P1"}}},
      {"DelSaleOffer",
       {},
       [] { return MakeDelSaleOfferFile("BJ1"); },
       "SALEOFFER_SALEOFFER",
       "D",
       "",
       {{"BillCode", "BJ1"}}},
      {"BizStatus",
       {},
       [] { return MakeBizStatusFile("XS1", "已审核", 1); },
       "BizStatus_BizStatus",
       "U",
       "XS1|已审核|1",
       {{"BillCode", "XS1"}, {"BizStatus", "已审核"}, {"IsSale", "1"}}},
      {"Rec",
       {{"insert into T_ReceiptsMain(RecCode,CompanyCode,RecAmount) values(?,?,?)",
         {"SK9", "K1", 80}},
        {"insert into T_Receipts(RecCode,BillCode,AccountName) values(?,?,?)",
         {"SK9", "XS9", "微信"}}},
       [] { return MakeRecFile("SK9"); },
       "ZRECBILL_RECBILL",
       "U",
       "",
       {{"BillData.RecCode", "SK9"}, {"BillList.0.AccountName", "微信"}}},
      {"DelRec",
       {},
       [] { return MakeDelRecFile("SK9"); },
       "REC_REC",
       "D",
       "",
       {{"BillCode", "SK9"}}},
      {"Prod",
       {{"insert into T_Prod(ProdID,ProdName) values(?,?)", {"P1", "苹果"}},
        {"insert into T_Prod(ProdID,ProdName) values(?,?)", {"P2", "纸盒"}},
        {"insert into T_ProdItem(ProdID,ProdItemID,SKUVal) values(?,?,?)", {"P1", "I1", "红"}},
        {"insert into T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) "
         "values(?,?,?,?,?)",
         {"P1", "I1", "P2", "", 2}},
        {"insert into T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate) values(?,?,?,?)",
         {"P1", "U1", "U2", 10}}},
       [] { return MakeProdFile("P1", "I1"); },
       "BPROD_PROD",
       "U",
       "P1|I1",
       {{"ProdData.ProdName", "苹果"},
        {"ProdItemData.SKUVal", "红"},
        {"BOMList.0.ProdName", "纸盒"},
        {"BOMList.0.RelProdID", "P2"},
        {"MultiUnitPrice.0.MuUnitID", "U2"}}},
      {"ProdIMEI",
       {{"insert into T_ProdIMEI(FileKey,IMEINO,ProdID) values(?,?,?)", {"F4", "860001", "P1"}}},
       [] { return MakeProdIMEIFile("F4"); },
       "PRODIMEI_PRODIMEI",
       "U",
       "",
       {{"IMEINO", "860001"}}},
      {"PriceGroup",
       {{"insert into T_ProdPriceGroupRel(PriceGroupName,ProdID,ProdItemID) values(?,?,?)",
         {"VIP", "P1", "I1"}}},
       [] { return MakePriceGroup("VIP", "P1", "I1"); },
       "PRICEGROUP_PRICEGROUP",
       "U",
       "VIP|P1|I1",
       {{"PriceGroupName", "VIP"}}},
      {"Repair",
       {{"insert into T_ProdRepBill(FileKey,RepBillCode,IMEINO) values(?,?,?)",
         {"F5", "WX1", "860001"}}},
       [] { return MakeRepairBillFile("F5"); },
       "REPAIRBILL_REPAIRBILL",
       "U",
       "",
       {{"RepBillCode", "WX1"}}},
      {"DelRepair",
       {},
       [] { return MakeDelRepairBillFile("F5"); },
       "REPAIRBILL_REPAIRBILL",
       "D",
       "",
       {{"FileKey", "F5"}}},
      {"SerCard",
       {{"insert into T_CustSerCard(CSCID,CustID,BillCode,TotalTime) values(?,?,?,?)",
         {"S1", "K1", "KK1", 10}},
        {"insert into T_Receipts(RecCode,BillCode,AccountName) values(?,?,?)",
         {"SK4", "KK1", "银行卡"}}},
       [] { return MakeCustCard("S1"); },
       "ASERCARD_SERCARD",
       "U",
       "",
       {{"TotalTime", "10"}, {"AccountName", "银行卡"}}},
      {"DelSerCard",
       {},
       [] { return MakeCustCardDel("7"); },
       "ASERCARD_SERCARD",
       "D",
       "",
       {{"ID", "7"}}},
      {"SerItem",
       {{"insert into T_Services(ServiceID,ServiceName) values(?,?)", {"SV1", "洗牙"}}},
       [] { return MakeSerItemFile("SV1"); },
       "ASERITEM_SERITEM",
       "U",
       "",
       {{"ServiceName", "洗牙"}}},
      {"DelSerItem",
       {},
       [] { return MakeDelSerItemFile("8"); },
       "ASERITEM_SERITEM",
       "D",
       "",
       {{"ID", "8"}}},
      {"SerRecord",
       {{"insert into T_CSRecords(CSRecordID,CustID,BillCode) values(?,?,?)", {"R1", "K1", "HL1"}},
        {"insert into T_Receipts(RecCode,BillCode,AccountName) values(?,?,?)",
         {"SK5", "HL1", "现金"}}},
       [] { return MakeSerRecordFile("R1"); },
       "SERRECORD_SERRECORD",
       "U",
       "",
       {{"CustID", "K1"}, {"AccountName", "现金"}}},
      {"DelSerRecord",
       {},
       [] { return MakeDelSerRecordFile("9"); },
       "SERRECORD_SERRECORD",
       "D",
       "",
       {{"ID", "9"}}},
      {"MonthBal",
       {{"insert into T_MonthBalance(BalID,BalDate,BillType,SaleAmount) values(?,?,?,?)",
         {"B1", "2024-03-05 10:00:00", 1, 500}},
        {"insert into T_MonthBalanceAmount(BalID,BalDate,UserName) values(?,?,?)",
         {"B1", "2024-03-05 10:00:00", "admin"}}},
       [] { return MakeMonthBalFile(0, "2024-03-05 10:00:00", 1); },
       "MONTHBAL_MONTHBAL",
       "0MONTHBAL",
       "",
       {{"OperateType", "0"},
        {"BalDate", "2024-03-05 10:00:00"},
        {"BillType", "1"},
        {"MonthBalance.BalID", "B1"},
        {"BalAmt.0.UserName", "admin"}}},
      {"SysSet",
       {},
       [] { return MakeSysSettingDataFile(1, "SALEMODE", "2"); },
       "SYSSET_SYSSET",
       "U",
       "1|SALEMODE|2",
       {{"SetRoot", "1"}, {"SetType", "SALEMODE"}, {"SetVal", "2"}}},
      {"FieldChange",
       {},
       [] { return MakeUpdateTableFieldFile("T_VipCard", "CardNo", "N2", "CardID", "C1", 1); },
       "UPDATETABLEFIELD_UPDATETABLEFIELD",
       "U",
       "",
       {{"Field", "CardNo"},
        {"FieldVal", "N2"},
        {"Table", "T_VipCard"},
        {"Key", "CardID"},
        {"KeyVal", "C1"},
        {"UseIn", "1"}}},
  };
}

}  // namespace

// Each writer, given the record a save committed, writes one file with the envelope and
// its record, every value a string, and announces it once.
TEST_F(SyncTest, EveryWriterWritesItsRecordInTheEnvelope) {
  // Each iteration resets only the folder and the notice count, never the database, so each case
  // sees only the file its own writer produced.
  for (const WriterCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (const Row& r : c.rows) Exec(r.sql, r.values);
    // Clears the files of earlier cases so that the single-file check below counts only this
    // writer's output.
    RemoveFiles("CSDataUp");
    notices_ = 0;

    // An ASSERT inside the loop returns from the test, so one failing writer also skips every
    // later case; SCOPED_TRACE names the failing case.
    ASSERT_TRUE(c.write());
    const auto files = Files("CSDataUp");
    // Exactly one file is allowed. A writer that split its record, or wrote nothing, fails here.
    ASSERT_EQ(1u, files.size());
    // Names start with the fixture's machine number 007, then the stem, then an underscore before
    // the version. The version itself is not checked because the counter keeps growing across
    // cases.
    const std::string prefix = std::string("007_") + c.stem + "_";
    EXPECT_EQ(prefix, files[0].substr(0, prefix.size()));
    EXPECT_EQ(".json", files[0].substr(files[0].size() - 5));
    // Each written file must be announced once; a missing notice or a duplicate changes the count.
    EXPECT_EQ(1, notices_);

    const std::string path = home_ + "/CSDataUp/" + files[0];
    // The raw text is read so that member order and compactness can be checked; parsing into
    // Json::Value does not keep member order.
    const std::string text = ReadText(path);
    // Envelope members in their order, compact.
    const std::string head = std::string("{\"CLTDBVER\":\"25\",\"DataType\":\"");
    // The document must open with CLTDBVER "25" and then DataType, with no whitespace. The find()
    // comparisons that follow fix the order ClientNo, AUD, DataKey, Data.
    EXPECT_EQ(head, text.substr(0, head.size()));
    EXPECT_LT(text.find("\"ClientNo\":\"007\""), text.find("\"AUD\":"));
    EXPECT_LT(text.find("\"AUD\":"), text.find("\"DataKey\":"));
    EXPECT_LT(text.find("\"DataKey\":"), text.find("\"Data\":"));
    // No newline anywhere means the writer emits compact JSON on one line.
    EXPECT_EQ(std::string::npos, text.find('\n'));

    const Json::Value doc = ReadJson(path);
    EXPECT_EQ(c.aud, doc["AUD"].asString());
    // An empty expected key means the writer generated one; only its nine-character "_DATAKEY_"
    // prefix is stable.
    if (*c.dataKey)
      EXPECT_EQ(c.dataKey, doc["DataKey"].asString());
    else
      EXPECT_EQ("_DATAKEY_", doc["DataKey"].asString().substr(0, 9));
    // Checks every leaf of the whole document, envelope included, not just Data.
    EXPECT_TRUE(AllLeavesAreStrings(doc));
    // At follows dotted paths, with numeric parts indexing arrays, so "BillList.0.ShowUnitName"
    // reads the first line. Comparing with Json::Value(value) makes a number 2 fail where the
    // string "2" is expected.
    for (const auto& [member, value] : c.data)
      EXPECT_EQ(Json::Value(value), At(doc["Data"], member)) << member;
  }
}

// A deletion needs no record: no row is inserted, and Data must hold CustCode and nothing else.
TEST_F(SyncTest, DeletionCarriesOnlyTheKey) {
  ASSERT_TRUE(MakeDelCustFile("K1"));
  const Json::Value data = ReadJson(home_ + "/CSDataUp/" + Files("CSDataUp").at(0))["Data"];
  EXPECT_EQ(std::vector<std::string>{"CustCode"}, data.getMemberNames());
}

// LeaveAmount 1234.56 is compared with the database's own cast to text, so the test follows
// whatever text the database produces for that real value. Remark is bound as null and must arrive
// as an empty string.
TEST_F(SyncTest, ColumnsArriveAsTheTextTheDatabaseHolds) {
  Exec("insert into T_VipCard(CardID,CardNo,LeaveAmount,CardType,Remark) values(?,?,?,?,?)",
       {"C1", "N1", 1234.56, 1024, nullptr});
  ASSERT_TRUE(MakeVipCardFile("C1"));
  const Json::Value data = ReadJson(home_ + "/CSDataUp/" + Files("CSDataUp").at(0))["Data"];
  EXPECT_EQ(db_->ExecForScalarStr("select cast(LeaveAmount as text) from T_VipCard"),
            data["LeaveAmount"].asString());
  EXPECT_EQ(Json::Value("1024"), data["CardType"]);
  EXPECT_EQ(Json::Value(""), data["Remark"]);  // NULL
  // One member per column of the table, named as the schema names it.
  CDbQuery q = db_->ExecQuery("select * from T_VipCard");
  // Data has exactly one member per column of T_VipCard, under the schema's column name, so
  // columns outside the insert still appear.
  ASSERT_EQ(static_cast<size_t>(q.numFields()), data.size());
  for (int i = 0; i < q.numFields(); ++i) EXPECT_TRUE(data.isMember(q.fieldName(i)));
}

// Three rows share FileKey F3, one for each GlassesInfoType. The writer must produce three files
// and three notices, not one merged file.
TEST_F(SyncTest, FittingWithSeveralSectionsGivesOneFilePerRow) {
  for (int type : {1, 2, 3})
    Exec("insert into T_GlassesHistory(FileKey,BillCode,GlassesInfoType) values(?,?,?)",
         {"F3", "PJ1", type});
  ASSERT_TRUE(MakeCustGlass("F3"));
  EXPECT_EQ(3u, Files("CSDataUp").size());
  EXPECT_EQ(3, notices_);
}

// Server machine: JSONVER of the database, mirrored into the client file.
TEST_F(SyncTest, ServerVersionFollowsTheDatabaseSetting) {
  // JSONVER starts at 41, and each write advances it before naming, so the files get 42 and 43.
  // The database and the client file both end at 43, while CLTJSONVER stays empty.
  CVekDataCommon::SetSysSetting(*db_, "JSONVER", "41", "");
  ASSERT_TRUE(MakeDelCustFile("K1"));
  ASSERT_TRUE(MakeDelCustFile("K2"));
  EXPECT_EQ((std::vector<std::string>{"007_CUST_CUST_42.json", "007_CUST_CUST_43.json"}),
            Files("CSDataUp"));
  EXPECT_EQ("43", CVekDataCommon::GetSysSetting(*db_, "JSONVER", "0", 1));
  EXPECT_EQ("43", CUtil::GetVekClientINIVal("SYSCONFIG", "JSONVER", ""));
  EXPECT_EQ("", CUtil::GetVekClientINIVal("SYSCONFIG", "CLTJSONVER", ""));
}

// Client machine: CLTJSONVER of the client file; product types and units always "0".
TEST_F(SyncTest, ClientVersionFollowsTheClientFile) {
  // On a client machine the CUST files count 1, 2, 3 in CLTJSONVER. APRODTYPE and APRODUNIT files
  // stay at 0 without advancing it, so K3, written after them, gets 3 and not 5. Files lists names
  // in sorted order, not write order.
  SetRuntime("_ISCLIENT", "1");
  ASSERT_TRUE(MakeDelCustFile("K1"));
  ASSERT_TRUE(MakeDelCustFile("K2"));
  // The fail text is only logged when no file could be written; here both writes succeed.
  ASSERT_TRUE(VekSync::WriteChangeFile("PRODTYPE", "APRODTYPE", "U", "T1",
                                       OrderedJson().Text("ProdTypeID", "T1"), "WRITE DATA ERROE"));
  ASSERT_TRUE(VekSync::WriteChangeFile("UNIT", "APRODUNIT", "U", "U1",
                                       OrderedJson().Text("UnitID", "U1"), "WRITE DATA ERROE"));
  ASSERT_TRUE(MakeDelCustFile("K3"));
  EXPECT_EQ((std::vector<std::string>{"007_APRODTYPE_PRODTYPE_0.json", "007_APRODUNIT_UNIT_0.json",
                                      "007_CUST_CUST_1.json", "007_CUST_CUST_2.json",
                                      "007_CUST_CUST_3.json"}),
            Files("CSDataUp"));
  EXPECT_EQ("3", CUtil::GetVekClientINIVal("SYSCONFIG", "CLTJSONVER", ""));
  // A client never touches the database counter.
  EXPECT_EQ("", CVekDataCommon::GetSysSetting(*db_, "JSONVER", "", 1));
}

// Both "0" and an empty value close the gate. The writers still return true, even MakeCustFile,
// whose record exists, yet no file, notice or version is produced.
TEST_F(SyncTest, NothingIsWrittenWhileTheServerGateIsClosed) {
  Exec("insert into T_Customer(CustCode,CustName,CustType) values(?,?,?)", {"K1", "张三", 1});
  for (const char* gate : {"0", ""}) {
    SetRuntime("ISMYSQLSERVER", gate);
    EXPECT_TRUE(MakeCustFile("K1"));
    EXPECT_TRUE(MakeDelCustFile("K1"));
    EXPECT_TRUE(MakeSysSettingDataFile(1, "A", "B"));
  }
  EXPECT_TRUE(Files("CSDataUp").empty());
  EXPECT_EQ(0, notices_);
  EXPECT_EQ("", CVekDataCommon::GetSysSetting(*db_, "JSONVER", "", 1));
}

// Each writer whose record is absent logs its own message. ClearLog before each call makes the
// count of 1 belong to that writer alone.
TEST_F(SyncTest, MissingRecordIsLoggedAndFails) {
  const struct {
    std::function<bool()> write;
    const char* log;
  } cases[] = {
      {[] { return MakeVipCardFile("none"); }, "找不到数据！"},
      {[] { return MakeScoreFile("none"); }, "找不到积分数据！"},
      {[] { return MakeCustFile("none"); }, "找不到数据！"},
      {[] { return MakeCustTypeFile("none"); }, "找不到客户类别！"},
      {[] { return MakeBaseData("none", "14"); }, "基础资料！"},
      {[] { return MakeCustGlass("none"); }, "找不到数据！"},
      {[] { return MakeSaleFile("none", false); }, "找不到单据！"},
      {[] { return MakeSaleOrderFile("none"); }, "找不到单据！"},
      {[] { return MakeSaleOfferFile("none"); }, "找不到单据！"},
      {[] { return MakeRecFile("none"); }, "找不到单据！"},
      {[] { return MakeProdFile("none", ""); }, "找不到数据！"},
      {[] { return MakeRepairBillFile("none"); }, "T_ProdRepBill FileKey NOT EXISTS！"},
      {[] { return MakeSerItemFile("none"); }, "找不到服务项目单位！"},
      {[] { return MakeSerRecordFile("none"); }, "找不到服务项目记录！"},
      {[] { return MakeCustCard("none"); }, "找不到服务项目记录！"},
      {[] { return MakeMonthBalFile(0, "2024-01-01 00:00:00", 1); }, "找不到数据！"},
  };
  // After all failures, the folder and notice count stay empty. A MONTHBAL unlock for the same
  // missing date still succeeds, since an unlock does not need the settlement row.
  for (const auto& c : cases) {
    ClearLog();
    EXPECT_FALSE(c.write()) << c.log;
    EXPECT_EQ(1, LogCount(c.log)) << c.log;
  }
  EXPECT_TRUE(Files("CSDataUp").empty());
  EXPECT_EQ(0, notices_);
  // An unlock describes a settlement that no longer exists.
  EXPECT_TRUE(MakeMonthBalFile(1, "2024-01-01 00:00:00", 1));
}

// A regular file at the CSDataUp path stops the folder from being made, so every writer fails
// after finding its record. Each writer logs its own fail text exactly once.
TEST_F(SyncTest, FailedWriteIsLoggedAndFails) {
  Exec("insert into T_Customer(CustCode,CustName,CustType) values(?,?,?)", {"K1", "张三", 1});
  Exec("insert into T_Sale(BillCode) values(?)", {"XS1"});
  // Writes text to a plain file named CSDataUp so that the folder cannot be created at that path.
  std::ofstream(home_ + "/CSDataUp") << "not a folder";
  EXPECT_FALSE(MakeCustFile("K1"));
  EXPECT_EQ(1, LogCount("WRITE C DATA ERROE"));
  EXPECT_FALSE(MakeSaleFile("XS1", false));
  EXPECT_EQ(1, LogCount("WRITE C DATA ERROR"));
  EXPECT_FALSE(MakeSaleOrderCloseFile("FK"));
  EXPECT_EQ(1, LogCount("WRITE DATA ERROE"));
  EXPECT_FALSE(MakeDelCustFile("K1"));
  EXPECT_EQ(1, LogCount("MakeDelCustFile ERROR  "));
  // No notice is sent for a file that was never written, and JSONVER stays unset because an empty
  // path spends no version.
  EXPECT_EQ(0, notices_);
  // No version was spent on files that were never written.
  EXPECT_EQ("", CVekDataCommon::GetSysSetting(*db_, "JSONVER", "", 1));
}

// The alias nStatus is accepted on T_VipCard, and a lower-case table name still matches. A field
// carrying extra text, an unknown table, an unknown key column, and nStatus on a table without
// that alias are all refused, so only two files appear.
TEST_F(SyncTest, FieldChangeNamesOnlyRealColumns) {
  EXPECT_TRUE(MakeUpdateTableFieldFile("T_VipCard", "nStatus", "3", "CardID", "C1", 0));
  EXPECT_TRUE(MakeUpdateTableFieldFile("t_vipcardoptlist", "CardNo", "N2", "CardID", "C1", 1));
  EXPECT_FALSE(MakeUpdateTableFieldFile("T_VipCard", "CardNo;drop", "x", "CardID", "C1", 1));
  EXPECT_FALSE(MakeUpdateTableFieldFile("T_Nothing", "CardNo", "x", "CardID", "C1", 1));
  EXPECT_FALSE(MakeUpdateTableFieldFile("T_VipCard", "CardNo", "x", "Nothing", "C1", 1));
  EXPECT_FALSE(MakeUpdateTableFieldFile("T_Customer", "nStatus", "x", "CustCode", "K1", 1));
  EXPECT_EQ(2u, Files("CSDataUp").size());
}

// Machine numbers containing path parts and a customer code climbing several levels must still
// yield a plain name inside CSDataUp: no '/' and no leading '.'.
TEST_F(SyncTest, MachineNumberCannotLeaveTheFolder) {
  for (const char* machine : {"../x", "../../x", "/tmp/x", "a/../../b"}) {
    SetRuntime("MACHNO", machine);
    RemoveFiles("CSDataUp");
    ASSERT_TRUE(MakeDelCustFile("../../../etc/passwd")) << machine;
    const auto files = Files("CSDataUp");
    ASSERT_EQ(1u, files.size()) << machine;
    EXPECT_EQ(std::string::npos, files[0].find('/'));
    EXPECT_NE('.', files[0][0]);
  }
  // Nothing landed beside the folder or above the home folder.
  for (const auto& e : fs::directory_iterator(home_))
    EXPECT_NE(".json", e.path().extension().string()) << e.path();
  // A machine number such as "../../x", joined unchanged, would have put version 1 of this file
  // above the home folder.
  EXPECT_FALSE(fs::exists(fs::path(home_).parent_path() / "x_CUST_CUST_1.json"));
}

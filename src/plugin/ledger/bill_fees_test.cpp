/*
 * Tests the bill extension layer end to end. It checks the field sets GetBillExtend shows per kind
 * and page group, and how SaveBillExtend stores values and books fee receipts. It also checks the
 * refusals that leave the database as it was, DealJsonToSql, the currency elements,
 * DeleteBillExtend, SaveBillListEx and a fault sweep. Documents are built with Field and Doc. The
 * fixture's Save runs each save in a transaction it commits only on success, as the header's
 * caller does. The expected stamps rely on a clock fixed at 2024-03-05 10:15:00, which the sweep's
 * reset restores.
 */
#include "ledger/bill_fees.h"

#include <gtest/gtest.h>

#include "data/bill_extend.h"
#include "testing/fault_sweep.h"
#include "testing/receivable_rows.h"
#include "testing/test_home.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

using namespace recv_test;

namespace {

// Sets all six keys the save reads, including the key spelled "AccoutName" as the code reads it;
// by default the element is a non-fee field with an empty caption and account.
Json::Value Field(const char* key, const char* dataType, const char* value,
                  const char* caption = "", const char* isFee = "0", const char* account = "") {
  Json::Value e(Json::objectValue);
  e["FieldKey"] = key;
  e["DataType"] = dataType;
  e["Value"] = value;
  e["Caption"] = caption;
  e["IsFee"] = isFee;
  e["AccoutName"] = account;
  return e;
}

// Always creates the four groups Text, Date, Fee and User as arrays, even empty, because a
// document without them is refused (the "no groups" case); only Text and Fee get elements.
Json::Value Doc(std::initializer_list<Json::Value> text,
                std::initializer_list<Json::Value> fee = {}) {
  Json::Value doc(Json::objectValue);
  for (const char* g : {"Text", "Date", "Fee", "User"}) doc[g] = Json::Value(Json::arrayValue);
  for (const auto& e : text) doc["Text"].append(e);
  for (const auto& e : fee) doc["Fee"].append(e);
  return doc;
}

// EXPECT rather than ASSERT: a parse failure is recorded and a null value returned, so the checks
// that follow fail instead of the test stopping here.
Json::Value Parse(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(CJsonHelper::ParseJsonData(text, v)) << text;
  return v;
}

}  // namespace

// Account 2 named 银行 lets a fee's AccoutName of 银行 resolve, and customer C1 named 张三 is what the
// counterpart 张三 maps to on the receipts.
class BillExtendTest : public VekTestHome {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    SetRuntime("_CURUSERNAME", "admin");
    db_->ExecDML("insert into T_Account(AccID,AccName,Status) values(2,'银行',0)");
    AddCustomer(*db_, "C1", "张三");
  }

  // Always bill XSD001 with counterpart 张三; the transaction is committed only when the save
  // returns true, so a refused or failed save's writes are not kept.
  bool Save(const Json::Value& doc, std::string* msgOut = nullptr) {
    std::string msg;
    DbTransaction tx(*db_);
    const bool ok = CVekDataCommon::SaveBillExtend("XSD001", "张三", doc, msg);
    if (msgOut) *msgOut = msg;
    if (ok) tx.Commit();
    return ok;
  }

  // Scalars come back as text, so counts and amounts are compared in their text form, e.g. "2" or
  // RecAmount "7.0".
  std::string Str(const std::string& sql, const DbParams& p = {}) {
    return db_->ExecForScalarStr(sql, p);
  }
};

// Empty bill id and a kind with no T_BillExtendSet rows: each page group shows the default set,
// and page type 0 returns every group together, 8 elements.
TEST_F(BillExtendTest, KindWithoutRowsShowsTheShownDefaults) {
  const Json::Value text = Parse(CVekDataCommon::GetBillExtend("", "销售单", 1));
  std::vector<std::string> keys;
  for (const auto& e : text) keys.push_back(e["FieldKey"].asString());
  EXPECT_EQ((std::vector<std::string>{"Text1", "Text2", "Text6", "Text12"}), keys);
  EXPECT_EQ("文本", text[0]["DataType"].asString());
  EXPECT_EQ("联系人", text[0]["Caption"].asString());
  EXPECT_EQ("", text[0]["Value"].asString());

  const Json::Value dates = Parse(CVekDataCommon::GetBillExtend("", "销售单", 2));
  ASSERT_EQ(1u, dates.size());
  EXPECT_EQ("日期", dates[0]["DataType"].asString());
  EXPECT_EQ("2024-03-05", dates[0]["Value"].asString());  // DataType 3: today
  const Json::Value users = Parse(CVekDataCommon::GetBillExtend("", "销售单", 4));
  EXPECT_EQ("用户", users[0]["DataType"].asString());
  EXPECT_EQ(8u, Parse(CVekDataCommon::GetBillExtend("", "销售单", 0)).size());
}

// Only groups 1 and 3 have rows for 进货单: group 1 shows both rows, even the one with IsShow 0, and
// page type 0 gives exactly the three stored rows.
TEST_F(BillExtendTest, KindWithRowsShowsAllOfThemShownOrNot) {
  db_->ExecDML(
      "insert into T_BillExtendSet(BillType,PageType,FieldKey,Caption,DataType,IsShow) values "
      "('进货单',1,'Text3','甲','2',0),('进货单',1,'Text4','乙','4',1),"
      "('进货单',3,'Num3','丙','小数',1)");
  const Json::Value text = Parse(CVekDataCommon::GetBillExtend("", "进货单", 1));
  ASSERT_EQ(2u, text.size());
  EXPECT_EQ("0", text[0]["IsShow"].asString());
  EXPECT_EQ("0.00", text[0]["Value"].asString());  // DataType 2
  EXPECT_EQ("0", text[1]["Value"].asString());     // DataType 4
  EXPECT_EQ(3u, Parse(CVekDataCommon::GetBillExtend("", "进货单", 0)).size());
  // A group the kind has no rows of falls back to the default set.
  EXPECT_EQ(1u, Parse(CVekDataCommon::GetBillExtend("", "进货单", 2)).size());
}

// Text2 holds "12.5" yet stays text, while the decimal Num1 is stored as a real; the value
// round-trips through GetBillExtend for both groups.
TEST_F(BillExtendTest, DecimalsAreNumbersTextsAreTextAndBothReadBack) {
  ASSERT_TRUE(Save(Doc({Field("Text1", "文本", "王经理"), Field("Text2", "文本", "12.5")},
                       {Field("Num1", "小数", "12.5", "运费", "0")})));
  auto q = db_->ExecQuery(
      "select typeof(Num1),Num1,typeof(Text2),Text2,CreateDate from T_BillExtend where "
      "BillID='XSD001'");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ("real", q.getStringField(0));
  EXPECT_DOUBLE_EQ(12.5, q.getFloatField(1));
  EXPECT_EQ("text", q.getStringField(2));
  EXPECT_EQ("12.5", q.getStringField(3));
  EXPECT_EQ("2024-03-05 10:15:00", q.getStringField(4));
  // Releases the open statement before the next reads of the database.
  q.finalize();
  const Json::Value text = Parse(CVekDataCommon::GetBillExtend("XSD001", "销售单", 1));
  EXPECT_EQ("王经理", text[0]["Value"].asString());
  const Json::Value fee = Parse(CVekDataCommon::GetBillExtend("XSD001", "销售单", 3));
  // Compared as a number, since the text form of the stored real is not pinned.
  EXPECT_DOUBLE_EQ(12.5, std::stod(fee[0]["Value"].asString()));
  // Not marked as a fee: no receipt.
  EXPECT_EQ("0", Str("select count(*) from T_ReceiptsMain"));
}

// Two fee fields booked: Num1 into 银行, Num2 with no account into the default 现金, each receipt
// remarked with the bill code.
TEST_F(BillExtendTest, ResaveReplacesRowAndFeeReceipts) {
  ASSERT_TRUE(
      Save(Doc({Field("Text1", "文本", "a")}, {Field("Num1", "小数", "10", "运费", "1", "银行"),
                                               Field("Num2", "小数", "5", "其他费用", "1")})));
  EXPECT_EQ("2", Str("select count(*) from T_ReceiptsMain where BillType=6 And BillCode='XSD001'"));
  EXPECT_EQ("银行", Str("select AccountName from T_Receipts where ProjectName='运费'"));
  EXPECT_EQ("现金", Str("select AccountName from T_Receipts where ProjectName='其他费用'"));
  EXPECT_EQ("单据[XSD001]费用生成", Str("select Remark from T_Receipts where ProjectName='运费'"));
  // The counterpart name 张三 becomes the receipt's CompanyCode C1.
  EXPECT_EQ("C1", Str("select CompanyCode from T_ReceiptsMain where BillType=6 limit 1"));

  // Reading the fee group back reports the account each fee was booked to, including the default
  // filled in for the empty one.
  Json::Value fee = Parse(CVekDataCommon::GetBillExtend("XSD001", "销售单", 3));
  EXPECT_EQ("银行", fee[0]["AccoutName"].asString());
  EXPECT_EQ("现金", fee[1]["AccoutName"].asString());

  // The resave replaces rather than merges: Text1 is gone from the single row, and the two old
  // receipts give way to one of 7.
  ASSERT_TRUE(Save(Doc({Field("Text2", "文本", "b")}, {Field("Num1", "小数", "7", "运费", "1")})));
  EXPECT_EQ("1", Str("select count(*) from T_BillExtend where BillID='XSD001'"));
  EXPECT_EQ("", Str("select Text1 from T_BillExtend where BillID='XSD001'"));
  EXPECT_EQ("1", Str("select count(*) from T_ReceiptsMain where BillType=6"));
  EXPECT_EQ("1", Str("select count(*) from T_Receipts where BillType=6"));
  EXPECT_EQ("7.0", Str("select RecAmount from T_Receipts where BillType=6"));

  // A null document keeps what there is.
  ASSERT_TRUE(Save(Json::Value()));
  EXPECT_EQ("1", Str("select count(*) from T_BillExtend where BillID='XSD001'"));
}

// Each case must fail with its exact message and leave the database dump identical to the one
// taken after the first save.
TEST_F(BillExtendTest, MalformedDocumentsAreRefusedUntouched) {
  ASSERT_TRUE(Save(Doc({Field("Text1", "文本", "keep")})));
  const std::string before = DumpDatabase(*db_);
  Json::Value numberValue = Doc({Field("Text1", "文本", "x")});
  // Values must be JSON strings; a number 5 is refused, with the element counted from 1.
  numberValue["Text"][0]["Value"] = 5;
  Json::Value notObject = Doc({});
  // A bare string where an element object belongs.
  notObject["Text"].append("Text1");
  Json::Value groupNotArray = Doc({});
  // The Fee group replaced by a string instead of an array.
  groupNotArray["Fee"] = "Num1";
  struct {
    const char* what;
    Json::Value doc;
    const char* msg;
  } cases[] = {
      {"array document", Json::Value(Json::arrayValue), "扩展字段数据不是JSON对象！"},
      {"no groups", Json::Value(Json::objectValue), "扩展字段数据缺少Text、Date、Fee、User数组！"},
      {"group not an array", groupNotArray, "扩展字段[Fee]不是数组！"},
      {"element not an object", notObject, "扩展字段第1项不是对象！"},
      {"number value", numberValue, "扩展字段第1项的Value不是文本！"},
      {"unknown column", Doc({Field("Text99", "文本", "x")}), "扩展字段[Text99]不存在！"},
      {"fixed column", Doc({Field("BillID", "文本", "x")}), "扩展字段[BillID]不存在！"},
      {"statement text", Doc({Field("Text1) values(1);--", "文本", "x")}),
       "扩展字段[Text1) values(1);--]不存在！"},
      {"twice", Doc({Field("Text1", "文本", "x"), Field("text1", "文本", "y")}),
       "扩展字段[text1]重复！"},
  };
  // Save commits nothing on false, so any partial write a refusal made would show in the dump.
  for (const auto& c : cases) {
    std::string msg;
    EXPECT_FALSE(Save(c.doc, &msg)) << c.what;
    EXPECT_EQ(c.msg, msg) << c.what;
    EXPECT_EQ(before, DumpDatabase(*db_)) << c.what;
  }
  std::string msg;
  // Truncated JSON text is refused, empty text counts as the null document and succeeds, and an
  // empty bill id is refused; none of the three writes anything.
  EXPECT_FALSE(CVekDataCommon::SaveBillExtend("XSD001", "张三", std::string("{\"Text\":["), msg));
  EXPECT_EQ("扩展字段数据不是有效的JSON！", msg);
  EXPECT_TRUE(CVekDataCommon::SaveBillExtend("XSD001", "张三", std::string(), msg));
  EXPECT_FALSE(CVekDataCommon::SaveBillExtend("", "张三", Doc({}), msg));
  EXPECT_EQ(before, DumpDatabase(*db_));
}

// The column and value vectors already hold one entry, which must be kept: new entries are
// appended after it, and an element with an empty FieldKey is skipped.
TEST_F(BillExtendTest, DealJsonToSqlAppendsInOrder) {
  std::vector<std::string> cols{"Text9"};
  DbParams values{"keep"};
  std::string msg;
  Json::Value group(Json::arrayValue);
  group.append(Field("", "文本", "skipped"));
  group.append(Field("Num4", "小数", "1.234567891"));
  group.append(Field("Date1", "日期", "2024-03-01"));
  ASSERT_TRUE(CVekDataCommon::DealJsonToSql(group, cols, values, msg));
  EXPECT_EQ((std::vector<std::string>{"Text9", "Num4", "Date1"}), cols);
  ASSERT_EQ(3u, values.size());
  // Decimals are rounded to 8 places: 1.234567891 becomes 1.23456789.
  EXPECT_DOUBLE_EQ(1.23456789, std::get<double>(values[1].value()));
  EXPECT_EQ("2024-03-01", std::get<std::string>(values[2].value()));
  group.append(Field("Nope", "文本", "x"));
  EXPECT_FALSE(CVekDataCommon::DealJsonToSql(group, cols, values, msg));
  // After the refusal caused by the unknown key "Nope", cols must still have its 3 entries.
  EXPECT_EQ(3u, cols.size());  // untouched on refusal
}

// Currency elements for 采购订单 and 销售单 but not 盘点单: a stored row gives its name (美元), a bill without
// one gives 人民币.
TEST_F(BillExtendTest, CurrencyElementsForTheListedKinds) {
  db_->ExecDML(
      "insert into T_BillExtend(BillID,CurID,CurName,ExRate) values('CGDD1','usd','美元',7.1)");
  struct {
    const char* kind;
    const char* bill;
    const char* curName;
  } cases[] = {
      {"采购订单", "CGDD1", "美元"}, {"销售单", "XSD404", "人民币"}, {"盘点单", "PD1", nullptr}};
  for (const auto& c : cases) {
    Json::Value doc;
    ASSERT_TRUE(CVekDataCommon::GetBillExtendDoc(c.kind, c.bill, doc));
    ASSERT_TRUE(doc["Text"].isArray() && doc["Date"].isArray() && doc["Fee"].isArray());
    const Json::Value& text = doc["Text"];
    // The currency shows as the last three Text elements, CurID, CurName and ExRate in that order.
    const bool hasCurrency = text.size() >= 3 && text[text.size() - 1]["FieldKey"] == "ExRate";
    EXPECT_EQ(c.curName != nullptr, hasCurrency) << c.kind;
    if (!c.curName) continue;
    EXPECT_EQ("CurID", text[text.size() - 3]["FieldKey"].asString());
    EXPECT_EQ("ID", text[text.size() - 3]["Caption"].asString());
    EXPECT_EQ(c.curName, text[text.size() - 2]["Value"].asString());
    EXPECT_EQ("小数", text[text.size() - 1]["DataType"].asString());
  }
  // The document saves back, currency included.
  Json::Value doc;
  ASSERT_TRUE(CVekDataCommon::GetBillExtendDoc("采购订单", "CGDD1", doc));
  std::string msg;
  // The read document saved under another bill carries the currency across, read back with
  // GetExtendOtherInfo.
  ASSERT_TRUE(CVekDataCommon::SaveBillExtend("CGDD2", "", doc, msg)) << msg;
  std::string curId, curName, exRate;
  ASSERT_TRUE(CVekDataCommon::GetExtendOtherInfo("CGDD2", curId, curName, exRate));
  EXPECT_EQ("美元", curName);
  EXPECT_DOUBLE_EQ(7.1, std::stod(exRate));
  // A bill without a row still succeeds, with the base currency id and a rate of "1.00".
  ASSERT_TRUE(CVekDataCommon::GetExtendOtherInfo("NONE", curId, curName, exRate));
  EXPECT_EQ(CVekDataCommon::kBaseCurID, curId);
  EXPECT_EQ("1.00", exRate);
}

// The fee receipt goes with the extension, and only XSD001's line rows go; XSD002's stay until
// DeleteBillListEx.
TEST_F(BillExtendTest, DeleteRemovesRowsLinesAndFeeReceipts) {
  ASSERT_TRUE(Save(Doc({}, {Field("Num1", "小数", "10", "运费", "1")})));
  Json::Value line(Json::objectValue);
  line["SKUVal0"] = "红";
  ASSERT_TRUE(CVekDataCommon::SaveBillListEx("XSD001", 1, line));
  ASSERT_TRUE(CVekDataCommon::SaveBillListEx("XSD002", 1, line));
  // Taken before the delete: fee receipts move no customer amount, so removing them must leave
  // CurAmount as it was.
  const std::string curAmount = Str("select CurAmount from T_Customer where CustCode='C1'");
  ASSERT_TRUE(CVekDataCommon::DeleteBillExtend("XSD001"));
  EXPECT_EQ("0", Str("select count(*) from T_BillExtend where BillID='XSD001'"));
  EXPECT_EQ("0", Str("select count(*) from T_BillListExtend where BillID='XSD001'"));
  EXPECT_EQ("0", Str("select count(*) from T_ReceiptsMain"));
  EXPECT_EQ("0", Str("select count(*) from T_Receipts"));
  EXPECT_EQ(curAmount, Str("select CurAmount from T_Customer where CustCode='C1'"));
  ASSERT_TRUE(CVekDataCommon::DeleteBillListEx("XSD002"));
  EXPECT_EQ("0", Str("select count(*) from T_BillListExtend"));
}

// Given keys are copied to their columns. SecUnitName is looked up in T_Unit to fill SecUnitID,
// numbers are stored as text where the column is text (3 becomes "3"), and SecCount is rounded to
// 8 places.
TEST_F(BillExtendTest, LineExtensionTakesDefaultsAndLooksUpTheUnit) {
  db_->ExecDML("insert into T_Unit(UnitID,UnitName) values('U-BOX','箱')");
  Json::Value line(Json::objectValue);
  line["BillListExID"] = "K1";
  line["SKUVal7"] = "XL";
  line["SaleVal3"] = 3;
  line["SecUnitName"] = "箱";
  line["SecCount"] = "2.123456789";
  line["AddAmount"] = 5;
  line["EndDate"] = "2025-01-01";
  ASSERT_TRUE(CVekDataCommon::SaveBillListEx("XSD001", 42, line));
  Json::Value bare(Json::objectValue);
  ASSERT_TRUE(CVekDataCommon::SaveBillListEx("XSD001", 43, bare));
  // Ordered by ID: the line for item 42 comes first, then the bare line for 43.
  auto q = db_->ExecQuery("select * from T_BillListExtend order by ID");
  EXPECT_EQ("K1", q.getStringField("BillListExID"));
  EXPECT_EQ(42, q.getIntField("BillItemID"));
  EXPECT_EQ("XL", q.getStringField("SKUVal7"));
  EXPECT_EQ("3", q.getStringField("SaleVal3"));
  EXPECT_EQ("U-BOX", q.getStringField("SecUnitID"));
  EXPECT_DOUBLE_EQ(2.12345679, q.getFloatField("SecCount"));
  EXPECT_DOUBLE_EQ(5, q.getFloatField("AddAmount"));
  EXPECT_EQ("2024-03-05 10:15:00", q.getStringField("StartDate"));
  EXPECT_EQ("2025-01-01", q.getStringField("EndDate"));
  q.nextRow();
  // The bare line gets a generated BillListExID, no unit, and EndDate set to now like StartDate.
  EXPECT_FALSE(q.getStringField("BillListExID").empty());
  EXPECT_EQ("", q.getStringField("SecUnitID"));
  EXPECT_EQ("2024-03-05 10:15:00", q.getStringField("EndDate"));
  q.finalize();
  Json::Value nested(Json::objectValue);
  nested["SKUVal0"] = Json::Value(Json::arrayValue);
  // A nested array value and a line that is not an object are both refused.
  EXPECT_FALSE(CVekDataCommon::SaveBillListEx("XSD001", 44, nested));
  EXPECT_FALSE(CVekDataCommon::SaveBillListEx("XSD001", 44, Json::Value("x")));
}

// Starts from a saved state with one fee receipt, then fails each statement of a save that changes
// the text, adds a second fee and changes the account. ownsTransaction is false because
// SaveBillExtend never commits, and reset fixes the clock again for every run.
TEST_F(BillExtendTest, FaultAnywhereInSaveBillExtendLeavesDatabase) {
  ASSERT_TRUE(
      Save(Doc({Field("Text1", "文本", "old")}, {Field("Num1", "小数", "3", "运费", "1")})));
  const Json::Value doc = Doc({Field("Text1", "文本", "new"), Field("Text2", "文本", "x")},
                              {Field("Num1", "小数", "10", "运费", "1", "银行"),
                               Field("Num2", "小数", "5", "其他费用", "1")});
  SweepFaults(*db_, {.action =
                         [&] {
                           std::string msg;
                           return CVekDataCommon::SaveBillExtend("XSD001", "张三", doc, msg);
                         },
                     .ownsTransaction = false,
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); }});
}

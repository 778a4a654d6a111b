/*
 * Tests the base-data and customer-category operations against the database of the CustDataTest
 * fixture, checking the stored rows, the queued change files, the suite log and one query plan.
 * Helpers build an entry as JSON, read one column of a list query, and insert T_BaseData rows
 * straight through SQL so a case can set up rows of any type. Sizes and communication types share
 * their tests through the Kinds table, which pairs each type number with its duplicate message and
 * its save, delete and list calls.
 */
#include "customer/base_data.h"

#include <gtest/gtest.h>

#include "customer/contacts_test_support.h"

using namespace CCustomerBLL;

namespace {

class BaseDataTest : public CustDataTest {
 protected:
  Json::Value Item(const std::string& name, const std::string& code, const std::string& type,
                   const std::string& typeName) {
    // Every field is set as text; a test that needs a numeric BaseType overwrites it afterwards.
    Json::Value item;
    item["BaseName"] = name;
    item["SearchCode"] = code;
    item["BaseType"] = type;
    item["BaseTypeName"] = typeName;
    return item;
  }
  static std::vector<std::string> Names(std::optional<CDbQuery> q, const char* col = "BaseName") {
    return Column(std::move(q), col);
  }
  // Writes the row with plain SQL, bypassing the operations under test, with an empty
  // BaseTypeName, and returns its new ID.
  int64_t AddBase(const std::string& name, int type, const std::string& code = "") {
    Exec("insert into T_BaseData(BaseName,SearchCode,BaseType,BaseTypeName) values(?,?,?,'')",
         {name, code, type});
    return db_->LastInsertRowId();
  }
};

// ---- General entries ----

TEST_F(BaseDataTest, UpdateBaseAddsOnceAndThenOnlyChangesTheSearchCode) {
  ASSERT_TRUE(UpdateBase(Item("老客介绍", "LKJS", "6", "来源")));
  ASSERT_TRUE(UpdateBase(Item("老客介绍", "NEW", "6", "来源")));
  // The same name under type 7 is a separate row, so the three calls leave two rows and queue
  // three change files.
  ASSERT_TRUE(UpdateBase(Item("老客介绍", "X", "7", "职业")));  // another type: its own row

  EXPECT_EQ(1, Int("select count(*) from T_BaseData where BaseName='老客介绍' and BaseType=6"));
  EXPECT_EQ("NEW", Str("select SearchCode from T_BaseData where BaseName='老客介绍' and "
                       "BaseType=6"));
  EXPECT_EQ("X", Str("select SearchCode from T_BaseData where BaseName='老客介绍' and "
                     "BaseType=7"));

  auto files = ChangeFiles();
  // One file per call in call order, so files[1] belongs to the second call; its key joins name
  // and type, "老客介绍|6".
  ASSERT_EQ(3u, files.size());
  EXPECT_EQ("BASEDATA", files[1]["DataType"].asString());
  EXPECT_EQ("老客介绍|6", files[1]["DataKey"].asString());
  EXPECT_EQ("NEW", files[1]["Data"]["SearchCode"].asString());
}

TEST_F(BaseDataTest, UpdateBaseTakesANumericTypeAndWritesNoFileForASyncUpdate) {
  Json::Value item = Item("华东", "HD", "8", "地域");
  item["BaseType"] = 8;  // a synchronised item may carry the type as a number
  // With _CLIENT_UPDATE at "1" the row is still written but no change file reaches CSDataUp.
  SetRuntime("_CLIENT_UPDATE", "1");
  ASSERT_TRUE(UpdateBase(item));
  EXPECT_EQ("地域", Str("select BaseTypeName from T_BaseData where BaseName='华东' and "
                        "BaseType=8"));
  EXPECT_TRUE(Files("CSDataUp").empty());
}

TEST_F(BaseDataTest, UpdateBaseRefusesATypeThatIsNotANumber) {
  const std::string before = Snapshot();
  // Each text is not a whole number, so each call is refused, logged, and leaves the database
  // unchanged.
  for (const char* type : {"", "6 OR 1=1", "6;", "abc"}) {
    EXPECT_FALSE(UpdateBase(Item("x", "", type, "来源"))) << type;
  }
  EXPECT_EQ(before, Snapshot());
  EXPECT_GE(LogCount("CCustomerBLL::UpdateBase(Json::Value jItem) ERROR"), 4);
}

TEST_F(BaseDataTest, DeleteBaseHidesTheEntryButKeepsTheRow) {
  // a and b are type 6; the rows of types 7, 2 and 16 show that the other types are left alone.
  const int64_t a = AddBase("甲", 6), b = AddBase("乙", 6);
  AddBase("丙", 7);
  AddBase("丁", 2);
  AddBase("戊", 16);
  ASSERT_TRUE(DeleteBase(std::to_string(a)));

  EXPECT_EQ(std::vector<std::string>{"乙"}, Names(GetAllBase(6)));
  // The hidden entry a drops out of the list; only b's ID remains.
  EXPECT_EQ(std::vector<std::string>{std::to_string(b)}, Names(GetAllBase(6), "ID"));
  EXPECT_EQ(1, Int("select IsDelete from T_BaseData where ID=?", {a}));
  EXPECT_EQ(std::vector<std::string>{"丁"}, Names(GetAllBase(2)));
  // The type-16 row is still there after the deletion in type 6.
  EXPECT_EQ(1, Int("SELECT count(1) FROM T_BaseData WHERE BaseType=16; "));
}

TEST_F(BaseDataTest, GetAllBaseLogsItsFailure) {
  // With the injected statement failure, GetAllBase returns nothing and logs exactly once.
  db_->FailStatementAfter(1);
  EXPECT_FALSE(GetAllBase(6).has_value());
  EXPECT_EQ(1, LogCount("CppSQLite3Query  CCustomerBLL::GetAllBase(int nBaseType) ERROR"));
}

// ---- Sizes and communication types ----

struct NamedKind {
  // One row of the Kinds table: a test label, the type number, the refusal text for a taken name,
  // and the operations to call.
  const char* label;
  int type;
  const char* duplicate;
  std::function<bool(const std::string&, const std::string&, std::string&)> save;
  std::function<bool(const std::string&)> remove;
  std::function<std::optional<CDbQuery>()> list;
};

std::vector<NamedKind> Kinds() {
  return {
      {"size", 14, "尺码名称已存在！",
       [](const std::string& id, const std::string& n, std::string& m) {
         // Sizes are saved with search code "S"; communication types take no code.
         return SaveSize(id, n, "S", m);
       },
       DeleteSize, [] { return GetSizeList(""); }},
      {"comm type", 15, "沟通类型已存在！",
       [](const std::string& id, const std::string& n, std::string& m) {
         return SaveCommType(id, n, m);
       },
       DeleteCommType, GetCommTypeList},
  };
}

TEST_F(BaseDataTest, NamesAreUniqueWithinTheirTypeAndAnEntryMayKeepItsOwn) {
  for (const auto& kind : Kinds()) {
    Exec("delete from T_BaseData");
    const int64_t m = AddBase("M", kind.type);
    AddBase("L", kind.type);
    // "X" sits in the other type of the pair: 15 for sizes, 14 for communication types.
    AddBase("X", kind.type == 14 ? 15 : 14);  // a name of the other type is free
    const std::string mId = std::to_string(m);
    struct {
      std::string id, name;
      bool ok;
    } cases[] = {
        {mId, "M", true},   // saved under its own name while editing
        {"", "M", false},   // a new one with a taken name
        {mId, "L", false},  // renamed to another entry's name
        {"", "X", true},    // the other type's name
        {mId, "XL", true},  // a plain rename
    };
    // The cases run in order against the same rows: M keeps its own name, a new M and a rename to
    // L are refused, a new X is added because X is taken only in the other type, and M finally
    // becomes XL.
    for (const auto& c : cases) {
      std::string msg;
      EXPECT_EQ(c.ok, kind.save(c.id, c.name, msg)) << kind.label << " " << c.id << c.name;
      // A successful save leaves msg empty; a refused one sets it to the type's duplicate text.
      EXPECT_EQ(c.ok ? "" : kind.duplicate, msg) << kind.label << " " << c.name;
    }
    EXPECT_EQ("XL", Str("select BaseName from T_BaseData where ID=?", {m}));
    // Exactly one X in this type, added by the fourth case with the type's own caption.
    EXPECT_EQ(1, Int("select count(*) from T_BaseData where BaseType=? and BaseName='X'",
                     {kind.type}));
    EXPECT_EQ(kind.type == 14 ? "尺码" : "沟通类型",
              Str("select BaseTypeName from T_BaseData where BaseType=? and BaseName='X'",
                  {kind.type}));
  }
}

TEST_F(BaseDataTest, DeletingASizeOrCommTypeRemovesTheRowAndSendsTheDeletion) {
  for (const auto& kind : Kinds()) {
    Exec("delete from T_BaseData");
    RemoveFiles("CSDataUp");
    AddBase("大", kind.type);
    // The type-6 row of the same name must survive, which the count of one confirms.
    AddBase("大", 6);  // the same name in another type stays
    ASSERT_TRUE(kind.remove("大")) << kind.label;
    EXPECT_TRUE(Names(kind.list()).empty()) << kind.label;
    EXPECT_EQ(1, Int("select count(*) from T_BaseData where BaseName='大'"));
    auto files = ChangeFiles();
    ASSERT_EQ(1u, files.size()) << kind.label;
    // The one change file is a deletion ("D") and carries the name and the type as text.
    EXPECT_EQ("D", files[0]["AUD"].asString());
    EXPECT_EQ("大", files[0]["Data"]["BaseName"].asString());
    EXPECT_EQ(std::to_string(kind.type), files[0]["Data"]["BaseType"].asString());
  }
}

TEST_F(BaseDataTest, SizeListFiltersBySearchCodeAndCommTypesComeInIdOrder) {
  Exec("delete from T_BaseData");
  AddBase("S", 14, "S");
  AddBase("M", 14, "M");
  AddBase("电话", 15);
  AddBase("微信", 15);
  // The filter compares SearchCode exactly, so "M" returns only M while an empty code returns both
  // sizes.
  EXPECT_EQ(std::vector<std::string>{"M"}, Names(GetSizeList("M")));
  EXPECT_EQ(2u, Names(GetSizeList("")).size());
  EXPECT_EQ((std::vector<std::string>{"电话", "微信"}), Names(GetCommTypeList()));
}

// ---- Touch-screen remark items ----

TEST_F(BaseDataTest, RemarkItemsShareTheLastCategoryName) {
  // Two new type-12 items under category 口味; the type-6 row of the same name 少辣 is the control.
  ASSERT_TRUE(SaveTouchRemark(0, "口味", "少辣", "SL"));
  ASSERT_TRUE(SaveTouchRemark(0, "口味", "免葱", "MC"));
  const int64_t other = AddBase("少辣", 6);
  const int64_t first = Int("select ID from T_BaseData where BaseType=12 and BaseName='少辣'");
  // Editing the first item renames it to 微辣 and sets 备注, which then appears on every type-12 item.
  ASSERT_TRUE(SaveTouchRemark(static_cast<int>(first), "备注", "微辣", "WL"));

  auto names = Names(GetTouchRemarkList());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"免葱", "微辣"}), names);
  EXPECT_EQ((std::vector<std::string>{"备注", "备注"}), Names(GetTouchRemarkList(), "BaseTypeName"));
  // The type-6 row keeps its empty category, so the shared category is limited to type 12.
  EXPECT_EQ("", Str("select BaseTypeName from T_BaseData where ID=?", {other}));

  ASSERT_TRUE(DeleteTouchRemark(static_cast<int>(first)));
  // An ID of another type still returns true but removes nothing.
  ASSERT_TRUE(DeleteTouchRemark(static_cast<int>(other)));  // not a remark item: kept
  EXPECT_EQ(std::vector<std::string>{"免葱"}, Names(GetTouchRemarkList()));
  EXPECT_EQ(1, Int("select count(*) from T_BaseData where ID=?", {other}));
}

// ---- Customer categories ----

TEST_F(BaseDataTest, NewCategoryIsAddedWithFirstLettersAndTwoDecimals) {
  // Discount "88.456" is stored as 88.46, the search code JKHY comes from the name's first
  // letters, and status -1 is kept.
  ASSERT_TRUE(SaveCustLevel("", "金卡会员", "88.456", "-1", "1"));
  EXPECT_EQ("JKHY", Str("select SearchCode from T_VipLevelSet where LevelName='金卡会员'"));
  EXPECT_DOUBLE_EQ(88.46,
                   db_->ExecForScalarDouble("select Discount from T_VipLevelSet where "
                                            "LevelName='金卡会员'"));
  EXPECT_EQ(-1, Int("select Status from T_VipLevelSet where LevelName='金卡会员'"));
  EXPECT_EQ(1, Int("select LevelType from T_VipLevelSet where LevelName='金卡会员'"));
  auto files = ChangeFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("CUSTTYPE", files[0]["DataType"].asString());
  EXPECT_EQ("金卡会员", files[0]["DataKey"].asString());
  // The queued file name contains "_ACUSTTYPE_".
  EXPECT_NE(std::string::npos, Files("CSDataUp")[0].find("_ACUSTTYPE_"));

  // The seeded 普通客户, discount 100.0, comes before the new category.
  EXPECT_EQ((std::vector<std::string>{"普通客户", "金卡会员"}), Names(GetCustLevels(), "LevelName"));
  EXPECT_EQ((std::vector<std::string>{"100.0", "88.46"}), Names(GetCustLevels(), "Discount"));
  EXPECT_EQ("普通客户", GetDefaultLevelName());
}

TEST_F(BaseDataTest, RenamingACategoryFollowsOntoItsCustomersByID) {
  ASSERT_TRUE(SaveCustLevel("", "银卡", "95", "0", "1"));
  const std::string silver = Str("select ID from T_VipLevelSet where LevelName='银卡'");
  AddCustomer("C1", "张三", 1, silver, "银卡");
  // C2 carries a different name but the category's ID, so it is renamed too; C3 has the same name
  // under ID 1 and is not.
  AddCustomer("C2", "李四", 1, silver, "旧名");  // a stale name still follows the ID
  AddCustomer("C3", "王五", 1, "1", "银卡");      // same name, other category: untouched

  ASSERT_TRUE(SaveCustLevel(silver, "白银", "90", "0", "1"));
  // Ordered by code, C1 and C2 read 白银 and C3 keeps 银卡.
  EXPECT_EQ("白银|白银|银卡",
            Str("select group_concat(VipTypeName,'|') from (select VipTypeName from T_Customer "
                "where CustCode like 'C%' order by CustCode)"));
  EXPECT_EQ(2, Int("select count(*) from T_Customer where VipTypeID=?", {silver}));
  EXPECT_EQ(1, Int("select count(*) from T_VipLevelSet where LevelName='白银'"));
  EXPECT_EQ(0, Int("select count(*) from T_VipLevelSet where LevelName='银卡'"));
}

TEST_F(BaseDataTest, CategoryRenameFindsItsCustomersByIndex) {
  std::string plan;
  // The plan of the rename statement must find customers through idx_Customer_VipTypeID.
  CDbQuery q = db_->ExecQuery(
      "EXPLAIN QUERY PLAN Update T_Customer Set VipTypeName=? where VipTypeID=? ", {"a", "2"});
  for (; !q.eof(); q.nextRow()) plan += q.getStringField("detail") + ";";
  EXPECT_NE(std::string::npos, plan.find("USING INDEX idx_Customer_VipTypeID")) << plan;
}

TEST_F(BaseDataTest, SavingUnderAnExistingNameUpdatesThatCategory) {
  // A new category named like the seeded ID 1 updates that row: discount 80, status -1, still one
  // row.
  ASSERT_TRUE(SaveCustLevel("", "普通客户", "80", "-1", "1"));
  EXPECT_EQ(1, Int("select count(*) from T_VipLevelSet where LevelName='普通客户'"));
  EXPECT_DOUBLE_EQ(80, db_->ExecForScalarDouble("select Discount from T_VipLevelSet where ID=1"));
  EXPECT_EQ(-1, Int("select Status from T_VipLevelSet where ID=1"));

  // Editing another category under that name updates the existing one, not the edited one.
  ASSERT_TRUE(SaveCustLevel("", "VIP", "90", "0", "1"));
  const std::string vip = Str("select ID from T_VipLevelSet where LevelName='VIP'");
  // Saving VIP's ID under 普通客户 updates ID 1 to discount 70 and leaves VIP's own row and name as
  // they were.
  ASSERT_TRUE(SaveCustLevel(vip, "普通客户", "70", "0", "1"));
  EXPECT_DOUBLE_EQ(70, db_->ExecForScalarDouble("select Discount from T_VipLevelSet where ID=1"));
  EXPECT_EQ("VIP", Str("select LevelName from T_VipLevelSet where ID=?", {vip}));
}

TEST_F(BaseDataTest, CardStatusReachesOnlyTheOwnCardsOfTheCategory) {
  ASSERT_TRUE(SaveCustLevel("", "金卡", "90", "0", "1"));
  AddCustomer("G1", "金一", 1, "2", "金卡");
  AddCustomer("P1", "普一", 1, "1", "普通客户");
  // Only cards whose number equals the customer code count; 8001 belongs to G1 but is a separate
  // card.
  AddCard("G1", "G1");     // own card, in the category
  AddCard("8001", "G1");   // a real card of the same customer
  AddCard("P1", "P1");     // own card of another category
  ASSERT_TRUE(SetLevelCardStatus("-1", "金卡"));
  // Only G1's own card takes -1; the card 8001 and P1's own card keep status 1.
  EXPECT_EQ("G1=-1,8001=1,P1=1",
            Str("select group_concat(CardNo||'='||Status,',') from (select CardNo,Status from "
                "T_VipCard order by ID)"));
}

TEST_F(BaseDataTest, ACategoryInUseCannotBeDeleted) {
  ASSERT_TRUE(SaveCustLevel("", "金卡", "90", "0", "1"));
  const std::string gold = Str("select ID from T_VipLevelSet where LevelName='金卡'");
  // Customers of type 2 do not count as users of the category.
  AddCustomer("S1", "供应商甲", 2, gold, "金卡");  // suppliers do not count
  EXPECT_EQ(0, CountLevelUsers("金卡"));
  AddCustomer("G1", "金一", 1, gold, "金卡");
  EXPECT_EQ(1, CountLevelUsers("金卡"));

  std::string msg;
  // While G1 is in the category the deletion is refused with the in-use message and the row stays.
  EXPECT_FALSE(DeleteCustLevel(gold, msg));
  EXPECT_EQ("客户类别已使用，不能删除！", msg);
  EXPECT_EQ(1, Int("select count(*) from T_VipLevelSet where ID=?", {gold}));

  Exec("delete from T_Customer where CustCode='G1'");
  msg.clear();
  // With no customer left the same deletion succeeds and the row goes.
  EXPECT_TRUE(DeleteCustLevel(gold, msg)) << msg;
  EXPECT_EQ(0, Int("select count(*) from T_VipLevelSet where ID=?", {gold}));
}

TEST_F(BaseDataTest, NoCategoryGivesNoDefaultName) {
  Exec("delete from T_VipLevelSet");
  EXPECT_EQ("", GetDefaultLevelName());
}

TEST_F(BaseDataTest, HostileNamesAreStoredExactly) {
  // The rows, and the change files they owe with the counter of their versions.
  const std::set<std::string> written{"T_BaseData", "T_VipLevelSet", "sqlite_sequence",
                                      "S_Outbox", "S_SysSetting"};
  // Taken with the written set and compared again after the loop, so nothing else may change.
  const std::string others = Snapshot(written);
  const int seeded = Int("select count(*) from T_BaseData");
  for (const auto& name : HostileNames()) {
    std::string msg;
    ASSERT_TRUE(SaveSize("", name, name, msg)) << name;
    ASSERT_TRUE(SaveCommType("", name, msg)) << name;
    ASSERT_TRUE(UpdateBase(Item(name, name, "6", name))) << name;
    ASSERT_TRUE(SaveCustLevel("", name, "90", "0", "1")) << name;
    // Each name gives three T_BaseData rows: a size, a communication type and a type-6 entry.
    EXPECT_EQ(3, Int("select count(*) from T_BaseData where BaseName=?", {name})) << name;
    EXPECT_EQ(1, Int("select count(*) from T_VipLevelSet where LevelName=?", {name})) << name;
    EXPECT_EQ(name, Str("select SearchCode from T_BaseData where BaseType=6 and BaseName=?",
                        {name}));
    // A second save under the same name finds the category again, so the count stays at one.
    ASSERT_TRUE(SaveCustLevel("", name, "80", "0", "1")) << name;  // found again by its name
    EXPECT_EQ(1, Int("select count(*) from T_VipLevelSet where LevelName=?", {name})) << name;
  }
  EXPECT_EQ(others, Snapshot(written));
  // The seeded rows plus three per name; the repeated category save adds nothing here.
  EXPECT_EQ(seeded + 3 * static_cast<int>(HostileNames().size()),
            Int("select count(*) from T_BaseData"));
}

TEST_F(BaseDataTest, CategoryRenameLeavesNothingBehindWhenAnyStatementFails) {
  ASSERT_TRUE(SaveCustLevel("", "银卡", "95", "0", "1"));
  const std::string silver = Str("select ID from T_VipLevelSet where LevelName='银卡'");
  AddCustomer("C1", "张三", 1, silver, "银卡");
  AddCustomer("C2", "李四", 1, silver, "银卡");
  SetRuntime("_ISCLIENT", "0");  // the change-file counter lives in the database too
  const int failures =
      FailEveryStatement([&] { return SaveCustLevel(silver, "白银", "90", "-1", "1"); });
  EXPECT_GE(failures, 3);  // the look-up, the category and its customers
}

}  // namespace

/*
 * Exercises card issue against a RecordsTest database: each test issues cards through SaveVipCard
 * or SaveVipCardWhenSaveCustomer, then reads the stored rows, the log and the change files back as
 * text. The fixture gives every test customer C1 with a phone number, a card product named 金卡 of
 * type 1024 and a shop name setting, so defaults can be checked by value. Tests that look at
 * change files wrap the call in a DbTransaction, since those files appear only after commit.
 */
#include "member/vip_card_issue.h"

#include <gtest/gtest.h>

#include "data/settings.h"
#include "member/card_password.h"
#include "testing/records_test.h"

namespace {

class CardIssue : public RecordsTest {
 protected:
  // Each thing set here is read back by a test: the customer's phone becomes InitPassWord when no
  // tel is passed, P-CARD becomes CardNameID for a card named 金卡, and 总店 becomes the default
  // ShopName.
  void SetUp() override {
    RecordsTest::SetUp();
    AddCustomer("C1", "甲");
    Exec("update T_Customer set Tel='0571-1' where CustCode='C1'");
    Exec("insert into T_Prod(ProdID,ProdName,TypeFlag) values('P-CARD','金卡',1024)");
    SetClientIni("SYSCONFIG", "MOBDATASHOPNAME", "总店");
  }
  // Issues to C1 with an empty tel and operator admin; only the name, type and password cipher
  // vary between tests.
  bool Issue(const std::string& cardNo, std::string& cardID, const Json::Value& extra,
             const std::string& name = "金卡", int type = 1024, const std::string& pwd = "") {
    return CVekDataCommon::SaveVipCard(cardNo, cardID, "C1", name, type, "", pwd, extra, "admin");
  }
};

TEST_F(CardIssue, NewCardTakesDefaultsAndBalance) {
  Json::Value extra;
  extra["AddAmount"] = "100";
  extra["FreeAmount"] = 20;
  extra["UsedAmount"] = "5.5";
  extra["Remark"] = "开卡";
  std::string cardID;
  // Amounts may arrive as strings or numbers; LeaveAmount is 100 + 20 - 5.5 = 114.5, while
  // DiscountRate, both dates, Status 1 and ShopName come from the defaults.
  ASSERT_TRUE(Issue("V1", cardID, extra));
  // An empty cardID comes back holding the new card's fresh key, and the row is then looked up by
  // that key.
  EXPECT_EQ("20240305101500000", cardID);
  EXPECT_EQ(
      "C1|甲|V1|P-CARD|金卡|1.0|1024|总店|0571-1|100.0|20.0|5.5|114.5|2024-03-05|2024-03-05|"
      "开卡|1|admin|1|2024-03-05 10:15:00|2024-03-05 10:15:00",
      Row("select CustCode,CustName,CardNo,CardNameID,CardName,DiscountRate,CardType,ShopName,"
          "InitPassWord,AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,Remark,"
          "UserID,UserName,Status,CreateDate,UpdateDate from T_VipCard where CardID=?",
          {cardID}));
}

TEST_F(CardIssue, CardWithoutNameIsNamedByKind) {
  struct {
    int type;
    const char* name;
  } cases[] = {
      {256, "次卡"}, {512, "期限卡"}, {1024, "充值卡"}, {8192, "套餐卡"}, {16384, "理财卡"}};
  // Each kind bit alone, with an empty name, gets its kind's name; distinct numbers keep the cards
  // from replacing one another.
  for (auto& c : cases) {
    std::string cardID;
    ASSERT_TRUE(Issue("K" + std::to_string(c.type), cardID, Json::Value(), "", c.type));
    EXPECT_EQ(c.name, Str("select CardName from T_VipCard where CardID=?", {cardID})) << c.type;
  }
}

// The old card V1 belongs to another customer, C2; issuing V1 to C1 must remove it with its items,
// its operations and only the receipt tied to its recharge operation O2.
TEST_F(CardIssue, ReissueReplacesTheCardAndItsRechargeReceipts) {
  AddCustomer("C2", "乙");
  Exec("update T_Customer set CurAmount=0,BalanceAmount=0 where CustCode in('C1','C2')");
  Exec("insert into T_VipCard(CardID,CardNo,CustCode) values('OLD','V1','C2')");
  Exec("insert into T_VipCardItem(CardItemID,CardID,CardNo) values('I1','OLD','V1')");
  Exec(
      "insert into T_VipCardOptList(OptID,CardID,CardNo,OptType) values('O0','OLD','V1',0),"
      "('O2','OLD','V1',2),('O1','OLD','V1',1)");
  // The recharge was paid with receipt SK2; the consumption's receipt stays.
  const int64_t rec = AddReceiptMain("SK2", 4, "C2", 50);
  AddReceiptLine(rec, "SK2", 1, "", 50, "C2", 1, 0, "O2");
  const int64_t other = AddReceiptMain("SK1", 4, "C2", 10);
  AddReceiptLine(other, "SK1", 1, "", 10, "C2", 1, 0, "O1");

  // A non-empty cardID is kept as the new card's key.
  std::string cardID = "NEW";
  ASSERT_TRUE(Issue("V1", cardID, Json::Value()));
  EXPECT_EQ("NEW", Row("select group_concat(CardID) from T_VipCard where CardNo='V1'"));
  EXPECT_EQ(0, Int("select count(*) from T_VipCardItem"));
  EXPECT_EQ(0, Int("select count(*) from T_VipCardOptList"));
  // SK1, which paid operation O1, survives the replacement.
  EXPECT_EQ("SK1", Row("select group_concat(RecCode) from T_ReceiptsMain"));
  // Deleting SK2 shows on C2's CurAmount, which goes from 0 to 50.
  EXPECT_EQ("50.0", Str("select CurAmount from T_Customer where CustCode='C2'"));
}

// SNOFlag registers the card number in T_ProdIMEI under the card product and customer; issuing the
// same number again with the flag still leaves one row, and a card issued without the flag adds
// none.
TEST_F(CardIssue, SerialNumberRegisteredOnceWhenAsked) {
  Json::Value extra;
  extra["SNOFlag"] = "1";
  std::string first, second;
  ASSERT_TRUE(Issue("V1", first, extra));
  ASSERT_TRUE(Issue("V1", second, extra));
  EXPECT_EQ("P-CARD|C1", Row("select ProdID,CustID from T_ProdIMEI where IMEINO='V1'"));
  EXPECT_EQ(1, Int("select count(*) from T_ProdIMEI"));
  std::string third;
  ASSERT_TRUE(Issue("V2", third, Json::Value()));
  EXPECT_EQ(1, Int("select count(*) from T_ProdIMEI"));
}

TEST_F(CardIssue, EmptyNumberIsRefused) {
  std::string cardID;
  EXPECT_FALSE(Issue("", cardID, Json::Value()));
  EXPECT_EQ(0, Int("select count(*) from T_VipCard"));
  // The refusal is logged exactly once with the documented prefix and leaves no card behind.
  EXPECT_EQ(1, LogCount("CVekDataCommon::SaveVipCard:Error +"));
}

TEST_F(CardIssue, PasswordIsStoredEncryptedAndChecked) {
  std::string cardID;
  // The cipher from EncryptCardPassword is passed in; V2 is issued with no password for the cases
  // below.
  ASSERT_TRUE(Issue("V1", cardID, Json::Value(), "金卡", 1024,
                    CVekDataCommon::EncryptCardPassword("8c#1'9")));
  ASSERT_TRUE(Issue("V2", cardID, Json::Value()));
  const std::string stored = Str("select PassWord from T_VipCard where CardNo='V1'");
  EXPECT_FALSE(stored.empty());
  // The plain password must appear neither in the stored column nor, at the end, in the log.
  EXPECT_EQ(std::string::npos, stored.find("8c#1'9"));
  struct {
    const char* cardNo;
    const char* typed;
    bool ok;
  } cases[] = {{"V1", "8c#1'9", true}, {"V1", "8C#1'9", false}, {"V1", "", false}, {"V2", "", true},
               {"V2", "x", false},     {"V9", "", false},       {"", "", false}};
  // CheckVipCardPassword compares exactly, so a changed letter case fails; a card without password
  // accepts only an empty entry, and an unknown or empty number fails.
  for (auto& c : cases)
    EXPECT_EQ(c.ok, CCustomerBLL::CheckVipCardPassword(c.cardNo, c.typed))
        << c.cardNo << "/" << c.typed;
  EXPECT_EQ(std::string::npos, ReadLog().find("8c#1'9"));
}

TEST_F(CardIssue, PasswordKeyIsAClientSetting) {
  const std::string withDefault = CVekDataCommon::EncryptCardPassword("123456");
  // With no AESKEY setting the key and IV are the built-in constants.
  EXPECT_EQ("E4A7C210-9D55-6B", CVekDataCommon::CardAesKey());
  EXPECT_EQ("5A0E91D4-7B2C-3F", CVekDataCommon::CardAesIV());
  // Setting SYSCONFIG AESKEY changes the cipher: the earlier one no longer decrypts to the plain
  // text, a fresh one still round-trips, and an empty password stays empty.
  SetClientIni("SYSCONFIG", "AESKEY", "0123456789abcdef");
  EXPECT_NE(withDefault, CVekDataCommon::EncryptCardPassword("123456"));
  EXPECT_NE("123456", CVekDataCommon::DecryptCardPassword(withDefault));
  EXPECT_EQ("123456",
            CVekDataCommon::DecryptCardPassword(CVekDataCommon::EncryptCardPassword("123456")));
  EXPECT_EQ("", CVekDataCommon::EncryptCardPassword(""));
}

TEST_F(CardIssue, DefaultCardStatusFollowsTheScoreCardSetting) {
  struct {
    const char* setting;  // nullptr: not stored
    const char* edition;
    int status;
  } cases[] = {{nullptr, "", 0}, {nullptr, "TARNC", 1}, {"1", "", 1}, {"0", "TARNC", 0}};
  // The cases share one database and run in order: the two without a stored setting must come
  // before any SetSysSetting, whose value stays for later cases; each card gets its own number D0,
  // D1 and so on, so none replaces another.
  int n = 0;
  for (auto& c : cases) {
    SetRuntime("_VEKCUSTVER", c.edition);
    if (c.setting) CVekDataCommon::SetSysSetting(*db_, "VIPCARD_ISSCORECARD", c.setting);
    const std::string code = "D" + std::to_string(n++);
    ASSERT_TRUE(CVekDataCommon::SaveVipCardWhenSaveCustomer("", code, "C1", "138", 1024, "", ""));
    EXPECT_EQ(c.status, Int("select Status from T_VipCard where CardNo=?", {code}))
        << (c.setting ? c.setting : "-") << "/" << c.edition;
  }
}

TEST_F(CardIssue, DefaultCardRunsTo2100AndWritesItsFileAfterCommit) {
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(
        CVekDataCommon::SaveVipCardWhenSaveCustomer("金卡", "C1", "C1", "138,139", 1024, "", ""));
    // No change file exists while the transaction is still open.
    EXPECT_TRUE(Files("CSDataUp").empty());
    tx.Commit();
  }
  // The tel argument lands in InitPassWord and the name 金卡 resolves to P-CARD; a stored-value card
  // records no operation and writes a single card file.
  EXPECT_EQ("C1|C1|金卡|P-CARD|138,139|2024-03-05|2100-12-30|客户默认卡|0.0|admin",
            Row("select CardNo,CustCode,CardName,CardNameID,InitPassWord,StartDate,EndDate,"
                "Remark,LeaveAmount,UserName from T_VipCard"));
  EXPECT_EQ(0, Int("select count(*) from T_VipCardOptList"));
  ASSERT_EQ((std::vector<std::string>{"WEBVIPCARDINFO/U"}), ChangeKinds());
  EXPECT_EQ("C1", ChangeFiles()[0]["Data"]["CardNo"].asString());
}

TEST_F(CardIssue, FinanceCardRecordsItsOpeningDeposit) {
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(CVekDataCommon::SaveVipCardWhenSaveCustomer("", "C1", "C1", "", 16384, "2024-01-01",
                                                            "", 300, 30));
    tx.Commit();
  }
  EXPECT_EQ("300.0|30.0|330.0|2024-01-01",
            Row("select AddAmount,FreeAmount,LeaveAmount,StartDate from T_VipCard"));
  // A finance card's opening deposit is recorded as operation type 0 with the amounts 300 and 30,
  // the customer's name and the card's dates, so LeaveAmount is 330 and a second change file
  // follows.
  EXPECT_EQ("0|1|0|300.0|30.0|C1|甲|16384|2024-01-01|2100-12-30",
            Row("select OptType,IsTongji,IsDelete,AddAmount,FreeAmount,CardNo,CustName,CardType,"
                "StartDate,EndDate from T_VipCardOptList"));
  EXPECT_EQ((std::vector<std::string>{"WEBVIPCARDINFO/U", "WEBVIPCARDOPTLIST/U"}), ChangeKinds());
}

// With _CLIENT_UPDATE set to 1, CSDataUp stays empty even after commit.
TEST_F(CardIssue, SynchronisationUpdateWritesNoFile) {
  SetRuntime("_CLIENT_UPDATE", "1");
  DbTransaction tx(*db_);
  ASSERT_TRUE(CVekDataCommon::SaveVipCardWhenSaveCustomer("", "C1", "C1", "", 1024, "", ""));
  tx.Commit();
  EXPECT_TRUE(Files("CSDataUp").empty());
}

}  // namespace

/*
 * Exercises the customer record service on the RecordsTest fixture's database: saving new and
 * existing customers, the tables a rename or a deletion reaches, parents, sale types, phone
 * matches, the customer list with its order and visibility, the single-value look-ups and the
 * current operator. Fixture helpers build rows directly (AddCustomer, AddSale, AddReceiptMain,
 * Exec) and read them back as '|'-joined text (Row, Str, Int). Snapshot and Diff show that a
 * refused call wrote nothing. Writing calls run inside a DbTransaction, and change files are
 * checked through ChangeKinds only after Commit, because the service queues them to appear once
 * the data has committed. The failure tests hand an operation to FailEveryStatement and then check
 * the state that a complete run leaves.
 */
#include "customer/customer_records.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/settings.h"
#include "ledger/customer_amounts.h"
#include "member/card_password.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

namespace {

using namespace CCustomerBLL;

// Record builders and a seeded customer with a row in every table the deletion reaches, so the
// save, rename and delete tests share one shape of data.
class CustomerRecords : public RecordsTest {
 protected:
  // A record as the editor passes it.
  static CustomerRecord Record(const std::string& name, const std::string& code = "") {
    // Only the fields the editor always fills are set. The category name is later found stored
    // with VipTypeID 1. The birthday is the placeholder that stands for none, so a contact
    // birthday appears only when a test sets one.
    CustomerRecord r;
    r.code = code;
    r.name = name;
    r.typeName = "普通客户";
    r.birthday = "1900-01-01";
    return r;
  }
  // Saves in its own committed transaction; returns the code (empty on refusal).
  template <class R>
  std::string Save(const R& f, std::string* msgOut = nullptr) {
    // A template, so one helper drives both SaveCustomer overloads: the CustomerRecord and the
    // positional vector.
    std::string code, msg;
    DbTransaction tx(*db_);
    const int ok = SaveCustomer(code, msg, f);
    // Commits only on 1. A refusal (0) or a failure (-1) leaves the transaction uncommitted, as
    // the service expects of its caller, and the files the save queued for the commit do not
    // appear.
    if (ok == 1) tx.Commit();
    if (msgOut) *msgOut = msg;
    // Both refusal results map to an empty code; tests that must tell 0 from -1 call SaveCustomer
    // directly.
    return ok == 1 ? code : "";
  }

  // A customer with a row in every table the deletion cascade reaches: two contacts (one in
  // a group), a communication, a price setting, a box-set service card with its stock
  // movement and its receipt, a data row, points, a sale bill with a line, its own card and
  // a real card with a package item and operations, a deposit, and a receipt that paid the
  // sale bill partly from that deposit.
  void SeedCustomer(const std::string& code, const std::string& name) {
    AddCustomer(code, name);
    Exec("update T_Customer set CurAmount=70,BalanceAmount=170 where CustCode=?", {code});
    Exec(
        "insert into T_Contact(ContactName,CompanyCode,CompanyName) values('联系人1',?,?),"
        "('联系人2',?,?)",
        {code, name, code, name});
    Exec(
        "insert into T_ContactGroup(ContactID,BaseTypeName) select ID,'客户' from T_Contact "
        "where CompanyCode=? and ContactName='联系人1'",
        {code});
    Exec("insert into T_Communicate(FileKey,CompanyCode,CompanyName) values(?,?,?)",
         {"COM" + code, code, name});
    Exec(
        "insert into T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,CompanySaleType) "
        "values(1,?,?,2)",
        {code, name});
    // A stock of 9 after a movement of -1. The deletion test expects 10 afterwards, so removing
    // the service card's bill must undo the movement.
    Exec("insert into T_Prod(ProdID,ProdName,CurStock) values(?,'套盒',9)", {"P" + code});
    Exec("insert into T_ProdStock(FileKey,BillCode,ProdID,Count) values(?,?,?,-1)",
         {"OUT" + code, "TH" + code, "P" + code});
    // The card's GetAmount 60 plus OweAmount 40 make its DiscountPrice 100; the receipt SKK<code>
    // below pays those 60 against the card's bill TH<code>.
    Exec(
        "insert into T_CustSerCard(CSCID,SerCardType,CustID,BillCode,ProdID,DiscountPrice,"
        "GetAmount,OweAmount) values(?,0,?,?,?,100,60,40)",
        {"K" + code, code, "TH" + code, "P" + code});
    const int64_t cardRec = AddReceiptMain("SKK" + code, 11, code, 60, "TH" + code);
    AddReceiptLine(cardRec, "SKK" + code, 11, "TH" + code, 60, code);
    Exec("insert into T_CustData(CustID,DataName) values(?,'身高')", {code});
    Exec("insert into T_VipMemberScore(FileKey,CompanyCode,CompanyName,Score) values(?,?,?,5)",
         {"SC" + code, code, name});
    AddSale("XSD" + code, code, name, 100, 0, 50);
    Exec(
        "insert into T_SaleList(SaleBillCode,CompanyCode,CompanyName,SaleCount) "
        "values(?,?,?,1)",
        {"XSD" + code, code, name});
    // Two cards. The one whose CardNo equals the code is the customer's own card, and V<code> is a
    // real one; the item and the operation hang on the real card.
    Exec("insert into T_VipCard(CardID,CardNo,CustCode,CustName) values(?,?,?,?),(?,?,?,?)",
         {"CID" + code, code, code, name, "VID" + code, "V" + code, code, name});
    Exec("insert into T_VipCardItem(CardItemID,CardID,CardNo) values(?,?,?)",
         {"IT" + code, "VID" + code, "V" + code});
    Exec(
        "insert into T_VipCardOptList(OptID,CardID,CardNo,CustCode,CustName,OptType) "
        "values(?,?,?,?,?,0)",
        {"OP" + code, "VID" + code, "V" + code, code, name});
    // A deposit receipt of 200. Its second line, -30 pointing at SK<code>, is the part that the
    // sale receipt below draws.
    const int64_t dep = AddReceiptMain("SKD" + code, 17, code, 200);
    AddReceiptLine(dep, "SKD" + code, 17, "", 200, code, 2, 200);
    AddReceiptLine(dep, "SKD" + code, 19, "SK" + code, 0, code, 2, -30);
    // The sale receipt's 50 is 20 paid directly against XSD<code> plus 30 drawn from the deposit,
    // matching the deposit's -30 line.
    const int64_t rec = AddReceiptMain("SK" + code, 3, code, 50);
    AddReceiptLine(rec, "SK" + code, 3, "XSD" + code, 20, code);
    AddReceiptLine(rec, "SK" + code, 19, "XSD" + code, 30, code, 2, 30);
  }
  // Rows that still name the customer, table by table ("" when none does).
  std::string RowsOf(const std::string& code, const std::string& name) {
    // Each where clause binds ?1 to the code and ?2 to the name. T_Customer also matches by name,
    // so a supplier sharing the name still shows. T_ProdStock and T_VipCardItem match the 'P' and
    // 'V' prefixes that SeedCustomer uses. T_ContactGroup counts group rows whose contact is gone,
    // whichever customer they belonged to.
    struct {
      const char* table;
      const char* where;
    } refs[] = {{"T_Customer", "CustCode=?1 or CustName=?2"},
                {"T_Contact", "CompanyCode=?1"},
                {"T_ContactGroup", "ContactID not in(select ID from T_Contact)"},
                {"T_Communicate", "CompanyCode=?1"},
                {"T_CustomerPriceSet", "CompanyCode=?1"},
                {"T_CustSerCard", "CustID=?1"},
                {"T_ProdStock", "ProdID='P'||?1"},
                {"T_CustData", "CustID=?1"},
                {"T_VipMemberScore", "CompanyCode=?1"},
                {"T_Sale", "CompanyCode=?1"},
                {"T_SaleList", "CompanyCode=?1"},
                {"T_VipCard", "CustCode=?1"},
                {"T_VipCardItem", "CardNo='V'||?1"},
                {"T_VipCardOptList", "CustCode=?1"},
                {"T_Receipts", "CompanyCode=?1"},
                {"T_ReceiptsMain", "CompanyCode=?1"}};
    std::string out;
    for (auto& r : refs) {
      const int n =
          Int(std::string("select count(*) from ") + r.table + " where " + r.where, {code, name});
      // Only tables with rows appear, each as "table:n ", so an empty result means no row refers
      // to the customer. For example, a remaining supplier row of the same name gives
      // "T_Customer:1 ".
      if (n) out += std::string(r.table) + ":" + std::to_string(n) + " ";
    }
    return out;
  }
};

TEST_F(CustomerRecords, NewCustomerGetsRowContactAndOwnCard) {
  auto f = Record("张三");
  f.addr = "杭州";
  f.tel = "0571-88";
  f.fax = "F1";
  f.postCode = "310000";
  f.initAmount = 12.5;
  f.remark = "老客户";
  f.discount = 95.5;
  f.hasPhoto = true;
  f.personNo = "ID1";
  f.sex = 1;
  f.birthday = "1990-05-06";
  f.qq = "123";
  f.mobile = "138";
  f.userID = 1;
  SetRuntime("_ISCLIENT", "");
  const std::string code = Save(f);
  // The expected code has the same digits as the CreateDate asserted below.
  ASSERT_EQ("20240305101500000", code);
  // SearchCode ZS is derived from the name and the mobile goes to Email. CustPhotoName equals the
  // code because hasPhoto is set, and VipTypeID 1 is the category's ID. ClientNo 007 is the
  // creation mark that the update test later sees kept.
  EXPECT_EQ("1|张三|ZS|杭州|0571-88|138|F1|310000|1|普通客户|12.5|老客户|95.5|0|" + code +
                "|ID1|1|1990-05-06|123|2024-03-05 10:15:00|2024-03-05 10:15:00|0|007|1",
            Row("select CustType,CustName,SearchCode,Addr,Tel,Email,Fax,PostCode,VipTypeID,"
                "VipTypeName,InitAmount,Remark,Discount,CustPhotoID,CustPhotoName,PersonNo,Sex,"
                "BirthDay,QQ,CreateDate,UpdateDate,IsClient,ClientNo,UserID from T_Customer "
                "where CustCode=?",
                {code}));
  // The default contact takes the name, birthday and QQ, and ContactPhone joins the telephone and
  // the mobile with a comma.
  EXPECT_EQ("张三|ZS|" + code + "|张三|0571-88,138|1990-05-06|123",
            Row("select ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,"
                "ContactBirth,ContactQQ from T_Contact"));
  // The own card uses the code as CardNo, the same joined phones as its initial password, and
  // status 0.
  EXPECT_EQ(code + "|张三|1024|普通客户|0571-88,138|0|客户默认卡|2100-12-30",
            Row("select CustCode,CustName,CardType,CardName,InitPassWord,Status,Remark,EndDate "
                "from T_VipCard where CardNo=?",
                {code}));
  // The card's file once the save committed; the customer's own file is the caller's.
  EXPECT_EQ((std::vector<std::string>{"WEBVIPCARDINFO/U"}), ChangeKinds());
}

TEST_F(CustomerRecords, DefaultContactNeedsPhoneOrQQ) {
  struct {
    const char *tel, *mobile, *qq, *birthday, *contact;
  } cases[] = {
      {"", "", "", "1990-01-01", "<none>"},
      {"", "", "555", "1900-01-01", "||555"},
      {" 0571 ", "", "", "1900-01-01", "0571||"},
      {"", "138", "", "2000-02-02", "138|2000-02-02|"},
      {"0571", "138", "9", "2000-02-02", "0571,138|2000-02-02|9"},
  };
  // Each case gets a new name, so no save is refused as a duplicate.
  int n = 0;
  for (auto& c : cases) {
    auto f = Record("客户" + std::to_string(n++));
    f.tel = c.tel;
    f.mobile = c.mobile;
    f.qq = c.qq;
    f.birthday = c.birthday;
    const std::string code = Save(f);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(c.contact, Row("select ContactPhone,ContactBirth,ContactQQ from T_Contact where "
                             "CompanyCode=?",
                             {code}))
        << c.tel << "/" << c.mobile << "/" << c.qq;
  }
}

TEST_F(CustomerRecords, TypeFlagIsPhotoFlagAndTypeOnInsert) {
  struct {
    int flag;
    int custType, photoId;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 2, 2}};
  int n = 0;
  for (auto& c : cases) {
    auto f = Record("类型" + std::to_string(n++));
    f.photoFlag = c.flag;
    // In every case here photoFlag becomes CustPhotoID. As CustType, 0 gives 1 and the other
    // values pass through unchanged.
    const std::string code = Save(f);
    EXPECT_EQ(std::to_string(c.custType) + "|" + std::to_string(c.photoId),
              Row("select CustType,CustPhotoID from T_Customer where CustCode=?", {code}))
        << c.flag;
  }
}

// The positional record some callers still build reads every position as the record does:
// numbers from their texts, an empty type flag as 0, a photo name as "has a photo".
TEST_F(CustomerRecords, PositionalRecordSavesAsTheRecord) {
  // Holds kCustFieldCount entries with the code last. texts fills positions 0 to 17, so the code
  // position stays empty and the save inserts.
  std::vector<std::string> f(kCustFieldCount);
  // The empty photo-flag text must read as 0, and "x.jpg" in the photo-name position as hasPhoto;
  // the last text is the salesperson ID.
  const char* texts[] = {"位置",     "杭州", "0571",       "F1",   "310000", "",
                         "普通客户", "12.5", "备注",       "95.5", "",       "x.jpg",
                         "ID1",      "1",    "1990-05-06", "123",  "138",    "1"};
  for (size_t i = 0; i < std::size(texts); ++i) f[i] = texts[i];
  const std::string code = Save(f);
  ASSERT_FALSE(code.empty());
  // The same values as a record under another name, so the two saves are not duplicates and their
  // rows can be compared column by column.
  auto r = Record("记录");
  r.addr = "杭州";
  r.tel = "0571";
  r.fax = "F1";
  r.postCode = "310000";
  r.initAmount = 12.5;
  r.remark = "备注";
  r.discount = 95.5;
  r.hasPhoto = true;
  r.personNo = "ID1";
  r.sex = 1;
  r.birthday = "1990-05-06";
  r.qq = "123";
  r.mobile = "138";
  r.userID = 1;
  const std::string other = Save(r);
  // CustPhotoName=CustCode compares as 1 on both rows, since a photo is stored under the
  // customer's own code.
  const char* columns =
      "select CustType,Addr,Tel,Email,Fax,PostCode,VipTypeID,VipTypeName,InitAmount,Remark,"
      "Discount,CustPhotoID,CustPhotoName=CustCode,PersonNo,Sex,BirthDay,QQ,UserID from "
      "T_Customer where CustCode=?";
  EXPECT_EQ(Row(columns, {other}), Row(columns, {code}));
  EXPECT_EQ("1|0", Row("select CustType,CustPhotoID from T_Customer where CustCode=?", {code}));

  // A short record fails (-1, as a failed statement does, unlike a taken name's 0) and
  // writes nothing.
  const std::string before = Snapshot();
  std::string msg, none;
  // A record one entry short is reported like a failed statement, with -1, while the duplicate
  // name just after gives 0. Neither call runs in a transaction, so the Diff shows that neither
  // wrote anything.
  EXPECT_EQ(-1, SaveCustomer(none, msg, std::vector<std::string>(kCustFieldCount - 1, "x")));
  EXPECT_NE(std::string::npos, msg.find("保存客户失败！"));
  EXPECT_EQ(0, SaveCustomer(none, msg, Record("位置")));
  EXPECT_EQ("客户名称：位置 已存在！", msg);
  EXPECT_EQ("", Diff(before, Snapshot()));
}

TEST_F(CustomerRecords, DuplicateNameIsRefusedAmongCustomersOnly) {
  AddCustomer("C1", "A");
  AddCustomer("S1", "S", 2);
  struct {
    const char *name, *code;
    bool saved;
  } cases[] = {{"A", "", false}, {"A", "C9", false}, {"A", "C1", true}, {"S", "", true}};
  // The cases are: a new customer with a taken name; a code without a row but with a taken name;
  // the name's own customer updated under its code; and a supplier's name, which a customer may
  // share.
  for (auto& c : cases) {
    const std::string before = Snapshot();
    std::string msg;
    const std::string code = Save(Record(c.name, c.code), &msg);
    EXPECT_EQ(c.saved, !code.empty()) << c.name << "/" << c.code;
    if (!c.saved) {
      EXPECT_EQ(std::string("客户名称：") + c.name + " 已存在！", msg);
      // A refusal must leave the database untouched, not just report it.
      EXPECT_EQ("", Diff(before, Snapshot()));
    }
  }
}

TEST_F(CustomerRecords, CodeWithoutRowCreatesCustomerUnderIt) {
  // A code with no row is kept as given, and the customer also gets its own card under that code.
  EXPECT_EQ("FROM-SERVER-1", Save(Record("远程", "FROM-SERVER-1")));
  EXPECT_EQ("远程|2024-03-05 10:15:00",
            Row("select CustName,CreateDate from T_Customer where CustCode='FROM-SERVER-1'"));
  EXPECT_EQ(1, Int("select count(*) from T_VipCard where CardNo='FROM-SERVER-1'"));
}

TEST_F(CustomerRecords, UpdateKeepsOpeningAmountsAndCreationMarks) {
  auto f = Record("甲");
  f.initAmount = 30;
  f.qq = "9";
  const std::string code = Save(f);
  // Marks set outside the service, to see that an update keeps them.
  Exec("update T_Customer set ParentCode='P',CreateDate='2020-01-01' where CustCode=?", {code});
  // The clock moves and MACHNO changes, so the update's UpdateDate differs and ClientNo can be
  // seen to stay 007.
  VekClock::SetFixed("2024-04-01 08:00:00");
  SetRuntime("MACHNO", "009");
  f = Record("甲", code);
  f.initAmount = 99;
  f.photoFlag = 2;
  f.tel = "1";
  f.qq = "9";
  ASSERT_EQ(code, Save(f));
  // CustType stays 1 though photoFlag is 2, since only CustPhotoID follows. InitAmount stays 30
  // instead of 99, ParentCode and CreateDate are kept, and Tel is replaced.
  EXPECT_EQ("1|2|30.0|P|2020-01-01|007|2024-04-01 08:00:00|1",
            Row("select CustType,CustPhotoID,InitAmount,ParentCode,CreateDate,ClientNo,"
                "UpdateDate,Tel from T_Customer where CustCode=?",
                {code}));
  EXPECT_EQ(1, Int("select count(*) from T_Contact"));  // no second default contact
}

// Every table that copies the name follows a rename; the sale tables only while a bill of
// the customer still has another name. Other customers' rows keep theirs.
TEST_F(CustomerRecords, RenameCascades) {
  const char* const tables[] = {"T_Contact",        "T_Communicate",   "T_CustomerPriceSet",
                                "T_VipMemberScore", "T_Receipts",      "T_ReceiptsMain",
                                "T_SaleOrderMain",  "T_SaleOrderItem", "T_SaleOfferMain",
                                "T_SaleOfferItem",  "T_GlassesHistory"};
  struct {
    const char* saleName;  // name the customer's sale bill already has
    const char* edition;
    const char* saleLines;  // expected names of the sale lines afterwards
    const char* glasses;
  } cases[] = {{"旧", "", "新", "旧"}, {"新", "OKT", "旧", "新"}};
  int n = 0;
  // In case one the sale bill still has the old name and the edition is empty, so the sale lines
  // are renamed but T_GlassesHistory keeps the old name. In case two the bill already has the new
  // name and the edition is OKT, so the sale lines keep the old name and T_GlassesHistory follows.
  for (auto& c : cases) {
    SetRuntime("_VEKSOFTVER", c.edition);
    // Fresh codes per case, C0 and C1, each with another customer OC0 or OC1 whose rows must keep
    // their name.
    const std::string code = "C" + std::to_string(n++);
    const std::string other = "O" + code;
    AddCustomer(code, "旧");
    AddCustomer(other, "其他" + code);
    for (const char* t : tables) {
      for (const std::string& cc : {code, other})
        Exec(std::string("insert into ") + t + "(CompanyCode,CompanyName) values(?,?)",
             {cc, cc == code ? "旧" : "其他"});
    }
    const std::string newName = "新" + code;
    // The literal "新" in the case table means the full new name, so in case two the bill already
    // carries exactly the name the save will give.
    AddSale("XSD" + code, code, std::string(c.saleName) == "新" ? newName : c.saleName, 10, 0, 0);
    Exec("insert into T_SaleList(CompanyCode,CompanyName) values(?,'旧')", {code});
    ASSERT_EQ(code, Save(Record(newName, code)));
    for (const char* t : tables) {
      const std::string expected =
          std::string(t) == "T_GlassesHistory" && std::string(c.glasses) == "旧" ? "旧" : newName;
      EXPECT_EQ(expected, Str(std::string("select group_concat(CompanyName) from ") + t +
                                  " where CompanyCode=?",
                              {code}))
          << t << " " << c.edition;
      EXPECT_EQ("其他", Str(std::string("select group_concat(CompanyName) from ") + t +
                                " where CompanyCode=?",
                            {other}))
          << t;
    }
    // T_Sale ends with the new name either way: renamed in case one, already so in case two.
    EXPECT_EQ(newName, Str("select CompanyName from T_Sale where CompanyCode=?", {code}));
    EXPECT_EQ(std::string(c.saleLines) == "旧" ? "旧" : newName,
              Str("select CompanyName from T_SaleList where CompanyCode=?", {code}));
  }
}

TEST_F(CustomerRecords, RenameBringsCardsUpToDate) {
  // A level row whose Status the own card takes once the category is 金卡会员.
  Exec("insert into T_VipLevelSet(LevelName,LevelType,Status) values('金卡会员',1,4)");
  AddCustomer("C1", "旧");
  Exec(
      "insert into T_VipCard(CardID,CardNo,CustCode,CustName,InitPassWord,UpdateDate) "
      "values('A','C1','C1','旧','x','u'),('B','V1','C1','旧','x','u')");
  Exec(
      "insert into T_VipCardOptList(OptID,CustCode,CustName,UpdateDate) values('O','C1','旧','u')");
  auto f = Record("新", "C1");
  f.tel = "0571";
  f.mobile = "138";
  f.typeName = "金卡会员";
  ASSERT_EQ("C1", Save(f));
  // Both cards take the new name and the telephone as InitPassWord, and their UpdateDate is
  // cleared. Only the own card, CardNo C1, gets the level name and its Status.
  EXPECT_EQ("新|0571||金卡会员|4", Row("select CustName,InitPassWord,UpdateDate,CardName,Status "
                                       "from T_VipCard where CardNo='C1'"));
  EXPECT_EQ("新|0571||", Row("select CustName,InitPassWord,UpdateDate,CardName from T_VipCard "
                             "where CardNo='V1'"));
  EXPECT_EQ("新|", Row("select CustName,UpdateDate from T_VipCardOptList"));
  // No second own card is issued, since one exists already.
  EXPECT_EQ(2, Int("select count(*) from T_VipCard"));
}

TEST_F(CustomerRecords, OwnCardIsIssuedUnlessApplyingAnUpdate) {
  struct {
    const char* clientUpdate;
    bool existing;
    int cards;
  } cases[] = {{"", false, 1}, {"1", false, 0}, {"", true, 1}, {"1", true, 0}};
  int n = 0;
  for (auto& c : cases) {
    SetRuntime("_CLIENT_UPDATE", c.clientUpdate);
    const std::string code = "K" + std::to_string(n++);
    // The existing cases update the customer, yet still receive the own card unless _CLIENT_UPDATE
    // is "1".
    if (c.existing) AddCustomer(code, "卡" + code);
    ASSERT_EQ(code, Save(Record("卡" + code, code)));
    EXPECT_EQ(c.cards, Int("select count(*) from T_VipCard where CardNo=?", {code}))
        << c.clientUpdate << "/" << c.existing;
  }
}

TEST_F(CustomerRecords, CardNumberMakesWholesaleWhenConfigured) {
  struct {
    const char *vipCard, *setting;
    const char* saleType;
  } cases[] = {{"", "1", "<none>"}, {"V1", "0", "<none>"}, {"V1", "1", "2|1|1.0"}};
  int n = 0;
  for (auto& c : cases) {
    // Only the third case, with both a card number and the setting "1", writes a price row: sale
    // type 2 with PriceSet 1 and DiscountRate 1.0.
    SetClientIni("SYSCONFIG", "OPENCARDAUTOWHOLESALE", c.setting);
    auto f = Record("批发" + std::to_string(n++));
    f.vipCard = c.vipCard;
    const std::string code = Save(f);
    EXPECT_EQ(c.saleType, Row("select CompanySaleType,PriceSet,DiscountRate from "
                              "T_CustomerPriceSet where CompanyCode=?",
                              {code}))
        << c.vipCard << "/" << c.setting;
  }
}

TEST_F(CustomerRecords, HostileNamesAreStoredExactlyAndChangeNothingElse) {
  AddCustomer("C0", "别人");
  Exec("insert into T_Contact(CompanyCode,CompanyName) values('C0','别人')");
  // The customer, its contact and card; the change files it owes and their counter.
  const std::set<std::string> written = {"T_Customer", "T_Contact",    "T_VipCard",
                                         "sqlite_sequence", "S_Outbox", "S_SysSetting"};
  // Each name from HostileNames() is saved as a new customer and also used as the QQ, so it passes
  // through the customer, contact and card rows.
  for (const std::string& name : HostileNames()) {
    // The snapshot leaves out the tables the save may write, so any change elsewhere shows in the
    // Diff.
    const std::string others = Snapshot(written);
    const int customers = Int("select count(*) from T_Customer");
    auto f = Record(name);
    f.qq = name;
    const std::string code = Save(f);
    ASSERT_FALSE(code.empty()) << name;
    EXPECT_EQ(name, Str("select CustName from T_Customer where CustCode=?", {code}));
    EXPECT_EQ(name + "|" + name, Row("select ContactName,ContactQQ from T_Contact where "
                                     "CompanyCode=?",
                                     {code}));
    EXPECT_EQ(name, Str("select CustName from T_VipCard where CardNo=?", {code}));
    // Exactly one new customer row, and no more.
    EXPECT_EQ(customers + 1, Int("select count(*) from T_Customer"));
    EXPECT_EQ("", Diff(others, Snapshot(written))) << name;
    // A rename to the same text reaches only this customer's rows.
    ASSERT_EQ(code, Save(Record(name + "2", code)));
    // The other customer C0 and its contact keep their name after the rename.
    EXPECT_EQ("别人", Str("select CustName from T_Customer where CustCode='C0'"));
    EXPECT_EQ("别人", Str("select CompanyName from T_Contact where CompanyCode='C0'"));
    EXPECT_EQ(name + "2", Str("select CompanyName from T_Contact where CompanyCode=?", {code}));
  }
}

TEST_F(CustomerRecords, ProposalSkipsNamesTakenBySuppliers) {
  AddCustomer("C1", "A");
  // A1 is taken by a supplier, so the proposal skips it and gives A2.
  AddCustomer("S1", "A1", 2);
  struct {
    const char *code, *name;
    int result;
    const char* proposed;
  } cases[] = {{"", "A", -1, "A2"}, {"C2", "A", -1, "A2"}, {"C1", "A", 0, "A"}, {"", "B", 0, "B"}};
  for (auto& c : cases) {
    std::string name = c.name, msg;
    // Under its own code C1 the name is no conflict, and the free name B is left untouched with 0.
    EXPECT_EQ(c.result, MakeUniqueCustName(c.code, name, msg)) << c.code << "/" << c.name;
    EXPECT_EQ(c.proposed, name);
    if (c.result == -1) {
      EXPECT_EQ("客户名称【A】已存在！系统将新增一个客户【A2】，是否新增？", msg);
    }
  }
}

TEST_F(CustomerRecords, DeleteRemovesTheCustomerWithEverythingItOwns) {
  SeedCustomer("C1", "甲");
  SeedCustomer("C2", "乙");
  // A supplier of the same name keeps its contacts and log.
  AddCustomer("S1", "甲", 2);
  Exec(
      "insert into T_Contact(ContactName,CompanyCode,CompanyName) "
      "values('供应商联系人','S1','甲')");
  Exec("insert into T_Communicate(CompanyCode,CompanyName) values('S1','甲')");
  // C2's rows before the deletion, so the test can show that the cascade did not reach them.
  const std::string second = RowsOf("C2", "乙");
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(DeleteCustomer("甲", "C1"));
    tx.Commit();
  }
  EXPECT_EQ("T_Customer:1 ", RowsOf("C1", "甲"));  // the supplier named 甲
  EXPECT_EQ(second, RowsOf("C2", "乙"));
  EXPECT_EQ(1, Int("select count(*) from T_Contact where CompanyCode='S1'"));
  EXPECT_EQ(1, Int("select count(*) from T_Communicate where CompanyCode='S1'"));
  EXPECT_EQ(1, Int("select count(*) from T_ContactGroup"));  // C2's
  // The seed's stock of 9, after a movement of -1, is back at 10 once the deleted service card's
  // bill is reversed.
  EXPECT_EQ("10.0", Str("select CurStock from T_Prod where ProdID='PC1'"));
  // One customer deletion file, plus one receipt deletion file for each of C1's three receipts:
  // the card receipt, the deposit and the sale receipt.
  ASSERT_EQ((std::vector<std::string>{"CUST/D", "REC/D", "REC/D", "REC/D"}), ChangeKinds());
  EXPECT_EQ("C1", ChangeFiles()[0]["Data"]["CustCode"].asString());
}

TEST_F(CustomerRecords, DeleteByCodeFindsTheName) {
  SeedCustomer("C1", "甲");
  // Without a name the service looks it up from the code, so the rows matched by name go too.
  ASSERT_TRUE(DeleteCustomer("", "C1"));
  EXPECT_EQ("", RowsOf("C1", "甲"));
  const std::string before = Snapshot();
  // An empty code is a success that touches nothing.
  EXPECT_TRUE(DeleteCustomer("", ""));
  EXPECT_EQ("", Diff(before, Snapshot()));
}

TEST_F(CustomerRecords, DeletionFileOnlyForLocalWork) {
  struct {
    const char *isClient, *clientUpdate;
    bool file;
  } cases[] = {{"0", "", true}, {"0", "1", true}, {"1", "", true}, {"1", "1", false}};
  int n = 0;
  for (auto& c : cases) {
    SetRuntime("_ISCLIENT", c.isClient);
    SetRuntime("_CLIENT_UPDATE", c.clientUpdate);
    // Each case starts with no earlier change file, so only this deletion's file can be counted.
    std::filesystem::remove_all(home_ + "/CSDataUp");
    const std::string code = "D" + std::to_string(n++);
    AddCustomer(code, code);
    DbTransaction tx(*db_);
    ASSERT_TRUE(DeleteCustomer("", code));
    tx.Commit();
    // The deletion file is missing only when both _ISCLIENT and _CLIENT_UPDATE are "1".
    EXPECT_EQ(c.file ? std::vector<std::string>{"CUST/D"} : std::vector<std::string>{},
              ChangeKinds())
        << c.isClient << "/" << c.clientUpdate;
  }
}

TEST_F(CustomerRecords, FailureAnywhereInNewCustomerLeavesNothing) {
  auto f = Record("新客户");
  f.tel = "0571";
  f.vipCard = "V1";
  SetClientIni("SYSCONFIG", "OPENCARDAUTOWHOLESALE", "1");
  // FailEveryStatement gets the save as a lambda that reports success. The check after it finds
  // the customer exactly once, so the failed attempts left no row of their own.
  FailEveryStatement([&] {
    std::string code, msg;
    return SaveCustomer(code, msg, f) == 1;
  });
  EXPECT_EQ(1, Int("select count(*) from T_Customer where CustName='新客户'"));
}

TEST_F(CustomerRecords, FailureAnywhereInRenameLeavesNothing) {
  SeedCustomer("C1", "甲");
  Exec("update T_VipCard set CardNo='X' where CardNo='C1'");  // the own card is issued anew
  // The OKT edition, and a card number with the wholesale setting, add their statements to the
  // rename, so failures are tried on those as well.
  SetRuntime("_VEKSOFTVER", "OKT");
  auto f = Record("甲乙", "C1");
  f.vipCard = "V1";
  SetClientIni("SYSCONFIG", "OPENCARDAUTOWHOLESALE", "1");
  FailEveryStatement([&] {
    std::string code, msg;
    return SaveCustomer(code, msg, f) == 1;
  });
  // At the end the receipts carry the new name.
  EXPECT_EQ("甲乙", Str("select CompanyName from T_Receipts where CompanyCode='C1' limit 1"));
}

TEST_F(CustomerRecords, FailureAnywhereInDeleteLeavesNothing) {
  SeedCustomer("C1", "甲");
  SeedCustomer("C2", "乙");
  FailEveryStatement([&] { return DeleteCustomer("甲", "C1"); });
  // Nothing of C1 remains after the run, while C2's rows share the same tables.
  EXPECT_EQ("", RowsOf("C1", "甲"));
}

// Every statement a rename or a deletion runs finds its rows through an index: none scans a
// table (the large shop has hundreds of thousands of rows in several of them).
TEST_F(CustomerRecords, CascadeStatementsUseIndexes) {
  SeedCustomer("C1", "甲");
  SetRuntime("_VEKSOFTVER", "OKT");
  std::set<std::string> texts;
  // Records each statement's text as prepared, with its ? placeholders, so the set holds each
  // distinct statement once whatever values it ran with.
  auto trace = [](unsigned, void* ctx, void* stmt, void*) {
    static_cast<std::set<std::string>*>(ctx)->insert(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
    return 0;
  };
  sqlite3* h = db_->Db().getHandle();
  sqlite3_trace_v2(h, SQLITE_TRACE_STMT, trace, &texts);
  {
    // The transaction is never committed; the plan checks below need only the collected texts.
    DbTransaction tx(*db_);
    std::string code, msg;
    auto f = Record("乙", "C1");
    f.vipCard = "V1";
    SetClientIni("SYSCONFIG", "OPENCARDAUTOWHOLESALE", "1");
    Exec("delete from T_VipCard where CardNo='C1'");  // the own card is issued anew
    ASSERT_EQ(1, SaveCustomer(code, msg, f));
    ASSERT_TRUE(DeleteCustomer("乙", "C1"));
  }
  sqlite3_trace_v2(h, 0, nullptr, nullptr);
  // A guard that the trace caught the cascade; only a handful of texts would mean the statements
  // were not seen.
  ASSERT_GT(texts.size(), 50u);
  std::string scans;
  for (const std::string& sql : texts) {
    sqlite3_stmt* plan = nullptr;
    // EXPLAIN QUERY PLAN compiles the statement without running it or binding its values.
    if (sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr) !=
        SQLITE_OK)
      continue;  // transaction texts
    while (sqlite3_step(plan) == SQLITE_ROW) {
      // Column 3 of a plan row is the detail text, such as "SCAN T_Customer" or a SEARCH using an
      // index.
      const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
      // "SCAN t" is the one-row result of an aggregate; V_PRODLISTEX searches its tables.
      if (detail.rfind("SCAN T_", 0) == 0 || detail.rfind("SCAN t_", 0) == 0 ||
          detail.rfind("SCAN a", 0) == 0 || detail.rfind("SCAN b", 0) == 0)
        scans += detail + " <- " + sql + "\n";
    }
    sqlite3_finalize(plan);
  }
  EXPECT_EQ("", scans);
}

TEST_F(CustomerRecords, OnlyOrdinarySaleLinesBlockDeletion) {
  AddCustomer("C1", "甲");
  AddCustomer("S1", "乙", 2);
  struct {
    int isSystem, flag;
    const char* code;
    int count;
  } cases[] = {{0, 0, "C1", 1},         {1, 0, "C1", 0},   {0, 1024, "C1", 0},  {0, 8192, "C1", 0},
               {0, 256, "C1", 0},       {0, 512, "C1", 0}, {0, 16384, "C1", 0}, {0, 16, "C1", 1},
               {0, 1024 | 16, "C1", 0}, {0, 0, "S1", 0}};
  // Each case's transaction is never committed, so its line is gone before the next case, and
  // every expected count is of that one line.
  for (auto& c : cases) {
    DbTransaction tx(*db_);
    Exec("insert into T_SaleList(CompanyCode,CompanyName,IsSystem,ProdSNOFlag) values(?,'甲',?,?)",
         {c.code, c.isSystem, c.flag});
    // Lines with IsSystem 1, or with ProdSNOFlag 1024, 8192, 256, 512 or 16384, do not count. Flag
    // 16 alone counts, but 1024|16 does not. A line under the supplier's code S1 does not count,
    // though it carries the name 甲.
    EXPECT_EQ(c.count, CountCustSaleLines("甲")) << c.isSystem << "/" << c.flag << "/" << c.code;
  }
}

TEST_F(CustomerRecords, ParentIsSetByNameOrCodeList) {
  for (const char* code : {"C1", "C2", "C3"}) AddCustomer(code, std::string("客户") + code);
  // A supplier with the same name as customer C1, which the by-name update must leave without a
  // parent.
  AddCustomer("S1", "客户C1", 2);
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(SetCustParent("客户C1", "P", ""));
    // The code list may quote the codes and put spaces after the commas.
    ASSERT_TRUE(SetCustParent("", "Q", "'C2', 'C3'"));
    // Inside the transaction no change file exists yet; the files are queued for the commit.
    EXPECT_TRUE(Files("CSDataUp").empty());
    tx.Commit();
  }
  EXPECT_EQ("C1:P,C2:Q,C3:Q,S1:",
            Str("select group_concat(CustCode||':'||ParentCode) from (select * from T_Customer "
                "where CustCode in('C1','C2','C3','S1') order by CustCode)"));
  EXPECT_EQ((std::vector<std::string>{"CUST/U", "CUST/U", "CUST/U"}), ChangeKinds());
  // One mobile-shop file for each of the three children.
  EXPECT_EQ(3u, Files("MobData").size());
  // Neither a name nor a code list gives false.
  EXPECT_FALSE(SetCustParent("", "P", ""));
}

TEST_F(CustomerRecords, ParentChangeFilesFollowTheFlags) {
  AddCustomer("C1", "甲");
  SetRuntime("_CLIENT_UPDATE", "1");
  SetRuntime("_ISCLIENT", "1");
  DbTransaction tx(*db_);
  ASSERT_TRUE(SetCustParent("甲", "P", ""));
  tx.Commit();
  // With both flags "1", neither the change file nor the mobile file is written.
  EXPECT_TRUE(Files("CSDataUp").empty());
  EXPECT_TRUE(Files("MobData").empty());
}

TEST_F(CustomerRecords, SaleTypeIsWrittenOnceAndChecked) {
  AddCustomer("C1", "甲");
  ASSERT_TRUE(SetCustSaleType(2, "甲"));
  // The second call changes the row written by the first instead of adding one.
  ASSERT_TRUE(SetCustSaleType(1, "甲"));
  EXPECT_EQ("1|C1|甲|1|1|1.0", Row("select CompanyType,CompanyCode,CompanyName,CompanySaleType,"
                                   "PriceSet,DiscountRate from T_CustomerPriceSet"));
  EXPECT_EQ(1, Int("select count(*) from T_CustomerPriceSet"));
  // Refused calls add no price row, as the count of 1 below shows.
  EXPECT_FALSE(SetCustSaleType(3, "甲"));
  EXPECT_FALSE(SetCustSaleType(2, ""));
  EXPECT_FALSE(SetCustSaleType(2, "无此人"));
  EXPECT_EQ(1, Int("select count(*) from T_CustomerPriceSet"));
}

TEST_F(CustomerRecords, PhoneCountFindsOtherCustomersOnly) {
  AddCustomer("C1", "甲");
  AddCustomer("C2", "乙");
  AddCustomer("S1", "丙", 2);
  Exec("update T_Customer set Tel='0571-1',Email='13800' where CustCode='C1'");
  Exec("update T_Customer set Tel='',Email='13900' where CustCode='C2'");
  // A supplier with C1's telephone, which no count includes.
  Exec("update T_Customer set Tel='0571-1' where CustCode='S1'");
  struct {
    const char *tel, *mobile, *code;
    int count;
  } cases[] = {{"0571-1", "", "", 1},    {"", "139", "", 1}, {"0571", "139", "", 2},
               {"0571", "139", "C2", 1}, {"", "", "", 0},    {"", "777", "", 0}};
  // The third case finds C1 through the telephone part and C2 through the mobile part; passing C2
  // as custCode leaves only C1.
  for (auto& c : cases)
    EXPECT_EQ(c.count, CountCustByPhone(c.tel, c.mobile, c.code))
        << c.tel << "/" << c.mobile << "/" << c.code;
}

TEST_F(CustomerRecords, ListOrderFollowsSetting) {
  Exec("delete from T_Customer");
  // D is deleted, E is disabled and F is a supplier, so none of them is listed.
  Exec(
      "insert into T_Customer(CustCode,CustName,SearchCode,CurAmount,InitAmount,UpdateDate,"
      "IsDelete,IsDisable,CustType) values"
      "('A','a','A',5,0,'2024-01-03',0,0,1),('B','b','B',10,0,'2024-01-01',0,0,1),"
      "('C','c','C',0,10,'2024-01-02',0,0,1),('D','d','D',99,0,'2024-01-09',1,0,1),"
      "('E','e','E',99,0,'2024-01-09',0,1,1),('F','f','F',99,0,'2024-01-09',0,0,2)");
  struct {
    const char* order;
    const char* codes;
  } cases[] = {{"0", "A,B,C"}, {"1", "A,C,B"}, {"2", "B,C,A"}};
  // CUSTORDER 0 gives A,B,C, the order of the codes. Setting 1 puts the newest UpdateDate first,
  // giving A,C,B. Setting 2 puts the most owed first: B with CurAmount 10 and C with InitAmount 10
  // come ahead of A with 5.
  for (auto& c : cases) {
    SetClientIni("SYSCONFIG", "CUSTORDER", c.order);
    auto q = GetCustList("", {}, false);
    ASSERT_TRUE(q.has_value()) << c.order;
    std::string codes;
    for (; !q->eof(); q->nextRow())
      codes += (codes.empty() ? "" : ",") + q->getStringField("CustCode");
    EXPECT_EQ(c.codes, codes) << c.order;
  }
  // The filter fragment's like pattern is bound from filterParams. The one match, b, has no
  // salesperson, so UserName is empty.
  auto q = GetCustList(" And a.CustName like ? ", {"%b%"}, true);
  ASSERT_TRUE(q && !q->eof());
  EXPECT_EQ("b|10.0|0.0|",
            q->getStringField("CustName") + "|" + q->getStringField("TotalCurAmount") + "|" +
                q->getStringField("TotalBalanceAmount") + "|" + q->getStringField("UserName"));
}

TEST_F(CustomerRecords, ListLimitKeepsTheFirstThousand) {
  DbTransaction tx(*db_);
  // One transaction around the 1005 inserts, with no commit; the list reads them inside it.
  for (int i = 0; i < 1005; ++i) AddCustomer("L" + std::to_string(i), "L" + std::to_string(i));
  auto count = [&](bool limit) {
    auto q = GetCustList("", {}, limit);
    int n = 0;
    for (; q && !q->eof(); q->nextRow()) ++n;
    return n;
  };
  EXPECT_EQ(1000, count(true));
  EXPECT_EQ(1006, count(false));  // with the walk-in customer
}

TEST_F(CustomerRecords, OnlyMyCustomersFollowsTheTeam) {
  Exec("insert into T_User(ID,UserName) values(2,'组长A'),(3,'组员B'),(4,'经理'),(5,'外组')");
  // Users 2 to 5 with their groups and positions: 2 leads 一组, 3 is an ordinary member there, 4 is
  // its department manager, and 5 is an ordinary member of another group.
  Exec(
      "insert into T_BonusPositionRule(UserID,GroupName,PositionName) values"
      "(2,'一组','组长'),(3,'一组','导购'),(4,'一组','部门经理'),(5,'二组','导购')");
  Exec("delete from T_Customer");
  // One customer per user ID from 0 to 5, so the listed codes show which IDs are visible.
  for (int u = 0; u <= 5; ++u)
    Exec("insert into T_Customer(CustCode,CustName,SearchCode,UserID) values(?,?,?,?)",
         {"U" + std::to_string(u), "U" + std::to_string(u), "U" + std::to_string(u), u});
  CVekDataCommon::SetSysSetting(*db_, "ONLYSHOWMYCUST", "1");
  struct {
    const char* user;
    const char* codes;
  } cases[] = {{"2", "U0,U2,U3"}, {"3", "U0,U3"}, {"4", "U0,U3,U4"}, {"9", "U0"}};
  // Leader 2 sees 0, its own customer and member 3, but not manager 4. Member 3 sees 0 and its
  // own. Manager 4 sees 0, 3 and its own. The unknown user 9 sees only 0. No case lists U1 while
  // the setting is on.
  for (auto& c : cases) {
    SetClientIni("SYSCONFIG", "LASTLOGINUSERID", c.user);
    auto q = GetCustList("", {}, false);
    ASSERT_TRUE(q.has_value());
    std::string codes;
    for (; !q->eof(); q->nextRow())
      codes += (codes.empty() ? "" : ",") + q->getStringField("CustCode");
    EXPECT_EQ(c.codes, codes) << c.user;
  }
  CVekDataCommon::SetSysSetting(*db_, "ONLYSHOWMYCUST", "0");
  auto q = GetCustList("", {}, false);
  int n = 0;
  for (; q && !q->eof(); q->nextRow()) ++n;
  // With the setting off, all six customers are listed.
  EXPECT_EQ(6, n);
}

TEST_F(CustomerRecords, OwingSearchAndLookUps) {
  AddCustomer("C1", "张三");
  AddCustomer("C2", "张四");
  Exec(
      "update T_Customer set CurAmount=10,InitAmount=5,Tel='0571',UpdateDate='U1',UserID=1 "
      "where CustCode='C1'");
  // C2 matches the text through its QQ but owes nothing, so the search finds C1 only.
  Exec("update T_Customer set CurAmount=-1,QQ='张' where CustCode='C2'");
  auto q = SearchOwingCustomers("张");
  ASSERT_TRUE(q && !q->eof());
  // OweAmount 15 is CurAmount 10 plus InitAmount 5, the same total that GetCustTotalOwe gives.
  EXPECT_EQ("C1|15.0", q->getStringField("CustCode") + "|" + q->getStringField("OweAmount"));
  q->nextRow();
  EXPECT_TRUE(q->eof());

  EXPECT_EQ("C1", GetCustCode("张三"));
  EXPECT_EQ("", GetCustCode("张三", 2));
  EXPECT_EQ("C1", GetCustCodeByNameTel("张三", "0571"));
  EXPECT_EQ("", GetCustCodeByNameTel("张三", "999"));
  // An empty telephone finds the customer by name alone; an empty name finds nothing.
  EXPECT_EQ("C1", GetCustCodeByNameTel("张三", ""));
  EXPECT_EQ("", GetCustCodeByNameTel("", ""));
  EXPECT_EQ("张三", GetCustName("C1"));
  EXPECT_EQ("C1", GetCustCodeByID(GetCustID("张三")));
  EXPECT_DOUBLE_EQ(15.0, GetCustTotalOwe("C1"));
  // C1's UserID 1 resolves to the user name admin.
  EXPECT_EQ("admin", GetCustSalesperson("张三"));
  EXPECT_EQ("1", GetCustLevelID("普通客户"));
  EXPECT_EQ("", GetCustLevelID("无"));
  AddSale("X1", "C1", "张三", 10, 0, 0);
  AddSale("X2", "C1", "张三", 10, 0, 0);
  // X2 is moved to an earlier date, so the latest bill date is X1's.
  Exec("update T_Sale set BillDate='2024-02-02' where BillCode='X2'");
  std::string last, updated;
  GetCustDates("C1", last, updated);
  EXPECT_EQ("2024-03-01|U1", last + "|" + updated);
  // The system line (IsSystem 1) is left out. Count 5 is 2x2 + 1x1 and amount 25 is 10x2 + 5x1:
  // each line's SaleShowCount and SaleAmount times its Copies.
  Exec(
      "insert into T_SaleList(CompanyName,SaleShowCount,SaleAmount,Copies,IsSystem) values"
      "('张三',2,10,2,0),('张三',1,5,1,0),('张三',9,9,1,1)");
  double count = 0, amount = 0;
  GetCustSaleSums("张三", count, amount);
  EXPECT_DOUBLE_EQ(5, count);
  EXPECT_DOUBLE_EQ(25, amount);
}

TEST_F(CustomerRecords, OpeningAmountsOnlyThroughTheirColumns) {
  AddCustomer("C1", "甲");
  EXPECT_TRUE(SetCustAmountField("InitAmount", 12.345678, "甲"));
  EXPECT_TRUE(SetCustAmountField("InitBalAmount", 7, "甲"));
  // 12.345678 is stored rounded to two places, as 12.35.
  EXPECT_EQ("12.35|7.0",
            Row("select InitAmount,InitBalAmount from T_Customer where CustCode='C1'"));
  EXPECT_FALSE(SetCustAmountField("CurAmount", 1, "甲"));
  // Only the column names InitAmount and InitBalAmount are accepted. CurAmount, and a text naming
  // two columns, are refused, and CurAmount stays 0.
  EXPECT_FALSE(SetCustAmountField("InitAmount=0,CurAmount", 1, "甲"));
  EXPECT_EQ("0.0", Str("select CurAmount from T_Customer where CustCode='C1'"));
}

TEST_F(CustomerRecords, CurrentUserIsPublished) {
  Exec("insert into T_User(ID,UserName,IsAdmin,EmployeeNo) values(7,'小王',0,'E7')");
  SetCurrentUser("小王");
  EXPECT_EQ("7|0|小王", CUtil::GetMemoryValue("_CURUSERID") + "|" +
                            CUtil::GetMemoryValue("_ISADMIN") + "|" +
                            CUtil::GetMemoryValue("_CURUSERNAME"));
  // _CURLOGIN is the user ID, the name and the login time joined by '|', and the shop setting
  // CurLogin holds the same text.
  EXPECT_EQ("7|小王|2024-03-05 10:15:00", CUtil::GetMemoryValue("_CURLOGIN"));
  EXPECT_EQ(CUtil::GetMemoryValue("_CURLOGIN"),
            CVekDataCommon::GetSysSetting(*db_, "CurLogin", "", 1));
  EXPECT_EQ("小王|E7|7", CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", "") + "|" +
                             CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERNO", "") + "|" +
                             CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERID", ""));
  // An empty name selects the administrator, ID 1.
  SetCurrentUser("");
  EXPECT_EQ("1|1|admin", CUtil::GetMemoryValue("_CURUSERID") + "|" +
                             CUtil::GetMemoryValue("_ISADMIN") + "|" +
                             CUtil::GetMemoryValue("_CURUSERNAME"));
  // An unknown name leaves the administrator in place and logs exactly one error.
  SetCurrentUser("无此人");
  EXPECT_EQ("admin", CUtil::GetMemoryValue("_CURUSERNAME"));
  EXPECT_EQ(1, LogCount("CCustomerBLL::SetCurrentUser:Error +"));
}

}  // namespace

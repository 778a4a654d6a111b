/*
 * Tests the contact functions of CCustomerBLL against the fixture's fresh shop database. They
 * cover saving and what it changes on the customer row, the reminders and the change files;
 * identity by name and customer; renaming in log entries; deletion; look-ups; group search;
 * mass-message ticks; refusal of unknown column names; names carrying quotes and SQL text; and
 * failure of each statement in turn. ContactTest adds customers C1 and C2 (CustType 1) before each
 * test. Expected reminder dates assume a current date in 2024 after January 20 and before July 15,
 * such as the 2024-03-05 the fault sweep's reset fixes.
 */
#include "customer/contacts.h"

#include <gtest/gtest.h>

#include "customer/contacts_test_support.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

class ContactTest : public CustDataTest {
 protected:
  // Runs the fixture's setup first so the database and runtime settings exist before the two
  // customers are inserted.
  void SetUp() override {
    CustDataTest::SetUp();
    AddCustomer("C1", "张三公司");
    AddCustomer("C2", "李四商行");
  }
  // id, name, customer, phone, birthday, QQ, greeting flag
  bool Save(const std::string& id, const std::string& name, const std::string& cust,
            const std::string& phone = "", const std::string& birth = "",
            const std::string& qq = "", const std::string& send = "0", int64_t* savedId = nullptr) {
    std::string msg;
    // The initializer list follows the ContactField order: ID, name, customer name, phone,
    // birthday, QQ, greeting flag.
    const bool ok = SaveContact({id, name, cust, phone, birth, qq, send}, msg, savedId);
    // A failed save must still explain itself: either it succeeds or msg is not empty.
    EXPECT_TRUE(ok || !msg.empty());
    return ok;
  }
  // Each contact in ID order as name@customer code=phone, joined by ';', so one string shows both
  // the row count and the customer each row belongs to.
  std::string Contacts() {
    return Str(
        "select group_concat(s,';') from (select ContactName||'@'||CompanyCode||'='||"
        "ContactPhone as s from T_Contact order by ID)");
  }
};

TEST_F(ContactTest, NewContactIsSavedWithItsCustomerAndReminderAndFiles) {
  int64_t id = 0;
  // The customer is given by name; the expected rows below show it resolved to code C1.
  ASSERT_TRUE(Save("0", "王经理", "张三公司", "13800000000", "1990-07-15", "12345", "1", &id));
  ASSERT_GT(id, 0);
  // SearchCode holds the first letters of the name, here WJL.
  EXPECT_EQ("王经理|WJL|C1|张三公司|13800000000|1990-07-15|12345|1",
            Str("select ContactName||'|'||SearchCode||'|'||CompanyCode||'|'||CompanyName||'|'||"
                "ContactPhone||'|'||ContactBirth||'|'||ContactQQ||'|'||IsSendMsg from T_Contact "
                "where ID=?",
                {id}));
  // With one contact the customer's ContactList is just that name directly followed by its phone.
  EXPECT_EQ("王经理13800000000", Str("select ContactList from T_Customer where CustCode='C1'"));
  // A non-empty contact birthday is copied to the customer.
  EXPECT_EQ("1990-07-15", Str("select BirthDay from T_Customer where CustCode='C1'"));
  // Yearly reminder, keyed by the contact, on this year's birthday (still ahead).
  EXPECT_EQ("C1|客户生日，发短信问候|2024-07-15",
            Str("select CustID||'|'||WarningContent||'|'||WarningDate from T_Warning where "
                "FrmType=3 and FrmCode=?",
                {std::to_string(id)}));

  // Exactly one CUSTCONTACT change file, keyed by customer code and contact name joined by '|',
  // plus one file in MobData.
  auto files = ChangeFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("CUSTCONTACT", files[0]["DataType"].asString());
  EXPECT_EQ("C1|王经理", files[0]["DataKey"].asString());
  EXPECT_EQ(1u, Files("MobData").size());
}

TEST_F(ContactTest, SavingClearsTheGreetingDateAndASyncUpdateWritesNoServerFile) {
  // The greeting date is preset so the test can see that saving empties it; with _CLIENT_UPDATE
  // "1" no CSDataUp file may be written.
  SetClientIni("SYSCONFIG", "AUTOSENDSMSDATE", "2024-03-05");
  SetRuntime("_CLIENT_UPDATE", "1");
  // An empty ID counts as a new contact, like "0".
  ASSERT_TRUE(Save("", "王经理", "张三公司", "138"));
  EXPECT_EQ("", CUtil::GetVekClientINIVal("SYSCONFIG", "AUTOSENDSMSDATE", "x"));
  EXPECT_TRUE(Files("CSDataUp").empty());
  EXPECT_EQ(1u, Files("MobData").size());  // the mobile shop hears of every change
}

TEST_F(ContactTest, AContactIsKnownByItsNameAndCustomer) {
  struct {
    const char* id;
    const char* name;
    const char* cust;
    const char* phone;
    const char* contacts;
  } steps[] = {
      {"0", "王经理", "张三公司", "111", "王经理@C1=111"},
      {"0", "王经理", "张三公司", "222", "王经理@C1=222"},  // same name: updated
      {"", "王经理", "张三公司", "333", "王经理@C1=333"},   // empty ID too
      {"0", "王经理", "李四商行", "444", "王经理@C1=333;王经理@C2=444"},
      {"0", "刘会计", "张三公司", "555", "王经理@C1=333;王经理@C2=444;刘会计@C1=555"},
  };
  // Each step compares the whole table: an update keeps the row count, while a new customer or a
  // new name appends a row.
  for (const auto& s : steps) {
    ASSERT_TRUE(Save(s.id, s.name, s.cust, s.phone)) << s.contacts;
    EXPECT_EQ(s.contacts, Contacts());
  }
  // The list is name then phone per contact, nothing between.
  const std::string list = Str("select ContactList from T_Customer where CustCode='C1'");
  // Either order is accepted; the order of contacts in the list isn't pinned down.
  EXPECT_TRUE(list == "刘会计555王经理333" || list == "王经理333刘会计555") << list;
}

TEST_F(ContactTest, RenamingAContactRenamesItInItsLogEntries) {
  int64_t id = 0;
  ASSERT_TRUE(Save("0", "王经理", "张三公司", "111", "", "", "0", &id));
  // k1 points to the contact's ID, k2 to id+100, which no contact has, so only k1 may be renamed.
  Exec(
      "insert into T_Communicate(FileKey,CompanyCode,ContactID,ContactName,ContactTel) "
      "values('k1','C1',?,'王经理','111'),('k2','C1',?,'别人','999')",
      {id, id + 100});
  // Saving under the existing ID with a new name renames the contact instead of adding one, and
  // the new phone goes to ContactTel too.
  ASSERT_TRUE(Save(std::to_string(id), "王总", "张三公司", "222"));
  EXPECT_EQ("王总|222", Str("select ContactName||'|'||ContactTel from T_Communicate where "
                            "FileKey='k1'"));
  EXPECT_EQ("别人|999", Str("select ContactName||'|'||ContactTel from T_Communicate where "
                            "FileKey='k2'"));
  EXPECT_EQ(1, Int("select count(*) from T_Contact"));
}

TEST_F(ContactTest, BirthdayReminderIsRenewedAndAnEmptyBirthdayLeavesTheCustomersOwn) {
  // The customer already has a birthday; saving a contact with no birthday must keep it and create
  // no reminder.
  Exec("update T_Customer set BirthDay='1985-01-02' where CustCode='C1'");
  int64_t id = 0;
  ASSERT_TRUE(Save("0", "王经理", "张三公司", "1", "", "", "0", &id));
  EXPECT_EQ("1985-01-02", Str("select BirthDay from T_Customer where CustCode='C1'"));
  EXPECT_EQ(0, Int("select count(*) from T_Warning"));

  // Two saves with different birthdays must leave one reminder holding the later date: the
  // reminder is replaced, not added.
  ASSERT_TRUE(Save("0", "王经理", "张三公司", "1", "1990-01-20"));
  ASSERT_TRUE(Save("0", "王经理", "张三公司", "1", "1990-12-24"));
  EXPECT_EQ("2024-12-24", Str("select group_concat(WarningDate) from T_Warning where FrmType=3 "
                              "and FrmCode=?",
                              {std::to_string(id)}));
  // Passed this year: next year's.
  ASSERT_TRUE(Save("0", "王经理", "张三公司", "1", "1990-01-20"));
  EXPECT_EQ("2025-01-19", Str("select group_concat(WarningDate) from T_Warning"));
  EXPECT_EQ("1990-01-20", Str("select BirthDay from T_Customer where CustCode='C1'"));
}

TEST_F(ContactTest, DeleteRemovesTheContactWithItsGroupsAndReminder) {
  int64_t id = 0, other = 0;
  ASSERT_TRUE(Save("0", "王经理", "张三公司", "1", "1990-07-15", "", "0", &id));
  ASSERT_TRUE(Save("0", "刘会计", "张三公司", "2", "1990-07-16", "", "0", &other));
  // Two group rows belong to the contact being deleted; only the other contact's row and reminder
  // may survive.
  Exec("insert into T_ContactGroup(ContactID,BaseTypeName) values(?,'客户'),(?,'VIP'),(?,'客户')",
       {id, id, other});
  ASSERT_TRUE(DeleteContact("张三公司", "王经理"));
  EXPECT_EQ("刘会计@C1=2", Contacts());
  EXPECT_EQ(1, Int("select count(*) from T_ContactGroup"));
  EXPECT_EQ(std::to_string(other), Str("select group_concat(FrmCode) from T_Warning"));
  // A name the customer doesn't have still reports success and deletes nothing.
  EXPECT_TRUE(DeleteContact("张三公司", "没有这人"));
  EXPECT_EQ(1, Int("select count(*) from T_Contact"));
}

TEST_F(ContactTest, LookUpsReadTheCustomersContacts) {
  // A supplier (CustType 2) with the same name as C1, so the look-ups face two customers named
  // 张三公司.
  AddCustomer("S1", "张三公司", 2);  // a supplier of the same name
  AddContactRow("王经理", "C1", "张三公司", "111");
  AddContactRow("赵采购", "S1", "张三公司", "222");
  Exec("update T_Contact set ContactQQ='777' where ContactName='王经理'");

  // Only the CustType 1 customer's contact is listed, not the supplier's 赵采购.
  EXPECT_EQ("王经理", Joined(GetContacts("张三公司"), "ContactName"));
  // ContactExists matches by company name, so the supplier's contact counts as well: 1 + 1.
  EXPECT_EQ(2, ContactExists("张三公司", "王经理") + ContactExists("张三公司", "赵采购"));
  EXPECT_EQ(0, ContactExists("李四商行", "王经理"));

  std::string phone, qq;
  EXPECT_TRUE(GetContactPhoneQQ("C1", "王经理", phone, qq));
  EXPECT_EQ("111", phone);
  EXPECT_EQ("777", qq);
  // A miss gives false and empties phone, which still held 111 from the previous call.
  EXPECT_FALSE(GetContactPhoneQQ("C2", "王经理", phone, qq));
  EXPECT_EQ("", phone);
}

TEST_F(ContactTest, GroupSearchMatchesTheGroupsColumns) {
  Exec("update T_Customer set VipTypeName='金卡' where CustCode='C2'");
  AddContactRow("王经理", "C1", "张三公司", "13800000001", "客户");
  AddContactRow("李总", "C2", "李四商行", "13900000002", "客户");
  AddContactRow("赵六", "C2", "李四商行", "13700000003", "朋友");
  // X9 has no T_Customer row, so group search must not require a customer record.
  AddContactRow("钱七", "X9", "无档案", "13600000004", "朋友");  // no customer record

  struct {
    const char* group;
    const char* search;
    const char* names;
  } cases[] = {
      {"客户", "", "王经理,李总"},  // by customer name (张 before 李), then contact
      {"客户", "金卡", "李总"},     // the customer's category
      {"客户", "138", "王经理"},    // phone
      {"客户", "C1", "王经理"},     // customer code
      {"客户", "李总", "李总"},     // contact name (SearchCode holds it here)
      {"朋友", "", "钱七,赵六"},    // no customer record needed
      {"朋友", "金卡", ""},         // other groups do not search the category
      {"朋友", "无档案", "钱七"},  {"供应商", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.names, Joined(SearchGroupContacts(c.group, c.search), "ContactName"))
        << c.group << "/" << c.search;
  }
  // The category comes from the customer rows, in the search's order: C1's 普通客户, then C2's 金卡.
  EXPECT_EQ("普通客户,金卡", Joined(SearchGroupContacts("客户", ""), "VipTypeName"));
  // Outside 客户 and 供应商 the category is left empty, both for 钱七 without a customer record and for
  // 赵六 with one.
  EXPECT_EQ(",", Joined(SearchGroupContacts("朋友", ""), "VipTypeName"));
}

TEST_F(ContactTest, TicksSelectThePhonesOfAMassMessage) {
  const int64_t a = AddContactRow("甲", "C1", "张三公司", "111", "客户");
  const int64_t b = AddContactRow("乙", "C1", "张三公司", "222", "朋友");
  AddContactRow("丙", "C2", "李四商行", "333", "朋友");
  // Sorted so the comparison doesn't depend on the order of the query's rows.
  auto phones = [] {
    auto p = GetCheckedPhones();
    std::sort(p.begin(), p.end());
    std::string s;
    for (const auto& x : p) s += x + ";";
    return s;
  };
  ASSERT_TRUE(SetContactChecked(1, a));
  EXPECT_EQ("111;", phones());
  // Ticking group 朋友 adds 乙 and 丙 to 甲, who is already ticked.
  ASSERT_TRUE(SetGroupChecked(1, "朋友"));
  EXPECT_EQ("111;222;333;", phones());
  // SetContactField on IsChecked unticks a single contact, as SetContactChecked would.
  ASSERT_TRUE(SetContactField("IsChecked", 0, b));
  EXPECT_EQ("111;333;", phones());
  ASSERT_TRUE(SetContactField("IsSendMsg", 1, b));
  EXPECT_EQ(1, Int("select IsSendMsg from T_Contact where ID=?", {b}));
  // Clearing unticks every contact, so the phone list is empty.
  ASSERT_TRUE(ClearContactChecks());
  EXPECT_EQ("", phones());
}

TEST_F(ContactTest, SetContactFieldTakesOnlyColumnsOfTheTable) {
  const int64_t a = AddContactRow("甲", "C1", "张三公司", "111");
  const std::string before = Snapshot();
  // Refused: empty and unknown names, names with SQL appended, and CustName, which is not a
  // T_Contact column.
  for (const char* column :
       {"", "NoSuchColumn", "IsChecked=1 --", "IsChecked=1,ContactPhone", "CustName"}) {
    EXPECT_FALSE(SetContactField(column, 1, a)) << column;
  }
  // None of the refused calls may change any row.
  EXPECT_EQ(before, Snapshot());
}

TEST_F(ContactTest, HostileNamesAreStoredExactly) {
  for (const auto& name : HostileNames()) {
    Exec("delete from T_Contact");
    AddCustomer("H", name);
    // Every table but those the save and delete touch; it must be identical again after the
    // delete, showing the names reached no other table.
    const std::string others =
        Snapshot({"T_Contact", "T_Customer", "T_Warning", "sqlite_sequence",
                       "S_Outbox", "S_SysSetting"});
    int64_t id = 0;
    // The hostile name serves as contact name, customer name, phone and QQ at once.
    ASSERT_TRUE(Save("0", name, name, name, "", name, "0", &id)) << name;
    EXPECT_EQ(name + "|H|" + name + "|" + name + "|" + name,
              Str("select ContactName||'|'||CompanyCode||'|'||CompanyName||'|'||ContactPhone||"
                  "'|'||ContactQQ from T_Contact where ID=?",
                  {id}));
    EXPECT_EQ(name + name, Str("select ContactList from T_Customer where CustCode='H'"));
    EXPECT_EQ(1, ContactExists(name, name));
    ASSERT_TRUE(DeleteContact(name, name));
    EXPECT_EQ(0, ContactExists(name, name));
    // The walk-in customer, C1, C2 and H: no customer row was removed by a name carrying DELETE
    // text.
    EXPECT_EQ(4, Int("select count(*) from T_Customer"));  // the walk-in customer, C1, C2, H
    EXPECT_EQ(others, Snapshot({"T_Contact", "T_Customer", "T_Warning", "sqlite_sequence",
                       "S_Outbox", "S_SysSetting"}));
    Exec("delete from T_Customer where CustCode='H'");
  }
}

TEST_F(ContactTest, ContactSaveLeavesNothingBehindWhenAnyStatementFails) {
  AddContactRow("王经理", "C1", "张三公司", "111");
  // A log entry pointing to contact ID 1 puts the log-renaming statement among the statements that
  // are made to fail.
  Exec("insert into T_Communicate(FileKey,ContactID,ContactName) values('k1',1,'王经理')");
  // The sweep fails each statement in turn and itself checks that the database and change-file
  // folders are unchanged; the lambda only checks the error text.
  const int failures = FailEveryStatement([&] {
    std::string msg;
    const bool ok = SaveContact({"0", "王经理", "张三公司", "222", "1990-07-15", "", "1"}, msg);
    if (!ok) {
      EXPECT_EQ(0u, msg.find("保存客户联系人失败！错误信息")) << msg;
    }
    return ok;
  });
  // At least five statement positions must make the save report failure.
  EXPECT_GE(failures, 5);
}

}  // namespace

/*
 * Tests the communication log against a test database: saving entries, the customer date stamps,
 * reminders, contact linking and creation, status changes, deletion by bill and type, and the list
 * readers. The CommTest fixture adds customer C1 with contact 王经理, whose phone is 111 and QQ is
 * 777, and provides helpers that build an entry record and read back customer dates and follow-up
 * reminders. Expected record times equal kNow unless a test moves the clock. CommListTest adds
 * five hand-made entries across three customers and one unknown code, to check filter combinations
 * and sort order.
 */
#include "customer/communication.h"

#include <gtest/gtest.h>

#include "customer/contacts_test_support.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

// Record time expected in CreateDate, LastCommDate and the reminder text.
const char kNow[] = "2024-03-05 10:15:00";

// Holds contact_, the ID of the fixture contact, so tests can check ContactID links and updates of
// that contact.
class CommTest : public CustDataTest {
 protected:
  void SetUp() override {
    CustDataTest::SetUp();
    AddCustomer("C1", "张三公司");
    contact_ = AddContactRow("王经理", "C1", "张三公司", "111");
    Exec("update T_Contact set ContactQQ='777' where ID=?", {contact_});
  }
  // FileKey, content, customer, contact, phone, next date, notes, type, status, bill, QQ
  static std::vector<std::string> Entry(const std::string& key, const std::string& next,
                                        const std::string& contact = "王经理",
                                        const std::string& phone = "",
                                        const std::string& status = "0",
                                        const std::string& qq = "") {
    return {key,      "谈了价格", "张三公司", contact, phone, next,
            "再报价", "电话",     status,     "XS001", qq};
  }
  std::string Save(const std::vector<std::string>& fields) {
    std::string msg, key;
    EXPECT_TRUE(SaveCommunicate(fields, msg, &key)) << msg;
    return key;
  }
  std::string SaveFromBill(const std::vector<std::string>& fields) {
    std::string msg, key;
    EXPECT_TRUE(SaveCommunicateFromBill(fields, msg, &key)) << msg;
    return key;
  }
  std::string CustDates() {
    return Str("select LastCommDate||'|'||NextCommDate from T_Customer where CustCode='C1'");
  }
  // Lists each follow-up reminder as key@date, or "" when there is none.
  std::string Reminders() {
    return Str(
        "select group_concat(FrmCode||'@'||WarningDate,';') from T_Warning where "
        "FrmType=0");
  }
  static std::string Keys(std::optional<CDbQuery> q) { return Joined(std::move(q), "FileKey"); }
  int64_t contact_ = 0;
};

TEST_F(CommTest, NewEntryStampsTheCustomerAndLeavesAReminder) {
  const std::string key = Save(Entry("", "2024-03-08"));
  // The new key comes from the record time down to the millisecond.
  EXPECT_EQ("20240305101500000", key);
  EXPECT_EQ("谈了价格|C1|XS001|张三公司|" + std::to_string(contact_) +
                "|王经理|111|2024-03-08|再报价|0|1|admin|" + kNow + "|电话",
            Str("select ComContent||'|'||CompanyCode||'|'||BillCode||'|'||CompanyName||'|'||"
                "ContactID||'|'||ContactName||'|'||ContactTel||'|'||ComDate||'|'||ComAfter||'|'||"
                "Status||'|'||EmployeeID||'|'||EmployeeName||'|'||CreateDate||'|'||"
                "LastUpdateDate from T_Communicate where FileKey=?",
                {key}));
  // A new entry sets both customer dates.
  EXPECT_EQ(std::string(kNow) + "|2024-03-08", CustDates());
  EXPECT_EQ(key + "@2024-03-08", Reminders());
  EXPECT_EQ("客户[张三公司]已于[2024-03-05 10:15:00]进行沟通，请于[2024-03-08]及时回访！",
            Str("select WarningContent from T_Warning where FrmType=0"));
  EXPECT_EQ("C1", Str("select CustID from T_Warning where FrmType=0"));

  auto files = ChangeFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("CUSTCOMM", files[0]["DataType"].asString());
  EXPECT_EQ(key, files[0]["Data"]["FileKey"].asString());
  // A save also leaves exactly one mobile data file.
  EXPECT_EQ(1u, Files("MobData").size());
}

TEST_F(CommTest, SavingAgainWithTheKeyMovesOnlyTheNextDate) {
  const std::string key = Save(Entry("", "2024-03-08"));
  // Moving the clock shows that an update keeps LastCommDate and CreateDate from the first save.
  VekClock::SetFixed("2024-03-06 09:00:00");
  auto again = Entry(key, "2024-03-12", "王经理", "", "1");
  again[kCommContent] = "改了内容";
  EXPECT_EQ(key, Save(again));

  EXPECT_EQ(1, Int("select count(*) from T_Communicate"));
  // Status stays 0 even though the record passed "1", because the update does not write Status.
  EXPECT_EQ(std::string("改了内容|2024-03-12|0|") + kNow,
            Str("select ComContent||'|'||ComDate||'|'||Status||'|'||CreateDate from "
                "T_Communicate"));
  EXPECT_EQ(std::string(kNow) + "|2024-03-12", CustDates());
  EXPECT_EQ(key + "@2024-03-12", Reminders());
}

TEST_F(CommTest, AnUnknownKeyGivesANewEntryUnderAFreshKey) {
  const std::string key = Save(Entry("gone", "2024-03-08"));
  EXPECT_NE("gone", key);
  EXPECT_EQ(0, Int("select count(*) from T_Communicate where FileKey='gone'"));
  EXPECT_EQ(1, Int("select count(*) from T_Communicate"));
}

// Same-day and empty next dates leave no reminder; future and past dates both get one.
TEST_F(CommTest, AReminderOnlyForAnotherDayThanToday) {
  struct {
    const char* next;
    bool reminder;
  } cases[] = {{"2024-03-05", false}, {"2024-03-06", true}, {"2024-03-01", true}, {"", false}};
  for (const auto& c : cases) {
    Exec("delete from T_Warning");
    const std::string key = Save(Entry("", c.next));
    EXPECT_EQ(c.reminder ? key + "@" + c.next : "", Reminders()) << c.next;
  }
}

// The third case names an unknown contact: the entry has no link and no phone.
TEST_F(CommTest, TheTypedPhoneWinsAndTheContactsFillsAnEmptyOne) {
  struct {
    const char* contact;
    const char* phone;
    const char* tel;
    bool linked;
  } cases[] = {
      {"王经理", "", "111", true}, {"王经理", "999", "999", true}, {"陌生人", "", "", false}};
  for (const auto& c : cases) {
    const std::string key = Save(Entry("", "2024-03-08", c.contact, c.phone));
    EXPECT_EQ(std::string(c.tel) + "|" + (c.linked ? std::to_string(contact_) : "0"),
              Str("select ContactTel||'|'||ContactID from T_Communicate where FileKey=?", {key}))
        << c.contact << c.phone;
  }
  EXPECT_EQ(1, Int("select count(*) from T_Contact"));  // the plain save adds no contact
}

// The first bill save writes 222/888 onto the contact. The second gives neither value, so the
// contact keeps them and the entry takes 222 from it.
TEST_F(CommTest, BillEntryUpdatesTheContactsPhoneAndQQ) {
  SaveFromBill(Entry("", "2024-03-08", "王经理", "222", "", "888"));
  EXPECT_EQ("222|888",
            Str("select ContactPhone||'|'||ContactQQ from T_Contact where ID=?", {contact_}));
  // A bill without phone or QQ leaves the contact's own.
  SaveFromBill(Entry("", "2024-03-08", "王经理", "", "", ""));
  EXPECT_EQ("222|888",
            Str("select ContactPhone||'|'||ContactQQ from T_Contact where ID=?", {contact_}));
  EXPECT_EQ("222", Str("select ContactTel from T_Communicate order by ID desc limit 1"));
}

// A contact created from a bill gets the placeholder birthday 1980-01-01. This must not overwrite
// the customer's 1985-06-01 or add a type-3 birthday reminder.
TEST_F(CommTest, BillEntryCreatesAMissingContactWithoutTouchingTheCustomersBirthday) {
  Exec("update T_Customer set BirthDay='1985-06-01' where CustCode='C1'");
  const std::string key = SaveFromBill(Entry("", "2024-03-08", "赵采购", "333", "1", "555"));
  const int64_t id = Int("select ID from T_Contact where ContactName='赵采购'");
  ASSERT_GT(id, 0);
  EXPECT_EQ("C1|333|555|1980-01-01",
            Str("select CompanyCode||'|'||ContactPhone||'|'||ContactQQ||'|'||ContactBirth from "
                "T_Contact where ID=?",
                {id}));
  EXPECT_EQ("1985-06-01", Str("select BirthDay from T_Customer where CustCode='C1'"));
  EXPECT_EQ(0, Int("select count(*) from T_Warning where FrmType=3"));
  // The employee is the number of the logged-in user; the status is left at its default.
  EXPECT_EQ(std::to_string(id) + "|333|1|admin|0|" + kNow,
            Str("select ContactID||'|'||ContactTel||'|'||EmployeeID||'|'||EmployeeName||'|'||"
                "Status||'|'||CreateDate from T_Communicate where FileKey=?",
                {key}));
  EXPECT_EQ(std::string(kNow) + "|2024-03-08", CustDates());
  EXPECT_EQ(key + "@2024-03-08", Reminders());

  // Without a contact name no nameless contact is made.
  SaveFromBill(Entry("", "2024-03-08", "", "444"));
  EXPECT_EQ(2, Int("select count(*) from T_Contact"));
}

TEST_F(CommTest, BillEntryKeepsTheBirthdayOfAContactFoundByCustomerCode) {
  // Known under the customer's code but an old customer name: found by the contact save.
  Exec("update T_Contact set CompanyName='张三旧名',ContactBirth='1990-07-15' where ID=?",
       {contact_});
  Exec("insert into T_Warning(FrmType,FrmCode,WarningDate) values(3,?,'2024-07-15')",
       {std::to_string(contact_)});
  SaveFromBill(Entry("", "2024-03-08", "王经理", "222"));
  EXPECT_EQ(1, Int("select count(*) from T_Contact"));
  EXPECT_EQ("张三公司|222|1990-07-15",
            Str("select CompanyName||'|'||ContactPhone||'|'||ContactBirth from T_Contact"));
  EXPECT_EQ(1, Int("select count(*) from T_Warning where FrmType=3"));
}

// A bill save never writes Status, so a status set between the two saves is kept.
TEST_F(CommTest, BillEntrySavedAgainKeepsItsStatus) {
  const std::string key = SaveFromBill(Entry("", "2024-03-08"));
  Exec("update T_Communicate set Status=1");
  VekClock::SetFixed("2024-03-07 08:00:00");
  auto again = Entry(key, "2024-03-09");
  again[kCommContent] = "第二次";
  EXPECT_EQ(key, SaveFromBill(again));
  EXPECT_EQ("第二次|2024-03-09|1",
            Str("select ComContent||'|'||ComDate||'|'||Status from T_Communicate"));
  EXPECT_EQ(std::string(kNow) + "|2024-03-09", CustDates());
}

// Setting the status queues exactly one change file carrying the new status.
TEST_F(CommTest, StatusChangesAreSentAndBillEntriesGoByBillAndType) {
  const std::string key = Save(Entry("", "2024-03-08"));
  RemoveFiles("CSDataUp");
  ASSERT_TRUE(SetCommunicateStatus(1, key));
  EXPECT_EQ(1, Int("select Status from T_Communicate where FileKey=?", {key}));
  auto files = ChangeFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("1", files[0]["Data"]["Status"].asString());

  auto other = Entry("", "2024-03-08");
  other[kCommType] = "短信";
  Save(other);
  other[kCommBillCode] = "XS002";
  Save(other);
  // Of XS001/电话, XS001/短信 and XS002/短信, only the row with both bill XS001 and type 短信 goes.
  ASSERT_TRUE(DeleteBillCommunicates("XS001", "短信"));
  EXPECT_EQ("XS001/电话;XS002/短信",
            Str("select group_concat(BillCode||'/'||LastUpdateDate,';') from (select * from "
                "T_Communicate order by ID)"));
}

// e5 has the code X9, which has no customer row. Only e2 has the employee 收银员, and only e3 has
// follow-up notes, so searches can hit each column.
class CommListTest : public CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    Exec("update T_Customer set VipTypeName='金卡' where CustCode='C1'");
    AddCustomer("C2", "李四商行", 1, "", "");
    AddCustomer("C3", "王五", 1, "1", "普通客户");
    struct {
      const char *key, *code, *name, *contact, *content, *after, *comDate, *created, *type;
      int status;
    } rows[] = {
        {"e1", "C1", "张三公司", "甲", "报价", "", "2024-03-10", "2024-03-01 09:00:00", "电话", 0},
        {"e2", "C1", "张三公司", "乙", "回款", "", "2024-03-20", "2024-03-05 18:00:00", "微信", 1},
        {"e3", "C2", "李四商行", "丙", "拜访", "送样品", "2024-03-15", "2024-02-20 10:00:00",
         "电话", 0},
        {"e4", "C3", "王五", "丁", "问候", "", "2024-03-05", "2024-03-05 23:59:59", "短信", 1},
        {"e5", "X9", "无档案", "戊", "咨询", "", "", "2024-03-02 08:00:00", "电话", 0},
    };
    for (const auto& r : rows) {
      Exec(
          "insert into T_Communicate(FileKey,CompanyCode,CompanyName,ContactName,ComContent,"
          "ComAfter,ComDate,CreateDate,LastUpdateDate,Status,EmployeeName) "
          "values(?,?,?,?,?,?,?,?,?,?,?)",
          {r.key, r.code, r.name, r.contact, r.content, r.after, r.comDate, r.created, r.type,
           r.status, std::string(r.key) == "e2" ? "收银员" : "admin"});
    }
  }
};

TEST_F(CommListTest, FiltersCombineAndOrderFollowsTheDateKind) {
  // Names sort by their UTF-8 bytes: 张三公司, 无档案, 李四商行, 王五.
  struct {
    const char *category, *custCode, *dateKind, *from, *to, *search, *type;
    int status;
    const char* keys;
  } cases[] = {
      {"", "", "", "", "", "", "", -1, "e2,e1,e5,e3,e4"},
      {"全部类别", "", "", "", "", "", "", -1, "e2,e1,e5,e3,e4"},
      // the category, no category on the customer, or no customer at all
      {"金卡", "", "", "", "", "", "", -1, "e2,e1,e5,e3"},
      {"", "C1", "", "", "", "", "", -1, "e2,e1"},
      {"", "", "下次沟通日期", "2024-03-10", "2024-03-15", "", "", -1, "e1,e3"},
      {"", "", "下次沟通日期", "2024-03-01", "", "", "", -1, "e2,e1,e3,e4"},
      {"", "", "录入日期", "2024-03-05", "2024-03-05", "", "", -1, "e2,e4"},
      {"", "", "", "", "2024-03-01", "", "", -1, "e1,e3"},
      {"", "", "", "", "", "送样", "", -1, "e3"},
      {"", "", "", "", "", "收银", "", -1, "e2"},
      {"", "", "", "", "", "张三", "", -1, "e2,e1"},
      {"", "", "", "", "", "", "电话", -1, "e1,e5,e3"},
      {"", "", "", "", "", "", "", 1, "e2,e4"},
      {"", "", "", "", "", "", "", 0, "e1,e5,e3"},
      {"金卡", "", "", "", "", "", "电话", 0, "e1,e5,e3"},
      {"", "", "", "", "", "' OR 1=1 --", "", -1, ""},
  };
  for (const auto& c : cases) {
    CommListQuery q;
    q.category = c.category;
    q.custCode = c.custCode;
    q.dateKind = c.dateKind;
    q.fromDate = c.from;
    q.toDate = c.to;
    q.searchText = c.search;
    q.type = c.type;
    q.status = c.status;
    EXPECT_EQ(c.keys, Keys(GetCommunicateList(q)))
        << c.category << "/" << c.custCode << "/" << c.dateKind << "/" << c.from << "/" << c.to
        << "/" << c.search << "/" << c.type << "/" << c.status;
  }
  // The next-date kind orders each customer's entries by next date.
  Exec("update T_Communicate set CreateDate='2024-01-01' where FileKey='e2'");
  CommListQuery q;
  q.custCode = "C1";
  EXPECT_EQ("e1,e2", Keys(GetCommunicateList(q)));
  q.dateKind = "下次沟通日期";
  EXPECT_EQ("e2,e1", Keys(GetCommunicateList(q)));
}

TEST_F(CommListTest, CustomersLogIncludesEntriesOfItsContacts) {
  // Recorded against the customer's contact under a name the customer had before.
  Exec(
      "insert into T_Communicate(FileKey,CompanyName,ContactID,ComDate,Status) "
      "values('old','张三旧名',?,'2024-03-30',1)",
      {contact_});
  // Entries are ordered by next date, newest first: 03-30, 03-20, 03-10.
  EXPECT_EQ("old,e2,e1", Keys(GetCustCommunicates("张三公司", "", {})));
  EXPECT_EQ("old,e2", Keys(GetCustCommunicates("张三公司", " AND Status = ?", {1})));
  EXPECT_EQ("e1", Keys(GetCustCommunicates("张三公司", " AND Status = ?", {0})));
  // A fragment whose values do not match its placeholders is refused.
  EXPECT_FALSE(GetCustCommunicates("张三公司", " AND Status = ?", {}).has_value());
}

TEST_F(CommTest, OneEntryCarriesTheContactsQQ) {
  const std::string key = Save(Entry("", "2024-03-08"));
  const int64_t id = Int("select ID from T_Communicate where FileKey=?", {key});
  EXPECT_EQ("777", Joined(GetCommunicate(id), "ContactQQ"));
  EXPECT_EQ(key, Joined(GetCommunicate(id), "FileKey"));
  // An ID with no row yields an empty result rather than a failure.
  EXPECT_EQ("", Joined(GetCommunicate(id + 1), "FileKey"));
}

// Each odd text from HostileNames goes through the save and the list search as bound values and
// must come back unchanged.
TEST_F(CommTest, HostileTextsAreStoredExactly) {
  for (const auto& text : HostileNames()) {
    AddCustomer("H", text);
    AddContactRow(text, "H", text, text);
    const std::string others =
        Snapshot({"T_Communicate", "T_Customer", "T_Contact", "T_Warning", "sqlite_sequence",
                  "S_Outbox", "S_SysSetting"});
    // Ten fields with no QQ position; the missing position reads as empty.
    std::vector<std::string> fields{"", text, text, text, "", "2024-03-09", text, text, "0", text};
    const std::string key = Save(fields);
    EXPECT_EQ(text + "|H|" + text + "|" + text + "|" + text + "|" + text + "|" + text,
              Str("select ComContent||'|'||CompanyCode||'|'||CompanyName||'|'||ContactName||'|'||"
                  "ContactTel||'|'||ComAfter||'|'||LastUpdateDate from T_Communicate where "
                  "FileKey=?",
                  {key}));
    CommListQuery q;
    q.searchText = text;
    q.type = text;
    EXPECT_EQ(key, Keys(GetCommunicateList(q))) << text;
    // The snapshot is taken before the save and checked after the list query, so the text must not
    // change anything beyond what the save itself does.
    EXPECT_EQ(others, Snapshot({"T_Communicate", "T_Customer", "T_Contact", "T_Warning",
                                "sqlite_sequence", "S_Outbox", "S_SysSetting"}));
    EXPECT_EQ(2, Int("select count(*) from T_Contact"));
    Exec("delete from T_Contact where CompanyCode='H'");
    Exec("delete from T_Customer where CustCode='H'");
  }
}

// Fails statements of the save in turn, for both a new entry and an update of the old key. Each
// failing run must report the fixed message, and at least six statements must have been failed.
TEST_F(CommTest, EntrySaveLeavesNothingBehindWhenAnyStatementFails) {
  const std::string old = Save(Entry("", "2024-03-08"));
  SetRuntime("_ISCLIENT", "0");  // the change-file counter lives in the database too
  for (const std::string& key : {std::string(), old}) {
    const int failures = FailEveryStatement([&] {
      std::string msg;
      const bool ok = SaveCommunicate(Entry(key, "2024-03-11"), msg);
      if (!ok) {
        EXPECT_EQ("保存客户沟通记录失败！", msg);
      }
      return ok;
    });
    EXPECT_GE(failures, 6) << key;
  }
}

// The bill save that creates a contact has more statements, so at least eight are expected to be
// failed.
TEST_F(CommTest, BillEntryWithANewContactLeavesNothingBehindWhenAnyStatementFails) {
  const int failures = FailEveryStatement([&] {
    std::string msg;
    return SaveCommunicateFromBill(Entry("", "2024-03-11", "赵采购", "333"), msg);
  });
  EXPECT_GE(failures, 8);
}

}  // namespace

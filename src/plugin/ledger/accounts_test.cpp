#include "ledger/accounts.h"

#include <gtest/gtest.h>

#include "testing/records_test.h"
#include "vekcommon/util.h"

namespace {

class Accounts : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // The shop's cash account (AccID 1) and two more; "微信" sorts before "现金" by name.
    Exec("insert into T_Account(AccID,AccName,CurID,IsDefault,Status) values(2,'微信',?,0,0)",
         {Str("select CurID from T_Account where AccID=1")});
    Exec("insert into T_Account(AccID,AccName,CurID,IsDefault,Status) values(3,'银行','USD',0,0)");
    AddCustomer("C1", "甲");
  }
  std::string Default() {
    int64_t id = 0;
    std::string name;
    EXPECT_TRUE(CCustomerBLL::GetDefaultAccount(id, name));
    return std::to_string(id) + "|" + name;
  }
};

// A new receipt proposes the account marked default, and without one the account with the
// lowest AccID, never whichever row the database happens to return first.
TEST_F(Accounts, DefaultIsTheMarkedOneElseTheLowestAccID) {
  struct {
    const char* marked;  // AccIDs marked default
    const char* expected;
  } cases[] = {{"1", "1|现金"}, {"", "1|现金"}, {"3", "3|银行"}, {"2,3", "2|微信"}};
  for (auto& c : cases) {
    Exec("update T_Account set IsDefault=(','||?||',' like '%,'||AccID||',%')", {c.marked});
    EXPECT_EQ(c.expected, Default()) << c.marked;
    int64_t id = 0;
    std::string name;
    ASSERT_TRUE(CCustomerBLL::GetReceiptAccount("", id, name));
    EXPECT_EQ(c.expected, std::to_string(id) + "|" + name) << c.marked;
  }
}

// The account a customer's receipt proposes: one of its currency (marked default first, then
// the lowest AccID), else the default account.
TEST_F(Accounts, CustomerAccountFollowsCurrencyThenDefault) {
  const std::string base = Str("select CurID from T_Account where AccID=1");
  struct {
    std::string curId;
    const char* marked;
    const char* expected;
  } cases[] = {{base, "", "现金"},
               {base, "2", "微信"},
               {"USD", "", "银行"},
               {"", "", "现金"},
               {"EUR", "3", "银行"}};
  for (auto& c : cases) {
    Exec("update T_Account set IsDefault=(AccID=?)",
         {static_cast<int64_t>(CUtil::ToInt(c.marked))});
    Exec("update T_Customer set CurID=? where CustCode='C1'", {c.curId});
    EXPECT_EQ(c.expected, CCustomerBLL::GetCustAccount("甲")) << c.curId << "/" << c.marked;
  }
}

TEST_F(Accounts, NoAccountAtAll) {
  Exec("delete from T_Account");
  int64_t id = 5;
  std::string name = "x";
  EXPECT_FALSE(CCustomerBLL::GetDefaultAccount(id, name));
  EXPECT_EQ(0, id);
  EXPECT_EQ("", name);
  EXPECT_EQ("", CCustomerBLL::GetCustAccount("甲"));
}

}  // namespace

// The customer services: each user action of the customer windows in one transaction, with
// its rules, its change files after the commit, and nothing left when a statement fails.
#include "customer/customer_service.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/records_test.h"
#include "vekcommon/util.h"

namespace {

using namespace CCustomerBLL;

// The fixture adds salesperson ID 7 and the region "杭州", the only valid values SetCustomersColumn
// can find in these runs.
class CustomerService : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Exec("insert into T_User(ID,UserName,IsUser,IsDelete) values(7,'小王',1,0)");
    Exec("insert into T_BaseData(BaseName,BaseType,BaseTypeName) values('杭州',8,'地域')");
  }
  // An empty code makes the record a new customer; passing a code makes it an edit of that
  // customer.
  static CustomerRecord Record(const std::string& name, const std::string& code = "") {
    CustomerRecord r;
    r.code = code;
    r.name = name;
    r.typeName = "普通客户";
    r.photoFlag = 1;
    r.birthday = "1980-01-01";
    return r;
  }
  // A sale line of the customer that forbids deleting it.
  void AddSaleLine(const std::string& code, const std::string& name) {
    Exec(
        "insert into T_SaleList(CompanyCode,CompanyName,SaleCode,SaleCount,SaleAmount,IsSystem,"
        "ProdSNOFlag) values(?,?,'P1',1,10,0,0)",
        {code, name});
  }
  // Removes both output folders so that later file checks see only what the next call writes.
  void ClearFiles() {
    std::filesystem::remove_all(home_ + "/CSDataUp");
    std::filesystem::remove_all(home_ + "/MobData");
  }
  // Pins the clock; it is passed as the reset of the fault sweeps so that every rerun uses the
  // same time.
  static void Fixed() { VekClock::SetFixed("2024-03-05 10:15:00"); }
};

TEST_F(CustomerService, SavedCustomerGetsTheEditorsCardWhenTheSettingAsks) {
  SetClientIni("SYSCONFIG", "CUSTSAVEVIP", "1");
  auto r = Record("李四");
  r.vipCard = "V001";
  r.tel = "0571";
  CustomerSaveResult out;
  ASSERT_TRUE(SaveCustomerWithCard(r, out)) << out.msg;
  const std::string code = out.custCode;
  EXPECT_EQ(code, Str("select CustCode from T_Customer where CustName='李四'"));
  // The issued card carries the new customer's code, the record's type name as card name, and the
  // record's telephone.
  EXPECT_EQ(code + "|普通客户|0571|1024",
            Row("select CustCode,CardName,InitPassWord,CardType from T_VipCard where "
                "CardNo='V001'"));
  // Exactly one operation of type 0 is recorded for the new card.
  EXPECT_EQ(1, Int("select count(*) from T_VipCardOptList where OptType=0 and CardID=(select "
                   "CardID from T_VipCard where CardNo='V001')"));
  // The customer's own card and the editor's card; then the customer's own file.
  auto kinds = ChangeKinds();
  EXPECT_EQ(2, std::count(kinds.begin(), kinds.end(), "WEBVIPCARDINFO/U"));
  EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), "CUST/U")) << testing::PrintToString(kinds);
  EXPECT_EQ(1u, Files("MobData").size());

  // Saving again issues nothing new; another customer cannot take the number.
  r.code = code;
  // With its code set, the record is an edit. The card count stays 1 because the card's owner is
  // already this customer.
  ASSERT_TRUE(SaveCustomerWithCard(r, out)) << out.msg;
  EXPECT_EQ(1, Int("select count(*) from T_VipCard where CardNo='V001'"));
  // Snapshot taken before the refused save, so the empty Diff below shows nothing was written.
  const std::string before = Snapshot();
  // Files are cleared so the check on CSDataUp shows the refused save queued none.
  ClearFiles();
  auto other = Record("王五");
  other.vipCard = "V001";
  EXPECT_FALSE(SaveCustomerWithCard(other, out));
  EXPECT_EQ("该卡号已使用，不能重复开卡！", out.msg);
  EXPECT_EQ(CustomerSaveResult::kCard, out.field);
  EXPECT_EQ("", out.custCode);
  EXPECT_EQ("", Diff(before, Snapshot()));
  EXPECT_TRUE(Files("CSDataUp").empty());

  // Without the setting the number is only stored with the customer.
  SetClientIni("SYSCONFIG", "CUSTSAVEVIP", "0");
  // With the setting at "0" no card lookup runs, so the same number is accepted and kept only in
  // the customer's VipCard column.
  ASSERT_TRUE(SaveCustomerWithCard(other, out));
  EXPECT_EQ(1, Int("select count(*) from T_VipCard where CardNo='V001'"));
  EXPECT_EQ("V001", Str("select VipCard from T_Customer where CustName='王五'"));
}

// Each refused number occurs inside one of K1's stored numbers, its Tel or its Email column. K1
// saving its own numbers is accepted because its code is excluded. Fresh numbers and empty numbers
// save.
TEST_F(CustomerService, SaveRefusesANumberAnotherCustomerHas) {
  AddCustomer("K1", "张三");
  Exec("update T_Customer set Tel='13800001111',Email='0571-8888' where CustCode='K1'");
  struct {
    const char *code, *tel, *mobile;
    bool saved;
  } cases[] = {{"", "00001", "", false},         {"", "", "138000011", false},
               {"", "8888", "", false},          {"K1", "13800001111", "0571-8888", true},
               {"", "13900002222", "139", true}, {"", "", "", true}};
  int n = 0;
  for (auto& c : cases) {
    // New customers get distinct names (新0, 新1, …), so only the numbers can clash; the K1 case
    // keeps the name 张三.
    auto r = Record(std::string(c.code).empty() ? "新" + std::to_string(n++) : "张三", c.code);
    r.tel = c.tel;
    r.mobile = c.mobile;
    const std::string before = Snapshot();
    CustomerSaveResult out;
    EXPECT_EQ(c.saved, SaveCustomerWithCard(r, out)) << c.tel << "/" << c.mobile;
    if (!c.saved) {
      EXPECT_EQ("客户电话或手机已存在！", out.msg);
      EXPECT_EQ(CustomerSaveResult::kPhone, out.field);
      EXPECT_EQ("K1|张三", out.clashCode + "|" + out.clashName);  // the one to open instead
      EXPECT_EQ("", Diff(before, Snapshot()));
    }
  }
}

// The whole save with a card is swept for faults with everyFaultFails set. Under that setting each
// injected fault must make the save report failure.
TEST_F(CustomerService, FaultAnywhereInSavingWithACardLeavesNothing) {
  SetClientIni("SYSCONFIG", "CUSTSAVEVIP", "1");
  SetClientIni("SYSCONFIG", "OPENCARDAUTOWHOLESALE", "1");
  auto r = Record("新客户");
  r.tel = "0571";
  r.vipCard = "V1";
  SweepFaults(*db_, {.action =
                         [&] {
                           CustomerSaveResult out;
                           return SaveCustomerWithCard(r, out);
                         },
                     .reset = Fixed,
                     .everyFaultFails = true});
  // A rename of a customer whose own card is issued anew, with the editor's card.
  AddCustomer("K1", "张三");
  // An edit of K1 under a new name with a new card V2. After the sweep V2 must belong to K1.
  auto rename = Record("张三丰", "K1");
  rename.vipCard = "V2";
  SweepFaults(*db_, {.action =
                         [&] {
                           CustomerSaveResult out;
                           return SaveCustomerWithCard(rename, out);
                         },
                     .reset = Fixed,
                     .everyFaultFails = true});
  EXPECT_EQ("K1", Str("select CustCode from T_VipCard where CardNo='V2'"));
}

TEST_F(CustomerService, DeletionSkipsCustomersWithSalesAndReportsBothCounts) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  AddCustomer("K3", "王五");
  AddSaleLine("K2", "李四");
  Exec("insert into T_Contact(ContactName,CompanyCode,CompanyName) values('小张','K1','张三')");
  DeleteCustomersResult result;
  std::string msg;
  // K2 has a sale line, so only K1 and K3 are deleted and one customer is counted as skipped.
  EXPECT_EQ(2, DeleteCustomers({{"K1", "张三"}, {"K2", "李四"}, {"K3", "王五"}}, result, msg));
  EXPECT_EQ("共删除了2个客户。1个客户已发生销售业务，请先删除该客户销售单。", msg);
  EXPECT_EQ((std::vector<std::string>{"K1", "K3"}), result.deleted);
  EXPECT_EQ(1, result.skipped);
  EXPECT_EQ(0, Int("select count(*) from T_Customer where CustCode in ('K1','K3')"));
  EXPECT_EQ(1, Int("select count(*) from T_Customer where CustCode='K2'"));
  // The contact of K1 goes with it.
  EXPECT_EQ(0, Int("select count(*) from T_Contact where CompanyCode='K1'"));
  // The log lines follow the deletion order, because they are written after the loop in the order
  // they were collected.
  EXPECT_EQ("删除客户[张三]！|删除客户[王五]！",
            Str("select group_concat(OperateRemark,'|') from (select OperateRemark from T_Log "
                "where OperateType='删除' and ModelName='客户列表' and FuncName='客户' order by "
                "ID)"));
  // Each deleted customer's deletion files: the server's and the mobile shop's.
  EXPECT_EQ((std::vector<std::string>{"CUST/D", "CUST/D"}), ChangeKinds());
  EXPECT_EQ(2u, Files("MobData").size());

  AddCustomer("K4", "赵六");
  // With nothing skipped, the report takes its short form, ending in "！".
  EXPECT_EQ(1, DeleteCustomers({{"K4", "赵六"}}, result, msg));
  EXPECT_EQ("共删除了1个客户！", msg);
}

TEST_F(CustomerService, DefaultCustomerIsNeverDeletedNorAnyoneTickedWithIt) {
  AddCustomer("K1", "张三");
  const std::string defaultCode =
      Str("select CustCode from T_Customer where CustName='默认客户'");
  DeleteCustomersResult result;
  std::string msg;
  // K1 survives as well: the default-customer check runs before any deletion.
  EXPECT_EQ(-1, DeleteCustomers({{"K1", "张三"}, {defaultCode, "默认客户"}}, result, msg));
  EXPECT_EQ("“默认客户”是系统默认客户，单据和收银都以它为默认客户，不能删除！请取消勾选后再删除。",
            msg);
  EXPECT_TRUE(result.deleted.empty());
  EXPECT_EQ(2, Int("select count(*) from T_Customer where CustName in ('默认客户','张三')"));
}

TEST_F(CustomerService, FaultAnywhereInDeletingCustomersLeavesThemAll) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  AddCustomer("K3", "王五");
  AddSaleLine("K2", "李四");
  Exec("insert into T_Contact(ContactName,CompanyCode,CompanyName) values('小张','K1','张三')");
  // K3 owns a card, so the sweep also covers deleting the things a customer owns.
  Exec("insert into T_VipCard(CardID,CardNo,CustCode,CustName) values('C3','K3','K3','王五')");
  const std::vector<CustomerKey> keys = {{"K1", "张三"}, {"K2", "李四"}, {"K3", "王五"}};
  SweepFaults(*db_, {.action =
                         [&] {
                           DeleteCustomersResult result;
                           std::string msg;
                           // Success here means exactly the two deletable customers were deleted.
                           return DeleteCustomers(keys, result, msg) == 2;
                         },
                     .everyFaultFails = true});
  // A failure reports -1 and deletes nothing.
  DeleteCustomersResult result;
  std::string msg;
  AddCustomer("K5", "钱七");
  // Makes a statement fail while deleting K5; FailStatementAfter(0) clears it again.
  db_->FailStatementAfter(4);
  EXPECT_EQ(-1, DeleteCustomers({{"K5", "钱七"}}, result, msg));
  db_->FailStatementAfter(0);
  EXPECT_EQ("删除客户失败！", msg);
  EXPECT_TRUE(result.deleted.empty());
  EXPECT_EQ(1, Int("select count(*) from T_Customer where CustCode='K5'"));
}

TEST_F(CustomerService, ColumnChangesReachTheGivenCustomersWithTheirFiles) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  AddCustomer("K3", "王五");
  std::string msg;
  ASSERT_TRUE(SetCustomersColumn(CustomerColumn::kSalesperson, "7", {"K1", "K3"}, msg));
  EXPECT_EQ("修改客户跟踪业务员成功！", msg);
  EXPECT_EQ("K1,K3", Str("select group_concat(CustCode) from T_Customer where UserID=7"));
  EXPECT_EQ((std::vector<std::string>{"CUST/U", "CUST/U"}), ChangeKinds());
  EXPECT_EQ(2u, Files("MobData").size());
  ASSERT_TRUE(SetCustomersColumn(CustomerColumn::kRegion, "杭州", {"K2"}, msg));
  EXPECT_EQ("修改客户地域成功！", msg);
  // Only K2 gets the region; K1 and K3 keep empty areas, so the ordered join is "|杭州|".
  EXPECT_EQ("|杭州|", Str("select group_concat(Area,'|') from (select Area from T_Customer "
                          "where CustCode like 'K%' order by CustCode)"));

  struct {
    CustomerColumn column;
    const char* value;
    std::vector<std::string> codes;
    const char* msg;
  } refusals[] = {{CustomerColumn::kSalesperson, "99", {"K1"}, "请选择业务员！"},
                  {CustomerColumn::kSalesperson, "", {"K1"}, "请选择业务员！"},
                  {CustomerColumn::kRegion, "上海", {"K1"}, "请选择地域！"},
                  {CustomerColumn::kRegion, "杭州", {}, "请先勾选客户！"}};
  const std::string before = Snapshot();
  for (auto& c : refusals) {
    EXPECT_FALSE(SetCustomersColumn(c.column, c.value, c.codes, msg)) << c.msg;
    EXPECT_EQ(c.msg, msg);
  }
  EXPECT_EQ("", Diff(before, Snapshot()));

  for (auto column : {CustomerColumn::kSalesperson, CustomerColumn::kRegion}) {
    const std::string value = column == CustomerColumn::kRegion ? "杭州" : "7";
    // Columns are reset before each sweep so that every run starts from the same rows.
    Exec("update T_Customer set UserID=0,Area=''");
    SweepFaults(*db_, {.action =
                           [&] {
                             return SetCustomersColumn(column, value, {"K2", "K3"}, msg);
                           },
                       .everyFaultFails = true});
  }
}

TEST_F(CustomerService, ReferrerOfOneOrSeveralCustomers) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  AddCustomer("K3", "王五");
  std::string msg;
  ASSERT_TRUE(SetCustomersReferrer("张三", "K2", {}, msg));
  EXPECT_EQ("保存成功！", msg);
  EXPECT_EQ("K2", Str("select ParentCode from T_Customer where CustCode='K1'"));
  // With no name and no codes, SetCustParent fails and the failure text is reported.
  EXPECT_FALSE(SetCustomersReferrer("", "K2", {}, msg));
  EXPECT_EQ("保存失败，请稍后重试！", msg);
  SweepFaults(*db_, {.action =
                         [&] {
                           return SetCustomersReferrer("", "K1", {"K2", "K3"}, msg);
                         },
                     .everyFaultFails = true});
  // After the sweep both children have K1 as their referrer.
  EXPECT_EQ("K1,K1", Str("select group_concat(ParentCode) from T_Customer where CustCode in "
                         "('K2','K3')"));
}

TEST_F(CustomerService, PriceStrategyIsStoredWithTheCustomersFiles) {
  AddCustomer("K1", "张三");
  std::string msg;
  // A zero rate is refused before the transaction, so no price row is created.
  EXPECT_FALSE(SaveCustPriceStrategy(
      {.custCode = "K1", .custName = "张三", .saleType = 2, .priceSet = 3, .discountRate = 0},
      msg));
  EXPECT_EQ("折扣率必须大于零！", msg);
  EXPECT_EQ(0, Int("select count(*) from T_CustomerPriceSet"));
  const CustPriceStrategy in{
      .custCode = "K1", .custName = "张三", .saleType = 2, .priceSet = 3, .discountRate = 0.9};
  SweepFaults(*db_,
              {.action = [&] { return SaveCustPriceStrategy(in, msg); }, .everyFaultFails = true});
  EXPECT_EQ("保存成功！", msg);
  // The row is created through the sale type and holds sale type 2, price set 3 and rate 0.9.
  EXPECT_EQ("2|3|0.9", Str("select CompanySaleType||'|'||PriceSet||'|'||DiscountRate from "
                           "T_CustomerPriceSet where CompanyCode='K1' and CompanyType=1"));
  // Exactly one customer change file is queued.
  EXPECT_EQ((std::vector<std::string>{"CUST/U"}), ChangeKinds());
}

}  // namespace

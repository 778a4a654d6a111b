// Sales settlements: the figures, locking, unlocking, petty cash, and the lock as the sale
// bill pipeline honours it.
#include "receivables/month_bal.h"

#include <gtest/gtest.h>

#include "data/settings.h"
#include "sales/sale_bill.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

namespace {

using namespace CCustomerBLL;

class MonthBalTest : public RecordsTest {
 protected:
  // Adds a non-admin user 7 and a card account, so settlements can be split per user and per
  // account.
  void SetUp() override {
    RecordsTest::SetUp();
    Exec("insert into T_User(ID,UserName,IsAdmin,IsUser) values(7,'小李',0,1)");
    Exec("insert into T_Account(AccID,AccName) values(2,'银行卡')");
    AddCustomer("C1", "张三");
  }

  // A sale bill dated and created at the given moments, by a user.
  void Sale(const std::string& code, double amount, double got, const std::string& date,
            const std::string& created, const std::string& user = "admin", int isSystem = 0,
            int billType = 1, int copies = 1) {
    // OweAmount is amount × copies − got. For example, XSD003 with 2 copies of 25 and 50 received
    // owes 0.
    Exec(
        "insert into T_Sale(BillCode,BillType,BillDate,CreateDate,CompanyCode,CompanyName,"
        "DiscountAmount,Copies,GetAmount,OweAmount,UserName,IsSystem) "
        "values(?,?,?,?,'C1','张三',?,?,?,?,?,?)",
        {code, billType, date, created, amount, copies, got, amount * copies - got, user,
         isSystem});
  }
  // A receipt line of the type into an account, under a header of the user.
  void Receipt(int type, int accId, const char* accName, double amount, const std::string& date,
             const std::string& user = "admin", double balance = 0) {
    // Each receipt gets its own header; the line is tied to it through LastInsertRowId. balance is
    // the part of the amount that goes into the customer's balance.
    Exec("insert into T_ReceiptsMain(RecCode,BillType,UserName,RecDate,CreateDate) "
         "values('SKD',?,?,?,?)",
         {type, user, date, date});
    Exec(
        "insert into T_Receipts(MainBillID,BillType,AccountID,AccountName,RecAmount,"
        "BalanceAmount,RecDate,CreateDate) values(?,?,?,?,?,?,?,?)",
        {db_->LastInsertRowId(), type, accId, accName, amount, balance, date, date});
  }
  // Locks through the business layer directly and optionally hands back its message.
  bool Lock(const std::string& at, double counted = 0, std::string* msg = nullptr) {
    SaleLockResult out;
    const bool ok = LockSales({.balDate = at, .cashCounted = counted}, out);
    if (msg) *msg = out.msg;
    return ok;
  }
  int64_t IdAt(const std::string& balDate) {
    // Looks up a settlement's numeric id by its end moment, as the unlock calls need it.
    return Int("select ID from T_MonthBalance where BalDate=?", {balDate});
  }

  // The day of 2024-03-05 with what a settlement must count and what it must leave out.
  void DayOfSales() {
    // Dated by day alone but created at 09:10, this bill falls in hour 9 of the hourly sales
    // below.
    Sale("XSD001", 100, 100, "2024-03-05", "2024-03-05 09:10:00");
    Sale("XSD002", 80, 30, "2024-03-05 11:00:00", "2024-03-05 11:00:00", "小李");
    Sale("XSD003", 25, 50, "2024-03-05", "2024-03-05 12:00:00", "小李", 0, 1, 2);  // 2 copies
    Sale("QCXSD01", 500, 0, "2024-03-05", "2024-03-05 08:00:00", "admin", 1);      // opening
    Sale("XSJS001", 60, 0, "2024-03-05", "2024-03-05 08:30:00", "admin", 0, -1);   // consigned
    // XSD004 (23:00) and XSD005 (dated 03-06) lie outside an 18:00 settlement for sales. They
    // still count in the total owed.
    Sale("XSD004", 40, 0, "2024-03-05 23:00:00", "2024-03-05 23:00:00");           // made later
    Sale("XSD005", 70, 0, "2024-03-06", "2024-03-05 10:00:00");                    // dated later
    Receipt(1, 1, "现金", 100, "2024-03-05 09:10:00");
    Receipt(1, 2, "银行卡", 30, "2024-03-05 11:00:00", "小李");
    Receipt(1, 1, "现金", 50, "2024-03-05 12:00:00", "小李");
    Receipt(3, 1, "现金", 20, "2024-03-05 15:00:00");
    // Of the 80 received, 50 goes into the balance, so only 30 counts as card money.
    Receipt(17, 2, "银行卡", 80, "2024-03-05 16:00:00", "admin", 50);  // 50 into the balance
    Receipt(19, 1, "现金", 40, "2024-03-05 16:00:00");                 // balance used: no money
    Receipt(6, 1, "现金", 15, "2024-03-05 16:00:00");                  // a bill fee: not sales money
    Receipt(1, 1, "现金", 999, "2024-03-05 23:00:00");                 // after the settlement
  }
};

TEST_F(MonthBalTest, FirstSettlementCountsThePeriodPerUserAndAccount) {
  DayOfSales();
  CVekDataCommon::SetSysSetting(*db_, "ChangeAmount", "200.00");
  std::string msg;
  ASSERT_TRUE(Lock("2024-03-05 18:00:00", 380, &msg)) << msg;
  EXPECT_EQ(msg, "设置锁定成功！");
  // Sales 100 + 80 + 2×25; owed 0 + 50 + 0; received 100+30+50+20+(80-50) = 230, of which
  // cash 170 and non-cash 60. Everything ever sold up to the end: the same 230 (the opening
  // bill, the consignment and the later bills are not sales of the period).
  EXPECT_EQ(Row("select LastBalDate,BalDate,UserName,UserID,SaleAmount,OweAmount,"
                "TotalSaleAmount,ChangeAmount,Amount1,Amount2,Amount3,BillType from T_MonthBalance"),
            "1970-01-01 00:00:00|2024-03-05 18:00:00|admin|1|230.0|50.0|230.0|200.0|170.0|"
            "60.0|380.0|1");
  // The remark names XSD005 as the last bill code and lists the account totals, each followed by a
  // space.
  EXPECT_EQ(Row("select Remark||'|' from T_MonthBalance"), "最后单号:XSD005 现金:170.00 银行卡:60.00 |");
  // Owed on all bills (but consignments), whatever their date.
  EXPECT_DOUBLE_EQ(Num("select TotalOweAmount from T_MonthBalance"), 50 + 500 + 40 + 70);
  const std::string balId = Str("select BalID from T_MonthBalance");
  EXPECT_EQ(Int("select count(1) from T_MonthBalanceAmount where BalID=?", {balId}), 3);
  EXPECT_EQ(Row("select SaleAmt,OweAmt,GetAmt,Amount1,Amount2,ItemRemark from "
                "T_MonthBalanceAmount where UserName='admin'"),
            "100.0|0.0|150.0|120.0|30.0|现金:120.00 银行卡:30.00 ");
  EXPECT_EQ(Row("select SaleAmt,OweAmt,GetAmt,Amount1,Amount2,ItemRemark from "
                "T_MonthBalanceAmount where UserName='小李'"),
            "130.0|50.0|80.0|50.0|30.0|现金:50.00 银行卡:30.00 ");
  EXPECT_EQ(Row("select TotalSaleAmt,SaleAmt,OweAmt,GetAmt,Amount1,Amount2,ItemRemark,Remark "
                "from T_MonthBalanceAmount where UserName='合计'"),
            "230.0|230.0|50.0|230.0|170.0|60.0|现金:170.00 银行卡:60.00 |合计");
  EXPECT_EQ(Row("select ModelName,FuncName,OperateType from T_Log"), "客户|销售列表|锁定");

  SettlementRow s;
  ASSERT_TRUE(ReadSaleSettlement(balId, s));
  // The cash difference is counted − petty cash − cash received: 380 − 200 − 170 = 10.
  EXPECT_DOUBLE_EQ(s.CashDifference(), 380 - 200 - 170);
  const auto rows = ReadSettlementAmounts(balId);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows.back().isTotal);
  const auto hours = ReadHourlySales("", "2024-03-05 18:00:00");
  // Hourly sales follow the hour in which each bill was created. An empty start covers everything
  // up to the end.
  EXPECT_DOUBLE_EQ(hours[9], 100);
  EXPECT_DOUBLE_EQ(hours[11], 80);
  EXPECT_DOUBLE_EQ(hours[12], 50);
}

TEST_F(MonthBalTest, NextSettlementCountsFromThePreviousEnd) {
  DayOfSales();
  ASSERT_TRUE(Lock("2024-03-05 18:00:00"));
  ASSERT_TRUE(Lock("2024-03-05 23:59:59"));
  EXPECT_EQ(Row("select LastBalDate,SaleAmount,TotalSaleAmount,Amount1 from T_MonthBalance "
                "order by ID desc limit 1"),
            "2024-03-05 18:00:00|40.0|270.0|999.0");
}

TEST_F(MonthBalTest, RefusedLocksWriteNothing) {
  DayOfSales();
  ASSERT_TRUE(Lock("2024-03-05 18:00:00"));
  // The snapshot and the count of change files taken here show that each refused lock below leaves
  // the database and the exchange folder untouched.
  const std::string before = Snapshot();
  const size_t files = Files("CSDataUp").size();
  struct {
    const char* at;
    std::string msg;
  } cases[] = {{"2024-03-05 18:00:00", "该期间已锁定！"},
               {"2024-03-05 12:00:00", "锁定时间不能早于上次锁定时间（2024-03-05 18:00:00）！"},
               {"2024-03-05", "锁定时间不正确！"},
               {"2024-02-30 10:00:00", "锁定时间不正确！"}};
  for (const auto& c : cases) {
    std::string msg;
    EXPECT_FALSE(Lock(c.at, 0, &msg)) << c.at;
    EXPECT_EQ(msg, c.msg) << c.at;
  }
  EXPECT_EQ(Diff(before, Snapshot()), "");
  EXPECT_EQ(Files("CSDataUp").size(), files);
}

TEST_F(MonthBalTest, UnlockingTheSecondOfThreeRemovesItAndTheLaterOne) {
  DayOfSales();
  for (const char* at : {"2024-03-05 10:00:00", "2024-03-05 14:00:00", "2024-03-05 18:00:00"})
    ASSERT_TRUE(Lock(at));
  // A settlement of another kind stays.
  Exec("insert into T_MonthBalance(BalID,BillType,BalDate) values('P1',2,'2024-03-05 20:00:00')");
  EXPECT_FALSE(IsLatestSaleSettlement(IdAt("2024-03-05 14:00:00")));
  EXPECT_TRUE(IsLatestSaleSettlement(IdAt("2024-03-05 18:00:00")));
  std::string msg;
  ASSERT_TRUE(UnlockSales(IdAt("2024-03-05 14:00:00"), msg)) << msg;
  EXPECT_EQ(msg, "解除锁定成功！");
  EXPECT_EQ(Int("select count(1) from T_MonthBalance where BillType=1"), 1);
  EXPECT_EQ(Int("select count(1) from T_MonthBalance where BillType=2"), 1);
  // No amount rows after the first settlement's end remain.
  EXPECT_EQ(Int("select count(1) from T_MonthBalanceAmount where BalDate>'2024-03-05 10:00:00'"),
            0);
  EXPECT_EQ(LastSaleSettlementEnd(), "2024-03-05 10:00:00");
  EXPECT_EQ(Str("select OperateType from T_Log order by ID desc limit 1"), "解锁");
  // Three locks and two unlocks, each with its own change file.
  const auto kinds = ChangeKinds();
  // One unlock call removed two settlements and wrote one change file for each, giving 2 unlock
  // files next to the 3 lock files.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "MONTHBAL/0MONTHBAL"), 3);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "MONTHBAL/1MONTHBAL"), 2);

  EXPECT_FALSE(UnlockSales(9999, msg));
  EXPECT_EQ(msg, "该锁定记录不存在！");
}

TEST_F(MonthBalTest, EveryFailingStatementLeavesNothing) {
  DayOfSales();
  CVekDataCommon::SetSysSetting(*db_, "ChangeAmount", "50");
  auto fixClock = [] { VekClock::SetFixed("2024-03-05 18:30:00"); };
  // Fails each database statement of the lock in turn and expects every attempt to fail and leave
  // nothing behind. The reset pins VekClock to one moment.
  SweepFaults(*db_, {.action = [&] { return Lock("2024-03-05 18:00:00", 100); },
                     .reset = fixClock,
                     .everyFaultFails = true});
  // A second settlement exists, so the unlock sweep below removes the later of two.
  ASSERT_TRUE(Lock("2024-03-05 20:00:00"));
  SweepFaults(*db_, {.action =
                         [&] {
                           std::string msg;
                           return UnlockSales(IdAt("2024-03-05 18:00:00"), msg);
                         },
                     .reset = fixClock,
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action =
                         [&] {
                           std::string msg;
                           return SavePettyCash(80, msg);
                         },
                     .everyFaultFails = true});
}

TEST_F(MonthBalTest, PettyCash) {
  std::string msg;
  // Negative petty cash is refused with a message.
  EXPECT_FALSE(SavePettyCash(-1, msg));
  EXPECT_EQ(msg, "零钱不能为负数！");
  ASSERT_TRUE(SavePettyCash(123.456, msg));
  EXPECT_EQ(msg, "付零钱成功！");
  // 123.456 is stored rounded to two places as 123.46.
  EXPECT_DOUBLE_EQ(PettyCash(), 123.46);
}

TEST(SettlementRule, DatesOnOrBeforeTheEndAreSettled) {
  struct {
    const char* bill;
    const char* end;
    bool settled;
  } cases[] = {{"2024-03-05 17:59:59", "2024-03-05 18:00:00", true},
               {"2024-03-05 18:00:00", "2024-03-05 18:00:00", true},
               {"2024-03-05 18:00:01", "2024-03-05 18:00:00", false},
               {"2024-03-05", "2024-03-05 18:00:00", true},  // a day alone counts from its start
               {"2024-03-06", "2024-03-05 23:59:59", false},
               {"2024-03-05 10:00:00", "", false},
               {"", "2024-03-05 18:00:00", false}};
  // A bill is settled when its date is on or before the end. A date alone counts from the start of
  // its day, and an empty bill date or end is never settled.
  for (const auto& c : cases)
    EXPECT_EQ(IsDateSettled(c.bill, c.end), c.settled) << c.bill << " / " << c.end;
}

// The sale bill pipeline refuses what the lock covers, and takes it again after the unlock.
TEST_F(MonthBalTest, LockedBillCannotBeDeletedUntilUnlocked) {
  Sale("XSD001", 100, 0, "2024-03-05 09:00:00", "2024-03-05 09:00:00");
  const int64_t saleId = Int("select SaleID from T_Sale where BillCode='XSD001'");
  ASSERT_TRUE(Lock("2024-03-05 18:00:00"));
  EXPECT_TRUE(IsSaleDateSettled("2024-03-05 09:00:00"));
  std::string msg;
  {
    DbTransaction tx(*db_);
    // The refused delete runs in a transaction that is never committed, so it is rolled back when
    // the scope closes.
    EXPECT_FALSE(DeleteSaleBill(saleId, false, msg));
  }
  EXPECT_EQ(msg, "单据锁定,删除失败！");
  ASSERT_TRUE(UnlockSales(IdAt("2024-03-05 18:00:00"), msg));
  EXPECT_FALSE(IsSaleDateSettled("2024-03-05 09:00:00"));
  DbTransaction tx(*db_);
  // After the unlock, the same delete succeeds and is committed.
  EXPECT_TRUE(DeleteSaleBill(saleId, false, msg)) << msg;
  tx.Commit();
}

}  // namespace

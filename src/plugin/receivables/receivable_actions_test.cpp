// The receivables windows' user actions: each owns its transaction, checks the shop's rules
// before it writes, and leaves nothing behind when any statement fails.
#include "receivables/receivable_actions.h"

#include <gtest/gtest.h>

#include "receivables/receive_test_fixture.h"

using namespace recv_test;

namespace {

// Amounts the tests rely on: the first sale owes 80, the second 50, the service record 60 and the
// service card 200, so the customer owes 390 in all.
class ReceivableActions : public ReceiveTest {
 protected:
  // A payment of 张三's documents; keys as the statement gives them.
  CCustomerBLL::OwedBillsPayment Payment(std::vector<CCustomerBLL::OwedBillKey> bills,
                                         double amount, double fromBalance = 0) {
    // No account and no remark, so the action's defaults are used; the fixed date makes generated
    // remarks comparable.
    CCustomerBLL::OwedBillsPayment in;
    in.custName = "张三";
    in.bills = std::move(bills);
    in.amount = amount;
    in.fromBalance = fromBalance;
    in.date = "2024-03-05";
    return in;
  }
  // Keys as the statement lists them: sale bills by their numeric SaleID as text with OweType 3,
  // and the card and record by string ids with 12 and 10.
  CCustomerBLL::OwedBillKey Sale1() const { return {std::to_string(sale1_), "3"}; }
  CCustomerBLL::OwedBillKey Sale2() const { return {std::to_string(sale2_), "3"}; }
  static CCustomerBLL::OwedBillKey Card() { return {"C-FWKK001", "12"}; }
  static CCustomerBLL::OwedBillKey Record() { return {"R-FWJL001", "10"}; }
  // Reads OweAmount from the document's table, so assertions see the stored value and not anything
  // the action returned.
  double Owes(const char* table, const char* key, const std::string& value) {
    return Num(std::string("select OweAmount from ") + table + " where " + key + "=?", {value});
  }
  // Reset hook for the fault sweeps: pins the clock so each rerun sees the same time.
  static void Fixed() { VekClock::SetFixed("2024-03-05 10:15:00"); }
};

// The amount goes to the ticked documents in list order, each up to what it owes; the
// balance part is drawn from the deposits and the remark says both parts.
TEST_F(ReceivableActions, PaymentIsAppliedInListOrderWithTheBalancePart) {
  // Trace: 120 cash plus 30 balance is 150, exactly what is owed on the first sale (80), the
  // record (60) and 10 of the second sale's 50. The second sale keeps 40, the debt falls from 390
  // by 150, and the 100 deposit keeps 70.
  ASSERT_TRUE(Deposit("张三", 100));
  CCustomerBLL::OwedBillsResult out;
  ASSERT_TRUE(CCustomerBLL::CollectOwedBills(Payment({Sale1(), Record(), Sale2()}, 120, 30), out))
      << out.msg;
  EXPECT_FALSE(out.recCode.empty());
  EXPECT_DOUBLE_EQ(0, Owes("T_Sale", "SaleID", std::to_string(sale1_)));   // 80 of 150
  EXPECT_DOUBLE_EQ(0, Owes("T_CSRecords", "CSRecordID", "R-FWJL001"));     // 60
  EXPECT_DOUBLE_EQ(40, Owes("T_Sale", "SaleID", std::to_string(sale2_)));  // the last 10
  EXPECT_DOUBLE_EQ(390 - 150, Cust("CurAmount"));
  EXPECT_DOUBLE_EQ(70, Cust("BalanceAmount"));
  EXPECT_EQ("2024-03-05收款120.00，扣余额30.00",
            Str("select Remark from T_ReceiptsMain where RecCode=?", {out.recCode}));
  // A remark of the user's own replaces the generated one.
  auto in = Payment({Sale2()}, 10);
  in.remark = "现金付清一部分";
  ASSERT_TRUE(CCustomerBLL::CollectOwedBills(in, out));
  EXPECT_EQ("现金付清一部分",
            Str("select Remark from T_ReceiptsMain where RecCode=?", {out.recCode}));
}

// The two sale bills owe 80 + 50 = 130, so paying 150 leaves 20. That 20 is booked as one deposit
// (header type 17) whose remark names the last document paid, and it becomes the whole prepaid
// balance.
TEST_F(ReceivableActions, ExcessOverSeveralDocumentsBecomesADeposit) {
  CCustomerBLL::OwedBillsResult out;
  ASSERT_TRUE(CCustomerBLL::CollectOwedBills(Payment({Sale1(), Sale2()}, 150), out)) << out.msg;
  EXPECT_DOUBLE_EQ(390 - 130, Cust("CurAmount"));
  EXPECT_DOUBLE_EQ(20, Cust("BalanceAmount"));
  EXPECT_EQ(1, Num("select count(*) from T_ReceiptsMain where BillType=17 and "
                   "Remark='单据[XSD002]收款超过欠款，充余额20.00！'"));
}

TEST_F(ReceivableActions, RefusalsWriteNothingAndNameTheirField) {
  ASSERT_TRUE(Deposit("张三", 100));
  using R = CCustomerBLL::OwedBillsResult;
  // An empty name and a name with no customer are refused alike, both pointing at the customer
  // field.
  auto noCustomer = Payment({Sale1()}, 10);
  noCustomer.custName = "";
  auto unknown = Payment({Sale1()}, 10);
  unknown.custName = "没有这个人";
  // 0.004 rounds below half a cent and counts as zero, and 100.01 is a cent over the 100 deposit.
  // 80.01 is a cent over the first sale's debt. The card case pays 150 + 50.01 = 200.01 against
  // the 200 it owes, so the balance part counts toward the limit.
  struct {
    CCustomerBLL::OwedBillsPayment in;
    const char* msg;
    R::Field field;
  } cases[] = {
      {noCustomer, "请选择收款的客户！", R::kCustomer},
      {unknown, "请选择收款的客户！", R::kCustomer},
      {Payment({Sale1()}, 0.004), "收款金额不能为零！", R::kAmount},
      {Payment({}, 10), "请选择收款的单据！", R::kBills},
      {Payment({Sale1()}, 0, 100.01), "本次使用的余额超出了客户现有余额100.00元！", R::kBalance},
      {Payment({Sale1()}, 80.01), "收款金额不能大于欠款金额！", R::kAmount},
      {Payment({Card()}, 150, 50.01), "收款金额不能大于欠款金额！", R::kAmount},
  };
  // The dump taken before the loop must equal the one after it: each refusal writes nothing and
  // returns no receipt code.
  const std::string before = DumpDatabase(*db_);
  for (auto& c : cases) {
    R out;
    EXPECT_FALSE(CCustomerBLL::CollectOwedBills(c.in, out)) << c.msg;
    EXPECT_EQ(c.msg, out.msg);
    EXPECT_EQ(c.field, out.field) << c.msg;
    EXPECT_EQ("", out.recCode);
  }
  EXPECT_EQ(before, DumpDatabase(*db_));
}

// A document that was paid meanwhile (another window, another machine) is not paid twice:
// its owed amount comes from the database, not from the list the user saw.
TEST_F(ReceivableActions, DocumentPaidMeanwhileIsNotPaidAgain) {
  // The second sale is paid in full first. The later payment still lists it, so it fails as a
  // whole and the first sale stays unpaid too.
  CCustomerBLL::OwedBillsResult out;
  ASSERT_TRUE(CCustomerBLL::CollectOwedBills(Payment({Sale2()}, 50), out));
  const std::string before = DumpDatabase(*db_);
  EXPECT_FALSE(CCustomerBLL::CollectOwedBills(Payment({Sale1(), Sale2()}, 130), out));
  EXPECT_EQ("客户收款失败！", out.msg);
  EXPECT_EQ(before, DumpDatabase(*db_));
}

// A customer whose prepaid balance is below zero still pays debts in money; only balance
// that is used must be there.
TEST_F(ReceivableActions, NoBalanceUsedIsNoRefusalWhenThePrepaidBalanceIsNegative) {
  // Using 5 of a negative balance is refused, and the message shows that balance. Paying 100 with
  // no balance then succeeds: 80 clears the first sale and 20 goes to the record (60 to 40).
  db_->ExecDML("update T_Customer set BalanceAmount=-10.87 where CustCode='C1'");
  CCustomerBLL::OwedBillsResult out;
  EXPECT_FALSE(CCustomerBLL::CollectOwedBills(Payment({Sale1()}, 20, 5), out));
  EXPECT_EQ("本次使用的余额超出了客户现有余额-10.87元！", out.msg);
  ASSERT_TRUE(CCustomerBLL::CollectOwedBills(Payment({Sale1(), Record()}, 100), out)) << out.msg;
  EXPECT_DOUBLE_EQ(0, Owes("T_Sale", "SaleID", std::to_string(sale1_)));
  EXPECT_DOUBLE_EQ(40, Owes("T_CSRecords", "CSRecordID", "R-FWJL001"));
  EXPECT_DOUBLE_EQ(-10.87, Cust("BalanceAmount"));
}

TEST_F(ReceivableActions, FaultAnywhereInCollectingLeavesNothing) {
  ASSERT_TRUE(Deposit("张三", 30));
  // The four documents owe 390 and 380 cash plus 20 balance is 400, so 10 is over and becomes a
  // deposit.
  const auto in = Payment({Sale1(), Card(), Record(), Sale2()}, 380, 20);  // 10 over: a deposit
  // everyFaultFails is set, so every faulted run of this action is expected to report failure.
  SweepFaults(*db_, {.action =
                         [&] {
                           CCustomerBLL::OwedBillsResult out;
                           return CCustomerBLL::CollectOwedBills(in, out);
                         },
                     .reset = Fixed,
                     .everyFaultFails = true});
  // Hold only after a complete run: the debt is cleared and the balance is 30 - 20 used + 10
  // excess = 20.
  EXPECT_DOUBLE_EQ(0, Cust("CurAmount"));
  EXPECT_DOUBLE_EQ(20, Cust("BalanceAmount"));
}

TEST_F(ReceivableActions, DepositIsCheckedBookedAndNamed) {
  using R = CCustomerBLL::DepositResult;
  struct {
    const char* cust;
    double amount, gift;
    const char* msg;
    R::Field field;
  } refusals[] = {{"", 10, 0, "请选择收款的客户！", R::kCustomer},
                  {"张三", 0.004, 0, "收款金额不能为零！", R::kAmount},
                  {"张三", 10, 10.01, "赠送金额不能大于收款金额！", R::kGift},
                  {"没有这个人", 10, 0, "失败", R::kNone}};
  const std::string before = DumpDatabase(*db_);
  for (auto& c : refusals) {
    R out;
    EXPECT_FALSE(CCustomerBLL::BookDeposit(
        {.custName = c.cust, .amount = c.amount, .gift = c.gift, .date = "2024-03-05"}, out));
    EXPECT_EQ(c.msg, out.msg);
    EXPECT_EQ(c.field, out.field) << c.msg;
  }
  EXPECT_EQ(before, DumpDatabase(*db_));

  R out;
  ASSERT_TRUE(CCustomerBLL::BookDeposit(
      {.custName = "张三", .amount = 50, .gift = 5, .account = "银行", .date = "2024-03-05"}, out));
  // The gift is part of the 50 received, not on top: RecAmount 50, FreeAmount 5, and the balance
  // grows by 50.
  EXPECT_EQ("50.0|5.0|17", Str("select RecAmount||'|'||FreeAmount||'|'||BillType from "
                               "T_ReceiptsMain where RecCode=?",
                               {out.recCode}));
  EXPECT_DOUBLE_EQ(50, Cust("BalanceAmount"));
  SweepFaults(*db_, {.action =
                         [] {
                           R r;
                           return CCustomerBLL::BookDeposit(
                               {.custName = "张三", .amount = 20, .date = "2024-03-05"}, r);
                         },
                     .reset = Fixed,
                     .everyFaultFails = true});
}

TEST_F(ReceivableActions, OpeningChangesOnlyWhatDiffersAndKeepsUsedDeposits) {
  std::string msg;
  bool changed = true;
  // 0.004 differs from the stored 0 by less than half a cent, so nothing changes and no system
  // sale bill appears.
  ASSERT_TRUE(CCustomerBLL::SaveCustOpening("张三", 0, 0.004, msg, &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(0, Num("select count(*) from T_Sale where IsSystem=1"));

  // Both amounts differ; the opening owed amount appears as one system sale bill of this customer.
  ASSERT_TRUE(CCustomerBLL::SaveCustOpening("张三", 40, 30, msg, &changed)) << msg;
  EXPECT_TRUE(changed);
  EXPECT_DOUBLE_EQ(40, Cust("InitAmount"));
  EXPECT_DOUBLE_EQ(30, Cust("InitBalAmount"));
  EXPECT_EQ(1, Num("select count(*) from T_Sale where IsSystem=1 and CompanyCode='C1'"));

  // The opening deposit pays part of a bill: it can no longer change, the owed part can.
  ASSERT_TRUE(Receive(Items({Item("FK-XSD002", 10)}), 10));
  // With 10 drawn on the opening deposit, lowering it to 10 or clearing it is refused and the dump
  // is unchanged. Raising the owed part while keeping prepaid at 30 still succeeds.
  const std::string before = DumpDatabase(*db_);
  EXPECT_FALSE(CCustomerBLL::SaveCustOpening("张三", 50, 10, msg));
  EXPECT_EQ("期初预收款已经使用，不能修改！", msg);
  EXPECT_FALSE(CCustomerBLL::ClearCustOpening("张三", msg));
  EXPECT_EQ("期初预收款已经使用，不能修改！", msg);
  EXPECT_EQ(before, DumpDatabase(*db_));
  ASSERT_TRUE(CCustomerBLL::SaveCustOpening("张三", 50, 30, msg));
  EXPECT_DOUBLE_EQ(50, Cust("InitAmount"));

  // The branch-machine runtime flag blocks the change. It is reset before the unknown-customer
  // case, which fails with the generic save message.
  SetRuntime("_ISCLIENT", "1");
  EXPECT_FALSE(CCustomerBLL::SaveCustOpening("李四", 5, 0, msg));
  EXPECT_EQ("分机不允许修改期初数据！", msg);
  SetRuntime("_ISCLIENT", "0");
  EXPECT_FALSE(CCustomerBLL::SaveCustOpening("没有这个人", 5, 0, msg));
  EXPECT_EQ("保存失败！", msg);
}

TEST_F(ReceivableActions, FaultAnywhereInOpeningOrClearingLeavesNothing) {
  std::string msg;
  // The second customer gets an opening debt of 15 first so that clearing has something to undo;
  // afterwards its opening amount is 0.
  ASSERT_TRUE(CCustomerBLL::SaveCustOpening("李四", 15, 0, msg));
  // The numbering's prefix read falls back to the kind's default when it fails, so a run may
  // succeed anyway; it must then leave what the clean run left.
  SweepFaults(*db_, {.action = [&] { return CCustomerBLL::SaveCustOpening("张三", 40, 30, msg); },
                     .reset = Fixed});
  SweepFaults(*db_, {.action = [&] { return CCustomerBLL::ClearCustOpening("李四", msg); },
                     .reset = Fixed,
                     .everyFaultFails = true});
  EXPECT_DOUBLE_EQ(0, Cust("InitAmount", "C2"));
}

TEST_F(ReceivableActions, ReceiptDeletionKeepsBillReceiptsAndUsedDeposits) {
  ASSERT_TRUE(Deposit("张三", 100));
  // The deposit's own line is the lowest type-17 line of the customer; the receipt line is the
  // first line of the last receipt, which drew 50 on it.
  const int64_t depositLine =
      CUtil::ToInt(Str("select min(ID) from T_Receipts where BillType=17 and CompanyCode='C1'"));
  ASSERT_TRUE(Receive(Items({Item("FK-XSD002", 50)}), 50));
  const int64_t receiptLine = CUtil::ToInt(
      Str("select min(a.ID) from T_Receipts a inner join T_ReceiptsMain b on a.MainBillID=b.ID "
          "where b.RecCode=?",
          {lastCode_}));
  // Money taken with a bill belongs to the bill.
  db_->ExecDML(
      "insert into T_ReceiptsMain(RecCode,BillCode,BillType,CompanyCode,CompanyName,RecAmount) "
      "values('SKD-BILL','XSD001',1,'C1','张三',20)");
  // A hand-made type-1 receipt with one line, tied to a sale bill code, stands for money taken
  // with a bill.
  const int64_t saleMain = db_->LastInsertRowId();
  db_->ExecDML(
      "insert into T_Receipts(MainBillID,RecCode,BillCode,BillType,CompanyCode,CompanyName,"
      "RecAmount) values(?,'SKD-BILL','XSD001',1,'C1','张三',20)",
      {saleMain});
  const int64_t saleLine = db_->LastInsertRowId();

  // Three refusals: the bill's receipt, the deposit the 50 receipt still draws on, and an id with
  // no line; none changes the database.
  const std::string before = DumpDatabase(*db_);
  std::string msg;
  EXPECT_FALSE(CCustomerBLL::DeleteUserReceipt(saleLine, msg));
  EXPECT_EQ("该收款记录属于单据，请在单据中删除！", msg);
  EXPECT_FALSE(CCustomerBLL::DeleteUserReceipt(depositLine, msg));
  EXPECT_EQ("预收款已经使用,请删除使用记录再删除预收款！", msg);
  EXPECT_FALSE(CCustomerBLL::DeleteUserReceipt(999999, msg));
  EXPECT_EQ("删除失败！", msg);
  EXPECT_EQ(before, DumpDatabase(*db_));

  // The receipt that drew on the deposit, then the deposit: each reversed, the deposit logged.
  SweepFaults(*db_, {.action = [&] { return CCustomerBLL::DeleteUserReceipt(receiptLine, msg); },
                     .reset = Fixed,
                     .everyFaultFails = true});
  // Deleting the receipt gives the second sale its 50 back and logs no deposit deletion; only
  // after that can the deposit go.
  EXPECT_DOUBLE_EQ(50, Owes("T_Sale", "BillCode", "XSD002"));
  EXPECT_EQ(0, Num("select count(*) from T_Log where OperateType='删除预收款'"));
  SweepFaults(*db_, {.action = [&] { return CCustomerBLL::DeleteUserReceipt(depositLine, msg); },
                     .reset = Fixed,
                     .everyFaultFails = true});
  // Deleting the deposit takes the balance to 0 and leaves one log line with its code and 100.00.
  EXPECT_DOUBLE_EQ(0, Cust("BalanceAmount"));
  EXPECT_EQ("收支单号SKD20240305001 金额100.00",
            Str("select OperateRemark from T_Log where OperateType='删除预收款'"));
}

}  // namespace

/*
 * Tests of saving, re-saving and deleting sale bills against one shop: products P1 to P3 received
 * in dated batches, and the customer kCust with a prepaid balance and a stored-value card. Each
 * test builds a bill with Input, saves or deletes it inside a DbTransaction and checks single
 * fields, Effects (a text snapshot of stock, ledger, batches, customers, bills, receipts and
 * cards) or Everything (every table). Re-save tests reach the same contents two ways, each inside
 * a transaction that is rolled back, and compare the snapshots. Fault sweeps make each statement
 * fail in turn and expect the rollback to restore the database. SaleBillPaidLaterTest adds two
 * owed bills that are paid later through receipts.
 */
#include "sales/sale_bill.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledger/receipt_delete.h"
#include "member/card_ledger.h"
#include "receivables/receive.h"
#include "sales/sale_bill_fixture.h"
#include "sales/sale_order_delivery.h"
#include "testing/fault_sweep.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

using sale_test::kCust;
using sale_test::Line;
// The bill code of most tests; Field and Effects queries find the bill's ledger and receipt rows
// by it.
constexpr const char* kCode = "XSD-T-001";

// A bill: lines, copies, amount received and the part of it paid from the balance.
struct Bill {
  // The tests fill Bill with brace lists in field order (lines, copies, get, bal, card), so
  // {{...}, 1, 90, 40} receives 90, of which 40 comes from the prepaid balance.
  std::vector<SaleBillLine> lines;
  int copies = 1;
  // get becomes the header's getAmount and bal its balAmount; both default to nothing received.
  double get = 0, bal = 0;
  bool card = false;  // the first line takes 20 from the customer's stored-value card
};

}  // namespace

// Each test starts from a committed shop and customer; tests that try several variants wrap each
// one in a transaction they roll back.
class SaleBillTest : public SaleBillFixture {
 protected:
  // The base VekTestHome::SetUp is called directly because SaleBillFixture defines no SetUp of its
  // own.
  void SetUp() override {
    VekTestHome::SetUp();
    SetUpShop("1");
    AddProduct("P1", "", 8);
    AddProduct("P2", "P2-A", 5);
    AddProduct("P2", "P2-B", 6);
    AddProduct("P3", "", 2);
    // P1 gets two batches, 50 at 4 and then 30 at 5, so 80 in stock. A draw above 50 crosses into
    // the second batch, and a reversal that returns goods to the wrong batch changes the costs.
    Receive("P1", "", 50, 4, "2024-01-01");
    Receive("P1", "", 30, 5, "2024-02-01");
    Receive("P2", "P2-A", 40, 3, "2024-01-01");
    Receive("P2", "P2-B", 40, 3, "2024-01-01");
    Receive("P3", "", 10, 1, "2024-01-01");
    // The customer with a prepaid balance of 100 and a stored-value card of 500.
    std::string msg;
    // Committed so the customer, deposit and card outlast SetUp; the ASSERT ends the test if any
    // step fails.
    DbTransaction tx(*db_);
    ASSERT_TRUE(CreateCustomerThenDeposit(msg)) << msg;
    tx.Commit();
  }

  // Stops at the first failing step with msg set by that step. The final card recharge reports
  // only success or failure.
  bool CreateCustomerThenDeposit(std::string& msg) {
    // ReceiveDeposit needs the customer: a bill that books no money creates it.
    SaleBillSaveInput in;
    in.header.billCode = "XSD-SEED";
    // Bill type -1 makes the seed bill book no money, so it creates the customer without touching
    // the balance or the receivables.
    in.header.billType = -1;
    in.header.companyName = kCust;
    in.header.billDate = "2024-03-01";
    int64_t id = 0;
    std::string code;
    if (!SaveSaleBill(in, id, code, msg)) return false;
    // The seed bill is deleted again so later snapshots hold only each test's own bills.
    if (!DeleteSaleBill(id, true, msg)) return false;
    // The prepaid balance of 100 that the paid-from-balance cases and the PaidLater receipts draw
    // on.
    if (!ReceiveDeposit(kCust, 100, 0, "", "2024-03-01", "", msg)) return false;
    const std::string custCode = CustCode();
    // The card row is inserted directly with the customer code read back, so CARD1 belongs to
    // kCust.
    db_->ExecDML(
        "insert into T_VipCard(CardID,CardNo,CustCode,CustName,CardName,CardType,Status,"
        "EndDate) values('CARD1','V001',?,?,'充值卡',1024,1,'2099-12-31')",
        {custCode, std::string(kCust)});
    // The recharge of 500 is the LeaveAmount that the card tests expect: 480 after a 20 use, and
    // 500.0 again once the bill is deleted.
    Json::Value extra(Json::objectValue);
    extra["AddAmount"] = "500";
    return CVekDataCommon::SaveVipCardOpt("ISSUE1", custCode, "CARD1",
                                          CVekDataCommon::kVipOptRecharge, "2024-03-01", 500, 0,
                                          500, 1, extra);
  }

  // The header amount is the sum of the lines' count × price; copies are kept apart. For one line
  // of 1 × 100 with 2 copies and 150 received, the bill owes 100 × 2 − 150 = 50.
  SaleBillSaveInput Input(const Bill& b, int64_t saleId = 0, const std::string& code = kCode) {
    SaleBillSaveInput in;
    in.saleId = saleId;
    in.header.billCode = code;
    in.header.billDate = "2024-03-05";
    in.header.companyName = kCust;
    in.header.copies = b.copies;
    in.lines = b.lines;
    double amount = 0;
    for (const SaleBillLine& l : b.lines) amount += l.saleAmount;
    in.header.billAmount = in.header.discountAmount = amount;
    in.header.getAmount = b.get;
    in.header.balAmount = b.bal;
    // A single card use: line "0" (the first line) takes 20 from CARD1. The values are written as
    // text.
    if (b.card) {
      Json::Value use(Json::objectValue);
      use["Line"] = "0";
      use["CardID"] = "CARD1";
      use["Amount"] = "20";
      use["BillAmount"] = "20";
      in.cardData["Cards"].append(use);
    }
    return in;
  }

  // Commits its own transaction. EXPECT rather than ASSERT lets the caller see the returned id,
  // which stays 0 when the save never sets it.
  int64_t Save(const SaleBillSaveInput& in) {
    int64_t id = 0;
    std::string code, msg;
    DbTransaction tx(*db_);
    EXPECT_TRUE(SaveSaleBill(in, id, code, msg)) << msg;
    tx.Commit();
    return id;
  }

  // On failure it returns before Commit, so the failed delete stays uncommitted when tx leaves
  // scope; the refusal tests rely on this.
  bool Delete(int64_t id, std::string& msg, bool all = true) {
    DbTransaction tx(*db_);
    if (!DeleteSaleBill(id, all, msg)) return false;
    tx.Commit();
    return true;
  }

  // What a save is expected to leave the same, without keys and times.
  std::string Effects() {
    // Leaves out ids, times, OldStock and cost prices, so two runs that reach the same state by
    // different paths compare equal.
    return Rows("select ProdID,CurStock from T_Prod order by ProdID") +
           Rows("select ProdItemID,CurStock from T_ProdItem order by ProdItemID") +
           Rows(
               "select ProdID,ProdItemID,ChangeType,BillCode,Count,NewStock,SendCount,Status,"
               "Price,PcPrice from T_ProdStock order by ProdID,ProdItemID,ChangeType,BillCode,"
               "Count,ID") +
           Rows(
               "select ProdID,ProdItemID,SendCount,Price,CostPrice from T_ProdStockPc order by "
               "ProdID,ProdItemID,SendCount,Price") +
           Rows("select CustName,CurAmount,BalanceAmount from T_Customer order by CustName") +
           Rows(
               "select BillCode,BillAmount,DiscountAmount,GetAmount,RecBillGetAmount,OweAmount,"
               "BalAmount,Copies,TotalSaleCost from T_Sale order by BillCode") +
           Rows(
               "select SaleCode,SaleItemID,SaleCount,SaleCost,Copies,DeductCount from T_SaleList "
               "order by SaleCode,SaleItemID,SaleCount") +
           // BillAmount and OweAmount of receipts record the bill as it stood when the
           // money came; what moved is RecAmount and BalanceAmount.
           Rows(
               "select BillType,RecAmount,CompanyName from T_ReceiptsMain order by BillType,"
               "RecAmount,ID") +
           Rows(
               "select BillType,AmountType,RecAmount,BalanceAmount,AccountName,ProjectName,"
               "CASE WHEN BillCode LIKE 'XSD%' THEN BillCode ELSE '' END from T_Receipts order "
               "by BillType,AmountType,RecAmount,BalanceAmount") +
           Rows("select CardID,AddAmount,UsedAmount,LeaveAmount from T_VipCard order by CardID") +
           Rows(
               "select CardID,OptType,AddAmount from T_VipCardOptList where IsDelete=0 order by "
               "CardID,OptType,AddAmount");
  }

  // Every table, every column: the database as it is.
  std::string Everything() {
    // Table names come from sqlite_master, sorted by name; rows are ordered by rowid so that an
    // unchanged table gives the same text.
    std::vector<std::string> tables;
    {
      CDbQuery q =
          db_->ExecQuery("select name from sqlite_master where type='table' order by name");
      for (; !q.eof(); q.nextRow()) tables.push_back(q.getStringField(0));
    }
    std::string out;
    for (const std::string& t : tables)  // names from the schema itself
      out += t + "\n" + Rows("select * from \"" + t + "\" order by rowid");
    return out;
  }

  // Counts and amounts alike come back as doubles, so counts are compared with EXPECT_DOUBLE_EQ.
  double Field(const std::string& sql, const DbParams& params = {}) {
    return db_->ExecForScalarDouble(sql, params);
  }

  // Runs an operation; a failure must come with its message.
  static bool Failing(const std::function<bool(std::string&)>& op) {
    std::string msg;
    const bool ok = op(msg);
    EXPECT_TRUE(ok || !msg.empty()) << "failed without a message";
    return ok;
  }
};

TEST_F(SaleBillTest, NewBillOwesWhatCopiesLeaveUnpaid) {
  Bill b;
  b.lines = {Line("P1", "", 1, 100)};
  b.copies = 2;
  b.get = 150;
  const int64_t id = Save(Input(b));
  ASSERT_GT(id, 0);
  // 100 × 2 copies − 150 received = 50, and the customer's CurAmount shows the same 50.
  EXPECT_DOUBLE_EQ(50, Field("select OweAmount from T_Sale where SaleID=?", {id}));
  EXPECT_DOUBLE_EQ(50, Field("select CurAmount from T_Customer where CustName=?", {kCust}));
  // 80 received − 1 × 2 copies = 78.
  EXPECT_DOUBLE_EQ(78, Field("select CurStock from T_Prod where ProdID='P1'"));
  // The earliest batch is drawn first (price 4); the line's cost is the item's cost price,
  // the open batches' weighted price (50 x 4 + 30 x 5) / 80, times 2.
  EXPECT_DOUBLE_EQ(4, Field("select PcPrice from T_ProdStock where BillCode=?", {kCode}));
  EXPECT_DOUBLE_EQ(8.75, Field("select TotalSaleCost from T_Sale where SaleID=?", {id}));
  // All 150 received is booked against this bill's code.
  EXPECT_DOUBLE_EQ(150, Field("select sum(RecAmount) from T_Receipts where BillCode=?", {kCode}));
  EXPECT_EQ(0, StockDrift());
}

// One paid bill on 2024-03-05 takes the day's first receipt number.
TEST_F(SaleBillTest, PaidBillAdvancesTheReceiptNumbering) {
  Bill b;
  b.lines = {Line("P1", "", 1, 100)};
  b.get = 100;
  Save(Input(b));
  EXPECT_EQ("SKD20240305001",
            db_->ExecForScalarStr("select RecCode from T_ReceiptsMain where BillCode=?", {kCode}));
  // The receipt code was used, so the counter stands on the next one.
  EXPECT_EQ(2, db_->ExecForScalarInt(
                   "select LastNO from T_BillCode where BillType='SKD' and YearMonth='20240305'"));
}

// Pass 0 saves b as a new bill. Pass 1 saves a and then re-saves it as b under the same id. The
// Effects of the two passes must match, so the re-save has to undo all of a: stock, batches,
// receipts, balance and card.
TEST_F(SaleBillTest, ResaveEqualsSavingTheNewContentsOnce) {
  struct Case {
    const char* name;
    Bill a, b;
  } cases[] = {
      {"line added",
       {{Line("P1", "", 2, 10)}, 1, 20},
       {{Line("P1", "", 2, 10), Line("P2", "P2-A", 3, 5)}, 1, 35}},
      {"line removed",
       {{Line("P1", "", 2, 10), Line("P2", "P2-B", 1, 5)}, 1, 0},
       {{Line("P2", "P2-B", 1, 5)}, 1, 0}},
      {"line changed", {{Line("P1", "", 60, 10)}, 1, 600}, {{Line("P1", "", 5, 12)}, 1, 30}},
      {"copies", {{Line("P2", "P2-A", 1, 10)}, 3, 10}, {{Line("P2", "P2-A", 1, 10)}, 2, 25}},
      {"deduction", {{Line("P1", "", 4, 10, 4)}, 1, 0}, {{Line("P1", "", 4, 10, 1)}, 1, 40}},
      {"paid from balance",
       {{Line("P3", "", 2, 30)}, 1, 60, 60},
       {{Line("P3", "", 3, 30)}, 1, 90, 40}},
      {"card line",
       {{Line("P1", "", 1, 20)}, 1, 0, 0, true},
       {{Line("P1", "", 2, 20)}, 1, 20, 0, true}},
      {"card removed", {{Line("P1", "", 1, 20)}, 1, 0, 0, true}, {{Line("P1", "", 1, 20)}, 1, 20}},
      {"new product", {{Line("P1", "", 1, 20)}, 1, 0}, {{Line("NEW", "NEW-1", 2, 20)}, 1, 0}},
  };
  for (const Case& c : cases) {
    std::string once, twice;
    for (int pass = 0; pass < 2; ++pass) {
      // The outer transaction covers both saves; rolling it back returns each case and pass to the
      // SetUp state.
      db_->BeginTransaction();
      int64_t id = 0;
      std::string code, msg;
      if (pass == 1) {
        ASSERT_TRUE(SaveSaleBill(Input(c.a), id, code, msg)) << c.name << msg;
        const std::string key =
            db_->ExecForScalarStr("select FileKey from T_Sale where SaleID=?", {id});
        // id goes in as the saleId of the bill to replace and is written back by the save.
        ASSERT_TRUE(SaveSaleBill(Input(c.b, id), id, code, msg)) << c.name << msg;
        // The re-save keeps the bill's FileKey.
        EXPECT_EQ(key, db_->ExecForScalarStr("select FileKey from T_Sale where SaleID=?", {id}))
            << c.name;
      } else {
        ASSERT_TRUE(SaveSaleBill(Input(c.b), id, code, msg)) << c.name << msg;
      }
      EXPECT_EQ(0, StockDrift()) << c.name;
      (pass == 0 ? once : twice) = Effects();
      db_->RollbackTransaction();
    }
    EXPECT_EQ(once, twice) << c.name;
  }
}

// Pass 0 saves b (3 × 50 = 150, 20 received) and then receives 30. Pass 1 saves a, receives 30 on
// it and then re-saves it as b. The later receipt must survive the re-save.
TEST_F(SaleBillTest, ResaveKeepsWhatWasReceivedLater) {
  Bill a{{Line("P1", "", 2, 50)}, 1, 0};
  Bill b{{Line("P1", "", 3, 50)}, 1, 20};
  std::string once, twice;
  for (int pass = 0; pass < 2; ++pass) {
    db_->BeginTransaction();
    int64_t id = 0;
    std::string code, msg, rec;
    ASSERT_TRUE(SaveSaleBill(Input(pass ? a : b), id, code, msg)) << msg;
    Json::Value bills(Json::arrayValue);
    Json::Value item(Json::objectValue);
    item["BillID"] = std::to_string(id);
    item["GetAmount"] = "30";
    bills.append(item);
    ASSERT_TRUE(ReceiveOwedBills(kCust, "", bills, 0, "2024-03-06", "", rec, msg)) << msg;
    if (pass) {
      ASSERT_TRUE(SaveSaleBill(Input(b, id), id, code, msg)) << msg;
      // The re-save keeps the 30 collected later, so the bill owes 150 − 20 − 30 = 100.
      EXPECT_DOUBLE_EQ(30, Field("select RecBillGetAmount from T_Sale where SaleID=?", {id}));
      EXPECT_DOUBLE_EQ(100, Field("select OweAmount from T_Sale where SaleID=?", {id}));
    }
    (pass ? twice : once) = Effects();
    db_->RollbackTransaction();
  }
  EXPECT_EQ(once, twice);
}

TEST_F(SaleBillTest, DeleteReversesEverything) {
  const std::string before = Effects();
  // Two copies of 35 P1 draw 70, past the first batch of 50. The bill also takes 50 from the
  // balance and 20 from the card.
  Bill b{{Line("P1", "", 35, 10), Line("P2", "P2-A", 2, 5)}, 2, 300, 50, true};
  const int64_t id = Save(Input(b));
  ASSERT_GT(id, 0);
  EXPECT_DOUBLE_EQ(480, Field("select LeaveAmount from T_VipCard where CardID='CARD1'"));
  std::string msg;
  ASSERT_TRUE(Delete(id, msg)) << msg;
  EXPECT_EQ(before, Effects());
  EXPECT_EQ(0, StockDrift());
}

TEST_F(SaleBillTest, AuditedOrSettledBillIsNotDeleted) {
  const int64_t id = Save(Input(Bill{{Line("P1", "", 1, 10)}, 1, 10}));
  const std::string saved = Effects();
  std::string msg;
  {
    DbTransaction tx(*db_);
    // Audits the bill with status kSaleBizAudited; the call at 806 with an empty status lifts the
    // audit again.
    ASSERT_TRUE(AuditSaleBill(id, kSaleBizAudited, "2024-03-05", 1, {}, msg)) << msg;
    tx.Commit();
  }
  EXPECT_EQ(kSaleBizAudited, GetSaleBizStatus(id));
  EXPECT_FALSE(Delete(id, msg));
  EXPECT_EQ("已审核的单据不能删除！", msg);
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(AuditSaleBill(id, "", "", 0, {}, msg)) << msg;
    tx.Commit();
  }
  // A month balance up to the end of the bill's day locks the bill even though it is no longer
  // audited.
  db_->ExecDML("insert into T_MonthBalance(BillType,BalDate) values(1,'2024-03-05 23:59:59')");
  EXPECT_FALSE(Delete(id, msg));
  EXPECT_EQ("单据锁定,删除失败！", msg);
  SetRuntime("_CLIENT_UPDATE", "1");  // a synchronisation update may delete it
  EXPECT_TRUE(Delete(id, msg)) << msg;
  SetRuntime("_CLIENT_UPDATE", "");
  // Shows that the delete allowed under _CLIENT_UPDATE did remove the bill's effects.
  EXPECT_NE(saved, Effects());
}

TEST_F(SaleBillTest, FullDeductionMovesNoStock) {
  // 2 × 2 copies − a deduction of 4 leaves 0 to move, so there is no ledger row and P1 stays at
  // 80.
  const int64_t id = Save(Input(Bill{{Line("P1", "", 2, 10, 4)}, 2, 0}));
  EXPECT_DOUBLE_EQ(0, Field("select count(1) from T_ProdStock where BillCode=?", {kCode}));
  EXPECT_DOUBLE_EQ(80, Field("select CurStock from T_Prod where ProdID='P1'"));
  EXPECT_GT(id, 0);
}

TEST_F(SaleBillTest, DeliveryRaisesTheOrderLines) {
  // Order 7 has line K-1 with coefficient 12 and quantity 2, and line K-2 with coefficient 1 and
  // quantity 5.
  db_->ExecDML("insert into T_SaleOrderMain(OrderID,BillCode,OrderStatus) values(7,'DD1',0)");
  db_->ExecDML(
      "insert into T_SaleOrderItem(OrderID,RowID,Coefficient,OrderCount,OrderStatus) values"
      "(7,'K-1',12,2,0),(7,'K-2',1,5,0)");
  SaleBillLine l1 = Line("P1", "", 12, 1), l2 = Line("P3", "", 5, 1);
  l1.rowId = "K-1";
  l2.rowId = "K-2";
  const int64_t id = Save(Input(Bill{{l1}, 1, 0}));
  // 12 delivered on K-1 at coefficient 12 counts as 1 of its 2.
  EXPECT_DOUBLE_EQ(1, Field("select RecCount from T_SaleOrderItem where RowID='K-1'"));
  EXPECT_DOUBLE_EQ(1, Field("select OrderStatus from T_SaleOrderMain where OrderID=7"));
  // The re-save of the same bill adds 5 of P3 on K-2, which covers that line completely.
  const int64_t id2 = Save(Input(Bill{{l1, l2}, 1, 0}, id));
  EXPECT_DOUBLE_EQ(5, Field("select OrderStatus from T_SaleOrderItem where RowID='K-2'"));
  // 24 on K-1 is 24 / 12 = 2, the full quantity, so the order's RecCount becomes 2 + 5 = 7.
  l1.saleCount = 24;
  Save(Input(Bill{{l1, l2}, 1, 0}, id2));
  EXPECT_DOUBLE_EQ(5, Field("select OrderStatus from T_SaleOrderMain where OrderID=7"));
  EXPECT_DOUBLE_EQ(7, Field("select RecCount from T_SaleOrderMain where OrderID=7"));
  std::string msg;
  // The id is looked up by code because the saves returned it without the test keeping the last
  // one.
  ASSERT_TRUE(
      Delete(db_->ExecForScalarInt("select SaleID from T_Sale where BillCode=?", {kCode}), msg));
  EXPECT_DOUBLE_EQ(0, Field("select RecCount from T_SaleOrderMain where OrderID=7"));
}

TEST_F(SaleBillTest, ConsignmentMarksALineOnce) {
  SaleBillSaveInput in = Input(Bill{{Line("P1", "", 1, 10)}, 1, 0});
  Json::Value ext(Json::objectValue);
  ext["SaleVal0"] = "x";
  // The line carries an extension row, which settlement later writes into.
  in.lineExtends = {ext};
  Save(in);
  const int64_t lineId =
      db_->ExecForScalarInt("select ID from T_SaleList where SaleBillCode=?", {kCode});
  ConsignSettleLine l;
  l.lineId = lineId;
  l.saleVals[0] = "a";
  std::string msg;
  // The same line is passed twice; it still gets a single settled mark.
  ASSERT_TRUE(SettleConsignment(kCode, {l, l}, msg));
  EXPECT_EQ("已代销结算",
            db_->ExecForScalarStr("select Remark from T_SaleList where ID=?", {lineId}));
  // saleVals[0] lands in the SaleVal1 column of the line's extension row.
  EXPECT_EQ("a", db_->ExecForScalarStr("select SaleVal1 from T_BillListExtend where BillItemID=?",
                                       {lineId}));
}

// A bill paid by a card that has since been returned is neither deleted nor re-saved (that
// would undo the card's consumption one by one) until the return is undone.
TEST_F(SaleBillTest, BillPaidByAReturnedCardWaitsForTheReturnToBeUndone) {
  const int64_t id = Save(Input(Bill{{Line("P1", "", 1, 20)}, 1, 20, 0, true}));
  {
    DbTransaction tx(*db_);
    // A return of CARD1 with no amounts, booked after the bill used the card.
    ASSERT_TRUE(CVekDataCommon::SaveVipCardOpt("RETURN1", CustCode(), "CARD1", kVipOptReturn,
                                               "2024-03-05", 0, 0, 0, 1,
                                               Json::Value(Json::objectValue)));
    tx.Commit();
  }
  // The snapshot covers every table, so neither the refused delete nor the refused re-save may
  // change anything.
  const std::string before = Everything();
  std::string msg;
  EXPECT_FALSE(Delete(id, msg));
  EXPECT_EQ(CVekDataCommon::kReturnedCardUndoRefusal, msg);
  {
    int64_t again = 0;
    std::string code;
    DbTransaction tx(*db_);
    // The re-save runs in an uncommitted transaction, so only the refusal and its message are
    // checked.
    EXPECT_FALSE(SaveSaleBill(Input(Bill{{Line("P1", "", 2, 20)}, 1, 40}, id), again, code, msg));
    EXPECT_EQ(CVekDataCommon::kReturnedCardUndoRefusal, msg);
  }
  EXPECT_EQ(before, Everything());
  {
    DbTransaction tx(*db_);
    // Undoing the return lets the delete go through, and it restores the card's 500 and its
    // status.
    ASSERT_TRUE(CVekDataCommon::DeleteVipOpt("RETURN1"));
    tx.Commit();
  }
  ASSERT_TRUE(Delete(id, msg)) << msg;
  EXPECT_EQ("V001|1|500.0",
            db_->ExecForScalarStr("select CardNo||'|'||Status||'|'||LeaveAmount from T_VipCard "
                                  "where CardID='CARD1'"));
}

// Failing each statement in turn: the operation fails with its message and the rollback
// leaves the database exactly as it was.
TEST_F(SaleBillTest, EveryFailingStatementLeavesTheDatabaseUnchanged) {
  // The existing bill a draws across P1's batches and uses the balance and the card. b switches to
  // P2-B and the unknown product NEW, so the save, the re-save and the delete each take their
  // longest paths.
  const Bill a{{Line("P1", "", 35, 10), Line("P2", "P2-A", 2, 5)}, 2, 300, 50, true};
  const int64_t existing = Save(Input(a));
  const Bill b{{Line("P2", "P2-B", 2, 5), Line("NEW", "NEW-1", 1, 7)}, 1, 20, 10, true};
  struct Op {
    const char* name;
    std::function<bool(std::string&)> run;
  } ops[] = {
      {"new",
       [&](std::string& m) {
         int64_t id;
         std::string c;
         return SaveSaleBill(Input(b, 0, "XSD-T-002"), id, c, m);
       }},
      {"re-save",
       [&](std::string& m) {
         int64_t id;
         std::string c;
         return SaveSaleBill(Input(b, existing), id, c, m);
       }},
      {"delete",
       [&](std::string& m) {
         // The id is looked up inside the action, so each run of the sweep deletes the bill as it
         // stands.
         return DeleteSaleBill(
             db_->ExecForScalarInt("select SaleID from T_Sale where BillCode=?", {kCode}), true, m);
       }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    // everyFaultFails requires every injected fault to make the operation fail; Failing also
    // requires the failure to carry a message.
    SweepFaults(*db_, {.action = [&] { return Failing(op.run); },
                       .ownsTransaction = false,
                       .everyFaultFails = true});
  }
}

// A bill paid later through receipts of owed bills: one receipt that also paid another bill,
// one that paid it alone, partly from the prepaid balance.
class SaleBillPaidLaterTest : public SaleBillTest {
 protected:
  // A owes 100 and B owes 50. both_ pays 30 on A and 20 on B; alone_ pays 40 on A with 25 drawn
  // from the balance. That leaves 150 − 90 = 60 owed and 100 − 25 = 75 prepaid.
  void SetUp() override {
    SaleBillTest::SetUp();
    a_ = Save(Input(Bill{{Line("P1", "", 1, 100)}, 1, 0}, 0, "XSD-A"));
    b_ = Save(Input(Bill{{Line("P3", "", 1, 50)}, 1, 0}, 0, "XSD-B"));
    both_ = Collect(kCust, {{a_, 30}, {b_, 20}});
    alone_ = Collect(kCust, {{a_, 40}}, 25);
  }

  // A receipt of owed bills of the customer; returns its code.
  std::string Collect(const std::string& cust, std::vector<std::pair<int64_t, double>> pays,
                      double balance = 0) {
    Json::Value bills(Json::arrayValue);
    for (const auto& [id, amount] : pays) {
      Json::Value item(Json::objectValue);
      item["BillID"] = std::to_string(id);
      // Amounts go in as text with two decimals, the same form Input uses for card data.
      item["GetAmount"] = CUtil::GetFormatString(amount, 2);
      bills.append(item);
    }
    std::string rec, msg;
    DbTransaction tx(*db_);
    // balance is the part of the receipt drawn from the customer's prepaid balance.
    EXPECT_TRUE(ReceiveOwedBills(cust, "", bills, balance, "2024-03-06", "", rec, msg)) << msg;
    tx.Commit();
    return rec;
  }

  // What the customer owes and has prepaid, as stored, then as its bills and receipts say.
  std::string Owed(const std::string& cust) {
    // Each half is stored owed|stored prepaid. The second half recomputes them from the bills
    // (DiscountAmount × Copies, without type -1) less the receipt lines, and from the balance
    // lines of the receipts, so a mismatch shows that stored and recorded totals have drifted
    // apart.
    const std::string code = CustCode(cust);
    auto num = [&](const std::string& sql) {
      return CUtil::GetFormatString(db_->ExecForScalarDouble(sql, {code}), 2);
    };
    return num("select CurAmount+InitAmount from T_Customer where CustCode=?1") + "|" +
           num("select BalanceAmount+InitBalAmount from T_Customer where CustCode=?1") + " " +
           num("select (select ifnull(sum(DiscountAmount*Copies),0) from T_Sale where "
               "CompanyCode=?1 And BillType<>-1)-(select ifnull(sum(a.RecAmount),0) from "
               "T_Receipts a join T_ReceiptsMain m on a.MainBillID=m.ID where m.CompanyCode=?1 "
               "And a.BillType in (1,3,19) And m.BillType<>17)") +
           "|" +
           num("select ifnull(sum(a.BalanceAmount),0) from T_Receipts a join T_ReceiptsMain m "
               "on a.MainBillID=m.ID where m.CompanyCode=?1 And m.BillType=17");
  }

  int64_t a_ = 0, b_ = 0;
  std::string both_, alone_;
};

// Deleting a bill also takes back what receipts of owed bills paid on it: the receipt that paid
// it alone goes (with the balance it drew), the one that paid another bill too keeps that one.
TEST_F(SaleBillPaidLaterTest, DeleteReversesEveryReceiptLineThatPaidIt) {
  // Stored and recomputed agree at 60 owed and 75 prepaid before the delete.
  EXPECT_EQ("60.00|75.00 60.00|75.00", Owed(kCust));
  std::string msg;
  ASSERT_TRUE(Delete(a_, msg)) << msg;
  EXPECT_EQ(0, db_->ExecForScalarInt("select count(1) from T_Receipts where BillCode='XSD-A'"));
  EXPECT_EQ(0,
            db_->ExecForScalarInt("select count(1) from T_Receipts where RecCode=? or BillCode=?",
                                  {alone_, alone_}));
  EXPECT_EQ(0,
            db_->ExecForScalarInt("select count(1) from T_ReceiptsMain where RecCode=?", {alone_}));
  // both_ keeps only B's 20, in its line and in its header.
  EXPECT_EQ("20.000000|20.000000|\n",
            Rows("select a.RecAmount,m.RecAmount from T_Receipts a join T_ReceiptsMain m on "
                 "a.MainBillID=m.ID where m.RecCode=?",
                 {both_}));
  // B still owes 30; the deposit is whole again.
  EXPECT_EQ("30.00|100.00 30.00|100.00", Owed(kCust));
}

// Re-saving a bill under another customer takes the receipt that collected its debt along,
// header and lines; deleting that receipt afterwards credits the new customer.
TEST_F(SaleBillPaidLaterTest, ResaveUnderAnotherCustomerMovesItsReceipt) {
  // C is paid only by its own receipt, with nothing from the balance, so the receipt can follow
  // the bill to the new customer.
  const int64_t c = Save(Input(Bill{{Line("P1", "", 1, 100)}, 1, 0}, 0, "XSD-C"));
  const std::string rec = Collect(kCust, {{c, 40}});
  SaleBillSaveInput in = Input(Bill{{Line("P1", "", 1, 100)}, 1, 0}, c, "XSD-C");
  in.header.companyName = "李四";
  const int64_t moved = Save(in);
  EXPECT_EQ("李四|李四|\n",
            Rows("select m.CompanyName,a.CompanyName from T_ReceiptsMain m join T_Receipts a on "
                 "a.MainBillID=m.ID where m.RecCode=?",
                 {rec}));
  // The new customer owes 100 − 40 = 60, and kCust's totals stay as SetUp left them.
  EXPECT_EQ("60.00|0.00 60.00|0.00", Owed("李四"));
  EXPECT_EQ("60.00|75.00 60.00|75.00", Owed(kCust));
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(DeleteReceipt(
        db_->ExecForScalarInt("select min(ID) from T_Receipts where RecCode=?", {rec})));
    tx.Commit();
  }
  // Deleting the moved receipt adds its 40 back to the new customer's debt and leaves kCust
  // unchanged.
  EXPECT_EQ("100.00|0.00 100.00|0.00", Owed("李四"));
  EXPECT_EQ("60.00|75.00 60.00|75.00", Owed(kCust));
  EXPECT_DOUBLE_EQ(100, Field("select OweAmount from T_Sale where SaleID=?", {moved}));
}

// A receipt that also paid another bill, or paid from the first customer's balance, cannot
// follow the bill: the re-save is refused and changes nothing.
TEST_F(SaleBillPaidLaterTest, ResaveUnderAnotherCustomerRefusedWhileAReceiptCannotFollow) {
  // Each receipt is deleted after its refusal, so alone_ is tried once both_ is gone and is
  // refused only for the balance it used.
  for (const std::string& rec : {both_, alone_}) {  // paid B too; used the balance
    SaleBillSaveInput in = Input(Bill{{Line("P1", "", 1, 100)}, 1, 0}, a_, "XSD-A");
    in.header.companyName = "李四";
    const std::string before = Everything();
    int64_t id = 0;
    std::string code, msg;
    {
      DbTransaction tx(*db_);
      // The refused save runs in a transaction that is never committed.
      EXPECT_FALSE(SaveSaleBill(in, id, code, msg));
    }
    EXPECT_EQ(
        "收款单[" + rec + "]还收了其他单据或用了客户余额，单据不能改为其他客户，请先删除该收款单！",
        msg);
    EXPECT_EQ(before, Everything());
    DbTransaction tx(*db_);
    ASSERT_TRUE(DeleteReceipt(
        db_->ExecForScalarInt("select min(ID) from T_Receipts where RecCode=?", {rec})));
    tx.Commit();
  }
  // With both gone the bill moves.
  SaleBillSaveInput in = Input(Bill{{Line("P1", "", 1, 100)}, 1, 0}, a_, "XSD-A");
  in.header.companyName = "李四";
  EXPECT_GT(Save(in), 0);
}

// The delete that reverses receipts of owed bills, and the re-save that moves one, fail
// cleanly at every statement.
TEST_F(SaleBillPaidLaterTest, EveryFailingStatementOfDeleteAndMoveLeavesTheDatabase) {
  // The move of C to another customer with a new amount, whose receipt of 40 must follow it.
  const int64_t c = Save(Input(Bill{{Line("P1", "", 1, 100)}, 1, 0}, 0, "XSD-C"));
  Collect(kCust, {{c, 40}});
  SaleBillSaveInput in = Input(Bill{{Line("P1", "", 2, 100)}, 1, 10}, c, "XSD-C");
  in.header.companyName = "李四";
  // The numbering's look-up of a new day's prefix swallows a failed read (it falls back to
  // the kind's prefix), so a fault there may still save: then exactly as the clean run did.
  SweepFaults(*db_, {.action =
                         [&] {
                           return Failing([&](std::string& m) {
                             int64_t id;
                             std::string code;
                             return SaveSaleBill(in, id, code, m);
                           });
                         },
                     .ownsTransaction = false,
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); }});
  // Deletes A with all set to false, which reverses both receipt lines that paid it.
  SweepFaults(
      *db_,
      {.action =
           [&] { return Failing([&](std::string& m) { return DeleteSaleBill(a_, false, m); }); },
       .ownsTransaction = false,
       .everyFaultFails = true});
}

/*
 * Exercises sale orders from end to end against the fixture's database: saving and re-saving
 * orders with their deposits, delivering them through sale bills, closing, reopening, deleting,
 * refreshing prices, batch delivery, the order list with its export, and the shortage report.
 * OrderTest's helpers build an order in memory (Order, BoxLine), save it (SaveOrder), reload it
 * (Loaded) and deliver its open lines (Deliver), which goes LinesToDeliver, then DeliveryDraft,
 * then the fixture's Save. Checks read the tables back through the fixture's Row, Str, Int and Num
 * queries, and the owed change files through FilesLike. From the balances the tests expect,
 * customer C1 starts at 100. The last two tests sweep injected faults over every writer and expect
 * a failed run to leave nothing behind.
 */
#include "sales/order_actions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/settings.h"
#include "ledger/receipt_save.h"
#include "sales/order_delivery.h"
#include "sales/order_list.h"
#include "sales/order_test_fixture.h"
#include "sales/sale_offer_actions.h"
#include "testing/fault_sweep.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

// Each helper reports a failure through EXPECT rather than ASSERT, so the test goes on and prints
// the message returned by the call that failed.
class OrderTest : public OrderFixture {
 protected:
  // Builds an unsaved order from NewSaleOrder for the named customer, one line per (product code,
  // quantity) pair made by the fixture's Line, with the given deposit, which defaults to 0.
  SaleOrder Order(const std::string& cust, const std::vector<std::pair<std::string, double>>& lines,
                  double deposit = 0) {
    SaleOrder o = NewSaleOrder();
    o.bill.custName = cust;
    for (const auto& [code, qty] : lines) o.bill.lines.push_back(Line(o.bill, code, qty));
    o.deposit = deposit;
    return o;
  }
  // A line of 矿泉水 in boxes of 24.
  SaleDraftLine BoxLine(const SaleDraft& d, double boxes) {
    // Takes the first hit for code 6901 and makes the line in unit U2 with coefficient 24, so 2
    // boxes are stored as 48 base units (see the expectation in
    // BoxesDeliveredInPiecesCountInBoxes).
    ProdLookup found = FindProductsByCode("6901");
    SaleDraftLine l;
    std::string msg;
    EXPECT_TRUE(MakeSaleLine({found.hits[0], {"U2", "箱", 24, 40, 36}, boxes, d.custName, "", d.billDate},
                             ReadMemberDiscountRules(), l, msg))
        << msg;
    return l;
  }
  // Returns the saved order's id; on a refusal the failure is recorded and the id is r.orderId,
  // which stays 0 unless the save set it.
  int64_t SaveOrder(const SaleOrder& o) {
    OrderSaveResult r;
    EXPECT_TRUE(SaveSaleOrder(o, r)) << r.msg;
    return r.orderId;
  }
  // Reloads the order as the editor would, which fills delivered and the saved status and deposit.
  SaleOrder Loaded(int64_t id) {
    SaleOrder o;
    std::string msg;
    EXPECT_TRUE(LoadSaleOrder(id, o, msg)) << msg;
    return o;
  }
  // Delivers the open lines of the order into a sale bill, each line's quantity scaled.
  SaleSaveResult Deliver(int64_t orderId, double share = 1) {
    // Default options: every open line of the order, with no stock or product-type filter, in
    // order and line-id order.
    std::vector<OrderLineToDeliver> lines;
    std::string msg;
    EXPECT_TRUE(LinesToDeliver({orderId}, {}, lines, msg)) << msg;
    SaleDraft d;
    EXPECT_TRUE(DeliveryDraft(lines, d, msg)) << msg;
    for (SaleDraftLine& l : d.lines) {
      // The shown quantity is scaled before RecalcLine recomputes the line's amounts: share 0.5 on
      // 10 ordered gives 5.
      l.line.saleShowCount *= share;
      RecalcLine(l);
    }
    return Save(d);
  }
};

TEST_F(OrderTest, OrderWithDepositIsDeliveredInTwoHalvesAndAdvances) {
  SaleOrder o = Order("张三", {{"6901", 10}}, 5);
  o.depositAccount = "银行";
  const int64_t id = SaveOrder(o);
  ASSERT_GT(id, 0);
  // BillAmount 18 less deposit 5 gives OweAmount 13; status 1 is the kOrderDelivering a save gives
  // by default.
  EXPECT_EQ("XSDD20240305001|张三|18.0|18.0|5.0|13.0|1|10.0",
            Row("select BillCode,CompanyName,BillAmount,DiscountAmount,GetAmount,OweAmount,"
                "OrderStatus,OrderCount from T_SaleOrderMain"));
  const std::string fileKey = Str("select FileKey from T_SaleOrderMain");
  // The first line's RowID is the order's FileKey followed by "-1".
  EXPECT_EQ(fileKey + "-1", Str("select RowID from T_SaleOrderItem"));
  // The deposit is a deposit receipt of the order into the prepaid balance.
  EXPECT_EQ("17|XSDD20240305001|5.0|银行",
            Row("select a.BillType,a.BillCode,a.RecAmount,a.AccountName from T_Receipts a"));
  // The deposit receipt raises the prepaid balance from 100 to 105.
  EXPECT_DOUBLE_EQ(105, Num("select BalanceAmount from T_Customer where CustCode='C1'"));
  // One change file is owed for the order and one for the deposit receipt.
  EXPECT_EQ(1u, FilesLike("SALEORDER").size());
  EXPECT_EQ(1u, FilesLike("RECBILL").size());

  // Half of 10 delivered: 5 received on both the header and the line, and the order stays open in
  // status 1.
  ASSERT_FALSE(Deliver(id, 0.5).billCode.empty());
  EXPECT_EQ("5.0|1", Row("select RecCount,OrderStatus from T_SaleOrderMain"));
  EXPECT_EQ("5.0|1", Row("select RecCount,OrderStatus from T_SaleOrderItem"));
  // The sale line carries the order line's RowID, which is how the delivery is counted against
  // that line.
  EXPECT_EQ(fileKey + "-1", Str("select RowID from T_SaleList"));
  // The rest: the order and its last open line are delivered in full.
  ASSERT_FALSE(Deliver(id).billCode.empty());
  // The remaining 5 bring delivery to 10 of 10, and both the header and the line close themselves
  // with status 5.
  EXPECT_EQ("10.0|5", Row("select RecCount,OrderStatus from T_SaleOrderMain"));
  EXPECT_EQ("10.0|5", Row("select RecCount,OrderStatus from T_SaleOrderItem"));
  std::vector<OrderLineToDeliver> left;
  std::string msg;
  // Nothing is left to deliver, because LinesToDeliver keeps only lines where abs(OrderCount) >
  // abs(RecCount).
  ASSERT_TRUE(LinesToDeliver({id}, {}, left, msg));
  EXPECT_TRUE(left.empty());
}

TEST_F(OrderTest, BoxesDeliveredInPiecesCountInBoxes) {
  SaleOrder o = Order("张三", {});
  o.bill.lines.push_back(BoxLine(o.bill, 2));
  const int64_t id = SaveOrder(o);
  EXPECT_EQ("2.0|24.0|48.0|U2", Row("select OrderCount,Coefficient,ProdCount,ProdShowUnitCode from "
                                    "T_SaleOrderItem"));
  std::vector<OrderLineToDeliver> lines;
  std::string msg;
  ASSERT_TRUE(LinesToDeliver({id}, {}, lines, msg));
  SaleDraft d;
  ASSERT_TRUE(DeliveryDraft(lines, d, msg));
  ASSERT_EQ(1u, d.lines.size());
  // Delivered as 24 single bottles.
  SaleDraftLine& l = d.lines[0];
  // Switches the delivered line to unit U1 with coefficient 1, so that the delivery is counted in
  // base units.
  l.line.saleShowUnitCode = "U1";
  l.line.coefficient = 1;
  l.line.saleShowCount = 24;
  l.line.saleShowPrice = 2;
  RecalcLine(l);
  Save(d);
  // 24 bottles over the order line's coefficient of 24 counts as 1 box of the 2 ordered, so the
  // line stays in status 1.
  EXPECT_EQ("1.0|1", Row("select RecCount,OrderStatus from T_SaleOrderItem"));
}

TEST_F(OrderTest, ResavingReplacesLinesAndKeepsEachLinesDeliveries) {
  // Two lines, 10 water and 4 apples, with a deposit of 8.
  const int64_t id = SaveOrder(Order("张三", {{"6901", 10}, {"00007", 4}}, 8));
  const std::string key = Str("select FileKey from T_SaleOrderMain");
  Deliver(id, 0.5);  // 5 water, 2 apples
  SaleOrder o = Loaded(id);
  ASSERT_EQ(2u, o.bill.lines.size());
  // Index 1 is the apple line: half of 4 is 2.
  EXPECT_DOUBLE_EQ(2, o.delivered[1]);
  o.bill.lines.erase(o.bill.lines.begin());         // the water goes
  o.bill.lines.push_back(Line(o.bill, "6902", 1));  // a T-shirt comes
  o.bill.remark = "改过";
  OrderSaveResult r;
  // Re-saving keeps the order's id and its code.
  ASSERT_TRUE(SaveSaleOrder(o, r)) << r.msg;
  EXPECT_EQ(id, r.orderId);
  EXPECT_EQ("XSDD20240305001", r.billCode);
  // No line of the old version is left; the apples keep their RowID and their delivery, the
  // new line a number never used.
  EXPECT_EQ(key + "-2:2.0," + key + "-3:0.0",
            Str("select group_concat(RowID||':'||RecCount) from (select * from T_SaleOrderItem "
                "order by ID)"));
  // The re-save replaced the old header rather than adding a second one.
  EXPECT_EQ(1, Int("select count(1) from T_SaleOrderMain"));
  // The deposit was neither changed nor booked twice.
  EXPECT_EQ(1, Int("select count(1) from T_Receipts"));
  // Balance 100 plus the deposit of 8 gives 108.
  EXPECT_DOUBLE_EQ(108, Num("select BalanceAmount from T_Customer where CustCode='C1'"));
  // A changed deposit replaces the receipt.
  o = Loaded(id);
  // Changing the deposit from 8 to 3 replaces the receipt, so the balance becomes 100 + 3 = 103.
  o.deposit = 3;
  ASSERT_TRUE(SaveSaleOrder(o, r)) << r.msg;
  EXPECT_EQ("3.0", Str("select group_concat(RecAmount) from T_Receipts"));
  EXPECT_DOUBLE_EQ(103, Num("select BalanceAmount from T_Customer where CustCode='C1'"));
  EXPECT_EQ("3.0", Str("select GetAmount from T_SaleOrderMain"));
}

TEST_F(OrderTest, RefusalsOfTheSave) {
  // The closed order is saved first and closed before any case runs, so its reload in the table is
  // in status 5.
  SaleOrder closed = Order("张三", {{"6901", 1}});
  const int64_t closedId = SaveOrder(closed);
  CloseSaleOrders({closedId});
  struct {
    SaleOrder o;
    const char* msg;
    OrderSaveResult::Field field;
  } cases[] = {
      {Order("", {{"6901", 1}}), "请输入客户名称！", OrderSaveResult::kCustomer},
      {Order("张三", {}), "订单没有货品明细，不能保存！", OrderSaveResult::kLines},
      {Order("张三", {{"6901", 1}}, -1), "订金不能小于0！", OrderSaveResult::kDeposit},
      {Order("张三", {{"6901", 1}}, 50), "订金不能大于订单金额！", OrderSaveResult::kDeposit},
      {Loaded(closedId), "订单已关闭，不能修改！", OrderSaveResult::kNone},
  };
  // Snapshot taken after the setup; comparing it at the end shows that no refusal wrote anything.
  const std::string before = DumpDatabase(*db_);
  // Each refusal must return false with its exact text and the field the editor should focus, or
  // kNone for the closed order.
  for (auto& c : cases) {
    OrderSaveResult r;
    EXPECT_FALSE(SaveSaleOrder(c.o, r)) << c.msg;
    EXPECT_EQ(c.msg, r.msg);
    EXPECT_EQ(c.field, r.field) << c.msg;
  }
  EXPECT_EQ(before, DumpDatabase(*db_));
}

TEST_F(OrderTest, EditorRefusesDeliveringMoreThanOrdered) {
  const int64_t id = SaveOrder(Order("张三", {{"6901", 10}}));
  // 6 of 10 delivered, which leaves 4 open.
  Deliver(id, 0.6);  // 6 of 10
  std::vector<OrderLineToDeliver> lines;
  std::string msg;
  ASSERT_TRUE(LinesToDeliver({id}, {}, lines, msg));
  SaleDraft d;
  ASSERT_TRUE(DeliveryDraft(lines, d, msg));
  // 5 more than the 4 left must be refused with the line number and the remaining 4.00.
  d.lines[0].line.saleShowCount = 5;
  RecalcLine(d.lines[0]);
  SaveAnswers yes;
  yes.farDate = yes.overReceived = 1;
  yes.zeroAmount = 0;
  SaleSaveResult r;
  EXPECT_FALSE(SaveSaleDraft(d, yes, AllRights(), r));
  EXPECT_EQ("第【1】行货品[矿泉水]的发货数量超过了订单未发货数量4.00！", r.message);
  // Re-saving the first delivery with more is measured without its own earlier quantity.
  const int64_t first = Int("select SaleID from T_Sale");
  SaleDraft again;
  ASSERT_TRUE(LoadSaleDraft(first, again, msg));
  again.lines[0].line.saleShowCount = 10;
  RecalcLine(again.lines[0]);
  EXPECT_TRUE(SaveSaleDraft(again, yes, AllRights(), r)) << r.message;
  EXPECT_EQ("10.0|5", Row("select RecCount,OrderStatus from T_SaleOrderMain"));
}

TEST_F(OrderTest, CloseAndReopenKeepWhatWasDelivered) {
  const int64_t a = SaveOrder(Order("张三", {{"6901", 10}}));
  const int64_t b = SaveOrder(Order("张三", {{"00007", 2}}));
  // Order a gets 3 of 10 delivered; order b gets both of its 2 and closes itself.
  Deliver(a, 0.3);
  Deliver(b);  // b is delivered in full and closes itself
  // Of the two, only a is closed by this call; b is refused because it was already closed.
  OrderBatchOutcome out = CloseSaleOrders({a, b});
  EXPECT_EQ(1, out.done);
  EXPECT_EQ("已关闭1条订单！", out.msg);
  ASSERT_EQ(1u, out.refused.size());
  EXPECT_EQ("XSDD20240305002：订单已经关闭！", out.refused[0]);
  // Closing sets status 5 on the header and on the line.
  EXPECT_EQ("5|5", Row("select OrderStatus,(select OrderStatus from T_SaleOrderItem where "
                       "OrderID=?) from T_SaleOrderMain where OrderID=?",
                       {a, a}));
  EXPECT_EQ(1u, FilesLike("SALEORDERCLOSED").size());
  // b was delivered in full, so it is refused; a goes back to status 1 with its 3 delivered kept.
  out = ReopenSaleOrders({a, b});
  EXPECT_EQ(1, out.done);
  ASSERT_EQ(1u, out.refused.size());
  EXPECT_EQ("XSDD20240305002：订单已全部发货！", out.refused[0]);
  // Reopened with its delivery counted, not forgotten.
  EXPECT_EQ("1|3.0", Row("select OrderStatus,RecCount from T_SaleOrderMain where OrderID=?", {a}));
  EXPECT_EQ("1|3.0", Row("select OrderStatus,RecCount from T_SaleOrderItem where OrderID=?", {a}));
  std::string msg;
  // Setting the status of the order to draft also sets it on each of the order's lines.
  EXPECT_TRUE(SetSaleOrderStatus(a, kOrderDraft, msg)) << msg;
  EXPECT_EQ("订单已设为【草案】状态！", msg);
  EXPECT_EQ("0|0", Row("select OrderStatus,(select OrderStatus from T_SaleOrderItem where "
                       "OrderID=?) from T_SaleOrderMain where OrderID=?",
                       {a, a}));
  // A closed order's status cannot be set until the order is reopened.
  EXPECT_FALSE(SetSaleOrderStatus(b, kOrderDelivering, msg));
  EXPECT_EQ("订单已关闭，请先反关闭！", msg);
}

TEST_F(OrderTest, DeleteTakesTheDepositBackAndLogs) {
  const int64_t id = SaveOrder(Order("张三", {{"6901", 10}}, 5));
  // 0.2 of 10 delivers 2, which is the 2.00 the log records.
  Deliver(id, 0.2);
  const OrderBatchOutcome out = DeleteSaleOrders({id});
  EXPECT_EQ(1, out.done);
  EXPECT_EQ(0, Int("select count(1) from T_SaleOrderMain"));
  EXPECT_EQ(0, Int("select count(1) from T_SaleOrderItem"));
  EXPECT_EQ(0, Int("select count(1) from T_ReceiptsMain where BillCode='XSDD20240305001'"));
  // Deleting the order reverses the deposit receipt, so the balance goes from 105 back to 100.
  EXPECT_DOUBLE_EQ(100, Num("select BalanceAmount from T_Customer where CustCode='C1'"));
  EXPECT_EQ(1, Int("select count(1) from T_Log where OperateRemark=?",
                   {"删除订单[XSDD20240305001],订购数量[10.00],发货数量[2.00]"}));
  // The deletion is owed to the server after the order's own file.
  bool deletion = false;
  // Some owed SALEORDER file must be a deletion, which is marked by an AUD field of "D".
  for (const std::string& f : FilesLike("SALEORDER")) {
    std::ifstream in(home_ + "/CSDataUp/" + f);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value doc;
    deletion = deletion || (CJsonHelper::ParseJsonData(text, doc) && doc["AUD"].asString() == "D");
  }
  EXPECT_TRUE(deletion);
}

TEST_F(OrderTest, ADepositDrawnOnCannotBeTakenBack) {
  const int64_t id = SaveOrder(Order("张三", {{"6901", 10}}, 5));
  // A later receipt drew on the deposit.
  const int64_t deposit =
      Int("select MainBillID from T_Receipts where BillType=17 and BillCode='XSDD20240305001'");
  // Adds a receipt row that points to the deposit receipt through MainBillID, so the deposit
  // counts as drawn on.
  db_->ExecDML("insert into T_ReceiptsMain(RecCode,BillType) values('SKD-X',3)");
  db_->ExecDML(
      "insert into T_Receipts(MainBillID,RecCode,BillType,AmountType,BillCode,BalanceAmount) "
      "values(?,'SKD0',19,2,'SKD-X',-2)",
      {deposit});
  // Snapshot before the refused delete and the refused save; it is compared before the save that
  // is allowed to succeed.
  const std::string before = DumpDatabase(*db_);
  const OrderBatchOutcome out = DeleteSaleOrders({id});
  EXPECT_EQ(0, out.done);
  ASSERT_EQ(1u, out.refused.size());
  EXPECT_EQ("XSDD20240305001：订单的订金已经使用，请先删除使用记录！", out.refused[0]);
  SaleOrder o = Loaded(id);
  o.deposit = 4;
  OrderSaveResult r;
  EXPECT_FALSE(SaveSaleOrder(o, r));
  EXPECT_EQ("订单的订金已经使用，不能修改订金！", r.msg);
  // The same deposit may stay.
  o.deposit = 5;
  EXPECT_EQ(before, DumpDatabase(*db_));
  EXPECT_TRUE(SaveSaleOrder(o, r)) << r.msg;
}

TEST_F(OrderTest, DeleteBeforeADay) {
  SaleOrder old = Order("张三", {{"6901", 1}});
  // Dated a month before the cutoff, so only this order goes; 李四's order, saved with today's date,
  // is kept.
  old.bill.billDate = "2024-02-01";
  SaveOrder(old);
  SaveOrder(Order("李四", {{"6901", 1}}));
  const OrderBatchOutcome out = DeleteSaleOrdersBefore("2024-03-01");
  EXPECT_EQ(1, out.done);
  EXPECT_EQ("李四", Str("select group_concat(CompanyName) from T_SaleOrderMain"));
}

TEST_F(OrderTest, PricesRefreshFromTheLatestQuotationElseTheSalePrice) {
  SaleOffer q = NewSaleOffer(kOfferQuotation);
  q.bill.custName = "张三";
  SaleDraftLine water = Line(q.bill, "6901", 1);
  // A quotation of 1.5 at rate 1 for water is saved for 张三; the apples get no quotation.
  water.line.saleShowPrice = 1.5;
  water.line.saleDiscountRate = 1;
  RecalcLine(water);
  q.bill.lines.push_back(water);
  OfferSaveResult qr;
  ASSERT_TRUE(SaveSaleOffer(q, qr)) << qr.msg;

  SaleOrder o = Order("张三", {{"6901", 10}, {"00007", 2}}, 4);
  for (SaleDraftLine& l : o.bill.lines) {
    // Every line starts at price 9, so a refreshed price shows as a change.
    l.line.saleShowPrice = 9;
    RecalcLine(l);
  }
  const int64_t a = SaveOrder(o);
  SaleOrder other = Order("李四", {{"6901", 1}});
  other.bill.lines[0].line.saleShowPrice = 9;
  RecalcLine(other.bill.lines[0]);
  const int64_t closed = SaveOrder(other);
  CloseSaleOrders({closed});
  int calls = 0;
  // The progress callback is called once here, and its total counts both chosen ids, the closed
  // one included.
  const OrderBatchOutcome out = RefreshSaleOrderPrices({a, closed}, [&](int done, int total) {
    ++calls;
    EXPECT_EQ(2, total);
    EXPECT_LE(done, total);
  });
  EXPECT_EQ("已批量刷新 1条订单价格！", out.msg);
  EXPECT_EQ(1, calls);
  // Quoted 1.50; the apples were never quoted: their sale price 8. The member's 90% stays.
  EXPECT_EQ("1.5|1.35|13.5,8.0|7.2|14.4",
            Str("select group_concat(ProdShowPrice||'|'||round(ProdDiscountPrice,4)||'|'||"
                "ProdAmount) from (select * from T_SaleOrderItem where OrderID=? order by ID)",
                {a}));
  // 13.5 + 14.4 = 27.9 for both amounts; 27.9 less the deposit of 4 leaves 23.9 owed.
  EXPECT_EQ("27.9|27.9|23.9",
            Row("select BillAmount,DiscountAmount,OweAmount from T_SaleOrderMain where OrderID=?",
                {a}));
  // The closed order keeps its price of 9, and a refresh over it alone finds nothing to do.
  EXPECT_EQ("9.0", Str("select ProdShowPrice from T_SaleOrderItem where OrderID=?", {closed}));
  EXPECT_EQ("没有满足条件的订单需要刷新！", RefreshSaleOrderPrices({closed}).msg);
}

TEST_F(OrderTest, BatchDeliveryMakesOneBillPerCustomer) {
  const int64_t a = SaveOrder(Order("张三", {{"6901", 3}}));
  const int64_t b = SaveOrder(Order("张三", {{"00007", 1}}));
  const int64_t c = SaveOrder(Order("李四", {{"6901", 2}}));
  // A draft order, to be refused by the batch delivery.
  SaleOrder draft = Order("李四", {{"6901", 2}});
  draft.status = kOrderDraft;
  const int64_t d = SaveOrder(draft);
  // Any draft order among the chosen ones stops the whole batch before anything is written.
  EXPECT_EQ("您选择的订单有【草案】状态的，需要先提交为发货状态才能进行发货！",
            DeliverSaleOrders({a, d}, AllRights()).msg);
  // CheckDeliverable called with the order ids alone refuses orders from two customers;
  // DeliverSaleOrders passes true and allows them.
  EXPECT_EQ("系统不允许同时处理不同客户的订单，请选择同一个客户的订单！", CheckDeliverable({a, c}));
  EXPECT_EQ("", CheckDeliverable({a, b}));
  // One bill per customer: 张三's bill gets the lines of a and b, and 李四's bill gets c's one line.
  const OrderBatchOutcome out = DeliverSaleOrders({a, b, c}, AllRights());
  EXPECT_EQ("已批量发货 3条订单！", out.msg);
  EXPECT_TRUE(out.refused.empty());
  EXPECT_EQ("张三:2,李四:1",
            Str("select group_concat(CompanyName||':'||n) from (select s.CompanyName,count(l.ID) "
                "n from T_Sale s join T_SaleList l on l.SaleID=s.SaleID group by s.SaleID order "
                "by s.SaleID)"));
  // Each of the three was delivered in full and closed itself.
  EXPECT_EQ(3, Int("select count(1) from T_SaleOrderMain where OrderStatus=5"));
  EXPECT_EQ("您选择的订单有【已关闭】状态的，需要先提交为发货状态才能进行发货！", CheckDeliverable({a}));
}

TEST_F(OrderTest, ReturnOrderLinesPassTheStockRestriction) {
  // A return line of -2 water sits beside a positive T-shirt line.
  SaleOrder o = Order("张三", {{"6902", 1}, {"6901", -2}});
  const int64_t id = SaveOrder(o);
  db_->ExecDML("update T_ProdItem set CurStock=0");
  db_->ExecDML("update T_Prod set CurStock=0");
  std::vector<OrderLineToDeliver> lines;
  std::string msg;
  // With all stock at 0, onlyStocked drops the positive line but keeps the return line, which has
  // -2 left to deliver.
  ASSERT_TRUE(LinesToDeliver({id}, {.onlyStocked = true}, lines, msg));
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("矿泉水", lines[0].stored.prodName);
  EXPECT_DOUBLE_EQ(-2, lines[0].leaveCount);
}

TEST_F(OrderTest, ListFiltersPagesAndExports) {
  SaleOrder a = Order("张三", {{"6901", 1}});
  a.bill.sendAddr = "北京路1号";
  SaveOrder(a);
  SaleOrder b = Order("李四", {{"6902", 2}});
  b.bill.remark = "加急";
  SaveOrder(b);
  // User 9 becomes the operator of 李四's order, which the "only my orders" filter below relies on.
  db_->ExecDML("insert into T_User(ID,UserName) values(9,'小李')");
  db_->ExecDML("update T_SaleOrderMain set UserID=9 where CompanyName='李四'");
  OrderListFilter f;
  f.fromDate = f.toDate = "2024-03-05";
  struct {
    std::string customer, text, product;
    const char* codes;
  } cases[] = {
      {"", "", "", "XSDD20240305002,XSDD20240305001"},
      {"张", "", "", "XSDD20240305001"},
      {"", "北京", "", "XSDD20240305001"},
      {"", "加急", "", "XSDD20240305002"},
      {"", "红", "", "XSDD20240305002"},  // the T-shirt's attribute
      {"", "", "矿泉", "XSDD20240305001"},
  };
  // Each case sets one filter field and leaves the others empty; codes are listed in the order the
  // query returns them, newest first.
  for (const auto& c : cases) {
    f.customer = c.customer;
    f.text = c.text;
    f.product = c.product;
    std::vector<OrderListRow> rows;
    std::string msg;
    ASSERT_TRUE(QueryOrderList(f, 0, 100, rows, msg)) << msg;
    std::string codes;
    for (const auto& r : rows) codes += (codes.empty() ? "" : ",") + r.billCode;
    EXPECT_EQ(c.codes, codes) << c.customer << c.text << c.product;
  }
  // Only my orders: the last operator sees his own (and unassigned ones).
  CVekDataCommon::SetSysSetting(*db_, "ONLYSHOWMYCUST", "1");
  // User 9 is made the last operator, so VisibleOrderUsers limits the list to that user's orders.
  SetClientIni("SYSCONFIG", "LASTLOGINUSERID", "9");
  f = OrderListFilter();
  f.fromDate = f.toDate = "2024-03-05";
  f.users = VisibleOrderUsers();
  std::vector<OrderListRow> rows;
  std::string msg;
  ASSERT_TRUE(QueryOrderList(f, 0, 100, rows, msg));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("李四", rows[0].custName);
  OrderListTotals t;
  ASSERT_TRUE(QueryOrderListTotals(f, t, msg));
  EXPECT_EQ(1, t.orders);
  EXPECT_DOUBLE_EQ(2, t.orderCount);

  const std::string path = home_ + "/orders.xlsx";
  std::atomic<bool> cancel{false};
  int last = 0;
  // The export opens the database by its path and reports progress per row exported; the last
  // report is 1 for the single row.
  ASSERT_TRUE(ExportOrderListXlsx(db_->m_strDBPath, f, path, [&](int done, int) { last = done; },
                                  cancel, msg))
      << msg;
  EXPECT_EQ("共导出1条销售订单！", msg);
  EXPECT_EQ(1, last);
  EXPECT_TRUE(std::filesystem::exists(path));
  // With cancel already set, the export fails with its cancel message and no file is created.
  cancel = true;
  EXPECT_FALSE(ExportOrderListXlsx(db_->m_strDBPath, f, home_ + "/x.xlsx", {}, cancel, msg));
  EXPECT_EQ("已取消导出！", msg);
  EXPECT_FALSE(std::filesystem::exists(home_ + "/x.xlsx"));
}

TEST_F(OrderTest, ShortageCountsOpenOrdersAgainstStock) {
  // 150 ordered against a stock of 100 leaves 50 missing.
  SaveOrder(Order("张三", {{"6901", 150}}));  // 100 in stock
  // The closed order of 500 is left out, since only statuses 0, 1 and 3 count.
  const int64_t closed = SaveOrder(Order("李四", {{"6901", 500}}));
  CloseSaleOrders({closed});
  std::vector<OrderShortageRow> rows;
  std::string msg;
  ASSERT_TRUE(QueryOrderShortage(rows, msg)) << msg;
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("矿泉水", rows[0].prodName);
  EXPECT_DOUBLE_EQ(150, rows[0].ordered);
  EXPECT_DOUBLE_EQ(50, rows[0].missing);
}

// ---- Every writer fails whole ----

// The bill numbering reads its prefix as a scalar that swallows a failure (the code comes out
// the same), so not every fault fails a save; every failed one leaves nothing behind.
TEST_F(OrderTest, FaultSweepOfTheSaves) {
  // The first sweep faults the save of a new order that has two lines and a deposit.
  const SaleOrder fresh = Order("王五", {{"6901", 10}, {"6902", 1}}, 5);
  SweepFaults(*db_, {.action =
                         [&] {
                           OrderSaveResult r;
                           return SaveSaleOrder(fresh, r);
                         },
                     .reset = [&] { Reset(); }});
  // The second sweep works on a saved, half-delivered order whose deposit and lines both change,
  // so faults hit the path that replaces the old version and its receipt.
  const int64_t id = Int("select OrderID from T_SaleOrderMain");
  Deliver(id, 0.5);
  SaleOrder changed = Loaded(id);
  changed.deposit = 7;
  changed.bill.lines.pop_back();
  changed.bill.lines.push_back(Line(changed.bill, "00007", 2));
  SweepFaults(*db_, {.action =
                         [&] {
                           OrderSaveResult r;
                           return SaveSaleOrder(changed, r);
                         },
                     .reset = [&] { Reset(); }});
}

TEST_F(OrderTest, FaultSweepOfTheBatchActions) {
  // Order a has a deposit and a partial delivery; order b has neither.
  const int64_t a = SaveOrder(Order("张三", {{"6901", 10}}, 5));
  const int64_t b = SaveOrder(Order("李四", {{"6901", 4}}));
  Deliver(a, 0.5);
  // Each batch action counts as a success only when it handled every chosen order.
  SweepFaults(*db_, {.action = [&] { return CloseSaleOrders({a, b}).done == 2; },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action = [&] { return ReopenSaleOrders({a, b}).done == 2; },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action =
                         [&] {
                           std::string msg;
                           return SetSaleOrderStatus(b, kOrderDraft, msg);
                         },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action = [&] { return RefreshSaleOrderPrices({a, b}).done == 2; },
                     .everyFaultFails = true});
  // A successful delete removes order a, which the next run needs, hence the reset.
  SweepFaults(*db_, {.action = [&] { return DeleteSaleOrders({a}).done == 1; },
                     .reset = [&] { Reset(); },
                     .everyFaultFails = true});
}

}  // namespace

// Stock ledger, batches and costing.
#include "data/stock_ledger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/settings.h"
#include "testing/fault_sweep.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"

namespace {

// One T_ProdStock row as AllBatches reads it: NewStock is the quantity a receipt brought in,
// SendCount how much of it issues have drawn so far, and Status is 1 for a batch a stock reset has
// closed and 0 for one still open, as ResetClosesEveryBatchAndOpensOneOfTheCurrentStock expects.
struct BatchRow {
  std::string fileKey;
  double newStock = 0, sendCount = 0;
  int status = 0;
};

// One T_ProdStockPc row: the receipt row (InFileKey) an issue drew from, the quantity drawn, that
// batch's own price, and CostPrice, which the tests expect to be the average cost of the whole
// issue rather than the batch's price.
struct DrawRow {
  std::string inFileKey;
  double sendCount = 0, price = 0, costPrice = 0;
};

}  // namespace

// Each test starts from the two products seeded in SetUp. It writes movements through Move or
// calls CVekDataCommon directly, then reads the tables back through Field, RowField, Count,
// AllBatches and Draws. Database, runtime switches, client ini and log all come from VekTestHome.
class StockLedgerTest : public VekTestHome {
 protected:
  void SetUp() override {
    // The base SetUp runs first because the inserts below go through its db_.
    VekTestHome::SetUp();
    // P1 has no items; P2 has two; the card product keeps no stock.
    AddProduct("P1", {}, 0, 10, 0, 0.5);
    // P2's InPrice 20 and profit rate 0.25 give the reference price 20 × 1.25 = 25 that later
    // tests expect for P2-A, just as P1 gives 10 × 1.5 = 15.
    AddProduct("P2", {"P2-A", "P2-B"}, 0, 20, 0, 0.25);
  }

  // Inserts a product whose CostPrice starts equal to inPrice, and then one item row per entry in
  // items, each with the same prices. CurStock is left to the table's default, and typeFlag is
  // stored as given.
  void AddProduct(const std::string& id, const std::vector<std::string>& items, int typeFlag,
                  double inPrice, double wholeSale, double profitRate) {
    db_->ExecDML(
        "insert into T_Prod(ProdID,ProdCode,ProdName,TypeFlag,InPrice,WholeSalePrice,"
        "ProfitRate,CostPrice) values(?,?,?,?,?,?,?,?)",
        {id, id, "货品" + id, typeFlag, inPrice, wholeSale, profitRate, inPrice});
    // With an empty list the product has no items and moves as a whole (item key ""). A product
    // with items has to be moved by item, as RefusesProductMissingFromTheProductList shows.
    for (const std::string& item : items)
      db_->ExecDML(
          "insert into T_ProdItem(ProdID,ProdItemID,ProdItemCode,InPrice,WholeSalePrice,"
          "CostPrice) values(?,?,?,?,?,?)",
          {id, item, item, inPrice, wholeSale, inPrice});
  }

  // Writes the USEPICI system setting. With "1", issues draw from receipt batches and record
  // T_ProdStockPc rows; with "0", they cost the last purchase price instead.
  void Batches(bool on) { CVekDataCommon::SetSysSetting(*db_, "USEPICI", on ? "1" : "0"); }

  // What a caller does around ChangStock: the current stock moves first.
  bool Move(const std::string& key, const std::string& prod, const std::string& item,
            const std::string& kind, const std::string& bill, const std::string& date, double count,
            double price = 0, const std::string& warehouse = "", const std::string& batch = "",
            const std::string& rel = "", double tax = 0, double pc = 0) {
    // At the ledger's six decimals, so that stock and ledger sum compare exactly.
    db_->ExecDML("update T_Prod set CurStock=CurStock+(?) where ProdID=?", {Ledger(count), prod});
    // Only an item movement touches T_ProdItem. The product's total in T_Prod moves in either
    // case, so the product's CurStock stays the sum over its items.
    if (!item.empty())
      db_->ExecDML("update T_ProdItem set CurStock=CurStock+(?) where ProdItemID=?",
                   {Ledger(count), item});
    // The designated initializers must follow the declaration order of the argument struct; any
    // field not named keeps its default. The result is ChangStock's, so callers can ASSERT on it.
    return CVekDataCommon::ChangStock(*db_, {.fileKey = key,
                                             .prodID = prod,
                                             .prodItemID = item,
                                             .changeType = kind,
                                             .billCode = bill,
                                             .changeDate = date,
                                             .warehouse = warehouse,
                                             .relFileKey = rel,
                                             .batchFileKey = batch,
                                             .count = count,
                                             .price = price,
                                             .taxRate = tax,
                                             .pcPrice = pc});
  }

  // Returns -999 when the query yields no row. A missing row then fails an expectation of 0
  // instead of passing it by accident.
  double Field(const std::string& sql, const DbParams& params = {}) {
    CDbQuery q = db_->ExecQuery(sql, params);
    return q.eof() ? -999 : q.getFloatField(0);
  }
  // One column of the ledger row with the given FileKey, or -999 if the movement wrote no row.
  double RowField(const std::string& key, const std::string& column) {
    // column is a constant of the test
    return Field("select " + column + " from T_ProdStock where FileKey=?", {key});
  }
  // Also used to read single integer columns such as Status, not only counts.
  int Count(const std::string& sql, const DbParams& params = {}) {
    return db_->ExecForScalarInt(sql, params);
  }

  // Rows with NewStock > 0 are receipts, that is, batches. They come ordered by ChangeDate and
  // then ID, which is the order the tests expect issues to draw in. Closed batches are included;
  // callers filter Status themselves.
  std::vector<BatchRow> AllBatches(const std::string& prod, const std::string& item) {
    std::vector<BatchRow> out;
    for (CDbQuery q = db_->ExecQuery(
             "select FileKey,NewStock,SendCount,Status from T_ProdStock where ProdID=? AND "
             "ProdItemID=? AND NewStock>0 order by ChangeDate,ID",
             {prod, item});
         !q.eof(); q.nextRow())
      out.push_back(
          {q.getStringField(0), q.getFloatField(1), q.getFloatField(2), q.getIntField(3)});
    return out;
  }
  // Every draw one issue made, in the order it wrote them.
  std::vector<DrawRow> Draws(const std::string& outKey) {
    std::vector<DrawRow> out;
    for (CDbQuery q = db_->ExecQuery(
             "select InFileKey,SendCount,Price,CostPrice from T_ProdStockPc where OutFileKey=? "
             "order by ID",
             {outKey});
         !q.eof(); q.nextRow())
      out.push_back(
          {q.getStringField(0), q.getFloatField(1), q.getFloatField(2), q.getFloatField(3)});
    return out;
  }
};

// ---------------------------------------------------------------------------------------
// ChangStock: what is written and what is not

TEST_F(StockLedgerTest, WritesNothingForNoQuantityOrProductsWithoutStock) {
  // Each flag is combined with 2 (256|2 = 258, and so on). The test expects ChangStock to write no
  // ledger row for any of these product types.
  for (int flag : {256, 512, 1024, 8192, 16384})
    AddProduct("S" + std::to_string(flag), {}, flag | 2, 5, 0, 0);
  // Besides the stockless types, P1 is given counts of 0, 5e-8 and -9e-8. At the ledger's six
  // decimals these round to zero, so they must write nothing either.
  struct {
    const char* prod;
    double count;
  } cases[] = {{"P1", 0},    {"P1", 5e-8}, {"P1", -9e-8}, {"S256", 3},
               {"S512", -3}, {"S1024", 1}, {"S8192", 2},  {"S16384", -1}};
  // ChangStock is called directly, so CurStock is not touched. Each call must still report success
  // even though it writes nothing.
  for (auto& c : cases) {
    EXPECT_TRUE(CVekDataCommon::ChangStock(*db_, {.prodID = c.prod,
                                                  .changeType = "销售出货",
                                                  .billCode = "XSD1",
                                                  .changeDate = "2024-03-05",
                                                  .count = c.count,
                                                  .price = 1}))
        << c.prod << " " << c.count;
  }
  EXPECT_EQ(0, Count("select count(*) from T_ProdStock"));
}

TEST_F(StockLedgerTest, RefusesProductMissingFromTheProductList) {
  // Clears the log so that LogCount below sees only what this test produced.
  ClearLog();
  // P9 is not in T_Prod, so the call fails and writes no row.
  EXPECT_FALSE(CVekDataCommon::ChangStock(*db_, {.prodID = "P9",
                                                 .changeType = "采购进货",
                                                 .billCode = "JHD1",
                                                 .changeDate = "2024-03-05",
                                                 .remark = "备注",
                                                 .count = 3,
                                                 .price = 1}));
  // A product with items moves by item, never as a whole.
  EXPECT_FALSE(CVekDataCommon::ChangStock(*db_, {.prodID = "P2",
                                                 .changeType = "采购进货",
                                                 .billCode = "JHD1",
                                                 .changeDate = "2024-03-05",
                                                 .count = 3,
                                                 .price = 1}));
  // Neither refused call may leave a ledger row behind.
  EXPECT_EQ(0, Count("select count(*) from T_ProdStock"));
  // The message names the product, the empty item, the bill code and the remark. Exactly one line
  // with the first call's text is expected.
  EXPECT_EQ(1, LogCount("ChangStock(P9,,JHD1,备注) 保存库存变动时，货品不存在！"));
}

TEST_F(StockLedgerTest, RowCarriesTheMovement) {
  // With the mobile data switch on, every ledger row written also queues an S_DataSyncMob entry;
  // this is checked at the end of the test.
  SetRuntime("_MOBDATASTATUS", "1");
  // The change date carries a time, but the row stores only the day part, as the assertion on
  // ChangeDate shows.
  ASSERT_TRUE(
      Move("K1", "P2", "P2-A", "采购进货", "JHD001", "2024-03-01 09:30:00", 4, 12.5, "仓库A"));
  // An empty key makes ChangStock generate one. The test expects a 17-character key.
  ASSERT_TRUE(Move("", "P2", "P2-A", "销售出货", "XSD001", "2024-03-02", -1.25, 30, "仓库A"));
  // K3 has no warehouse, so its OldStock is computed apart from the 仓库A rows.
  ASSERT_TRUE(Move("K3", "P2", "P2-A", "销售出货", "XSD002", "2024-03-02", -1, 30));
  CDbQuery q = db_->ExecQuery("select * from T_ProdStock order by ID");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ("K1", q.getStringField("FileKey"));
  EXPECT_EQ("2024-03-01", q.getStringField("ChangeDate"));
  EXPECT_EQ("JHD001", q.getStringField("BillCode"));
  EXPECT_EQ("仓库A", q.getStringField("Warehouse"));
  // There are no earlier rows for P2-A in this warehouse, so the stock before the receipt is 0.
  EXPECT_DOUBLE_EQ(0, q.getFloatField("OldStock"));
  EXPECT_DOUBLE_EQ(4, q.getFloatField("NewStock"));
  // CreateDate is the time the row was written, not the movement's date and time.
  EXPECT_EQ("2024-03-05 10:15:00", q.getStringField("CreateDate"));
  q.nextRow();
  EXPECT_EQ(17u, q.getStringField("FileKey").size()) << "a fresh millisecond key";
  // NewStock holds a received quantity only. This issue keeps 0, while Count carries the -1.25 and
  // OldStock the 4 received before it.
  EXPECT_DOUBLE_EQ(4, q.getFloatField("OldStock"));
  EXPECT_DOUBLE_EQ(0, q.getFloatField("NewStock"));
  EXPECT_DOUBLE_EQ(-1.25, q.getFloatField("Count"));
  EXPECT_DOUBLE_EQ(30, q.getFloatField("Price"));
  const std::string second = q.getStringField("FileKey");
  q.nextRow();
  EXPECT_EQ("", q.getStringField("Warehouse"));
  EXPECT_DOUBLE_EQ(0, q.getFloatField("OldStock")) << "another warehouse";
  // The query is finalized before Count runs further statements on the same database.
  q.finalize();
  // Each of the three rows must have exactly one live queue entry, with its FileKey in BillCode,
  // the generated key included.
  for (const std::string key : {"K1", second.c_str(), "K3"})
    EXPECT_EQ(1, Count("select count(*) from S_DataSyncMob where DataType="
                       "'MakeMobStockChangeFile' AND BillCode=? AND bIsDel=0",
                       {key}))
        << key;
}

TEST_F(StockLedgerTest, PurchaseBatchCost) {
  // Two purchase-list rows for P1: tax 0.05 dated January and 0.13 dated February. The later-dated
  // rate is the one the tests fall back on.
  db_->ExecDML(
      "insert into T_PurchaseList(ProdCode,ProdItemID,BillDate,TaxRate) "
      "values('P1','','2024-01-01',0.05),('P1','','2024-02-01',0.13)");
  struct {
    double price, tax, pc, expected;
  } cases[] = {{10, 0, 8, 8}, {10, 0.06, 0, 10.6}, {10, 0, 0, 11.3}, {10, 0, -1, 11.3}};
  int n = 0;
  for (auto& c : cases) {
    const std::string key = "K" + std::to_string(++n);
    ASSERT_TRUE(
        Move(key, "P1", "", "采购进货", "JHD1", "2024-03-01", 2, c.price, "", "", "", c.tax, c.pc));
    // Each receipt gets its own key, so RowField reads that receipt's row alone.
    EXPECT_NEAR(c.expected, RowField(key, "PcPrice"), 1e-9) << key;
    EXPECT_DOUBLE_EQ(2, RowField(key, "NewStock"));
  }
}

TEST_F(StockLedgerTest, ReturnOpensBatchAtLastPurchaseCost) {
  // Two purchases on the same day. JHD2 has the higher bill code, so its pc of 11 is the latest
  // purchase cost.
  ASSERT_TRUE(Move("IN1", "P1", "", "采购进货", "JHD1", "2024-03-01", 5, 10, "", "", "", 0, 9));
  ASSERT_TRUE(Move("IN2", "P1", "", "采购进货", "JHD2", "2024-03-01", 5, 12, "", "", "", 0, 11));
  // A sales return opens a batch of 3. Its cost comes from the latest purchase, not from the 99
  // passed in; its Price stays the 40 given.
  ASSERT_TRUE(Move("RET", "P1", "", "销售退货", "XSD9", "2024-03-02", 3, 40, "", "", "", 0, 99));
  EXPECT_DOUBLE_EQ(3, RowField("RET", "NewStock"));
  EXPECT_DOUBLE_EQ(11, RowField("RET", "PcPrice")) << "the latest purchase by bill code";
  EXPECT_DOUBLE_EQ(40, RowField("RET", "Price"));
}

// ---------------------------------------------------------------------------------------
// Batches

TEST_F(StockLedgerTest, IssueDrawsOldestBatchesFirst) {
  // Batch tracking is on, so the issue below draws from receipt batches.
  Batches(true);
  // The later purchase has the earlier date: dates order batches, not insertion.
  ASSERT_TRUE(Move("B2", "P1", "", "采购进货", "JHD2", "2024-03-02", 10, 13));
  ASSERT_TRUE(Move("B1", "P1", "", "采购进货", "JHD1", "2024-03-01", 5, 11));
  // Trace of the issue of 8: B1 is dated first and gives all 5 units at 11, then B2 gives 3 at 13.
  ASSERT_TRUE(Move("OUT", "P1", "", "销售出货", "XSD1", "2024-03-03", -8, 50));

  const auto batches = AllBatches("P1", "");
  ASSERT_EQ(2u, batches.size());
  EXPECT_EQ("B1", batches[0].fileKey);
  EXPECT_DOUBLE_EQ(5, batches[0].sendCount);
  EXPECT_DOUBLE_EQ(3, batches[1].sendCount);
  // The issue's unit cost is (5 × 11 + 3 × 13) / 8 = 94 / 8 = 11.75.
  const double avg = (5 * 11 + 3 * 13) / 8.0;
  const auto draws = Draws("OUT");
  ASSERT_EQ(2u, draws.size());
  EXPECT_EQ("B1", draws[0].inFileKey);
  EXPECT_DOUBLE_EQ(5, draws[0].sendCount);
  EXPECT_DOUBLE_EQ(11, draws[0].price);
  EXPECT_EQ("B2", draws[1].inFileKey);
  EXPECT_DOUBLE_EQ(3, draws[1].sendCount);
  // Each draw records the issue's average cost 11.75, while Price keeps its own batch's price.
  for (const auto& d : draws) EXPECT_NEAR(avg, d.costPrice, 1e-6);
  EXPECT_NEAR(avg, RowField("OUT", "PcPrice"), 1e-6);
  EXPECT_DOUBLE_EQ(-8, RowField("OUT", "Count"));
  // What is left is all from the second batch.
  EXPECT_DOUBLE_EQ(13, Field("select CostPrice from T_Prod where ProdID='P1'"));
}

TEST_F(StockLedgerTest, IssueBeyondTheBatchesDrawsWhatTheyHold) {
  Batches(true);
  // The two batches hold 5 + 10 = 15 units in all.
  ASSERT_TRUE(Move("B1", "P1", "", "采购进货", "JHD1", "2024-03-01", 5, 10));
  ASSERT_TRUE(Move("B2", "P1", "", "采购进货", "JHD2", "2024-03-02", 10, 10));
  // Issuing 20 can draw only the 15 the batches hold. The ledger row still records the full -20.
  ASSERT_TRUE(Move("OUT", "P1", "", "销售出货", "XSD1", "2024-03-03", -20, 50));
  double drawn = 0;
  for (const auto& d : Draws("OUT")) drawn += d.sendCount;
  EXPECT_DOUBLE_EQ(15, drawn);
  EXPECT_DOUBLE_EQ(-20, RowField("OUT", "Count"));
  // Every batch is now fully drawn: SendCount equals NewStock.
  for (const auto& b : AllBatches("P1", "")) EXPECT_DOUBLE_EQ(b.newStock, b.sendCount);
  // Nothing left to draw: the next issue draws nothing and costs 0.
  ASSERT_TRUE(Move("OUT2", "P1", "", "销售出货", "XSD2", "2024-03-03", -1, 50));
  EXPECT_TRUE(Draws("OUT2").empty());
  // With no batch left to draw from, the issue records no draw and a cost of 0.
  EXPECT_DOUBLE_EQ(0, RowField("OUT2", "PcPrice"));
}

TEST_F(StockLedgerTest, NamedBatchIsTheOnlyOneDrawn) {
  Batches(true);
  AddProduct("P3", {}, 0, 1, 0, 0);
  // B1 and B2 are batches of item P2-A. B3 belongs to another product, P3.
  ASSERT_TRUE(Move("B1", "P2", "P2-A", "采购进货", "JHD1", "2024-03-01", 5, 10));
  ASSERT_TRUE(Move("B2", "P2", "P2-A", "采购进货", "JHD2", "2024-03-02", 5, 14));
  ASSERT_TRUE(Move("B3", "P3", "", "采购进货", "JHD3", "2024-03-02", 5, 99));
  // Naming B2 limits the issue of 7 to B2's 5 units. Nothing spills over into B1, so the cost is
  // B2's price of 14.
  ASSERT_TRUE(Move("OUT", "P2", "P2-A", "销售出货", "XSD1", "2024-03-03", -7, 50, "", "B2"));
  const auto draws = Draws("OUT");
  ASSERT_EQ(1u, draws.size());
  EXPECT_EQ("B2", draws[0].inFileKey);
  EXPECT_DOUBLE_EQ(5, draws[0].sendCount);
  EXPECT_DOUBLE_EQ(14, RowField("OUT", "PcPrice"));
  EXPECT_DOUBLE_EQ(0, RowField("B1", "SendCount"));
  // A batch of another product is never drawn for this one.
  ASSERT_TRUE(Move("OUT2", "P2", "P2-A", "销售出货", "XSD2", "2024-03-03", -1, 50, "", "B3"));
  EXPECT_TRUE(Draws("OUT2").empty());
  EXPECT_DOUBLE_EQ(0, RowField("B3", "SendCount"));
}

TEST_F(StockLedgerTest, TransferOutPricesItsTransferLine) {
  Batches(true);
  // One transfer line with key R1 and one with an empty key, both priced 0, so a write to either
  // one shows.
  db_->ExecDML("insert into T_ReqStoreItem(FileKey,InPrice) values('R1',0),('',0)");
  ASSERT_TRUE(Move("B1", "P1", "", "采购进货", "JHD1", "2024-03-01", 4, 10));
  ASSERT_TRUE(Move("B2", "P1", "", "采购进货", "JHD1", "2024-03-01", 4, 20));
  // Issuing 6 draws 4 at 10 from B1 and 2 at 20 from B2, so (40 + 40) / 6 = 40/3 is written to
  // line R1's InPrice.
  ASSERT_TRUE(Move("OUT", "P1", "", "调拨出库", "DBD1", "2024-03-02", -6, 0, "", "", "R1"));
  EXPECT_NEAR(40.0 / 3, Field("select InPrice from T_ReqStoreItem where FileKey='R1'"), 1e-6);
  // A transfer without a line key touches no line.
  ASSERT_TRUE(Move("OUT2", "P1", "", "调拨出库", "DBD2", "2024-03-02", -1, 0));
  EXPECT_DOUBLE_EQ(0, Field("select InPrice from T_ReqStoreItem where FileKey=''"));
}

TEST_F(StockLedgerTest, WithoutBatchTrackingIssuesCostTheLastPurchasePrice) {
  struct {
    const char* name;
    bool usePici;
    const char* negative;
  } cases[] = {{"negative stock allowed", true, "1"}, {"no batch tracking", false, ""}};
  int n = 0;
  for (auto& c : cases) {
    Batches(c.usePici);
    // The second case sets the switch to an empty string, which the test treats as "not allowed".
    SetRuntime("_NegativeStock", c.negative);
    const std::string in = "IN" + std::to_string(++n), out = "OUT" + std::to_string(n);
    // The purchase price is 11 in the first round and 12 in the second, so each issue must cost
    // the purchase just made. Stock from round one stays in place for round two.
    ASSERT_TRUE(Move(in, "P1", "", "采购进货", "JHD" + std::to_string(n), "2024-03-01", 5, 10 + n));
    ASSERT_TRUE(Move(out, "P1", "", "销售出货", "XSD1", "2024-03-02", -3, 50));
    EXPECT_TRUE(Draws(out).empty()) << c.name;
    EXPECT_DOUBLE_EQ(0, RowField(in, "SendCount")) << c.name;
    // The issue's PcPrice is the last purchase price, and no batch records a draw.
    EXPECT_DOUBLE_EQ(10 + n, RowField(out, "PcPrice")) << c.name;
    // The product's CostPrice stays at the 10 AddProduct gave it: these movements do not change
    // it.
    EXPECT_DOUBLE_EQ(10, Field("select CostPrice from T_Prod where ProdID='P1'")) << c.name;
  }
}

TEST_F(StockLedgerTest, ResetClosesEveryBatchAndOpensOneOfTheCurrentStock) {
  Batches(true);
  // Each of these kinds resets the batches. The loop runs them one by one from an empty ledger.
  for (const char* kind : {"初始库存", "自动同步", "手动调整", "库存盘盈", "库存盘亏"}) {
    SCOPED_TRACE(kind);
    // Clearing the ledger and item stock lets keys B1, B2, S1 and R be reused in every round.
    db_->ExecDML("delete from T_ProdStock");
    db_->ExecDML("update T_ProdItem set CurStock=0");
    ASSERT_TRUE(
        Move("B1", "P2", "P2-B", "采购进货", "JHD1", "2024-03-01", 5, 10, "", "", "", 0, 9));
    ASSERT_TRUE(
        Move("B2", "P2", "P2-B", "采购进货", "JHD2", "2024-03-02", 5, 12, "", "", "", 0, 11));
    // Stock before the reset is 5 + 5 - 2 = 8.
    ASSERT_TRUE(Move("S1", "P2", "P2-B", "销售出货", "XSD1", "2024-03-02", -2, 50));
    const double delta = std::string(kind) == "库存盘亏" ? -3 : 3;
    // The price and pc of 1 passed here are not used. The new batch takes price 12 and pc 11 from
    // the latest purchase, B2.
    ASSERT_TRUE(Move("R", "P2", "P2-B", kind, "", "2024-03-03", delta, 1, "", "", "", 0, 1));
    for (const auto& b : AllBatches("P2", "P2-B"))
      EXPECT_EQ(b.fileKey == "R" ? 0 : 1, b.status) << b.fileKey;
    // The reset batch holds the whole resulting stock: 8 + 3 = 11, or 8 - 3 = 5 for a loss.
    EXPECT_DOUBLE_EQ(8 + delta, RowField("R", "NewStock"));
    EXPECT_DOUBLE_EQ(delta, RowField("R", "Count"));
    EXPECT_DOUBLE_EQ(12, RowField("R", "Price"));
    EXPECT_DOUBLE_EQ(11, RowField("R", "PcPrice"));
    // A reset draws from no batch, even when it lowers the stock.
    EXPECT_TRUE(Draws("R").empty());
  }
}

// ---------------------------------------------------------------------------------------
// Look-ups

TEST_F(StockLedgerTest, OldStockCountsEarlierBillsOfTheSameKindOnly) {
  // The ledger for P1 with no item: bill code prefixes mark the kind, and the warehouses are "",
  // 仓库A and 默认仓库.
  const char* rows[][4] = {
      // bill, date, count, warehouse
      {"JHD001", "2024-03-01", "10", ""},         {"XSD001", "2024-03-01", "-1", ""},
      {"XSD003", "2024-03-01", "-2", ""},         {"TZD001", "2024-03-02", "4", ""},
      {"XSD002", "2024-03-03", "-8", ""},         {"JHD002", "2024-03-02", "20", "仓库A"},
      {"JHD003", "2024-03-02", "16", "默认仓库"}, {"XSD004", "2024-03-09", "-32", ""}};
  for (auto& r : rows)
    db_->ExecDML(
        "insert into T_ProdStock(ProdID,ProdItemID,BillCode,ChangeDate,Count,Warehouse) "
        "values('P1','',?,?,?,?)",
        {r[0], r[1], CUtil::ToDouble(r[2]), r[3]});
  struct {
    const char* warehouse;
    const char* date;
    const char* bill;
    double expected;
  } cases[] = {
      {"", "2024-03-03", "XSD002", 10 - 1 + 4 + 16},          // XSD003 and later dates left out
      {"默认仓库", "2024-03-03", "XSD002", 10 - 1 + 4 + 16},  // the same warehouse
      {"", "2024-03-03", "JHD002", 10 - 1 - 2 + 4 - 8},       // JHD003 is a later purchase
      {"", "2024-03-03", "TZD009", 10 - 1 - 2 + 4 - 8 + 16},
      {"", "2024-03-03", "XSD", 10 - 1 - 2 + 4 - 8 + 16},  // too short to be a bill code
      {"", "", "", 10 - 1 - 2 + 4 - 8 + 16 - 32},
      {"", "2024-03-01", "XSD001", 10},
      {"仓库A", "2024-03-02", "", 20},
  };
  // For JHD002 the sales rows count and JHD003 does not, giving 3. TZD009 is above TZD001, so
  // everything up to the date counts: 19. With no date or bill, every row counts: 19 - 32 = -13.
  for (auto& c : cases)
    EXPECT_DOUBLE_EQ(c.expected,
                     CVekDataCommon::GetOldStock(*db_, "P1", "", c.warehouse, c.date, c.bill))
        << c.warehouse << " " << c.date << " " << c.bill;
  // An empty product key gives 0.
  EXPECT_DOUBLE_EQ(0, CVekDataCommon::GetOldStock(*db_, "", "", "", "", ""));
  // Neither does an item with no ledger rows.
  EXPECT_DOUBLE_EQ(0, CVekDataCommon::GetOldStock(*db_, "P2", "P2-A", "", "", ""));
}

TEST_F(StockLedgerTest, PriceLookUps) {
  // P2-B gets a wholesale price of 33 and stock 7; P1 gets stock 3. These are the values the
  // look-ups below must return.
  db_->ExecDML("update T_ProdItem set CurStock=7, WholeSalePrice=33 where ProdItemID='P2-B'");
  db_->ExecDML("update T_Prod set CurStock=3 where ProdID='P1'");
  SetClientIni("SYSCONFIG", "PRICEDECIMAL", "3");
  // No purchase yet: the product's prices.
  EXPECT_DOUBLE_EQ(10, CVekDataCommon::GetLastInPrice(*db_, "P1", ""));
  EXPECT_DOUBLE_EQ(15, CVekDataCommon::GetLastInPcPrice(*db_, "P1", ""));  // 10 * (1 + 0.5)
  EXPECT_DOUBLE_EQ(25, CVekDataCommon::GetRefInPrice(*db_, "P2", "P2-A"));
  // A nonzero wholesale price is preferred to the InPrice-based reference 25.
  EXPECT_DOUBLE_EQ(33, CVekDataCommon::GetRefInPrice(*db_, "P2", "P2-B")) << "wholesale price wins";
  EXPECT_DOUBLE_EQ(0, CVekDataCommon::GetRefInPrice(*db_, "P9", ""));
  EXPECT_DOUBLE_EQ(0, CVekDataCommon::GetRefInPrice(*db_, "", ""));
  EXPECT_DOUBLE_EQ(0, CVekDataCommon::GetLastInPrice(*db_, "P9", ""));
  EXPECT_DOUBLE_EQ(3, CVekDataCommon::GetCurStock(*db_, "P1", ""));
  EXPECT_DOUBLE_EQ(7, CVekDataCommon::GetCurStock(*db_, "P2", "P2-B"));
  // The stock of a product/item pair that does not belong together is 0.
  EXPECT_DOUBLE_EQ(0, CVekDataCommon::GetCurStock(*db_, "P1", "P2-B"));
  EXPECT_DOUBLE_EQ(0, CVekDataCommon::GetCurStock(*db_, "", ""));

  // Purchases: the highest bill code counts, whatever the order of entry.
  ASSERT_TRUE(Move("", "P1", "", "采购进货", "JHD002", "2024-03-01", 1, 12, "", "", "", 0, 13));
  ASSERT_TRUE(Move("", "P1", "", "采购进货", "JHD001", "2024-03-02", 1, 11, "", "", "", 0, 12));
  // The return of 99 is not a purchase and must not count as the last purchase price.
  ASSERT_TRUE(Move("", "P1", "", "销售退货", "XSD009", "2024-03-02", 1, 99, "", "", "", 0, 99));
  EXPECT_DOUBLE_EQ(12, CVekDataCommon::GetLastInPrice(*db_, "P1", ""));
  EXPECT_DOUBLE_EQ(13, CVekDataCommon::GetLastInPcPrice(*db_, "P1", ""));

  db_->ExecDML(
      "insert into T_PurchaseList(ProdCode,ProdItemID,BillDate,TaxRate) values"
      "('P1','','2024-03-01',0.13),('P1','','2024-03-01',0.17),('P1','','2024-02-01',0.3)");
  // Two rows share the latest BillDate. The test expects 0.17, the one inserted second; 0.3 is
  // older.
  EXPECT_DOUBLE_EQ(0.17, CVekDataCommon::GetLastTaxRate(*db_, "P1", ""));
  // With no purchase-list row the tax rate is 0.
  EXPECT_DOUBLE_EQ(0, CVekDataCommon::GetLastTaxRate(*db_, "P2", "P2-A"));
}

TEST_F(StockLedgerTest, CostPreviewWalksBatchesOnlyWhenAsked) {
  Batches(true);
  // B1: 2 units at 10, pc 11. B2: 4 units at 20, pc 22, until the next line zeroes B2's batch
  // cost.
  ASSERT_TRUE(Move("B1", "P1", "", "采购进货", "JHD1", "2024-03-01", 2, 10, "", "", "", 0, 11));
  ASSERT_TRUE(Move("B2", "P1", "", "采购进货", "JHD2", "2024-03-02", 4, 20, "", "", "", 0, 22));
  db_->ExecDML("update T_ProdStock set PcPrice=0 where FileKey='B2'");
  // A snapshot of the whole database, used to prove that the preview writes nothing.
  const std::string before = DumpDatabase(*db_);
  double price = 0, pc = 0;

  // Default: the last purchase.
  ASSERT_TRUE(CVekDataCommon::GetOutCostPrice(*db_, "P1", "", -3, price, pc));
  EXPECT_DOUBLE_EQ(20, price);
  EXPECT_DOUBLE_EQ(11, pc) << "the last purchase with a batch cost";

  // Turning USELASTPICIPRICE off makes the preview walk the batches as an issue would.
  SetClientIni("SYSCONFIG", "USELASTPICIPRICE", "0");
  ASSERT_TRUE(CVekDataCommon::GetOutCostPrice(*db_, "P1", "", 3, price, pc));
  // Three units: 2 from B1 at 10 and 1 from B2 at 20, so 40/3. For pc, B2's zero batch cost is
  // replaced by the reference price 15, giving (22 + 15) / 3.
  EXPECT_NEAR((2 * 10 + 1 * 20) / 3.0, price, 1e-9);
  EXPECT_NEAR((2 * 11 + 1 * 15) / 3.0, pc, 1e-9) << "B2 costs the reference price 15";
  EXPECT_EQ(before, DumpDatabase(*db_));

  // P2-A has no batches, so its InPrice 20 and reference price 25 are returned.
  ASSERT_TRUE(CVekDataCommon::GetOutCostPrice(*db_, "P2", "P2-A", 3, price, pc));
  EXPECT_DOUBLE_EQ(20, price);
  EXPECT_DOUBLE_EQ(25, pc);

  // Once a statement fails, the preview must return false and leave price at 0.
  db_->FailStatementAfter(1);
  EXPECT_FALSE(CVekDataCommon::GetOutCostPrice(*db_, "P1", "", 3, price, pc));
  EXPECT_EQ(0, price);
}

// ---------------------------------------------------------------------------------------
// Cost history

TEST_F(StockLedgerTest, PurchaseCostIsTheMovingAverage) {
  // P2-A's ledger: 10 units on 03-01, 6 on 03-02 (the receipt being costed), and 50 on 03-09.
  db_->ExecDML(
      "insert into T_ProdStock(ProdID,ProdItemID,ChangeDate,Count) values"
      "('P2','P2-A','2024-03-01',10),('P2','P2-A','2024-03-02',6),('P2','P2-A','2024-03-09',50)");
  // The cost history holds 10 on 03-01 and a later purchase at 99 on 03-08.
  db_->ExecDML(
      "insert into T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price) values"
      "('P2','P2-A','2024-03-01','采购进货',10),('P2','P2-A','2024-03-08','采购进货',99)");
  // Stock 10 before the receipt of 6 at 14: (10*10 + 6*14) / 16.
  ASSERT_TRUE(CVekDataCommon::UpdateProdCost(*db_, "2024-03-02", "采购进货", "JHD1", "P2", "P2-A",
                                             6, 14, 1, "进货"));
  // The newest history row is the one this call wrote.
  CDbQuery q = db_->ExecQuery("select * from T_ProdCost order by ID desc limit 1");
  EXPECT_DOUBLE_EQ(11.5, q.getFloatField("Price"));
  EXPECT_DOUBLE_EQ(14, q.getFloatField("InPrice"));
  EXPECT_DOUBLE_EQ(6, q.getFloatField("ProdCount"));
  // Status 2 marks that a purchase dated later than this one (03-08) is already in the history.
  EXPECT_EQ(2, q.getIntField("Status")) << "a later purchase exists";
  EXPECT_EQ("进货", q.getStringField("Remark"));
  q.finalize();
  // The latest history row (2024-03-08) is what the item costs now.
  EXPECT_DOUBLE_EQ(99, Field("select CostPrice from T_ProdItem where ProdItemID='P2-A'"));
  EXPECT_DOUBLE_EQ(99, Field("select CostPrice from T_Prod where ProdID='P2'"));

  // Without averaging the purchase price is the cost; nothing later: Status 0.
  ASSERT_TRUE(CVekDataCommon::UpdateProdCost(*db_, "2024-03-10", "采购进货", "JHD2", "P2", "P2-A",
                                             6, 14, 0, ""));
  EXPECT_DOUBLE_EQ(14, Field("select Price from T_ProdCost order by ID desc limit 1"));
  // There is no later purchase, so Status is 0, and this row, now the latest, sets the item's cost
  // to 14.
  EXPECT_EQ(0, Count("select Status from T_ProdCost order by ID desc limit 1"));
  EXPECT_DOUBLE_EQ(14, Field("select CostPrice from T_ProdItem where ProdItemID='P2-A'"));
}

TEST_F(StockLedgerTest, DirectCostReplacesTheSameDaysRow) {
  // A direct cost set on 03-05 writes a history row.
  ASSERT_TRUE(
      CVekDataCommon::UpdateProdCost(*db_, "2024-03-05", "手动调整", "", "P1", "", 0, 7.5, 1, ""));
  // A second one on the same day for the same product replaces that row rather than adding
  // another.
  ASSERT_TRUE(
      CVekDataCommon::UpdateProdCost(*db_, "2024-03-05", "手动调整", "", "P1", "", 0, 8.25, 1, ""));
  EXPECT_EQ(1, Count("select count(*) from T_ProdCost where ProdID='P1'"));
  // Count reads the only row's Status, which must be 1.
  EXPECT_EQ(1, Count("select Status from T_ProdCost where ProdID='P1'"));
  EXPECT_DOUBLE_EQ(8.25, Field("select CostPrice from T_Prod where ProdID='P1'"));
  // An item without history keeps its cost.
  ASSERT_TRUE(CVekDataCommon::RefreshCostPrice(*db_, "P2", "P2-A"));
  EXPECT_DOUBLE_EQ(20, Field("select CostPrice from T_ProdItem where ProdItemID='P2-A'"));
}

TEST_F(StockLedgerTest, ComponentCostChangeRecomputesWhatIsBuiltFromIt) {
  AddProduct("KIT", {"KIT-1"}, 0, 0, 0, 0);
  // KIT-1 is built from 2 × P1 and 3 × P2-A.
  db_->ExecDML(
      "insert into T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount)"
      " values('KIT','KIT-1','P1','',2),('KIT','KIT-1','P2','P2-A',3)");
  // P2-A's InPrice rises to 21 while its CostPrice stays 20. This is how the test tells which
  // column each kit total uses.
  db_->ExecDML("update T_ProdItem set InPrice=21 where ProdItemID='P2-A'");

  ASSERT_TRUE(
      CVekDataCommon::UpdateProdCost(*db_, "2024-03-05", "手动调整", "", "P1", "", 0, 6, 1, ""));
  // With _COMPRODCOST off, a component's cost change leaves the kit's cost at 0.
  EXPECT_DOUBLE_EQ(0, Field("select CostPrice from T_ProdItem where ProdItemID='KIT-1'"))
      << "only with _COMPRODCOST";

  SetRuntime("_COMPRODCOST", "1");
  ASSERT_TRUE(
      CVekDataCommon::UpdateProdCost(*db_, "2024-03-05", "手动调整", "", "P1", "", 0, 7, 1, ""));
  // Kit cost = 2 × 7 (P1's new cost) + 3 × 20 (P2-A's cost) = 74.
  EXPECT_DOUBLE_EQ(2 * 7 + 3 * 20,
                   Field("select CostPrice from T_ProdItem where ProdItemID='KIT-1'"));
  // The kit's InPrice is rebuilt from the components' InPrice: 2 × 10 + 3 × 21 = 83.
  EXPECT_DOUBLE_EQ(2 * 10 + 3 * 21,
                   Field("select InPrice from T_ProdItem where ProdItemID='KIT-1'"));
  EXPECT_DOUBLE_EQ(2 * 7 + 3 * 20, Field("select CostPrice from T_Prod where ProdID='KIT'"));
  // The recomputed kit cost is also written as a history row for KIT-1.
  CDbQuery q = db_->ExecQuery("select * from T_ProdCost where ProdID='KIT'");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ("配件成本变动", q.getStringField("Remark"));
  EXPECT_EQ("KIT-1", q.getStringField("ProdItemID"));
  EXPECT_DOUBLE_EQ(74, q.getFloatField("Price"));
  q.finalize();
  // The kit's own refresh keeps the recomputed cost.
  ASSERT_TRUE(CVekDataCommon::RefreshCostPrice(*db_, "KIT", "KIT-1"));
  EXPECT_DOUBLE_EQ(74, Field("select CostPrice from T_ProdItem where ProdItemID='KIT-1'"));
}

TEST_F(StockLedgerTest, MultiUnitPricesFollowTheBasePrice) {
  // P1 has two extra units, a case of 12 and a pack of 6. P2 has one of 10, which must stay
  // untouched.
  db_->ExecDML(
      "insert into T_MultiUnit(ProdID,UnitID,ExRate) values('P1','箱',12),('P1','包',6),"
      "('P2','箱',10)");
  struct {
    const char* kind;
    const char* column;
  } cases[] = {{"零售价", "SalePrice"}, {"批发价", "WholeSalePrice"}, {"进货价", "InPrice"}};
  for (auto& c : cases) {
    // The base price 1.5 is multiplied by each unit's rate: 1.5 × 12 = 18 and 1.5 × 6 = 9. The
    // kind picks the column.
    ASSERT_TRUE(CVekDataCommon::UpdateMultiUnitPrice(*db_, c.kind, 1.5, "P1"));
    const std::string sql = std::string("select ") + c.column + " from T_MultiUnit where UnitID=?";
    EXPECT_DOUBLE_EQ(18, Field(sql + " AND ProdID='P1'", {"箱"})) << c.kind;
    EXPECT_DOUBLE_EQ(9, Field(sql + " AND ProdID='P1'", {"包"})) << c.kind;
    EXPECT_DOUBLE_EQ(0, Field(sql + " AND ProdID='P2'", {"箱"})) << c.kind;
  }
  // Any kind other than the three above is refused.
  EXPECT_FALSE(CVekDataCommon::UpdateMultiUnitPrice(*db_, "会员价", 1, "P1"));
}

TEST_F(StockLedgerTest, RecountRebuildsCurrentStockFromTheLedger) {
  // S1's TypeFlag 16 lets the recount skip it when 16 is passed as the flag argument.
  AddProduct("S1", {}, 16, 1, 0, 0);
  db_->ExecDML(
      "insert into T_ProdStock(ProdID,ProdItemID,Count,Warehouse) values"
      "('P2','P2-A',5,''),('P2','P2-A',-1.5,'仓库A'),('P2','P2-B',2,''),"
      "('P1','',4,''),('S1','',9,'')");
  // Every current stock is set to 100, so any value the recount writes shows.
  db_->ExecDML("update T_Prod set CurStock=100");
  db_->ExecDML("update T_ProdItem set CurStock=100");
  // P2 is listed twice. P2-A's rows sum across warehouses to 5 - 1.5 = 3.5. P2-B is not in the
  // item list and keeps 100, yet P2's product total sums all its rows: 5 - 1.5 + 2 = 5.5.
  ASSERT_TRUE(CVekDataCommon::RecountStock(*db_, {"P1", "P2", "S1", "P2"}, {"P2-A"}, 16));
  EXPECT_DOUBLE_EQ(3.5, Field("select CurStock from T_ProdItem where ProdItemID='P2-A'"));
  EXPECT_DOUBLE_EQ(100, Field("select CurStock from T_ProdItem where ProdItemID='P2-B'"));
  EXPECT_DOUBLE_EQ(5.5, Field("select CurStock from T_Prod where ProdID='P2'"));
  EXPECT_DOUBLE_EQ(4, Field("select CurStock from T_Prod where ProdID='P1'"));
  EXPECT_DOUBLE_EQ(100, Field("select CurStock from T_Prod where ProdID='S1'")) << "flag 16";
  // Passed without the flag, S1 is recounted from its ledger row of 9.
  ASSERT_TRUE(CVekDataCommon::RecountStock(*db_, {"S1"}, {}, 0));
  EXPECT_DOUBLE_EQ(9, Field("select CurStock from T_Prod where ProdID='S1'"));

  // Keys travel to SQLite as one JSON list: quotes, backslashes, control characters and
  // other scripts must arrive as they are.
  const std::string odd = "Q\"1\\\t货", oddItem = odd + "-A";
  // The odd key holds a quote, a backslash, a tab and a Chinese character.
  AddProduct(odd, {oddItem}, 0, 1, 0, 0);
  db_->ExecDML("insert into T_ProdStock(ProdID,ProdItemID,Count,Warehouse) values(?,?,7,'')",
               {odd, oddItem});
  // If the keys were garbled on the way to SQLite, no ledger row would match and the stock would
  // not become 7.
  ASSERT_TRUE(CVekDataCommon::RecountStock(*db_, {odd}, {oddItem}, 0));
  EXPECT_DOUBLE_EQ(7, Field("select CurStock from T_ProdItem where ProdItemID=?", {oddItem}));
  EXPECT_DOUBLE_EQ(7, Field("select CurStock from T_Prod where ProdID=?", {odd}));
}

TEST_F(StockLedgerTest, ItemFactsAgreeWithTheProductList) {
  // PK has TypeFlag 16 and is linked to the type named 套餐, so a nonempty type name is compared.
  AddProduct("PK", {}, 16, 3, 0, 0);
  db_->ExecDML("insert into T_ProdType(ProdTypeID,ProdTypeName) values(77,'套餐')");
  db_->ExecDML("update T_Prod set TypeID=77 where ProdID='PK'");
  // Every (product, item) pair the list shows, and some it does not.
  std::vector<std::pair<std::string, std::string>> keys = {
      {"P1", ""}, {"P2", "P2-A"}, {"P2", "P2-B"}, {"P2", ""}, {"P9", ""}, {"P1", "X"}, {"PK", ""}};
  for (const auto& [prod, item] : keys) {
    const CVekDataCommon::StockItemFacts f = CVekDataCommon::GetStockItemFacts(*db_, prod, item);
    CDbQuery q = db_->ExecQuery(
        "select TypeFlag,ifnull(ProdTypeName,''),CostPrice from V_PRODLISTEX where ProdID=? AND "
        "ProdItemID=?",
        {prod, item});
    // exists must be true exactly when V_PRODLISTEX has a row for the pair. Other facts are
    // compared only then.
    ASSERT_EQ(!q.eof(), f.exists) << prod << "/" << item;
    if (q.eof()) continue;
    // TypeFlag, type name (empty when the type is missing) and CostPrice must match what the view
    // shows.
    EXPECT_EQ(q.getIntField(0), f.typeFlag) << prod << "/" << item;
    EXPECT_EQ(q.getStringField(1), f.typeName) << prod << "/" << item;
    EXPECT_DOUBLE_EQ(q.getFloatField(2), f.costPrice) << prod << "/" << item;
  }
  EXPECT_EQ("套餐", CVekDataCommon::GetStockItemFacts(*db_, "PK", "").typeName);
}

// ---------------------------------------------------------------------------------------
// Invariants over random movements

class StockLedgerRandomTest : public StockLedgerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StockLedgerRandomTest, StockIsTheLedgerSumAndBatchesNeverGoNegative) {
  // false runs with batch drawing. true allows negative stock, so nothing is drawn.
  const bool negativeAllowed = GetParam();
  Batches(true);
  SetRuntime("_NegativeStock", negativeAllowed ? "1" : "");
  struct Item {
    std::string prod, item;
  };
  const std::vector<Item> items = {{"P1", ""}, {"P2", "P2-A"}, {"P2", "P2-B"}};
  const char* warehouses[] = {"", "仓库A"};
  // A fixed seed makes every run replay the same 400 movements.
  std::mt19937 rng(20240305);
  // Returns a value from 0 to n - 1.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Running stock per (item, warehouse): what OldStock must show with rising bill codes.
  std::map<std::pair<int, std::string>, double> placeStock;
  // day starts at 1. Bill numbers rise by one each step, so bill codes compare as text in step
  // order.
  int day = 1, bill = 0;

  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // About one step in ten moves to the next day, so dates never go backwards.
    if (pick(10) == 0) ++day;
    char date[32];
    // Each month is taken as 28 days: day 27 gives 2024-01-28 and day 28 gives 2024-02-01.
    std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + day / 28, 1 + day % 28);
    const int which = pick(static_cast<int>(items.size()));
    const Item& it = items[which];
    const std::string place = warehouses[pick(2)];
    // 1 to 12 units plus a quarter step, and one step in seven adds 1/3. That third has no exact
    // six-decimal form, so the tests must round as the ledger does.
    double qty = (1 + pick(12)) + pick(4) * 0.25 + (pick(7) == 0 ? 1.0 / 3 : 0);
    std::string kind, batchKey, rel;
    char code[32];
    std::snprintf(code, sizeof code, "%06d", ++bill);
    std::string billCode;
    // Of eight outcomes: two are purchases, one a return, one a stock surplus or loss, one a
    // transfer out, and three sales. Surplus and loss get no bill code.
    switch (pick(8)) {
      case 0:
      case 1:
        kind = "采购进货", billCode = std::string("JHD") + code;
        break;
      case 2:
        kind = "销售退货", billCode = std::string("XSD") + code;
        break;
      case 3:
        kind = pick(2) ? "库存盘盈" : "库存盘亏", qty = kind == "库存盘亏" ? -qty : qty;
        break;
      case 4:
        kind = "调拨出库", qty = -qty, rel = std::string("R") + code;
        // Every transfer gets its own line in T_ReqStoreItem, so its cost has somewhere to be
        // written.
        db_->ExecDML("insert into T_ReqStoreItem(FileKey) values(?)", {rel});
        break;
      default:
        kind = "销售出货", qty = -qty, billCode = std::string("XSD") + code;
        // A third of sales name a batch picked among all of the item's batches. It may already be
        // closed or fully drawn, and then nothing is available to draw.
        if (pick(3) == 0) {
          const auto open = AllBatches(it.prod, it.item);
          if (!open.empty()) batchKey = open[pick(static_cast<int>(open.size()))].fileKey;
        }
    }
    // One step in 25 moves nothing, which must write no row.
    if (pick(25) == 0) qty = 0;

    // Open batches before the movement, in drawing order.
    std::vector<BatchRow> openBefore;
    // Open means not closed by a reset and with more than a trace left to draw. The order is that
    // of AllBatches, which is the drawing order.
    for (const auto& b : AllBatches(it.prod, it.item))
      if (b.status != 1 && b.newStock - b.sendCount > 1e-9) openBefore.push_back(b);

    const std::string key = std::string("K") + code;
    {
      // Move's two stock updates and the ledger write commit together.
      DbTransaction tx(*db_);
      ASSERT_TRUE(Move(key, it.prod, it.item, kind, billCode, date, qty, 5 + pick(20), place,
                       batchKey, rel));
      tx.Commit();
    }
    if (qty == 0) {
      EXPECT_EQ(0, Count("select count(*) from T_ProdStock where FileKey=?", {key}));
      continue;
    }
    // The stock at this item and warehouse before the movement. Dates and bill codes never fall,
    // so every earlier row at this place counts toward OldStock.
    double& expectOld = placeStock[{which, place}];
    EXPECT_NEAR(expectOld, RowField(key, "OldStock"), 1e-6);
    // The running stock grows by the quantity rounded to the ledger's six decimals, so it compares
    // with OldStock within 1e-6.
    expectOld += CUtil::RoundAs(qty, 6);

    // The draw: nothing with negative stock allowed or for incoming rows; otherwise the
    // oldest open batches (or the named one) up to the quantity.
    const auto draws = Draws(key);
    // Draws happen only without negative stock, only for outgoing rows, and never for a stock
    // loss, because a reset draws nothing.
    const bool draws_expected = !negativeAllowed && qty < 0 && kind != "库存盘亏";
    if (!draws_expected) {
      EXPECT_TRUE(draws.empty()) << kind;
    } else {
      // What the issue could take: the remainder of every open batch, or only of the named batch
      // if one was given.
      double available = 0;
      for (const auto& b : openBefore)
        if (batchKey.empty() || b.fileKey == batchKey) available += b.newStock - b.sendCount;
      double drawn = 0;
      for (const auto& d : draws) drawn += d.sendCount;
      // The draw is the smaller of what is available and the rounded quantity issued. Example: 4
      // available, 6.25 issued, 4 drawn.
      EXPECT_NEAR(std::min(available, CUtil::RoundAs(-qty, 6)), drawn, 1e-6) << kind;
      if (batchKey.empty()) {
        // A prefix of the open batches, all but the last emptied.
        ASSERT_LE(draws.size(), openBefore.size());
        for (size_t i = 0; i < draws.size(); ++i) {
          EXPECT_EQ(openBefore[i].fileKey, draws[i].inFileKey);
          if (i + 1 < draws.size()) {
            EXPECT_NEAR(openBefore[i].newStock - openBefore[i].sendCount, draws[i].sendCount, 1e-6);
          }
        }
      } else {
        // A named draw may take from no other batch.
        for (const auto& d : draws) EXPECT_EQ(batchKey, d.inFileKey);
      }
    }

    // Current stock is the ledger sum, for every item and product.
    for (const Item& i : items) {
      const double sum =
          Field("select ifnull(sum(Count),0) from T_ProdStock where ProdID=? AND ProdItemID=?",
                {i.prod, i.item});
      EXPECT_NEAR(sum, CVekDataCommon::GetCurStock(*db_, i.prod, i.item), 1e-6) << i.prod << i.item;
    }
    for (const char* p : {"P1", "P2"})
      EXPECT_NEAR(Field("select ifnull(sum(Count),0) from T_ProdStock where ProdID=?", {p}),
                  CVekDataCommon::GetCurStock(*db_, p, ""), 1e-6)
          << p;
  }

  // Batches: never overdrawn, and SendCount is exactly what the draws took.
  EXPECT_EQ(0, Count("select count(*) from T_ProdStock where NewStock > 0 AND (SendCount < -1e-9 "
                     "OR SendCount > NewStock + 1e-9)"));
  // A batch's SendCount must equal the total its draws recorded, so no draw went unrecorded and no
  // count was changed without a draw.
  EXPECT_EQ(0, Count("select count(*) from T_ProdStock S where abs(SendCount - (select "
                     "ifnull(sum(P.SendCount),0) from T_ProdStockPc P where P.InFileKey=S.FileKey))"
                     " > 1e-6"));
  if (!negativeAllowed) {
    // With batches on, more than 50 draws show the sequence really exercised batch drawing.
    EXPECT_GT(Count("select count(*) from T_ProdStockPc"), 50) << "the sequence drew batches";
  }

  // The recount agrees with the stock kept move by move.
  std::map<std::string, double> kept;
  // Records the stock kept move by move, then sets every value to -1 so that the recount has to
  // write each one again.
  for (CDbQuery q = db_->ExecQuery("select ProdItemID,CurStock from T_ProdItem"); !q.eof();
       q.nextRow())
    kept[q.getStringField(0)] = q.getFloatField(1);
  db_->ExecDML("update T_ProdItem set CurStock=-1");
  db_->ExecDML("update T_Prod set CurStock=-1");
  // The recount rebuilt from the ledger must reproduce the stock kept move by move, for P2-A and
  // P2-B.
  ASSERT_TRUE(CVekDataCommon::RecountStock(*db_, {"P1", "P2"}, {"P2-A", "P2-B"}, 0));
  for (const auto& [item, stock] : kept)
    EXPECT_NEAR(stock, CVekDataCommon::GetCurStock(*db_, "P2", item), 1e-6) << item;
}

INSTANTIATE_TEST_SUITE_P(Modes, StockLedgerRandomTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           // Names the two runs after the mode under test.
                           return std::string(p.param ? "NegativeStockAllowed" : "Batches");
                         });

// ---------------------------------------------------------------------------------------
// Failure at every statement

TEST_F(StockLedgerTest, FaultAtAnyStatementLeavesTheDatabaseAsItWas) {
  Batches(true);
  SetRuntime("_MOBDATASTATUS", "1");
  db_->ExecDML("insert into T_ReqStoreItem(FileKey) values('R1')");
  // Three batches for P2-A: 2, 2 and 5 units.
  ASSERT_TRUE(Move("B1", "P2", "P2-A", "采购进货", "JHD1", "2024-03-01", 2, 10));
  ASSERT_TRUE(Move("B2", "P2", "P2-A", "采购进货", "JHD2", "2024-03-01", 2, 12));
  ASSERT_TRUE(Move("B3", "P2", "P2-A", "采购进货", "JHD3", "2024-03-02", 5, 14));
  // Issuing 5 to 仓库A draws 2 from B1, 2 from B2 and 1 from B3. It also prices line R1 and queues a
  // mobile entry, so it runs many statements.
  auto issue = [&] {
    return CVekDataCommon::ChangStock(*db_, {.fileKey = "OUT",
                                             .prodID = "P2",
                                             .prodItemID = "P2-A",
                                             .changeType = "调拨出库",
                                             .billCode = "DBD1",
                                             .changeDate = "2024-03-03",
                                             .warehouse = "仓库A",
                                             .relFileKey = "R1",
                                             .count = -5});
  };
  // Every fault fails the movement, the mobile queue's look-up included.
  const int positions =
      SweepFaults(*db_, {.action = issue, .ownsTransaction = false, .everyFaultFails = true});
  // The movement must have offered more than ten statements at which a fault could be injected.
  EXPECT_GT(positions, 10);
}

// ---------------------------------------------------------------------------------------
// Every statement by product and item is served by an index

namespace {

// SQLITE_TRACE_STMT callback: p is the prepared statement. sqlite3_sql gives its text with
// parameters unexpanded, so repeated runs of one statement give one entry. SQLite ignores the
// return value.
int CollectStatement(unsigned, void* ctx, void* p, void*) {
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
  if (sql) static_cast<std::set<std::string>*>(ctx)->insert(sql);
  return 0;
}

}  // namespace

TEST_F(StockLedgerTest, LookUpsAreServedByIndexes) {
  // Batches, component costing and the mobile queue are all switched on, so that their look-ups
  // run and get traced as well.
  Batches(true);
  SetRuntime("_COMPRODCOST", "1");
  SetRuntime("_MOBDATASTATUS", "1");
  AddProduct("KIT", {"KIT-1"}, 0, 0, 0, 0);
  db_->ExecDML(
      "insert into T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID) "
      "values('KIT','KIT-1','P2','P2-A')");
  std::set<std::string> texts;
  // Traces every statement started on the raw handle until the trace is removed below.
  sqlite3_trace_v2(db_->Db().getHandle(), SQLITE_TRACE_STMT, CollectStatement, &texts);
  ASSERT_TRUE(Move("B1", "P2", "P2-A", "采购进货", "JHD1", "2024-03-01", 5, 10));
  ASSERT_TRUE(Move("B2", "P2", "P2-A", "采购进货", "JHD2", "2024-03-01", 5, 10));
  ASSERT_TRUE(Move("O1", "P2", "P2-A", "销售出货", "XSD1", "2024-03-02", -3, 10, "仓库A"));
  // A transfer from a named batch with a relation key covers the named-draw and line-pricing
  // look-ups.
  ASSERT_TRUE(Move("O2", "P2", "P2-A", "调拨出库", "DBD1", "2024-03-02", -1, 10, "", "B2", "R"));
  ASSERT_TRUE(Move("R1", "P2", "P2-A", "库存盘盈", "", "2024-03-02", 1, 10));
  ASSERT_TRUE(Move("T1", "P1", "", "销售退货", "XSD2", "2024-03-02", 1, 10));
  // With USELASTPICIPRICE off, GetOutCostPrice walks the batches, so its batch queries are traced
  // too.
  SetClientIni("SYSCONFIG", "USELASTPICIPRICE", "0");
  double a = 0, b = 0;
  ASSERT_TRUE(CVekDataCommon::GetOutCostPrice(*db_, "P2", "P2-A", 2, a, b));
  ASSERT_TRUE(CVekDataCommon::GetOutCostPrice(*db_, "P1", "", 2, a, b));
  ASSERT_TRUE(CVekDataCommon::UpdateProdCost(*db_, "2024-03-02", "采购进货", "JHD1", "P2", "P2-A",
                                             5, 10, 1, ""));
  ASSERT_TRUE(CVekDataCommon::UpdateProdCost(*db_, "2024-03-02", "采购进货", "JHD1", "P1", "", 5,
                                             10, 1, ""));
  ASSERT_TRUE(CVekDataCommon::UpdateProdCost(*db_, "2024-03-02", "手动调整", "", "P2", "P2-A", 0,
                                             10, 1, ""));
  ASSERT_TRUE(CVekDataCommon::UpdateMultiUnitPrice(*db_, "零售价", 3, "P1"));
  ASSERT_TRUE(CVekDataCommon::RecountStock(*db_, {"P2"}, {"P2-A"}, 16));
  CVekDataCommon::GetLastTaxRate(*db_, "P2", "P2-A");
  // The trace is removed before planning, so the EXPLAIN statements below are not collected.
  sqlite3_trace_v2(db_->Db().getHandle(), 0, nullptr, nullptr);

  int checked = 0, oldStockPlans = 0;
  for (const std::string& sql : texts) {
    // Statements starting with INSERT are skipped: they look nothing up.
    if (sql.rfind("INSERT", 0) == 0 || sql.rfind("Insert", 0) == 0) continue;
    ++checked;
    // A view is evaluated as a co-routine with the conditions pushed into it; reading
    // that co-routine's rows is the only scan allowed.
    std::vector<std::string> details;
    std::set<std::string> coroutines;
    // Column 3 of an EXPLAIN QUERY PLAN row is the detail text, such as "SCAN T" or "SEARCH T
    // USING INDEX".
    SQLite::Statement plan(db_->Db(), "EXPLAIN QUERY PLAN " + sql);
    while (plan.executeStep()) {
      details.push_back(plan.getColumn(3).getString());
      // "CO-ROUTINE " is 11 characters long. What follows it is the name a later SCAN line uses
      // for that co-routine.
      if (details.back().rfind("CO-ROUTINE ", 0) == 0) coroutines.insert(details.back().substr(11));
    }
    // Walking a list of keys handed in as JSON (json_each) is no table scan either.
    for (const std::string& detail : details) {
      // "SCAN " is 5 characters long. A scan is a fault unless it reads a co-routine or json_each.
      const bool fullScan = detail.rfind("SCAN ", 0) == 0 && !coroutines.count(detail.substr(5)) &&
                            detail.rfind("SCAN json_each VIRTUAL TABLE", 0) != 0;
      EXPECT_FALSE(fullScan) << sql << "\n  " << detail;
    }
    // The stock before a movement sums an item's whole history: from the index alone.
    if (sql.find("as OldStock from T_ProdStock") != std::string::npos) {
      ++oldStockPlans;
      EXPECT_NE(std::string::npos, details.back().find("COVERING INDEX")) << details.back();
    }
  }
  // More than 20 checked statements and at least one OldStock plan show that the trace caught the
  // movements' statements.
  EXPECT_GT(checked, 20);
  EXPECT_GT(oldStockPlans, 0);
}

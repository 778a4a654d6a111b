// bench_stock: the stock ledger on a large shop, each case beside raw SQLite running the
// same statements with prepared statements on a second connection; a closing table shows
// both times and their ratio (ledger / raw).
//   bench_stock [--shop DIR] [--scale F] [--hot N] [benchmark flags]
// Without --shop a demo shop of the given scale (default 0.05) is generated; a shop given
// with --shop is copied first, so it is left as it was. One "hot" product item gets N more
// ledger rows (default 20000): GetOldStock on it shows whether an index serves the sum.
// Cases:
//   old_stock_hot / old_stock   GetOldStock of a sale line on the hot item / a random item
//   issue_fifo_x20              20 sale issues of random items drawing batches first in,
//                               first out (batch tracking on), in a rolled-back transaction
//   issue_hot_x20               the same on the hot item
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "data/db_adapter.h"
#include "data/settings.h"
#include "data/stock_ledger.h"
#include "pair_reporter.h"
#include "shop_generator.h"
#include "vekcommon/util.h"

namespace {

// Counts that main sets from the shop; they stay at least 1, since Picker::Next takes a remainder
// by them.
int g_products = 1, g_itemsPerProduct = 1;
// Second connection, opened by the shop, for the raw side and for adding hot rows; it is released
// before the adapter singleton.
std::unique_ptr<SQLite::Database> g_raw;
const std::string kHotProd = GenProdID(0);
const std::string kHotItem = GenProdItemID(0, 0);
constexpr int kIssuesPerBill = 20;

// Linear congruential generator with a fixed seed, so each case and its raw twin make a new Picker
// and visit the same items in the same order.
struct Picker {
  uint64_t state = 42;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the high bits (33 to 63) and reduces them modulo n; n must be positive.
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

struct ItemKey {
  std::string prod, item;
};
// Two draws per call, product then item index. The index range is the average item count: 1000
// items over 400 products gives 2, so only items 0 and 1 are drawn.
ItemKey RandomItem(Picker& p) {
  const int prod = p.Next(g_products);
  return {GenProdID(prod), GenProdItemID(prod, p.Next(g_itemsPerProduct))};
}

// With the binds below, rows of bills starting with XSD count only when their code sorts below the
// given bill; every other bill counts in full.
const char kOldStockSql[] =
    "select ifnull(sum(Count),0) as OldStock from T_ProdStock where ProdID=? AND "
    "ProdItemID=? AND Warehouse IN (?,?)  AND ChangeDate <=?  AND ((BillCode like ? AND "
    "BillCode < ?) OR (BillCode not like ?)) ";
// Hot rows are dated in 2023 and coded JHD… or XSD0…, so every one of them lies before kDate and
// below kBillCode, and GetOldStock sums all of them.
const char kBillCode[] = "XSD20241231001";
const char kDate[] = "2024-12-31";

// Adds rows to the hot item: purchases of 10 that later sales used up, so the item has a
// long history but, as in a real shop, few open batches.
void AddHotRows(SQLite::Database& raw, int rows) {
  // One transaction for all inserts, so 20000 rows commit once and not once per row.
  SQLite::Transaction tx(raw);
  SQLite::Statement ins(
      raw,
      "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
      "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate,Warehouse,SendCount) "
      "VALUES (?,?,?,?,?,?,0,?,?,12,12,'','',?,'',?)");
  for (int r = 0; r < rows; ++r) {
    // Even rows are purchases of +10 and odd rows are sales of −10; with 20000 rows that is 10000
    // of each.
    const bool in = r % 2 == 0;
    char key[32], day[16], bill[32];
    std::snprintf(key, sizeof key, "HOT%09d", r);
    // The month moves every 2000 rows and the day every 70 rows: r=4500 gives month 1+2=3 and day
    // 1+(64%28)=9, so 2023-03-09.
    std::snprintf(day, sizeof day, "2023-%02d-%02d", 1 + (r / 2000) % 12, 1 + (r / 70) % 28);
    std::snprintf(bill, sizeof bill, "%s%09d", in ? "JHD" : "XSD", r);
    ins.reset();
    ins.bind(1, key);
    ins.bind(2, day);
    ins.bind(3, in ? "采购进货" : "销售出货");
    ins.bind(4, bill);
    ins.bind(5, kHotProd);
    ins.bind(6, kHotItem);
    // Purchases get NewStock 10 and SendCount 10, so NewStock−SendCount is 0 and the batch query
    // skips them. That keeps few open batches.
    ins.bind(7, in ? 10.0 : 0.0);
    ins.bind(8, in ? 10.0 : -10.0);
    ins.bind(9, std::string(day) + " 10:00:00");
    ins.bind(10, in ? 10.0 : 0.0);
    ins.exec();
  }
  tx.commit();
}

// ---- GetOldStock ----

void LedgerOldStock(benchmark::State& state, bool hot) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  for (auto _ : state) {
    // The hot case asks for the same item every time; otherwise the seeded picker chooses one.
    const ItemKey k = hot ? ItemKey{kHotProd, kHotItem} : RandomItem(pick);
    benchmark::DoNotOptimize(CVekDataCommon::GetOldStock(db, k.prod, k.item, "", kDate, kBillCode));
  }
}

void RawOldStock(benchmark::State& state, bool hot) {
  // Prepared once outside the loop, so the timed work is only reset, bind and step.
  SQLite::Statement st(*g_raw, kOldStockSql);
  Picker pick;
  for (auto _ : state) {
    const ItemKey k = hot ? ItemKey{kHotProd, kHotItem} : RandomItem(pick);
    st.reset();
    st.bind(1, k.prod);
    st.bind(2, k.item);
    // The empty warehouse and 默认仓库 fill the IN list.
    st.bind(3, "");
    st.bind(4, "默认仓库");
    st.bind(5, kDate);
    st.bind(6, "XSD%");
    st.bind(7, kBillCode);
    st.bind(8, "XSD%");
    // The aggregate with ifnull always yields exactly one row, so one step suffices.
    st.executeStep();
    benchmark::DoNotOptimize(st.getColumn(0).getDouble());
  }
}

// ---- A sale issue with batch consumption ----

void LedgerIssues(benchmark::State& state, bool hot) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  // Counts issues across iterations, so each FileKey BENCHn differs from every other in the run.
  int n = 0;
  for (auto _ : state) {
    // Never committed here; the cases roll each bill of 20 issues back, so every iteration starts
    // from the same stock.
    DbTransaction tx(db);
    for (int i = 0; i < kIssuesPerBill; ++i) {
      const ItemKey k = hot ? ItemKey{kHotProd, kHotItem} : RandomItem(pick);
      const std::string key = "BENCH" + std::to_string(++n);
      if (!CVekDataCommon::ChangStock(db, {.fileKey = key,
                                           .prodID = k.prod,
                                           .prodItemID = k.item,
                                           .changeType = "销售出货",
                                           .billCode = kBillCode,
                                           .changeDate = kDate,
                                           .count = -3,
                                           .price = 25})) {
        // After SkipWithError the loop must be left, hence the return.
        state.SkipWithError("ChangStock failed");
        return;
      }
    }
  }
  // Reports the rate per issue and not per bill of 20.
  state.SetItemsProcessed(state.iterations() * kIssuesPerBill);
}

// The statements ChangStock runs for a sale issue with batch tracking (mobile queue off).
struct RawIssue {
  SQLite::Statement exists{*g_raw,
                           "SELECT count(1) FROM V_PRODLISTEX WHERE ProdID=? AND ProdItemID=? "};
  SQLite::Statement noStock{*g_raw,
                            "select count(1) from T_Prod where ProdID=? AND (TypeFlag&?)<>0 "};
  SQLite::Statement oldStock{*g_raw, kOldStockSql};
  SQLite::Statement batches{
      *g_raw,
      "select FileKey,(NewStock-SendCount) AS Stock,Price,PcPrice from T_ProdStock where "
      "ProdID=? AND ProdItemID=? AND NewStock > 0 AND (NewStock-SendCount)>0 AND Status !=1 "
      "ORDER BY ChangeDate, ID"};
  SQLite::Statement drawIns{*g_raw,
                            "INSERT INTO T_ProdStockPc(ProdID,ProdItemID,OutFileKey,InFileKey,"
                            "SendCount,Price,CreateDate) VALUES (?,?,?,?,?,?,?)"};
  SQLite::Statement sendUpd{*g_raw,
                            "Update T_ProdStock set SendCount=SendCount+(?) where FileKey=? "};
  SQLite::Statement costUpd{*g_raw, "Update T_ProdStockPc set CostPrice=? where OutFileKey=? "};
  SQLite::Statement ledgerIns{
      *g_raw,
      "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
      "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"};
  SQLite::Statement itemCost{*g_raw,
                             "Update T_ProdItem set CostPrice=? where ProdID=? AND ProdItemID=? "};

  void Run(const ItemKey& k, const std::string& key, double count, double price) {
    exists.reset();
    exists.bind(1, k.prod);
    exists.bind(2, k.item);
    exists.executeStep();
    if (exists.getColumn(0).getInt() <= 0) throw std::runtime_error("no product");
    noStock.reset();
    noStock.bind(1, k.prod);
    // If any bit of this mask is set on the product, the issue returns without touching stock.
    noStock.bind(2, 256 | 512 | 1024 | 8192 | 16384);
    noStock.executeStep();
    if (noStock.getColumn(0).getInt() > 0) return;
    oldStock.reset();
    oldStock.bind(1, k.prod);
    oldStock.bind(2, k.item);
    oldStock.bind(3, "");
    oldStock.bind(4, "默认仓库");
    oldStock.bind(5, kDate);
    oldStock.bind(6, "XSD%");
    oldStock.bind(7, kBillCode);
    oldStock.bind(8, "XSD%");
    oldStock.executeStep();
    const double old = oldStock.getColumn(0).getDouble();

    struct Take {
      std::string key;
      double count, price;
    };
    std::vector<Take> takes;
    // An issue has a negative count, so count −3 gives need 3.
    double need = -count, taken = 0, avg = 0;
    batches.reset();
    batches.bind(1, k.prod);
    batches.bind(2, k.item);
    // Draws batches in ChangeDate, ID order until the need is met or batches run out, so taken can
    // stay below need. For batches of 2 at 10 and 5 at 16 and a need of 3: take 2 (avg 10), then
    // 1, giving avg (2·10+1·16)/3 = 12.
    while (taken < need && batches.executeStep()) {
      const double take = std::min(batches.getColumn(1).getDouble(), need - taken);
      const double p = batches.getColumn(2).getDouble();
      // take is positive because the query keeps only open stock and the loop runs only while need
      // exceeds taken, so the divisor is never zero.
      avg = (taken * avg + take * p) / (taken + take);
      takes.push_back({batches.getColumn(0).getString(), take, p});
      taken += take;
    }
    // One timestamp is shared by every row this issue writes.
    const std::string now = CUtil::GetCurDateTimeString(1);
    // Each draw links the issue key to the batch key and raises that batch's SendCount, which
    // shrinks its open stock for later issues in the same transaction.
    for (const Take& t : takes) {
      drawIns.reset();
      drawIns.bind(1, k.prod);
      drawIns.bind(2, k.item);
      drawIns.bind(3, key);
      drawIns.bind(4, t.key);
      drawIns.bind(5, t.count);
      drawIns.bind(6, t.price);
      drawIns.bind(7, now);
      drawIns.exec();
      sendUpd.reset();
      sendUpd.bind(1, t.count);
      sendUpd.bind(2, t.key);
      sendUpd.exec();
    }
    // Sets the average cost on this issue's draw rows; with no draws avg stays 0 and no row
    // matches.
    costUpd.reset();
    costUpd.bind(1, avg);
    costUpd.bind(2, key);
    costUpd.exec();

    ledgerIns.reset();
    // The first six parameters are text and are bound in a loop; OldStock is the sum read before
    // the draws.
    const std::string texts[] = {key, kDate, "销售出货", kBillCode, k.prod, k.item};
    for (int i = 0; i < 6; ++i) ledgerIns.bind(i + 1, texts[i]);
    ledgerIns.bind(7, old);
    ledgerIns.bind(8, 0.0);
    ledgerIns.bind(9, count);
    ledgerIns.bind(10, price);
    ledgerIns.bind(11, avg);
    ledgerIns.bind(12, "");
    ledgerIns.bind(13, "");
    ledgerIns.bind(14, now);
    ledgerIns.exec();

    // A second pass over the batches still open after the draws gives the weighted price of the
    // remaining stock. Each s is positive, so sum+s is never zero.
    double sum = 0, cost = 0;
    batches.reset();
    batches.bind(1, k.prod);
    batches.bind(2, k.item);
    while (batches.executeStep()) {
      const double s = batches.getColumn(1).getDouble();
      cost = (sum * cost + s * batches.getColumn(2).getDouble()) / (sum + s);
      sum += s;
    }
    // With no open stock left, the item's cost price keeps its value.
    if (sum > 0) {
      itemCost.reset();
      itemCost.bind(1, cost);
      itemCost.bind(2, k.prod);
      itemCost.bind(3, k.item);
      itemCost.exec();
    }
  }
};

void RawIssues(benchmark::State& state, bool hot) {
  RawIssue raw;
  Picker pick;
  int n = 0;
  for (auto _ : state) {
    // BEGIN and ROLLBACK on the raw connection let each iteration start from the same stock as the
    // ledger side.
    g_raw->exec("BEGIN");
    for (int i = 0; i < kIssuesPerBill; ++i) {
      const ItemKey k = hot ? ItemKey{kHotProd, kHotItem} : RandomItem(pick);
      raw.Run(k, "BENCH" + std::to_string(++n), -3, 25);
    }
    g_raw->exec("ROLLBACK");
  }
  state.SetItemsProcessed(state.iterations() * kIssuesPerBill);
}

// An empty table counts as 1, so later divisions and Picker draws always get a positive n.
int CountOf(CDBAdapter& db, const char* sql) { return std::max(1, db.ExecForScalarInt(sql)); }

}  // namespace

int main(int argc, char** argv) {
  int hotRows = 20000;
  std::vector<char*> rest;
  // --hot and its value are taken out before the other flags go on. A trailing --hot with no value
  // is passed on as it is, and a non-number gives 0 added rows.
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--hot") && i + 1 < argc)
      hotRows = std::atoi(argv[++i]);
    else
      rest.push_back(argv[i]);
  }
  BenchShop shop("stock", 0.05, true);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  g_raw = shop.OpenRaw();
  // The hot rows are committed through the raw connection before the adapter opens the same file.
  AddHotRows(*g_raw, hotRows);

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  CVekDataCommon::SetSysSetting(db, "USEPICI", "1");
  g_products = CountOf(db, "SELECT count(*) FROM T_Prod");
  // Integer average: 1000 items over 400 products gives 2.
  g_itemsPerProduct = std::max(1, CountOf(db, "SELECT count(*) FROM T_ProdItem") / g_products);
  // The count includes the shop's own rows for the hot item as well as the added ones.
  std::printf("hot item %s/%s: %d ledger rows\n", kHotProd.c_str(), kHotItem.c_str(),
              db.ExecForScalarInt("select count(*) from T_ProdStock where ProdID=? AND "
                                  "ProdItemID=?",
                                  {kHotProd, kHotItem}));
  {
    // The plan is read on the raw connection, and column 3 holds the detail text. The block closes
    // the statement before the cases run.
    SQLite::Statement plan(*g_raw, std::string("EXPLAIN QUERY PLAN ") + kOldStockSql);
    while (plan.executeStep())
      std::printf("GetOldStock plan: %s\n", plan.getColumn(3).getString().c_str());
  }

  const auto us = benchmark::kMicrosecond;
  // Each case is registered as a ledger/ and a raw/ pair under the same name, which the closing
  // table compares.
  benchmark::RegisterBenchmark("ledger/old_stock_hot", LedgerOldStock, true)->Unit(us);
  benchmark::RegisterBenchmark("raw/old_stock_hot", RawOldStock, true)->Unit(us);
  benchmark::RegisterBenchmark("ledger/old_stock", LedgerOldStock, false)->Unit(us);
  benchmark::RegisterBenchmark("raw/old_stock", RawOldStock, false)->Unit(us);
  benchmark::RegisterBenchmark("ledger/issue_fifo_x20", LedgerIssues, false)->Unit(us);
  benchmark::RegisterBenchmark("raw/issue_fifo_x20", RawIssues, false)->Unit(us);
  benchmark::RegisterBenchmark("ledger/issue_hot_x20", LedgerIssues, true)->Unit(us);
  benchmark::RegisterBenchmark("raw/issue_hot_x20", RawIssues, true)->Unit(us);

  // rest serves as argc/argv for Initialize, which may take out the flags it recognises.
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("ledger", "case");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The raw connection closes before the adapter singleton is released.
  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

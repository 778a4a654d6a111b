// bench_db_adapter: typical statements of the module run through CDBAdapter and the same
// statements through raw SQLite prepared statements on a second connection to the same
// shop; a closing table shows both times and their ratio (adapter / raw).
//   bench_db_adapter [--shop DIR] [--scale F] [benchmark flags]
// Without --shop a demo shop of the given scale (default 0.05 of the full size) is
// generated in a temporary folder and removed afterwards. Write cases roll back, so a shop
// given with --shop is left as it was.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "data/bill_code.h"
#include "data/db_adapter.h"
#include "pair_reporter.h"
#include "shop_generator.h"
#include "vekcommon/util.h"

namespace {

// Filled in main; each stays at least 1 so Picker::Next is never asked for a modulo of zero.
struct Counts {
  int customers = 1, products = 1, itemsPerProduct = 1, cards = 1, sales = 1;
};
Counts g_counts;
std::unique_ptr<SQLite::Database> g_raw;

// The same pseudo-random sequence for both sides of a pair.
struct Picker {
  // A fixed seed and a new Picker in each benchmark, so the adapter and raw sides of a case draw
  // the same keys in the same order.
  uint64_t state = 42;
  int Next(int n) {
    // A 64-bit linear congruential step that wraps modulo 2^64 as unsigned arithmetic.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the upper 31 bits and reduces them modulo n, so n must be positive.
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// name goes into both benchmark names of the pair; params draws one set of bind values per
// iteration.
struct ReadCase {
  const char* name;
  const char* sql;
  std::function<DbParams(Picker&)> params;
};

// Two draws: a product, then an item index below the average number of items per product.
DbParams ItemKey(Picker& p) {
  const int prod = p.Next(g_counts.products);
  return {GenProdID(prod), GenProdItemID(prod, p.Next(g_counts.itemsPerProduct))};
}

const std::vector<ReadCase>& ReadCases() {
  // Built once on the first call and reused for registration.
  static const std::vector<ReadCase> cases = {
      {"customer_by_code", "SELECT * FROM T_Customer WHERE CustCode=?",
       [](Picker& p) -> DbParams { return {GenCustCode(p.Next(g_counts.customers))}; }},
      {"customer_by_name",
       "SELECT CustCode,CustName,Tel FROM T_Customer WHERE CustName=? AND CustType=?",
       [](Picker& p) -> DbParams {
         char name[32];
         // Index 42 gives "客户000042".
         std::snprintf(name, sizeof name, "客户%06d", p.Next(g_counts.customers));
         return {name, 1};
       }},
      {"stock_before_movement",
       "select ifnull(sum(Count),0) as OldStock from T_ProdStock where ProdID=? AND ProdItemID=? "
       "AND Warehouse=? ",
       [](Picker& p) -> DbParams {
         DbParams v = ItemKey(p);
         // The warehouse parameter is bound as empty text.
         v.push_back("");
         return v;
       }},
      {"open_batches",
       "select FileKey,(NewStock-SendCount) AS Stock,Price,PcPrice from T_ProdStock where ProdID=? "
       "AND ProdItemID=? AND NewStock > 0 AND (NewStock-SendCount)>0 AND Status !=1 ORDER BY "
       "ChangeDate, ID",
       ItemKey},
      {"product_item_view", "SELECT * FROM V_PRODLISTEX WHERE ProdID=? AND ProdItemID=?", ItemKey},
      {"card_by_number", "SELECT * FROM T_VipCard WHERE CardNo=?",
       [](Picker& p) -> DbParams { return {GenCardNo(p.Next(g_counts.cards))}; }},
      {"card_operations", "SELECT * FROM T_VipCardOptList WHERE CardID=? ORDER BY OptDate",
       [](Picker& p) -> DbParams { return {GenCardID(p.Next(g_counts.cards))}; }},
      {"sale_lines", "SELECT * FROM T_SaleList WHERE SaleBillCode=?",
       [](Picker& p) -> DbParams { return {GenSaleCode(p.Next(g_counts.sales))}; }},
      {"receipts_of_bill", "SELECT * FROM T_Receipts WHERE BillCode=? AND BillType=?",
       [](Picker& p) -> DbParams {
         return {GenSaleCode(p.Next(g_counts.sales)), 0};
       }},
      {"customer_owed", "SELECT ifnull(sum(OweAmount),0) FROM T_Sale WHERE CompanyCode=?",
       [](Picker& p) -> DbParams { return {GenCustCode(p.Next(g_counts.customers))}; }},
  };
  return cases;
}

// SQLite parameters are numbered from 1.
void BindRaw(SQLite::Statement& st, const DbParams& params) {
  for (size_t i = 0; i < params.size(); ++i) params[i].BindTo(st, static_cast<int>(i) + 1);
}

// Both sides read every field of every row as text, as the windows do.
void AdapterRead(benchmark::State& state, const ReadCase& c) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  size_t bytes = 0;
  for (auto _ : state) {
    // Each iteration runs a new query and reads it to the end.
    for (CDbQuery q = db.ExecQuery(c.sql, c.params(pick)); !q.eof(); q.nextRow())
      for (int i = 0; i < q.numFields(); ++i) bytes += q.getStringField(i).size();
  }
  benchmark::DoNotOptimize(bytes);
}

void RawRead(benchmark::State& state, const ReadCase& c) {
  // Prepared once; each iteration resets it and binds new values.
  SQLite::Statement st(*g_raw, c.sql);
  Picker pick;
  size_t bytes = 0;
  for (auto _ : state) {
    st.reset();
    BindRaw(st, c.params(pick));
    while (st.executeStep())
      for (int i = 0; i < st.getColumnCount(); ++i) bytes += st.getColumn(i).getString().size();
  }
  benchmark::DoNotOptimize(bytes);
}

const char kLedgerInsert[] =
    "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,OldStock,"
    "NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate,Warehouse) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// n becomes FileKey "BENCH0".."BENCH99". The same keys recur every iteration, and each bill's rows
// are rolled back.
DbParams LedgerRow(Picker& p, int n) {
  const int prod = p.Next(g_counts.products);
  return {"BENCH" + std::to_string(n),
          "2024-03-05 10:15:00",
          "销售出货",
          "XSJS20240305001",
          GenProdID(prod),
          GenProdItemID(prod, 0),
          Ledger(10),
          Ledger(0),
          Ledger(-1),
          Ledger(12.5),
          Ledger(7.25),
          "",
          "",
          "2024-03-05 10:15:00",
          ""};
}

// One bill's worth of ledger rows in a transaction that is rolled back.
constexpr int kRowsPerBill = 100;

void AdapterWrite(benchmark::State& state) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  for (auto _ : state) {
    // The transaction leaves scope at the end of each iteration without a commit call.
    DbTransaction tx(db);
    for (int i = 0; i < kRowsPerBill; ++i) db.ExecDML(kLedgerInsert, LedgerRow(pick, i));
  }
  // Reports rows per second (100 per iteration), beside the time per bill.
  state.SetItemsProcessed(state.iterations() * kRowsPerBill);
}

void RawWrite(benchmark::State& state) {
  SQLite::Statement st(*g_raw, kLedgerInsert);
  Picker pick;
  for (auto _ : state) {
    g_raw->exec("BEGIN");
    for (int i = 0; i < kRowsPerBill; ++i) {
      st.reset();
      BindRaw(st, LedgerRow(pick, i));
      st.exec();
    }
    g_raw->exec("ROLLBACK");
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerBill);
}

// A bill-code proposal: the adapter's operation against the statements it runs.
// The day of the last generated bill has a counter row, so a proposal writes nothing.
std::string BillDay() { return GenSaleDate(g_counts.sales - 1); }

void AdapterBillCode(benchmark::State& state) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  const std::string day = BillDay();
  for (auto _ : state) benchmark::DoNotOptimize(CVekDataCommon::GetNewBillCode(db, 20, day, 0));
}

void RawBillCode(benchmark::State& state) {
  SQLite::Statement counter(*g_raw,
                            " SELECT * FROM T_BillCode WHERE BillType=? AND YearMonth=?  ORDER BY "
                            "LastNO DESC LIMIT 1;");
  SQLite::Statement used(*g_raw, "select count(1) from T_Sale where BillCode = ?;");
  std::string period = BillDay();
  // Drops the dashes: "2024-03-05" becomes "20240305".
  period.erase(std::remove(period.begin(), period.end(), '-'), period.end());
  for (auto _ : state) {
    counter.reset();
    counter.bind(1, "XSJS");
    counter.bind(2, period);
    // With no counter row, the number starts at 1 and the prefix is XSJS.
    int number = 1;
    std::string front = "XSJS";
    if (counter.executeStep()) {
      number = counter.getColumn("LastNO").getInt();
      front = counter.getColumn("PreCode").getString();
    }
    char code[64];
    // For example "XSJS" + "20240305" + "007" makes "XSJS20240305007"; a number wider than three
    // digits is not cut off.
    std::snprintf(code, sizeof code, "%s%s%03d", front.c_str(), period.c_str(), number);
    used.reset();
    used.bind(1, code);
    // Counts the sales that already use the proposed code.
    used.executeStep();
    benchmark::DoNotOptimize(used.getColumn(0).getInt());
  }
}

// Clamps at 1, because the counts feed Picker::Next as moduli.
int CountOf(CDBAdapter& db, const char* sql) { return std::max(1, db.ExecForScalarInt(sql)); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest(argv, argv + argc);
  // Default scale 0.05 when neither --shop nor --scale is given.
  BenchShop shop("bench", 0.05, false);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  g_raw = shop.OpenRaw();
  g_counts.customers = CountOf(db, "SELECT count(*) FROM T_Customer WHERE CustCode LIKE 'C%'");
  g_counts.products = CountOf(db, "SELECT count(*) FROM T_Prod");
  // The integer average of items per product, clamped to at least 1.
  g_counts.itemsPerProduct =
      std::max(1, CountOf(db, "SELECT count(*) FROM T_ProdItem") / g_counts.products);
  g_counts.cards = CountOf(db, "SELECT count(*) FROM T_VipCard");
  g_counts.sales = CountOf(db, "SELECT count(*) FROM T_Sale");

  // Each read case is registered twice, adapter then raw, with the same SQL and key draws.
  for (const auto& c : ReadCases()) {
    benchmark::RegisterBenchmark((std::string("adapter/") + c.name).c_str(), AdapterRead, c)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("raw/") + c.name).c_str(), RawRead, c)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("adapter/ledger_insert_x100", AdapterWrite)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("raw/ledger_insert_x100", RawWrite)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("adapter/new_bill_code", AdapterBillCode)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("raw/new_bill_code", RawBillCode)->Unit(benchmark::kMicrosecond);

  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("adapter", "statement");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

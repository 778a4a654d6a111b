// bench_sale_editor: what a shop assistant waits for in the sale windows, on the large shop.
//   ours/scan_line         a scanned item code: the look-up (FindProductsByCode), the
//                          customer price rule (MakeSaleLine) and the bill's totals
//                          (wipe-to-zero and ComputeTotals) of a bill of 20 lines
//   ours/open_200_lines    opening a saved bill of 200 lines in the editor (LoadSaleDraft)
//   ours/list_first_page   the sale list's first page over every bill (QuerySaleList)
//   ours/list_month_totals the list footer of one month (QuerySaleListTotals)
// each beside the same reads through raw SQLite prepared statements on a second connection.
//   bench_sale_editor [--shop DIR] [--scale F] [benchmark flags]
// Without --shop a shop of the given scale (default 1: 200,000 sale bills) is generated in a
// temporary folder. The 200-line bill is saved through the editor's save at the start and
// deleted at the end, so a shop given with --shop is left as it was.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "data/db_adapter.h"
#include "pair_reporter.h"
#include "sales/price_rule.h"
#include "sales/product_lookup.h"
#include "sales/sale_editor_actions.h"
#include "sales/sale_list.h"
#include "sales/wipe_zero.h"
#include "shop_generator.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

// Count of T_Prod rows, never below 1, so Picker::Next is never asked for a modulus of zero; main
// sets it before any bill is built or any case runs.
int g_products = 1;
// SaleID of the 200-line bill that main saves before the runs; both open cases read it, and main
// deletes that bill once the runs are over.
int64_t g_bill = 0;
// A second connection on the same shop file, used only by the raw cases; main resets it before
// releasing the adapter.
std::unique_ptr<SQLite::Database> g_raw;

// A 64-bit linear congruential sequence seeded with 7, so every newly made Picker draws the same
// numbers in the same order. Next keeps the bits above bit 32 (state >> 33) and takes them modulo
// n, giving a value in [0, n); n must be positive.
struct Picker {
  uint64_t state = 7;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// The code on an item's label in the generated shop ("SP000042-1").
std::string ItemCode(int p, int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "SP%06d-%d", p, k);
  return buf;
}

// Builds a draft for one fixed customer from up to `lines` scanned codes: line i scans item
// variant i % 2 of a random product. A code with no hit, or a line MakeSaleLine refuses, is
// dropped and not retried, so the draft can hold fewer lines than asked; main insists on exactly
// 200.
SaleDraft BillOf(int lines, Picker& pick) {
  SaleDraft d = NewSaleDraft();
  d.custName = "客户000002";
  const MemberDiscountRules rules = ReadMemberDiscountRules();
  for (int i = 0; i < lines; ++i) {
    const ProdLookup found = FindProductsByCode(ItemCode(pick.Next(g_products), i % 2));
    if (found.hits.empty()) continue;
    SaleDraftLine l;
    std::string msg;
    // The quantity cycles with i: i = 0 gives 1, i = 1 gives 2, i = 2 gives 3, i = 3 gives 1
    // again. The refusal message is discarded.
    if (MakeSaleLine({found.hits[0], {}, 1.0 + i % 3, d.custName, "", d.billDate}, rules, l, msg))
      d.lines.push_back(l);
  }
  return d;
}

// The 20-line bill is built once, before timing starts. Each iteration scans one random code,
// prices it, appends it, totals the 21 lines and then pops it, so every iteration starts from the
// same 20 lines. The picker continues from where BillOf left it.
void OursScanLine(benchmark::State& state) {
  Picker pick;
  SaleDraft d = BillOf(20, pick);
  const MemberDiscountRules rules = ReadMemberDiscountRules();
  for (auto _ : state) {
    const ProdLookup found = FindProductsByCode(ItemCode(pick.Next(g_products), pick.Next(2)));
    // Only exactly one hit is accepted; no hit or several hits end the case with an error.
    if (found.hits.size() != 1) {
      state.SkipWithError("look-up failed");
      return;
    }
    SaleDraftLine l;
    std::string msg;
    if (!MakeSaleLine({found.hits[0], {}, 1, d.custName, "", d.billDate}, rules, l, msg)) {
      state.SkipWithError(msg.c_str());
      return;
    }
    d.lines.push_back(l);
    // DoNotOptimize keeps the totals from being discarded as unused.
    benchmark::DoNotOptimize(ComputeTotals(d, WipeToZero(SumLineAmounts(d))));
    d.lines.pop_back();
  }
}

// The same reads: the item by its code, its facts, the customer's price set and row, the
// member type, the batches for the cost.
void RawScanLine(benchmark::State& state) {
  // All statements are prepared once, before the loop, so the timed work is only reset, bind and
  // step.
  SQLite::Statement item(*g_raw, "select ProdID,ProdItemID from T_ProdItem where ProdItemCode=?");
  SQLite::Statement facts(*g_raw,
                          "select p.ProdName,p.UnitID,i.SalePrice,i.WholeSalePrice,p.TypeFlag,"
                          "(select t.ProdTypeName from T_ProdType t where t.ProdTypeID=p.TypeID) "
                          "from T_Prod p join T_ProdItem i on i.ProdID=p.ProdID and "
                          "i.ProdItemID=? where p.ProdID=?");
  SQLite::Statement priceSet(*g_raw,
                             "select CompanySaleType,PriceSet,DiscountRate from T_CustomerPriceSet "
                             "where CompanyName=? and CompanyType=1");
  SQLite::Statement cust(*g_raw,
                         "select CustCode,VipTypeName from T_Customer where CustName=? and "
                         "CustType=1");
  SQLite::Statement level(*g_raw, "select Discount from T_VipLevelSet where LevelName=?");
  SQLite::Statement batches(*g_raw,
                            "select NewStock-SendCount,Price from T_ProdStock where ProdID=? and "
                            "ProdItemID=? and NewStock>0 and (NewStock-SendCount)>0 and Status!=1");
  Picker pick;
  double sum = 0;
  for (auto _ : state) {
    item.reset();
    item.bind(1, ItemCode(pick.Next(g_products), pick.Next(2)));
    if (!item.executeStep()) {
      state.SkipWithError("look-up failed");
      return;
    }
    // The ids are read as text because they are bound again as text into facts and batches.
    const std::string prod = item.getColumn(0).getString(), it = item.getColumn(1).getString();
    facts.reset();
    facts.bind(1, it);
    facts.bind(2, prod);
    // sum only collects what was read, so the reads cannot be skipped; for the price set it merely
    // counts rows.
    if (facts.executeStep()) sum += facts.getColumn(2).getDouble();
    priceSet.reset();
    priceSet.bind(1, "客户000002");
    while (priceSet.executeStep()) sum += 1;
    cust.reset();
    cust.bind(1, "客户000002");
    std::string type;
    // When no customer row is found, type stays empty and the level look-up is still run with it.
    if (cust.executeStep()) type = cust.getColumn(1).getString();
    level.reset();
    level.bind(1, type);
    while (level.executeStep()) sum += level.getColumn(0).getDouble();
    batches.reset();
    batches.bind(1, prod);
    batches.bind(2, it);
    while (batches.executeStep()) sum += batches.getColumn(1).getDouble();
  }
  benchmark::DoNotOptimize(sum);
}

// A load that fails or yields other than 200 lines ends the case, which guards against timing a
// bill that is not the one saved in main.
void OursOpenBill(benchmark::State& state) {
  for (auto _ : state) {
    SaleDraft d;
    std::string msg;
    if (!LoadSaleDraft(g_bill, d, msg) || d.lines.size() != 200) {
      state.SkipWithError("load failed");
      return;
    }
    benchmark::DoNotOptimize(d);
  }
}

// Reads the header, then the lines joined to their product and item codes, then both extension
// tables. The extension tables are keyed by the bill code taken from the header row, not by the
// SaleID.
void RawOpenBill(benchmark::State& state) {
  SQLite::Statement head(*g_raw, "select * from T_Sale where SaleID=?");
  SQLite::Statement lines(*g_raw,
                          "select l.*,p.ProdCode,i.ProdItemCode from T_SaleList l left join T_Prod "
                          "p on p.ProdID=l.SaleCode left join T_ProdItem i on "
                          "i.ProdItemID=l.SaleItemID where l.SaleID=? order by l.ID");
  SQLite::Statement ext(*g_raw, "select * from T_BillListExtend where BillID=?");
  SQLite::Statement bill(*g_raw, "select * from T_BillExtend where BillID=?");
  size_t bytes = 0;
  for (auto _ : state) {
    head.reset();
    head.bind(1, static_cast<int64_t>(g_bill));
    std::string code;
    if (head.executeStep()) code = head.getColumn("BillCode").getString();
    for (SQLite::Statement* s : {&lines}) {
      s->reset();
      s->bind(1, static_cast<int64_t>(g_bill));
      while (s->executeStep())
        for (int c = 0; c < s->getColumnCount(); ++c) bytes += s->getColumn(c).getString().size();
    }
    for (SQLite::Statement* s : {&ext, &bill}) {
      s->reset();
      s->bind(1, code);
      while (s->executeStep())
        for (int c = 0; c < s->getColumnCount(); ++c) bytes += s->getColumn(c).getString().size();
    }
  }
  benchmark::DoNotOptimize(bytes);
}

// AllBills spans every plausible bill date and OneMonth covers June 2024. The raw cases bind the
// end date with " 23:59:59", so a BillDate carrying a time on the last day still compares as less
// than or equal to it.
SaleListFilter AllBills() { return {.fromDate = "2000-01-01", .toDate = "2099-12-31"}; }
SaleListFilter OneMonth() { return {.fromDate = "2024-06-01", .toDate = "2024-06-30"}; }

void OursFirstPage(benchmark::State& state) {
  // The rows vector is reused across iterations. Fewer than 100 rows counts as a failure, so the
  // shop must hold at least 100 bills.
  std::vector<SaleListRow> rows;
  for (auto _ : state) {
    std::string msg;
    if (!QuerySaleList(AllBills(), 0, 100, rows, msg) || rows.size() != 100) {
      state.SkipWithError("list failed");
      return;
    }
  }
}

void RawFirstPage(benchmark::State& state) {
  // Newest bills first, with a per-bill subquery for the line quantity, limited to the first 100
  // rows.
  SQLite::Statement q(*g_raw,
                      "select s.SaleID,s.BillCode,s.BillDate,s.CompanyName,s.EmpName,s.BizStatus,"
                      "s.UserName,s.Remark,s.BillType,s.Copies,(select ifnull(sum(l.SaleCount),0) "
                      "from T_SaleList l where l.SaleID=s.SaleID),s.BillAmount,s.DiscountAmount*"
                      "s.Copies,s.GetAmount+s.RecBillGetAmount,s.OweAmount from T_Sale s where "
                      "s.IsSystem=0 and s.BillDate>=? and s.BillDate<=? order by s.BillDate desc,"
                      "s.SaleID desc limit 100");
  size_t bytes = 0;
  for (auto _ : state) {
    q.reset();
    q.bind(1, "2000-01-01");
    q.bind(2, "2099-12-31 23:59:59");
    while (q.executeStep())
      for (int c = 0; c < q.getColumnCount(); ++c) bytes += q.getColumn(c).getString().size();
  }
  benchmark::DoNotOptimize(bytes);
}

void OursMonthTotals(benchmark::State& state) {
  // t keeps the totals of the last iteration, and its bill count is reported as the "bills"
  // counter after the loop.
  SaleListTotals t;
  for (auto _ : state) {
    std::string msg;
    if (!QuerySaleListTotals(OneMonth(), t, msg)) {
      state.SkipWithError("totals failed");
      return;
    }
  }
  state.counters["bills"] = static_cast<double>(t.bills);
}

void RawMonthTotals(benchmark::State& state) {
  // Two reads: the header sums, and the line quantity through a join to T_SaleList. Only the first
  // column of each result is added to sum.
  SQLite::Statement sums(*g_raw,
                         "select count(1),sum(s.DiscountAmount*s.Copies),sum(s.GetAmount+"
                         "s.RecBillGetAmount),sum(s.OweAmount) from T_Sale s where s.IsSystem=0 "
                         "and s.BillDate>=? and s.BillDate<=?");
  SQLite::Statement qty(*g_raw,
                        "select sum(l.SaleCount) from T_Sale s join T_SaleList l on "
                        "l.SaleID=s.SaleID where s.IsSystem=0 and s.BillDate>=? and s.BillDate<=?");
  double sum = 0;
  for (auto _ : state) {
    for (SQLite::Statement* s : {&sums, &qty}) {
      s->reset();
      s->bind(1, "2024-06-01");
      s->bind(2, "2024-06-30 23:59:59");
      if (s->executeStep()) sum += s->getColumn(0).getDouble();
    }
  }
  benchmark::DoNotOptimize(sum);
}

}  // namespace

int main(int argc, char** argv) {
  // rest starts as the whole of argv, program name included, because benchmark::Initialize expects
  // an argv[0].
  std::vector<char*> rest(argv, argv + argc);
  BenchShop shop("saleeditor", 1.0, false);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  // The host's defaults: negative stock allowed, a main shop writing change files.
  CUtil::CreateMemoryMapping("_NegativeStock", "1");
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  CUtil::CreateMemoryMapping("_CURUSERID", "1");
  CUtil::CreateMemoryMapping("ISMYSQLSERVER", "1");
  CUtil::CreateMemoryMapping("MACHNO", "001");

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  g_raw = shop.OpenRaw();
  // At least 1, for the same reason as the initial value of g_products.
  g_products = std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_Prod"));
  std::printf("%d products, %d sale bills\n", g_products,
              db.ExecForScalarInt("SELECT count(*) FROM T_Sale"));

  // A fresh Picker, so a given shop gets the same 200-line bill on every run.
  Picker pick;
  SaleDraft big = BillOf(200, pick);
  SaveAnswers yes;
  yes.farDate = yes.overReceived = 1;
  yes.zeroAmount = 0;
  SaleSaveResult saved;
  // Saving is refused if any scan was dropped, leaving fewer than 200 lines; the rights check
  // grants every right.
  if (big.lines.size() != 200 ||
      !SaveSaleDraft(big, yes, [](const std::string&) { return true; }, saved)) {
    std::fprintf(stderr, "the 200-line bill could not be saved: %s\n", saved.message.c_str());
    return 1;
  }
  g_bill = saved.saleId;

  // Each piece of work is registered as an ours/ case and a raw/ case sharing the same name after
  // the slash.
  benchmark::RegisterBenchmark("ours/scan_line", OursScanLine)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("raw/scan_line", RawScanLine)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ours/open_200_lines", OursOpenBill)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/open_200_lines", RawOpenBill)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ours/list_first_page", OursFirstPage)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/list_first_page", RawFirstPage)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ours/list_month_totals", OursMonthTotals)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/list_month_totals", RawMonthTotals)
      ->Unit(benchmark::kMillisecond);

  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("ours", "work", true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Deleting the bill saved at the start leaves a shop given with --shop holding the bills it had
  // before. A failed delete is only printed, and the exit code is still 0.
  const BatchOutcome removed = DeleteSaleBills({g_bill});
  if (removed.done != 1) std::fprintf(stderr, "the 200-line bill could not be deleted\n");
  // The raw connection is closed before the adapter's instance is released.
  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

// bench_ledger_check: the ledger self-check on a large shop, as a user waits for it in the
// 账目自检 window or from `vekclient --check`: every stored figure recomputed from its ledger
// (SQL aggregates over the whole shop) on a read-only connection of its own, its differences
// listed. Goal: the whole check within 10 s on the shop vek_gen_shop makes at scale 1.
//   bench_ledger_check [--shop DIR] [--scale F] [benchmark flags]
// Without --shop a demo shop of the given scale (default 0.05) is generated. The shop is only
// read, so a given one is used in place. Each iteration reports the differences it found
// (counter "differences"); a generated shop has none.
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_runtime.h"
#include "bench_shop.h"
#include "ledger/self_check.h"

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  BenchShop shop("ledger_check", 0.05, false);
  shop.TakeArgs(args);
  if (!shop.Open()) return 1;
  if (!StartLikeTheHost(shop)) return 1;
  benchmark::RegisterBenchmark("ours/check", [&](benchmark::State& state) {
    size_t found = 0;
    for (auto _ : state) {
      SQLite::Database db(shop.DbPath(), SQLite::OPEN_READONLY);
      const CCustomerBLL::LedgerCheckReport r = CCustomerBLL::CheckLedgers(db);
      found = r.differences.size();
      benchmark::DoNotOptimize(found);
    }
    state.counters["differences"] = static_cast<double>(found);
  })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// bench_touchpos: what a waiter waits for at the touch-screen till, on the large shop.
//   window/plan_200     the table plan of 200 tables (80 of them open with a running amount)
//                       read and drawn: CSaleTouchScPosTable::Refresh and a paint of the page
//   window/tap_tile     a tap on a product tile to its line on a 20-line ticket
//                       (CSaleTouchScPosBill::TapTile: the product read again, the customer
//                       price rule, the ticket shown)
//   window/open_table   an open table with a 30-item ticket taken into the till (BindTable:
//                       the table, its ticket read and parsed, every line's product read again,
//                       the ticket shown)
// each beside raw SQLite with prepared statements on a second connection reading the same rows
// (the raw side draws nothing). Goals: the plan within 50 ms, a tap within 5 ms (median), a
// table within 50 ms.
//   bench_touchpos [--shop DIR] [--scale F] [benchmark flags]
// Without --shop a shop of the given scale (default 1) is generated in a temporary folder; a
// shop given with --shop is copied first (tables are added to it), so it is left as it was.
#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/VariadicBind.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "data/db_adapter.h"
#include "pair_reporter.h"
#include "sales/pos_ticket.h"
#include "shop_generator.h"
#include "touchpos/sale_tables.h"
#include "touchpos/sale_touch_pos_bill.h"
#include "touchpos/sale_touch_pos_table.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

constexpr int kTables = 200, kOpenTables = 80, kTicketLines = 30;
int g_products = 1;
std::unique_ptr<SQLite::Database> g_raw;
CSaleTouchScPosBill* g_till = nullptr;
CSaleTouchScPosTable* g_plan = nullptr;

struct Picker {
  uint64_t state = 5;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

std::string TableNo(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%d", 'A' + i / 50, i % 50 + 1);
  return buf;
}

std::string ItemCode(int p, int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "SP%06d-%d", p, k);
  return buf;
}

// A round of n lines of random products.
PosTicket Round(int n, Picker& pick, const MemberDiscountRules& rules) {
  PosTicket t;
  while (static_cast<int>(t.lines.size()) < n) {
    const PosLookup found = LookUpPosCode(ItemCode(pick.Next(g_products), pick.Next(2)));
    std::string msg;
    if (found.hits.size() != 1 ||
        !AddPosLine(t, {found.hits[0].prodId, found.hits[0].prodItemId, 1, ""}, rules, msg))
      break;
  }
  return t;
}

template <typename... Values>
bool Step(SQLite::Statement& stmt, const Values&... values) {
  stmt.reset();
  SQLite::bind(stmt, values...);
  return stmt.executeStep();
}

// ---- The plan ----

void WindowPlan(benchmark::State& state) {
  for (auto _ : state) {
    g_plan->Refresh();
    benchmark::DoNotOptimize(g_plan->grab());
    if (g_plan->TileCount() != kTables) {
      state.SkipWithError("plan incomplete");
      return;
    }
  }
}

void RawPlan(benchmark::State& state) {
  SQLite::Statement q(*g_raw,
                      "select t.TableNo,t.TableType,t.Seats,t.TableStatus,t.CustomerName,"
                      "t.CustomerTel,t.BillCode,t.Remark,t.UserID,t.UserName,"
                      "ifnull((select b.Amount from T_TempPosBill b where b.BillCode=t.BillCode and "
                      "t.BillCode<>'' limit 1),'') from T_SaleTable t where 1=1 order by "
                      "t.TableType,length(t.TableNo),t.TableNo");
  size_t bytes = 0;
  for (auto _ : state) {
    q.reset();
    while (q.executeStep())
      for (int c = 0; c < 11; ++c) bytes += q.getColumn(c).getString().size();
  }
  benchmark::DoNotOptimize(bytes);
}

// ---- A tap on a tile ----

void WindowTap(benchmark::State& state) {
  Picker pick;
  g_till->BindTable("");
  while (g_till->Ticket().lines.size() < 20) g_till->TapTile(pick.Next(g_till->Tiles().size()));
  for (auto _ : state) {
    if (!g_till->TapTile(pick.Next(static_cast<int>(g_till->Tiles().size())))) {
      state.SkipWithError("tap failed");
      return;
    }
    state.PauseTiming();
    g_till->SelectLine(20);
    g_till->DeleteLine();
    state.ResumeTiming();
  }
}

// The reads of a tap: the product item's facts, the customer's price set and member type.
void RawTap(benchmark::State& state) {
  SQLite::Statement facts(*g_raw,
                          "select p.ProdName,p.UnitID,i.SalePrice,i.WholeSalePrice,p.TypeFlag,"
                          "p.IsIMEI,(select t.ProdTypeName from T_ProdType t where "
                          "t.ProdTypeID=p.TypeID) from T_Prod p join T_ProdItem i on "
                          "i.ProdID=p.ProdID and i.ProdItemID=? where p.ProdID=?");
  SQLite::Statement priceSet(*g_raw,
                             "select CompanySaleType,PriceSet,DiscountRate from T_CustomerPriceSet "
                             "where CompanyName=? and CompanyType=1");
  SQLite::Statement cust(*g_raw,
                         "select CustCode,VipTypeName from T_Customer where CustName=? and "
                         "CustType=1");
  const auto& tiles = g_till->Tiles();
  Picker pick;
  double sum = 0;
  for (auto _ : state) {
    const TouchTile& t = tiles[pick.Next(static_cast<int>(tiles.size()))];
    if (Step(facts, t.prodItemId, t.prodId)) sum += facts.getColumn(2).getDouble();
    Step(priceSet, std::string("默认客户"));
    if (Step(cust, std::string("默认客户"))) sum += cust.getColumn(0).getString().size();
  }
  benchmark::DoNotOptimize(sum);
}

// ---- Opening a table ----

void WindowOpenTable(benchmark::State& state) {
  g_till->BindTable("");
  while (!g_till->Ticket().lines.empty()) g_till->DeleteLine();  // nothing left to ask about
  Picker pick;
  for (auto _ : state) {
    const std::string no = TableNo(pick.Next(kOpenTables));
    if (!g_till->BindTable(no) || g_till->Ordered().lines.size() != kTicketLines) {
      state.SkipWithError("table not taken");
      return;
    }
  }
}

void RawOpenTable(benchmark::State& state) {
  SQLite::Statement table(*g_raw,
                          "select BillCode,TableStatus from T_SaleTable where UPPER(TableNo)=?");
  SQLite::Statement ticket(*g_raw,
                           "select CustName,BillItem from T_TempPosBill where BillCode=? limit 1");
  SQLite::Statement facts(*g_raw,
                          "select p.ProdName,p.UnitID,i.SalePrice,i.LowSalePrice,p.TypeFlag,"
                          "p.ProdCode,(select u.UnitName from T_Unit u where u.UnitID=p.UnitID) "
                          "from T_Prod p join T_ProdItem i on i.ProdID=p.ProdID and "
                          "i.ProdItemID=? where p.ProdID=?");
  Picker pick;
  double sum = 0;
  for (auto _ : state) {
    if (!Step(table, TableNo(pick.Next(kOpenTables)))) continue;
    if (!Step(ticket, table.getColumn(0).getString())) continue;
    Json::Value items;
    CJsonHelper::ParseJsonData(ticket.getColumn(1).getString(), items);
    for (const Json::Value& e : items)
      if (Step(facts, CJsonHelper::AsText(e, "_SaleItemID"), CJsonHelper::AsText(e, "_SaleProdID")))
        sum += facts.getColumn(2).getDouble();
  }
  benchmark::DoNotOptimize(sum);
}

// 200 tables in four areas; the first 80 open with a 30-item ticket ordered in three rounds.
bool AddTables() {
  const MemberDiscountRules rules = ReadMemberDiscountRules();
  Picker pick;
  const char* areas[] = {"大厅", "二楼", "包间", "露台"};
  for (int i = 0; i < kTables; ++i) {
    std::string msg, code;
    if (!AddSaleTable({TableNo(i), areas[i % 4], "4"}, msg)) {
      std::fprintf(stderr, "adding a table failed: %s\n", msg.c_str());
      return false;
    }
    if (i >= kOpenTables) continue;
    if (!OpenSaleTable({.tableNo = TableNo(i), .guests = 4}, code, msg)) return false;
    for (int round = 0; round < 3; ++round) {
      int no = 0;
      if (!OrderOnSaleTable(TableNo(i), Round(kTicketLines / 3, pick, rules), no, msg)) {
        std::fprintf(stderr, "ordering failed: %s\n", msg.c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest(argv, argv + argc);
  BenchShop shop("touchpos", 1.0, true);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  char name[] = "bench_touchpos";
  char* qargv[] = {name, nullptr};
  QApplication app(qargc, qargv);
  // The host's defaults.
  CUtil::CreateMemoryMapping("_NegativeStock", "1");
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  CUtil::CreateMemoryMapping("_CURUSERID", "1");

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  g_products = std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_Prod"));
  if (!AddTables()) return 1;
  g_raw = shop.OpenRaw();
  std::printf("%d products, %d tables, %d open\n", g_products, CountSaleTables(), kOpenTables);

  QWidget host;
  host.resize(1024, 768);
  auto* till = new CSaleTouchScPosBill(0);
  if (!till->Create(&host)) return 1;
  till->resize(1024, 768);
  g_till = till;
  g_plan = till->Plan();
  g_plan->resize(1024, 700);
  g_plan->show();
  if (till->Tiles().empty()) {
    std::fprintf(stderr, "no product tiles\n");
    return 1;
  }

  const auto ms = benchmark::kMillisecond;
  benchmark::RegisterBenchmark("window/plan_200", WindowPlan)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("raw/plan_200", RawPlan)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("window/tap_tile", WindowTap)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("raw/tap_tile", RawTap)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("window/open_table", WindowOpenTable)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("raw/open_table", RawOpenTable)->Unit(ms)->UseRealTime();

  PairReporter::DefaultFlag(rest, "--benchmark_repetitions=5");
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("window", "case", true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  delete till;
  db.Close();
  g_raw.reset();
  return 0;
}

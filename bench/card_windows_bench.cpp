// bench_card_windows: what a front-desk clerk waits for in the member card windows on a large
// shop (50,000 cards at scale 1), each beside raw SQLite reading the same rows with prepared
// statements on a second connection; a closing table shows both wall-clock times and their
// ratio (window / raw).
//   read_by_number  the card window reads a card by its number and fills itself: figures
//                   (recomputed from the operations), birthday greeting, package items,
//                   history, points and member data
//   read_by_phone   the same, the card found by the member's telephone
//   month_list      the card operation list ("FHYXFJL") of one month over all cards: the
//                   totals of the month and the first page shown
//   bench_card_windows [--shop DIR] [--scale F] [benchmark flags]
// Without --shop a demo shop of the given scale (default 1) is generated in a temporary
// folder; a shop given with --shop is copied first. Goals: a read within 30 ms, the month's
// first page within 100 ms.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "data/db_adapter.h"
#include "cards/cust_card_used_list_dlg.h"
#include "cards/vip_card_dlg.h"
#include "pair_reporter.h"
#include "shop_generator.h"
#include "vekcommon/util.h"
#include "vekcontrol/vek_edits.h"

namespace {

int g_cards = 1;
std::unique_ptr<SQLite::Database> g_raw;
CVipCardDlg* g_card = nullptr;
CCustCardUsedListDlg* g_list = nullptr;

struct Picker {
  uint64_t state = 42;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// The telephone the benchmark gives each card's member.
std::string PhoneOf(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "139%08d", i);
  return buf;
}

void WindowRead(benchmark::State& state, bool byPhone) {
  Picker pick;
  for (auto _ : state) {
    const int i = pick.Next(g_cards);
    if (!g_card->ReadCard(byPhone ? PhoneOf(i) : GenCardNo(i))) {
      state.SkipWithError("card not read");
      break;
    }
  }
}

// Every column of every row read as text, as the window does.
int Drain(SQLite::Statement& s) {
  int n = 0;
  while (s.executeStep()) {
    for (int c = 0; c < s.getColumnCount(); ++c) n += static_cast<int>(s.getColumn(c).getString().size());
  }
  return n;
}

void RawRead(benchmark::State& state, bool byPhone) {
  SQLite::Database& raw = *g_raw;
  SQLite::Statement byNo(raw,
                         "select CardID from T_VipCard where CardNo=? And CardNo<>CustCode order "
                         "by ID desc limit 1");
  SQLite::Statement byTel(raw,
                          "select CardID from T_VipCard where InitPassWord=? And CardNo<>CustCode "
                          "order by ID desc limit 1");
  SQLite::Statement sums(
      raw,
      "select ifnull(sum(case when OptType in(0,2) then AddAmount else 0 end),0),"
      "ifnull(sum(case when OptType in(0,2) and StartDate<=? then FreeAmount else 0 end),0),"
      "ifnull(sum(case when OptType=1 then AddAmount+FreeAmount else 0 end),0) from "
      "T_VipCardOptList where CardID=? And IsDelete=0 And IsTongji=1");
  SQLite::Statement write(raw,
                          "Update T_VipCard set AddAmount=?,FreeAmount=?,UsedAmount=?,"
                          "LeaveAmount=? where CardID=?");
  SQLite::Statement card(raw, "select * from T_VipCard where CardNo<>CustCode And CardID=?");
  SQLite::Statement cust(raw, "select * from T_Customer where CustCode=?");
  SQLite::Statement items(raw,
                          "select b.*,p.ProdName from T_VipCardItem b left join T_Prod p on "
                          "p.ProdID=b.ProdID where b.CardID=? order by b.ID");
  SQLite::Statement his(raw,
                        "select A.* from T_VipCardOptList A where A.CardID=? And A.IsDelete=0 "
                        "And A.OptDate between ? and ? order by A.OptDate desc");
  SQLite::Statement score(raw,
                          "select * from T_VipMemberScore where CompanyName=? order by "
                          "CreateDate desc");
  Picker pick;
  const std::string today = CUtil::GetCurDateTimeString(0);
  for (auto _ : state) {
    const int i = pick.Next(g_cards);
    const std::string key = byPhone ? PhoneOf(i) : GenCardNo(i);
    SQLite::Statement& find = byPhone ? byTel : byNo;
    find.reset();
    find.bind(1, key);
    if (byPhone) {  // the number is tried first
      byNo.reset();
      byNo.bind(1, key);
      byNo.executeStep();
    }
    if (!find.executeStep()) {
      state.SkipWithError("card not found");
      break;
    }
    const std::string id = find.getColumn(0).getString();
    sums.reset();
    sums.bind(1, today);
    sums.bind(2, id);
    sums.executeStep();
    const double add = sums.getColumn(0).getDouble(), free = sums.getColumn(1).getDouble(),
                 used = sums.getColumn(2).getDouble();
    write.reset();
    write.bind(1, add);
    write.bind(2, free);
    write.bind(3, used);
    write.bind(4, add + free - used);
    write.bind(5, id);
    write.exec();
    card.reset();
    card.bind(1, id);
    card.executeStep();
    const std::string custCode = card.getColumn("CustCode").getString();
    const std::string custName = card.getColumn("CustName").getString();
    benchmark::DoNotOptimize(Drain(card));
    for (int pass = 0; pass < 2; ++pass) {  // the greeting and the member tab
      cust.reset();
      cust.bind(1, custCode);
      benchmark::DoNotOptimize(Drain(cust));
    }
    items.reset();
    items.bind(1, id);
    benchmark::DoNotOptimize(Drain(items));
    his.reset();
    his.bind(1, id);
    his.bind(2, "2000-01-01");
    his.bind(3, today + " 23:59:59");
    benchmark::DoNotOptimize(Drain(his));
    score.reset();
    score.bind(1, custName);
    benchmark::DoNotOptimize(Drain(score));
  }
}

const char kMonthFrom[] = "2023-06-01";
const char kMonthTo[] = "2023-06-30";

void WindowMonth(benchmark::State& state) {
  g_list->From()->SetTimeText(kMonthFrom);
  g_list->To()->SetTimeText(kMonthTo);
  for (auto _ : state) {
    g_list->Search();
    if (g_list->ShownRows() == 0) {
      state.SkipWithError("no operations in the month");
      break;
    }
  }
}

void RawMonth(benchmark::State& state) {
  SQLite::Database& raw = *g_raw;
  SQLite::Statement totals(
      raw,
      "select count(1),sum(CASE WHEN A.OptType in(0,2) and A.IsTongji=1 THEN A.GetAmount ELSE 0 "
      "END),sum(CASE WHEN (A.CardType&25600)>0 and A.OptType in(0,2) and A.IsTongji=1 THEN "
      "A.FreeAmount ELSE 0 END),sum(CASE WHEN (A.CardType&25600)>0 and A.OptType=1 and "
      "A.IsTongji=1 THEN A.AddAmount ELSE 0 END) from T_VipCardOptList A inner join T_VipCard D "
      "on D.CardID=A.CardID where A.CardNo<>A.CustCode and A.OptDate between ? and ? and "
      "A.IsDelete=0");
  SQLite::Statement page(
      raw,
      "select A.*,D.CardName,D.InitPassWord,(select P.ProdName from T_Prod P where "
      "P.ProdID=A.ProdID limit 1) from T_VipCardOptList A inner join T_VipCard D on "
      "D.CardID=A.CardID where A.CardNo<>A.CustCode and A.OptDate between ? and ? and "
      "A.IsDelete=0 order by A.OptDate desc,A.ID desc limit 100 offset 0");
  const std::string to = std::string(kMonthTo) + " 23:59:59";
  for (auto _ : state) {
    totals.reset();
    totals.bind(1, kMonthFrom);
    totals.bind(2, to);
    benchmark::DoNotOptimize(Drain(totals));
    page.reset();
    page.bind(1, kMonthFrom);
    page.bind(2, to);
    benchmark::DoNotOptimize(Drain(page));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest(argv, argv + argc);
  BenchShop shop("cardwin", 1.0, true);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  char name[] = "bench_card_windows";
  char* qargv[] = {name, nullptr};
  QApplication app(qargc, qargv);
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  CUtil::CreateMemoryMapping("_CURUSERID", "1");
  g_raw = shop.OpenRaw();
  // Every member gets a telephone and every card is issued (the generator's are blank).
  g_raw->exec("update T_VipCard set InitPassWord='139'||substr('00000000'||substr(CardNo,2),-8),"
              "Status=1");

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  g_cards = std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_VipCard"));
  std::printf("%d cards, %d card operations\n", g_cards,
              db.ExecForScalarInt("SELECT count(*) FROM T_VipCardOptList"));
  QWidget host;
  auto* card = new CVipCardDlg(0);
  auto* list = new CCustCardUsedListDlg(0);
  if (!card->Create(&host) || !list->Create(&host)) return 1;
  g_card = card;
  g_list = list;

  const auto ms = benchmark::kMillisecond;
  benchmark::RegisterBenchmark("window/read_by_number", WindowRead, false)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("raw/read_by_number", RawRead, false)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("window/read_by_phone", WindowRead, true)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("raw/read_by_phone", RawRead, true)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("window/month_list", WindowMonth)->Unit(ms)->UseRealTime();
  benchmark::RegisterBenchmark("raw/month_list", RawMonth)->Unit(ms)->UseRealTime();

  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("window", "case", true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  delete card;
  delete list;
  db.Close();
  g_raw.reset();
  return 0;
}

// bench_card: member card operations on a large shop, each beside raw SQLite running the same
// statements with prepared statements on a second connection; a closing table shows both
// times and their ratio (ledger / raw).
//   bench_card [--shop DIR] [--scale F] [benchmark flags]
// Without --shop a demo shop of the given scale (default 0.05) is generated; a shop given
// with --shop is copied first, so it is left as it was. Each case records one operation on a
// random card inside a transaction that is rolled back, so the shop stays the same:
//   consume    SaveVipCardOpt of a consumption of a stored-value card
//   recharge   SaveVipCardOpt of a recharge with a bonus
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "member/card_ledger.h"
#include "shop_generator.h"
#include "vekcommon/util.h"
#include "bench_shop.h"
#include "pair_reporter.h"

namespace {


int g_cards = 1;
std::unique_ptr<SQLite::Database> g_raw;

struct Picker {
  uint64_t state = 42;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

struct CardKey {
  std::string id, custCode;
};
CardKey RandomCard(Picker& p) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  const std::string id = GenCardID(p.Next(g_cards));
  return {id, db.ExecForScalarStr("select CustCode from T_VipCard where CardID=?", {id})};
}

void LedgerOpt(benchmark::State& state, int optType) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  Json::Value extra;
  extra["AddAmount"] = optType == CVekDataCommon::kVipOptConsume ? "12.50" : "100";
  extra["FreeAmount"] = optType == CVekDataCommon::kVipOptConsume ? "0" : "20";
  extra["EndDate"] = "2099-12-31";
  for (auto _ : state) {
    state.PauseTiming();
    const CardKey k = RandomCard(pick);
    const std::string optID = CUtil::GetMiliSecondTime();
    state.ResumeTiming();
    DbTransaction tx(db);
    if (!CVekDataCommon::SaveVipCardOpt(optID, k.custCode, k.id, optType, "", 100, 0, 100, 1,
                                        extra)) {
      state.SkipWithError("SaveVipCardOpt failed");
      return;
    }
  }
}

// The statements SaveVipCardOpt runs for a consumption or a recharge of a stored-value card.
void RawOpt(benchmark::State& state, int optType) {
  SQLite::Database& raw = *g_raw;
  SQLite::Statement exists(raw,
                           "select OptType,IsDelete from T_VipCardOptList where OptID=? order "
                           "by ID limit 1");
  SQLite::Statement card(raw,
                         "select CardNo,CardType,InitPassWord,Status from T_VipCard where "
                         "CardID=?;");
  SQLite::Statement cust(raw, "select CustName from T_Customer where CustCode=?;");
  SQLite::Statement user(raw, "select ID from T_User where UserName=?");
  SQLite::Statement vip(raw, "update T_Customer set VipCard=? where CustCode=?;");
  SQLite::Statement ins(
      raw,
      "Insert into T_VipCardOptList(OptID,ProdID,ProdItemID,CustCode,CustName,CardID,CardNo,"
      "CardType,OptType,OptDate,ShopName,AddAmount,FreeAmount,StartDate,EndDate,BillAmount,"
      "Discount,GetAmount,UserID,UserName,Remark,IsTongji,CreateDate,UpdateDate)values("
      "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'')");
  SQLite::Statement consume(raw,
                            "Update T_VipCard set UsedAmount=UsedAmount+(?),LeaveAmount="
                            "LeaveAmount-(?) where CardID=?");
  SQLite::Statement recharge(raw,
                             "Update T_VipCard set EndDate=?,AddAmount=AddAmount+?,FreeAmount="
                             "FreeAmount+?,LeaveAmount=LeaveAmount+? where CardID=?");
  Picker pick;
  const bool isConsume = optType == CVekDataCommon::kVipOptConsume;
  for (auto _ : state) {
    state.PauseTiming();
    const CardKey k = RandomCard(pick);
    const std::string optID = CUtil::GetMiliSecondTime();
    state.ResumeTiming();
    raw.exec("BEGIN");
    exists.reset();
    exists.bind(1, optID);
    exists.executeStep();
    card.reset();
    card.bind(1, k.id);
    card.executeStep();
    const std::string cardNo = card.getColumn(0).getString();
    const int cardType = card.getColumn(1).getInt();
    cust.reset();
    cust.bind(1, k.custCode);
    cust.executeStep();
    const std::string custName = cust.hasRow() ? cust.getColumn(0).getString() : "";
    user.reset();
    user.bind(1, "admin");
    user.executeStep();
    const std::string now = CUtil::GetCurDateTimeString(1);
    const std::string today = CUtil::GetCurDateTimeString(0);
    vip.reset();
    vip.bind(1, cardNo);
    vip.bind(2, k.custCode);
    vip.exec();
    ins.reset();
    int i = 1;
    for (const std::string& v :
         {optID, std::string(), std::string(), k.custCode, custName, k.id, cardNo})
      ins.bind(i++, v);
    ins.bind(i++, cardType);
    ins.bind(i++, optType);
    ins.bind(i++, now);
    ins.bind(i++, "");
    ins.bind(i++, isConsume ? 12.5 : 100.0);
    ins.bind(i++, isConsume ? 0.0 : 20.0);
    ins.bind(i++, today);
    ins.bind(i++, "2099-12-31");
    ins.bind(i++, 100.0);
    ins.bind(i++, 0.0);
    ins.bind(i++, 100.0);
    ins.bind(i++, "1");
    ins.bind(i++, "admin");
    ins.bind(i++, "");
    ins.bind(i++, 1);
    ins.bind(i++, now);
    ins.exec();
    if (isConsume) {
      consume.reset();
      consume.bind(1, 12.5);
      consume.bind(2, 12.5);
      consume.bind(3, k.id);
      consume.exec();
    } else {
      recharge.reset();
      recharge.bind(1, "2099-12-31");
      recharge.bind(2, 100.0);
      recharge.bind(3, 20.0);
      recharge.bind(4, 120.0);
      recharge.bind(5, k.id);
      recharge.exec();
    }
    raw.exec("ROLLBACK");
  }
}


}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest(argv, argv + argc);
  BenchShop shop("card", 0.05, true);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  g_raw = shop.OpenRaw();

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  g_cards = std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_VipCard"));
  std::printf("%d cards, %d card operations\n", g_cards,
              db.ExecForScalarInt("SELECT count(*) FROM T_VipCardOptList"));

  const auto us = benchmark::kMicrosecond;
  const int consume = CVekDataCommon::kVipOptConsume, recharge = CVekDataCommon::kVipOptRecharge;
  benchmark::RegisterBenchmark("ledger/consume", LedgerOpt, consume)->Unit(us);
  benchmark::RegisterBenchmark("raw/consume", RawOpt, consume)->Unit(us);
  benchmark::RegisterBenchmark("ledger/recharge", LedgerOpt, recharge)->Unit(us);
  benchmark::RegisterBenchmark("raw/recharge", RawOpt, recharge)->Unit(us);

  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("ledger", "case");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  db.Close();
  g_raw.reset();
  return 0;
}

// bench_card: what a shop assistant waits for when a member card is used or topped up, on a
// large shop, beside raw SQLite writing the very same rows.
//   ours/consume    the card window's consumption (ConsumeMemberCard) of 12.50 from a
//                   stored-value card: the checks, the ledger, the referral rebate, the
//                   commit, then the files it owes written from the outbox
//   ours/recharge   the card window's recharge (RechargeMemberCard) of 100 with 20 given,
//                   100 taken in cash: the ledger, the receipt, the points, the commit, the files
//   raw/<case>      raw SQLite prepared statements on a second connection writing the same
//                   rows (reading what they need) in one transaction, committed
// Both sides commit, on the same shop file with the adapter's WAL and synchronous FULL, under
// the run-time values the host publishes by default (bench_runtime.h). A run is kSavesPerSync
// (20) actions on random cards followed by one VekSync::Sync() as the module's timer makes the
// files durable, timed with them; the table shows the median of the runs (20 by default: 400
// actions per case and side) with the fastest and slowest. Runs take turns in random order.
//   bench_card [--shop DIR] [--scale F] [--check] [--trace] [benchmark flags]
// --check runs each action on two equal copies of the shop, ours on one and raw on the other,
// and compares the rows each side wrote (row_capture.h); non-zero exit when they differ.
// --trace prints the statements of one consumption and one recharge.
// Without --shop a demo shop of the given scale (default 0.05) is generated; a shop given
// with --shop is copied first, so it is left as it was.
#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/VariadicBind.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "bench_runtime.h"
#include "bench_shop.h"
#include "data/db_adapter.h"
#include "data/vocabulary.h"
#include "member/card_actions.h"
#include "member/card_read.h"
#include "pair_reporter.h"
#include "row_capture.h"
#include "shop_generator.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

using namespace CVekDataCommon;

namespace {

using Clock = std::chrono::steady_clock;

int g_cards = 1;
std::unique_ptr<SQLite::Database> g_raw;

struct Picker {
  uint64_t state = 42;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// Our actions and raw SQLite's take the same cards in the same order, each case from its own
// sequence that goes on from one run to the next.
Picker& PickerOf(const std::string& name) {
  static std::map<std::string, Picker> pickers;
  return pickers[name];
}

// The card as the window shows it before the action (read untimed).
MemberCard CardOf(Picker& pick) {
  MemberCard card;
  ReadMemberCardByID(GenCardID(pick.Next(g_cards)), card);
  return card;
}

constexpr double kConsumed = 12.5, kRecharged = 100, kGiven = 20;

bool OursAction(bool consume, const MemberCard& card, std::string& msg) {
  CardActionResult r;
  bool ok = false;
  if (consume) {
    ok = ConsumeMemberCard({.cardID = card.cardID, .amount = kConsumed}, r);
  } else {
    ok = RechargeMemberCard({.cardID = card.cardID,
                             .amount = kRecharged,
                             .bonus = kGiven,
                             .startDate = CUtil::GetCurDateTimeString(0),
                             .endDate = card.endDate.substr(0, 10),
                             .collected = kRecharged},
                            r);
  }
  if (!ok) msg = r.msg;
  return ok;
}

// ---- The raw side ----

template <typename... Values>
void Exec(SQLite::Statement& stmt, const Values&... values) {
  stmt.reset();
  SQLite::bind(stmt, values...);
  stmt.exec();
}
template <typename... Values>
bool Step(SQLite::Statement& stmt, const Values&... values) {
  stmt.reset();
  SQLite::bind(stmt, values...);
  return stmt.executeStep();
}

// The rows the card actions write, by prepared statements, each written once with its final
// values: the card read (kind, number, balance, member), the operator; then the operation
// row, the card's figures, the member's card number; a recharge adds the receipt of the money
// taken (numbering, header, line), the points for it and the member's points total.
// --check compares these rows with ours.
class RawCard {
 public:
  explicit RawCard(SQLite::Database& db) : db_(db) {}

  void Consume(const MemberCard& shown) {
    const Card c = Read(shown.cardID);
    const std::string now = CUtil::GetCurDateTimeString(1), today = now.substr(0, 10);
    const std::string optID = CUtil::GetMiliSecondTime();
    if (c.leave < kConsumed) throw std::runtime_error("balance");
    Exec(vip_, c.cardNo, c.custCode);
    Exec(opt_, optID, c.custCode, c.custName, shown.cardID, c.cardNo, c.cardType,
         static_cast<int>(kVipOptConsume), now, kConsumed, 0.0, today, today, kConsumed, 100.0,
         kConsumed, std::to_string(userId_), 1, now);
    Exec(consume_, kConsumed, kConsumed, shown.cardID);
    Done();
  }

  void Recharge(const MemberCard& shown) {
    const Card c = Read(shown.cardID);
    const std::string now = CUtil::GetCurDateTimeString(1), today = now.substr(0, 10);
    const std::string optID = CUtil::GetMiliSecondTime();
    const std::string period = today.substr(0, 4) + today.substr(5, 2) + today.substr(8, 2);
    Step(account_);
    const int64_t accId = account_.getColumn(0).getInt64();
    const std::string accName = account_.getColumn(1).getString();
    Step(project_, "其他收入");
    const int64_t projectId = project_.getColumn(0).getInt64();
    const std::string recCode = DrawCode("SKD", period);
    const std::string endDate = c.endDate.substr(0, 10);

    Exec(opt_, optID, c.custCode, c.custName, shown.cardID, c.cardNo, c.cardType,
         static_cast<int>(kVipOptRecharge), now, kRecharged, kGiven, today, endDate, kRecharged,
         100.0, kRecharged, std::to_string(userId_), 1, now);
    Exec(recharge_, endDate, kRecharged, kGiven, kRecharged + kGiven, shown.cardID);
    const std::string remark = "会员卡[" + c.cardNo + "]充值";
    Exec(recMain_, recCode, c.custName, kRecharged, kRecharged, remark, userId_, now, now, now,
         CUtil::GetMiliSecondTime());
    Exec(recLine_, db_.getLastInsertRowid(), recCode, c.custCode, c.custName, kRecharged,
         kRecharged, now, remark + "[" + accName + "]" + MoneyText(kRecharged), accId, accName,
         projectId, now, now, optID);
    Exec(nextCode_, "SKD", period);
    Exec(score_, CUtil::GetMiliSecondTime(), c.cardNo, c.custCode, c.custName, optID, kRecharged,
         kRecharged, "单据[" + optID + "]产生积分[100]", now);
    Exec(vipPoints_, c.cardNo, kRecharged, c.custCode);
    Done();
  }

 private:
  struct Card {
    std::string cardNo, custCode, custName, endDate;
    int cardType = 0;
    double leave = 0;
  };

  Card Read(const std::string& cardID) {
    Card c;
    if (!Step(card_, cardID)) throw std::runtime_error("no card " + cardID);
    c.cardNo = card_.getColumn(0).getString();
    c.cardType = card_.getColumn(1).getInt();
    c.custCode = card_.getColumn(2).getString();
    c.custName = card_.getColumn(3).getString();
    c.endDate = card_.getColumn(4).getString();
    c.leave = card_.getColumn(5).getDouble();
    if (userId_ < 0 && Step(user_, "admin")) userId_ = user_.getColumn(0).getInt64();
    return c;
  }

  std::string DrawCode(const char* prefix, const std::string& period) {
    int number = 1;
    std::string front = prefix;
    if (Step(counter_, prefix, period)) {
      number = counter_.getColumn(0).getInt();
      front = counter_.getColumn(1).getString();
    } else {
      Exec(newCounter_, prefix, prefix, period);
    }
    for (;; ++number) {
      char digits[16];
      std::snprintf(digits, sizeof digits, number < 1000 ? "%03d" : number < 10000 ? "%04d" : "%05d", number);
      const std::string code = front + period + digits;
      if (Step(findRec_, code) && findRec_.getColumn(0).getInt() == 0) return code;
      Exec(nextCode_, prefix, period);
    }
  }

  // Reads left on a row would keep the connection's snapshot open past the commit.
  void Done() {
    for (SQLite::Statement* st : {&card_, &user_, &account_, &project_, &counter_, &findRec_})
      st->reset();
  }

  SQLite::Database& db_;
  int64_t userId_ = -1;
  SQLite::Statement card_{db_, "select CardNo,CardType,CustCode,CustName,EndDate,LeaveAmount from T_VipCard where CardID=?"};
  SQLite::Statement user_{db_, "select ID from T_User where UserName=?"};
  SQLite::Statement account_{db_, "SELECT AccID,AccName FROM T_Account WHERE IsDefault=1 order by AccID limit 1"};
  SQLite::Statement project_{db_, "select ID from T_Project where ProjectName=?"};
  SQLite::Statement counter_{db_, "SELECT LastNO,PreCode FROM T_BillCode WHERE BillType=? AND YearMonth=? ORDER BY LastNO DESC LIMIT 1"};
  SQLite::Statement newCounter_{db_, "INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES (?,?,?,1)"};
  SQLite::Statement nextCode_{db_, "UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType=? AND YearMonth=?"};
  SQLite::Statement findRec_{db_, "select count(1) from T_ReceiptsMain where RecCode=?"};
  SQLite::Statement vip_{db_, "update T_Customer set VipCard=? where CustCode=?"};
  SQLite::Statement opt_{db_,
      "Insert into T_VipCardOptList(OptID,ProdID,ProdItemID,CustCode,CustName,CardID,CardNo,"
      "CardType,OptType,OptDate,ShopName,AddAmount,FreeAmount,StartDate,EndDate,BillAmount,"
      "Discount,GetAmount,UserID,UserName,Remark,IsTongji,CreateDate,UpdateDate)values("
      "?,'','',?,?,?,?,?,?,?,'',?,?,?,?,?,?,?,?,'admin','',?,?,'')"};
  SQLite::Statement consume_{db_,
      "Update T_VipCard set UsedAmount=UsedAmount+(?),LeaveAmount=LeaveAmount-(?) where CardID=?"};
  SQLite::Statement recharge_{db_,
      "Update T_VipCard set EndDate=?,AddAmount=AddAmount+?,FreeAmount=FreeAmount+?,"
      "LeaveAmount=LeaveAmount+? where CardID=?"};
  SQLite::Statement recMain_{db_,
      "Insert into T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
      "BillAmount,RecAmount,ProdPrice,ProdCount,OweAmount,Remark,UserID,UserName,RecDate,"
      "FreeAmount,CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo,FileKey)"
      "values(?,0,'',21,'',?,?,?,0,0,0,?,?,'admin',?,0,?,?,0,'','001',?)"};
  SQLite::Statement recLine_{db_,
      "Insert into T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,"
      "CompanyName,AmountType,BillAmount,RecAmount,OweAmount,BalanceAmount,RecDate,Remark,"
      "AccountID,AccountName,ProjectID,ProjectName,FreeAmount,CreateDate,LastUpdateDate,"
      "IsClient,ClientBillCode,ClientNo,SrcBillFileKey)"
      "values(?,?,0,'',21,?,?,1,?,?,0,0,?,?,?,?,?,'其他收入',0,?,?,0,'','001',?)"};
  SQLite::Statement score_{db_,
      "Insert into T_VipMemberScore(FileKey,VipCardNo,CompanyCode,CompanyName,ScoreBillCode,"
      "ScoreType,Amount,Score,Remark,CreateDate,UpdateDate)values(?,?,?,?,?,7,?,?,?,?,'')"};
  SQLite::Statement vipPoints_{db_,
      "Update T_Customer set VipCard=?,CurScore=CurScore+? where CustCode=?"};
};

// ---- Cases ----

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void OursCase(benchmark::State& state, bool consume) {
  Picker& pick = PickerOf(consume ? "ours-consume" : "ours-recharge");
  int done = 0;
  for (auto _ : state) {
    const MemberCard card = CardOf(pick);
    const auto t0 = Clock::now();
    std::string msg;
    if (!OursAction(consume, card, msg)) {
      state.SkipWithError(msg.c_str());
      return;
    }
    // The module's timer makes the owed files durable once a second.
    if (++done % kSavesPerSync == 0) VekSync::Sync();
    state.SetIterationTime(Seconds(Clock::now() - t0));
  }
}

void RawCase(benchmark::State& state, bool consume) {
  RawCard raw(*g_raw);
  Picker& pick = PickerOf(consume ? "raw-consume" : "raw-recharge");
  for (auto _ : state) {
    const MemberCard card = CardOf(pick);
    const auto t0 = Clock::now();
    g_raw->exec("BEGIN");
    if (consume)
      raw.Consume(card);
    else
      raw.Recharge(card);
    g_raw->exec("COMMIT");
    state.SetIterationTime(Seconds(Clock::now() - t0));
  }
}

// ---- Check and trace ----

int Check(BenchShop& shop) {
  const std::string twin = shop.Twin();
  if (twin.empty() || !StartLikeTheHost(shop)) return 2;
  CDBAdapter& db = *CDBAdapter::GetInstance();
  auto raw = BenchShop::OpenRawAt(twin);
  RawCard writer(*raw);
  RowCapture ours(db.Db().getHandle()), theirs(raw->getHandle());
  const OursOnlyTables oursOnly = {
      {"s_outbox", "the files the action owes, kept until they are durable"},
      {"s_syssetting", "the change-file version counter (JSONVER) advanced for them"}};
  int differences = 0;
  Picker pick;
  for (bool consume : {true, false, true, false}) {
    const MemberCard card = CardOf(pick);
    std::string msg;
    if (!OursAction(consume, card, msg)) {
      std::fprintf(stderr, "action failed: %s\n", msg.c_str());
      return 2;
    }
    raw->exec("BEGIN");
    if (consume)
      writer.Consume(card);
    else
      writer.Recharge(card);
    raw->exec("COMMIT");
    std::printf("\n%s of card %s\n", consume ? "consumption" : "recharge", card.cardID.c_str());
    differences += CompareCaptures(ours, theirs, oursOnly);
    ours.Clear();
    theirs.Clear();
  }
  return differences == 0 ? 0 : 1;
}

void Trace() {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  for (bool consume : {true, false}) {
    const MemberCard card = CardOf(pick);
    std::printf("%s:\n", consume ? "consumption" : "recharge");
    TraceStatements(db.Db().getHandle(), true);
    std::string msg;
    if (!OursAction(consume, card, msg)) std::printf("failed: %s\n", msg.c_str());
    std::printf("sync:\n");
    VekSync::Sync();
    TraceStatements(db.Db().getHandle(), false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false, trace = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--check"))
      check = true;
    else if (!std::strcmp(argv[i], "--trace"))
      trace = true;
    else
      rest.push_back(argv[i]);
  }
  BenchShop shop("card", 0.05, true);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  {
    auto probe = shop.OpenRaw();
    g_cards = std::max(1, probe->execAndGet("SELECT count(*) FROM T_VipCard").getInt());
  }
  if (check) {
    const int rc = Check(shop);
    CDBAdapter::ReleaseInstance();
    return rc;
  }
  if (!StartLikeTheHost(shop)) return 1;
  if (trace) {
    Trace();
    CDBAdapter::ReleaseInstance();
    return 0;
  }
  g_raw = shop.OpenRaw();
  std::printf("%d cards\n", g_cards);

  auto reg = [](const char* name, auto fn, bool consume) {
    benchmark::RegisterBenchmark(name, fn, consume)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kSavesPerSync);
  };
  reg("ours/consume", OursCase, true);
  reg("raw/consume", RawCase, true);
  reg("ours/recharge", OursCase, false);
  reg("raw/recharge", RawCase, false);

  PairReporter::DefaultFlag(rest, "--benchmark_repetitions=20");
  PairReporter::DefaultFlag(rest, "--benchmark_enable_random_interleaving=true");
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("ours", "case", true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ngoals (medians)\n");
  for (const char* c : {"consume", "recharge"}) {
    const double ours = reporter.Time(std::string("ours/") + c), raw = reporter.Time(std::string("raw/") + c);
    if (ours > 0 && raw > 0)
      std::printf("  %-9s / raw: %6.2f  goal <= 1.5   %s\n", c, ours / raw,
                  ours / raw <= 1.5 ? "met" : "NOT met");
  }
  benchmark::Shutdown();

  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

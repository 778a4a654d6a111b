// bench_care: closing the day and text messages, each beside raw SQLite.
//   settle_day       settling a day of 10,000 sale bills (with 29 earlier days of the same
//                    size in the shop): the lock as the window runs it (totals, per-user and
//                    per-account rows, the settlement, its change file owed, the commit);
//                    raw: the aggregate queries that give the same totals, with prepared
//                    statements on a second connection.
//   settlement_list  opening the settlement window over 5 years of daily settlements (the
//                    list query and the grid filled); raw: the same rows stepped through.
//   compose_100k     composing and costing a marketing message to the 100,000 customers of a
//                    category up to the moment the send starts (receivers read, numbers
//                    checked and made unique, the send and its 100,000 numbers recorded);
//                    raw: the phones read and the same rows inserted, in one transaction.
// The shop is generated into a temporary home at start.
//   bench_care [benchmark flags]
#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/VariadicBind.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "care/sms_send.h"
#include "care/sms_store.h"
#include "data/db_adapter.h"
#include "data/shop_db.h"
#include "pair_reporter.h"
#include "receivables/month_bal.h"
#include "receivables/month_bal_dlg.h"
#include "vekcommon/util.h"

namespace {

constexpr int kBillsPerDay = 10000;
// DayOf maps the indexes 0..29 to 2024-03-01..2024-03-30, so the last generated day is exactly the
// span from kStart to kEnd.
constexpr int kDays = 30;                 // the settled day is the last
// 1,825 rows with BillType 1; OursSettlementList skips with an error unless the dialog lists
// exactly this many, so every other benchmark must leave the count unchanged.
constexpr int kSettlements = 5 * 365;     // daily settlements of five years
// OursCompose requires plan.Cost() to equal this, and each generated customer gets a distinct
// number.
constexpr int kCustomers = 100000;
// The settled span is (kStart, kEnd]; the raw queries bind kEnd as ?1 and kStart as ?2.
constexpr const char* kEnd = "2024-03-30 23:59:59";
// Equals the BalDate of the last generated settlement (i = kSettlements-1 gives 2024-03-29
// 23:59:59), so the lock settles only the final day.
constexpr const char* kStart = "2024-03-29 23:59:59";

// Made by mkdtemp in main and removed with everything in it at the end.
std::string g_home;
// A second connection that only the raw benchmarks use, opened after the adapter.
std::unique_ptr<SQLite::Database> g_raw;

// The month never rolls over, so only d below 31 gives a real date: DayOf(0) is "2024-03-01" and
// DayOf(29) is "2024-03-30".
std::string DayOf(int d) {  // 2024-03-01 + d
  char buf[16];
  std::snprintf(buf, sizeof buf, "2024-03-%02d", d + 1);
  return buf;
}

// Sale bills with their receipts (cash or bank, by two users) for kDays days, the settlement
// history, and the customers of one category.
void Generate(SQLite::Database& db) {
  // One transaction around about a million inserts; without it each insert would commit on its
  // own.
  SQLite::Transaction tx(db);
  // The bank account that every fourth receipt line uses as AccountID 2.
  db.exec("insert into T_Account(AccID,AccName) values(2,'银行卡')");
  // The second user; a third of the bills (i%3 == 0) carry this name.
  db.exec("insert into T_User(ID,UserName,IsUser) values(7,'小李',1)");
  SQLite::Statement sale(db,
                         "insert into T_Sale(BillCode,BillType,BillDate,CreateDate,CompanyCode,"
                         "CompanyName,DiscountAmount,Copies,GetAmount,OweAmount,UserName) "
                         "values(?,1,?,?,'C1','客户',?,1,?,?,?)");
  SQLite::Statement head(db,
                         "insert into T_ReceiptsMain(RecCode,BillType,UserName,RecDate,CreateDate) "
                         "values(?,1,?,?,?)");
  // MainBillID points to the receipt head inserted just before, which RawSettleDay's join
  // m.ID=r.MainBillID needs.
  SQLite::Statement line(db,
                         "insert into T_Receipts(MainBillID,RecCode,BillType,AccountID,"
                         "AccountName,RecAmount,RecDate,CreateDate) values(?,?,1,?,?,?,?,?)");
  for (int d = 0; d < kDays; ++d) {
    for (int i = 0; i < kBillsPerDay; ++i) {
      char at[32];
      // The hour is 8 + i%14 (08..21), the minute (i/14)%60 and the second i%60: i=15 gives
      // 09:01:15. Times repeat within a day but always fall inside it.
      std::snprintf(at, sizeof at, "%s %02d:%02d:%02d", DayOf(d).c_str(), 8 + i % 14,
                    (i / 14) % 60, i % 60);
      // Amounts run from 10 to 99.
      const double amount = 10 + i % 90;
      // Every tenth bill is half paid: i=0 has amount 10, got 5 and owes 5.
      const double got = i % 10 == 0 ? amount / 2 : amount;
      const std::string user = i % 3 ? "admin" : "小李";
      // For example "XSD2024-03-01-0"; the day and the index make each code unique.
      const std::string code = "XSD" + DayOf(d) + "-" + std::to_string(i);
      // Each statement is reused, so it is reset before every new binding.
      sale.reset();
      SQLite::bind(sale, code, at, at, amount, got, amount - got, user);
      sale.exec();
      head.reset();
      SQLite::bind(head, "SK" + code, user, at, at);
      head.exec();
      line.reset();
      // getLastInsertRowid must follow head.exec() directly to give that head's ID. Three of four
      // lines go to account 1 as cash and every fourth to account 2.
      SQLite::bind(line, db.getLastInsertRowid(), "SK" + code, i % 4 ? 1 : 2,
                   i % 4 ? "现金" : "银行卡", got, at, at);
      line.exec();
    }
  }
  // Five years of daily settlements, the last at the end of the day before the settled one.
  SQLite::Statement bal(db,
                        "insert into T_MonthBalance(BalID,BillType,LastBalDate,BalDate,Remark,"
                        "UserName,SaleAmount,Amount1,Amount2,CreateDate) "
                        "values(?,1,?,?,'最后单号:XSD 现金:100.00 银行卡:20.00 ','admin',120,100,"
                        "20,?)");
  // The first settlement reaches back to 1970, and each later one starts at the previous BalDate,
  // so the periods chain without gaps.
  std::string last = "1970-01-01 00:00:00";
  for (int i = 0; i < kSettlements; ++i) {
    // The offset runs from -1824 days for i=0 to 0 for the last, which ends on 2024-03-29.
    const auto day =
        CUtil::AddDays(*CUtil::CString2COleDateTime("2024-03-29", 0), i - (kSettlements - 1));
    const std::string end = CUtil::COleDateTime2CString(day, 0) + " 23:59:59";
    bal.reset();
    // BalIDs run from "B0" to "B1824"; BalDate and CreateDate are both the day's end.
    SQLite::bind(bal, "B" + std::to_string(i), last, end, end);
    bal.exec();
    last = end;
  }
  // This level name matches every customer's VipTypeName, the category OursCompose searches and
  // RawCompose's filter.
  db.exec("insert into T_VipLevelSet(LevelName,LevelType) values('金卡会员',1)");
  // The Email column receives the phone number; RawCompose reads it back as the phone.
  SQLite::Statement cust(db,
                         "insert into T_Customer(CustCode,CustName,CustType,Email,VipTypeName) "
                         "values(?,?,1,?,'金卡会员')");
  for (int i = 0; i < kCustomers; ++i) {
    cust.reset();
    SQLite::bind(cust, "K" + std::to_string(i), "会员" + std::to_string(i),
                 std::to_string(13000000000LL + i));
    cust.exec();
  }
  // Its title is the template OursCompose asks for by name.
  db.exec("insert into T_SMS_Template(Title,Content,IsAudit) values('会员日','本店【空白1】会员日，"
          "全场八折，欢迎光临！',1)");
  // The SMS sign matches in.sign in OursCompose.
  db.exec("insert into S_SysSetting(SetType,SetVal) values('SMSSign','好运来')");
  tx.commit();
}

// ---- settle_day ----

void OursSettleDay(benchmark::State& state) {
  // The singleton is opened in main before any benchmark runs.
  CDBAdapter& db = *CDBAdapter::GetInstance();
  for (auto _ : state) {
    CCustomerBLL::SaleLockResult out;
    // The lock runs up to kEnd. Since the latest settlement ends at kStart, it settles only the
    // last generated day.
    if (!CCustomerBLL::LockSales({.balDate = kEnd, .cashCounted = 100}, out))
      state.SkipWithError(out.msg.c_str());
    // The cleanup is not timed. It deletes the amount rows and then the settlement itself, so each
    // iteration settles the same day from the same state and the list keeps kSettlements rows.
    state.PauseTiming();
    db.ExecDML("delete from T_MonthBalanceAmount where BalID=?", {out.balId});
    db.ExecDML("delete from T_MonthBalance where BalID=?", {out.balId});
    state.ResumeTiming();
  }
}

void RawSettleDay(benchmark::State& state) {
  // Column 1 is all sales up to kEnd, columns 2 and 3 are the day's sales and their unpaid part,
  // and column 4 is everything still owed. ?1 and ?2 each appear several times.
  SQLite::Statement totals(
      *g_raw,
      "select (select sum(DiscountAmount*Copies) from T_Sale where BillDate<=?1 and "
      "CreateDate<=?1 and IsSystem=0 and BillType<>-1),"
      "sum(DiscountAmount*Copies),sum(DiscountAmount*Copies-GetAmount),"
      "(select sum(OweAmount) from T_Sale where BillType<>-1) from T_Sale where BillDate>?2 and "
      "BillDate<=?1 and CreateDate>?2 and CreateDate<=?1 and IsSystem=0 and BillType<>-1");
  // Receipts of the day per user and account; the user comes from the receipt head.
  SQLite::Statement money(
      *g_raw,
      "select m.UserName,r.AccountID,sum(r.RecAmount) from T_Receipts r join T_ReceiptsMain m on "
      "m.ID=r.MainBillID where r.BillType in (1,3,5,9,10,17) and r.RecDate>?2 and r.RecDate<=?1 "
      "and r.CreateDate>?2 and r.CreateDate<=?1 group by 1,2");
  SQLite::Statement users(*g_raw,
                          "select UserName,sum(DiscountAmount*Copies),sum(DiscountAmount*Copies-"
                          "GetAmount) from T_Sale where BillDate>?2 and BillDate<=?1 and "
                          "CreateDate>?2 and CreateDate<=?1 group by 1");
  // The code of the newest bill by SaleID among those created by kEnd.
  SQLite::Statement last(*g_raw,
                         "select BillCode from T_Sale where CreateDate<=? order by SaleID desc "
                         "limit 1");
  // Every step adds to sink, so the reads cannot be optimised away.
  double sink = 0;
  for (auto _ : state) {
    // All three statements take the same two parameters, and only their last column is read;
    // `last` has a single parameter and is bound on its own.
    for (SQLite::Statement* s : {&totals, &money, &users}) {
      s->reset();
      s->bind(1, kEnd);
      s->bind(2, kStart);
      while (s->executeStep()) sink += s->getColumn(s->getColumnCount() - 1).getDouble();
    }
    last.reset();
    last.bind(1, kEnd);
    while (last.executeStep()) sink += last.getColumn(0).getText()[0];
  }
  benchmark::DoNotOptimize(sink);
}

// ---- settlement_list ----

void OursSettlementList(benchmark::State& state) {
  for (auto _ : state) {
    // The dialog has no parent and is built anew each iteration, so both its construction and its
    // destruction are timed.
    CVekMonthBalanceDlg dlg(nullptr);
    if (dlg.Rows().size() != static_cast<size_t>(kSettlements))
      state.SkipWithError("the list is not complete");
  }
}

void RawSettlementList(benchmark::State& state) {
  // The same 15 columns in newest-first order.
  SQLite::Statement q(*g_raw,
                      "select ID,BalID,LastBalDate,BalDate,UserName,Remark,CreateDate,SaleAmount,"
                      "OweAmount,TotalSaleAmount,TotalOweAmount,ChangeAmount,Amount1,Amount2,"
                      "Amount3 from T_MonthBalance where BillType=1 order by ID desc");
  // Adds the first byte of each column's text; a NULL column reads as empty text and adds 0.
  size_t n = 0;
  for (auto _ : state) {
    q.reset();
    while (q.executeStep())
      for (int c = 0; c < q.getColumnCount(); ++c) n += q.getColumn(c).getText()[0];
  }
  benchmark::DoNotOptimize(n);
}

// ---- compose_100k ----

void OursCompose(benchmark::State& state) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  for (auto _ : state) {
    // The input is built inside the loop, so the recipient search is timed too.
    CCustomerBLL::SmsSendInput in;
    in.templateTitle = "会员日";
    // Five blanks, with only the first filled.
    in.blanks = {"周六", "", "", "", ""};
    in.sign = "好运来";
    in.chosen = CCustomerBLL::FindSmsRecipients({.category = "金卡会员"});
    CCustomerBLL::SmsPlan plan;
    std::string msg, sendId;
    // The record step runs only if planning succeeded; either failure leaves its reason in msg.
    if (!CCustomerBLL::PlanSmsSend(in, plan, msg) || !CCustomerBLL::RecordSmsSend(plan, sendId, msg))
      state.SkipWithError(msg.c_str());
    if (plan.Cost() != kCustomers) state.SkipWithError("not every customer");
    // The items and the send record are removed untimed, so each iteration starts without earlier
    // sends.
    state.PauseTiming();
    db.ExecDML("delete from T_SMS_SendItem where SendID=?", {sendId});
    db.ExecDML("delete from T_SMS_Send where SendID=?", {sendId});
    state.ResumeTiming();
  }
}

void RawCompose(benchmark::State& state) {
  // Same filter and order as the category search; the Email column holds the phone.
  SQLite::Statement phones(*g_raw,
                           "select CustName,Email from T_Customer where CustType=1 and IsDelete=0 "
                           "and VipTypeName='金卡会员' order by ID");
  for (auto _ : state) {
    std::vector<std::pair<std::string, std::string>> rows;
    phones.reset();
    while (phones.executeStep()) rows.emplace_back(phones.getColumn(0), phones.getColumn(1));
    // Covers the send record and all 100,000 items, and is committed, so the write is real.
    SQLite::Transaction tx(*g_raw);
    // A fixed SendID is safe because it is deleted after every iteration.
    g_raw->exec("insert into T_SMS_Send(SendID,Kind,Message) values('RAW',3,'x')");
    // Prepared inside the loop, so preparation is part of the timed work.
    SQLite::Statement item(*g_raw,
                           "insert into T_SMS_SendItem(SendID,Batch,Phone,Name,Status) "
                           "values('RAW',?,?,?,0)");
    for (size_t i = 0; i < rows.size(); ++i) {
      item.reset();
      // Numbers go in batches of 100: i=0..99 is batch 1, i=100 starts batch 2, and i=99999 ends
      // batch 1000.
      SQLite::bind(item, static_cast<int>(i / 100 + 1), rows[i].second, rows[i].first);
      item.exec();
    }
    tx.commit();
    state.PauseTiming();
    g_raw->exec("delete from T_SMS_SendItem where SendID='RAW'");
    g_raw->exec("delete from T_SMS_Send where SendID='RAW'");
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Uses the offscreen platform unless one is set, so the dialog can be built without a display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // mkdtemp replaces the Xs in place, so the template must be a writable array.
  char tmpl[] = "/tmp/bench_care_XXXXXX";
  g_home = mkdtemp(tmpl);
  CUtil::SetCurrentPath(g_home);
  std::string msg;
  if (!CreateShopDatabases(g_home, msg)) {
    std::fprintf(stderr, "%s\n", msg.c_str());
    return 1;
  }
  {
    // The block closes the generator's connection before the adapter opens the file.
    SQLite::Database db(g_home + "/VekDB.db", SQLite::OPEN_READWRITE);
    std::printf("generating %d days of %d sale bills, %d settlements, %d customers...\n", kDays,
                kBillsPerDay, kSettlements, kCustomers);
    Generate(db);
  }
  // The host's defaults: a main shop writing change files, an operator, a cloud account.
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  CUtil::CreateMemoryMapping("_CURUSERID", "1");
  CUtil::CreateMemoryMapping("ISMYSQLSERVER", "1");
  CUtil::CreateMemoryMapping("MACHNO", "001");
  CUtil::CreateMemoryMapping("APPACCOUNT", "shop");
  CDBAdapter::GetInstance()->Open(g_home + "/VekDB.db");
  g_raw = std::make_unique<SQLite::Database>(g_home + "/VekDB.db", SQLite::OPEN_READWRITE);
  // synchronous and cache_size apply to this connection only; WAL mode is kept in the database
  // file.
  g_raw->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=8000;");

  benchmark::RegisterBenchmark("ours/settle_day", OursSettleDay)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/settle_day", RawSettleDay)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ours/settlement_list", OursSettlementList)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/settlement_list", RawSettlementList)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ours/compose_100k", OursCompose)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/compose_100k", RawCompose)->Unit(benchmark::kMillisecond);

  // Initialize removes the flags it understands from this copy and updates n.
  std::vector<char*> rest(argv, argv + argc);
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("ours", "work", true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Both connections are closed before the directory is removed; the error_code overload keeps a
  // failed removal from throwing.
  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  std::error_code ec;
  std::filesystem::remove_all(g_home, ec);
  return 0;
}

// bench_pos: what a cashier waits for at the till, on the large shop.
//   ours/scan_line        a scanned item code to its line: the look-up (LookUpPosCode), the
//                         customer price rule (AddPosLine) and the ticket's totals with
//                         wipe-to-zero (PosTicketTotals), on a ticket of 20 lines
//   ours/checkout_10      the checkout of a 10-line ticket paid in cash (PosCheckout): its
//                         checks, the sale pipeline, the operation log, the commit and the
//                         change files written after it
//   ours/list_suspended   the suspended-ticket list over 1,000 suspended tickets
// each beside raw SQLite with prepared statements on a second connection doing the same
// reads, or the same writes (with the same three files written after its commit).
//   bench_pos [--shop DIR] [--scale F] [benchmark flags]
// Without --shop a shop of the given scale (default 1) is generated in a temporary folder; a
// shop given with --shop is copied first (checkouts commit), so it is left as it was.
#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/VariadicBind.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "data/db_adapter.h"
#include "pair_reporter.h"
#include "sales/pos_checkout.h"
#include "sales/pos_suspend.h"
#include "sales/pos_ticket.h"
#include "shop_generator.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

// Product count, the range item codes are drawn from; main sets it to at least 1 before any case
// runs.
int g_products = 1;
// Second connection used only by the raw cases; main opens it from the shop and resets it before
// the adapter is released.
std::unique_ptr<SQLite::Database> g_raw;
// Member discount rules, read once in main and passed to every AddPosLine call, so no timed case
// pays for reading them.
MemberDiscountRules g_rules;
constexpr const char* kCustomer = "客户000002";

struct Picker {
  // Fixed seed: every Picker starts at 11, so each case, and each repetition of it, draws the same
  // sequence of item codes.
  uint64_t state = 11;
  int Next(int n) {
    // One 64-bit multiply-add step; unsigned overflow wraps, which the step relies on.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The upper bits are reduced modulo n, giving a value in [0, n); n must be positive, which
    // g_products >= 1 and the literal 2 keep.
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// Code of product p, variant k, with p zero-padded to six digits: p = 42, k = 1 gives
// "SP000042-1".
std::string ItemCode(int p, int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "SP%06d-%d", p, k);
  return buf;
}

// True only when the look-up has no refusal, exactly one hit and AddPosLine accepts the line; the
// quantity is the one the look-up found, and AddPosLine's message is dropped.
bool Scan(PosTicket& t, const std::string& code) {
  const PosLookup found = LookUpPosCode(code);
  std::string msg;
  return found.refusal.empty() && found.hits.size() == 1 &&
         AddPosLine(t, {found.hits[0].prodId, found.hits[0].prodItemId, found.quantity, ""},
                    g_rules, msg);
}

// Scans random codes until the ticket holds the asked number of lines; the first failed scan ends
// the loop, so the ticket can come back shorter, which OursCheckout checks.
PosTicket TicketOf(int lines, Picker& pick, const std::string& cust) {
  PosTicket t;
  t.custName = cust;
  while (static_cast<int>(t.lines.size()) < lines)
    if (!Scan(t, ItemCode(pick.Next(g_products), pick.Next(2)))) break;
  return t;
}

// Exec and Step reset before binding, so one prepared statement can be rebound on every call; Step
// returns whether a row came back, which is then readable through getColumn.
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

// ---- A scanned line ----

void OursScanLine(benchmark::State& state) {
  Picker pick;
  // The 20-line ticket is built before the timed loop, so its look-ups are not counted.
  PosTicket t = TicketOf(20, pick, kCustomer);
  for (auto _ : state) {
    // A code that does not scan ends the case with an error rather than timing a partial line.
    if (!Scan(t, ItemCode(pick.Next(g_products), pick.Next(2)))) {
      state.SkipWithError("scan failed");
      return;
    }
    // DoNotOptimize keeps the totals from being computed and then discarded.
    benchmark::DoNotOptimize(PosTicketTotals(t));
    // Dropping the last line keeps the ticket from growing across iterations, so each scan is
    // timed against a ticket of the same length.
    t.lines.pop_back();
  }
}

// The same reads: the item by its code, its facts, the customer's price set and row, the
// member type, the batches for the cost.
void RawScanLine(benchmark::State& state) {
  // All statements are prepared once before the loop, so the timed part is only binding and
  // stepping.
  SQLite::Statement item(*g_raw, "select ProdID,ProdItemID from T_ProdItem where ProdItemCode=?");
  // Parameters run ProdItemID first, then ProdID, which is why the call below binds it before
  // prod.
  SQLite::Statement facts(*g_raw,
                          "select p.ProdName,p.UnitID,i.SalePrice,i.WholeSalePrice,p.TypeFlag,"
                          "(select t.ProdTypeName from T_ProdType t where t.ProdTypeID=p.TypeID) "
                          "from T_Prod p join T_ProdItem i on i.ProdID=p.ProdID and "
                          "i.ProdItemID=? where p.ProdID=?");
  // The price-set row is stepped but never read; the step alone matches the read done on our side.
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
    // A code matching no item ends the case, as a failed scan does in OursScanLine.
    if (!Step(item, ItemCode(pick.Next(g_products), pick.Next(2)))) {
      state.SkipWithError("look-up failed");
      return;
    }
    const std::string prod = item.getColumn(0).getString(), it = item.getColumn(1).getString();
    if (Step(facts, it, prod)) sum += facts.getColumn(2).getDouble();
    Step(priceSet, kCustomer);
    std::string type;
    // With no customer row, type stays empty and the level look-up is bound to an empty name.
    if (Step(cust, kCustomer)) type = cust.getColumn(1).getString();
    if (Step(level, type)) sum += level.getColumn(0).getDouble();
    // Batches are stepped by hand rather than through Step because every open batch row is read
    // and summed.
    batches.reset();
    SQLite::bind(batches, prod, it);
    while (batches.executeStep()) sum += batches.getColumn(1).getDouble();
  }
  // sum holds read values only so the compiler cannot drop the reads.
  benchmark::DoNotOptimize(sum);
}

// ---- Checkout ----

void OursCheckout(benchmark::State& state) {
  Picker pick;
  for (auto _ : state) {
    // Building the ticket and its payment is untimed; only PosCheckout is measured.
    state.PauseTiming();
    // An empty customer name, matching RawCheckout, whose rows are written for the default
    // customer.
    const PosTicket t = TicketOf(10, pick, "");
    PosPayment pay;
    pay.due = PosTicketTotals(t).due;
    // Cash is 50 over the amount due, so every checkout also works out change.
    pay.cash = pay.due + 50;
    state.ResumeTiming();
    PosCheckoutResult r;
    // A short ticket (a scan failed) or a refused checkout stops the case; after a short ticket
    // r.msg is whatever PosCheckout never set.
    if (t.lines.size() != 10 ||
        !PosCheckout({t, pay, [](const std::string&) { return true; }}, r)) {
      state.SkipWithError(r.msg.c_str());
      return;
    }
  }
}

// The rows a checkout of the default customer writes, by prepared statements with every
// column the pipeline fills, and its three files (sale, mobile sale, mobile receipt) written
// after the commit.
struct RawCheckout {
  // Reads the current LastNO for a bill type and year-month; Save steps it but does not use the
  // value.
  SQLite::Statement code{*g_raw, "select LastNO from T_BillCode where BillType=? and YearMonth=?"};
  SQLite::Statement codeUp{*g_raw,
                           "UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType=? AND YearMonth=?"};
  SQLite::Statement head{
      *g_raw,
      "Insert into T_Sale(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillAmount,"
      "DiscountAmount,DiscountRate,GetAmount,RecBillGetAmount,OweAmount,BalAmount,UserID,"
      "UserName,Remark,SendAddr,CreateDate,LastUpdateDate,Copies,EmpID,EmpName,PaymentType,"
      "LogisticsName,IsClient,ClientBillCode,ClientNo,FileKey)"
      "values(?,0,?,'1000000000000','默认客户',?,?,1,?,0,0,0,1,'admin','','',?,?,1,0,'','现金',"
      "'',0,?,'001',?)"};
  SQLite::Statement line{
      *g_raw,
      "Insert into T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,CreateDate,"
      "LastUpdateDate,SaleCode,SaleItemID,SaleSearchCode,SaleContent,SaleProperty,SaleUnitCode,"
      "SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleAmount,"
      "SaleDiscountPrice,SaleDiscountRate,SaleDate,Remark,SalePicture,Copies,SaleCost,Bonus,"
      "ProdSNOFlag,ProdSNO,RowID,DeductCount)"
      "values(?,?,'1000000000000','默认客户',?,?,?,?,?,?,?,?,?,1,?,?,?,?,?,?,1,?,'','',1,?,0,0,"
      "'','',0)"};
  // The stock updates subtract the sold count from the product and from its item, treating a NULL
  // stock as 0.
  SQLite::Statement prodStock{*g_raw,
                              "UPDATE T_Prod SET CurStock=ifnull(CurStock,0)-(?) WHERE ProdID=?"};
  SQLite::Statement itemStock{
      *g_raw, "UPDATE T_ProdItem SET CurStock=ifnull(CurStock,0)-(?) WHERE ProdItemID=?"};
  SQLite::Statement oldStock{*g_raw,
                             "select ifnull(sum(Count),0) from T_ProdStock where ProdID=? AND "
                             "ProdItemID=? AND Warehouse IN ('','默认仓库')"};
  SQLite::Statement ledger{
      *g_raw,
      "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
      "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate) "
      "VALUES (?,?,'销售出货',?,?,?,?,0,?,?,?,'','',?)"};
  SQLite::Statement batches{*g_raw,
                            "select FileKey,(NewStock-SendCount),Price from T_ProdStock where "
                            "ProdID=? AND ProdItemID=? AND NewStock > 0 AND "
                            "(NewStock-SendCount)>0 AND Status !=1 ORDER BY ChangeDate, ID"};
  SQLite::Statement draw{*g_raw,
                         "INSERT INTO T_ProdStockPc(ProdID,ProdItemID,OutFileKey,InFileKey,"
                         "SendCount,Price,CostPrice,CreateDate) VALUES (?,?,?,?,?,?,?,?)"};
  SQLite::Statement sent{*g_raw, "Update T_ProdStock set SendCount=SendCount+(?) where FileKey=?"};
  SQLite::Statement totals{*g_raw, "Update T_Sale Set TotalSaleCost=?,TotalBonus=0 where SaleID=?"};
  SQLite::Statement recMain{
      *g_raw,
      "Insert into T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
      "BillAmount,RecAmount,OweAmount,Remark,UserName,RecDate,CreateDate,LastUpdateDate,"
      "FileKey) values(?,?,?,1,'1000000000000','默认客户',?,?,0,'',?,?,?,?,?)"};
  SQLite::Statement recLine{
      *g_raw,
      "Insert into T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,"
      "CompanyName,AmountType,BillAmount,RecAmount,OweAmount,BalanceAmount,RecDate,Remark,"
      "AccountID,AccountName,ProjectID,ProjectName,CreateDate,LastUpdateDate,SrcBillFileKey)"
      "values(?,?,?,?,1,'1000000000000','默认客户',1,?,?,0,0,?,'',1,'现金',1,'销售收入',?,?,?)"};
  SQLite::Statement extend{*g_raw,
                           "insert into T_BillExtend(BillID,Num8,Num9,Num10,Num11,CreateDate) "
                           "values(?,?,?,?,?,?)"};
  SQLite::Statement cust{*g_raw,
                         "Update T_Customer set CurAmount=CurAmount+(?),LastSaleDate=? where "
                         "CustCode='1000000000000'"};
  SQLite::Statement log{*g_raw,
                        "INSERT INTO T_Log(ModelName,FuncName,OperateType,OperateDate,"
                        "OperateRemark,UserID,UserName,CreateDate) values('收银台','客户','新增',"
                        "?,?,1,'admin',?)"};
  SQLite::Statement owe{*g_raw,
                        "INSERT INTO S_Outbox(Writer,Args,Stamp,CreateDate) VALUES(?,?,?,?)"};

  // Writes one sale for ticket t, numbered by n: n = 7 gives bill XSDPOS7, file key PK7 and
  // receipt SKPOS7.
  void Save(const PosTicket& t, int n) {
    // now is the full time string; its first ten characters are the date, and the first seven of
    // those (year and month) key the bill-number rows.
    const std::string now = CUtil::GetCurDateTimeString(1), date = now.substr(0, 10);
    const std::string billCode = "XSDPOS" + std::to_string(n), fileKey = "PK" + std::to_string(n);
    const double due = PosTicketTotals(t).due;
    // Every write up to COMMIT is one transaction, so the files below are written only after the
    // rows are committed.
    g_raw->exec("BEGIN");
    Step(code, 0, date.substr(0, 7));
    Exec(head, billCode, date, due, due, due, now, now, billCode, fileKey);
    // Taken straight after inserting the head, this rowid becomes SaleID of every line and BillID
    // of the receipts.
    const int64_t saleId = g_raw->getLastInsertRowid();
    int k = 0;
    double cost = 0;
    for (const SaleDraftLine& d : t.lines) {
      const SaleBillLine& l = d.line;
      // Each line gets its own out key: the third line of PK7 is PK7-3.
      const std::string outKey = fileKey + "-" + std::to_string(++k);
      Exec(prodStock, l.saleCount, l.saleCode);
      Exec(itemStock, l.saleCount, l.saleItemId);
      // The stock figure for the ledger row is read after both stock updates of this line.
      Step(oldStock, l.saleCode, l.saleItemId);
      const double before = oldStock.getColumn(0).getDouble();
      // pc stays 0 when the item has no open batch, so that line adds nothing to cost and draws
      // nothing.
      double pc = 0;
      batches.reset();
      SQLite::bind(batches, l.saleCode, l.saleItemId);
      // Only the first open batch (oldest by ChangeDate, then ID) is used, for the whole line
      // count.
      if (batches.executeStep()) {
        pc = batches.getColumn(2).getDouble();
        const std::string in = batches.getColumn(0).getString();
        // The read is ended before draw and sent write to T_ProdStock.
        batches.reset();
        Exec(draw, l.saleCode, l.saleItemId, outKey, in, l.saleCount, pc, pc, now);
        Exec(sent, l.saleCount, in);
      }
      // Cost of the line at the batch price: pc 3.5 with a count of 2 adds 7.
      cost += pc * l.saleCount;
      // The ledger row records the sale as a negative count, -2 for a count of 2.
      Exec(ledger, outKey, date, billCode, l.saleCode, l.saleItemId, before, -l.saleCount,
           l.salePrice, pc, now);
      Exec(line, saleId, billCode, now, now, l.saleCode, l.saleItemId, l.saleSearchCode,
           l.saleContent, l.saleProperty, l.saleUnitCode, l.saleShowUnitCode, l.saleCount,
           l.saleShowCount, l.salePrice, l.saleShowPrice, l.saleAmount, l.saleDiscountPrice,
           date, pc * l.saleCount);
    }
    // The sale's total cost is set only after the loop, once every line's cost is known.
    Exec(totals, cost, saleId);
    const std::string recCode = "SKPOS" + std::to_string(n);
    Exec(recMain, recCode, saleId, billCode, due, due, std::string("admin"), date, now, now,
         fileKey);
    // Must follow the recMain insert directly: MainBillID is that receipt head's rowid.
    Exec(recLine, g_raw->getLastInsertRowid(), recCode, saleId, billCode, due, due, date, now,
         now, fileKey);
    Exec(extend, billCode, static_cast<double>(t.lines.size()), due, due, due, now);
    Exec(cust, 0.0, date);
    // The bill counters for types 0 and 4 each advance by one.
    Exec(codeUp, 0, date.substr(0, 7));
    Exec(codeUp, 4, date.substr(0, 7));
    Exec(log, now, "单据号：" + billCode, now);
    // Three S_Outbox rows, one per writer, each with a JSON array holding the bill code, such as
    // ["XSDPOS7"].
    for (const char* w : {"MakeSaleFile", "MakeMobSaleFile", "MakeMobRecFile"})
      Exec(owe, std::string(w), "[\"" + billCode + "\"]", now, now);
    g_raw->exec("COMMIT");
    // The three files, as large as ours: the bill with its lines.
    Json::Value doc(Json::objectValue);
    // The document is rebuilt each call from the ticket's lines so the files match our side in
    // size.
    doc["BillCode"] = billCode;
    for (const SaleDraftLine& d : t.lines) {
      Json::Value row(Json::objectValue);
      row["SaleCode"] = d.line.saleCode;
      row["SaleItemID"] = d.line.saleItemId;
      row["SaleContent"] = d.line.saleContent;
      row["SaleCount"] = d.line.saleCount;
      row["SalePrice"] = d.line.salePrice;
      row["SaleAmount"] = d.line.saleAmount;
      doc["Lines"].append(row);
    }
    // Serialized once; the same text goes into all three files.
    const std::string text = CJsonHelper::JsonValue2CString(doc);
    // Written outside the transaction into CSDataUp under the current path, named by prefix and n,
    // such as RAW_SALE_7.json.
    for (const char* f : {"RAW_SALE_", "RAW_MOBSALE_", "RAW_MOBREC_"})
      CUtil::WriteUTF8DataToFile(CUtil::GetCurrentPath() + "/CSDataUp/" + f + std::to_string(n) +
                                     ".json",
                                 text, false);
  }
};

void RawCheckoutCase(benchmark::State& state) {
  // One RawCheckout per run, so its statements are prepared outside the timed loop.
  RawCheckout raw;
  Picker pick;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Drawn from the same seeded sequence as OursCheckout's tickets, untimed as there.
    const PosTicket t = TicketOf(10, pick, "");
    state.ResumeTiming();
    // n numbers the saves of this run from 1, keeping bill codes and file names distinct within
    // it.
    raw.Save(t, ++n);
  }
}

// ---- The suspended tickets ----

void OursListSuspended(benchmark::State& state) {
  // The vector is reused across iterations and filled by ListSuspendedPosTickets.
  std::vector<PosSuspended> rows;
  for (auto _ : state) {
    std::string msg;
    // Exactly 1000 rows are expected, the number main suspended before registering the cases.
    if (!ListSuspendedPosTickets(rows, msg) || rows.size() != 1000) {
      state.SkipWithError("list failed");
      return;
    }
  }
}

void RawListSuspended(benchmark::State& state) {
  // Same five columns in ID order; every value is fetched as text and its length summed, so each
  // column of each row is really read.
  SQLite::Statement q(*g_raw,
                      "SELECT BillCode,CustName,BillDate,Amount,UserName FROM T_TempPosBill order "
                      "by ID");
  size_t bytes = 0;
  for (auto _ : state) {
    q.reset();
    while (q.executeStep())
      for (int c = 0; c < 5; ++c) bytes += q.getColumn(c).getString().size();
  }
  benchmark::DoNotOptimize(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest(argv, argv + argc);
  BenchShop shop("pos", 1.0, true);
  // The shop reads its options (--shop, --scale) from rest, which later goes to
  // benchmark::Initialize.
  shop.TakeArgs(rest);
  // Exit code 1 when the shop cannot be opened or generated.
  if (!shop.Open()) return 1;
  // The host's defaults: negative stock allowed, a main shop writing change files.
  CUtil::CreateMemoryMapping("_NegativeStock", "1");
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  CUtil::CreateMemoryMapping("_CURUSERID", "1");
  CUtil::CreateMemoryMapping("ISMYSQLSERVER", "1");
  CUtil::CreateMemoryMapping("MACHNO", "001");
  // The folder, under the shop's home, that the change files of checkouts are written into.
  CUtil::DirIsExist(shop.Home() + "/CSDataUp");

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  g_raw = shop.OpenRaw();
  // Clamped to 1 so Picker::Next never takes a modulus of zero on a shop with no products.
  g_products = std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_Prod"));
  g_rules = ReadMemberDiscountRules();
  std::printf("%d products, %d sale bills\n", g_products,
              db.ExecForScalarInt("SELECT count(*) FROM T_Sale"));

  // 1,000 suspended tickets of five lines each.
  Picker pick;
  // Every third ticket (i = 0, 3, ..., 999, that is 334 of them) names kCustomer, the other 666
  // have none; any failure stops before benchmarking.
  for (int i = 0; i < 1000; ++i) {
    std::string code, msg;
    if (!SuspendPosTicket(TicketOf(5, pick, i % 3 ? "" : kCustomer), code, msg)) {
      std::fprintf(stderr, "suspending failed: %s\n", msg.c_str());
      return 1;
    }
  }

  // Cases report in microseconds on the console; the pair table converts everything to
  // milliseconds.
  const auto us = benchmark::kMicrosecond;
  // Each pair shares the part after the slash, which is how PairReporter sets "ours/x" beside
  // "raw/x".
  benchmark::RegisterBenchmark("ours/scan_line", OursScanLine)->Unit(us);
  benchmark::RegisterBenchmark("raw/scan_line", RawScanLine)->Unit(us);
  benchmark::RegisterBenchmark("ours/checkout_10", OursCheckout)->Unit(us);
  benchmark::RegisterBenchmark("raw/checkout_10", RawCheckoutCase)->Unit(us);
  benchmark::RegisterBenchmark("ours/list_suspended", OursListSuspended)->Unit(us);
  benchmark::RegisterBenchmark("raw/list_suspended", RawListSuspended)->Unit(us);

  // Each default applies only when the command line does not set that option; five repetitions
  // give the medians the table reports.
  PairReporter::DefaultFlag(rest, "--benchmark_repetitions=5");
  // Interleaving mixes the repetitions of different cases, so a slow spell on the machine is not
  // borne by one side alone.
  PairReporter::DefaultFlag(rest, "--benchmark_enable_random_interleaving=true");
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  // Wall-clock time is compared, so a checkout's file writes and waits count, not only its CPU
  // time.
  PairReporter reporter("ours", "work", true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The raw connection is closed before the adapter singleton is released.
  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

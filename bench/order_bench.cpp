// bench_orders: what a sales clerk waits for in the order windows, on the large shop (50,000
// sale orders at scale 1), each beside raw SQLite doing the same reads or writes with prepared
// statements on a second connection.
//   ours/order_first_page  the order list's search over every order as the list window runs
//                          it (COrderListDlg::Search): the operators the user sees
//                          (VisibleOrderUsers), the first page of 100 (QueryOrderList) and the
//                          footer totals of the filter (QueryOrderListTotals). Goal <= 100 ms.
//   ours/refresh_1000      the list's price refresh of 1,000 ticked orders
//                          (RefreshSaleOrderPrices) from each customer's latest quotation, else
//                          the sale price: one transaction, the commit, then the order files
//                          written from the outbox and made durable (VekSync::Sync), as the
//                          window waits for them. Each run takes the next 1,000 orders of the
//                          list (one in ten is closed and left out). Goal <= 2 s.
//                          raw: the same reads and updates in one transaction, committed; it
//                          writes no change files.
//   ours/statement_500     the statement document of a customer with 500 open sale bills
//                          (MakeStatementDocument): the rows read, the HTML filled from the
//                          template and written durably. Goal <= 200 ms.
//                          raw: the same query, the rows formatted, the file written (temporary
//                          file, fsync, rename).
// Both sides run under the run-time values the host publishes by default (bench_runtime.h).
//   bench_orders [--shop DIR] [--scale F] [benchmark flags]
// The customer of the statement and its 500 bills (3 lines each, half of them partly paid with
// the bill, every fifth with a later receipt) are added at start with bound statements.
// Without --shop a demo shop of the given scale (default 1) is generated in a temporary folder;
// a shop given with --shop is copied first (refreshes commit), so it is left as it was.
#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/VariadicBind.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench_runtime.h"
#include "bench_shop.h"
#include "data/db_adapter.h"
#include "data/vocabulary.h"
#include "docs/bill_documents.h"
#include "pair_reporter.h"
#include "sales/order_actions.h"
#include "sales/order_list.h"
#include "shop_generator.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Each refresh run takes this many orders. main refuses a shop with fewer sale orders, so one run
// never has to wrap round the list inside a single batch.
constexpr int kRefreshed = 1000;
// Each of these bills gets 3 lines, so the statement reads about 500 heads, 1,500 lines and their
// receipts.
constexpr int kStatementBills = 500;
// The statement and the raw lookups find the customer by this name.
constexpr const char* kStatementCustName = "对账客户";
// The inserts use this code as the key, and main checks it to decide whether the customer still
// has to be added.
constexpr const char* kStatementCustCode = "CDZ000001";

// The second connection, opened after StartLikeTheHost and shared by the raw cases. main resets it
// before releasing the adapter instance.
std::unique_ptr<SQLite::Database> g_raw;
// main fills this once from QueryOrderList with no practical limit. Chosen only reads it.
std::vector<int64_t> g_listed;  // every order, in the list's order (newest first)

// Converts a span to the seconds that SetIterationTime expects for the manual-time cases.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <typename... Values>
void Exec(SQLite::Statement& stmt, const Values&... values) {
  // The statement is reset before every bind, so one prepared statement can be reused across
  // calls. The bind then overwrites every parameter position.
  stmt.reset();
  SQLite::bind(stmt, values...);
  stmt.exec();
}
template <typename... Values>
bool Step(SQLite::Statement& stmt, const Values&... values) {
  // Returns whether a first row exists. Callers read its columns and then reset it, so the read
  // does not stay open until the next call.
  stmt.reset();
  SQLite::bind(stmt, values...);
  return stmt.executeStep();
}

// ---- The order list ----

// Every order: the user widens the dates over the whole history.
OrderListFilter AllOrders() {
  // Only the date span is set; every other filter field keeps its default.
  OrderListFilter f;
  f.fromDate = "2000-01-01";
  f.toDate = "2099-12-31";
  return f;
}

void OursFirstPage(benchmark::State& state) {
  // These live outside the loop so the counter after the loop can read the last iteration's
  // totals.
  std::vector<OrderListRow> rows;
  OrderListTotals totals;
  for (auto _ : state) {
    // The filter and the visible users are rebuilt on every iteration, so the setting lookup
    // behind VisibleOrderUsers is timed as the window runs it.
    OrderListFilter f = AllOrders();
    f.users = VisibleOrderUsers();
    std::string msg;
    // Fewer than 100 rows also counts as failure. main guarantees at least kRefreshed orders, so a
    // full first page exists.
    if (!QueryOrderList(f, 0, 100, rows, msg) || rows.size() != 100 ||
        !QueryOrderListTotals(f, totals, msg)) {
      // Google Benchmark needs the loop left right after SkipWithError, hence the return.
      state.SkipWithError("list failed");
      return;
    }
  }
  state.counters["orders"] = static_cast<double>(totals.orders);
}

void RawFirstPage(benchmark::State& state) {
  // Stands for the read of the ONLYSHOWMYCUST setting. Its value is only counted and never narrows
  // the page query.
  SQLite::Statement setting(*g_raw, "select SetVal from S_SysSetting where SetType=?");
  SQLite::Statement page(*g_raw,
                         "select a.OrderID,a.BillCode,a.BillDate,a.CompanyName,a.SendAddr,"
                         "a.UserName,a.Remark,a.OrderStatus,a.OrderCount,a.RecCount,a.BillAmount,"
                         "a.DiscountAmount,a.GetAmount,a.OweAmount from T_SaleOrderMain a where "
                         "a.BillDate>=? and a.BillDate<=? order by a.BillDate desc,a.OrderID "
                         "desc limit 100 offset 0");
  SQLite::Statement sums(*g_raw,
                         "select count(1),ifnull(sum(a.OrderCount),0),ifnull(sum(a.RecCount),0),"
                         "ifnull(sum(a.DiscountAmount),0),ifnull(sum(a.GetAmount),0) from "
                         "T_SaleOrderMain a where a.BillDate>=? and a.BillDate<=?");
  // Every column is turned into a string and its size is summed, so each value is really read.
  // DoNotOptimize keeps that work from being dropped.
  size_t bytes = 0;
  for (auto _ : state) {
    if (Step(setting, "ONLYSHOWMYCUST")) bytes += setting.getColumn(0).getString().size();
    setting.reset();
    page.reset();
    // The upper bound carries a time so that bills stamped late on the last day still match. Limit
    // and offset are fixed in the SQL.
    SQLite::bind(page, "2000-01-01", "2099-12-31 23:59:59");
    while (page.executeStep())
      for (int c = 0; c < page.getColumnCount(); ++c) bytes += page.getColumn(c).getString().size();
    // The count is added to bytes only so the totals result is used.
    if (Step(sums, "2000-01-01", "2099-12-31 23:59:59")) bytes += sums.getColumn(0).getInt();
    sums.reset();
  }
  benchmark::DoNotOptimize(bytes);
}

// ---- The price refresh ----

// The orders of run n: the next 1,000 of the list.
std::vector<int64_t> Chosen(int& next) {
  // next is advanced by kRefreshed per call and taken modulo the list size. With 50,000 orders,
  // run 1 takes entries 0 to 999 and run 2 takes 1,000 to 1,999.
  std::vector<int64_t> ids;
  for (int i = 0; i < kRefreshed; ++i)
    ids.push_back(g_listed[static_cast<size_t>(next++) % g_listed.size()]);
  return ids;
}

void OursRefresh(benchmark::State& state) {
  // A function-level static, so later repetitions continue with fresh orders. RawRefreshCase keeps
  // its own counter, so its run n takes the same indexes of the list as run n here.
  static int next = 0;
  int refreshed = 0;
  for (auto _ : state) {
    const std::vector<int64_t> ids = Chosen(next);
    // The clock starts after the ids are chosen. It stops only after VekSync::Sync, so writing the
    // order files and making them durable is part of the time.
    const auto t0 = Clock::now();
    const OrderBatchOutcome out = RefreshSaleOrderPrices(ids);
    VekSync::Sync();
    state.SetIterationTime(Seconds(Clock::now() - t0));
    // done can be below kRefreshed because closed orders are left out. Only a batch with nothing
    // done counts as failure.
    if (out.done == 0) {
      state.SkipWithError(out.msg.c_str());
      return;
    }
    refreshed = out.done;
  }
  state.counters["orders"] = refreshed;
}

// The reads and writes of the refresh: each order's head and lines, each line's price (the
// customer's latest quotation of the item in its unit, else the unit's sale price, each
// looked up once per batch), the lines and the head updated.
class RawRefresh {
 public:
  // The statements are members prepared in the constructor, so RawRefreshCase prepares them before
  // any timed run.
  explicit RawRefresh(SQLite::Database& db) : db_(db) {}

  int Run(const std::vector<int64_t>& ids) {
    // One transaction for the batch, as in RefreshSaleOrderPrices.
    db_.exec("BEGIN");
    // Both caches are cleared per batch, so each price is looked up at most once per batch and
    // never reused from an earlier one.
    quoted_.clear();
    sale_.clear();
    int done = 0;
    // One timestamp for every head in the batch.
    const std::string now = CUtil::GetCurDateTimeString(1);
    for (int64_t id : ids) {
      // An id with no head row is skipped and not counted.
      if (!Step(head_, id)) continue;
      const std::string cust = head_.getColumn(0).getString();
      const int status = head_.getColumn(1).getInt();
      // The head is reset after both columns are copied, before the other statements run.
      head_.reset();
      // Closed and withdrawn orders keep their prices and are not counted in done.
      if (status == kOrderClosed || status == kOrderWithdrawn) continue;
      struct Line {
        int64_t id;
        std::string prod, item, unit;
        double coefficient;
      };
      std::vector<Line> lines;
      // lines_ is bound by hand, so it is reset first to drop the previous order's state.
      lines_.reset();
      lines_.bind(1, static_cast<int64_t>(id));
      // All lines are read into memory before any update, so the select is finished before line_
      // writes to the same table.
      while (lines_.executeStep())
        lines.push_back({lines_.getColumn(0).getInt64(), lines_.getColumn(1).getString(),
                         lines_.getColumn(2).getString(), lines_.getColumn(3).getString(),
                         lines_.getColumn(4).getDouble()});
      for (const Line& l : lines) {
        // The price is rounded to 4 places and passed four times. line_ divides it by the
        // coefficient for ProdPrice, with 0 treated as 1. For example, a show price of 12 with
        // coefficient 6 gives a ProdPrice of 2.
        const double price = CUtil::RoundAs(Price(cust, l.prod, l.item, l.unit, l.coefficient), 4);
        Exec(line_, price, price, price, price, l.id);
      }
      // The id is bound twice: once in the sum's subquery and once in the where clause. This must
      // follow every line update because it sums the new ProdAmount values.
      Exec(amount_, id, id);
      // This must run after amount_ because it reads the BillAmount just written. For example,
      // BillAmount 100, rate 0.9 and GetAmount 30 give DiscountAmount 90 and OweAmount 60.
      Exec(discount_, now, id);
      ++done;
    }
    db_.exec("COMMIT");
    return done;
  }

 private:
  // Uses two caches. quoted_ is keyed by customer, product, item and unit and holds the final
  // price. sale_ drops the customer and holds the fallback price, so customers without a quotation
  // share it.
  double Price(const std::string& cust, const std::string& prod, const std::string& item,
               const std::string& unit, double coefficient) {
    const auto key = std::make_tuple(cust, prod, item, unit);
    if (auto it = quoted_.find(key); it != quoted_.end()) return it->second;
    double price = 0;
    // offer_ orders by ID descending with limit 1, so the quotation with the highest ID wins.
    if (Step(offer_, cust, prod, item, unit)) {
      price = offer_.getColumn(0).getDouble();
    } else {
      const auto saleKey = std::make_tuple(prod, item, unit);
      auto it = sale_.find(saleKey);
      if (it == sale_.end()) {
        // A missing item row gives 0 and a missing product gives an empty base unit.
        double base = Step(itemPrice_, prod, item) ? itemPrice_.getColumn(0).getDouble() : 0;
        std::string baseUnit = Step(prodUnit_, prod) ? prodUnit_.getColumn(0).getString() : "";
        double own = 0;
        // The multi-unit table is read only when the line's unit differs from the base unit.
        if (!unit.empty() && unit != baseUnit && Step(multi_, prod, unit))
          own = multi_.getColumn(0).getDouble();
        // An empty unit or the base unit takes the item price. Otherwise a positive multi-unit
        // price wins, and failing that, base times coefficient (a coefficient of 0 or less counts
        // as 1). For example, base 10, a box unit with no own price and coefficient 12 give 120.
        const double p = unit.empty() || unit == baseUnit ? base
                         : own > 0                       ? own
                                                         : base * (coefficient > 0 ? coefficient : 1);
        it = sale_.emplace(saleKey, p).first;
        // All three lookups are reset, even one that was never stepped, so none stays open.
        for (SQLite::Statement* s : {&itemPrice_, &prodUnit_, &multi_}) s->reset();
      }
      price = it->second;
    }
    // offer_ is reset on both paths, after the fallback statements have run.
    offer_.reset();
    // Whatever the source, the result is cached under the full key.
    return quoted_[key] = price;
  }

  // This must stay declared before the statements, because members initialise in declaration order
  // and each statement's initialiser uses db_.
  SQLite::Database& db_;
  std::map<std::tuple<std::string, std::string, std::string, std::string>, double> quoted_;
  std::map<std::tuple<std::string, std::string, std::string>, double> sale_;
  SQLite::Statement head_{db_, "select CompanyCode,OrderStatus from T_SaleOrderMain where OrderID=?"};
  SQLite::Statement lines_{db_,
      "select ID,ProdID,ProdItemID,ProdShowUnitCode,Coefficient from T_SaleOrderItem where "
      "OrderID=? order by ID"};
  SQLite::Statement offer_{db_,
      "select ProdShowPrice from T_SaleOfferItem where CompanyCode=? and ProdID=? and "
      "ProdItemID=? and ProdShowUnitCode=? order by ID DESC limit 1"};
  SQLite::Statement itemPrice_{db_, "select SalePrice from T_ProdItem where ProdID=? and ProdItemID=?"};
  SQLite::Statement prodUnit_{db_, "select UnitID from T_Prod where ProdID=?"};
  SQLite::Statement multi_{db_,
      "select SalePrice from T_MultiUnit where ProdID=? and UnitID=? order by ID limit 1"};
  SQLite::Statement line_{db_,
      "update T_SaleOrderItem set ProdPrice=round((?)/(CASE WHEN Coefficient=0 THEN 1 ELSE "
      "Coefficient END),8),ProdDiscountPrice=round((?)/(CASE WHEN Coefficient=0 THEN 1 ELSE "
      "Coefficient END)*ProdDiscountRate,8),ProdShowPrice=?,ProdAmount=round(ProdShowCount*(?)"
      "*ProdDiscountRate,2) where ID=?"};
  SQLite::Statement amount_{db_,
      "update T_SaleOrderMain set BillAmount=(select round(ifnull(sum(ProdAmount),0),2) from "
      "T_SaleOrderItem where OrderID=?) where OrderID=?"};
  SQLite::Statement discount_{db_,
      "update T_SaleOrderMain set DiscountAmount=round(BillAmount*DiscountRate,2),"
      "OweAmount=round(round(BillAmount*DiscountRate,2)-GetAmount,2),LastUpdateDate=? where "
      "OrderID=?"};
};

void RawRefreshCase(benchmark::State& state) {
  static int next = 0;
  // Built for each call, so preparing the statements stays outside the manual timing.
  RawRefresh raw(*g_raw);
  int refreshed = 0;
  for (auto _ : state) {
    const std::vector<int64_t> ids = Chosen(next);
    const auto t0 = Clock::now();
    refreshed = raw.Run(ids);
    // Only Run is timed. It commits, but writes no outbox files and calls no Sync.
    state.SetIterationTime(Seconds(Clock::now() - t0));
  }
  state.counters["orders"] = refreshed;
}

// ---- The statement ----

void OursStatement(benchmark::State& state) {
  // Holds the last iteration's row count for the counter.
  int rows = 0;
  for (auto _ : state) {
    BillDocument doc;
    std::string msg;
    if (!MakeStatementDocument(kStatementCustName, "", doc, msg)) {
      state.SkipWithError(msg.c_str());
      return;
    }
    rows = doc.rows;
    // Deleting the document is left out of the timing, and each run writes a new file.
    state.PauseTiming();
    std::error_code ec;
    fs::remove(doc.path, ec);
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

// The statement's query as the document runs it (one result set in the document's order).
constexpr const char* kRawStatementSql =
    "with s as (select SaleID,BillCode,BillDate,DiscountAmount*Copies as Amt,OweAmount,Copies,"
    "DiscountRate,IsSystem from T_Sale where CompanyCode=? and BillType != -1 and OweAmount<>0) "
    "select Grp,BillKey,Kind,Seq,Code,Content,BillDate,Amount,OweAmount,Cnt,Unit,Price,Prop from ("
    "select 0 as Grp,'' as BillKey,0 as Kind,0 as Seq,'XSD' as Code,'期初' as Content,'' as "
    "BillDate,sum(Amt) as Amount,sum(OweAmount) as OweAmount,'' as Cnt,'' as Unit,0 as Price,"
    "'' as Prop,count(1) as N from s where IsSystem=1) where N>0 "
    "union all "
    "select 0,r.RecDate,2,r.ID,'SKD','收款 '||r.RecCode,r.RecDate,r.RecAmount,0,'','',0,'' from s "
    "join T_Receipts r on r.BillCode=s.BillCode and r.BillType in (?,?,?) where s.IsSystem=1 and "
    "r.RecAmount<>0 "
    "union all "
    "select 1,s.BillDate||s.BillCode,0,s.SaleID,'XSD','销售 '||s.BillCode,s.BillDate,s.Amt,"
    "s.OweAmount,'','',0,'' from s where s.IsSystem=0 "
    "union all "
    "select 1,s.BillDate||s.BillCode,1,l.ID,l.SaleCode,l.SaleContent,'',l.SaleAmount*s.Copies,0,"
    "l.SaleShowCount*s.Copies,ifnull((select u.UnitName from T_Unit u where "
    "u.UnitID=l.SaleShowUnitCode),''),l.SaleDiscountPrice*s.DiscountRate,l.SaleProperty from s "
    "join T_SaleList l on l.SaleID=s.SaleID where s.IsSystem=0 "
    "union all "
    "select 1,s.BillDate||s.BillCode,2,r.ID,'SKD','收款 '||r.RecCode,r.RecDate,r.RecAmount,0,'','',0,"
    "'' from s join T_Receipts r on r.BillCode=s.BillCode and r.BillType in (?,?,?) where "
    "s.IsSystem=0 and r.RecAmount<>0 "
    "order by 1,2,3,4";

// Writes to path plus ".tmp", fsyncs it and renames it over path. The target is therefore either
// its old self or the complete text.
bool WriteDurably(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write counts as failure.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The fsync runs even after a failed write, and both results must hold.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  // The rename happens only when both the write and the fsync succeeded.
  return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

void RawStatement(benchmark::State& state) {
  // These four statements match the document's reads: the code by name, the rows, the company
  // heading and the recipient details.
  SQLite::Statement cust(*g_raw, "select CustCode from T_Customer where CustName=? and CustType=1");
  SQLite::Statement rowsQ(*g_raw, kRawStatementSql);
  SQLite::Statement company(*g_raw,
                            "select CompanyName,Address,Tel from t_CloudUser where IsCurrent=1 "
                            "order by ID limit 1");
  SQLite::Statement to(*g_raw,
                       "Select CustCode,Tel,Email,QQ from T_Customer where CustType=? And CustName=?");
  // main's untimed first statement creates this folder and its template.
  const std::string folder = DocumentFolder();
  int rows = 0;
  for (auto _ : state) {
    if (!Step(cust, kStatementCustName)) {
      state.SkipWithError("no customer");
      return;
    }
    const std::string code = cust.getColumn(0).getString();
    cust.reset();
    // The template is read from disk on every iteration, as the document does.
    std::ifstream in(folder + "/" + kStatementTemplate, std::ios::binary);
    std::ostringstream tmpl;
    tmpl << in.rdbuf();
    std::string html;
    double owed = 0;
    rows = 0;
    rowsQ.reset();
    const int pay = vek::kRecLineSalePay, rec = vek::kRecLineSaleRec, bal = vek::kRecLineBalance;
    // Binds the customer code, then the pay, receive and balance receipt types twice: once for the
    // opening-bill receipts and once for the receipts of ordinary bills. The result set holds an
    // opening summary row (only when system bills exist), each bill head, its lines and its
    // receipts, sorted by group, date and code, then kind and id.
    SQLite::bind(rowsQ, code, pay, rec, bal, pay, rec, bal);
    char buf[512];
    while (rowsQ.executeStep()) {
      const std::string kind = rowsQ.getColumn(4).getString();
      // Only rows whose code is XSD add to owed.
      if (kind == "XSD") owed += rowsQ.getColumn(8).getDouble();
      // snprintf cuts any row longer than the 512-byte buffer.
      std::snprintf(buf, sizeof buf, "<tr><td>%s</td><td>%s</td><td>%.2f</td><td>%.2f</td></tr>\n",
                    rowsQ.getColumn(6).getText(), rowsQ.getColumn(5).getText(),
                    rowsQ.getColumn(7).getDouble(), rowsQ.getColumn(8).getDouble());
      html += buf;
      ++rows;
    }
    // The company heading is read after the rows and appended to the text.
    if (Step(company)) html += company.getColumn(0).getString();
    company.reset();
    const std::string stamp = CUtil::GetMiliSecondTime();
    // The millisecond stamp gives each run its own file name.
    const std::string path = folder + "/raw_" + stamp + ".html";
    if (!WriteDurably(path, tmpl.str() + html)) {
      state.SkipWithError("cannot write");
      return;
    }
    // The recipient lookup runs after the write, so it adds only the cost of the read.
    if (Step(to, 1, kStatementCustName)) html += to.getColumn(1).getString();
    to.reset();
    state.PauseTiming();
    std::error_code ec;
    fs::remove(path, ec);
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

// ---- Set-up ----

// A customer with kStatementBills open sale bills of 3 lines, each half paid with the bill
// (every second) and partly received later (every fifth), written with bound statements.
void AddStatementCustomer(SQLite::Database& db, int products) {
  // All inserts run in one transaction on the setup connection, before the host starts.
  db.exec("BEGIN");
  SQLite::Statement cust(db,
                         "INSERT INTO T_Customer(CustCode,CustName,SearchCode,CustType,Tel,Email,"
                         "CreateDate,UpdateDate) VALUES (?,?,'DZKH',1,'0755-86000000',"
                         "'13800000000',?,?)");
  SQLite::Statement sale(db,
                         "INSERT INTO T_Sale(BillCode,BillDate,BillType,CompanyCode,CompanyName,"
                         "BillAmount,DiscountAmount,GetAmount,OweAmount,DiscountRate,Copies,"
                         "FileKey,UserID,UserName,CreateDate,LastUpdateDate) "
                         "VALUES (?,?,0,?,?,?,?,?,?,1,1,?,1,'admin',?,?)");
  SQLite::Statement line(db,
                         "INSERT INTO T_SaleList(SaleID,SaleBillCode,SaleCode,SaleItemID,"
                         "SaleContent,SaleProperty,SaleCount,SaleShowCount,SaleShowUnitCode,"
                         "SalePrice,SaleAmount,SaleDiscountRate,SaleDiscountPrice,SaleDate,"
                         "CompanyCode,CompanyName,RowID,CreateDate,LastUpdateDate) "
                         "VALUES (?,?,?,?,?,'白色,M',2,2,'U01',?,?,1,?,?,?,?,?,?,?)");
  SQLite::Statement recMain(db,
                            "INSERT INTO T_ReceiptsMain(RecCode,RecDate,BillCode,BillID,BillType,"
                            "CompanyCode,CompanyName,BillAmount,RecAmount,FileKey,UserID,UserName,"
                            "CreateDate,LastUpdateDate) VALUES (?,?,?,?,0,?,?,?,?,?,1,'admin',?,?)");
  SQLite::Statement recLine(db,
                            "INSERT INTO T_Receipts(RecCode,RecDate,BillCode,BillID,MainBillID,"
                            "BillType,AmountType,CompanyCode,CompanyName,AccountID,AccountName,"
                            "BillAmount,RecAmount,CreateDate,LastUpdateDate) "
                            "VALUES (?,?,?,?,?,?,1,?,?,1,'现金',?,?,?,?)");
  const std::string now = "2024-12-31 18:00:00";
  // The customer row goes first; every bill and receipt below refers to its code and name.
  Exec(cust, kStatementCustCode, kStatementCustName, now, now);
  for (int b = 0; b < kStatementBills; ++b) {
    char code[32], day[16];
    std::snprintf(code, sizeof code, "XSDDZ%06d", b);
    // The month is b/28%12+1 and the day is b%28+1, so every date is valid. For example, b=499
    // gives 2024-06-24.
    std::snprintf(day, sizeof day, "2024-%02d-%02d", b / 28 % 12 + 1, b % 28 + 1);
    // Three lines of 2 at price each give the amount. For example, b=7 gives price 27 and amount
    // 162.
    const double price = 20 + b % 50, amount = price * 2 * 3;
    // Odd bills are half paid with the bill, and every fifth gets 10 more later. For b=5: amount
    // 150, paid 75, later 10, owing 65. The owed amount stays at least 50, so all 500 bills remain
    // open.
    const double paid = b % 2 ? amount / 2 : 0, later = b % 5 == 0 ? 10 : 0;
    Exec(sale, code, day, kStatementCustCode, kStatementCustName, amount, amount, paid + later,
         amount - paid - later, std::string("FKDZ") + code, now, now);
    // The new SaleID ties the lines and the receipts to this bill.
    const int64_t saleId = db.getLastInsertRowid();
    for (int l = 0; l < 3; ++l) {
      // Products are used in turn, modulo the count. main passes at least 1, so this never divides
      // by zero.
      const int p = (b * 3 + l) % products;
      Exec(line, saleId, code, GenProdID(p), GenProdItemID(p, 0), "商品" + std::to_string(p),
           price, price * 2, price, day, kStatementCustCode, kStatementCustName,
           std::string("RDZ") + code + "-" + std::to_string(l), now, now);
    }
    // n numbers this bill's receipts, so their codes end in -0 and -1.
    int n = 0;
    for (const auto& [amountPaid, type] : {std::pair<double, int>{paid, vek::kRecLineSalePay},
                                           std::pair<double, int>{later, vek::kRecLineSaleRec}}) {
      // A zero amount writes no receipt.
      if (amountPaid <= 0) continue;
      const std::string rec = std::string("SKDZ") + code + "-" + std::to_string(n++);
      Exec(recMain, rec, day, code, saleId, kStatementCustCode, kStatementCustName, amount,
           amountPaid, rec, now, now);
      // MainBillID is the rowid of the receipt head inserted just before, so this must follow
      // recMain directly.
      Exec(recLine, rec, day, code, saleId, db.getLastInsertRowid(), type,
           kStatementCustCode, kStatementCustName, amount, amountPaid, now, now);
    }
  }
  db.exec("COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest(argv, argv + argc);
  // The default scale is 1. A shop given with --shop is copied first, because the refresh cases
  // commit.
  BenchShop shop("orders", 1.0, true);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  {
    // The setup connection lives only in this block and closes before StartLikeTheHost.
    auto setup = shop.OpenRaw();
    const int orders = setup->execAndGet("SELECT count(*) FROM T_SaleOrderMain").getInt();
    if (orders < kRefreshed) {
      std::fprintf(stderr, "the shop has %d sale orders: make it again with vek_gen_shop\n", orders);
      return 1;
    }
    const int products = std::max(1, setup->execAndGet("SELECT count(*) FROM T_Prod").getInt());
    SQLite::Statement known(*setup, "SELECT count(*) FROM T_Customer WHERE CustCode=?");
    // Looks the customer up by code, so a shop that already holds it is not given a second copy.
    const bool added = Step(known, kStatementCustCode) && known.getColumn(0).getInt() > 0;
    known.reset();
    if (!added) AddStatementCustomer(*setup, products);
    std::printf("%d sale orders, %d quotations, %d products\n", orders,
                setup->execAndGet("SELECT count(*) FROM T_SaleOfferMain").getInt(), products);
  }
  // The host is started only after the setup writes are committed.
  if (!StartLikeTheHost(shop)) return 1;
  g_raw = shop.OpenRaw();
  {
    std::vector<OrderListRow> rows;
    std::string msg;
    // Asks for a practically unlimited page, so g_listed holds every order in the list's
    // newest-first order.
    if (!QueryOrderList(AllOrders(), 0, 1 << 30, rows, msg)) {
      std::fprintf(stderr, "%s\n", msg.c_str());
      return 1;
    }
    for (const OrderListRow& r : rows) g_listed.push_back(r.orderId);
  }
  {
    // The template folder is made on the first document; a first statement, untimed.
    BillDocument doc;
    std::string msg;
    if (!MakeStatementDocument(kStatementCustName, "", doc, msg)) {
      std::fprintf(stderr, "statement: %s\n", msg.c_str());
      return 1;
    }
    std::printf("statement of %s: %d rows, owed %.2f\n", kStatementCustName, doc.rows, doc.amount);
    std::error_code ec;
    fs::remove(doc.path, ec);
  }

  benchmark::RegisterBenchmark("ours/order_first_page", OursFirstPage)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/order_first_page", RawFirstPage)->Unit(benchmark::kMillisecond);
  // Each refresh run changes and commits orders, so it runs once per repetition with manual time
  // and takes a fresh batch each time.
  benchmark::RegisterBenchmark("ours/refresh_1000", OursRefresh)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("raw/refresh_1000", RawRefreshCase)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("ours/statement_500", OursStatement)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/statement_500", RawStatement)->Unit(benchmark::kMillisecond);

  // Asks for three repetitions unless the caller sets them, so the goals below read medians.
  PairReporter::DefaultFlag(rest, "--benchmark_repetitions=3");
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("ours", "work", true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ngoals (medians)\n");
  const struct {
    const char* work;
    double goalMs;
  } goals[] = {{"order_first_page", 100}, {"refresh_1000", 2000}, {"statement_500", 200}};
  for (const auto& g : goals) {
    // The time is divided by 1e6 to give milliseconds. A time of 0 or less is not printed.
    const double ms = reporter.Time(std::string("ours/") + g.work) / 1e6;
    if (ms > 0)
      std::printf("  %-17s %9.2f ms  goal <= %.0f ms  %s\n", g.work, ms, g.goalMs,
                  ms <= g.goalMs ? "met" : "NOT met");
  }
  benchmark::Shutdown();

  // The raw connection is closed before the adapter instance is released.
  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

// bench_sale: what a shop assistant waits for when a sale bill is saved or deleted, on a large
// shop, beside raw SQLite writing the very same rows.
//   ours/save_20, ours/save_200  the sale editor's save (SaveSaleDraft) of a new bill of 20 or
//                                200 lines for a customer, half of it paid: the checks, the
//                                pipeline, the operation log, the commit, then the files the
//                                bill owes written from the outbox
//   ours/delete_20               the sale list's delete (DeleteSaleBills) of a 20-line bill
//                                saved just before (untimed), with its commit and files
//   raw/<case>                   raw SQLite prepared statements on a second connection writing
//                                the same rows (reading what they need, as the pipeline reads
//                                it) in one transaction, committed
// Both sides commit, on the same shop file with the adapter's WAL and synchronous FULL, under
// the run-time values the host publishes by default (bench_runtime.h). Our side also makes the
// written files durable as the module's one-second timer does: every run of a case is
// kSavesPerSync (20) saves followed by one VekSync::Sync(), timed with them, so each save
// carries a twentieth of it. A run's figure is the mean of its 20 saves; the table shows the
// median of the runs (20 by default: 400 saves per case and side) with the fastest and slowest
// run. Runs of all cases take turns in random order, so a busy moment hits both sides.
// A second table shows the statements alone: the pipeline (SaveSaleBill) and the raw writer,
// each rolled back, so no commit and no files.
//   bench_sale [--shop DIR] [--scale F] [--check] [--trace] [--statements] [benchmark flags]
// --check runs three saves and a delete on two equal copies of the shop, ours on one and raw
// on the other, and compares the rows each side wrote (row_capture.h); it exits non-zero when
// they differ. --trace prints the statements of one save of 2 lines and its delete.
// --statements adds SQLite's own time per statement text, both sides summed.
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
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_runtime.h"
#include "bench_shop.h"
#include "data/db_adapter.h"
#include "data/vocabulary.h"
#include "pair_reporter.h"
#include "row_capture.h"
#include "sales/price_rule.h"
#include "sales/product_lookup.h"
#include "sales/sale_editor_actions.h"
#include "sales/sale_editor_internal.h"
#include "sales/wipe_zero.h"
#include "shop_generator.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

using Clock = std::chrono::steady_clock;

int g_products = 1, g_itemsPerProduct = 1, g_customers = 1;
std::unique_ptr<SQLite::Database> g_raw;

struct Picker {
  uint64_t state = 7;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

std::string Fmt(const char* pattern, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

// A customer of the generated shop (every 20th is a supplier).
std::string CustomerName(Picker& pick) {
  int i = pick.Next(g_customers);
  if (i % 20 == 19) --i;
  return Fmt("客户%06d", i);
}

// A new bill as the editor builds it from scanned item codes (FindProductsByCode, the
// customer's price rule in MakeSaleLine), half of what is due paid in cash.
SaleDraft DraftOf(int lines, Picker& pick) {
  static const MemberDiscountRules rules = ReadMemberDiscountRules();
  SaleDraft d = NewSaleDraft();
  d.custName = CustomerName(pick);
  while (static_cast<int>(d.lines.size()) < lines) {
    const int p = pick.Next(g_products), k = pick.Next(g_itemsPerProduct);
    const ProdLookup found = FindProductsByCode(Fmt("SP%06d", p) + "-" + std::to_string(k));
    if (found.hits.empty()) continue;
    SaleDraftLine l;
    std::string msg;
    if (MakeSaleLine({found.hits[0], {}, 1.0 + d.lines.size() % 3, d.custName, "", d.billDate},
                     rules, l, msg))
      d.lines.push_back(l);
  }
  d.received = RoundMoney(ComputeTotals(d, WipeToZero(SumLineAmounts(d))).due / 2);
  return d;
}

bool AllRights(const std::string&) { return true; }

// The editor's save; the new bill's id, 0 on failure (msg says why).
int64_t OursSave(const SaleDraft& d, std::string& msg) {
  SaleSaveResult r;
  if (!SaveSaleDraft(d, SaveAnswers(), AllRights, r)) {
    msg = r.message;
    return 0;
  }
  return r.saleId;
}

// ---- The raw side ----

// Runs a prepared statement with the values bound in order (Step: to its first row).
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

// The rows the editor's save writes and the list's delete removes, by prepared statements,
// each row written once with its final values: reads first (numbering, customer, currency,
// operator, account, per line the cost, the stock before and the last purchase price), then
// the header, per line the ledger row, the line and the current stock of item and product,
// the receipt header and line, the bill extension row, the customer, the numbering and the
// operation log. --check compares these rows with ours.
class RawSale {
 public:
  explicit RawSale(SQLite::Database& db) : db_(db), ip_(CUtil::GetLocalIP()) {}

  void Save(const SaleDraft& d) {
    const std::string now = CUtil::GetCurDateTimeString(1), today = now.substr(0, 10);
    const std::string period = today.substr(0, 4) + today.substr(5, 2) + today.substr(8, 2);
    const std::string billCode = DrawCode("XSD", period, findSale_);
    const std::string recCode = DrawCode("SKD", period, findRec_);
    Step(cust_, d.custName);
    const std::string custCode = cust_.getColumn(0).getString();
    Step(currency_, kCurName);
    const std::string curId = currency_.getColumn(0).getString();
    Step(user_, "admin");
    const int64_t userId = user_.getColumn(0).getInt64();
    Step(account_);
    const int64_t accId = account_.getColumn(0).getInt64();
    const std::string accName = account_.getColumn(1).getString();
    const std::string fileKey = CUtil::GetMiliSecondTime();

    struct Line {
      const SaleBillLine* l;
      double cost, oldStock, pcPrice;
    };
    std::vector<Line> lines;
    double totalCost = 0, lineSum = 0, quantity = 0;
    for (const SaleDraftLine& dl : d.lines) {
      const SaleBillLine& l = dl.line;
      double unitCost = Step(cost_, l.saleCode, l.saleItemId, today) ? cost_.getColumn(0).getDouble() : 0;
      if (unitCost == 0 && Step(itemCost_, l.saleCode, l.saleItemId))
        unitCost = itemCost_.getColumn(0).getDouble();
      Step(oldStock_, l.saleCode, l.saleItemId, today, billCode);
      const double before = oldStock_.getColumn(0).getDouble();
      const double pc = Step(lastIn_, l.saleCode, l.saleItemId) ? lastIn_.getColumn(0).getDouble() : 0;
      lines.push_back({&l, unitCost * l.saleCount, before, pc});
      totalCost += unitCost * l.saleCount;
      lineSum += l.saleAmount;
      quantity += l.saleShowCount;
    }
    const double due = RoundMoney(lineSum), got = RoundMoney(d.received), owe = RoundMoney(due - got);

    Exec(head_, billCode, today, custCode, d.custName, due, due, got, owe, userId, now, now,
         billCode, fileKey, totalCost);
    const int64_t saleId = db_.getLastInsertRowid();
    for (const Line& x : lines) {
      const SaleBillLine& l = *x.l;
      Exec(ledger_, CUtil::GetMiliSecondTime(), today, billCode, l.saleCode, l.saleItemId,
           x.oldStock, -l.saleCount, l.salePrice, x.pcPrice, now);
      Exec(line_, saleId, billCode, custCode, d.custName, now, now, l.saleCode, l.saleItemId,
           l.saleSearchCode, l.saleContent, l.saleProperty, l.saleUnitCode, l.saleShowUnitCode,
           l.coefficient, l.saleCount, l.saleShowCount, l.salePrice, l.saleShowPrice,
           l.saleAmount, l.saleDiscountPrice, l.saleDiscountRate, today, x.cost);
      Exec(itemStock_, l.saleCount, l.saleItemId);
      Exec(prodStock_, l.saleCount, l.saleCode);
    }
    const std::string recAt = today + now.substr(10);
    Exec(recMain_, recCode, saleId, billCode, custCode, d.custName, due, got, owe,
         today + "单据收款" + MoneyText(got) + " ", userId, recAt, now, now,
         CUtil::GetMiliSecondTime());
    Exec(recLine_, db_.getLastInsertRowid(), recCode, saleId, billCode, custCode, d.custName, due,
         got, owe, recAt, today + "[" + accName + "]账户收款" + MoneyText(got), accId, accName,
         now, now, fileKey);
    Exec(extend_, billCode, now, curId, kCurName, quantity, due, due, got, owe, 1.0, 0.0, 100.0,
         today);
    Exec(custAmounts_, curId, owe, today, custCode);
    Exec(nextCode_, "XSD", period);
    Exec(nextCode_, "SKD", period);
    Exec(log_, "记销售", "新增", now,
         "单号" + billCode + " 金额" + MoneyText(due) + " 折后:" + MoneyText(due) + " 收:" +
             MoneyText(got),
         "admin@" + ip_, now);
    Done();
  }

  void Delete(int64_t saleId) {
    const std::string now = CUtil::GetCurDateTimeString(1);
    Step(sale_, saleId);
    const std::string billCode = sale_.getColumn(0).getString();
    const std::string custCode = sale_.getColumn(1).getString();
    const double owe = sale_.getColumn(2).getDouble();
    std::vector<std::tuple<std::string, std::string, double>> moves;
    stockRows_.reset();
    stockRows_.bind(1, billCode);
    while (stockRows_.executeStep())
      moves.emplace_back(stockRows_.getColumn(0).getString(), stockRows_.getColumn(1).getString(),
                         stockRows_.getColumn(2).getDouble());
    for (const auto& [prod, item, count] : moves) {
      Exec(itemStock_, count, item);
      Exec(prodStock_, count, prod);
    }
    Exec(delLedger_, billCode);
    Exec(delRecLines_, billCode);
    Exec(delRecMain_, billCode);
    Exec(delExtend_, billCode);
    Exec(delLines_, saleId);
    Exec(delSale_, saleId);
    // What the bill and the money taken with it moved: the bill's due amount.
    Exec(custBack_, owe, custCode);
    Exec(log_, "销售列表", "删除", now, "删除销售单" + billCode, "admin@" + ip_, now);
    Done();
  }

 private:
  static constexpr const char* kCurName = "人民币";

  // Reads left on a row would keep the connection's snapshot open past the commit.
  void Done() {
    for (SQLite::Statement* st : {&counter_, &findSale_, &findRec_, &cust_, &currency_, &user_,
                                  &account_, &cost_, &itemCost_, &oldStock_, &lastIn_, &sale_})
      st->reset();
  }

  // The next code of the counter (created for a new period) that no saved row uses yet.
  std::string DrawCode(const char* prefix, const std::string& period, SQLite::Statement& used) {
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
      if (Step(used, code) && used.getColumn(0).getInt() == 0) return code;
      Exec(nextCode_, prefix, period);
    }
  }

  SQLite::Database& db_;
  const std::string ip_;
  SQLite::Statement counter_{db_, "SELECT LastNO,PreCode FROM T_BillCode WHERE BillType=? AND YearMonth=? ORDER BY LastNO DESC LIMIT 1"};
  SQLite::Statement newCounter_{db_, "INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES (?,?,?,1)"};
  SQLite::Statement nextCode_{db_, "UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType=? AND YearMonth=?"};
  SQLite::Statement findSale_{db_, "select count(1) from T_Sale where BillCode=?"};
  SQLite::Statement findRec_{db_, "select count(1) from T_ReceiptsMain where RecCode=?"};
  SQLite::Statement cust_{db_, "select CustCode from T_Customer where CustName=? And CustType=1 limit 1"};
  SQLite::Statement currency_{db_, "select CurID from T_Currency where CurName=?"};
  SQLite::Statement user_{db_, "Select ID from T_User where UserName=?"};
  SQLite::Statement account_{db_, "SELECT AccID,AccName FROM T_Account WHERE IsDefault=1 order by AccID limit 1"};
  SQLite::Statement cost_{db_, "select Price from T_ProdCost where ProdID=? AND ProdItemID=? AND ChangeDate <=? order by ChangeDate DESC,ID DESC limit 1"};
  SQLite::Statement itemCost_{db_, "select CostPrice from T_ProdItem where ProdID=? AND ProdItemID=?"};
  SQLite::Statement oldStock_{db_, "select ifnull(sum(Count),0) from T_ProdStock where ProdID=? AND ProdItemID=? AND Warehouse IN ('','默认仓库') AND ChangeDate <=? AND NOT (BillCode >= ? AND upper(substr(BillCode,1,3))='XSD')"};
  SQLite::Statement lastIn_{db_, "select Price from T_ProdStock where ProdID=? AND ProdItemID=? AND ChangeType='采购进货' AND Count>0 AND Price>0 order by BillCode DESC limit 1"};
  SQLite::Statement head_{db_,
      "Insert into T_Sale(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillAmount,"
      "DiscountAmount,DiscountRate,GetAmount,RecBillGetAmount,OweAmount,BalAmount,UserID,"
      "UserName,Remark,SendAddr,CreateDate,LastUpdateDate,Copies,EmpID,EmpName,PaymentType,"
      "LogisticsName,IsClient,ClientBillCode,ClientNo,FileKey,TotalSaleCost,TotalBonus)"
      "values(?,0,?,?,?,?,?,1,?,0,?,0,?,'admin','','',?,?,1,0,'','','',0,?,'001',?,?,0)"};
  SQLite::Statement line_{db_,
      "Insert into T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,CreateDate,"
      "LastUpdateDate,SaleCode,SaleItemID,SaleSearchCode,SaleContent,SaleProperty,SaleUnitCode,"
      "SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleAmount,"
      "SaleDiscountPrice,SaleDiscountRate,SaleDate,Remark,SalePicture,Copies,SaleCost,Bonus,"
      "ProdSNOFlag,ProdSNO,RowID,DeductCount)"
      "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'','',1,?,0,0,'','',0)"};
  SQLite::Statement ledger_{db_,
      "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
      "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate) "
      "VALUES (?,?,'销售出货',?,?,?,?,0,?,?,?,'','',?)"};
  SQLite::Statement itemStock_{db_, "UPDATE T_ProdItem SET CurStock=CurStock-(?) WHERE ProdItemID=?"};
  SQLite::Statement prodStock_{db_, "UPDATE T_Prod SET CurStock=CurStock-(?) WHERE ProdID=?"};
  SQLite::Statement recMain_{db_,
      "Insert into T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
      "BillAmount,RecAmount,ProdPrice,ProdCount,OweAmount,Remark,UserID,UserName,RecDate,"
      "FreeAmount,CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo,FileKey)"
      "values(?,?,?,1,?,?,?,?,0,0,?,?,?,'admin',?,0,?,?,0,'','001',?)"};
  SQLite::Statement recLine_{db_,
      "Insert into T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,"
      "CompanyName,AmountType,BillAmount,RecAmount,OweAmount,BalanceAmount,RecDate,Remark,"
      "AccountID,AccountName,ProjectID,ProjectName,FreeAmount,CreateDate,LastUpdateDate,"
      "IsClient,ClientBillCode,ClientNo,SrcBillFileKey)"
      "values(?,?,?,?,1,?,?,1,?,?,?,0,?,?,?,?,1,'销售收入',0,?,?,0,'','001',?)"};
  SQLite::Statement extend_{db_,
      "Insert into T_BillExtend(BillID,CreateDate,Text1,Text2,Text6,Text12,CurID,CurName,ExRate,"
      "Text5,Num8,Num9,Num10,Num11,Num12,Num13,Num14,Num15,Num16,Date1,Num1,Num2) values "
      "(?,?,'','','','',?,?,1.0,'',?,?,?,?,0.0,?,?,?,?,?,0.0,0.0)"};
  SQLite::Statement custAmounts_{db_,
      "Update T_Customer set CurID=?,CurAmount=round(CurAmount+(?),2),LastSaleDate=? where "
      "CustCode=?"};
  SQLite::Statement log_{db_,
      "INSERT INTO T_Log(ModelName,FuncName,OperateType,OperateDate,OperateRemark,UserID,"
      "UserName,IsDeleted,CreateDate) VALUES (?,'客户',?,?,?,1,?,0,?)"};
  SQLite::Statement sale_{db_, "select BillCode,CompanyCode,OweAmount,GetAmount from T_Sale where SaleID=?"};
  SQLite::Statement stockRows_{db_, "select ProdID,ProdItemID,Count from T_ProdStock where BillCode=?"};
  SQLite::Statement delLedger_{db_, "Delete from T_ProdStock where BillCode=?"};
  SQLite::Statement delRecLines_{db_, "Delete from T_Receipts where BillCode=?"};
  SQLite::Statement delRecMain_{db_, "Delete from T_ReceiptsMain where BillCode=?"};
  SQLite::Statement delExtend_{db_, "Delete from T_BillExtend where BillID=?"};
  SQLite::Statement delLines_{db_, "Delete from T_SaleList where SaleID=?"};
  SQLite::Statement delSale_{db_, "Delete from T_Sale where SaleID=?"};
  SQLite::Statement custBack_{db_, "Update T_Customer set CurAmount=round(CurAmount-(?),2) where CustCode=?"};
};

// ---- Cases ----

// Our saves and raw SQLite's draw the same bills in the same order, each case from its own
// sequence that goes on from one run to the next.
Picker& PickerOf(const std::string& side, int lines) {
  static std::map<std::string, Picker> pickers;
  return pickers[side + std::to_string(lines)];
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Makes the owed files durable (timed) after the last save of a run.
void SyncAfterRun(benchmark::State& state, int done, Clock::duration& spent) {
  if (done % kSavesPerSync != 0) return;
  const auto t0 = Clock::now();
  VekSync::Sync();
  spent += Clock::now() - t0;
  (void)state;
}

void OursSaveCase(benchmark::State& state, int lines) {
  Picker& pick = PickerOf("ours", lines);
  int done = 0;
  for (auto _ : state) {
    const SaleDraft d = DraftOf(lines, pick);
    const auto t0 = Clock::now();
    std::string msg;
    if (OursSave(d, msg) == 0) {
      state.SkipWithError(msg.c_str());
      return;
    }
    Clock::duration spent = Clock::now() - t0;
    SyncAfterRun(state, ++done, spent);
    state.SetIterationTime(Seconds(spent));
  }
}

void RawSaveCase(benchmark::State& state, int lines) {
  RawSale raw(*g_raw);
  Picker& pick = PickerOf("raw", lines);
  for (auto _ : state) {
    const SaleDraft d = DraftOf(lines, pick);
    const auto t0 = Clock::now();
    g_raw->exec("BEGIN");
    raw.Save(d);
    g_raw->exec("COMMIT");
    state.SetIterationTime(Seconds(Clock::now() - t0));
  }
}

// A bill to delete, saved through the editor and its files made durable (untimed).
int64_t BillToDelete(benchmark::State& state, Picker& pick) {
  std::string msg;
  const int64_t id = OursSave(DraftOf(20, pick), msg);
  if (id == 0) state.SkipWithError(msg.c_str());
  VekSync::Sync();
  return id;
}

void OursDeleteCase(benchmark::State& state) {
  Picker& pick = PickerOf("oursdel", 20);
  int done = 0;
  for (auto _ : state) {
    const int64_t id = BillToDelete(state, pick);
    if (id == 0) return;
    const auto t0 = Clock::now();
    const BatchOutcome out = DeleteSaleBills({id});
    if (out.done != 1) {
      state.SkipWithError(out.refused.empty() ? "delete failed" : out.refused[0].c_str());
      return;
    }
    Clock::duration spent = Clock::now() - t0;
    SyncAfterRun(state, ++done, spent);
    state.SetIterationTime(Seconds(spent));
  }
}

void RawDeleteCase(benchmark::State& state) {
  RawSale raw(*g_raw);
  Picker& pick = PickerOf("rawdel", 20);
  for (auto _ : state) {
    const int64_t id = BillToDelete(state, pick);
    if (id == 0) return;
    const auto t0 = Clock::now();
    g_raw->exec("BEGIN");
    raw.Delete(id);
    g_raw->exec("COMMIT");
    state.SetIterationTime(Seconds(Clock::now() - t0));
  }
}

// The statements alone: the pipeline's save of the prepared bill, rolled back.
void PipelineRolledBack(benchmark::State& state, int lines) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker& pick = PickerOf("pipeline", lines);
  for (auto _ : state) {
    const SaleDraft d = DraftOf(lines, pick);
    const auto t0 = Clock::now();
    SaleDraft p;
    if (PrepareSaleSave(d, SaveAnswers(), AllRights, p).kind != SaveCheck::kPass) {
      state.SkipWithError("refused");
      return;
    }
    p.fileKey = CUtil::GetMiliSecondTime();
    db.BeginTransaction();
    int64_t id = 0;
    std::string code, msg;
    const bool ok = SaveSaleBill(BuildSaveInput(p), id, code, msg);
    db.RollbackTransaction();
    state.SetIterationTime(Seconds(Clock::now() - t0));
    if (!ok) {
      state.SkipWithError(msg.c_str());
      return;
    }
  }
}

void RawRolledBack(benchmark::State& state, int lines) {
  RawSale raw(*g_raw);
  Picker& pick = PickerOf("rawrb", lines);
  for (auto _ : state) {
    const SaleDraft d = DraftOf(lines, pick);
    const auto t0 = Clock::now();
    g_raw->exec("BEGIN");
    raw.Save(d);
    g_raw->exec("ROLLBACK");
    state.SetIterationTime(Seconds(Clock::now() - t0));
  }
}

// ---- Check and trace ----

// Three saves (2, 20 and 3 lines) and a delete, ours on the shop and raw on its twin.
int Check(BenchShop& shop) {
  const std::string twin = shop.Twin();
  if (twin.empty() || !StartLikeTheHost(shop)) return 2;
  CDBAdapter& db = *CDBAdapter::GetInstance();
  auto raw = BenchShop::OpenRawAt(twin);
  RawSale writer(*raw);
  RowCapture ours(db.Db().getHandle()), theirs(raw->getHandle());
  const OursOnlyTables oursOnly = {
      {"s_outbox", "the files the save owes, kept until they are durable"},
      {"s_syssetting", "the change-file version counter (JSONVER) advanced for them"}};
  int differences = 0;
  Picker pick;
  std::vector<int64_t> saved;
  for (int lines : {2, 20, 3}) {
    const SaleDraft d = DraftOf(lines, pick);
    std::string msg;
    const int64_t id = OursSave(d, msg);
    if (id == 0) {
      std::fprintf(stderr, "save failed: %s\n", msg.c_str());
      return 2;
    }
    saved.push_back(id);
    raw->exec("BEGIN");
    writer.Save(d);
    raw->exec("COMMIT");
    std::printf("\nsave of %d lines\n", lines);
    differences += CompareCaptures(ours, theirs, oursOnly);
    ours.Clear();
    theirs.Clear();
  }
  // Both shops hold the same bills now; each side deletes the second one.
  VekSync::Sync();
  ours.Clear();
  if (DeleteSaleBills({saved[1]}).done != 1) return 2;
  raw->exec("BEGIN");
  writer.Delete(saved[1]);
  raw->exec("COMMIT");
  std::printf("\ndelete of 20 lines\n");
  differences += CompareCaptures(ours, theirs, oursOnly);
  return differences == 0 ? 0 : 1;
}

void Trace() {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  const SaleDraft d = DraftOf(2, pick);
  std::printf("save of 2 lines:\n");
  TraceStatements(db.Db().getHandle(), true);
  std::string msg;
  const int64_t id = OursSave(d, msg);
  TraceStatements(db.Db().getHandle(), false);
  std::printf("sync:\n");
  TraceStatements(db.Db().getHandle(), true);
  VekSync::Sync();
  std::printf("delete:\n");
  DeleteSaleBills({id});
  TraceStatements(db.Db().getHandle(), false);
  VekSync::Sync();
}

}  // namespace

int main(int argc, char** argv) {
  bool statements = false, check = false, trace = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--statements"))
      statements = true;
    else if (!std::strcmp(argv[i], "--check"))
      check = true;
    else if (!std::strcmp(argv[i], "--trace"))
      trace = true;
    else
      rest.push_back(argv[i]);
  }
  BenchShop shop("sale", 0.05, true);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  if (check) {
    // The shop's sizes for the pickers are read through a first connection.
    auto probe = shop.OpenRaw();
    g_products = std::max(1, probe->execAndGet("SELECT count(*) FROM T_Prod").getInt());
    g_itemsPerProduct = std::max(
        1, probe->execAndGet("SELECT count(*) FROM T_ProdItem").getInt() / g_products);
    g_customers = std::max(1, probe->execAndGet("SELECT count(*) FROM T_Customer").getInt() - 1);
    probe.reset();
    const int rc = Check(shop);
    CDBAdapter::ReleaseInstance();
    return rc;
  }
  if (!StartLikeTheHost(shop)) return 1;
  CDBAdapter& db = *CDBAdapter::GetInstance();
  g_raw = shop.OpenRaw();
  if (statements) {
    StatementProfile::Watch(g_raw->getHandle());
    StatementProfile::Watch(db.Db().getHandle());
  }
  g_products = std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_Prod"));
  g_itemsPerProduct =
      std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_ProdItem") / g_products);
  g_customers = std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_Customer") - 1);
  if (trace) {
    Trace();
    CDBAdapter::ReleaseInstance();
    return 0;
  }

  const auto ms = benchmark::kMillisecond;
  auto reg = [ms](const char* name, auto fn, auto... args) {
    benchmark::RegisterBenchmark(name, fn, args...)
        ->Unit(ms)
        ->UseManualTime()
        ->Iterations(kSavesPerSync);
  };
  reg("ours/save_20", OursSaveCase, 20);
  reg("raw/save_20", RawSaveCase, 20);
  reg("ours/save_200", OursSaveCase, 200);
  reg("raw/save_200", RawSaveCase, 200);
  reg("ours/delete_20", OursDeleteCase);
  reg("raw/delete_20", RawDeleteCase);
  reg("rolledback/save_20", PipelineRolledBack, 20);
  reg("rawrolledback/save_20", RawRolledBack, 20);

  PairReporter::DefaultFlag(rest, "--benchmark_repetitions=20");
  PairReporter::DefaultFlag(rest, "--benchmark_enable_random_interleaving=true");
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("ours", "case", true);
  reporter.AddPair("rolledback", "rawrolledback",
                   "The statements alone, rolled back (no commit, no files): the pipeline "
                   "(SaveSaleBill of the prepared bill) and the raw writer");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double s20 = reporter.Time("ours/save_20"), s200 = reporter.Time("ours/save_200");
  const double r20 = reporter.Time("raw/save_20"), r200 = reporter.Time("raw/save_200");
  std::printf("\ngoals (medians)\n");
  if (s20 > 0 && r20 > 0)
    std::printf("  save_20 / raw:      %6.2f  goal <= 1.5   %s\n", s20 / r20,
                s20 / r20 <= 1.5 ? "met" : "NOT met");
  if (s20 > 0 && s200 > 0)
    std::printf("  save_200 / save_20: %6.2f  goal <= 10.5  %s   (raw: %.2f)\n", s200 / s20,
                s200 / s20 <= 10.5 ? "met" : "NOT met", r20 > 0 ? r200 / r20 : 0.0);
  benchmark::Shutdown();
  if (statements) StatementProfile::Print();

  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

// bench_sale: the sale bill pipeline on a large shop. Each case runs in a transaction that
// is rolled back, so the shop stays the same size; beside it raw SQLite writes the same rows
// (header, lines, current stock of product and item, ledger rows, batch draws, receipt
// header and line, customer; every column the pipeline fills) with prepared statements in
// one transaction on a second connection. Each case runs five times, taking turns with the
// others; a closing table shows the median times, their ratio (pipeline / raw) and the
// ratio of the best runs, and the 200-line save against the 20-line one.
//   bench_sale [--shop DIR] [--scale F] [--statements] [benchmark flags]
// --statements adds SQLite's own time per statement text, summed over all runs of both
// sides, to see where a case spends it.
// Without --shop a demo shop of the given scale (default 0.05) is generated; a shop given
// with --shop is copied first, so it is left as it was.
#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/VariadicBind.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "data/db_adapter.h"
#include "data/settings.h"
#include "pair_reporter.h"
#include "sales/sale_bill.h"
#include "shop_generator.h"
#include "vekcommon/util.h"

namespace {

int g_products = 1, g_itemsPerProduct = 1;
std::unique_ptr<SQLite::Database> g_raw;
std::string g_custName, g_custCode;
constexpr const char* kDate = "2024-12-31";

struct Picker {
  uint64_t state = 7;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

CCustomerBLL::SaleBillSaveInput MakeBill(int lines, Picker& pick, const std::string& code) {
  CCustomerBLL::SaleBillSaveInput in;
  in.header.billCode = code;
  in.header.billDate = kDate;
  in.header.companyName = g_custName;
  double amount = 0;
  for (int i = 0; i < lines; ++i) {
    const int prod = pick.Next(g_products);
    CCustomerBLL::SaleBillLine l;
    l.saleCode = GenProdID(prod);
    l.saleItemId = GenProdItemID(prod, pick.Next(g_itemsPerProduct));
    l.saleCount = l.saleShowCount = 2;
    l.salePrice = l.saleShowPrice = l.saleDiscountPrice = 12.5;
    l.saleAmount = 25;
    amount += l.saleAmount;
    in.lines.push_back(l);
  }
  in.header.billAmount = in.header.discountAmount = amount;
  in.header.getAmount = amount / 2;
  return in;
}

void PipelineSave(benchmark::State& state, int lines) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  int n = 0;
  for (auto _ : state) {
    const CCustomerBLL::SaleBillSaveInput in =
        MakeBill(lines, pick, "XSDBENCH" + std::to_string(++n));
    db.BeginTransaction();
    int64_t id = 0;
    std::string code, msg;
    if (!CCustomerBLL::SaveSaleBill(in, id, code, msg)) state.SkipWithError(msg.c_str());
    db.RollbackTransaction();
  }
  state.SetItemsProcessed(state.iterations() * lines);
}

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

// The rows a save writes, by prepared statements, with every column the pipeline fills:
// the header, the lines, per line the ledger row (its OldStock read as the ledger defines
// it), the batches it draws from (the draw rows, the batches' sent counts and the item's
// new batch cost, from one read of the open batches) and the current stock of product and
// item, then the header's totals, the receipt header and line, and the customer.
struct RawBill {
  SQLite::Statement head{
      *g_raw,
      "Insert into T_Sale(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillAmount,"
      "DiscountAmount,DiscountRate,GetAmount,RecBillGetAmount,OweAmount,BalAmount,UserID,"
      "UserName,Remark,SendAddr,CreateDate,LastUpdateDate,Copies,EmpID,EmpName,PaymentType,"
      "LogisticsName,IsClient,ClientBillCode,ClientNo,FileKey)"
      "values(?,0,?,?,?,?,?,1,?,0,?,0,1,'admin','','',?,?,1,0,'','','',0,?,'',?)"};
  SQLite::Statement line{
      *g_raw,
      "Insert into T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,CreateDate,"
      "LastUpdateDate,SaleCode,SaleItemID,SaleSearchCode,SaleContent,SaleProperty,SaleUnitCode,"
      "SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleAmount,"
      "SaleDiscountPrice,SaleDiscountRate,SaleDate,Remark,SalePicture,Copies,SaleCost,Bonus,"
      "ProdSNOFlag,ProdSNO,RowID,DeductCount)"
      "values(?,?,?,?,?,?,?,?,'','','','','',1,?,?,?,?,?,?,1,'','','',1,?,0,0,'','',0)"};
  SQLite::Statement prodStock{*g_raw,
                              "UPDATE T_Prod SET CurStock=ifnull(CurStock,0)-(?) WHERE ProdID=?"};
  SQLite::Statement itemStock{
      *g_raw, "UPDATE T_ProdItem SET CurStock=ifnull(CurStock,0)-(?) WHERE ProdItemID=?"};
  SQLite::Statement oldStock{
      *g_raw,
      "select ifnull(sum(Count),0) from T_ProdStock where ProdID=? AND ProdItemID=? AND "
      "Warehouse IN ('','默认仓库') AND ChangeDate <=? AND NOT (BillCode >= ? AND "
      "upper(substr(BillCode,1,3))='XSD')"};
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
  SQLite::Statement itemCost{*g_raw, "Update T_ProdItem set CostPrice=? where ProdItemID=?"};
  SQLite::Statement totals{*g_raw, "Update T_Sale Set TotalSaleCost=?,TotalBonus=0 where SaleID=?"};
  SQLite::Statement recMain{
      *g_raw,
      "Insert into T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
      "BillAmount,RecAmount,ProdPrice,ProdCount,OweAmount,Remark,UserID,UserName,RecDate,"
      "FreeAmount,CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo,FileKey)"
      "values(?,?,?,1,?,?,?,?,0,0,?,'',1,'admin',?,0,?,?,0,?,'',?)"};
  SQLite::Statement recLine{
      *g_raw,
      "Insert into T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,"
      "CompanyName,AmountType,BillAmount,RecAmount,OweAmount,BalanceAmount,RecDate,Remark,"
      "AccountID,AccountName,ProjectID,ProjectName,FreeAmount,CreateDate,LastUpdateDate,"
      "IsClient,ClientBillCode,ClientNo,SrcBillFileKey)"
      "values(?,?,?,?,1,?,?,1,?,?,?,0,?,'',1,'现金',1,'销售收入',0,?,?,0,?,'',?)"};
  SQLite::Statement cust{*g_raw,
                         "Update T_Customer set CurAmount=round(CurAmount+(?),2),"
                         "BalanceAmount=round(BalanceAmount-(?),2),LastSaleDate=? where "
                         "CustCode=?"};

  // First in, first out over the open batches; returns the price of what was drawn.
  double Draw(const std::string& prod, const std::string& item, const std::string& outKey,
              double need, const std::string& now) {
    struct Open {
      std::string key;
      double stock, price;
    };
    std::vector<Open> open;
    batches.reset();
    batches.bind(1, prod);
    batches.bind(2, item);
    while (batches.executeStep())
      open.push_back({batches.getColumn(0).getString(), batches.getColumn(1).getDouble(),
                      batches.getColumn(2).getDouble()});
    struct Take {
      const Open* from;
      double count;
    };
    std::vector<Take> takes;
    double taken = 0, value = 0, left = 0, leftValue = 0;
    for (const Open& b : open) {
      const double take = std::min(b.stock, need - taken);
      if (take > 1e-7) {
        takes.push_back({&b, take});
        taken += take;
        value += take * b.price;
      }
      left += b.stock - std::max(0.0, take);
      leftValue += (b.stock - std::max(0.0, take)) * b.price;
    }
    const double cost = taken > 0 ? value / taken : 0;
    for (const Take& t : takes) {
      Exec(draw, prod, item, outKey, t.from->key, t.count, t.from->price, cost, now);
      Exec(sent, t.count, t.from->key);
    }
    if (left > 1e-7) {
      Exec(itemCost, leftValue / left, item);
    }
    return cost;
  }

  void Save(const CCustomerBLL::SaleBillSaveInput& in, int n) {
    const auto& h = in.header;
    const std::string now = "2024-12-31 10:00:00", fileKey = "FK" + std::to_string(n);
    const double owe = h.discountAmount - h.getAmount;
    Exec(head, h.billCode, kDate, g_custCode, g_custName, h.billAmount, h.discountAmount,
         h.getAmount, owe, now, now, h.billCode, fileKey);
    const int64_t saleId = g_raw->getLastInsertRowid();
    int k = 0;
    double cost = 0;
    for (const auto& l : in.lines) {
      const std::string outKey = fileKey + "-" + std::to_string(++k);
      Exec(prodStock, l.saleCount, l.saleCode);
      Exec(itemStock, l.saleCount, l.saleItemId);
      Step(oldStock, l.saleCode, l.saleItemId, kDate, h.billCode);
      const double before = oldStock.getColumn(0).getDouble();
      const double pc = Draw(l.saleCode, l.saleItemId, outKey, l.saleCount, now);
      cost += pc * l.saleCount;
      Exec(ledger, outKey, kDate, h.billCode, l.saleCode, l.saleItemId, before, -l.saleCount,
           l.salePrice, pc, now);
      Exec(line, static_cast<int64_t>(saleId), h.billCode, g_custCode, g_custName, now, now,
           l.saleCode, l.saleItemId, l.saleCount, l.saleShowCount, l.salePrice, l.saleShowPrice,
           l.saleAmount, l.saleDiscountPrice, pc * l.saleCount);
    }
    Exec(totals, cost, static_cast<int64_t>(saleId));
    const std::string recCode = "SK" + std::to_string(n);
    Exec(recMain, recCode, static_cast<int64_t>(saleId), h.billCode, g_custCode, g_custName,
         h.discountAmount, h.getAmount, owe, kDate, now, now, h.billCode, fileKey);
    Exec(recLine, static_cast<int64_t>(g_raw->getLastInsertRowid()), recCode,
         static_cast<int64_t>(saleId), h.billCode, g_custCode, g_custName, h.discountAmount,
         h.getAmount, owe, kDate, now, now, h.billCode, fileKey);
    Exec(cust, owe, 0.0, kDate, g_custCode);
  }
};

void RawSave(benchmark::State& state, int lines) {
  RawBill raw;
  Picker pick;
  int n = 0;
  for (auto _ : state) {
    const CCustomerBLL::SaleBillSaveInput in =
        MakeBill(lines, pick, "XSDBENCH" + std::to_string(++n));
    g_raw->exec("BEGIN");
    raw.Save(in, n);
    g_raw->exec("ROLLBACK");
  }
  state.SetItemsProcessed(state.iterations() * lines);
}

void PipelineDelete(benchmark::State& state) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const CCustomerBLL::SaleBillSaveInput in = MakeBill(20, pick, "XSDDEL" + std::to_string(++n));
    db.BeginTransaction();
    int64_t id = 0;
    std::string code, msg;
    if (!CCustomerBLL::SaveSaleBill(in, id, code, msg)) state.SkipWithError(msg.c_str());
    state.ResumeTiming();
    if (!CCustomerBLL::DeleteSaleBill(id, true, msg)) state.SkipWithError(msg.c_str());
    state.PauseTiming();
    db.RollbackTransaction();
    state.ResumeTiming();
  }
}

// The rows a delete removes and restores, by prepared statements.
void RawDelete(benchmark::State& state) {
  RawBill raw;
  SQLite::Statement lines(*g_raw,
                          "select SaleCode,SaleItemID,SaleCount from T_SaleList where SaleID=?");
  SQLite::Statement back(*g_raw,
                         "UPDATE T_Prod SET CurStock=ifnull(CurStock,0)+(?) WHERE ProdID=?");
  SQLite::Statement backItem(
      *g_raw, "UPDATE T_ProdItem SET CurStock=ifnull(CurStock,0)+(?) WHERE ProdItemID=?");
  SQLite::Statement delLedger(*g_raw, "Delete from T_ProdStock where BillCode=?");
  SQLite::Statement delSale(*g_raw, "Delete from T_Sale where SaleID=?");
  SQLite::Statement delLines(*g_raw, "Delete from T_SaleList where SaleID=?");
  SQLite::Statement delRec(*g_raw, "Delete from T_Receipts where BillCode=?");
  SQLite::Statement delRecMain(*g_raw, "Delete from T_ReceiptsMain where BillCode=?");
  SQLite::Statement cust(*g_raw, "Update T_Customer set CurAmount=CurAmount-(?) where CustCode=?");
  SQLite::Statement findSale(*g_raw, "select SaleID from T_Sale where BillCode=?");
  Picker pick;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const CCustomerBLL::SaleBillSaveInput in = MakeBill(20, pick, "XSDDEL" + std::to_string(++n));
    g_raw->exec("BEGIN");
    raw.Save(in, n);
    Step(findSale, in.header.billCode);
    const int64_t id = findSale.getColumn(0).getInt64();
    state.ResumeTiming();
    lines.reset();
    lines.bind(1, static_cast<int64_t>(id));
    std::vector<std::tuple<std::string, std::string, double>> rows;
    while (lines.executeStep())
      rows.emplace_back(lines.getColumn(0).getString(), lines.getColumn(1).getString(),
                        lines.getColumn(2).getDouble());
    for (const auto& [prod, item, count] : rows) {
      Exec(back, count, prod);
      Exec(backItem, count, item);
    }
    for (SQLite::Statement* st : {&delLedger, &delRec, &delRecMain}) {
      st->reset();
      st->bind(1, in.header.billCode);
      st->exec();
    }
    for (SQLite::Statement* st : {&delSale, &delLines}) {
      st->reset();
      st->bind(1, static_cast<int64_t>(id));
      st->exec();
    }
    Exec(cust, in.header.discountAmount - in.header.getAmount, g_custCode);
    state.PauseTiming();
    g_raw->exec("ROLLBACK");
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool statements = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--statements"))
      statements = true;
    else
      rest.push_back(argv[i]);
  }
  BenchShop shop("sale", 0.05, true);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  CUtil::CreateMemoryMapping("_CURUSERID", "1");
  g_raw = shop.OpenRaw();
  if (statements) StatementProfile::Watch(g_raw->getHandle());

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  CVekDataCommon::SetSysSetting(db, "USEPICI", "1");
  if (statements) StatementProfile::Watch(db.Db().getHandle());
  g_products = std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_Prod"));
  g_itemsPerProduct =
      std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_ProdItem") / g_products);
  g_custCode = GenCustCode(0);
  g_custName =
      db.ExecForScalarStr("select CustName from T_Customer where CustCode=?", {g_custCode});

  const auto us = benchmark::kMicrosecond;
  benchmark::RegisterBenchmark("pipeline/save_20", PipelineSave, 20)->Unit(us);
  benchmark::RegisterBenchmark("raw/save_20", RawSave, 20)->Unit(us);
  benchmark::RegisterBenchmark("pipeline/save_200", PipelineSave, 200)->Unit(us);
  benchmark::RegisterBenchmark("raw/save_200", RawSave, 200)->Unit(us);
  benchmark::RegisterBenchmark("pipeline/delete_20", PipelineDelete)->Unit(us);
  benchmark::RegisterBenchmark("raw/delete_20", RawDelete)->Unit(us);

  // Our cases and raw SQLite's take turns, five runs each, so that a machine growing busier
  // or quieter in between does not land on one side.
  PairReporter::DefaultFlag(rest, "--benchmark_repetitions=5");
  PairReporter::DefaultFlag(rest, "--benchmark_enable_random_interleaving=true");
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("pipeline", "case", true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Raw SQLite's own growth beside ours: on a shop this size the pages a bill touches are
  // mostly not in SQLite's cache, so neither side grows quite linearly.
  for (const char* side : {"pipeline", "raw"}) {
    const std::string s20 = std::string(side) + "/save_20", s200 = std::string(side) + "/save_200";
    if (reporter.Time(s20) > 0 && reporter.Time(s200) > 0)
      std::printf("%s save_200 / save_20: %.2f, best runs %.2f%s\n", side,
                  reporter.Time(s200) / reporter.Time(s20),
                  reporter.Best(s200) / reporter.Best(s20),
                  std::string(side) == "pipeline" ? " (goal: within 10.5)" : "");
  }
  benchmark::Shutdown();
  if (statements) StatementProfile::Print();

  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

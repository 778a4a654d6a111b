// bench_customer: the customer list search (CCustomerBLL::GetCustList, as the list window
// runs it: a search text over name, first letters, telephone and mobile, the first 1000 in
// SearchCode order) and a rename with its whole cascade (SaveCustomer on an existing
// customer), each beside the same statements through raw SQLite prepared statements on a
// second connection to the same shop. A closing table shows both times and their ratio
// (ours / raw), and every statement of a rename and a deletion is checked for table scans.
//   bench_customer [--shop DIR] [--scale F] [benchmark flags]
// Without --shop a demo shop of the given scale (default 1: 100,000 customers, 200,000 sale
// bills) is generated in a temporary folder and removed afterwards. Renames roll back, so a
// shop given with --shop is left as it was.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "customer/customer_records.h"
#include "data/db_adapter.h"
#include "shop_generator.h"
#include "vekcommon/util.h"
#include "bench_shop.h"
#include "pair_reporter.h"

namespace {

int g_customers = 1;
std::unique_ptr<SQLite::Database> g_raw;

struct Picker {
  uint64_t state = 42;
  int Next(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// A customer (not one of the generated suppliers, every 20th).
int PickCustomer(Picker& p) {
  int i = p.Next(g_customers);
  if (i % 20 == 19) --i;
  return i;
}

// What a shop types into the search box: four digits of a name or a phone number.
std::string SearchText(Picker& p) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", p.Next(10000));
  return text;
}

const char kSearchFilter[] =
    " And (a.CustName like ? OR a.SearchCode like ? OR a.Tel like ? OR a.Email like ?) ";
// The statement GetCustList builds for that filter with the default order and the limit.
const std::string kRawSearch =
    std::string(
        "Select a.*,ifnull(b.UserName,'') as UserName,CurAmount+InitAmount AS "
        "TotalCurAmount,BalanceAmount+InitBalAmount AS TotalBalanceAmount from "
        "T_Customer a left join T_User b on a.UserID=b.ID where CustType=1 And "
        "a.IsDelete <> 1 And a.IsDisable <> 1 ") +
    kSearchFilter + "  Order by SearchCode asc  limit 1000 ";

DbParams SearchParams(Picker& p) {
  const std::string like = "%" + SearchText(p) + "%";
  return {like, like, like, like};
}

// Both sides read every field of every row as text, as the list grid does.
void OursSearch(benchmark::State& state) {
  Picker pick;
  size_t bytes = 0, rows = 0;
  for (auto _ : state) {
    auto q = CCustomerBLL::GetCustList(kSearchFilter, SearchParams(pick), true);
    if (!q) {
      state.SkipWithError("GetCustList failed");
      return;
    }
    for (; !q->eof(); q->nextRow(), ++rows)
      for (int i = 0; i < q->numFields(); ++i) bytes += q->getStringField(i).size();
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void RawSearch(benchmark::State& state) {
  SQLite::Statement st(*g_raw, kRawSearch);
  Picker pick;
  size_t bytes = 0, rows = 0;
  for (auto _ : state) {
    st.reset();
    const DbParams params = SearchParams(pick);
    for (size_t i = 0; i < params.size(); ++i) params[i].BindTo(st, static_cast<int>(i) + 1);
    for (; st.executeStep(); ++rows)
      for (int i = 0; i < st.getColumnCount(); ++i) bytes += st.getColumn(i).getString().size();
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

// The record the editor sends for a customer of the generated shop, renamed.
std::vector<std::string> RenameRecord(int i) {
  std::vector<std::string> f(CCustomerBLL::kCustFieldCount);
  char name[32];
  std::snprintf(name, sizeof name, "改名%06d", i);
  f[CCustomerBLL::kCustName] = name;
  f[CCustomerBLL::kCustTel] = "0755-8" + std::to_string(1000000 + i).substr(1);
  f[CCustomerBLL::kCustMobile] = "138";
  f[CCustomerBLL::kCustTypeName] = "普通客户";
  f[CCustomerBLL::kCustDiscount] = "100";
  f[CCustomerBLL::kCustBirthDay] = "1900-01-01";
  f[CCustomerBLL::kCustUserID] = "1";
  f.back() = GenCustCode(i);
  return f;
}

void OursRename(benchmark::State& state) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  Picker pick;
  for (auto _ : state) {
    const int i = PickCustomer(pick);
    DbTransaction tx(db);
    std::string code, msg;
    if (CCustomerBLL::SaveCustomer(code, msg, RenameRecord(i)) != 1) {
      state.SkipWithError(msg.c_str());
      return;
    }
  }
}

// The statements of a rename, in the order SaveCustomer runs them.
void RawRename(benchmark::State& state) {
  SQLite::Database& raw = *g_raw;
  auto prep = [&](const char* sql) { return std::make_unique<SQLite::Statement>(raw, sql); };
  auto dup = prep("select CustCode from T_Customer where CustName=? And CustType=?");
  auto exists = prep("select CustName from T_Customer where CustCode=? And CustType=1");
  auto level = prep("select ID from T_VipLevelSet where LevelType=1 and LevelName = ?");
  auto update = prep(
      "Update T_Customer set CustName=?,SearchCode=?,Addr=?,Tel=?,Email=?,Fax=?,PostCode=?,"
      "VipCard=?,VipTypeName=?,VipTypeID=?,Remark=?,Discount=?,CustPhotoID=?,CustPhotoName=?,"
      "PersonNo=?,Sex=?,BirthDay=?,QQ=?,UpdateDate=?,UserID=? Where CustCode=?");
  const char* const before[] = {"T_Contact", "T_Communicate"};
  const char* const after[] = {"T_CustomerPriceSet", "T_VipMemberScore", "T_Receipts",
                               "T_ReceiptsMain",     "T_SaleOrderMain",  "T_SaleOrderItem",
                               "T_SaleOfferMain",    "T_SaleOfferItem"};
  std::map<std::string, std::unique_ptr<SQLite::Statement>> rename;
  for (const char* t : {"T_Contact", "T_Communicate", "T_Sale", "T_SaleList", "T_CustomerPriceSet",
                        "T_VipMemberScore", "T_Receipts", "T_ReceiptsMain", "T_SaleOrderMain",
                        "T_SaleOrderItem", "T_SaleOfferMain", "T_SaleOfferItem"})
    rename[t] = std::make_unique<SQLite::Statement>(
        raw, std::string("Update ") + t + " set CompanyName=? where CompanyCode=?");
  auto saleNamed = prep("select count(1) from T_Sale where CompanyCode=? And CompanyName<>?");
  auto ownCard = prep("select count(1) from T_VipCard where CardNo=?");
  auto cards =
      prep("Update T_VipCard set CustName=?,InitPassWord=?,UpdateDate='' where CustCode=?");
  auto opts = prep("Update T_VipCardOptList set CustName=?,UpdateDate='' where CustCode=?");
  auto status = prep("select Status from T_VipLevelSet where LevelName=?;");
  auto cardName = prep("Update T_VipCard set CardName=?,Status=? where CardNo=?");

  auto run = [](SQLite::Statement& st, std::initializer_list<DbValue> values) {
    st.reset();
    int n = 1;
    for (const DbValue& v : values) v.BindTo(st, n++);
    while (st.executeStep()) {
    }
  };
  Picker pick;
  for (auto _ : state) {
    const int i = PickCustomer(pick);
    const auto f = RenameRecord(i);
    const std::string& code = f.back();
    const std::string& name = f[CCustomerBLL::kCustName];
    const std::string now = CUtil::GetCurDateTimeString(1);
    raw.exec(" BEGIN  TRANSACTION ;");
    run(*dup, {name, 1});
    run(*exists, {code});
    run(*level, {f[CCustomerBLL::kCustTypeName]});
    run(*update, {name,
                  CUtil::GetFirstLetter(name),
                  "",
                  f[CCustomerBLL::kCustTel],
                  f[CCustomerBLL::kCustMobile],
                  "",
                  "",
                  "",
                  f[CCustomerBLL::kCustTypeName],
                  "1",
                  "",
                  Money(100),
                  0,
                  "",
                  "",
                  0,
                  f[CCustomerBLL::kCustBirthDay],
                  "",
                  now,
                  1,
                  code});
    for (const char* t : before) run(*rename[t], {name, code});
    saleNamed->reset();
    saleNamed->bind(1, code);
    saleNamed->bind(2, name);
    if (saleNamed->executeStep() && saleNamed->getColumn(0).getInt() > 0) {
      run(*rename["T_Sale"], {name, code});
      run(*rename["T_SaleList"], {name, code});
    }
    for (const char* t : after) run(*rename[t], {name, code});
    run(*ownCard, {code});
    run(*cards, {name, f[CCustomerBLL::kCustTel], code});
    run(*opts, {name, code});
    run(*status, {f[CCustomerBLL::kCustTypeName]});
    run(*cardName, {f[CCustomerBLL::kCustTypeName], 0, code});
    raw.exec(" ROLLBACK TRANSACTION ;");
  }
}


// Runs a rename and a deletion of one customer (rolled back) with every statement traced,
// and prints each statement whose plan scans a table.
void CheckPlans() {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  std::set<std::string> texts;
  sqlite3* h = db.Db().getHandle();
  sqlite3_trace_v2(
      h, SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* stmt, void*) {
        static_cast<std::set<std::string>*>(ctx)->insert(
            sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
      },
      &texts);
  {
    DbTransaction tx(db);
    std::string code, msg;
    CCustomerBLL::SaveCustomer(code, msg, RenameRecord(0));
    CCustomerBLL::DeleteCustomer("", GenCustCode(0));
  }
  sqlite3_trace_v2(h, 0, nullptr, nullptr);
  int scans = 0;
  for (const std::string& sql : texts) {
    sqlite3_stmt* plan = nullptr;
    if (sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr) !=
        SQLITE_OK)
      continue;
    while (sqlite3_step(plan) == SQLITE_ROW) {
      const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
      if (detail.rfind("SCAN ", 0) == 0 && detail != "SCAN t") {
        // The planner may prefer a scan of a table of a few rows; say how many it has.
        const std::string table = detail.substr(5, detail.find(' ', 5) - 5);
        const int rows =
            db.HasTable(table)
                ? db.ExecForScalarInt("select count(*) from " + db.SchemaTableName(table))
                : -1;
        std::printf("scan: %s (%d rows) <- %s\n", detail.c_str(), rows, sql.c_str());
        ++scans;
      }
    }
    sqlite3_finalize(plan);
  }
  std::printf("rename and deletion: %zu statements, %d table scans\n", texts.size(), scans);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest(argv, argv + argc);
  BenchShop shop("bench", 1.0, false);
  shop.TakeArgs(rest);
  if (!shop.Open()) return 1;
  // Renames apply no synchronisation update, but the customers' own cards are not generated:
  // mark the run as an update so that a rename issues none (it would not, had it one).
  CUtil::CreateMemoryMapping("_CLIENT_UPDATE", "1");

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  g_raw = shop.OpenRaw();
  g_customers =
      std::max(1, db.ExecForScalarInt("SELECT count(*) FROM T_Customer WHERE CustCode LIKE 'C%'"));
  std::printf("%d customers, %d sale lines, %d receipt lines\n", g_customers,
              db.ExecForScalarInt("SELECT count(*) FROM T_SaleList"),
              db.ExecForScalarInt("SELECT count(*) FROM T_Receipts"));
  CheckPlans();

  benchmark::RegisterBenchmark("ours/list_search", OursSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw/list_search", RawSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ours/rename", OursRename)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("raw/rename", RawRename)->Unit(benchmark::kMicrosecond);

  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  PairReporter reporter("ours", "work");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  g_raw.reset();
  CDBAdapter::ReleaseInstance();
  return 0;
}

// vek-crash-driver: saves, re-saves and deletes sale bills in a shop in an endless loop (or
// --bills N of them), one transaction per bill, so that a test can kill it at any moment.
//   vek-crash-driver --home DIR --done FILE [--init] [--bills N] [--seed S]
//   vek-crash-driver --home DIR --resume
// --init creates the shop in DIR with ten stocked products and exits. After each committed
// save the bill code is appended to FILE as "S <code>" and the file is fsynced; before a
// delete begins "d <code>" is appended the same way, so a checker knows which bills must
// exist: those whose last line is "S".
// It runs as the program does: change and mobile files are written through the outbox, the
// files a killed run still owed are written at start, and written files are made durable
// every few bills (as the program's timer does). --resume only does the start's part and
// makes everything durable, as the next start of the program would.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/shop_db.h"
#include "data/stock_ledger.h"
#include "sales/sale_bill.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace {

constexpr int kProducts = 10;

bool AppendSynced(const std::string& path, const std::string& line) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  close(fd);
  return ok;
}

bool InitShop(CDBAdapter& db) {
  DbTransaction tx(db);
  for (int i = 0; i < kProducts; ++i) {
    const std::string id = "CP" + std::to_string(i);
    db.ExecDML("insert into T_Prod(ProdID,ProdCode,ProdName,CostPrice,CurStock) values(?,?,?,?,?)",
               {id, id, "货品" + id, 2.0, 100000.0});
    if (!CVekDataCommon::ChangStock(db, {.prodID = id,
                                         .changeType = "采购进货",
                                         .billCode = "JHD-INIT",
                                         .changeDate = "2024-01-01",
                                         .count = 100000,
                                         .price = 2,
                                         .pcPrice = 2}))
      return false;
  }
  tx.Commit();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string home, done;
  bool init = false, resume = false;
  long bills = -1;
  unsigned seed = static_cast<unsigned>(getpid());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--home" && i + 1 < argc)
      home = argv[++i];
    else if (a == "--done" && i + 1 < argc)
      done = argv[++i];
    else if (a == "--bills" && i + 1 < argc)
      bills = std::atol(argv[++i]);
    else if (a == "--seed" && i + 1 < argc)
      seed = static_cast<unsigned>(std::atol(argv[++i]));
    else if (a == "--init")
      init = true;
    else if (a == "--resume")
      resume = true;
  }
  if (home.empty() || (done.empty() && !init && !resume)) {
    std::fprintf(stderr, "usage: vek-crash-driver --home DIR --done FILE [--init] [--bills N]\n");
    return 2;
  }
  CUtil::SetCurrentPath(home);
  CUtil::SetCurrentPathHost(home);
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  CUtil::CreateMemoryMapping("_CURUSERID", "1");
  CUtil::CreateMemoryMapping("MACHNO", "M01");
  // As the host publishes them: change files and mobile files are written.
  CUtil::CreateMemoryMapping("ISMYSQLSERVER", "1");
  CUtil::CreateMemoryMapping("_MOBDATASTATUS", "0");
  std::string msg;
  if (init && !CreateShopDatabases(home, msg)) {
    std::fprintf(stderr, "%s\n", msg.c_str());
    return 1;
  }
  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(home + "/VekDB.db");
  if (init) return InitShop(db) ? 0 : 1;
  const int waiting = VekSync::Resume();
  if (resume) {
    VekSync::Sync();
    return waiting == 0 ? 0 : 1;
  }

  std::mt19937 rnd(seed);
  auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
  const std::string run = CUtil::GetMiliSecondTime();
  for (long n = 0; bills < 0 || n < bills; ++n) {
    const int action = pick(10);
    int64_t existing = 0;
    std::string existingCode;
    if (action >= 7) {
      CDbQuery q = db.ExecQuery(
          "select SaleID,BillCode from T_Sale where BillCode like 'XSD-C-%' order by random() "
          "limit 1");
      if (!q.eof()) {
        existing = q.getInt64Field("SaleID");
        existingCode = q.getStringField("BillCode");
      }
    }
    if (existing > 0 && action == 9) {
      if (!AppendSynced(done, "d " + existingCode)) return 1;
      DbTransaction tx(db);
      if (!CCustomerBLL::DeleteSaleBill(existing, true, msg)) {
        std::fprintf(stderr, "delete failed: %s\n", msg.c_str());
        return 1;
      }
      tx.Commit();
      continue;
    }
    CCustomerBLL::SaleBillSaveInput in;
    in.saleId = existing;
    in.header.billCode = existing ? existingCode : "XSD-C-" + run + "-" + std::to_string(n);
    in.header.billDate = "2024-03-05";
    in.header.companyName = "客户" + std::to_string(pick(5));
    in.header.copies = 1 + pick(2);
    double amount = 0;
    const int lines = 1 + pick(20);
    for (int i = 0; i < lines; ++i) {
      CCustomerBLL::SaleBillLine l;
      l.saleCode = "CP" + std::to_string(pick(kProducts));
      l.saleCount = l.saleShowCount = 1 + pick(5);
      l.salePrice = l.saleShowPrice = l.saleDiscountPrice = 10;
      l.saleAmount = l.saleCount * l.salePrice;
      amount += l.saleAmount;
      in.lines.push_back(l);
    }
    in.header.billAmount = in.header.discountAmount = amount;
    in.header.getAmount = pick(2) ? amount * in.header.copies : 0;
    int64_t id = 0;
    std::string code;
    DbTransaction tx(db);
    if (!CCustomerBLL::SaveSaleBill(in, id, code, msg)) {
      std::fprintf(stderr, "save failed: %s\n", msg.c_str());
      return 1;
    }
    tx.Commit();
    if (!AppendSynced(done, "S " + code)) return 1;
    if (n % 5 == 4) VekSync::Sync();
  }
  db.Close();
  return 0;
}

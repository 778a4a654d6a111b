/*
 * Fills a new shop database with a fixed demo data set whose size is set by ShopSizes.
 * GenerateShop refuses a home that already holds VekDB.db and creates the databases. Inside one
 * transaction it then inserts types and units, customers with their deposit and points ledger,
 * products and items, stock ledger rows, stored-value cards with operations, sale bills with lines
 * and receipts, and last the sale orders and quotations. Every key and value is computed from loop
 * indices through the Gen* helpers and BillCodeFor, so callers can rebuild any key. Bill counters
 * are written from the last serial used on each day.
 */
#include "shop_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "data/db_adapter.h"
#include "data/shop_db.h"

namespace {

// Formats exactly one long long into a 64-byte buffer, so f must hold a single %lld-style
// conversion; int arguments are widened at the call. Longer results are cut at 63 characters.
std::string Fmt(const char* f, long long a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, a);
  return buf;
}

// Two years of dates from 2023-01-01, as "yyyy-MM-dd".
const std::vector<std::string>& Days() {
  // Built on the first call and reused afterwards. The 730 days cover 2023 (365) and all but one
  // day of leap 2024 (366): index 0 is "2023-01-01", 365 is "2024-01-01" and 729 is "2024-12-30".
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    using namespace std::chrono;
    for (int d = 0; d < 730; ++d) {
      year_month_day ymd{sys_days{year{2023} / January / 1} + days{d}};
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
      v.push_back(buf);
    }
    return v;
  }();
  return all;
}

// Turns "2023-01-05" into "20230105"; the input must have the ten-character Days() layout.
std::string NoDash(const std::string& d) { return d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2); }

// Sale bills, orders and quotations are spread 300 to a day, which also fixes the day each index
// falls on.
constexpr int kSalesPerDay = 300;

// Bill code as the numbering would give it: prefix, day, serial of the day.
std::string BillCodeFor(const char* prefix, int i) {
  // Indices walk the 730 days 300 at a time and then wrap, and each wrap lifts that day's serials
  // by 300 so codes stay unique. Example: i=301 gives day 1, serial 2, "XSJS20230102002"; i=219000
  // (300*730) gives day 0, serial 301.
  const int day = (i / kSalesPerDay) % 730;
  const int serial = (i / (kSalesPerDay * 730)) * kSalesPerDay + i % kSalesPerDay + 1;
  // Serials below 1000 are padded to three digits and larger ones to four, so a four-letter prefix
  // always puts the serial at offset 12.
  return prefix + NoDash(Days()[day]) + Fmt(serial < 1000 ? "%03lld" : "%04lld", serial);
}
// Uses the same day formula as BillCodeFor, so a bill's date always matches the date inside its
// code.
const std::string& SaleDay(int i) { return Days()[(i / kSalesPerDay) % 730]; }

// A line of an order or a quotation: the item, its unit (the product's), count and price.
struct GenLine {
  // product indexes GenProdID; item is the number within that product, 0 to itemsPerProduct-1.
  int product, item;
  double count, price;
};
GenLine OrderLine(int order, int l, int items, int itemsPerProduct) {
  const int item = (order * 11 + l * 5) % items;
  return {item / itemsPerProduct, item % itemsPerProduct, 1.0 + (order + l) % 5,
          10.0 + (item / itemsPerProduct) % 500};
}

// Sale orders over the first days of the sale bills (one in ten closed, the rest being
// delivered, no deposit), and quotations of the products of every fifth order to its customer
// at 95% of the sale price, so a price refresh finds a quotation for some lines and falls back
// to the sale price for the others.
void AddOrdersAndOffers(CDBAdapter& db, const ShopSizes& z, int items) {
  // Keyed by the dashless day. Orders are visited in index order, so each day ends holding its
  // largest serial.
  std::map<std::string, int> lastSerial;
  for (int o = 0; o < z.orders; ++o) {
    const int cust = GenOrderCustomer(o, z.customers);
    const std::string code = GenOrderCode(o), fileKey = Fmt("DD%012lld", o);
    const std::string& day = SaleDay(o);
    const std::string custName = Fmt("客户%06lld", cust);
    // Status 5 for every tenth order (index ending in 9), 1 for the rest.
    const int status = o % 10 == 9 ? 5 : 1;
    double amount = 0, count = 0;
    for (int l = 0; l < z.linesPerOrder; ++l) {
      const GenLine g = OrderLine(o, l, items, z.itemsPerProduct);
      amount += std::round(g.count * g.price * 100) / 100;
      count += g.count;
    }
    db.ExecDML(
        "INSERT INTO T_SaleOrderMain(BillCode,BillDate,CompanyCode,FileKey,CompanyName,BillAmount,"
        "DiscountAmount,DiscountRate,GetAmount,OweAmount,OrderCount,RecCount,UserID,UserName,"
        "SendAddr,CreateDate,LastUpdateDate,OrderStatus,AuditStatus,ClientNo) "
        "VALUES (?,?,?,?,?,?,?,1,0,?,?,0,1,'admin','深圳市南山区科技园',?,?,?,3,'001')",
        {code, day, GenCustCode(cust), fileKey, custName, Money(amount), Money(amount),
         Money(amount), LineNum(count), day + " 11:00:00", day + " 11:00:00", status});
    // Read straight after the head insert, before any line insert moves the last row id; it
    // becomes the OrderID of every line.
    const int64_t orderId = db.LastInsertRowId();
    // The serial follows the four-letter prefix and the eight-digit day, at offset 12.
    lastSerial[NoDash(day)] = std::stoi(code.substr(12));
    for (int l = 0; l < z.linesPerOrder; ++l) {
      const GenLine g = OrderLine(o, l, items, z.itemsPerProduct);
      // Same unit that T_Prod gives the product (U + product % 10), so each line carries the
      // product's own unit.
      const std::string unit = Fmt("U%02lld", g.product % 10);
      db.ExecDML(
          "INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,"
          "ProdSearchCode,ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,"
          "ProdCount,RecCount,ProdShowCount,OrderCount,ProdPrice,ProdShowPrice,ProdDiscountPrice,"
          "ProdDiscountRate,ProdAmount,BillDate,RowID,OrderStatus,AuditStatus) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,?,0,?,?,?,?,?,1,?,?,?,?,3)",
          {orderId, code, GenCustCode(cust), custName, GenProdID(g.product),
           GenProdItemID(g.product, g.item), Fmt("SP%06lld", g.product),
           Fmt("商品%06lld", g.product), g.item % 2 ? "黑色,L" : "白色,M", unit, unit,
           LineNum(g.count), LineNum(g.count), LineNum(g.count), LineNum(g.price),
           LineNum(g.price), LineNum(g.price), Money(g.count * g.price), day,
           fileKey + "-" + std::to_string(l + 1), status});
    }
  }
  // One counter row for each day that has orders, set to the next free serial.
  for (const auto& [period, serial] : lastSerial)
    db.ExecDML("INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES (?,?,?,?)",
               {"XSDD", "XSDD", period, serial + 1});

  for (int q = 0; q < z.offers; ++q) {
    // Quotation q quotes order 5q, wrapped by the order count. The 64-bit product avoids int
    // overflow, and max(1, ...) keeps a zero order count out of the modulo.
    const int o = static_cast<int>((static_cast<long long>(q) * 5) % std::max(1, z.orders));
    const int cust = GenOrderCustomer(o, z.customers);
    const std::string code = BillCodeFor("BJD", q);
    const std::string& day = SaleDay(o);
    const std::string custName = Fmt("客户%06lld", cust);
    double amount = 0;
    for (int l = 0; l < z.linesPerOffer; ++l) {
      // Line indices wrap over the order's lines, so with more quotation lines than order lines
      // the same items repeat.
      const GenLine g = OrderLine(o, l % z.linesPerOrder, items, z.itemsPerProduct);
      // Adds 95% of the line amount in cents: count 4 at price 23 adds round(92*95)/100 = 87.4.
      amount += std::round(g.count * g.price * 95) / 100;
    }
    db.ExecDML(
        "INSERT INTO T_SaleOfferMain(BillCode,BillDate,BillType,CompanyCode,CompanyName,"
        "BillAmount,DiscountAmount,DiscountRate,FileKey,UserID,UserName,CreateDate,LastUpdateDate,"
        "ClientNo) VALUES (?,?,1,?,?,?,?,1,?,1,'admin',?,?,'001')",
        {code, day, GenCustCode(cust), custName, Money(amount), Money(amount),
         Fmt("BJ%012lld", q), day + " 09:00:00", day + " 09:00:00"});
    // Captured before the line inserts change the last row id; it becomes the SaleID of each line.
    const int64_t saleId = db.LastInsertRowId();
    for (int l = 0; l < z.linesPerOffer; ++l) {
      const GenLine g = OrderLine(o, l % z.linesPerOrder, items, z.itemsPerProduct);
      const std::string unit = Fmt("U%02lld", g.product % 10);
      const double price = g.price * 0.95;
      db.ExecDML(
          "INSERT INTO T_SaleOfferItem(SaleID,BillCode,BillDate,CompanyCode,CompanyName,ProdID,"
          "ProdItemID,ProdSearchCode,ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,"
          "Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,ProdAmount,CreateDate,"
          "LastUpdateDate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,1,?,?,?,?,?,?,?)",
          {saleId, code, day, GenCustCode(cust), custName, GenProdID(g.product),
           GenProdItemID(g.product, g.item), Fmt("SP%06lld", g.product),
           Fmt("商品%06lld", g.product), g.item % 2 ? "黑色,L" : "白色,M", unit, unit,
           LineNum(g.count), LineNum(g.count), LineNum(price), LineNum(price),
           Money(g.count * price), day + " 09:00:00", day + " 09:00:00"});
    }
  }
}

}  // namespace

ShopSizes ShopSizes::Scaled(double f) const {
  // Truncates toward zero and floors at 1: f=0.001 turns 100000 customers into 100 and 20000
  // products into 20, while f=0.00001 still leaves one product. Per-record counts
  // (itemsPerProduct, opsPerCard, lines per bill) are copied unchanged from *this.
  auto s = [f](long long v) { return std::max<long long>(1, static_cast<long long>(v * f)); };
  ShopSizes r = *this;
  r.customers = static_cast<int>(s(customers));
  r.products = static_cast<int>(s(products));
  r.ledgerRows = s(ledgerRows);
  r.cards = static_cast<int>(s(cards));
  r.sales = static_cast<int>(s(sales));
  r.orders = static_cast<int>(s(orders));
  r.offers = static_cast<int>(s(offers));
  return r;
}

std::string GenCustCode(int i) { return Fmt("C%07lld", i); }
std::string GenProdID(int i) { return Fmt("P%06lld", i); }
std::string GenProdItemID(int product, int item) { return GenProdID(product) + "-" + std::to_string(item); }
std::string GenCardNo(int i) { return Fmt("V%07lld", i); }
std::string GenCardID(int i) { return Fmt("VC%010lld", i); }
std::string GenSaleCode(int i) { return BillCodeFor("XSJS", i); }
std::string GenSaleDate(int i) { return SaleDay(i); }
std::string GenOrderCode(int i) { return BillCodeFor("XSDD", i); }
int GenOrderCustomer(int order, int customers) {
  // Steps three customers per order, and customers must be positive. The 64-bit product keeps
  // large indices from overflowing before the modulo. Example with 100 customers: order 13 gives
  // 39, a supplier index, so 38 is used instead.
  const int c = static_cast<int>((static_cast<long long>(order) * 3) % customers);
  return c % 20 == 19 ? c - 1 : c;  // every twentieth is a supplier
}

bool GenerateShop(const std::string& homeDir, const ShopSizes& z, std::string& msg,
                  const std::function<void(const std::string&)>& progress) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An error from exists counts as absent; only an existing VekDB.db stops generation.
  if (fs::exists(fs::path(homeDir) / "VekDB.db", ec)) {
    msg = homeDir + " already holds a shop";
    return false;
  }
  if (!CreateShopDatabases(homeDir, msg)) return false;
  auto say = [&](const std::string& line) {
    if (progress) progress(line);
  };

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(homeDir + "/VekDB.db");
  // A half-generated shop is simply generated again, so the bulk load skips the journal;
  // the shop is put back into its durable mode at the end.
  db.ExecDML("PRAGMA journal_mode = OFF;");
  db.ExecDML("PRAGMA synchronous = OFF;");
  // Every creation and update time uses this one fixed timestamp, so the output does not depend on
  // the clock.
  const std::string now = "2024-12-31 18:00:00";
  try {
    DbTransaction tx(db);

    // Fifty product types T000..T049 and ten units U00..U09; products pick them by p % 50 and p %
    // 10.
    for (int i = 0; i < 50; ++i)
      db.ExecDML("INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,ParentID,SearchCode,SortID,"
                 "Status,TypeType) VALUES (?,?,?,?,?,1,0)",
                 {Fmt("T%03lld", i), Fmt("类别%03lld", i), "", Fmt("LB%03lld", i), i});
    for (int i = 0; i < 10; ++i)
      db.ExecDML("INSERT INTO T_Unit(UnitID,UnitName,SearchCode,SortID) VALUES (?,?,?,?)",
                 {Fmt("U%02lld", i), Fmt("单位%02lld", i), Fmt("DW%02lld", i), i});

    for (int i = 0; i < z.customers; ++i) {
      // Every twentieth customer (i % 20 == 19) is a supplier, typed 2 with a supplier name and
      // search code; GenOrderCustomer steers orders away from these.
      const bool supplier = i % 20 == 19;
      // BalanceAmount and CurScore get the same (i % 13) * 20 and (i % 50) * 3 that the ledger
      // loop below books. CurAmount starts at zero and is later filled from the sale bills.
      db.ExecDML(
          "INSERT INTO T_Customer(CustCode,CustName,SearchCode,CustType,Tel,Email,Addr,VipTypeID,"
          "VipTypeName,Discount,CurAmount,BalanceAmount,CurScore,BirthDay,CreateDate,UpdateDate) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {GenCustCode(i), Fmt(supplier ? "供应商%06lld" : "客户%06lld", i),
           Fmt(supplier ? "GYS%06lld" : "KH%06lld", i), supplier ? 2 : 1,
           Fmt("0755-8%07lld", i), Fmt("138%08lld", i), "深圳市南山区科技园", "1", "普通客户",
           100.0, Money(0), Money((i % 13) * 20.0), (i % 50) * 3,
           i % 3 ? Fmt("1985-%02lld-15", i % 12 + 1) : "",
           now, now});
    }
    // What the customers hold stands on its ledger, as the module books it: a deposit for the
    // prepaid amount, points given for the points (what they owe follows their sale bills).
    for (int i = 0; i < z.customers; ++i) {
      // Suppliers get no deposit or points rows.
      if (i % 20 == 19) continue;
      const std::string code = GenCustCode(i), name = Fmt("客户%06lld", i);
      const double prepaid = (i % 13) * 20.0;
      // A zero deposit (i % 13 == 0) books nothing; for example i=27 books 20 prepaid and 81
      // points.
      if (prepaid > 0) {
        const std::string rec = Fmt("QCSKD%07lld", i);
        db.ExecDML(
            "INSERT INTO T_ReceiptsMain(RecCode,RecDate,BillType,CompanyCode,CompanyName,"
            "BillAmount,RecAmount,UserID,UserName,CreateDate,LastUpdateDate) "
            "VALUES (?,?,17,?,?,?,?,1,'admin',?,?)",
            {rec, now.substr(0, 10), code, name, Money(prepaid), Money(prepaid), now, now});
        // MainBillID reads the row id left by the head insert just above, so these two inserts
        // must stay in this order.
        db.ExecDML(
            "INSERT INTO T_Receipts(RecCode,RecDate,MainBillID,BillType,AmountType,CompanyCode,"
            "CompanyName,AccountID,AccountName,ProjectID,ProjectName,BillAmount,RecAmount,"
            "BalanceAmount,CreateDate,LastUpdateDate) "
            "VALUES (?,?,?,17,2,?,?,1,'现金',3,'收订金/欠款',?,?,?,?,?)",
            {rec, now.substr(0, 10), db.LastInsertRowId(), code, name, Money(prepaid),
             Money(prepaid), Money(prepaid), now, now});
      }
      // Points rows are written only where the score is non-zero.
      if (i % 50)
        db.ExecDML(
            "INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,VipCardNo,Score,ScoreType,"
            "Remark,FileKey,CreateDate,UpdateDate) VALUES (?,?,?,?,5,'赠送积分',?,?,?)",
            {code, name, code, (i % 50) * 3, Fmt("SC%010lld", i), now, now});
    }
    say("customers " + std::to_string(z.customers));

    // Global item count. Every ledger, sale and order formula takes item indices modulo this
    // value, so it must be positive.
    const int items = z.products * z.itemsPerProduct;
    for (int p = 0; p < z.products; ++p) {
      // All prices come from p alone: purchase and cost are 60%, wholesale 90% and lowest 50% of
      // the sale price.
      const double price = 10 + p % 500;
      db.ExecDML(
          "INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,InPrice,CostPrice,"
          "SalePrice,WholeSalePrice,LowSalePrice,Status,TypeFlag,CreateDate,UpdateDate) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,0,?,?)",
          {GenProdID(p), Fmt("SP%06lld", p), Fmt("商品%06lld", p), Fmt("SP%06lld", p),
           Fmt("T%03lld", p % 50), Fmt("U%02lld", p % 10), Ledger(price * 0.6),
           Ledger(price * 0.6), Ledger(price), Ledger(price * 0.9), Ledger(price * 0.5), now, now});
      for (int k = 0; k < z.itemsPerProduct; ++k) {
        const std::string itemId = GenProdItemID(p, k);
        db.ExecDML(
            "INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUVal,SearchCode,"
            "InPrice,CostPrice,SalePrice,WholeSalePrice,Status,MainID,CreateDate,UpdateDate) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,1,?,?,?)",
            {GenProdID(p), itemId, Fmt("SP%06lld", p) + "-" + std::to_string(k),
             Fmt("商品%06lld", p), k % 2 ? "黑色,L" : "白色,M", Fmt("SP%06lld", p),
             Ledger(price * 0.6), Ledger(price * 0.6), Ledger(price), Ledger(price * 0.9), p + 1,
             now, now});
        // ItemID numbers items globally from 1, so product p, item k gives p * itemsPerProduct + k
        // + 1.
        db.ExecDML("INSERT INTO T_ProdSKU(ProdItemID,ItemID,SKUVal0,SKUVal1) VALUES (?,?,?,?)",
                   {itemId, p * z.itemsPerProduct + k + 1, k % 2 ? "黑色" : "白色",
                    k % 2 ? "L" : "M"});
      }
    }
    say("products " + std::to_string(z.products) + ", items " + std::to_string(items));

    // Ledger: every item opens with a stock, then purchases and sale issues alternate.
    for (int64_t r = 0; r < z.ledgerRows; ++r) {
      // r walks every item once per round, and round counts the completed passes.
      const int item = static_cast<int>(r % items);
      const int p = item / z.itemsPerProduct, k = item % z.itemsPerProduct;
      const int64_t round = r / items;
      // Round 0 opens each item with 100. Rounds 1, 4, 7... add a purchase of 20, and every other
      // round issues 3. After rounds 0 to 2 an item therefore holds 117.
      const char* type = round == 0 ? "初始库存" : round % 3 == 1 ? "采购进货" : "销售出货";
      const double count = round == 0 ? 100 : round % 3 == 1 ? 20 : -3;
      const double price = 6 + p % 300;
      // Dates move a week per round and spread items over seven days, wrapping at 730.
      const std::string& day = Days()[(round * 7 + item % 7) % 730];
      db.ExecDML(
          "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
          "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate,Warehouse) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {Fmt("SK%012lld", r), day + " 10:00:00", type, Fmt("KC%010lld", r), GenProdID(p),
           GenProdItemID(p, k), Ledger(0), Ledger(count > 0 ? count : 0), Ledger(count),
           Ledger(price), Ledger(price), "", "", day + " 10:00:00", ""});
    }
    // The current stock of every product and item is what its ledger rows sum to, as the
    // product keeps it.
    db.ExecDML(
        "UPDATE T_ProdItem SET CurStock=(select ifnull(sum(S.Count),0) from T_ProdStock S where "
        "S.ProdID=T_ProdItem.ProdID AND S.ProdItemID=T_ProdItem.ProdItemID)");
    // A product's stock sums the rows of all its items.
    db.ExecDML(
        "UPDATE T_Prod SET CurStock=(select ifnull(sum(S.Count),0) from T_ProdStock S where "
        "S.ProdID=T_Prod.ProdID)");
    say("ledger rows " + std::to_string(z.ledgerRows));

    // Stored-value cards in use (status 1) whose figures are what their operations sum to,
    // as the card ledger keeps them: an issue with 500 on it, a recharge of 500, then
    // consumptions of 50.
    const double added = z.opsPerCard > 1 ? 1000 : 500;
    const double used = 50.0 * std::max(0, z.opsPerCard - 2);
    for (int c = 0; c < z.cards; ++c) {
      // With an even customer count this is always an even index, so it is never a supplier index.
      const int cust = (c * 2) % z.customers;
      db.ExecDML(
          "INSERT INTO T_VipCard(CardID,CardNo,CardName,CardType,CustCode,CustName,AddAmount,"
          "UsedAmount,LeaveAmount,FreeAmount,DiscountRate,Status,StartDate,EndDate,CreateDate,"
          "UpdateDate) VALUES (?,?,?,1024,?,?,?,?,?,0,1,1,?,?,?,?)",
          {GenCardID(c), GenCardNo(c), "储值卡", GenCustCode(cust), Fmt("客户%06lld", cust),
           Money(added), Money(used), Money(added - used), Days()[c % 730], "2099-12-31", now,
           now});
      // OptID c * opsPerCard + o is unique for each card and operation.
      for (int o = 0; o < z.opsPerCard; ++o) {
        const int type = o == 0 ? 0 : o == 1 ? 2 : 1;  // issue, recharge, consume
        // Issue and recharge each move 500 and each consumption moves 50, matching added and used
        // above.
        const double amount = type == 1 ? 50 : 500;
        const std::string& day = Days()[(c + o * 30) % 730];
        db.ExecDML(
            "INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,CardType,CustCode,CustName,OptType,"
            "OptDate,BillAmount,AddAmount,GetAmount,StartDate,EndDate,IsDelete,IsTongji,"
            "CreateDate,UpdateDate) VALUES (?,?,?,1024,?,?,?,?,?,?,?,?,'2099-12-31',0,1,?,?)",
            {Fmt("OP%012lld", static_cast<long long>(c) * z.opsPerCard + o), GenCardID(c),
             GenCardNo(c), GenCustCode(cust), Fmt("客户%06lld", cust), type,
             day + " 12:00:00", Money(amount), Money(amount), Money(amount), day, now, now});
      }
    }
    say("cards " + std::to_string(z.cards));

    std::map<std::string, int> lastSerial;  // per day, for the bill counters
    for (int s = 0; s < z.sales; ++s) {
      // Customers are taken in turn: sale s goes to s % customers.
      const int cust = s % z.customers;
      const std::string code = GenSaleCode(s);
      const std::string& day = SaleDay(s);
      // Each line sells 2 at 10 + s % 500, so with three lines sale 7 totals 3*17*2 = 102.
      const double amount = z.linesPerSale * (10 + s % 500) * 2;
      // Every tenth bill (s % 10 == 0) is left unpaid with the whole amount owed. The rest are
      // paid in full and get a receipt below.
      db.ExecDML(
          "INSERT INTO T_Sale(BillCode,BillDate,BillType,CompanyCode,CompanyName,BillAmount,"
          "DiscountAmount,Copies,GetAmount,OweAmount,DiscountRate,FileKey,UserID,UserName,"
          "CreateDate,LastUpdateDate) VALUES (?,?,0,?,?,?,?,1,?,?,1,?,1,'admin',?,?)",
          {code, day, GenCustCode(cust), Fmt("客户%06lld", cust), Money(amount), Money(amount),
           Money(s % 10 ? amount : 0), Money(s % 10 ? 0 : amount), Fmt("FK%012lld", s),
           day + " 15:00:00", day + " 15:00:00"});
      // Taken before the line inserts move the last row id.
      const int64_t saleId = db.LastInsertRowId();
      lastSerial[NoDash(day)] = std::stoi(code.substr(12));
      for (int l = 0; l < z.linesPerSale; ++l) {
        // Items advance seven per bill and one per line.
        const int item = (s * 7 + l) % items;
        const int p = item / z.itemsPerProduct, k = item % z.itemsPerProduct;
        const double price = 10 + s % 500;
        // RowID s * 10 + l stays unique only while linesPerSale is at most 10.
        db.ExecDML(
            "INSERT INTO T_SaleList(SaleID,SaleBillCode,SaleCode,SaleItemID,SaleContent,"
            "SaleCount,SalePrice,SaleAmount,SaleDiscountRate,SaleDiscountPrice,SaleDate,"
            "CompanyCode,CompanyName,RowID,CreateDate,LastUpdateDate) "
            "VALUES (?,?,?,?,?,?,?,?,1,?,?,?,?,?,?,?)",
            {saleId, code, GenProdID(p), GenProdItemID(p, k), Fmt("商品%06lld", p), LineNum(2),
             LineNum(price), Money(price * 2), LineNum(price), day, GenCustCode(cust),
             Fmt("客户%06lld", cust), Fmt("R%012lld", static_cast<long long>(s) * 10 + l),
             day + " 15:00:00", day + " 15:00:00"});
      }
      if (s % 10) {
        // The receipt code reuses the sale's day and serial under the SKD prefix, which is why
        // both counters below share one serial.
        const std::string rec = BillCodeFor("SKD", s);
        db.ExecDML(
            "INSERT INTO T_ReceiptsMain(RecCode,RecDate,BillCode,BillID,BillType,CompanyCode,"
            "CompanyName,BillAmount,RecAmount,FileKey,UserID,UserName,CreateDate,LastUpdateDate) "
            "VALUES (?,?,?,?,1,?,?,?,?,?,1,'admin',?,?)",
            {rec, day, code, saleId, GenCustCode(cust), Fmt("客户%06lld", cust), Money(amount),
             Money(amount), Fmt("RM%012lld", s), day + " 15:00:00", day + " 15:00:00"});
        // MainBillID is the row id of the receipt head inserted just above.
        db.ExecDML(
            "INSERT INTO T_Receipts(RecCode,RecDate,BillCode,BillID,MainBillID,BillType,AmountType,"
            "CompanyCode,CompanyName,AccountID,AccountName,ProjectID,ProjectName,BillAmount,"
            "RecAmount,SrcBillFileKey,CreateDate,LastUpdateDate) "
            "VALUES (?,?,?,?,?,1,1,?,?,1,'现金',1,'销售收入',?,?,?,?,?)",
            {rec, day, code, saleId, db.LastInsertRowId(), GenCustCode(cust),
             Fmt("客户%06lld", cust), Money(amount), Money(amount), Fmt("FK%012lld", s),
             day + " 15:00:00", day + " 15:00:00"});
      }
    }
    // The counters stand where the numbering left them: the next number of each day.
    for (const auto& [period, serial] : lastSerial)
      for (const char* prefix : {"XSJS", "SKD"})
        db.ExecDML("INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES (?,?,?,?)",
                   {prefix, prefix, period, serial + 1});
    // What each customer owes is the sum of OweAmount over its sale bills, or zero when it has
    // none.
    db.ExecDML(
        "UPDATE T_Customer SET CurAmount=ifnull((select sum(OweAmount) from T_Sale s where "
        "s.CompanyCode=T_Customer.CustCode),0)");
    say("sale bills " + std::to_string(z.sales));
    AddOrdersAndOffers(db, z, items);
    say("sale orders " + std::to_string(z.orders) + ", quotations " + std::to_string(z.offers));
    tx.Commit();
    // WAL is switched on only after the commit, since SQLite does not change into WAL mode inside
    // a transaction. ANALYZE then gathers planner statistics over the loaded tables.
    db.ExecDML("PRAGMA journal_mode = WAL;");
    db.ExecDML("PRAGMA synchronous = FULL;");
    db.ExecDML("ANALYZE;");
  } catch (const std::exception& e) {
    msg = std::string("GenerateShop:Error +") + e.what();
    CDBAdapter::ReleaseInstance();
    // Removing the database files leaves homeDir without VekDB.db, so a later run passes the
    // existence check above.
    for (const char* f : {"VekDB.db", "VekDB.db-wal", "VekDB.db-shm", "PrintDB.db"})
      fs::remove(fs::path(homeDir) / f, ec);
    return false;
  }
  CDBAdapter::ReleaseInstance();
  return true;
}

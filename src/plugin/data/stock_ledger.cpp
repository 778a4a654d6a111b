/*
 * Keeps the stock ledger T_ProdStock, its batches and the cost history T_ProdCost, and derives
 * current stock and cost prices from them. ChangStock is the entry point for one movement. It
 * reads the item's facts, computes the old stock, lets PriceMovement pick the prices and draw
 * outgoing quantities from open batches first in, first out, inserts the ledger row, and then
 * refreshes the item's batch cost. A batch is a ledger row with NewStock > 0; outgoing movements
 * add to its SendCount and write one T_ProdStockPc row per piece drawn. A reset kind closes all
 * batches by setting Status=1. UpdateProdCost and RefreshCostPrice keep T_ProdCost and the product
 * cost prices, including assembled products rebuilt from their components, while RecountStock
 * resums CurStock from the ledger.
 */
#include "data/stock_ledger.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

// Quantities and prices below this size count as zero.
constexpr double kZero = 1e-07;

// Compared as text against the warehouse name by GetOldStock.
const char kDefaultWarehouse[] = "默认仓库";
// Compared as text against ChangeType: purchase rows feed the last-in prices and take the
// tax-based PcPrice in PriceMovement.
const char kPurchase[] = "采购进货";
const char kTransferOut[] = "调拨出库";
// Used as both change type and remark of the history rows written for assembled products.
const char kComponentRemark[] = "配件成本变动";

// Open batches of an item, oldest first; the ID tie-break keeps the order of one day.
const char kOpenBatches[] =
    "select FileKey,(NewStock-SendCount) AS Stock,Price,PcPrice from T_ProdStock where "
    "ProdID=? AND ProdItemID=? AND NewStock > 0 AND (NewStock-SendCount)>0 AND Status !=1 "
    "ORDER BY ChangeDate, ID";
// Same columns as kOpenBatches, limited to the one batch a movement names; at most that one row
// comes back.
const char kOneBatch[] =
    "select FileKey,(NewStock-SendCount) AS Stock,Price,PcPrice from T_ProdStock where "
    "FileKey=? AND ProdID=? AND ProdItemID=? AND NewStock > 0 AND (NewStock-SendCount)>0 AND "
    "Status !=1 ";

void Log(const std::string& text) { CSuperLog::WriteLog(text, 1, true); }

// The texts as a JSON array of strings, for json_each.
std::string JsonTextArray(const std::vector<std::string>& texts) {
  // out.size() > 1 holds once an element has been written, so commas go only between elements:
  // {"a","b"} gives ["a","b"], and an empty list gives [].
  std::string out = "[";
  for (const std::string& t : texts) {
    if (out.size() > 1) out += ',';
    out += CJsonHelper::QuoteText(t);
  }
  return out + "]";
}

void LogError(const char* name, const std::string& what) {
  Log(std::string("CDBAdapter::") + name + ":Error +" + what);
}

bool IsResetKind(const std::string& kind) {
  // Movements of these five kinds replace the item's batches with one batch holding the whole
  // current stock (see PriceMovement).
  static const char* const kinds[] = {"初始库存", "自动同步", "手动调整", "库存盘盈", "库存盘亏"};
  return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return kind == k; });
}

bool BatchTracking(CDBAdapter& db) {
  // Batches are tracked only when the in-memory _NegativeStock flag is not "1" and the system
  // setting USEPICI is "1"; either one alone turns tracking off.
  return CUtil::GetMemoryValue("_NegativeStock") != "1" && GetSysSetting(db, "USEPICI", "") == "1";
}

double PriceRound(double v) { return CUtil::RoundAs(v, CUtil::GetPriceDecimalDot()); }

struct Batch {
  // The ledger row's FileKey, which draw rows store as InFileKey.
  std::string fileKey;
  // Remaining quantity, NewStock - SendCount, as the query computes it.
  double stock = 0;
  double price = 0;
  double pcPrice = 0;
};

std::vector<Batch> ReadBatches(CDBAdapter& db, const char* sql, const DbParams& params) {
  std::vector<Batch> out;
  for (CDbQuery q = db.ExecQuery(sql, params); !q.eof(); q.nextRow())
    out.push_back(
        {q.getStringField(0), q.getFloatField(1), q.getFloatField(2), q.getFloatField(3)});
  return out;
}

// One piece of an outgoing movement taken from a batch.
struct Take {
  // Points into the vector Walk was given, so that vector must stay alive and unresized while the
  // Take is used.
  const Batch* batch;
  double count;
};

// First in, first out over the batches until need is met or they run dry. Quantities are
// kept at the ledger's six decimals, so what is summed is what gets stored.
std::vector<Take> Walk(const std::vector<Batch>& batches, double need) {
  std::vector<Take> takes;
  // Example: batches holding 3 and 5 with need 4 yield takes of 3 from the first and 1 from the
  // second. If they held only 3 in all, the result totals 3 and callers average over what was
  // taken. A batch whose stock rounds below kZero is skipped.
  need = CUtil::RoundAs(need, 6);
  double taken = 0;
  for (const Batch& b : batches) {
    const double rest = CUtil::RoundAs(need - taken, 6);
    if (rest < kZero) break;
    const double take = std::min(CUtil::RoundAs(b.stock, 6), rest);
    if (take < kZero) continue;
    takes.push_back({&b, take});
    taken += take;
  }
  return takes;
}

// Running weighted average as the product keeps it: (n * avg + k * v) / (n + k).
void Average(double& avg, double n, double k, double v) { avg = (n * avg + k * v) / (n + k); }

// Writes the draw of one outgoing movement; returns the weighted batch Price. Each draw row
// carries that weighted Price as its CostPrice. takesOut, when given, receives the pieces.
double DrawBatches(CDBAdapter& db, const std::vector<Batch>& batches, const std::string& outKey,
                   const std::string& prodID, const std::string& prodItemID, double count,
                   double& avgPcPrice, std::vector<Take>* takesOut = nullptr) {
  avgPcPrice = 0;
  // count is the movement's signed quantity, so only negative (outgoing) counts draw; anything
  // else, or an empty key, writes nothing and returns 0.
  if (outKey.empty() || prodID.empty() || !(count < 0)) return 0;
  // The need is the positive quantity, so a count of -4 draws 4.
  std::vector<Take> takes = Walk(batches, -count);
  if (takes.empty()) return 0;
  double taken = 0, avgPrice = 0, avgPc = 0;
  for (const Take& t : takes) {
    Average(avgPrice, taken, t.count, t.batch->price);
    Average(avgPc, taken, t.count, t.batch->pcPrice);
    taken += t.count;
  }
  // Each piece writes a T_ProdStockPc row and raises the batch's SendCount by the same amount, so
  // the batch's remaining stock falls by what was drawn.
  try {
    const std::string now = CUtil::GetCurDateTimeString(1);
    for (const Take& t : takes) {
      db.ExecDML(
          "INSERT INTO T_ProdStockPc(ProdID,ProdItemID,OutFileKey,InFileKey,SendCount,Price,"
          "CostPrice,CreateDate) VALUES (?,?,?,?,?,?,?,?)",
          {prodID, prodItemID, outKey, t.batch->fileKey, Ledger(t.count), Ledger(t.batch->price),
           Ledger(avgPrice), now});
      db.ExecDML("Update T_ProdStock set SendCount=SendCount+(?) where FileKey=? ",
                 {Ledger(t.count), t.batch->fileKey});
    }
  } catch (...) {
    Log("INSERT INTO PRODSTOCK_PC ERROR FileKey=" + outKey + ",ProdID=" + prodID +
        ",ProdItem=" + prodItemID);
    // Rethrown after logging so the caller's error path runs. avgPcPrice stays 0 and takesOut is
    // left untouched.
    throw;
  }
  // Set only after every write succeeded.
  avgPcPrice = avgPc;
  if (takesOut) *takesOut = std::move(takes);
  return avgPrice;
}

// Cost history rows share one insert.
void InsertCost(CDBAdapter& db, const std::string& changeDate, const std::string& changeType,
                const std::string& billCode, const std::string& prodID,
                const std::string& prodItemID, double inPrice, double count, double price,
                int status, const std::string& remark) {
  db.ExecDML(
      "INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,InPrice,"
      "ProdCount,Price,Status,Remark) VALUES (?,?,?,?,?,?,?,?,?,?)",
      {changeDate, changeType, billCode, prodID, prodItemID, Ledger(inPrice), Ledger(count),
       Ledger(price), status, remark});
}

// The item's cost price becomes the weighted Price of what its open batches hold; false
// (nothing written) when they hold nothing. Throws like ExecDML.
bool WriteOpenBatchCost(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID,
                        const std::vector<Batch>& open, const std::vector<Take>& drawn,
                        double& costPrice) {
  // Each open batch is weighted by what remains after the pieces drawn from it. Example: open 3 at
  // 10 and 5 at 14, with 3 drawn from the first, leaves only 5 at 14, so the cost price becomes
  // 14.
  double sum = 0, avg = 0;
  for (const Batch& b : open) {
    double stock = b.stock;
    for (const Take& t : drawn)
      if (t.batch == &b) stock -= t.count;
    if (!(stock > 0)) continue;
    Average(avg, sum, stock, b.price);
    sum += stock;
  }
  if (!(sum > 0)) return false;
  costPrice = avg;
  // An empty item key writes the product's cost price, otherwise the item's.
  if (prodItemID.empty()) {
    db.ExecDML("Update T_Prod set CostPrice=? where ProdID=? ", {Ledger(avg), prodID});
  } else {
    db.ExecDML("Update T_ProdItem set CostPrice=? where ProdID=? AND ProdItemID=? ",
               {Ledger(avg), prodID, prodItemID});
  }
  return true;
}

// UpdateBatchCostPrice with the batch-tracking setting already read by the caller.
bool BatchCostPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID,
                    bool tracking, double& costPrice) {
  costPrice = 0;
  try {
    // When tracking is off or the open batches hold nothing, nothing is written and costPrice
    // reports the cost price the product list already shows.
    if (tracking &&
        WriteOpenBatchCost(db, prodID, prodItemID,
                           ReadBatches(db, kOpenBatches, {prodID, prodItemID}), {}, costPrice))
      return true;
    costPrice =
        ReadDouble(db, "select CostPrice from V_PRODLISTEX where ProdID=? AND ProdItemID=? ",
                   {prodID, prodItemID});
    return true;
  } catch (const std::exception& e) {
    LogError("UpdateBatchCostPrice", e.what());
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Look-ups

double GetOldStock(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID,
                   const std::string& warehouse, const std::string& changeDate,
                   const std::string& billCode) {
  // Stock is the sum of the ledger's Count values, filtered by warehouse, optionally by date up to
  // changeDate, and, for bill codes of kind XSD or JHD, by the rule below.
  if (prodID.empty()) return 0;
  // Rows of the default warehouse are stored with "" or with its name; both are counted.
  std::string place = warehouse, samePlace = warehouse;
  // Example: "" and the default warehouse's name both bind ("", default name), so both stored
  // forms are summed; warehouse "A" binds ("A", "A").
  if (place.empty() || place == kDefaultWarehouse) {
    place = "";
    samePlace = kDefaultWarehouse;
  }
  // Of the bills of the same kind only the earlier ones count; other rows all count: a row
  // is left out when its code is not below this one and has the kind (ASCII case ignored,
  // as LIKE matches). No bound LIKE pattern, which would make SQLite prepare the statement
  // again at every call, and the kind is only looked at for codes not below this one.
  static const std::string kBase =
      "select ifnull(sum(Count),0) as OldStock from T_ProdStock where ProdID=? AND "
      "ProdItemID=? AND Warehouse IN (?,?) ";
  static const std::string kUpTo = " AND ChangeDate <=? ";
  static const std::string kKind = " AND NOT (BillCode >= ? AND upper(substr(BillCode,1,3))=?) ";
  // The four texts are built once and picked by index, so each combination stays one fixed
  // statement.
  static const std::string kTexts[4] = {kBase, kBase + kUpTo, kBase + kKind, kBase + kUpTo + kKind};
  // The kind is the first three characters of a code longer than three; shorter codes have no
  // kind.
  const std::string kind = billCode.size() > 3 ? billCode.substr(0, 3) : "";
  const bool upTo = !changeDate.empty(), sameKind = kind == "XSD" || kind == "JHD";
  DbParams params = {prodID, prodItemID, place, samePlace};
  if (upTo) params.push_back(changeDate);
  if (sameKind) params.insert(params.end(), {billCode, kind});
  // Index and parameters grow in the same order as the text. Example: a date and code "XSD0001"
  // pick kTexts[3] with parameters prodID, prodItemID, place, samePlace, date, "XSD0001", "XSD".
  return ReadDouble(db, kTexts[(upTo ? 1 : 0) + (sameKind ? 2 : 0)], params);
}

double GetCurStock(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID) {
  if (prodID.empty()) return 0;
  // An empty item key reads the product's own CurStock, otherwise the item row's.
  if (prodItemID.empty())
    return ReadDouble(db, "select CurStock from T_Prod where ProdID=? ", {prodID});
  return ReadDouble(db, "select CurStock from T_ProdItem where ProdID=? AND ProdItemID=? ",
                    {prodID, prodItemID});
}

double GetLastInPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID) {
  double price = 0;
  // The purchase row with the highest BillCode that added stock at a positive price; when there is
  // none, the product list's InPrice is used instead.
  if (ReadRowIf(db,
                "select Price from T_ProdStock where ProdID=? AND ProdItemID=? AND ChangeType=? "
                "AND Count>0 AND Price>0 order by BillCode DESC limit 1 ",
                {prodID, prodItemID, kPurchase}, {&price}))
    return price;
  return ReadDouble(db, "select InPrice from V_PRODLISTEX where ProdID=? AND ProdItemID=? ",
                    {prodID, prodItemID});
}

double GetLastInPcPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID) {
  const double pc = ReadDouble(
      db,
      "select PcPrice from T_ProdStock where ProdID=? AND ProdItemID=? AND ChangeType=? AND "
      "Count>0 AND PcPrice>0 order by BillCode DESC limit 1 ",
      {prodID, prodItemID, kPurchase});
  // A result below kZero falls back to the reference price computed from the product list.
  if (pc < kZero) return GetRefInPrice(db, prodID, prodItemID);
  return pc;
}

double GetRefInPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID) {
  if (prodID.empty()) return 0;
  CDbQuery q = db.ExecQuery(
      "select ProfitRate,InPrice,WholeSalePrice from V_PRODLISTEX where ProdID=? AND "
      "ProdItemID=? ",
      {prodID, prodItemID});
  if (q.eof()) return 0;
  const double wholeSale = q.getFloatField(2);
  // A positive wholesale price wins. Otherwise InPrice is raised by ProfitRate: InPrice 10 with
  // ProfitRate 0.2 gives 12, rounded to the price decimals.
  if (wholeSale > 0) return PriceRound(wholeSale);
  return PriceRound(q.getFloatField(1) * (1 + q.getFloatField(0)));
}

double GetLastTaxRate(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID) {
  // The purchase line's ProdCode column is matched against prodID, and the latest line by bill
  // date, then ID, wins.
  return ReadDouble(db,
                    "select TaxRate from T_PurchaseList where ProdCode=? AND ProdItemID=? "
                    "order by BillDate DESC, ID DESC limit 1 ",
                    {prodID, prodItemID});
}

bool GetOutCostPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID,
                     double count, double& price, double& pcPrice) {
  price = pcPrice = 0;
  try {
    // Unless USELASTPICIPRICE is "0" (the default is "1"), the prices of the last purchase are
    // returned and count plays no part.
    if (CUtil::GetVekClientINIVal("SYSCONFIG", "USELASTPICIPRICE", "1") != "0") {
      pcPrice = GetLastInPcPrice(db, prodID, prodItemID);
      price = GetLastInPrice(db, prodID, prodItemID);
      return true;
    }
    // Reads the batches without writing: this only predicts what a draw of |count| would cost.
    const std::vector<Batch> batches = ReadBatches(db, kOpenBatches, {prodID, prodItemID});
    if (batches.empty()) {
      pcPrice = GetRefInPrice(db, prodID, prodItemID);
      price = ReadDouble(db, "select InPrice from V_PRODLISTEX where ProdID=? AND ProdItemID=? ",
                         {prodID, prodItemID});
      return true;
    }
    // refPrice -1 means the reference price has not been read yet, so it is read at most once for
    // all pieces lacking a PcPrice.
    double taken = 0, avgPrice = 0, avgPc = 0, refPrice = -1;
    // The sign of count is dropped, so a quantity passed as -4 or as 4 prices the same draw.
    for (const Take& t : Walk(batches, std::fabs(count))) {
      double pc = t.batch->pcPrice;
      if (pc < kZero) {
        if (refPrice < 0) refPrice = GetRefInPrice(db, prodID, prodItemID);
        pc = refPrice;
      }
      Average(avgPrice, taken, t.count, t.batch->price);
      Average(avgPc, taken, t.count, pc);
      taken += t.count;
    }
    price = avgPrice;
    pcPrice = avgPc;
    return true;
  } catch (const std::exception& e) {
    price = pcPrice = 0;
    LogError("GetOutCostPrice", e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Batches

double ConsumeBatches(CDBAdapter& db, const std::string& outFileKey, const std::string& prodID,
                      const std::string& prodItemID, double& avgPcPrice, double count) {
  avgPcPrice = 0;
  // Checked here as well as in DrawBatches, so nothing is read for a movement that would draw
  // nothing.
  if (outFileKey.empty() || prodID.empty() || !(count < 0)) return 0;
  return DrawBatches(db, ReadBatches(db, kOpenBatches, {prodID, prodItemID}), outFileKey, prodID,
                     prodItemID, count, avgPcPrice);
}

double ConsumeBatch(CDBAdapter& db, const std::string& batchFileKey, const std::string& outFileKey,
                    const std::string& prodID, const std::string& prodItemID, double& avgPcPrice,
                    double count) {
  avgPcPrice = 0;
  if (batchFileKey.empty() || outFileKey.empty() || prodID.empty() || !(count < 0)) return 0;
  // Only the named batch is read, so the draw stops at what that batch holds even when the need is
  // larger.
  return DrawBatches(db, ReadBatches(db, kOneBatch, {batchFileKey, prodID, prodItemID}), outFileKey,
                     prodID, prodItemID, count, avgPcPrice);
}

bool UpdateBatchCostPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID,
                          double& costPrice) {
  return BatchCostPrice(db, prodID, prodItemID, BatchTracking(db), costPrice);
}

// ---------------------------------------------------------------------------------------
// The ledger row

StockItemFacts GetStockItemFacts(CDBAdapter& db, const std::string& prodID,
                                 const std::string& prodItemID) {
  // Both reads give TypeFlag, the type's name and the cost price the product list shows.
  auto read = [&db](const std::string& sql, const DbParams& params, StockItemFacts& f) {
    CDbQuery q = db.ExecQuery(sql, params);
    if (q.eof()) return false;
    // The first field marks the item as found; ChangStock reads it as exists.
    f = {true, q.getIntField(0), q.getStringField(1), q.getFloatField(2)};
    return true;
  };
  StockItemFacts f;
  // The item row joined to its product is tried first. When it is not found but an item key was
  // given, f stays default, which ChangStock reports as a missing product.
  if (read("select p.TypeFlag,(select t.ProdTypeName from T_ProdType t where "
           "t.ProdTypeID=p.TypeID limit 1),i.CostPrice from T_ProdItem i JOIN T_Prod p ON "
           "p.ProdID=i.ProdID where i.ProdID=? AND i.ProdItemID=? limit 1",
           {prodID, prodItemID}, f) ||
      !prodItemID.empty())
    return f;
  // Item "" of a product without item rows.
  read(
      "select p.TypeFlag,(select t.ProdTypeName from T_ProdType t where t.ProdTypeID=p.TypeID "
      "limit 1),p.CostPrice from T_Prod p where p.ProdID=? AND NOT EXISTS (select 1 from "
      "T_ProdItem x where x.ProdID=p.ProdID) limit 1",
      {prodID}, f);
  return f;
}

namespace {

// What a movement's kind makes of the row before it is written: the batch it opens
// (newStock), its prices, and for a draw first in, first out the open batches and the
// pieces taken from them (so the item's batch cost needs no second read).
struct PricedRow {
  // newStock above 0 makes the ledger row a batch; outgoing rows keep 0.
  double newStock = 0, price = 0, pcPrice = 0;
  // Filled only when PriceMovement read the open batches for a first in, first out draw.
  std::vector<Batch> open;
  // Points into open, so a PricedRow may be moved but not copied, or WriteOpenBatchCost's address
  // test finds no match.
  std::vector<Take> drawn;
  // True when open and drawn describe the batches as they stood before and during this draw.
  bool openKnown = false;
};

PricedRow PriceMovement(CDBAdapter& db, const StockMovement& m, const std::string& fileKey,
                        bool batches) {
  PricedRow r{0, m.price, m.pcPrice, {}, {}, false};
  if (IsResetKind(m.changeType)) {
    // The item starts afresh: one batch carrying the whole current stock.
    db.ExecDML("UPDATE T_ProdStock set Status=1 where ProdID=? AND ProdItemID=? ",
               {m.prodID, m.prodItemID});
    // Reads CurStock before the new row is counted in it, so the new batch holds the stock as it
    // stood.
    r.newStock = GetCurStock(db, m.prodID, m.prodItemID);
    r.price = GetLastInPrice(db, m.prodID, m.prodItemID);
    r.pcPrice = GetLastInPcPrice(db, m.prodID, m.prodItemID);
  } else if (m.count > 0 && m.changeType == kPurchase) {
    r.newStock = m.count;
    if (!(r.pcPrice > 0)) {
      // A given tax rate below 1e-06 counts as none and the rate of the last purchase line is
      // used. Example: price 10 at rate 0.13 gives a PcPrice of 11.3.
      const double taxRate =
          m.taxRate < 1e-06 ? GetLastTaxRate(db, m.prodID, m.prodItemID) : m.taxRate;
      r.pcPrice = m.price * (1 + taxRate);
    }
  } else if (m.count > 0) {
    r.newStock = m.count;
    // Other incoming movements open a batch at the last purchase's PcPrice and keep the given
    // Price.
    r.pcPrice = GetLastInPcPrice(db, m.prodID, m.prodItemID);
  } else if (batches) {
    double avgPc = 0;
    if (m.batchFileKey.empty()) {
      // The open batches are kept in the row, so ChangStock can derive the batch cost without
      // reading them again.
      r.open = ReadBatches(db, kOpenBatches, {m.prodID, m.prodItemID});
      r.openKnown = true;
      // The row's PcPrice becomes the weighted batch Price of what was drawn, or 0 when nothing
      // could be drawn.
      r.pcPrice =
          DrawBatches(db, r.open, fileKey, m.prodID, m.prodItemID, m.count, avgPc, &r.drawn);
    } else {
      r.pcPrice = ConsumeBatch(db, m.batchFileKey, fileKey, m.prodID, m.prodItemID, avgPc, m.count);
    }
    // A transfer line without its row key has nothing to price.
    if (m.changeType == kTransferOut && !m.relFileKey.empty())
      db.ExecDML("Update T_ReqStoreItem set InPrice=? where FileKey=? ",
                 {Ledger(r.pcPrice), m.relFileKey});
  } else {
    // Without batch tracking an outgoing row is priced at the last purchase price.
    r.pcPrice = GetLastInPrice(db, m.prodID, m.prodItemID);
  }
  return r;
}

// The T_ProdStock row; false (logged with the product's text) when the insert failed.
bool InsertLedgerRow(CDBAdapter& db, const StockMovement& m, const std::string& fileKey,
                     const std::string& changeDate, double oldStock, const PricedRow& r) {
  const std::string now = CUtil::GetCurDateTimeString(1);
  // Order matches the column lists below; the warehouse, when given, is appended as the fifteenth
  // value.
  DbParams values = {fileKey,           changeDate,
                     m.changeType,      m.billCode,
                     m.prodID,          m.prodItemID,
                     Ledger(oldStock),  Ledger(r.newStock),
                     Ledger(m.count),   Ledger(r.price),
                     Ledger(r.pcPrice), m.remark,
                     m.relFileKey,      now};
  try {
    // An empty warehouse leaves the column out of the insert, so the row takes the column's
    // default.
    if (!m.warehouse.empty()) {
      values.push_back(m.warehouse);
      db.ExecDML(
          "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
          "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate,Warehouse) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          values);
    } else {
      db.ExecDML(
          "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
          "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          values);
    }
    return true;
  } catch (...) {
    Log("INSERT INTO PRODSTOCK ERROR BillCode=" + m.billCode + ",ProdID=" + m.prodID +
        ",ProdItem=" + m.prodItemID);
    return false;
  }
}

}  // namespace

bool ChangStock(CDBAdapter& db, const StockMovement& m, const StockItemFacts* known) {
  // A count below kZero is no movement: nothing is written and the call succeeds.
  if (std::fabs(m.count) < kZero) return true;
  try {
    // A caller that already read the facts passes them to save the look-up.
    const StockItemFacts facts = known ? *known : GetStockItemFacts(db, m.prodID, m.prodItemID);
    // An empty product key skips the existence check.
    if (!m.prodID.empty() && !facts.exists) {
      Log("ChangStock(" + m.prodID + "," + m.prodItemID + "," + m.billCode + "," + m.remark +
          ") 保存库存变动时，货品不存在！");
      return false;
    }
    // Items whose type flag has any of kNoStockTypeFlags keep no stock; success with nothing
    // written.
    if ((facts.typeFlag & kNoStockTypeFlags) != 0) return true;

    // Only the first ten characters, the date part of the text, are stored and compared.
    const std::string changeDate = m.changeDate.substr(0, 10);
    const std::string fileKey = m.fileKey.empty() ? CUtil::GetMiliSecondTime() : m.fileKey;
    // Read before the insert, so the old stock leaves out the row being written.
    const double oldStock =
        GetOldStock(db, m.prodID, m.prodItemID, m.warehouse, changeDate, m.billCode);
    const bool batches = BatchTracking(db);
    // Draws, the reset's closing of batches and the transfer price are written here, before the
    // ledger row itself.
    const PricedRow row = PriceMovement(db, m, fileKey, batches);
    if (!InsertLedgerRow(db, m, fileKey, changeDate, oldStock, row)) return false;

    AddMobSyncRow(db, "MakeMobStockChangeFile", fileKey, 0);
    // Without batch tracking the batch cost leaves the item's cost price as it is.
    if (batches) {
      double cost = 0;
      // After a first in, first out draw the batch cost comes from the batches read before the
      // draw less what it took, so nothing is read again. Its false result, when nothing remains,
      // is not a failure.
      if (row.openKnown) {
        WriteOpenBatchCost(db, m.prodID, m.prodItemID, row.open, row.drawn, cost);
      } else if (!BatchCostPrice(db, m.prodID, m.prodItemID, true, cost)) {
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    LogError("ChangStock", e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Cost history

bool UpdateProdCost(CDBAdapter& db, const std::string& changeDate, const std::string& changeType,
                    const std::string& billCode, const std::string& prodID,
                    const std::string& prodItemID, double count, double inPrice, int average,
                    const std::string& remark) {
  // Without a product key there is nothing to cost, and the call succeeds.
  if (prodID.empty()) return true;
  const bool item = !prodItemID.empty();
  if (changeType == kPurchase) {
    try {
      const double previous =
          item ? ReadDouble(db,
                            "SELECT A.Price FROM T_ProdCost AS A WHERE A.ProdID=? AND "
                            "A.ProdItemID=? AND A.ChangeDate <=? ORDER BY A.ChangeDate "
                            "DESC,A.ID DESC LIMIT 1",
                            {prodID, prodItemID, changeDate})
               : ReadDouble(db,
                            "SELECT A.Price FROM T_ProdCost AS A WHERE A.ProdID=?  AND "
                            "A.ChangeDate <=? ORDER BY A.ChangeDate DESC,A.ID DESC LIMIT 1",
                            {prodID, changeDate});
      // The ledger sum up to the date less this purchase's count, that is the stock the purchase
      // joins, assuming its own ledger row is already written.
      const double stock =
          (item ? ReadDouble(db,
                             "SELECT SUM(Count) AS CurStock FROM T_ProdStock WHERE  ProdID=? "
                             "AND ProdItemID=? AND  ChangeDate<=?",
                             {prodID, prodItemID, changeDate})
                : ReadDouble(db,
                             "SELECT SUM(Count) AS CurStock FROM T_ProdStock WHERE  ProdID=? "
                             "AND  ChangeDate<=?",
                             {prodID, changeDate})) -
          count;
      double cost = inPrice;
      const double weight = std::fabs(stock) + std::fabs(count);
      // With average set and any stock involved, the new cost is the absolute-value weighted mean.
      // Example: stock 4 at a previous cost of 10 plus 6 bought at 15 gives (40 + 90) / 10 = 13.
      // Otherwise the purchase price is taken as it is.
      if (average != 0 && weight >= 1e-05)
        cost = (std::fabs(stock * previous) + std::fabs(count * inPrice)) / weight;
      cost = PriceRound(cost);
      // Counts purchase history rows dated after this one, which decides the status written below.
      const int later =
          item ? static_cast<int>(ReadDouble(
                     db,
                     "SELECT COUNT(1) FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND "
                     "ChangeType=? AND ChangeDate >?",
                     {prodID, prodItemID, changeType, changeDate}))
               : static_cast<int>(ReadDouble(db,
                                             "SELECT COUNT(1) FROM T_ProdCost WHERE ProdID=? "
                                             "AND ChangeType=? AND ChangeDate >?",
                                             {prodID, changeType, changeDate}));
      // 0: the latest purchase cost; 2: later purchases were costed before this one.
      InsertCost(db, changeDate, changeType, billCode, prodID, prodItemID, inPrice, count, cost,
                 later > 0 ? 2 : 0, remark);
    } catch (const std::exception& e) {
      Log("Update CostPrice  Error！BillCode=" + billCode + ", ProdID=" + prodID +
          ",ProdItem=" + prodItemID);
      LogError("UpdateProdCost", e.what());
      return false;
    }
  } else {
    try {
      // Removes earlier rows of the same kind on the same date, so a non-purchase kind keeps one
      // row per item and day.
      db.ExecDML(
          "DELETE FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND ChangeType=? AND "
          "ChangeDate=? ",
          {prodID, prodItemID, changeType, changeDate});
      // For these kinds the stored cost is the given inPrice itself, with status 1.
      InsertCost(db, changeDate, changeType, billCode, prodID, prodItemID, inPrice, count, inPrice,
                 1, remark);
    } catch (const std::exception& e) {
      Log("INSERT PRODCost ERR");
      Log(changeType + " Chane Error ！ ProdID=" + prodID + ",ProdItem=" + prodItemID);
      LogError("UpdateProdCost", e.what());
      return false;
    }
  }
  // Each successful path ends here, so the cost prices follow the newest history row.
  return RefreshCostPrice(db, prodID, prodItemID);
}

bool RefreshCostPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID) {
  if (prodID.empty()) return true;
  try {
    double cost = 0;
    // An item without history keeps the cost price it has.
    if (ReadRowIf(db,
                  "SELECT Price FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? order by "
                  "ChangeDate DESC, ID DESC limit 1 ",
                  {prodID, prodItemID}, {&cost})) {
      // The product's cost price is written even when an item key is given; the item row is
      // written in addition.
      db.ExecDML("Update T_Prod set CostPrice=? where ProdID=? ", {Ledger(cost), prodID});
      if (!prodItemID.empty())
        db.ExecDML("Update T_ProdItem set CostPrice=? where ProdID=? AND ProdItemID=? ",
                   {Ledger(cost), prodID, prodItemID});
    }
  } catch (const std::exception& e) {
    Log("Update CostPrice  Error！ProdID=" + prodID + ",ProdItem=" + prodItemID);
    LogError("RefreshCostPrice", e.what());
    return false;
  }
  // The assembled products are recosted only when the in-memory _COMPRODCOST flag is "1".
  if (CUtil::GetMemoryValue("_COMPRODCOST") != "1") return true;

  try {
    std::vector<std::pair<std::string, std::string>> mains;
    {
      CDbQuery q = db.ExecQuery(
          "SELECT MainProdID,MainProdItemID FROM T_ProdBOM WHERE RelProdID=? AND "
          "RelProdItemID=?",
          {prodID, prodItemID});
      std::set<std::pair<std::string, std::string>> seen;
      for (; !q.eof(); q.nextRow()) {
        auto key = std::make_pair(q.getStringField(0), q.getStringField(1));
        // The set drops duplicate (product, item) pairs, and an empty main product key is skipped.
        if (!key.first.empty() && seen.insert(key).second) mains.push_back(key);
      }
    }
    const std::string today = CUtil::GetCurDateTimeString(0);
    for (const auto& [mainID, mainItemID] : mains) {
      // Component by component: a join with the product view would not reach its
      // indexes and would read every product.
      std::vector<std::pair<std::pair<std::string, std::string>, double>> parts;
      {
        CDbQuery q = db.ExecQuery(
            "SELECT RelProdID,RelProdItemID,NumCount FROM T_ProdBOM WHERE MainProdID=? AND "
            "MainProdItemID=?",
            {mainID, mainItemID});
        for (; !q.eof(); q.nextRow())
          parts.push_back({{q.getStringField(0), q.getStringField(1)}, q.getFloatField(2)});
      }
      double cost = 0, in = 0;
      // Each main's cost and in price are the sums over its components of price times quantity.
      // Example: 2 of a part costing 5 and 1 costing 3 give 13.
      for (const auto& [part, num] : parts) {
        CDbQuery q = db.ExecQuery(
            "select CostPrice,InPrice from V_PRODLISTEX where ProdID=? AND ProdItemID=? ",
            {part.first, part.second});
        if (q.eof()) continue;  // a component that is no product any more adds nothing
        cost += q.getFloatField(0) * num;
        in += q.getFloatField(1) * num;
      }
      cost = PriceRound(cost);
      in = PriceRound(in);
      // Only the product's own item; an empty item key would match unrelated rows.
      if (!mainItemID.empty())
        db.ExecDML("UPDATE T_ProdItem SET CostPrice=?,InPrice=? WHERE ProdItemID=?",
                   {Ledger(cost), Ledger(in), mainItemID});
      // The product row is written for every main, in addition to the item row when it has one.
      db.ExecDML("UPDATE T_Prod SET CostPrice=?,InPrice=? WHERE ProdID=?",
                 {Ledger(cost), Ledger(in), mainID});
      // One history row per main, dated today, with count 0 and status 1.
      InsertCost(db, today, kComponentRemark, "", mainID, mainItemID, in, 0, cost, 1,
                 kComponentRemark);
    }
    return true;
  } catch (const std::exception& e) {
    LogError("RefreshCostPrice", e.what());
    return false;
  }
}

bool UpdateMultiUnitPrice(CDBAdapter& db, const std::string& priceKind, double price,
                          const std::string& prodID) {
  const char* sql = nullptr;
  // The three kinds map to the sale, wholesale and purchase price columns; each unit's price is
  // the given price times its ExRate, so 10 with ExRate 12 gives 120.
  if (priceKind == "零售价")
    sql = "UPDATE T_MultiUnit SET SalePrice=(?)*ExRate WHERE ProdID=? ";
  else if (priceKind == "批发价")
    sql = "UPDATE T_MultiUnit SET WholeSalePrice=(?)*ExRate WHERE ProdID=? ";
  else if (priceKind == "进货价")
    sql = "UPDATE T_MultiUnit SET InPrice=(?)*ExRate WHERE ProdID=? ";
  // Any other kind is logged and rejected without a write.
  if (!sql) {
    LogError("UpdateMultiUnitPrice", "unknown price kind " + priceKind);
    return false;
  }
  try {
    db.ExecDML(sql, {LineNum(price), prodID});
    return true;
  } catch (const std::exception& e) {
    LogError("UpdateMultiUnitPrice", e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Recount

bool RecountStock(CDBAdapter& db, const std::vector<std::string>& prodIDs,
                  const std::vector<std::string>& prodItemIDs, int skipTypeFlag) {
  try {
    // One statement per table for all the keys, handed over as one JSON array of texts: a
    // bill touches many items, and one statement per key costs more than the sums it runs.
    if (!prodItemIDs.empty())
      db.ExecDML(
          "UPDATE T_ProdItem SET CurStock=(select ifnull(sum(S.Count),0) from T_ProdStock AS S "
          "where S.ProdID=T_ProdItem.ProdID AND S.ProdItemID=T_ProdItem.ProdItemID) WHERE "
          "ProdItemID IN (select value from json_each(?))",
          {JsonTextArray(prodItemIDs)});
    // Products whose TypeFlag shares any bit with skipTypeFlag keep their CurStock; a skipTypeFlag
    // of 0 recounts every listed product.
    if (!prodIDs.empty())
      db.ExecDML(
          "UPDATE T_Prod SET CurStock=(select ifnull(sum(S.Count),0) from T_ProdStock AS S "
          "where S.ProdID=T_Prod.ProdID) WHERE ProdID IN (select value from json_each(?)) AND "
          "(TypeFlag&?)=0",
          {JsonTextArray(prodIDs), skipTypeFlag});
    return true;
  } catch (const std::exception& e) {
    LogError("RecountStock", e.what());
    return false;
  }
}

}  // namespace CVekDataCommon

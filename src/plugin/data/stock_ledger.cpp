// Stock ledger, batches and costing: the members of CDBAdapter declared in the stock
// ledger block of db_adapter.h.
#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

// Quantities and prices below this size count as zero.
constexpr double kZero = 1e-07;

const char kDefaultWarehouse[] = "默认仓库";
const char kPurchase[] = "采购进货";
const char kTransferOut[] = "调拨出库";
const char kComponentRemark[] = "配件成本变动";
// Products with any of these TypeFlag bits (cards, services, packages) keep no stock.
constexpr int kNoStockFlags = 256 | 512 | 1024 | 8192 | 16384;

// Open batches of an item, oldest first; the ID tie-break keeps the order of one day.
const char kOpenBatches[] =
    "select FileKey,(NewStock-SendCount) AS Stock,Price,PcPrice from T_ProdStock where "
    "ProdID=? AND ProdItemID=? AND NewStock > 0 AND (NewStock-SendCount)>0 AND Status !=1 "
    "ORDER BY ChangeDate, ID";
const char kOneBatch[] =
    "select FileKey,(NewStock-SendCount) AS Stock,Price,PcPrice from T_ProdStock where "
    "FileKey=? AND ProdID=? AND ProdItemID=? AND NewStock > 0 AND (NewStock-SendCount)>0 AND "
    "Status !=1 ";

void Log(const std::string& text) { CSuperLog::WriteLog(text, 1, true); }

// The texts as a JSON array of strings, for json_each.
std::string JsonTextArray(const std::vector<std::string>& texts) {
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
  static const char* const kinds[] = {"初始库存", "自动同步", "手动调整", "库存盘盈", "库存盘亏"};
  return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return kind == k; });
}

bool BatchTracking(CDBAdapter& db) {
  return CUtil::GetMemoryValue("_NegativeStock") != "1" && db.GetSysSetting("USEPICI", "") == "1";
}

double PriceRound(double v) { return CUtil::RoundAs(v, CUtil::GetPriceDecimalDot()); }

// First column of the first row as a number (0 without a row); throws like ExecQuery.
double QueryDouble(CDBAdapter& db, const std::string& sql, const DbParams& params,
                   bool* found = nullptr) {
  CDbQuery q = db.ExecQuery(sql, params);
  if (found) *found = !q.eof();
  return q.eof() ? 0.0 : q.getFloatField(0);
}

struct Batch {
  std::string fileKey;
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
  const Batch* batch;
  double count;
};

// First in, first out over the batches until need is met or they run dry. Quantities are
// kept at the ledger's six decimals, so what is summed is what gets stored.
std::vector<Take> Walk(const std::vector<Batch>& batches, double need) {
  std::vector<Take> takes;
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
  if (outKey.empty() || prodID.empty() || !(count < 0)) return 0;
  std::vector<Take> takes = Walk(batches, -count);
  if (takes.empty()) return 0;
  double taken = 0, avgPrice = 0, avgPc = 0;
  for (const Take& t : takes) {
    Average(avgPrice, taken, t.count, t.batch->price);
    Average(avgPc, taken, t.count, t.batch->pcPrice);
    taken += t.count;
  }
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
    throw;
  }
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
    if (tracking &&
        WriteOpenBatchCost(db, prodID, prodItemID,
                           ReadBatches(db, kOpenBatches, {prodID, prodItemID}), {}, costPrice))
      return true;
    costPrice =
        QueryDouble(db, "select CostPrice from V_PRODLISTEX where ProdID=? AND ProdItemID=? ",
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

double CDBAdapter::GetOldStock(const std::string& prodID, const std::string& prodItemID,
                               const std::string& warehouse, const std::string& changeDate,
                               const std::string& billCode) {
  if (prodID.empty()) return 0;
  // Rows of the default warehouse are stored with "" or with its name; both are counted.
  std::string place = warehouse, samePlace = warehouse;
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
  static const std::string kTexts[4] = {kBase, kBase + kUpTo, kBase + kKind,
                                        kBase + kUpTo + kKind};
  const std::string kind = billCode.size() > 3 ? billCode.substr(0, 3) : "";
  const bool upTo = !changeDate.empty(), sameKind = kind == "XSD" || kind == "JHD";
  DbParams params = {prodID, prodItemID, place, samePlace};
  if (upTo) params.push_back(changeDate);
  if (sameKind) params.insert(params.end(), {billCode, kind});
  return QueryDouble(*this, kTexts[(upTo ? 1 : 0) + (sameKind ? 2 : 0)], params);
}

double CDBAdapter::GetCurStock(const std::string& prodID, const std::string& prodItemID) {
  if (prodID.empty()) return 0;
  if (prodItemID.empty())
    return QueryDouble(*this, "select CurStock from T_Prod where ProdID=? ", {prodID});
  return QueryDouble(*this, "select CurStock from T_ProdItem where ProdID=? AND ProdItemID=? ",
                     {prodID, prodItemID});
}

double CDBAdapter::GetLastInPrice(const std::string& prodID, const std::string& prodItemID) {
  bool found = false;
  const double price = QueryDouble(
      *this,
      "select Price from T_ProdStock where ProdID=? AND ProdItemID=? AND ChangeType=? AND "
      "Count>0 AND Price>0 order by BillCode DESC limit 1 ",
      {prodID, prodItemID, kPurchase}, &found);
  if (found) return price;
  return QueryDouble(*this, "select InPrice from V_PRODLISTEX where ProdID=? AND ProdItemID=? ",
                     {prodID, prodItemID});
}

double CDBAdapter::GetLastInPcPrice(const std::string& prodID, const std::string& prodItemID) {
  const double pc = QueryDouble(
      *this,
      "select PcPrice from T_ProdStock where ProdID=? AND ProdItemID=? AND ChangeType=? AND "
      "Count>0 AND PcPrice>0 order by BillCode DESC limit 1 ",
      {prodID, prodItemID, kPurchase});
  if (pc < kZero) return GetRefInPrice(prodID, prodItemID);
  return pc;
}

double CDBAdapter::GetRefInPrice(const std::string& prodID, const std::string& prodItemID) {
  if (prodID.empty()) return 0;
  CDbQuery q = ExecQuery(
      "select ProfitRate,InPrice,WholeSalePrice from V_PRODLISTEX where ProdID=? AND "
      "ProdItemID=? ",
      {prodID, prodItemID});
  if (q.eof()) return 0;
  const double wholeSale = q.getFloatField(2);
  if (wholeSale > 0) return PriceRound(wholeSale);
  return PriceRound(q.getFloatField(1) * (1 + q.getFloatField(0)));
}

double CDBAdapter::GetLastTaxRate(const std::string& prodID, const std::string& prodItemID) {
  return QueryDouble(*this,
                     "select TaxRate from T_PurchaseList where ProdCode=? AND ProdItemID=? "
                     "order by BillDate DESC, ID DESC limit 1 ",
                     {prodID, prodItemID});
}

bool CDBAdapter::GetOutCostPrice(const std::string& prodID, const std::string& prodItemID,
                                 double count, double& price, double& pcPrice) {
  price = pcPrice = 0;
  try {
    if (CUtil::GetVekClientINIVal("SYSCONFIG", "USELASTPICIPRICE", "1") != "0") {
      pcPrice = GetLastInPcPrice(prodID, prodItemID);
      price = GetLastInPrice(prodID, prodItemID);
      return true;
    }
    const std::vector<Batch> batches = ReadBatches(*this, kOpenBatches, {prodID, prodItemID});
    if (batches.empty()) {
      pcPrice = GetRefInPrice(prodID, prodItemID);
      price =
          QueryDouble(*this, "select InPrice from V_PRODLISTEX where ProdID=? AND ProdItemID=? ",
                      {prodID, prodItemID});
      return true;
    }
    double taken = 0, avgPrice = 0, avgPc = 0, refPrice = -1;
    for (const Take& t : Walk(batches, std::fabs(count))) {
      double pc = t.batch->pcPrice;
      if (pc < kZero) {
        if (refPrice < 0) refPrice = GetRefInPrice(prodID, prodItemID);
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

double CDBAdapter::ConsumeBatches(const std::string& outFileKey, const std::string& prodID,
                                  const std::string& prodItemID, double& avgPcPrice, double count) {
  avgPcPrice = 0;
  if (outFileKey.empty() || prodID.empty() || !(count < 0)) return 0;
  return DrawBatches(*this, ReadBatches(*this, kOpenBatches, {prodID, prodItemID}), outFileKey,
                     prodID, prodItemID, count, avgPcPrice);
}

double CDBAdapter::ConsumeBatch(const std::string& batchFileKey, const std::string& outFileKey,
                                const std::string& prodID, const std::string& prodItemID,
                                double& avgPcPrice, double count) {
  avgPcPrice = 0;
  if (batchFileKey.empty() || outFileKey.empty() || prodID.empty() || !(count < 0)) return 0;
  return DrawBatches(*this, ReadBatches(*this, kOneBatch, {batchFileKey, prodID, prodItemID}),
                     outFileKey, prodID, prodItemID, count, avgPcPrice);
}

bool CDBAdapter::UpdateBatchCostPrice(const std::string& prodID, const std::string& prodItemID,
                                      double& costPrice) {
  return BatchCostPrice(*this, prodID, prodItemID, BatchTracking(*this), costPrice);
}

// ---------------------------------------------------------------------------------------
// The ledger row

StockItemFacts CDBAdapter::GetStockItemFacts(const std::string& prodID,
                                             const std::string& prodItemID) {
  // Both reads give TypeFlag, the type's name and the cost price the product list shows.
  auto read = [this](const std::string& sql, const DbParams& params, StockItemFacts& f) {
    CDbQuery q = ExecQuery(sql, params);
    if (q.eof()) return false;
    f = {true, q.getIntField(0), q.getStringField(1), q.getFloatField(2)};
    return true;
  };
  StockItemFacts f;
  if (read("select p.TypeFlag,(select t.ProdTypeName from T_ProdType t where "
           "t.ProdTypeID=p.TypeID limit 1),i.CostPrice from T_ProdItem i JOIN T_Prod p ON "
           "p.ProdID=i.ProdID where i.ProdID=? AND i.ProdItemID=? limit 1",
           {prodID, prodItemID}, f) ||
      !prodItemID.empty())
    return f;
  // Item "" of a product without item rows.
  read("select p.TypeFlag,(select t.ProdTypeName from T_ProdType t where t.ProdTypeID=p.TypeID "
       "limit 1),p.CostPrice from T_Prod p where p.ProdID=? AND NOT EXISTS (select 1 from "
       "T_ProdItem x where x.ProdID=p.ProdID) limit 1",
       {prodID}, f);
  return f;
}

bool CDBAdapter::ChangStock(const std::string& fileKeyIn, const std::string& prodID,
                            const std::string& prodItemID, const std::string& changeType,
                            const std::string& billCode, const std::string& changeDateIn,
                            const std::string& remark, const std::string& warehouse,
                            const std::string& relFileKey, const std::string& batchFileKey,
                            double count, double price, double taxRate, double pcPrice,
                            const StockItemFacts* known) {
  if (std::fabs(count) < kZero) return true;
  try {
    const StockItemFacts facts = known ? *known : GetStockItemFacts(prodID, prodItemID);
    if (!prodID.empty() && !facts.exists) {
      Log("ChangStock(" + prodID + "," + prodItemID + "," + billCode + "," + remark +
          ") 保存库存变动时，货品不存在！");
      return false;
    }
    if ((facts.typeFlag & kNoStockFlags) != 0) return true;

    const std::string changeDate = changeDateIn.substr(0, 10);
    const std::string fileKey = fileKeyIn.empty() ? CUtil::GetMiliSecondTime() : fileKeyIn;
    const double oldStock = GetOldStock(prodID, prodItemID, warehouse, changeDate, billCode);
    const bool batches = BatchTracking(*this);
    double newStock = 0;
    // An outgoing row drawn first in, first out keeps the open batches it read and what it
    // took from them, so the item's batch cost needs no second read.
    std::vector<Batch> open;
    std::vector<Take> drawn;
    bool openKnown = false;

    if (IsResetKind(changeType)) {
      // The item starts afresh: one batch carrying the whole current stock.
      ExecDML("UPDATE T_ProdStock set Status=1 where ProdID=? AND ProdItemID=? ",
              {prodID, prodItemID});
      newStock = GetCurStock(prodID, prodItemID);
      price = GetLastInPrice(prodID, prodItemID);
      pcPrice = GetLastInPcPrice(prodID, prodItemID);
    } else if (count > 0 && changeType == kPurchase) {
      newStock = count;
      if (!(pcPrice > 0)) {
        if (taxRate < 1e-06) taxRate = GetLastTaxRate(prodID, prodItemID);
        pcPrice = price * (1 + taxRate);
      }
    } else if (count > 0) {
      newStock = count;
      pcPrice = GetLastInPcPrice(prodID, prodItemID);
    } else if (batches) {
      double avgPc = 0;
      if (batchFileKey.empty()) {
        open = ReadBatches(*this, kOpenBatches, {prodID, prodItemID});
        openKnown = true;
        pcPrice = DrawBatches(*this, open, fileKey, prodID, prodItemID, count, avgPc, &drawn);
      } else {
        pcPrice = ConsumeBatch(batchFileKey, fileKey, prodID, prodItemID, avgPc, count);
      }
      // A transfer line without its row key has nothing to price.
      if (changeType == kTransferOut && !relFileKey.empty())
        ExecDML("Update T_ReqStoreItem set InPrice=? where FileKey=? ",
                {Ledger(pcPrice), relFileKey});
    } else {
      pcPrice = GetLastInPrice(prodID, prodItemID);
    }

    const std::string now = CUtil::GetCurDateTimeString(1);
    try {
      if (!warehouse.empty()) {
        ExecDML(
            "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
            "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate,Warehouse) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {fileKey, changeDate, changeType, billCode, prodID, prodItemID, Ledger(oldStock),
             Ledger(newStock), Ledger(count), Ledger(price), Ledger(pcPrice), remark, relFileKey,
             now, warehouse});
      } else {
        ExecDML(
            "INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,"
            "OldStock,NewStock,Count,Price,PcPrice,Remark,RelFileKey,CreateDate) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {fileKey, changeDate, changeType, billCode, prodID, prodItemID, Ledger(oldStock),
             Ledger(newStock), Ledger(count), Ledger(price), Ledger(pcPrice), remark, relFileKey,
             now});
      }
    } catch (...) {
      Log("INSERT INTO PRODSTOCK ERROR BillCode=" + billCode + ",ProdID=" + prodID +
          ",ProdItem=" + prodItemID);
      return false;
    }

    AddMobSyncRow("MakeMobStockChangeFile", fileKey, 0);
    // Without batch tracking the batch cost leaves the item's cost price as it is.
    if (batches) {
      double cost = 0;
      if (openKnown) {
        WriteOpenBatchCost(*this, prodID, prodItemID, open, drawn, cost);
      } else if (!BatchCostPrice(*this, prodID, prodItemID, true, cost)) {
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

bool CDBAdapter::UpdateProdCost(const std::string& changeDate, const std::string& changeType,
                                const std::string& billCode, const std::string& prodID,
                                const std::string& prodItemID, double count, double inPrice,
                                int average, const std::string& remark) {
  if (prodID.empty()) return true;
  const bool item = !prodItemID.empty();
  if (changeType == kPurchase) {
    try {
      const double previous =
          item ? QueryDouble(*this,
                             "SELECT A.Price FROM T_ProdCost AS A WHERE A.ProdID=? AND "
                             "A.ProdItemID=? AND A.ChangeDate <=? ORDER BY A.ChangeDate "
                             "DESC,A.ID DESC LIMIT 1",
                             {prodID, prodItemID, changeDate})
               : QueryDouble(*this,
                             "SELECT A.Price FROM T_ProdCost AS A WHERE A.ProdID=?  AND "
                             "A.ChangeDate <=? ORDER BY A.ChangeDate DESC,A.ID DESC LIMIT 1",
                             {prodID, changeDate});
      const double stock =
          (item ? QueryDouble(*this,
                              "SELECT SUM(Count) AS CurStock FROM T_ProdStock WHERE  ProdID=? "
                              "AND ProdItemID=? AND  ChangeDate<=?",
                              {prodID, prodItemID, changeDate})
                : QueryDouble(*this,
                              "SELECT SUM(Count) AS CurStock FROM T_ProdStock WHERE  ProdID=? "
                              "AND  ChangeDate<=?",
                              {prodID, changeDate})) -
          count;
      double cost = inPrice;
      const double weight = std::fabs(stock) + std::fabs(count);
      if (average != 0 && weight >= 1e-05)
        cost = (std::fabs(stock * previous) + std::fabs(count * inPrice)) / weight;
      cost = PriceRound(cost);
      const int later =
          item ? static_cast<int>(QueryDouble(
                     *this,
                     "SELECT COUNT(1) FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND "
                     "ChangeType=? AND ChangeDate >?",
                     {prodID, prodItemID, changeType, changeDate}))
               : static_cast<int>(QueryDouble(*this,
                                              "SELECT COUNT(1) FROM T_ProdCost WHERE ProdID=? "
                                              "AND ChangeType=? AND ChangeDate >?",
                                              {prodID, changeType, changeDate}));
      // 0: the latest purchase cost; 2: later purchases were costed before this one.
      InsertCost(*this, changeDate, changeType, billCode, prodID, prodItemID, inPrice, count, cost,
                 later > 0 ? 2 : 0, remark);
    } catch (const std::exception& e) {
      Log("Update CostPrice  Error！BillCode=" + billCode + ", ProdID=" + prodID +
          ",ProdItem=" + prodItemID);
      LogError("UpdateProdCost", e.what());
      return false;
    }
  } else {
    try {
      ExecDML(
          "DELETE FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND ChangeType=? AND "
          "ChangeDate=? ",
          {prodID, prodItemID, changeType, changeDate});
      InsertCost(*this, changeDate, changeType, billCode, prodID, prodItemID, inPrice, count,
                 inPrice, 1, remark);
    } catch (const std::exception& e) {
      Log("INSERT PRODCost ERR");
      Log(changeType + " Chane Error ！ ProdID=" + prodID + ",ProdItem=" + prodItemID);
      LogError("UpdateProdCost", e.what());
      return false;
    }
  }
  return RefreshCostPrice(prodID, prodItemID);
}

bool CDBAdapter::RefreshCostPrice(const std::string& prodID, const std::string& prodItemID) {
  if (prodID.empty()) return true;
  try {
    bool found = false;
    const double cost = QueryDouble(*this,
                                    "SELECT Price FROM T_ProdCost WHERE ProdID=? AND "
                                    "ProdItemID=? order by ChangeDate DESC, ID DESC limit 1 ",
                                    {prodID, prodItemID}, &found);
    // An item without history keeps the cost price it has.
    if (found) {
      ExecDML("Update T_Prod set CostPrice=? where ProdID=? ", {Ledger(cost), prodID});
      if (!prodItemID.empty())
        ExecDML("Update T_ProdItem set CostPrice=? where ProdID=? AND ProdItemID=? ",
                {Ledger(cost), prodID, prodItemID});
    }
  } catch (const std::exception& e) {
    Log("Update CostPrice  Error！ProdID=" + prodID + ",ProdItem=" + prodItemID);
    LogError("RefreshCostPrice", e.what());
    return false;
  }
  if (CUtil::GetMemoryValue("_COMPRODCOST") != "1") return true;

  try {
    std::vector<std::pair<std::string, std::string>> mains;
    {
      CDbQuery q = ExecQuery(
          "SELECT MainProdID,MainProdItemID FROM T_ProdBOM WHERE RelProdID=? AND "
          "RelProdItemID=?",
          {prodID, prodItemID});
      std::set<std::pair<std::string, std::string>> seen;
      for (; !q.eof(); q.nextRow()) {
        auto key = std::make_pair(q.getStringField(0), q.getStringField(1));
        if (!key.first.empty() && seen.insert(key).second) mains.push_back(key);
      }
    }
    const std::string today = CUtil::GetCurDateTimeString(0);
    for (const auto& [mainID, mainItemID] : mains) {
      // Component by component: a join with the product view would not reach its
      // indexes and would read every product.
      std::vector<std::pair<std::pair<std::string, std::string>, double>> parts;
      {
        CDbQuery q = ExecQuery(
            "SELECT RelProdID,RelProdItemID,NumCount FROM T_ProdBOM WHERE MainProdID=? AND "
            "MainProdItemID=?",
            {mainID, mainItemID});
        for (; !q.eof(); q.nextRow())
          parts.push_back({{q.getStringField(0), q.getStringField(1)}, q.getFloatField(2)});
      }
      double cost = 0, in = 0;
      for (const auto& [part, num] : parts) {
        CDbQuery q =
            ExecQuery("select CostPrice,InPrice from V_PRODLISTEX where ProdID=? AND ProdItemID=? ",
                      {part.first, part.second});
        if (q.eof()) continue;  // a component that is no product any more adds nothing
        cost += q.getFloatField(0) * num;
        in += q.getFloatField(1) * num;
      }
      cost = PriceRound(cost);
      in = PriceRound(in);
      // Only the product's own item; an empty item key would match unrelated rows.
      if (!mainItemID.empty())
        ExecDML("UPDATE T_ProdItem SET CostPrice=?,InPrice=? WHERE ProdItemID=?",
                {Ledger(cost), Ledger(in), mainItemID});
      ExecDML("UPDATE T_Prod SET CostPrice=?,InPrice=? WHERE ProdID=?",
              {Ledger(cost), Ledger(in), mainID});
      InsertCost(*this, today, kComponentRemark, "", mainID, mainItemID, in, 0, cost, 1,
                 kComponentRemark);
    }
    return true;
  } catch (const std::exception& e) {
    LogError("RefreshCostPrice", e.what());
    return false;
  }
}

bool CDBAdapter::UpdateMultiUnitPrice(const std::string& priceKind, double price,
                                      const std::string& prodID) {
  const char* sql = nullptr;
  if (priceKind == "零售价")
    sql = "UPDATE T_MultiUnit SET SalePrice=(?)*ExRate WHERE ProdID=? ";
  else if (priceKind == "批发价")
    sql = "UPDATE T_MultiUnit SET WholeSalePrice=(?)*ExRate WHERE ProdID=? ";
  else if (priceKind == "进货价")
    sql = "UPDATE T_MultiUnit SET InPrice=(?)*ExRate WHERE ProdID=? ";
  if (!sql) {
    LogError("UpdateMultiUnitPrice", "unknown price kind " + priceKind);
    return false;
  }
  try {
    ExecDML(sql, {LineNum(price), prodID});
    return true;
  } catch (const std::exception& e) {
    LogError("UpdateMultiUnitPrice", e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Recount

bool CDBAdapter::RecountStock(const std::vector<std::string>& prodIDs,
                              const std::vector<std::string>& prodItemIDs, int skipTypeFlag) {
  try {
    // One statement per table for all the keys, handed over as one JSON array of texts: a
    // bill touches many items, and one statement per key costs more than the sums it runs.
    if (!prodItemIDs.empty())
      ExecDML(
          "UPDATE T_ProdItem SET CurStock=(select ifnull(sum(S.Count),0) from T_ProdStock AS S "
          "where S.ProdID=T_ProdItem.ProdID AND S.ProdItemID=T_ProdItem.ProdItemID) WHERE "
          "ProdItemID IN (select value from json_each(?))",
          {JsonTextArray(prodItemIDs)});
    if (!prodIDs.empty())
      ExecDML(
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

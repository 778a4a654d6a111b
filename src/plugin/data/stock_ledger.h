// The stock ledger, batches and costing: every movement of goods is one row of T_ProdStock,
// written by ChangStock, with the batch bookkeeping and cost-price rules that follow it, the
// look-ups of the stock before a movement and of the last purchase prices, and the recount of
// the current stock from the ledger.
//
// T_ProdStock holds one signed movement (Count: in > 0, out < 0) per row; the current
// stock of a product item is by definition the sum of its rows' Count. Incoming rows are
// batches too (NewStock received, SendCount issued so far, Status 1 closed); T_ProdStockPc
// records which batches an outgoing row drew from. Batches are drawn first in, first out
// when the shop setting USEPICI is "1" and the run-time value _NegativeStock is not "1"
// ("batch tracking" below). Cost history: T_ProdCost.
//
// Transactions: every operation here runs in the caller's transaction and never begins,
// commits or rolls back. A failed operation may already have written some rows; the
// caller rolls back. Nothing here writes change files; ChangStock only queues the mobile
// marker row (AddMobSyncRow). User-interface thread only, like the rest of the adapter.
//
// Failure: operations that return bool catch everything, log
// "CDBAdapter::<name>:Error +<what>" (under the adapter's name, as they always have) plus
// the product's texts named below, and return false. The look-ups that return a number throw
// SQLite::Exception like ExecQuery (already logged), so an enclosing operation fails instead of
// writing a figure taken from a failed read.
#pragma once

#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CVekDataCommon {

// A product item as the stock operations see it (GetStockItemFacts).
struct StockItemFacts {
  bool exists = false;
  int typeFlag = 0;      // T_Prod.TypeFlag
  std::string typeName;  // the product type's name (ProdTypeName)
  double costPrice = 0;  // the item's CostPrice (the product's when it has no item rows)
};

// One movement of goods, as ChangStock writes it. Texts are the caller's; numbers are
// stored as "%.06lf".
struct StockMovement {
  std::string fileKey;  // the row's key; "" takes a fresh millisecond key. Pass one to
                        // find the row again (T_ProdStockPc.OutFileKey refers to it).
  std::string prodID, prodItemID;
  std::string changeType;  // "销售出货", "采购进货", "初始库存", ...
  std::string billCode;
  std::string changeDate;  // cut to its first 10 characters ("yyyy-MM-dd")
  std::string remark;
  std::string warehouse;     // "" (or "默认仓库") is the default warehouse
  std::string relFileKey;    // for "调拨出库": the T_ReqStoreItem row whose InPrice gets
                             // the batch cost
  std::string batchFileKey;  // for an outgoing row: the one batch (of this item) to draw
                             // from; "" draws first in, first out from the open batches
  double count = 0;          // signed; |count| < 1e-07 writes nothing and succeeds
  double price = 0;          // the caller's unit price
  double taxRate = 0;        // purchases only
  double pcPrice = 0;        // the caller's batch cost
};

// Writes one ledger row. Which of price, taxRate and pcPrice survive depends on the kind:
//   - "初始库存" "自动同步" "手动调整" "库存盘盈" "库存盘亏" (resets): every batch of
//     the item is closed and the row opens one batch of GetCurStock (so update CurStock
//     before calling), priced GetLastInPrice / GetLastInPcPrice;
//   - "采购进货" in: a batch of count; pcPrice > 0 stays, else price * (1 + taxRate),
//     taxRate 0 meaning the item's last purchase tax rate (GetLastTaxRate);
//   - any other kind in (returns, ...): a batch of count with PcPrice GetLastInPcPrice;
//   - out with batch tracking: drawn from batches (ConsumeBatches / ConsumeBatch), PcPrice
//     = the weighted batch Price of what was drawn (0 when nothing was); drawing less
//     than count because the batches run dry is not an error; for "调拨出库" the
//     T_ReqStoreItem row of relFileKey gets that PcPrice as InPrice;
//   - out without batch tracking: PcPrice = GetLastInPrice.
// A product whose TypeFlag has a bit of 256|512|1024|8192|16384 keeps no stock: nothing
// is written, success. CurStock of T_Prod / T_ProdItem is NOT touched: the caller updates
// it (or runs RecountStock). After the insert the row is queued for the mobile shop
// ("MakeMobStockChangeFile", bIsDel 0) and, with batch tracking, the item's cost price is
// refreshed from its open batches (UpdateBatchCostPrice).
// False when the product is not in V_PRODLISTEX (logged "ChangStock(%s,%s,%s,%s)
// 保存库存变动时，货品不存在！"), the insert failed ("INSERT INTO PRODSTOCK ERROR
// BillCode=%s,ProdID=%s,ProdItem=%s"), a batch statement failed ("INSERT INTO
// PRODSTOCK_PC ERROR FileKey=%s,ProdID=%s,ProdItem=%s") or any other statement failed.
// known: the item's facts as GetStockItemFacts just gave them, so that a caller who read
// them already (the sale bill does, for the line's type and cost) spares the read here.
bool ChangStock(CDBAdapter& db, const StockMovement& move, const StockItemFacts* known = nullptr);

// What the stock operations need of a product item, read from the product tables: the
// item exists when V_PRODLISTEX lists it (a T_ProdItem row of the product, or item "" of
// a product without item rows), with the product's TypeFlag and type name and the cost
// price V_PRODLISTEX shows. Reading the tables spares assembling the view's other
// columns, which costs several times more. Throws like ExecQuery.
StockItemFacts GetStockItemFacts(CDBAdapter& db, const std::string& prodID,
                                 const std::string& prodItemID);

// Stock of the item in the warehouse before a movement: the sum of Count up to
// changeDate (inclusive; "" = all dates). For a billCode of a sale ("XSD...") or purchase
// ("JHD...") bill, rows of bills of the same kind count only when their code is smaller;
// rows of every other kind count. 0 for an empty prodID. Throws like ExecQuery.
double GetOldStock(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID,
                   const std::string& warehouse, const std::string& changeDate,
                   const std::string& billCode);
// CurStock of T_Prod (prodItemID "") or of the T_ProdItem row; 0 when there is none.
double GetCurStock(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID);
// Price / PcPrice of the latest purchase receipt row (by BillCode). Without one,
// GetLastInPrice gives the item's InPrice (V_PRODLISTEX, else 0) and GetLastInPcPrice
// gives GetRefInPrice (also when the PcPrice found is 0).
double GetLastInPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID);
double GetLastInPcPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID);
// Reference purchase price: WholeSalePrice when above 0, else InPrice * (1 + ProfitRate),
// rounded to the price decimals; 0 for an empty prodID or an unknown item.
double GetRefInPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID);
// TaxRate of the item's latest purchase line (T_PurchaseList), 0 when none.
double GetLastTaxRate(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID);

// Cost preview of issuing |count| (the sale editor), writing nothing. With the client
// setting SYSCONFIG/USELASTPICIPRICE not "0" (default "1"): price = GetLastInPrice,
// pcPrice = GetLastInPcPrice. Otherwise the walk ConsumeBatches would make: price and
// pcPrice are the weighted batch Price and PcPrice (a batch without PcPrice counts with
// GetRefInPrice); with no open batch price = InPrice of the item, pcPrice =
// GetRefInPrice. False (both 0) when a statement failed.
bool GetOutCostPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID,
                     double count, double& price, double& pcPrice);

// Draw an outgoing movement (count < 0) of the item from its open batches, oldest
// (ChangeDate, then ID) first: one T_ProdStockPc row per batch drawn from, SendCount of
// each batch raised, CostPrice of the movement's T_ProdStockPc rows set to the weighted
// batch Price. Returns that weighted Price and hands the weighted batch PcPrice back in
// avgPcPrice; 0 (nothing written) for an empty key or prodID, a count that is not
// negative, or no open batch. Draws at most what the batches hold. A failed statement is
// logged "INSERT INTO PRODSTOCK_PC ERROR FileKey=%s,ProdID=%s,ProdItem=%s" and thrown.
double ConsumeBatches(CDBAdapter& db, const std::string& outFileKey, const std::string& prodID,
                      const std::string& prodItemID, double& avgPcPrice, double count);
// The same from the one open batch batchFileKey, which must belong to the item.
double ConsumeBatch(CDBAdapter& db, const std::string& batchFileKey, const std::string& outFileKey,
                    const std::string& prodID, const std::string& prodItemID, double& avgPcPrice,
                    double count);
// With batch tracking and open batches: CostPrice of the item (T_ProdItem, or T_Prod when
// prodItemID is "") becomes the remaining-quantity-weighted Price of its open batches.
// Otherwise nothing is written. costPrice receives the item's cost price either way.
bool UpdateBatchCostPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID,
                          double& costPrice);

// Cost history (product import and editing; the sale path does not use it).
// "采购进货": a T_ProdCost row whose Price is, with average != 0, the moving average of
// the cost before changeDate over the stock before the receipt and the received
// count at inPrice (else inPrice); Status 0, or 2 when later purchase rows exist. Any
// other kind sets the cost directly: the row of the same kind and date is replaced, Status
// 1, Price = inPrice. Then RefreshCostPrice. An empty prodID does nothing (true).
// Failures also log "Update CostPrice  Error！
// BillCode=%s, ProdID=%s,ProdItem=%s" (purchases) or "INSERT PRODCost ERR" and "%s Chane
// Error ！ ProdID=%s,ProdItem=%s".
bool UpdateProdCost(CDBAdapter& db, const std::string& changeDate, const std::string& changeType,
                    const std::string& billCode, const std::string& prodID,
                    const std::string& prodItemID, double count, double inPrice, int average,
                    const std::string& remark);
// CostPrice of T_Prod and of the T_ProdItem row becomes the item's latest T_ProdCost
// Price (nothing is written when it has no history). With the run-time value
// _COMPRODCOST "1", every product built from the item (T_ProdBOM) then gets CostPrice and
// InPrice = the sums of its components' CostPrice / InPrice times NumCount, recorded in
// the history (dated today, ChangeType and Remark "配件成本变动", Status 1). Only the
// products built directly from the item are recomputed. An empty prodID does nothing.
bool RefreshCostPrice(CDBAdapter& db, const std::string& prodID, const std::string& prodItemID);
// Unit prices of the product's further units (T_MultiUnit) = price * ExRate, for the kind
// "零售价" (SalePrice), "批发价" (WholeSalePrice) or "进货价" (InPrice). False for
// another kind (nothing written).
bool UpdateMultiUnitPrice(CDBAdapter& db, const std::string& priceKind, double price,
                          const std::string& prodID);
// Rebuilds CurStock from the ledger: each listed product item (by ProdItemID) gets the
// sum over its (ProdID, ProdItemID) rows; each listed product whose TypeFlag lacks
// skipTypeFlag gets the sum over all rows of the product (skipTypeFlag 0 skips none).
bool RecountStock(CDBAdapter& db, const std::vector<std::string>& prodIDs,
                  const std::vector<std::string>& prodItemIDs, int skipTypeFlag);
// ==== end of stock ledger ===========================================================

}  // namespace CVekDataCommon

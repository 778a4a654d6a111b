// CDBAdapter: the one connection to the shop database VekDB.db, shared by the whole
// plug-in on the user-interface thread. CPrintDBAdapter (print_db_adapter.h) does the
// same for PrintDB.db.
//
// Every statement is SQL text with "?" where a value goes; values are bound, never
// formatted into the text. Prepared statements are cached by their text.
//
// Failure rules (the one way this layer fails):
//  - ExecQuery and ExecDML log "ExecDML Error SQL:%s\r\nError:%s" (the "?" text, never the
//    values) to the debugger output and the suite log, then rethrow SQLite::Exception.
//  - ExecForScalarStr / ExecForScalarInt log and return ""/0 instead of throwing.
//  - Open and Close swallow every error; a bad file shows up at the first statement.
//  - A text holding more than one statement, or given the wrong number of values, fails
//    like a broken statement (SQLite would silently run only the first one).
//
// Transactions belong to the caller: use DbTransaction (below), which begins, and rolls
// back in its destructor unless Commit() ran.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// A value bound to one "?". Amounts and quantities are rounded where they are made, with
// Money / Ledger / LineNum below, so the stored number is the one the product prints.
class DbValue {
 public:
  DbValue() : v_(nullptr) {}
  DbValue(std::nullptr_t) : v_(nullptr) {}
  DbValue(int v) : v_(static_cast<int64_t>(v)) {}
  DbValue(unsigned v) : v_(static_cast<int64_t>(v)) {}
  DbValue(long v) : v_(static_cast<int64_t>(v)) {}
  DbValue(long long v) : v_(static_cast<int64_t>(v)) {}
  DbValue(unsigned long v) : v_(static_cast<int64_t>(v)) {}
  DbValue(unsigned long long v) : v_(static_cast<int64_t>(v)) {}
  DbValue(double v) : v_(v) {}
  DbValue(const char* v) : v_(std::string(v ? v : "")) {}
  DbValue(const std::string& v) : v_(v) {}
  DbValue(std::string&& v) : v_(std::move(v)) {}
  DbValue(bool) = delete;  // say 0 or 1

  // copyText false: a text is bound by reference, so the value must outlive the statement's
  // execution (the statement is rebound before it runs again).
  void BindTo(SQLite::Statement& stmt, int index, bool copyText = true) const;
  const std::variant<std::nullptr_t, int64_t, double, std::string>& value() const { return v_; }

 private:
  std::variant<std::nullptr_t, int64_t, double, std::string> v_;
};

using DbParams = std::vector<DbValue>;

// Money as "%.02lf" writes it; ledger quantities and prices as "%.06lf"; bill-line
// quantities and prices as "%.08lf".
DbValue Money(double v);
DbValue Ledger(double v);
DbValue LineNum(double v);

class DbStatementCache;

// A cursor over the rows of a query, already on its first row (eof() when there is none).
// Owns its prepared statement while alive and hands it back to the cache afterwards, so
// queries may nest freely. Movable, not copyable.
class CDbQuery {
 public:
  CDbQuery(CDbQuery&&) noexcept;
  CDbQuery& operator=(CDbQuery&&) noexcept;
  CDbQuery(const CDbQuery&) = delete;
  CDbQuery& operator=(const CDbQuery&) = delete;
  ~CDbQuery();

  bool eof() const { return eof_; }
  // Steps to the next row; a failing step logs and throws like ExecQuery.
  void nextRow();
  int numFields() const;
  std::string fieldName(int col) const;
  // -1 when there is no such column (names compare without regard to case).
  int fieldIndex(const std::string& name) const;
  bool fieldIsNull(int col) const;
  bool fieldIsNull(const std::string& name) const;
  // A missing column or NULL gives the default.
  std::string getStringField(int col, const std::string& def = "") const;
  std::string getStringField(const std::string& name, const std::string& def = "") const;
  int getIntField(int col, int def = 0) const;
  int getIntField(const std::string& name, int def = 0) const;
  int64_t getInt64Field(const std::string& name, int64_t def = 0) const;
  double getFloatField(int col, double def = 0.0) const;
  double getFloatField(const std::string& name, double def = 0.0) const;
  // The underlying statement, positioned on the current row (for CJsonHelper).
  SQLite::Statement& Statement() { return *stmt_; }
  // Releases the statement early. A query must end before its adapter closes.
  void finalize();

 private:
  friend class CDBAdapter;
  CDbQuery(std::shared_ptr<SQLite::Statement> stmt, DbStatementCache* cache, std::string sql,
           uint64_t generation);
  std::shared_ptr<SQLite::Statement> stmt_;
  DbStatementCache* cache_ = nullptr;
  std::string sql_;
  uint64_t generation_ = 0;
  bool eof_ = true;
};

// A product item as the stock operations see it (CDBAdapter::GetStockItemFacts).
struct StockItemFacts {
  bool exists = false;
  int typeFlag = 0;       // T_Prod.TypeFlag
  std::string typeName;   // the product type's name (ProdTypeName)
  double costPrice = 0;   // the item's CostPrice (the product's when it has no item rows)
};

class CDBAdapter {
 public:
  static CDBAdapter* GetInstance();
  static void ReleaseInstance();
  virtual ~CDBAdapter();

  // Opens the file (creating nothing but the file itself) and sets the connection up:
  // "PRAGMA cache_size = 8000;", "pragma temp_store = MEMORY;", WAL journal with
  // synchronous FULL so a committed transaction survives a crash or power loss,
  // foreign keys off as the product expects. Errors are swallowed.
  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_db != nullptr; }

  // " BEGIN  TRANSACTION ;", " COMMIT  TRANSACTION; ", " ROLLBACK TRANSACTION ;"
  // Rollback does nothing when no transaction is open (SQLite may already have rolled
  // back after a disk error), so a failure path never fails twice.
  void BeginTransaction();
  void CommitTransaction();
  void RollbackTransaction();

  CDbQuery ExecQuery(const std::string& sql, const DbParams& params = {});
  // Rows changed (0 for transaction texts, pragmas and reads).
  int ExecDML(const std::string& sql, const DbParams& params = {});
  // First column of the first row, trimmed; "" for no row or NULL or any failure.
  std::string ExecForScalarStr(const std::string& sql, const DbParams& params = {});
  // First column of the first row; 0 for no row or NULL or any failure.
  int ExecForScalarInt(const std::string& sql, const DbParams& params = {});
  int64_t ExecForScalarInt64(const std::string& sql, const DbParams& params = {});
  double ExecForScalarDouble(const std::string& sql, const DbParams& params = {});
  int64_t LastInsertRowId() const;
  // True while a transaction is open on the connection.
  bool InTransaction() const;
  // Work that describes committed data (change files): inside a transaction it waits for
  // CommitTransaction and runs right after a successful commit, in the order queued; a
  // rollback drops it. Outside a transaction it runs at once. A throwing action is logged
  // and skipped.
  void AfterCommit(std::function<void()> action);

  // The connection, for the suite's pick-list queries. Only valid while open.
  SQLite::Database& Db() { return *m_db; }

  // True when the schema has this table or view (names compare without regard to case).
  // Generic operations that take a table or column name check it here first.
  bool HasTable(const std::string& table);
  bool HasColumn(const std::string& table, const std::string& column);
  // The table's name as the schema spells it; "" when there is no such table or view.
  std::string SchemaTableName(const std::string& table);

  // ---- Shop settings (S_SysSetting, cached in section "S_SysSetting" of VekClient.ini) ----
  // 1 when written, 0 when the write failed (logged; cache untouched).
  int SetSysSetting(const std::string& key, const std::string& value,
                    const std::string& unused = "");
  // The cached value unless it is empty or forceDatabase is non-zero; else the stored
  // value (refreshing the cache), else def.
  std::string GetSysSetting(const std::string& key, const std::string& def = "",
                            int forceDatabase = 0);
  // Default print report of a function: setting "DEFTRPT_" + reportKey.
  int SetDefaultReport(const std::string& reportKey, const std::string& reportName);
  std::string GetDefaultReport(const std::string& reportKey, int forceDatabase = 0);

  // ---- Identifiers, log, warnings, mobile queue ----
  // Highest identifier assigned in the table (sqlite_sequence, else Max(ID)); 0 for an
  // empty name or a table the schema does not have.
  int64_t GetMaxID(const std::string& table);
  // One T_Log row. userId <= 0 takes the operator from the run-time values and names the
  // user "_CURUSERNAME@local IP".
  void AddLog(const std::string& modelName, const std::string& funcName,
              const std::string& operateType, const std::string& remark,
              const std::string& userName, int userId);
  // A T_Warning row dated by mode (0: baseDate + 1 day, 1: baseDate, 2: yearly on
  // baseDate's month and day, the next one still ahead). Returns the new row's ID; 0 when
  // baseDate is not a date (nothing is written).
  int64_t AddWarning(int mode, int frmType, const std::string& custId,
                     const std::string& frmCode, const std::string& content,
                     const std::string& baseDate);
  void DeleteWarning(int frmType, const std::string& frmCode);
  // Queues a change for the mobile shop unless disabled, on a branch machine, or already
  // queued and unsent.
  void AddMobSyncRow(const std::string& dataType, const std::string& billCode, int isDel);
  // The current online account (T_CloudUser, IsCurrent=1) with its password decrypted
  // (stored as cipher text, see suite_secret.h); false when there is none.
  bool GetCloudUser(std::string& userName, std::string& password);

  // ---- Bill numbering (T_BillCode) ----
  // The next free code for the bill type and date ("yyyy-MM-dd" or "yyyyMMdd"); forceBranch
  // builds the branch form ("L" prefix, machine suffix) on any machine. "" on failure.
  // Creates the counter row of a new period; reserves nothing.
  std::string GetNewBillCode(int billType, const std::string& billDate, int forceBranch = 0);
  // Advances the counter GetNewBillCode read with the same arguments. Throws like ExecDML.
  void IncreaseBillCode(int billType, const std::string& billDate, int forceBranch = 0);
  // code when no saved document of the type's table uses it, else a fresh free code;
  // "" for "" or when no code could be drawn.
  std::string GetUniqueBillCode(const std::string& code, int billType,
                                const std::string& billDate);

  // ==== Stock ledger, batches and costing (stock_ledger.cpp) ===========================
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
  // "CDBAdapter::<name>:Error +<what>" (plus the product's texts named below) and return
  // false. The look-ups that return a number throw SQLite::Exception like ExecQuery
  // (already logged), so an enclosing operation fails instead of writing a figure taken
  // from a failed read.

  // Writes one ledger row. Texts are the caller's; numbers are stored as "%.06lf".
  //  fileKey       the row's key; "" takes a fresh millisecond key. Pass one to find the
  //                row again (T_ProdStockPc.OutFileKey refers to it).
  //  changeDate    cut to its first 10 characters ("yyyy-MM-dd").
  //  warehouse     "" (or "默认仓库") is the default warehouse.
  //  relFileKey    for "调拨出库": the T_ReqStoreItem row whose InPrice gets the batch cost.
  //  batchFileKey  for an outgoing row: the one batch (of this item) to draw from; "" draws
  //                first in, first out from the item's open batches.
  //  count         signed quantity; |count| < 1e-07 writes nothing and succeeds.
  //  price, taxRate, pcPrice  the caller's unit price, tax rate (purchases only) and batch
  //                cost; which of them survive depends on the kind:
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
  bool ChangStock(const std::string& fileKey, const std::string& prodID,
                  const std::string& prodItemID, const std::string& changeType,
                  const std::string& billCode, const std::string& changeDate,
                  const std::string& remark, const std::string& warehouse,
                  const std::string& relFileKey, const std::string& batchFileKey, double count,
                  double price, double taxRate, double pcPrice,
                  const StockItemFacts* known = nullptr);

  // What the stock operations need of a product item, read from the product tables: the
  // item exists when V_PRODLISTEX lists it (a T_ProdItem row of the product, or item "" of
  // a product without item rows), with the product's TypeFlag and type name and the cost
  // price V_PRODLISTEX shows. Reading the tables spares assembling the view's other
  // columns, which costs several times more. Throws like ExecQuery.
  StockItemFacts GetStockItemFacts(const std::string& prodID, const std::string& prodItemID);

  // Stock of the item in the warehouse before a movement: the sum of Count up to
  // changeDate (inclusive; "" = all dates). For a billCode of a sale ("XSD...") or purchase
  // ("JHD...") bill, rows of bills of the same kind count only when their code is smaller;
  // rows of every other kind count. 0 for an empty prodID. Throws like ExecQuery.
  double GetOldStock(const std::string& prodID, const std::string& prodItemID,
                     const std::string& warehouse, const std::string& changeDate,
                     const std::string& billCode);
  // CurStock of T_Prod (prodItemID "") or of the T_ProdItem row; 0 when there is none.
  double GetCurStock(const std::string& prodID, const std::string& prodItemID);
  // Price / PcPrice of the latest purchase receipt row (by BillCode). Without one,
  // GetLastInPrice gives the item's InPrice (V_PRODLISTEX, else 0) and GetLastInPcPrice
  // gives GetRefInPrice (also when the PcPrice found is 0).
  double GetLastInPrice(const std::string& prodID, const std::string& prodItemID);
  double GetLastInPcPrice(const std::string& prodID, const std::string& prodItemID);
  // Reference purchase price: WholeSalePrice when above 0, else InPrice * (1 + ProfitRate),
  // rounded to the price decimals; 0 for an empty prodID or an unknown item.
  double GetRefInPrice(const std::string& prodID, const std::string& prodItemID);
  // TaxRate of the item's latest purchase line (T_PurchaseList), 0 when none.
  double GetLastTaxRate(const std::string& prodID, const std::string& prodItemID);

  // Cost preview of issuing |count| (the sale editor), writing nothing. With the client
  // setting SYSCONFIG/USELASTPICIPRICE not "0" (default "1"): price = GetLastInPrice,
  // pcPrice = GetLastInPcPrice. Otherwise the walk ConsumeBatches would make: price and
  // pcPrice are the weighted batch Price and PcPrice (a batch without PcPrice counts with
  // GetRefInPrice); with no open batch price = InPrice of the item, pcPrice =
  // GetRefInPrice. False (both 0) when a statement failed.
  bool GetOutCostPrice(const std::string& prodID, const std::string& prodItemID, double count,
                       double& price, double& pcPrice);

  // Draw an outgoing movement (count < 0) of the item from its open batches, oldest
  // (ChangeDate, then ID) first: one T_ProdStockPc row per batch drawn from, SendCount of
  // each batch raised, CostPrice of the movement's T_ProdStockPc rows set to the weighted
  // batch Price. Returns that weighted Price and hands the weighted batch PcPrice back in
  // avgPcPrice; 0 (nothing written) for an empty key or prodID, a count that is not
  // negative, or no open batch. Draws at most what the batches hold. A failed statement is
  // logged "INSERT INTO PRODSTOCK_PC ERROR FileKey=%s,ProdID=%s,ProdItem=%s" and thrown.
  double ConsumeBatches(const std::string& outFileKey, const std::string& prodID,
                        const std::string& prodItemID, double& avgPcPrice, double count);
  // The same from the one open batch batchFileKey, which must belong to the item.
  double ConsumeBatch(const std::string& batchFileKey, const std::string& outFileKey,
                      const std::string& prodID, const std::string& prodItemID,
                      double& avgPcPrice, double count);
  // With batch tracking and open batches: CostPrice of the item (T_ProdItem, or T_Prod when
  // prodItemID is "") becomes the remaining-quantity-weighted Price of its open batches.
  // Otherwise nothing is written. costPrice receives the item's cost price either way.
  bool UpdateBatchCostPrice(const std::string& prodID, const std::string& prodItemID,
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
  bool UpdateProdCost(const std::string& changeDate, const std::string& changeType,
                      const std::string& billCode, const std::string& prodID,
                      const std::string& prodItemID, double count, double inPrice, int average,
                      const std::string& remark);
  // CostPrice of T_Prod and of the T_ProdItem row becomes the item's latest T_ProdCost
  // Price (nothing is written when it has no history). With the run-time value
  // _COMPRODCOST "1", every product built from the item (T_ProdBOM) then gets CostPrice and
  // InPrice = the sums of its components' CostPrice / InPrice times NumCount, recorded in
  // the history (dated today, ChangeType and Remark "配件成本变动", Status 1). Only the
  // products built directly from the item are recomputed. An empty prodID does nothing.
  bool RefreshCostPrice(const std::string& prodID, const std::string& prodItemID);
  // Unit prices of the product's further units (T_MultiUnit) = price * ExRate, for the kind
  // "零售价" (SalePrice), "批发价" (WholeSalePrice) or "进货价" (InPrice). False for
  // another kind (nothing written).
  bool UpdateMultiUnitPrice(const std::string& priceKind, double price,
                            const std::string& prodID);
  // Rebuilds CurStock from the ledger: each listed product item (by ProdItemID) gets the
  // sum over its (ProdID, ProdItemID) rows; each listed product whose TypeFlag lacks
  // skipTypeFlag gets the sum over all rows of the product (skipTypeFlag 0 skips none).
  bool RecountStock(const std::vector<std::string>& prodIDs,
                    const std::vector<std::string>& prodItemIDs, int skipTypeFlag);
  // ==== end of stock ledger ===========================================================

  // ---- Test-only fault switch ----
  // The n-th statement from now (1 = the next one) fails as a broken statement would:
  // logged and thrown (swallowed by the scalar reads). ROLLBACK never fails. 0 disarms.
  void FailStatementAfter(int n);
  // Statements run since the adapter was opened (for sizing fault-position loops).
  int64_t StatementCount() const { return statementCount_; }

  std::string m_strDBPath;
  std::string m_strDBName = "VekDB";

 protected:
  CDBAdapter();
  friend class CPrintDBAdapter;
  // shopPragmas: the page-cache and temp-store settings of the shop database.
  void OpenConnection(const std::string& path, bool shopPragmas);

 private:
  // copyTexts false binds texts by reference: only for a caller that runs and resets the
  // statement before params go.
  std::shared_ptr<SQLite::Statement> Prepare(const std::string& sql, const DbParams& params,
                                             bool* readOnly = nullptr, bool copyTexts = true);
  void CheckFault(const std::string& sql);
  std::string BillCodePrefix(int billType, int forceBranch, std::string* suffix);
  std::string BillCodePeriod(const std::string& billDate);

  std::unique_ptr<SQLite::Database> m_db;
  std::unique_ptr<DbStatementCache> cache_;
  std::map<std::string, std::vector<std::string>> columns_;  // schema names, lower case
  int64_t schemaVersion_ = -1;                               // of columns_
  int failAfter_ = 0;
  int64_t statementCount_ = 0;
  std::vector<std::function<void()>> afterCommit_;
};

// Writes "ExecDML Error SQL:%s\r\nError:%s" to the debugger output and the suite log.
void LogDbFailure(const std::string& sql, const std::string& message);

// Begins a transaction on the adapter; rolls back in the destructor unless Commit() ran.
// The destructor never throws.
class DbTransaction {
 public:
  explicit DbTransaction(CDBAdapter& db);
  ~DbTransaction();
  DbTransaction(const DbTransaction&) = delete;
  DbTransaction& operator=(const DbTransaction&) = delete;
  // Throws like ExecDML when the commit fails (the destructor then rolls back).
  void Commit();

 private:
  CDBAdapter& db_;
  bool done_ = false;
};

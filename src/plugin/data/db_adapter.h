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
  // Work that completes the open transaction: runs inside it, in the order queued, right
  // before CommitTransaction's COMMIT (a throwing action fails the commit, which then throws
  // like ExecDML). Outside a transaction it runs at once.
  void BeforeCommit(std::function<void()> action);

  // The connection, for the suite's pick-list queries. Only valid while open.
  SQLite::Database& Db() { return *m_db; }

  // True when the schema has this table or view (names compare without regard to case).
  // Generic operations that take a table or column name check it here first.
  bool HasTable(const std::string& table);
  bool HasColumn(const std::string& table, const std::string& column);
  // The table's name as the schema spells it; "" when there is no such table or view.
  std::string SchemaTableName(const std::string& table);

  // ---- Test-only fault switch ----
  // The n-th statement from now (1 = the next one) fails as a broken statement would:
  // logged and thrown (swallowed by the scalar reads). ROLLBACK never fails. 0 disarms.
  void FailStatementAfter(int n);
  // Statements run since the adapter was opened (for sizing fault-position loops).
  int64_t StatementCount() const { return statementCount_; }
  // StatementCount() right after the latest successful COMMIT (the work queued with
  // AfterCommit runs after it).
  int64_t LastCommitStatement() const { return lastCommitStatement_; }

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

  std::unique_ptr<SQLite::Database> m_db;
  std::unique_ptr<DbStatementCache> cache_;
  std::map<std::string, std::vector<std::string>> columns_;  // schema names, lower case
  int64_t schemaVersion_ = -1;                               // of columns_
  int failAfter_ = 0;
  int64_t statementCount_ = 0;
  int64_t lastCommitStatement_ = 0;
  std::vector<std::function<void()>> afterCommit_;
  std::vector<std::function<void()>> beforeCommit_;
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

#include "data/db_adapter.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/debug_output.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

// These texts run through ExecDML like any statement; CheckFault compares against kRollback
// exactly, so an injected fault never stops a rollback.
const char kBegin[] = " BEGIN  TRANSACTION ;";
const char kCommit[] = " COMMIT  TRANSACTION; ";
const char kRollback[] = " ROLLBACK TRANSACTION ;";

// Byte by byte; keys the column cache and the column-name comparison in HasColumn.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Created on first GetInstance and freed by ReleaseInstance, with no locking.
CDBAdapter* g_instance = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------
// Values

void DbValue::BindTo(SQLite::Statement& stmt, int index, bool copyText) const {
  // NULL for nullptr, text copied or bound by reference, any other alternative bound as it is.
  // Bound by reference, the caller's string must outlive every run, so only callers that finish
  // running before returning pass false.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          stmt.bind(index);
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (copyText)
            stmt.bind(index, v);
          else
            stmt.bindNoCopy(index, v);
        } else {
          stmt.bind(index, v);
        }
      },
      v_);
}

// Round before wrapping, so the bound number carries at most 2, 6 or 8 decimals.
DbValue Money(double v) { return DbValue(CUtil::RoundAs(v, 2)); }
DbValue Ledger(double v) { return DbValue(CUtil::RoundAs(v, 6)); }
DbValue LineNum(double v) { return DbValue(CUtil::RoundAs(v, 8)); }

// Writes to the debug output and the log; ExecQuery, ExecDML and nextRow rethrow afterwards, the
// scalar helpers do not.
void LogDbFailure(const std::string& sql, const std::string& message) {
  std::string text = "ExecDML Error SQL:" + sql + "\r\nError:" + message;
  OutputDebugString(text);
  CSuperLog::WriteLog(text, 1, true);
}

// ---------------------------------------------------------------------------------------
// Statement cache: idle prepared statements by SQL text. A statement in use is checked out,
// so a nested query of the same text prepares a second one instead of disturbing the first.

class DbStatementCache {
 public:
  // readOnly comes from the first preparation of the text and holds for all its statements; idle
  // holds only statements not checked out.
  struct Entry {
    bool readOnly = false;
    std::vector<std::shared_ptr<SQLite::Statement>> idle;
  };

  // The entry for the text, or nullptr when it was never prepared.
  Entry* Find(const std::string& sql) {
    auto it = entries_.find(sql);
    return it == entries_.end() ? nullptr : &it->second;
  }
  Entry& Add(const std::string& sql, bool readOnly) {
    // At 1000 texts the whole map goes, idle statements of every text included; a statement
    // checked out at that moment finds no entry in Return and is freed.
    if (entries_.size() >= kMaxTexts) entries_.clear();  // texts are constants: rare
    Entry& e = entries_[sql];
    e.readOnly = readOnly;
    return e;
  }
  void Return(const std::string& sql, std::shared_ptr<SQLite::Statement> stmt,
              uint64_t generation) noexcept {
    if (!stmt) return;
    // Reset comes before the generation check, so even a statement about to be dropped ends its
    // run first.
    stmt->tryReset();
    if (generation != generation_) return;  // prepared on a connection since closed
    // Bindings stay: a text bound by reference may point at a value that is gone by now,
    // but no statement runs again before Prepare has bound all its values anew (it checks
    // the count), and SQLite reads bound values only when a statement runs.
    try {
      auto it = entries_.find(sql);
      // At most four idle statements per text; extra ones are freed. A failing push_back is
      // swallowed because Return is noexcept.
      if (it != entries_.end() && it->second.idle.size() < kMaxIdlePerText)
        it->second.idle.push_back(std::move(stmt));
    } catch (...) {
    }
  }
  void Clear() {
    entries_.clear();
    // A statement checked out before this carries the old generation and is freed in Return
    // instead of entering a cache for a new connection.
    ++generation_;
  }
  uint64_t generation() const { return generation_; }

 private:
  static constexpr size_t kMaxTexts = 1000;
  static constexpr size_t kMaxIdlePerText = 4;
  std::unordered_map<std::string, Entry> entries_;
  uint64_t generation_ = 1;
};

// ---------------------------------------------------------------------------------------
// Query cursor

CDbQuery::CDbQuery(std::shared_ptr<SQLite::Statement> stmt, DbStatementCache* cache,
                   std::string sql, uint64_t generation)
    : stmt_(std::move(stmt)), cache_(cache), sql_(std::move(sql)), generation_(generation) {}

CDbQuery::CDbQuery(CDbQuery&& o) noexcept
    : stmt_(std::move(o.stmt_)),
      cache_(o.cache_),
      sql_(std::move(o.sql_)),
      generation_(o.generation_),
      eof_(o.eof_) {
  // The moved-from cursor has no cache and reads as ended, so its destructor returns nothing.
  o.cache_ = nullptr;
  o.eof_ = true;
}

CDbQuery& CDbQuery::operator=(CDbQuery&& o) noexcept {
  if (this != &o) {
    // The statement this cursor held goes back to the cache before the other one is taken over.
    finalize();
    stmt_ = std::move(o.stmt_);
    cache_ = o.cache_;
    sql_ = std::move(o.sql_);
    generation_ = o.generation_;
    eof_ = o.eof_;
    o.cache_ = nullptr;
    o.eof_ = true;
  }
  return *this;
}

CDbQuery::~CDbQuery() { finalize(); }

void CDbQuery::finalize() {
  // Uses the generation the cursor was made with; after a Close the statement is just freed.
  if (stmt_ && cache_) cache_->Return(sql_, std::move(stmt_), generation_);
  stmt_.reset();
  cache_ = nullptr;
  eof_ = true;
}

void CDbQuery::nextRow() {
  if (!stmt_ || eof_) return;
  try {
    // On failure the cursor is marked ended, so later nextRow calls do nothing, and the error is
    // logged and rethrown.
    eof_ = !stmt_->executeStep();
  } catch (const SQLite::Exception& e) {
    LogDbFailure(sql_, e.what());
    eof_ = true;
    throw;
  }
}

int CDbQuery::numFields() const { return stmt_ ? stmt_->getColumnCount() : 0; }

std::string CDbQuery::fieldName(int col) const {
  if (!stmt_ || col < 0 || col >= stmt_->getColumnCount()) return "";
  return stmt_->getColumnName(col);
}

// Case-insensitive linear search; with duplicate names the first wins, and -1 reads as null, so
// every getter returns its default for an unknown name.
int CDbQuery::fieldIndex(const std::string& name) const {
  if (!stmt_) return -1;
  const int n = stmt_->getColumnCount();
  for (int i = 0; i < n; ++i)
    if (strcasecmp(stmt_->getColumnName(i), name.c_str()) == 0) return i;
  return -1;
}

bool CDbQuery::fieldIsNull(int col) const {
  // Null also past the last row or for an index out of range, which makes each getter return its
  // default then.
  if (!stmt_ || eof_ || col < 0 || col >= stmt_->getColumnCount()) return true;
  return stmt_->isColumnNull(col);
}
bool CDbQuery::fieldIsNull(const std::string& name) const { return fieldIsNull(fieldIndex(name)); }

std::string CDbQuery::getStringField(int col, const std::string& def) const {
  if (fieldIsNull(col)) return def;
  return stmt_->getColumn(col).getString();
}
std::string CDbQuery::getStringField(const std::string& name, const std::string& def) const {
  return getStringField(fieldIndex(name), def);
}

int CDbQuery::getIntField(int col, int def) const {
  if (fieldIsNull(col)) return def;
  return stmt_->getColumn(col).getInt();
}
int CDbQuery::getIntField(const std::string& name, int def) const {
  return getIntField(fieldIndex(name), def);
}

int64_t CDbQuery::getInt64Field(const std::string& name, int64_t def) const {
  int col = fieldIndex(name);
  if (fieldIsNull(col)) return def;
  return stmt_->getColumn(col).getInt64();
}

double CDbQuery::getFloatField(int col, double def) const {
  if (fieldIsNull(col)) return def;
  return stmt_->getColumn(col).getDouble();
}
double CDbQuery::getFloatField(const std::string& name, double def) const {
  return getFloatField(fieldIndex(name), def);
}

// ---------------------------------------------------------------------------------------
// Adapter

CDBAdapter* CDBAdapter::GetInstance() {
  // Lazily created; no thread may race this, per the single-thread rule.
  if (!g_instance) g_instance = new CDBAdapter();
  return g_instance;
}

void CDBAdapter::ReleaseInstance() {
  delete g_instance;
  g_instance = nullptr;
}

CDBAdapter::CDBAdapter() : cache_(std::make_unique<DbStatementCache>()) {}

CDBAdapter::~CDBAdapter() { Close(); }

void CDBAdapter::Open(const std::string& path) { OpenConnection(path, true); }

void CDBAdapter::OpenConnection(const std::string& path, bool shopPragmas) {
  // Close resets the cache and actions; the two counters are reset too, so a fault armed for an
  // earlier connection does not carry over.
  Close();
  m_strDBPath = path;
  statementCount_ = 0;
  failAfter_ = 0;
  try {
    // One thread uses the connection (see the header), so SQLite's own locking of every
    // call can go.
    m_db = std::make_unique<SQLite::Database>(
        path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    if (shopPragmas) {
      m_db->exec("PRAGMA cache_size = 8000;");
      m_db->exec("pragma temp_store = MEMORY;");
    }
    // WAL with synchronous FULL: a committed transaction survives a crash or power loss.
    m_db->exec("PRAGMA journal_mode = WAL;");
    m_db->exec("PRAGMA synchronous = FULL;");
    m_db->exec("PRAGMA foreign_keys = OFF;");
    // A locked database is retried for up to 5000 ms before a statement fails as busy.
    m_db->setBusyTimeout(5000);
  } catch (const std::exception&) {
    // A bad file shows up at the first statement.
  }
}

void CDBAdapter::Close() {
  // Queued actions are dropped uncalled, and schemaVersion_ of -1 makes HasColumn reread the
  // columns.
  afterCommit_.clear();
  beforeCommit_.clear();
  cache_->Clear();
  columns_.clear();
  schemaVersion_ = -1;
  try {
    m_db.reset();
  } catch (...) {
  }
}

void CDBAdapter::BeginTransaction() {
  afterCommit_.clear();  // left over from a transaction SQLite ended on its own
  beforeCommit_.clear();
  // SQLite refuses BEGIN inside an open transaction, so nesting throws here.
  ExecDML(kBegin);
}

void CDBAdapter::CommitTransaction() {
  // An action may queue more; each runs once.
  for (size_t i = 0; i < beforeCommit_.size(); ++i) {
    std::function<void()> action = std::move(beforeCommit_[i]);
    action();
  }
  beforeCommit_.clear();
  // If COMMIT throws, the after-commit actions stay queued until the next Begin, Rollback or Close
  // drops them.
  ExecDML(kCommit);
  lastCommitStatement_ = statementCount_;
  // Swapped out first: with the transaction ended, AfterCommit called by one of these actions runs
  // its action at once. Each failure is only logged; the commit stands and the rest still run.
  std::vector<std::function<void()>> actions;
  actions.swap(afterCommit_);
  for (auto& action : actions) {
    try {
      action();
    } catch (const std::exception& e) {
      CSuperLog::WriteLog(std::string("CDBAdapter::AfterCommit:Error +") + e.what(), 1, true);
    }
  }
}

void CDBAdapter::RollbackTransaction() {
  // Queued actions are dropped in every case; ROLLBACK is sent only while SQLite reports an open
  // transaction, so a second call or one after SQLite ended the transaction itself does nothing
  // more.
  afterCommit_.clear();
  beforeCommit_.clear();
  if (!InTransaction()) return;
  ExecDML(kRollback);
}

void CDBAdapter::BeforeCommit(std::function<void()> action) {
  if (!action) return;
  if (InTransaction()) {
    beforeCommit_.push_back(std::move(action));
    return;
  }
  // Outside a transaction it runs at once and its exceptions propagate, unlike AfterCommit, which
  // logs them.
  action();
}

void CDBAdapter::AfterCommit(std::function<void()> action) {
  if (!action) return;
  if (InTransaction()) {
    afterCommit_.push_back(std::move(action));
    return;
  }
  try {
    action();
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CDBAdapter::AfterCommit:Error +") + e.what(), 1, true);
  }
}

bool CDBAdapter::InTransaction() const {
  // sqlite3_get_autocommit gives 0 while a transaction is open; false with no connection.
  return m_db && sqlite3_get_autocommit(m_db->getHandle()) == 0;
}

// With n > 0 the nth statement from now throws; 0 or less turns it off. E.g. with 2, the next
// statement counts down to 1 and the one after that to 0 and throws.
void CDBAdapter::FailStatementAfter(int n) { failAfter_ = n > 0 ? n : 0; }

void CDBAdapter::CheckFault(const std::string& sql) {
  // Counts every statement Prepare sees, rollbacks and failed ones included.
  ++statementCount_;
  if (failAfter_ <= 0 || sql == kRollback) return;
  if (--failAfter_ == 0) throw SQLite::Exception("injected fault", SQLITE_ERROR);
}

std::shared_ptr<SQLite::Statement> CDBAdapter::Prepare(const std::string& sql,
                                                       const DbParams& params, bool* readOnly,
                                                       bool copyTexts) {
  CheckFault(sql);
  // The fault check runs first, so a statement is counted even without a connection.
  if (!m_db) throw SQLite::Exception("database is not open", SQLITE_CANTOPEN);

  DbStatementCache::Entry* entry = cache_->Find(sql);
  if (!entry) {
    // First use of this text: it must hold exactly one statement, or SQLite would quietly
    // run only the first one.
    sqlite3* h = m_db->getHandle();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.c_str(), -1, &raw, &tail);
    if (rc != SQLITE_OK) throw SQLite::Exception(h, rc);
    // This preparation only checks the text and is finalized at once; an empty or comment-only
    // text yields no statement and counts as not read-only.
    const bool ro = raw && sqlite3_stmt_readonly(raw);
    sqlite3_finalize(raw);
    // Trailing whitespace or comments prepare to no statement and end the loop; next == tail stops
    // a pass that makes no progress.
    while (tail && *tail) {
      sqlite3_stmt* more = nullptr;
      const char* next = nullptr;
      rc = sqlite3_prepare_v2(h, tail, -1, &more, &next);
      if (rc != SQLITE_OK) throw SQLite::Exception(h, rc);
      if (more) {
        sqlite3_finalize(more);
        throw SQLite::Exception("more than one statement in one text", SQLITE_MISUSE);
      }
      if (next == tail) break;
      tail = next;
    }
    entry = &cache_->Add(sql, ro);
  }

  std::shared_ptr<SQLite::Statement> stmt;
  if (!entry->idle.empty()) {
    stmt = std::move(entry->idle.back());
    entry->idle.pop_back();
  } else {
    // A second, kept preparation of the same text; the checking one above is gone.
    stmt = std::make_shared<SQLite::Statement>(*m_db, sql);
  }
  if (readOnly) *readOnly = entry->readOnly;

  // This count check is what lets Return keep stale bindings: no reused statement runs with a
  // value left from before.
  if (static_cast<int>(params.size()) != stmt->getBindParameterCount()) {
    cache_->Return(sql, std::move(stmt), cache_->generation());
    throw SQLite::Exception("wrong number of values for the statement", SQLITE_RANGE);
  }
  try {
    for (size_t i = 0; i < params.size(); ++i)
      params[i].BindTo(*stmt, static_cast<int>(i) + 1, copyTexts);
  } catch (...) {
    cache_->Return(sql, std::move(stmt), cache_->generation());
    throw;
  }
  return stmt;
}

CDbQuery CDBAdapter::ExecQuery(const std::string& sql, const DbParams& params) {
  try {
    auto stmt = Prepare(sql, params);
    CDbQuery q(stmt, cache_.get(), sql, cache_->generation());
    // The first step runs here, so a cursor starts on its first row and an empty result is ended
    // at once; if it throws, q's destructor returns the statement.
    q.eof_ = !stmt->executeStep();
    return q;
  } catch (const SQLite::Exception& e) {
    LogDbFailure(sql, e.what());
    throw;
  }
}

int CDBAdapter::ExecDML(const std::string& sql, const DbParams& params) {
  try {
    bool readOnly = false;
    // The values outlive the run: the statement is reset before this returns.
    auto stmt = Prepare(sql, params, &readOnly, false);
    // Taken once Prepare has returned; a Close during the run then makes Return drop the
    // statement.
    const uint64_t gen = cache_->generation();
    try {
      // Runs to the end so a statement that yields rows still completes.
      while (stmt->executeStep()) {
      }
    } catch (...) {
      cache_->Return(sql, std::move(stmt), gen);
      throw;
    }
    cache_->Return(sql, std::move(stmt), gen);
    // Transaction texts and reads change nothing; sqlite3_changes would repeat the last
    // write's count.
    return readOnly ? 0 : m_db->getChanges();
  } catch (const SQLite::Exception& e) {
    LogDbFailure(sql, e.what());
    throw;
  }
}

// First column of the first row, trimmed; no row, NULL and a failed statement all give "", since
// errors are logged and not rethrown.
std::string CDBAdapter::ExecForScalarStr(const std::string& sql, const DbParams& params) {
  std::string result;
  try {
    auto stmt = Prepare(sql, params, nullptr, false);
    const uint64_t gen = cache_->generation();
    try {
      if (stmt->executeStep() && !stmt->isColumnNull(0))
        result = CUtil::Trim(stmt->getColumn(0).getString());
    } catch (...) {
      cache_->Return(sql, std::move(stmt), gen);
      throw;
    }
    cache_->Return(sql, std::move(stmt), gen);
  } catch (const SQLite::Exception& e) {
    LogDbFailure(sql, e.what());
  }
  return result;
}

// No row, NULL and a failed statement all give 0.
int64_t CDBAdapter::ExecForScalarInt64(const std::string& sql, const DbParams& params) {
  int64_t result = 0;
  try {
    auto stmt = Prepare(sql, params, nullptr, false);
    const uint64_t gen = cache_->generation();
    try {
      if (stmt->executeStep() && !stmt->isColumnNull(0)) result = stmt->getColumn(0).getInt64();
    } catch (...) {
      cache_->Return(sql, std::move(stmt), gen);
      throw;
    }
    cache_->Return(sql, std::move(stmt), gen);
  } catch (const SQLite::Exception& e) {
    CSuperLog::WriteLog("ExecForScalarInt ERROE :" + sql, 1, true);
    LogDbFailure(sql, e.what());
    result = 0;
  }
  return result;
}

int CDBAdapter::ExecForScalarInt(const std::string& sql, const DbParams& params) {
  // Narrowed with static_cast, so a value outside int's range does not come back as it was.
  return static_cast<int>(ExecForScalarInt64(sql, params));
}

// No row, NULL and a failure all give 0.
double CDBAdapter::ExecForScalarDouble(const std::string& sql, const DbParams& params) {
  double result = 0;
  try {
    auto stmt = Prepare(sql, params, nullptr, false);
    const uint64_t gen = cache_->generation();
    try {
      if (stmt->executeStep() && !stmt->isColumnNull(0)) result = stmt->getColumn(0).getDouble();
    } catch (...) {
      cache_->Return(sql, std::move(stmt), gen);
      throw;
    }
    cache_->Return(sql, std::move(stmt), gen);
  } catch (const SQLite::Exception& e) {
    LogDbFailure(sql, e.what());
    result = 0;
  }
  return result;
}

// Rowid of the last successful insert on the connection; 0 with no connection.
int64_t CDBAdapter::LastInsertRowId() const { return m_db ? m_db->getLastInsertRowid() : 0; }

// ---------------------------------------------------------------------------------------
// Schema look-ups. They run outside the fault switch and the statement count: they guard
// generic operations and are not statements of any business action.

std::string CDBAdapter::SchemaTableName(const std::string& table) {
  // The stored name of a table or view matched without case; "" when missing, empty or on error. A
  // fresh statement each call, outside the cache.
  if (!m_db || table.empty()) return "";
  try {
    SQLite::Statement q(*m_db,
                        "SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                        "AND name = ? COLLATE NOCASE LIMIT 1");
    q.bind(1, table);
    if (q.executeStep()) return q.getColumn(0).getString();
  } catch (const SQLite::Exception&) {
  }
  return "";
}

bool CDBAdapter::HasTable(const std::string& table) { return !SchemaTableName(table).empty(); }

bool CDBAdapter::HasColumn(const std::string& table, const std::string& column) {
  if (!m_db || table.empty() || column.empty()) return false;
  try {
    // SQLite raises schema_version on every schema change, so cached column lists are dropped when
    // it moves.
    int64_t version = m_db->execAndGet("PRAGMA schema_version").getInt64();
    if (version != schemaVersion_) {
      columns_.clear();
      schemaVersion_ = version;
    }
    const std::string key = Lower(table);
    auto it = columns_.find(key);
    if (it == columns_.end()) {
      std::vector<std::string> names;
      SQLite::Statement q(*m_db, "SELECT name FROM pragma_table_info(?)");
      // Bound to the stored name; an unknown table gives an empty list, which is cached like any
      // other.
      q.bind(1, SchemaTableName(table));
      while (q.executeStep()) names.push_back(Lower(q.getColumn(0).getString()));
      it = columns_.emplace(key, std::move(names)).first;
    }
    const std::string col = Lower(column);
    return std::find(it->second.begin(), it->second.end(), col) != it->second.end();
  } catch (const SQLite::Exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Transaction guard

DbTransaction::DbTransaction(CDBAdapter& db) : db_(db) { db_.BeginTransaction(); }

DbTransaction::~DbTransaction() {
  // Rolls back unless Commit returned; errors are swallowed because this is a destructor.
  if (done_) return;
  try {
    db_.RollbackTransaction();
  } catch (...) {
  }
}

void DbTransaction::Commit() {
  db_.CommitTransaction();
  // Set only after CommitTransaction returns, so a failed COMMIT still leaves the destructor to
  // roll back.
  done_ = true;
}

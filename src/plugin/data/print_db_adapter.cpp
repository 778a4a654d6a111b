/*
 * Adapts the print database connection: a lazily created singleton wraps one CDBAdapter and turns
 * its statement exceptions into -1 results. FillPrintData reads a report's table and columns from
 * the catalogue on the shop connection (CDBAdapter::GetInstance()), checks both against the print
 * database schema, then deletes the table's rows and inserts one row per remaining data row.
 * ExecDMLList and FillPrintData both begin a transaction, run their statements, commit, and roll
 * back on any failure, so a print table is never left half written.
 */
#include "data/print_db_adapter.h"

#include <strings.h>

#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"

namespace {
// Shared by GetInstance and ReleaseInstance; nothing here serializes access to it.
CPrintDBAdapter* g_printInstance = nullptr;
}

CPrintDBAdapter* CPrintDBAdapter::GetInstance() {
  if (!g_printInstance) g_printInstance = new CPrintDBAdapter();
  return g_printInstance;
}

void CPrintDBAdapter::ReleaseInstance() {
  // The next GetInstance builds a fresh adapter whose connection stays unopened until Open is
  // called again.
  delete g_printInstance;
  g_printInstance = nullptr;
}

// The connection exists from construction but is not open; its name is set before any Open.
CPrintDBAdapter::CPrintDBAdapter() : m_db(new CDBAdapter()) { m_db->m_strDBName = "PrintDB"; }

CPrintDBAdapter::~CPrintDBAdapter() { Close(); }

void CPrintDBAdapter::Open(const std::string& path) {
  m_strDBPath = path;
  m_db->OpenConnection(path, false);
}

void CPrintDBAdapter::Close() { m_db->Close(); }

// Only SQLite::Exception is caught; any other exception from the connection still propagates.
int CPrintDBAdapter::ExecDML(const std::string& sql, const DbParams& params) {
  try {
    return m_db->ExecDML(sql, params);
  } catch (const SQLite::Exception&) {
    return -1;  // already logged by the connection
  }
}

void CPrintDBAdapter::BeginTransaction() { ExecDML(" BEGIN  TRANSACTION ;"); }
void CPrintDBAdapter::CommitTransaction() { ExecDML(" COMMIT  TRANSACTION; "); }
// Errors from the rollback itself are swallowed, so a failure path can call it without a second
// error escaping.
void CPrintDBAdapter::RollbackTransaction() {
  try {
    m_db->RollbackTransaction();
  } catch (const SQLite::Exception&) {
  }
}

bool CPrintDBAdapter::ExecDMLList(const std::vector<DbCommand>& statements) {
  // A failed BEGIN returns before any statement runs and without a rollback, since no transaction
  // was opened.
  if (ExecDML(" BEGIN  TRANSACTION ;") < 0) return false;
  for (const auto& s : statements) {
    if (ExecDML(s.sql, s.params) < 0) {
      RollbackTransaction();
      return false;
    }
  }
  // A failed COMMIT can leave the transaction open, so it is rolled back here as well.
  if (ExecDML(" COMMIT  TRANSACTION; ") < 0) {
    RollbackTransaction();
    return false;
  }
  return true;
}

// Reads the shop database, not m_db. The name is bound, so a name containing quotes only matches
// no row.
std::string CPrintDBAdapter::GetRptTName(const std::string& rptName) {
  return CDBAdapter::GetInstance()->ExecForScalarStr(
      "SELECT RptTName FROM T_RptList WHERE RptName =?", {rptName});
}

Json::Value CPrintDBAdapter::GetRptList(const std::string& funcCode) {
  CDbQuery q = CDBAdapter::GetInstance()->ExecQuery(
      "SELECT * FROM T_RptList WHERE FuncName =?", {funcCode});
  return CJsonHelper::Query2JsonArray(q.Statement());
}

bool CPrintDBAdapter::FillPrintData(const std::string& rptName, CDbQuery& data) {
  if (data.eof()) {
    CSuperLog::WriteLog(rptName + " PRINT DATA IS NULL!", 1, true);
    return false;
  }
  // The table and column names come from the catalogue, so they are checked against the
  // print database before they go into a statement.
  const std::string tableName = GetRptTName(rptName);
  // An empty result from SchemaTableName is treated as a missing table, and an empty catalogue
  // value skips the lookup.
  const std::string table = tableName.empty() ? "" : m_db->SchemaTableName(tableName);
  if (table.empty()) {
    CSuperLog::WriteLog(rptName + " TABLE NOTEXIST!", 1, true);
    return false;
  }

  std::vector<std::string> columns;
  {
    CDbQuery def = CDBAdapter::GetInstance()->ExecQuery(
        "SELECT * FROM T_RptDefine WHERE RptTName = ?", {tableName});
    // The order of these rows decides both the INSERT column list and the value positions.
    for (; !def.eof(); def.nextRow()) columns.push_back(def.getStringField("RptColCode"));
  }
  if (columns.empty()) {
    CSuperLog::WriteLog(rptName + " TABLE COLUMN NOTEXIST!", 1, true);
    return false;
  }
  for (const auto& col : columns) {
    // Every column is checked before any write, so a catalogue entry holding statement text is
    // refused and the table is untouched.
    if (!m_db->HasColumn(table, col)) {
      CSuperLog::WriteLog(rptName + " TABLE COLUMN NOTEXIST! " + table + "." + col, 1, true);
      return false;
    }
  }

  std::string list, marks;
  std::vector<int> fieldOf;  // data column of each print column, -2 for IndexNo
  for (size_t i = 0; i < columns.size(); ++i) {
    list += (i ? "," : "") + columns[i];
    marks += i ? ",?" : "?";
    // The comparison ignores case. Other columns are read with the default "" when fetched.
    fieldOf.push_back(strcasecmp(columns[i].c_str(), "IndexNo") == 0 ? -2 : data.fieldIndex(columns[i]));
  }
  // For IndexNo and BillCode this gives "INSERT INTO B_SALEBILL(IndexNo,BillCode)VALUES(?,?);".
  const std::string insert = "INSERT INTO " + table + "(" + list + ")VALUES(" + marks + ");";

  if (ExecDML(" BEGIN  TRANSACTION ;") < 0) return false;
  // The old rows are deleted inside the transaction, so a later rollback restores them.
  bool ok = ExecDML("DELETE FROM " + table + ";") >= 0;
  DbParams values(columns.size());
  try {
    // row counts inserted rows from 1, and the cursor advances only after its insert succeeds.
    for (int row = 1; ok && !data.eof(); ++row) {
      // IndexNo gets the ordinal as text, for example "2" for the second row.
      for (size_t i = 0; i < columns.size(); ++i)
        values[i] = fieldOf[i] == -2 ? DbValue(std::to_string(row))
                                     : DbValue(data.getStringField(fieldOf[i], ""));
      ok = ExecDML(insert, values) >= 0;
      if (ok) data.nextRow();
    }
  } catch (const SQLite::Exception&) {
    ok = false;  // the data cursor failed; already logged
  }
  if (ok) ok = ExecDML(" COMMIT  TRANSACTION; ") >= 0;
  // Any failure after BEGIN, including a cursor throw, ends in one rollback.
  if (!ok) RollbackTransaction();
  return ok;
}

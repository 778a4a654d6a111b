// CPrintDBAdapter: the one connection to the print database PrintDB.db, whose tables are
// emptied and refilled before each print. Same statement rules as CDBAdapter (bound
// values, cached statements), but its ExecDML logs a failure and returns -1 instead of
// throwing. The report catalogue (T_RptList, T_RptDefine) is read from the shop database
// through CDBAdapter::GetInstance().
#pragma once

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "data/db_adapter.h"

// One statement of a batch: its text with "?" and the values to bind.
struct DbCommand {
  std::string sql;
  DbParams params;
};

class CPrintDBAdapter {
 public:
  static CPrintDBAdapter* GetInstance();
  static void ReleaseInstance();
  virtual ~CPrintDBAdapter();

  // Opens the file; errors are swallowed (a bad file shows up at the first statement).
  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_db->IsOpen(); }

  // Rows changed, or -1 after a failure (logged, not thrown).
  int ExecDML(const std::string& sql, const DbParams& params = {});
  void BeginTransaction();
  void CommitTransaction();
  void RollbackTransaction();

  // Runs the statements in order in one transaction. Stops at the first failure and rolls
  // back, so a print never reads half a batch. True when all ran and committed.
  bool ExecDMLList(const std::vector<DbCommand>& statements);

  // Print table of a report (T_RptList.RptTName), "" when unknown.
  std::string GetRptTName(const std::string& rptName);
  // The T_RptList rows of a function as a JSON array of objects (every value as text).
  Json::Value GetRptList(const std::string& funcCode);

  // Replaces the rows of the report's print table with the rows of data (from its current
  // row to its end). The table comes from T_RptList and its columns from T_RptDefine; both
  // must exist in the print database, else nothing is written. Column IndexNo receives the
  // row's ordinal (1, 2, ...); every other column the data field of the same name as text.
  // Refusals and failures are logged; true when the print table was refilled.
  bool FillPrintData(const std::string& rptName, CDbQuery& data);

  // The underlying connection (schema checks, reads, the fault switch in tests).
  CDBAdapter& Connection() { return *m_db; }

  std::string m_strDBPath;

 protected:
  CPrintDBAdapter();

 private:
  std::unique_ptr<CDBAdapter> m_db;
};

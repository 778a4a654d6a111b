// RowCapture: the rows a connection writes, as SQLite reports them (sqlite3_update_hook):
// table, insert / update / delete, rowid. A benchmark's --check runs our side on one copy of
// a shop and the raw side on another copy that started equal, and CompareCaptures shows that
// the raw side writes the very rows ours writes: per table the same rows inserted, updated
// and deleted, and for every row both leave the same values (clock-made values aside: times
// and keys drawn from the clock differ between two runs by nature).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class RowCapture {
 public:
  explicit RowCapture(sqlite3* db);
  ~RowCapture();
  RowCapture(const RowCapture&) = delete;
  RowCapture& operator=(const RowCapture&) = delete;

  struct Rows {
    std::set<int64_t> inserted, updated, deleted;  // rowids, each once
    int writes = 0;  // row writes as executed (a row updated twice counts twice)
  };
  // By table (names as the statements spell them, lower case).
  const std::map<std::string, Rows>& Tables() const { return tables_; }
  sqlite3* Db() const { return db_; }
  void Clear() { tables_.clear(); }

 private:
  static void OnChange(void* self, int op, const char* dbName, const char* table, sqlite3_int64 rowid);
  sqlite3* db_;
  std::map<std::string, Rows> tables_;
};

// What a check leaves out: tables only our side writes by design (ours keeps the files it
// owes in S_Outbox, and their version counter), each with the reason printed beside it.
using OursOnlyTables = std::map<std::string, std::string>;

// Prints, per table, the rows each side inserted, updated and deleted and the row writes it
// took, then every difference: a table or row only one side wrote, and each column whose final
// value differs. Returns the number of differences (0: the raw side writes the same rows).
int CompareCaptures(const RowCapture& ours, const RowCapture& raw, const OursOnlyTables& oursOnly);

// Pick-list rows for the windows' drop-down lists. Each query is fixed text plus the
// caller's condition fragment, whose values are bound.
#include "vekcommon/sel_data.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "vekcommon/super_log.h"

namespace {

// Customer rows keyed by database file, filter text and values; shared by all threads under
// g_custMutex.
std::mutex g_custMutex;
std::map<std::string, std::vector<std::string>> g_custCache;

// Joins the columns of the current row with "|", a NULL adding nothing, so C5, O'Brien, NULL gives
// "C5|O'Brien|".
std::string Join(SQLite::Statement& q) {
  std::string row;
  for (int i = 0; i < q.getColumnCount(); ++i) {
    if (i) row += '|';
    SQLite::Column c = q.getColumn(i);
    if (!c.isNull()) row += c.getString();
  }
  return row;
}

bool Fill(const char* who, SQLite::Database& db, const std::string& head, const char* tail,
          const SelFilter& filter, std::vector<std::string>& rows) {
  // Cleared first so rows hold only this query's result.
  rows.clear();
  try {
    // The fragment lands between the fixed condition and the order clause, so it must begin with "
    // And".
    SQLite::Statement q(db, head + filter.where + tail);
    // SQLite would read a missing value as NULL and quietly match nothing.
    if (q.getBindParameterCount() != static_cast<int>(filter.values.size())) {
      throw std::invalid_argument("filter has " + std::to_string(q.getBindParameterCount()) +
                                  " placeholders and " + std::to_string(filter.values.size()) +
                                  " values");
    }
    for (size_t i = 0; i < filter.values.size(); ++i) {
      // SQLite parameters count from 1; each value is bound as text.
      q.bind(static_cast<int>(i + 1), filter.values[i]);
    }
    while (q.executeStep()) rows.push_back(Join(q));
    return true;
  } catch (const std::exception& e) {
    // A failure after some rows were read must still leave rows empty.
    rows.clear();
    CSuperLog::WriteLog(std::string(who) + ":Error +" + e.what(), 1, true);
    return false;
  }
}

}  // namespace

bool CVekGetSelData::GetCustList(SQLite::Database& db, std::vector<std::string>& rows,
                                 const SelFilter& filter) {
  // The cache is per database file and filter; a unit separator keeps the parts apart.
  std::string key = db.getFilename() + '\x1f' + filter.where;
  // Each value adds its own separator and text, so any change to a value changes the key.
  for (auto& v : filter.values) key += '\x1f' + v;
  {
    std::lock_guard<std::mutex> lock(g_custMutex);
    auto it = g_custCache.find(key);
    if (it != g_custCache.end()) {
      // A hit hands back a copy of the stored rows without touching the database.
      rows = it->second;
      return true;
    }
  }
  // The lock is not held during the query, so two threads that both miss both query and the later
  // one writes the cache.
  if (!Fill("CVekGetSelData::GetCustList", db,
            "select CustCode,CustName,Tel from T_Customer where CustType=1"
            " And ifnull(IsDelete,0)<>1 And ifnull(IsDisable,0)<>1",
            " order by ID", filter, rows)) {
    // A failed query is not cached, so the next call tries again.
    return false;
  }
  std::lock_guard<std::mutex> lock(g_custMutex);
  g_custCache[key] = rows;
  return true;
}

void CVekGetSelData::ClearCustList() {
  std::lock_guard<std::mutex> lock(g_custMutex);
  // Drops the lists of every file and filter.
  g_custCache.clear();
}

bool CVekGetSelData::GetUser(SQLite::Database& db, std::vector<std::string>& rows,
                             const SelFilter& filter) {
  return Fill("CVekGetSelData::GetUser", db,
              "select ID,UserName from T_User where ifnull(IsDelete,0)<>1"
              " And ifnull(IsDisable,0)<>1",
              " order by ID", filter, rows);
}

bool CVekGetSelData::GetProdList(SQLite::Database& db, std::vector<std::string>& rows,
                                 const SelFilter& filter) {
  return Fill("CVekGetSelData::GetProdList", db,
              "select ProdItemID,ProdCode,ProdName from V_PRODLISTEX where Status='1'",
              " order by ProdCode", filter, rows);
}

bool CVekGetSelData::GetAccountList(SQLite::Database& db, std::vector<std::string>& rows,
                                    const SelFilter& filter) {
  // "where 1=1" gives a filter's " And ..." a condition to follow.
  return Fill("CVekGetSelData::GetAccountList", db, "select AccID,AccName from T_Account where 1=1",
              " order by AccID", filter, rows);
}

bool CVekGetSelData::GetVipCardList(SQLite::Database& db, std::vector<std::string>& rows,
                                    const SelFilter& filter) {
  return Fill("CVekGetSelData::GetVipCardList", db,
              "select CardNo,CustName,CardName from T_VipCard where 1=1", " order by CardNo",
              filter, rows);
}

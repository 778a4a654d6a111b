// Pieces shared by the server and mobile writers of this folder (not for other areas).
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "sync/ordered_json.h"
#include "vekcommon/super_log.h"

namespace vek_sync {

inline void Log(const std::string& text) { CSuperLog::WriteLog(text, 1, true); }

// "CVekDataCommon::<writer>:<text>", the log form of the writers' own messages.
inline void LogFor(const char* writer, const std::string& text) {
  Log(std::string("CVekDataCommon::") + writer + ":" + text);
}

// Runs a writer's body; an exception (a failed statement) is logged with the writer's
// qualified name and turns into false.
template <class Body>
bool Guarded(const char* writer, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    LogFor(writer, std::string("Error +") + e.what());
    return false;
  }
}

// The first row of a query as an object; false when there is none.
inline bool ReadOrderedRow(const std::string& sql, const DbParams& params, OrderedJson& out) {
  CDbQuery q = Db().ExecQuery(sql, params);
  if (q.eof()) return false;
  out = OrderedJson::FromRow(q);
  return true;
}

// The first row as an object, or an empty object.
inline OrderedJson RowOrEmpty(const std::string& sql, const DbParams& params) {
  OrderedJson row;
  ReadOrderedRow(sql, params, row);
  return row;
}

inline std::vector<OrderedJson> ReadOrderedRows(const std::string& sql, const DbParams& params) {
  CDbQuery q = Db().ExecQuery(sql, params);
  return OrderedJson::FromRows(q);
}

}  // namespace vek_sync

// Pieces shared by the receivables operations and the bill extension fields (not a public
// contract). Reads here throw on a failed statement, unlike CDBAdapter's scalar reads, so
// that a writing operation never goes on with a value it could not read.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <exception>
#include <string>

#include "data/db_adapter.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace vek_recv {

inline CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }

// "<qualified name>:Error +<what>" in the suite log.
inline void LogError(const char* op, const std::string& what) {
  CSuperLog::WriteLog(std::string(op) + ":Error +" + what, 1, true);
}
inline void LogError(const char* op, const std::exception& e) {
  LogError(op, std::string(e.what()));
}

// First column of the first row; def when there is no row or it is NULL. Throws when the
// statement fails.
inline std::string ReadStr(const std::string& sql, const DbParams& params,
                           const std::string& def = "") {
  CDbQuery q = Db().ExecQuery(sql, params);
  if (q.eof() || q.fieldIsNull(0)) return def;
  return q.getStringField(0);
}
inline int64_t ReadInt(const std::string& sql, const DbParams& params, int64_t def = 0) {
  CDbQuery q = Db().ExecQuery(sql, params);
  if (q.eof() || q.fieldIsNull(0)) return def;
  return CUtil::ToInt(q.getStringField(0));
}
inline double ReadDouble(const std::string& sql, const DbParams& params, double def = 0) {
  CDbQuery q = Db().ExecQuery(sql, params);
  if (q.eof() || q.fieldIsNull(0)) return def;
  return q.getFloatField(0);
}

// Rows as a JSON array of objects keyed by column name, every value as text.
Json::Value ReadRows(const std::string& sql, const DbParams& params);

// True unless the run-time value _CLIENT_UPDATE is "1" (applying a synchronisation update).
inline bool WritesChangeFiles() { return CUtil::GetMemoryValue("_CLIENT_UPDATE") != "1"; }

// Money as "%.02lf" prints it.
inline double Round2(double v) { return CUtil::RoundAs(v, 2); }
// "%.02lf" text.
inline std::string Fmt2(double v) { return CUtil::GetFormatString(v, 2); }

// CustCode of the customer (CustType 1) of that name; "" when there is none.
inline std::string CustCodeByName(const std::string& name) {
  return ReadStr("select CustCode from T_Customer where CustName=? And CustType=? ", {name, 1});
}

}  // namespace vek_recv

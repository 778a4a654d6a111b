// Pieces shared by the receivables operations and the bill extension fields (not a public
// contract).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <exception>
#include <string>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace vek_recv {

// "<qualified name>:Error +<what>" in the suite log.
inline void LogError(const char* op, const std::string& what) { LogOpError(op, what); }
inline void LogError(const char* op, const std::exception& e) { LogOpError(op, e); }

// True unless the run-time value _CLIENT_UPDATE is "1" (applying a synchronisation update).
inline bool WritesChangeFiles() { return CUtil::GetMemoryValue("_CLIENT_UPDATE") != "1"; }

// Money as "%.02lf" prints it.
inline double Round2(double v) { return CUtil::RoundAs(v, 2); }
// "%.02lf" text.
inline std::string Fmt2(double v) { return CUtil::GetFormatString(v, 2); }

// CustCode of the customer (CustType 1) of that name; "" when there is none.
inline std::string CustCodeByName(const std::string& name) {
  return ReadText("select CustCode from T_Customer where CustName=? And CustType=? ", {name, 1});
}

}  // namespace vek_recv

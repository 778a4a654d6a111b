/*
 * Sets up the process the way the host does before a benchmark times user actions. It publishes
 * the host defaults, points the client folder at the shop and logs the administrator in through
 * memory mappings and the client INI. It then opens the shop through the adapter singleton and
 * writes the owed files. A statement tracer can print what a connection runs.
 */
#include "bench_runtime.h"

#include <cstdio>

#include "data/db_adapter.h"
#include "host/host_defaults.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

bool StartLikeTheHost(const BenchShop& shop) {
  host_defaults::PublishDefaultHostValues();
  CUtil::SetCurrentPathHost(shop.Home());
  // The log-in of the administrator (user 1, no employee number).
  CUtil::CreateMemoryMapping("_CURUSERID", "1");
  CUtil::CreateMemoryMapping("_CURUSERNAME", "admin");
  CUtil::CreateMemoryMapping("_ISADMIN", "1");
  CUtil::CreateMemoryMapping("_CURLOGIN", "1");
  CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", "admin");
  CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERNO", "");
  CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERID", "1");

  CDBAdapter& db = *CDBAdapter::GetInstance();
  db.Open(shop.DbPath());
  if (!db.IsOpen()) {
    std::fprintf(stderr, "cannot open %s\n", shop.DbPath().c_str());
    return false;
  }
  // Resume returns how many owed files it could not write; the Sync that follows runs either way.
  const int waiting = VekSync::Resume();
  if (waiting > 0) std::printf("%d owed files could not be written at start\n", waiting);
  VekSync::Sync();
  return true;
}

namespace {
int OnStatement(unsigned, void*, void* stmt, void*) {
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
  // When the expanded text is null, the text without bound values is printed instead, cut to 300
  // characters.
  std::printf("  sql: %.300s\n", sql ? sql : sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
  sqlite3_free(sql);
  return 0;
}
}  // namespace

void TraceStatements(sqlite3* db, bool on) {
  // A zero mask with a null callback removes the trace.
  sqlite3_trace_v2(db, on ? SQLITE_TRACE_STMT : 0, on ? &OnStatement : nullptr, nullptr);
}

// What a benchmark of user actions sets up as the running program does, so that it measures
// what a user waits for: the run-time values the host publishes by default
// (host/host_defaults.h, the same list the host writes into VekHost.ini), the operator the
// host's log-in publishes (the administrator, as host_login's PublishUser does), the shop
// database opened as the module opens it (CDBAdapter::Open: WAL, synchronous FULL), and the
// files an earlier run still owed written (VekSync::Resume, as the module's start does).
#pragma once

#include <sqlite3.h>

#include <string>

#include "bench_shop.h"

// How many saves the module's one-second timer sees between two syncs of the owed files
// (VekSync::Sync): the benchmarks of saves sync after every kSavesPerSync saves and count
// that sync's time in those saves.
inline constexpr int kSavesPerSync = 20;

// Publishes the host's default values and the administrator as operator, opens the shop
// through CDBAdapter and resumes the outbox. False after a message on stderr.
bool StartLikeTheHost(const BenchShop& shop);

// Prints every statement the connection runs, with its values, while on.
void TraceStatements(sqlite3* db, bool on);

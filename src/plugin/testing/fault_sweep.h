// The fault sweep every writing pipeline is tested with: the action runs once cleanly to count
// its statements up to its commit, then once per statement position with exactly that
// statement failing (the adapter's fault switch). After every run that failed, the database and the
// change-file folders must be exactly as they were before; a run that succeeded anyway (a read that
// swallows its failure let it through) must leave exactly what the clean run left.
//
// Between runs the database is put back from a copy taken before the sweep (SQLite's backup),
// and files the run wrote into CSDataUp/ and MobData/ of the client folder are removed, so an
// action that commits itself is swept the same way as one that runs in the caller's
// transaction.
#pragma once

#include <functional>
#include <string>

#include "data/db_adapter.h"

struct FaultSweep {
  // The user action; true on success.
  std::function<bool()> action;
  // true: the action begins and commits its own transaction (a business call a window makes).
  // false: it runs inside the caller's transaction, which the sweep opens and commits when
  // the action succeeds, so a failing COMMIT is one of the positions.
  bool ownsTransaction = true;
  // Runs before every run, the clean one included (fix the clock so keys repeat).
  std::function<void()> reset;
  // What must be unchanged after a failed run. Default: every row of the database and the
  // names of the files in CSDataUp/ and MobData/.
  std::function<std::string()> snapshot;
  // true: every fault must make the action fail (no read on its path may swallow a failure).
  bool everyFaultFails = false;
  // true: the clean run must change what snapshot shows.
  bool mustChange = true;
  // Receives how many of the faulted runs reported failure.
  int* failures = nullptr;
};

// Runs the sweep with gtest expectations; returns the number of statement positions. The
// database and folders are left as the clean run left them.
int SweepFaults(CDBAdapter& db, const FaultSweep& sweep);

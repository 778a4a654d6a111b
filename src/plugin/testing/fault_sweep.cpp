/*
 * Runs an action once cleanly and then once per statement up to its commit, with that statement
 * made to fail, putting back the database from an in-memory SQLite copy and deleting change files
 * added since the start before each run. After each run the snapshot (a database dump plus the
 * names of the files in CSDataUp and MobData, unless the sweep supplies its own) must equal the
 * clean run's when the action reports success and the starting one when it fails. SweepFaults
 * returns the number of positions swept.
 */
#include "testing/fault_sweep.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "testing/test_home.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;

namespace {

const char* const kFolders[] = {"CSDataUp", "MobData"};

std::set<std::string> ChangeFiles() {
  std::set<std::string> names;
  for (const char* folder : kFolders) {
    std::error_code ec;
    // The error code makes a missing folder give no names instead of throwing.
    for (const auto& e : fs::directory_iterator(fs::path(CUtil::GetCurrentPath()) / folder, ec))
      names.insert(std::string(folder) + "/" + e.path().filename().string());
  }
  return names;
}

std::string DefaultSnapshot(CDBAdapter& db) {
  std::string out = DumpDatabase(db);
  for (const std::string& f : ChangeFiles()) out += "[file] " + f + "\n";
  return out;
}

// Copies the whole main database of one connection onto another's.
bool CopyDatabase(sqlite3* from, sqlite3* to) {
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  if (!b) return false;
  // A step of -1 copies every page in one call; the copy counts only when the step reached
  // SQLITE_DONE and finish returned SQLITE_OK.
  const int step = sqlite3_backup_step(b, -1);
  return sqlite3_backup_finish(b) == SQLITE_OK && step == SQLITE_DONE;
}

// The state before the sweep, to put back between runs.
class Keeper {
 public:
  explicit Keeper(CDBAdapter& db) : db_(db), files_(ChangeFiles()) {
    sqlite3_open(":memory:", &copy_);
    ok_ = CopyDatabase(db_.Db().getHandle(), copy_);
  }
  ~Keeper() { sqlite3_close(copy_); }
  bool ok() const { return ok_; }
  void Restore() {
    // A failed run can leave a transaction open on the connection, which is rolled back before the
    // copy is put back.
    if (db_.InTransaction()) db_.RollbackTransaction();
    EXPECT_TRUE(CopyDatabase(copy_, db_.Db().getHandle())) << "database not put back";
    for (const std::string& f : ChangeFiles()) {
      // Files present when the Keeper was made are left; only names added since are removed.
      if (files_.count(f)) continue;
      std::error_code ec;
      fs::remove(fs::path(CUtil::GetCurrentPath()) / f, ec);
    }
  }

 private:
  CDBAdapter& db_;
  std::set<std::string> files_;
  sqlite3* copy_ = nullptr;
  bool ok_ = false;
};

// One run with the n-th statement from now failing (0: none). Exceptions count as failure.
bool Run(CDBAdapter& db, const FaultSweep& s, int n) {
  if (s.reset) s.reset();
  db.FailStatementAfter(n);
  bool ok = false;
  try {
    // An action that owns its transaction commits itself; otherwise Run wraps it and commits only
    // when it reports success.
    if (s.ownsTransaction) {
      ok = s.action();
    } else {
      DbTransaction tx(db);
      ok = s.action();
      if (ok) tx.Commit();
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // Failing is turned off again so later statements of the test run normally.
  db.FailStatementAfter(0);
  return ok;
}

}  // namespace

int SweepFaults(CDBAdapter& db, const FaultSweep& s) {
  auto snapshot = [&] { return s.snapshot ? s.snapshot() : DefaultSnapshot(db); };
  Keeper keeper(db);
  EXPECT_TRUE(keeper.ok()) << "no copy of the database";
  const std::string before = snapshot();

  const int64_t start = db.StatementCount();
  EXPECT_TRUE(Run(db, s, 0)) << "the clean run failed";
  // The positions up to the commit: what runs after it (change files) describes data that is
  // already committed.
  const int positions = static_cast<int>(db.LastCommitStatement() - start);
  EXPECT_FALSE(db.InTransaction()) << "the clean run left its transaction open";
  const std::string clean = snapshot();
  if (s.mustChange) {
    EXPECT_NE(before, clean) << "the action changed nothing";
  }
  EXPECT_GT(positions, 0);

  if (s.failures) *s.failures = 0;
  for (int n = 1; n <= positions; ++n) {
    keeper.Restore();
    const bool ok = Run(db, s, n);
    if (!ok && s.failures) ++*s.failures;
    EXPECT_FALSE(db.InTransaction()) << "statement " << n << " of " << positions;
    if (ok) {
      EXPECT_FALSE(s.everyFaultFails) << "statement " << n << " of " << positions << " failed"
                                      << " and the action still succeeded";
      EXPECT_EQ("", DumpDifferences(clean, snapshot()))
          << "statement " << n << " of " << positions << " failed; against the clean run";
    } else {
      EXPECT_EQ("", DumpDifferences(before, snapshot()))
          << "statement " << n << " of " << positions << " failed; against the start";
    }
  }
  keeper.Restore();
  // A final clean run leaves the database and files in the clean state for the test's later
  // checks.
  Run(db, s, 0);
  return positions;
}

/*
 * Copies the shop's two databases into timestamped backup folders and swaps a chosen backup in
 * through a staging folder. BackupShop runs CopyDatabase once for each file present. StageRestore
 * checks the chosen backup and fills home/restore-staged. ApplyStagedRestore takes a staged
 * VekDB.db as the signal to move the current files aside and rename the staged ones in. Every
 * failure returns false with a user-facing text in msg.
 */
#include "host/shop_backup.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;

namespace {

const char* const kFiles[] = {"VekDB.db", "PrintDB.db"};
constexpr const char kBackupFolder[] = "备份";
constexpr const char kStagedFolder[] = "restore-staged";

// Turns the yyyy-MM-dd HH:mm:ss time into yyyyMMdd-HHmmss by dropping dashes and colons and
// turning the space into a dash.
std::string Stamp() {
  std::string t = CUtil::GetCurDateTimeString(1);  // yyyy-MM-dd HH:mm:ss
  std::string out;
  for (const char c : t)
    if (c != '-' && c != ':') out += c == ' ' ? '-' : c;
  return out;
}

// One database copied by SQLite's online backup, a hundred pages at a time.
bool CopyDatabase(const fs::path& from, const fs::path& to, std::string& msg,
                  const std::function<void(int, int)>& progress, const std::atomic<bool>* cancel) {
  SQLite::Database src(from.string(), SQLite::OPEN_READONLY);
  src.setBusyTimeout(5000);
  SQLite::Database dst(to.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  sqlite3_backup* b = sqlite3_backup_init(dst.getHandle(), "main", src.getHandle(), "main");
  if (!b) {
    msg = sqlite3_errmsg(dst.getHandle());
    return false;
  }
  int rc = SQLITE_OK;
  // Steps until SQLITE_DONE or a hard error; a set cancel leaves rc at a retry code, which below
  // reads as cancelled.
  while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    if (cancel && *cancel) break;
    rc = sqlite3_backup_step(b, 100);
    if (progress) {
      const int total = sqlite3_backup_pagecount(b);
      // Done pages are total minus remaining: a 250-page database reports 100, 200, then 250 of
      // 250. Counts restart for each file.
      progress(total - sqlite3_backup_remaining(b), total);
    }
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    msg = cancel && *cancel ? "已取消备份！" : sqlite3_errstr(rc);
    return false;
  }
  return true;
}

}  // namespace

bool BackupShop(const std::string& home, std::string& folder, std::string& msg,
                const std::function<void(int, int)>& progress, const std::atomic<bool>* cancel) {
  std::error_code ec;
  fs::path dir = fs::path(home) / kBackupFolder / Stamp();
  // When the folder for this second exists, -2, -3 and so on are tried; the stamp is taken again
  // each round.
  for (int n = 2; fs::exists(dir, ec); ++n)
    dir = fs::path(home) / kBackupFolder / (Stamp() + "-" + std::to_string(n));
  fs::create_directories(dir, ec);
  if (ec) {
    msg = "无法创建备份文件夹：" + dir.string();
    return false;
  }
  // SQLiteCpp throws when a database cannot be opened; both this path and a failed or cancelled
  // copy remove the partial folder.
  try {
    for (const char* file : kFiles) {
      // A missing database is skipped, so a home with neither file yields an empty backup folder
      // and true.
      if (!fs::exists(fs::path(home) / file, ec)) continue;
      if (!CopyDatabase(fs::path(home) / file, dir / file, msg, progress, cancel)) {
        fs::remove_all(dir, ec);
        return false;
      }
    }
  } catch (const std::exception& e) {
    fs::remove_all(dir, ec);
    msg = std::string("备份失败：") + e.what();
    CSuperLog::WriteLog("BackupShop:Error +" + std::string(e.what()), 1, true);
    return false;
  }
  folder = dir.string();
  CSuperLog::WriteLog("BackupShop: " + folder, 1, true);
  return true;
}

bool StageRestore(const std::string& home, const std::string& backup, std::string& msg) {
  std::error_code ec;
  fs::path dir = backup;
  // Accepts the backup folder or its VekDB.db; only VekDB.db is checked, and PrintDB.db is copied
  // as it is.
  if (dir.filename() == "VekDB.db") dir = dir.parent_path();
  if (!fs::exists(dir / "VekDB.db", ec)) {
    msg = "所选位置没有备份的数据（VekDB.db）！";
    return false;
  }
  try {
    SQLite::Database db((dir / "VekDB.db").string(), SQLite::OPEN_READONLY);
    // Needs a readable file that passes quick_check and has T_Customer; an unopenable or
    // non-database file throws and gets the same message.
    if (db.execAndGet("pragma quick_check").getString() != "ok" ||
        !db.tableExists("T_Customer")) {
      msg = "所选文件不是完好的门店数据备份！";
      return false;
    }
  } catch (const std::exception&) {
    msg = "所选文件不是完好的门店数据备份！";
    return false;
  }
  const fs::path staged = fs::path(home) / kStagedFolder;
  // Any earlier staging is dropped first, so only the latest chosen backup is applied.
  fs::remove_all(staged, ec);
  fs::create_directories(staged, ec);
  for (const char* file : kFiles) {
    if (!fs::exists(dir / file, ec)) continue;
    fs::copy_file(dir / file, staged / file, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      fs::remove_all(staged, ec);
      msg = "无法复制备份文件：" + ec.message();
      return false;
    }
  }
  CSuperLog::WriteLog("StageRestore: " + dir.string(), 1, true);
  return true;
}

bool ApplyStagedRestore(const std::string& home, std::string& msg, bool* applied) {
  if (applied) *applied = false;
  std::error_code ec;
  const fs::path staged = fs::path(home) / kStagedFolder;
  if (!fs::exists(staged / "VekDB.db", ec)) return true;
  // The databases in use go to a backup folder of their own (with their WAL files, which
  // hold their latest commits), then the staged ones take their place.
  const fs::path keep = fs::path(home) / kBackupFolder / (Stamp() + "-恢复前");
  fs::create_directories(keep, ec);
  // Every current file moves with its -wal and -shm files, even when the backup has no copy of it.
  for (const char* file : kFiles)
    for (const std::string suffix : {"", "-wal", "-shm"}) {
      const fs::path p = fs::path(home) / (std::string(file) + suffix);
      if (!fs::exists(p, ec)) continue;
      fs::rename(p, keep / (std::string(file) + suffix), ec);
      if (ec) {
        msg = "无法移开当前数据：" + ec.message();
        return false;
      }
    }
  for (const char* file : kFiles) {
    if (!fs::exists(staged / file, ec)) continue;
    fs::rename(staged / file, fs::path(home) / file, ec);
    if (ec) {
      msg = "无法放入恢复的数据：" + ec.message();
      // The shop goes back to the data it had.
      for (const auto& kept : fs::directory_iterator(keep, ec)) {
        std::error_code back;
        fs::rename(kept.path(), fs::path(home) / kept.path().filename(), back);
      }
      return false;
    }
  }
  fs::remove_all(staged, ec);
  CSuperLog::WriteLog("ApplyStagedRestore: the former data is kept in " + keep.string(), 1, true);
  if (applied) *applied = true;
  return true;
}

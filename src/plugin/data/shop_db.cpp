/*
 * Builds the two SQLite databases of a new shop from SQL scripts in the schema folder, and only
 * those whose file is absent or empty. CreateShopDatabases decides which file needs building.
 * BuildDatabase reads every script first, runs them all in one transaction into a temporary file,
 * and renames that file onto the target only after the commit and close. On any failure it removes
 * the temporary file instead.
 */
#include "data/shop_db.h"

#include <SQLiteCpp/Database.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "vekcommon/super_log.h"

#ifndef VEK_SCHEMA_DIR
#define VEK_SCHEMA_DIR "schema"
#endif

namespace fs = std::filesystem;

namespace {

bool ReadScript(const fs::path& path, std::string& text, std::string& msg) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    msg = "cannot read " + path.string();
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool Missing(const fs::path& db) {
  std::error_code ec;
  // With an error code, file_size reports failure by returning its error value rather than 0, so
  // an existing file whose size cannot be read counts as present.
  return !fs::exists(db, ec) || fs::file_size(db, ec) == 0;
}

// Runs the scripts into a fresh file beside target and renames it into place.
bool BuildDatabase(const fs::path& target, const std::vector<fs::path>& scripts,
                   std::string& msg) {
  // Every script is read before any file is touched, so an unreadable script fails before a
  // temporary file exists.
  std::vector<std::string> texts(scripts.size());
  for (size_t i = 0; i < scripts.size(); ++i)
    if (!ReadScript(scripts[i], texts[i], msg)) return false;

  fs::path tmp = target;
  tmp += ".creating";
  std::error_code ec;
  // Removes a temporary file left by an earlier failed run, so the scripts run into an empty
  // database.
  fs::remove(tmp, ec);
  try {
    {
      // The inner scope closes the connection before the rename, so the file moved into place is
      // complete.
      SQLite::Database db(tmp.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      db.exec("PRAGMA journal_mode = DELETE;");
      db.exec("BEGIN;");  // one commit for the whole shop
      for (size_t i = 0; i < texts.size(); ++i) {
        try {
          db.exec(texts[i]);
        } catch (const SQLite::Exception& e) {
          // Prefixing the script's file name makes msg name the failing script, for example
          // "seed.sql: ...".
          throw SQLite::Exception(scripts[i].filename().string() + ": " + e.what());
        }
      }
      db.exec("COMMIT;");
    }
    fs::rename(tmp, target);
  } catch (const std::exception& e) {
    fs::remove(tmp, ec);
    msg = "cannot create " + target.string() + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace

std::string ShopSchemaDir() {
  const char* env = std::getenv("VEK_SCHEMA_DIR");
  if (env && *env) return env;
  return VEK_SCHEMA_DIR;
}

bool CreateShopDatabases(const std::string& homeDir, std::string& msg) {
  const fs::path home(homeDir);
  const fs::path schema(ShopSchemaDir());
  std::error_code ec;
  fs::create_directories(home, ec);
  if (!fs::is_directory(home)) {
    msg = "cannot create the folder " + homeDir;
    return false;
  }
  bool ok = true;
  if (Missing(home / "VekDB.db"))
    ok = BuildDatabase(home / "VekDB.db", {schema / "VekDB.sql", schema / "seed.sql"}, msg);
  if (ok && Missing(home / "PrintDB.db"))
    ok = BuildDatabase(home / "PrintDB.db", {schema / "PrintDB.sql"}, msg);
  // Only the first failure is logged: when VekDB.db fails, PrintDB.db is not attempted.
  if (!ok) CSuperLog::WriteLog("CreateShopDatabases:Error +" + msg, 1, true);
  return ok;
}

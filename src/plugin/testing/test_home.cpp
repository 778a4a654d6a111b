/*
 * Prepares each test's home folder and shop, and produces the text dumps that tests compare
 * databases by. A shop is built once per program, on the first SetUp that wants one, into a
 * temporary template folder; each test then gets its own copies of VekDB.db and PrintDB.db. SetUp
 * clears run-time values, points the client and host paths at the new folder and fixes the clock
 * before opening both adapter singletons on the copies. TearDown releases them, restores real
 * time, clears run-time values and removes the folder.
 */
#include "testing/test_home.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "data/shop_db.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;

std::string DumpDatabase(CDBAdapter& db) {
  // Straight on the connection: a dump neither counts as a statement nor trips an armed
  // fault switch.
  std::vector<std::string> tables;
  {
    // Tables come in name order, so two dumps of equal databases list them alike.
    SQLite::Statement q(db.Db(), "select name from sqlite_master where type='table' order by name");
    while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
  }
  std::string out;
  for (const std::string& t : tables) {  // names from the schema itself
    out += "[" + t + "]\n";
    SQLite::Statement q(db.Db(), "select * from \"" + t + "\" order by rowid");
    while (q.executeStep()) {
      for (int i = 0; i < q.getColumnCount(); ++i) {
        SQLite::Column c = q.getColumn(i);
        // NULL prints as <null> so that it differs from an empty string; each column ends with
        // '|', so a row of 'a' and NULL reads 'a|<null>|'.
        out += (c.isNull() ? std::string("<null>") : c.getString()) + "|";
      }
      out += "\n";
    }
  }
  return out;
}

std::string DumpDifferences(const std::string& a, const std::string& b) {
  // Each row line is prefixed with its table's header, and a multiset keeps repeated rows, so
  // equal rows in different tables, or in different counts, stay apart.
  auto lines = [](const std::string& text) {
    std::multiset<std::string> out;
    std::string table;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] == '[') {
        table = line;
        continue;
      }
      out.insert(table + " " + line);
    }
    return out;
  };
  const auto la = lines(a), lb = lines(b);
  std::string out;
  // A line is written once for every copy of it on the side that has more copies: two copies in a
  // and one in b give two '-' lines.
  for (const auto& l : la)
    if (la.count(l) > lb.count(l)) out += "-" + l + "\n";
  for (const auto& l : lb)
    if (lb.count(l) > la.count(l)) out += "+" + l + "\n";
  return out;
}

namespace {

// A new shop is built once per test program and copied into each test's home, which is
// much quicker than running the schema scripts every time.
class ShopTemplate {
 public:
  ~ShopTemplate() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  // Builds the template on the first call. When building fails, the folder is removed and dir_ is
  // cleared, so a later call tries again. copy_file with default options fails when the target
  // already exists.
  bool CopyTo(const std::string& home, std::string& msg) {
    if (dir_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "vekshop-XXXXXX").string();
      // mkdtemp fills in the XXXXXX in place, so pattern then holds the folder it made.
      if (!mkdtemp(pattern.data())) {
        msg = "cannot make a temporary folder";
        return false;
      }
      dir_ = pattern;
      if (!CreateShopDatabases(dir_, msg)) {
        fs::remove_all(dir_);
        dir_.clear();
        return false;
      }
    }
    std::error_code ec;
    for (const char* f : {"VekDB.db", "PrintDB.db"}) {
      fs::copy_file(fs::path(dir_) / f, fs::path(home) / f, ec);
      if (ec) {
        msg = "cannot copy " + std::string(f) + ": " + ec.message();
        return false;
      }
    }
    return true;
  }

 private:
  std::string dir_;
};

// Lives for the whole program: it is built by the first CopyTo and removed by its destructor at
// exit.
ShopTemplate g_shopTemplate;

}  // namespace

// A failing ASSERT here returns from SetUp and skips the remaining steps, so the adapters stay
// unopened.
void VekTestHome::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "vektest-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  home_ = pattern;
  CUtil::ClearMemoryValues();
  CUtil::SetCurrentPath(home_);
  CUtil::SetCurrentPathHost(home_);
  VekClock::SetFixed("2024-03-05 10:15:00");
  if (useShopSchema_) {
    std::string msg;
    ASSERT_TRUE(g_shopTemplate.CopyTo(home_, msg)) << msg;
  }
  db_ = CDBAdapter::GetInstance();
  db_->Open(home_ + "/VekDB.db");
  printDb_ = CPrintDBAdapter::GetInstance();
  printDb_->Open(home_ + "/PrintDB.db");
}

// The adapters are released before the clock and run-time values are reset; the folder goes last,
// and errors while removing it are caught in ec.
void VekTestHome::TearDown() {
  CPrintDBAdapter::ReleaseInstance();
  CDBAdapter::ReleaseInstance();
  db_ = nullptr;
  printDb_ = nullptr;
  VekClock::UseRealTime();
  CUtil::ClearMemoryValues();
  std::error_code ec;
  if (!home_.empty()) fs::remove_all(home_, ec);
}

void VekTestHome::SetRuntime(const std::string& key, const std::string& value) {
  CUtil::CreateMemoryMapping(key, value);
}

void VekTestHome::SetClientIni(const std::string& section, const std::string& key,
                               const std::string& value) {
  ASSERT_TRUE(CUtil::SetVekClientINIVal(section, key, value));
}

std::string VekTestHome::ReadLog() {
  std::ifstream in(CSuperLog::LogFilePath(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int VekTestHome::LogCount(const std::string& text) {
  const std::string log = ReadLog();
  int n = 0;
  // The next search starts one byte after a hit, so overlapping hits count: 'aa' occurs twice in
  // 'aaa'.
  for (size_t pos = log.find(text); pos != std::string::npos; pos = log.find(text, pos + 1)) ++n;
  return n;
}

void VekTestHome::ClearLog() {
  std::ofstream out(CSuperLog::LogFilePath(), std::ios::binary | std::ios::trunc);
}

std::vector<std::string> VekTestHome::Files(const std::string& folder) const {
  std::vector<std::string> names;
  std::error_code ec;
  // Given an error_code, the iterator yields an empty range for a missing folder instead of
  // throwing.
  for (const auto& e : fs::directory_iterator(home_ + "/" + folder, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void VekTestHome::RemoveFiles(const std::string& folder) const {
  std::error_code ec;
  for (const std::string& f : Files(folder)) fs::remove(home_ + "/" + folder + "/" + f, ec);
}

Json::Value VekTestHome::ReadJson(const std::string& folder, const std::string& name) const {
  std::ifstream in(home_ + "/" + folder + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  Json::Value v;
  CJsonHelper::ParseJsonData(s.str(), v);
  return v;
}

std::vector<Json::Value> VekTestHome::ChangeFiles() const {
  std::vector<std::pair<long, std::string>> named;
  for (const auto& f : Files("CSDataUp"))
    named.emplace_back(std::stol(f.substr(f.rfind('_') + 1)), f);
  std::sort(named.begin(), named.end());
  std::vector<Json::Value> docs;
  for (const auto& n : named) docs.push_back(ReadJson("CSDataUp", n.second));
  return docs;
}

#include "bench_shop.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "shop_generator.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;

BenchShop::~BenchShop() {
  std::error_code ec;
  // Errors go into ec and are ignored, so a folder that is already gone does not throw; a shop
  // used in place has an empty tempHome_ and is never removed.
  for (const std::string& twin : twins_) fs::remove_all(twin, ec);
  if (!tempHome_.empty()) fs::remove_all(tempHome_, ec);
}

void BenchShop::TakeArgs(std::vector<char*>& args) {
  std::vector<char*> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    // A flag given as the last argument has no value, so it stays in rest; atof turns text that is
    // not a number into 0.
    if (!std::strcmp(args[i], "--shop") && i + 1 < args.size())
      given_ = args[++i];
    else if (!std::strcmp(args[i], "--scale") && i + 1 < args.size())
      scale_ = std::atof(args[++i]);
    else
      rest.push_back(args[i]);
  }
  args.swap(rest);
}

bool BenchShop::Open() {
  if (!given_.empty() && !copyGiven_) {
    home_ = given_;
    CUtil::SetCurrentPath(home_);
    return true;
  }
  // mkdtemp replaces the XXXXXX in place, so with tag "card" the home becomes something like
  // vekcard-Ab12Cd under the temp directory.
  std::string pattern = (fs::temp_directory_path() / ("vek" + tag_ + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return false;
  }
  home_ = tempHome_ = pattern;
  CUtil::SetCurrentPath(home_);
  if (given_.empty()) {
    std::string msg;
    std::printf("generating a demo shop at scale %.3f in %s\n", scale_, home_.c_str());
    if (!GenerateShop(home_, ShopSizes().Scaled(scale_), msg)) {
      std::fprintf(stderr, "%s\n", msg.c_str());
      return false;
    }
    return true;
  }
  std::error_code ec;
  for (const char* f : {"VekDB.db", "PrintDB.db"}) {
    fs::copy_file(fs::path(given_) / f, fs::path(home_) / f, ec);
    // Only VekDB.db must copy; a missing PrintDB.db is tolerated.
    if (ec && std::strcmp(f, "VekDB.db") == 0) {
      std::fprintf(stderr, "cannot copy %s: %s\n", f, ec.message().c_str());
      return false;
    }
    // The copy is flushed now, so that the first sync a benchmark times does not write it.
    const int fd = ::open((fs::path(home_) / f).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  return true;
}

std::unique_ptr<SQLite::Database> BenchShop::OpenRaw() const { return OpenRawAt(DbPath()); }

std::unique_ptr<SQLite::Database> BenchShop::OpenRawAt(const std::string& path) {
  // As CDBAdapter::OpenConnection sets its connection up.
  auto raw = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
  raw->exec("PRAGMA cache_size = 8000;");
  raw->exec("pragma temp_store = MEMORY;");
  raw->exec("PRAGMA journal_mode = WAL;");
  raw->exec("PRAGMA synchronous = FULL;");
  raw->exec("PRAGMA foreign_keys = OFF;");
  raw->setBusyTimeout(5000);
  return raw;
}

std::string BenchShop::Twin() {
  std::string pattern = (fs::temp_directory_path() / ("vek" + tag_ + "twin-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return "";
  twins_.push_back(pattern);
  std::error_code ec;
  // Only the main database file is copied, so rows still held in a WAL file would be missed, hence
  // the shop must be closed. On failure the folder stays in twins_ and is removed at the end.
  fs::copy_file(fs::path(home_) / "VekDB.db", fs::path(pattern) / "VekDB.db", ec);
  return ec ? "" : pattern + "/VekDB.db";
}

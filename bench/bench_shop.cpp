#include "bench_shop.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "shop_generator.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;

BenchShop::~BenchShop() {
  if (tempHome_.empty()) return;
  std::error_code ec;
  fs::remove_all(tempHome_, ec);
}

void BenchShop::TakeArgs(std::vector<char*>& args) {
  std::vector<char*> rest;
  for (size_t i = 0; i < args.size(); ++i) {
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
    if (ec && std::strcmp(f, "VekDB.db") == 0) {
      std::fprintf(stderr, "cannot copy %s: %s\n", f, ec.message().c_str());
      return false;
    }
  }
  return true;
}

std::unique_ptr<SQLite::Database> BenchShop::OpenRaw() const {
  auto raw = std::make_unique<SQLite::Database>(DbPath(), SQLite::OPEN_READWRITE);
  raw->exec("PRAGMA journal_mode = WAL;");
  raw->exec("PRAGMA cache_size = 8000;");
  raw->exec("pragma temp_store = MEMORY;");
  raw->exec("PRAGMA synchronous = FULL;");
  return raw;
}

// BenchShop: the shop a benchmark program runs on, from its command line.
//   --shop DIR   a shop made by vek_gen_shop (or any shop folder)
//   --scale F    without --shop: a demo shop generated at this scale into a temporary home
// With copyGiven a given shop is copied into a temporary home first, so that the run leaves
// it as it was; otherwise it is used in place. A temporary home is removed at the end.
// The client folder (CUtil::SetCurrentPath) is set to the home.
#pragma once

#include <SQLiteCpp/Database.h>

#include <memory>
#include <string>
#include <vector>

class BenchShop {
 public:
  BenchShop(std::string tag, double defaultScale, bool copyGiven)
      : tag_(std::move(tag)), scale_(defaultScale), copyGiven_(copyGiven) {}
  ~BenchShop();
  BenchShop(const BenchShop&) = delete;
  BenchShop& operator=(const BenchShop&) = delete;

  // Takes --shop and --scale out of args (the rest stays for Google Benchmark).
  void TakeArgs(std::vector<char*>& args);
  // Makes the home ready; false after a message on stderr.
  bool Open();

  const std::string& Home() const { return home_; }
  std::string DbPath() const { return home_ + "/VekDB.db"; }
  // A second connection for the raw side, set up as the adapter sets its connection up
  // (WAL, synchronous FULL, the same cache).
  std::unique_ptr<SQLite::Database> OpenRaw() const;
  static std::unique_ptr<SQLite::Database> OpenRawAt(const std::string& dbPath);
  // A copy of the shop database in a temporary folder of its own (removed at the end), for
  // a check that runs the raw side on a shop equal to ours; the copy's path, "" on failure.
  // Only while nothing has the shop open.
  std::string Twin();

 private:
  std::string tag_, given_, home_, tempHome_;
  std::vector<std::string> twins_;
  double scale_;
  bool copyGiven_;
};

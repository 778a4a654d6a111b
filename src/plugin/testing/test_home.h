// VekTestHome: the fixture every plug-in test builds on. Each test gets a fresh temporary
// home folder (client and host folder), a clock fixed at 2024-03-05 10:15:00, no run-time
// values, a new shop (VekDB.db and PrintDB.db from schema/) and both adapters opened on
// it. TearDown closes and releases the adapters and removes the folder.
//
// A test that wants an empty database instead of the shop schema sets
// useShopSchema_ = false in its constructor (the files are then created empty).
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/print_db_adapter.h"

// Every row of every table, in rowid order, as text under a "[table]" line per table: two
// dumps are equal exactly when the databases are. Fault-position tests compare them.
std::string DumpDatabase(CDBAdapter& db);
// What differs between two dumps: "-line" for rows only in the first, "+line" for rows only
// in the second, each under its table ("[T_Sale] 1|XSD1|..."); "" when they are equal.
std::string DumpDifferences(const std::string& a, const std::string& b);

class VekTestHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Publishes a run-time value (CUtil::CreateMemoryMapping).
  static void SetRuntime(const std::string& key, const std::string& value);
  // Writes a key of VekClient.ini.
  static void SetClientIni(const std::string& section, const std::string& key,
                           const std::string& value);
  // The whole suite log written so far ("" when there is none).
  static std::string ReadLog();
  // How many times text occurs in the log.
  static int LogCount(const std::string& text);
  // Empties the log, so a check sees only what follows.
  static void ClearLog();

  // File names in a folder of the home folder, sorted; none when it does not exist.
  std::vector<std::string> Files(const std::string& folder) const;
  void RemoveFiles(const std::string& folder) const;
  // A JSON file of a folder of the home folder (null when it does not parse).
  Json::Value ReadJson(const std::string& folder, const std::string& name) const;
  // The change files of CSDataUp/ read back, in version order (the number after the last
  // "_" of the name).
  std::vector<Json::Value> ChangeFiles() const;

  std::string home_;
  CDBAdapter* db_ = nullptr;
  CPrintDBAdapter* printDb_ = nullptr;
  bool useShopSchema_ = true;
};

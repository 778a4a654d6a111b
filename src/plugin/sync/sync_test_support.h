// Fixture of the change-file tests: a fresh shop with ISMYSQLSERVER "1", machine number
// "007", client database version "25", and a counter of change-file notices.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "testing/test_home.h"

class SyncTest : public VekTestHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs statements (each with its bound values) on the shop database.
  void Exec(const std::string& sql, const DbParams& params = {});
  std::string ReadText(const std::string& path) const;
  Json::Value ReadJson(const std::string& path) const;
  using VekTestHome::ReadJson;
  // A member by a dotted path ("BillList.0.ShowUnitName"); null when absent.
  static Json::Value At(const Json::Value& root, const std::string& path);
  // Every leaf of the value (through objects and arrays) is a string.
  static bool AllLeavesAreStrings(const Json::Value& value);

  int notices_ = 0;
};

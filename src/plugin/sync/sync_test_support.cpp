/*
 * Implements the SyncTest helpers: SetUp sets the runtime values of the fixture and installs a
 * change-file notifier that counts into notices_, TearDown removes it, the readers return a file's
 * text or parsed JSON, and At and AllLeavesAreStrings walk parsed JSON.
 */
#include "sync/sync_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sync/change_files.h"
#include "vekcommon/json_helper.h"

namespace fs = std::filesystem;

void SyncTest::SetUp() {
  VekTestHome::SetUp();
  SetRuntime("ISMYSQLSERVER", "1");
  SetRuntime("MACHNO", "007");
  SetRuntime("CLTDBVER", "25");
  notices_ = 0;
  // The lambda captures this, so TearDown clears the notifier before the fixture goes away.
  VekSync::SetChangeFileNotifier([this] { ++notices_; });
}

void SyncTest::TearDown() {
  VekSync::SetChangeFileNotifier(nullptr);
  VekTestHome::TearDown();
}

void SyncTest::Exec(const std::string& sql, const DbParams& params) { db_->ExecDML(sql, params); }

std::string SyncTest::ReadText(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Json::Value SyncTest::ReadJson(const std::string& path) const {
  Json::Value v;
  CJsonHelper::ParseJsonData(ReadText(path), v);
  return v;
}

Json::Value SyncTest::At(const Json::Value& root, const std::string& path) {
  const Json::Value* v = &root;
  std::stringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '.')) {
    if (v->isArray()) {
      // An array step is read with atoi, so a part that is no number reads as 0 and selects the
      // first element; an index past the end gives null.
      const auto i = static_cast<Json::ArrayIndex>(std::atoi(part.c_str()));
      if (i >= v->size()) return Json::Value();
      v = &(*v)[i];
    } else if (v->isObject() && v->isMember(part)) {
      v = &(*v)[part];
    } else {
      return Json::Value();
    }
  }
  return *v;
}

bool SyncTest::AllLeavesAreStrings(const Json::Value& value) {
  if (value.isObject() || value.isArray()) {
    // An empty object or array has no leaves and counts as true.
    for (const Json::Value& child : value)
      if (!AllLeavesAreStrings(child)) return false;
    return true;
  }
  return value.isString();
}

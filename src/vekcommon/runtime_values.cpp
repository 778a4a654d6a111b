// Run-time values: the process-wide store the host fills before it loads the plug-in.
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "vekcommon/util.h"

namespace {

// One map behind a reader-writer lock: lookups share the lock, writes and clears hold it alone.
struct Store {
  std::shared_mutex mutex;
  std::unordered_map<std::string, std::string> values;
};

// Built on first use.
Store& TheStore() {
  static Store store;
  return store;
}

}  // namespace

std::string CUtil::GetMemoryValue(const std::string& key) {
  Store& s = TheStore();
  std::shared_lock lock(s.mutex);
  auto it = s.values.find(key);
  // An unknown key gives "", the same as a key stored with an empty value.
  return it == s.values.end() ? std::string() : it->second;
}

void CUtil::CreateMemoryMapping(const std::string& key, const std::string& value) {
  Store& s = TheStore();
  std::unique_lock lock(s.mutex);
  // A second write for the same key replaces the value.
  s.values[key] = value;
}

void CUtil::ClearMemoryValues() {
  Store& s = TheStore();
  std::unique_lock lock(s.mutex);
  s.values.clear();
}

// A table of values under names that areas fill at static initialisation and others read at
// run time: the function windows (func_table.h), the modal dialogs one area opens for another
// (modal_dialogs.h) and the customer editor's tab pages (cust_base_dlg.h). Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <string>

template <class Value>
class NamedRegistry {
 public:
  // Registers value under name; a later registration replaces an earlier one. Returns true
  // (for static registration).
  bool Add(const std::string& name, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[name] = std::move(value);
    return true;
  }
  // The value of that name; a default-constructed value when none was registered.
  Value Find(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(name);
    return it == values_.end() ? Value() : it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Value> values_;
};

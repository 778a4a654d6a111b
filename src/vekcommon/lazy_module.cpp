/*
 * Resolves a symbol from a shared library opened on first request and kept open per library name
 * for the process, with every lookup serialised on one mutex. The library is tried first in the
 * folder holding this code's own library, found through dladdr, then by its bare name through the
 * loader's search path. A failed open is cached as null, so later requests for that library return
 * nullptr without trying again.
 */
#include "vekcommon/lazy_module.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "vekcommon/super_log.h"

namespace vekcommon {

namespace {

// The folder of this library: the engines are installed beside it.
std::string OwnFolder() {
  Dl_info info{};
  // dladdr on an address inside this library gives the file it was loaded from; "" means the bare
  // name alone is tried.
  if (dladdr(reinterpret_cast<void*>(&LazySymbol), &info) == 0 || !info.dli_fname) return "";
  const std::string path = info.dli_fname;
  const size_t slash = path.find_last_of('/');
  // Keeps the trailing slash so a library name can be appended directly.
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

void* LazySymbol(const char* library, const char* symbol) {
  static std::mutex mutex;
  static std::map<std::string, void*> handles;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = handles.find(library);
  if (it == handles.end()) {
    // RTLD_NOW resolves all symbols at open, so a missing dependency fails here; RTLD_LOCAL keeps
    // its symbols from serving other libraries.
    void* handle = dlopen((OwnFolder() + library).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      CSuperLog::WriteLog(std::string("LazySymbol:Error +") + (why ? why : library), 1, true);
    }
    // Stored even when null, so a failed library is not opened or logged again.
    it = handles.emplace(library, handle).first;
  }
  if (!it->second) return nullptr;
  void* found = dlsym(it->second, symbol);
  if (!found) CSuperLog::WriteLog(std::string("LazySymbol:Error +no ") + symbol, 1, true);
  return found;
}

}  // namespace vekcommon

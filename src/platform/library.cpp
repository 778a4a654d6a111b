/*
 * Maps the platform's library calls onto dlopen, dlsym and dlclose, keeping each failure's dlerror
 * text per thread for LibraryError; a success leaves the last text in place.
 */
#include "platform/library.h"

#include <dlfcn.h>

namespace {
thread_local std::string g_lastError;

void Remember() {
  const char* e = dlerror();
  g_lastError = e ? e : "";
}
}  // namespace

HMODULE LoadLibrary(const std::string& path) {
  // Clears any stale error first.
  dlerror();
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) Remember();
  return h;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  dlerror();
  void* p = dlsym(module, name);
  if (!p) Remember();
  return p;
}

bool FreeLibrary(HMODULE module) {
  if (!module) return false;
  if (dlclose(module) != 0) {
    Remember();
    return false;
  }
  return true;
}

std::string LibraryError() { return g_lastError; }

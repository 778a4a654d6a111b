// Dynamic library loading (dlopen) under the names the suite uses.
#pragma once

#include <string>

using HMODULE = void*;

// Loads a shared library (symbols resolved at once, kept local). Null on failure; the
// reason is then in LibraryError().
HMODULE LoadLibrary(const std::string& path);
// Address of an exported symbol, or null.
void* GetProcAddress(HMODULE module, const char* name);
// Unloads; false when the handle was null or unloading failed.
bool FreeLibrary(HMODULE module);
// Text of the last failure of the calls above on this thread ("" when none).
std::string LibraryError();

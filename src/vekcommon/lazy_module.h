// An entry point of a library that is loaded on first use, from the folder that holds
// libVekCommon.so. Thread-safe; the library stays loaded for the life of the process.
#pragma once

namespace vekcommon {

// The symbol, or nullptr (logged once) when the library or the symbol cannot be loaded.
void* LazySymbol(const char* library, const char* symbol);

}  // namespace vekcommon

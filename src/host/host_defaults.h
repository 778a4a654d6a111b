// The run-time values the host publishes to the module by default: VekHost.ini (section
// RUNTIME) is written with them when the home folder has none. One list for the host and
// for the benchmarks, which run the module under the same values, so the two cannot drift.
// Header only: the benchmarks link the module, not the host.
#pragma once

#include <string>

#include "vekcommon/util.h"

namespace host_defaults {

struct RuntimeValue {
  const char* key;
  const char* value;
};

// A server machine (ISMYSQLSERVER 1) of a local client, without the mobile shop
// (_MOBDATASTATUS 0), selling below zero stock (_NegativeStock 1, so no batch tracking).
inline constexpr RuntimeValue kRuntimeValues[] = {
    {"_ISLOCCLIENT", "1"},
    {"_ISCLIENT", "0"},
    {"MACHNO", "001"},
    {"_VEKSOFTVER", "PLM"},
    {"_VEKCUSTVER", "RELEASE"},
    {"ISMYSQLSERVER", "1"},
    {"_MOBDATASTATUS", "0"},
    {"_NETCARD", "0"},
    {"_NegativeStock", "1"},
    {"CLTDBVER", "1"},
    {"CUSTOMERTITLE", "演示门店"},
};

// VekHost.ini as the host writes it when the home folder has none.
inline std::string DefaultHostIni() {
  std::string text =
      "; Run-time values the host publishes to the module (section RUNTIME).\n"
      "[RUNTIME]\n";
  for (const RuntimeValue& v : kRuntimeValues) text += std::string(v.key) + " = " + v.value + "\n";
  return text;
}

// Publishes every default as a run-time value, as the host does from a fresh VekHost.ini.
inline void PublishDefaultHostValues() {
  for (const RuntimeValue& v : kRuntimeValues) CUtil::CreateMemoryMapping(v.key, v.value);
}

}  // namespace host_defaults

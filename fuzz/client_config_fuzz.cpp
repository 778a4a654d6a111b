// The client configuration file VekClient.ini as the shop or another program left it: any
// bytes. Reading never fails (a damaged file reads as empty), and a value set afterwards
// reads back as it was set.
#include <filesystem>
#include <fstream>

#include "fuzz_home.h"
#include "vekcommon/util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::Home() + "/VekClient.ini";
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // A read of the missing file resets the cached copy, so the file below is read afresh even
  // when it has the size and time stamp of the previous input's.
  CUtil::GetVekClientINIVal("SYSCONFIG", "DZCCODE", "");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const char* key : {"DZCCODE", "SUITESERVERURL", "SMSSERVERURL", "JSONVER", "AESKEY"})
    CUtil::GetVekClientINIVal("SYSCONFIG", key, "-");
  // The first line may name a section and key of its own ("section=key").
  const std::string text = fuzz::Text(data, size);
  const std::string first = text.substr(0, text.find('\n'));
  const size_t eq = first.find('=');
  if (eq != std::string::npos)
    CUtil::GetVekClientINIVal(first.substr(0, eq), first.substr(eq + 1), "");

  const std::string value = "v" + std::to_string(size);
  if (CUtil::SetVekClientINIVal("SYSCONFIG", "FUZZKEY", value))
    fuzz::Check(CUtil::GetVekClientINIVal("SYSCONFIG", "FUZZKEY", "") == value,
                "a value set reads back");
  for (const char* key : {"DZCCODE", "SUITESERVERURL"})
    CUtil::GetVekClientINIVal("SYSCONFIG", key, "-");
  std::filesystem::remove(path + ".damaged", ec);
  return 0;
}

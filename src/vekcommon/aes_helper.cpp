/*
 * Forwards each AES call to the engine library by looking up its entry by name through LazySymbol;
 * a missing library or symbol, or a failed call, gives an empty string.
 */
#include "vekcommon/aes_helper.h"

#include "vekcommon/engines.h"
#include "vekcommon/lazy_module.h"

namespace {

constexpr const char* kEngine = "libVekCommonAes.so";

std::string Run(const char* entry, const std::string& text, const std::string& key,
                const std::string& iv) {
  auto fn = reinterpret_cast<VekAesFn>(vekcommon::LazySymbol(kEngine, entry));
  std::string out;
  if (!fn || !fn(text, key, iv, out)) return {};
  return out;
}

}  // namespace

std::string CAESHelper::AESEncryption(const std::string& plain, const std::string& key,
                                      const std::string& iv, int) {
  return Run("VekAesEncrypt", plain, key, iv);
}

std::string CAESHelper::AESDecryption(const std::string& cipherBase64, const std::string& key,
                                      const std::string& iv) {
  return Run("VekAesDecrypt", cipherBase64, key, iv);
}

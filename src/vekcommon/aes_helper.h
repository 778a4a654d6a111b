// CAESHelper: AES-CBC with PKCS#7 padding over Crypto++. The cipher text travels as
// Base64. Key and IV come from the caller (16, 24 or 32 bytes of key, 16 of IV).
#pragma once

#include <string>

class CAESHelper {
 public:
  // "" when the key or IV has a wrong length. mode is kept for callers (1 = encrypt).
  static std::string AESEncryption(const std::string& plain, const std::string& key,
                                   const std::string& iv, int mode = 1);
  // "" for anything that does not decrypt cleanly (bad Base64, bad length, bad padding).
  static std::string AESDecryption(const std::string& cipherBase64, const std::string& key,
                                   const std::string& iv);
};

// The suite's one AES key and IV, used for card passwords, the online card service and
// stored account passwords. They are settings of the client configuration (section
// SYSCONFIG, keys "AESKEY" and "AESIV") whose defaults are the values the product has
// always used, so existing cipher texts stay readable.
#pragma once

#include <string>

std::string SuiteAesKey();
std::string SuiteAesIv();
// Cipher text (Base64) of a secret with the suite's key; "" when the key is unusable.
std::string EncryptSecret(const std::string& plain);
// The secret back; "" for a text that does not decrypt.
std::string DecryptSecret(const std::string& cipher);
// True while the key or the IV is still the built-in default every installation shares.
bool SuiteKeyIsBuiltIn();

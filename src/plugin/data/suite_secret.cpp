/*
 * Reads the suite's AES key and IV from the client configuration, falling back to built-in values,
 * and encrypts or decrypts secrets with them. Each call reads both settings again.
 */
#include "data/suite_secret.h"

#include "vekcommon/aes_helper.h"
#include "vekcommon/util.h"

namespace {
const char kBuiltInKey[] = "E4A7C210-9D55-6B";
const char kBuiltInIv[] = "5A0E91D4-7B2C-3F";
}  // namespace

std::string SuiteAesKey() { return CUtil::GetVekClientINIVal("SYSCONFIG", "AESKEY", kBuiltInKey); }

std::string SuiteAesIv() { return CUtil::GetVekClientINIVal("SYSCONFIG", "AESIV", kBuiltInIv); }

// True when either value equals its built-in default, not only when both do.
bool SuiteKeyIsBuiltIn() { return SuiteAesKey() == kBuiltInKey || SuiteAesIv() == kBuiltInIv; }

std::string EncryptSecret(const std::string& plain) {
  return CAESHelper::AESEncryption(plain, SuiteAesKey(), SuiteAesIv(), 1);
}

std::string DecryptSecret(const std::string& cipher) {
  return CAESHelper::AESDecryption(cipher, SuiteAesKey(), SuiteAesIv());
}

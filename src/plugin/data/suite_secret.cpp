#include "data/suite_secret.h"

#include "vekcommon/aes_helper.h"
#include "vekcommon/util.h"

std::string SuiteAesKey() {
  return CUtil::GetVekClientINIVal("SYSCONFIG", "AESKEY", "E4A7C210-9D55-6B");
}

std::string SuiteAesIv() {
  return CUtil::GetVekClientINIVal("SYSCONFIG", "AESIV", "5A0E91D4-7B2C-3F");
}

std::string EncryptSecret(const std::string& plain) {
  return CAESHelper::AESEncryption(plain, SuiteAesKey(), SuiteAesIv(), 1);
}

std::string DecryptSecret(const std::string& cipher) {
  return CAESHelper::AESDecryption(cipher, SuiteAesKey(), SuiteAesIv());
}

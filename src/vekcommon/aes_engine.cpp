// The AES engine on Crypto++, in a library of its own that VekCommon loads on first use
// (lazy_module.h): Crypto++ is large, and most runs of the program never need it.
#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <string>

#include "vekcommon/engines.h"

namespace {

bool KeyAndIvFit(const std::string& key, const std::string& iv) {
  return (key.size() == 16 || key.size() == 24 || key.size() == 32) &&
         iv.size() == CryptoPP::AES::BLOCKSIZE;
}

const CryptoPP::byte* Bytes(const std::string& s) {
  return reinterpret_cast<const CryptoPP::byte*>(s.data());
}

// Strict Base64: only the alphabet, white space (skipped) and "=" padding at the end.
bool DecodeStrict(const std::string& text, std::string& out) {
  std::string clean;
  clean.reserve(text.size());
  size_t pad = 0;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    if (c == '=') {
      ++pad;
      clean += c;
      continue;
    }
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '+' || c == '/';
    if (!alpha || pad) return false;  // a foreign character, or data after the padding
    clean += c;
  }
  if (clean.empty() || clean.size() % 4 != 0 || pad > 2) return false;
  CryptoPP::StringSource src(clean, true,
                             new CryptoPP::Base64Decoder(new CryptoPP::StringSink(out)));
  return true;
}

}  // namespace

extern "C" bool VekAesEncrypt(const std::string& plain, const std::string& key,
                              const std::string& iv, std::string& out) {
  out.clear();
  if (!KeyAndIvFit(key, iv)) return false;
  try {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption enc(Bytes(key), key.size(), Bytes(iv));
    CryptoPP::StringSource src(
        plain, true,
        new CryptoPP::StreamTransformationFilter(
            enc, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), false /* one line */),
            CryptoPP::StreamTransformationFilter::PKCS_PADDING));
    return true;
  } catch (const std::exception&) {
    out.clear();
    return false;
  }
}

extern "C" bool VekAesDecrypt(const std::string& cipherBase64, const std::string& key,
                              const std::string& iv, std::string& out) {
  out.clear();
  if (!KeyAndIvFit(key, iv)) return false;
  try {
    std::string cipher;
    if (!DecodeStrict(cipherBase64, cipher)) return false;
    if (cipher.empty() || cipher.size() % CryptoPP::AES::BLOCKSIZE != 0) return false;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption dec(Bytes(key), key.size(), Bytes(iv));
    CryptoPP::StringSource src(cipher, true,
                               new CryptoPP::StreamTransformationFilter(
                                   dec, new CryptoPP::StringSink(out),
                                   CryptoPP::StreamTransformationFilter::PKCS_PADDING));
    return true;
  } catch (const std::exception&) {  // bad padding
    out.clear();
    return false;
  }
}

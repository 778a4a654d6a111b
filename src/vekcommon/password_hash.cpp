/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string functions at the interactive
 * cost limits. sodium_init runs once, on first use, and both calls refuse to work if it failed.
 */
#include "vekcommon/password_hash.h"

#include <sodium.h>

namespace {
bool Ready() {
  // A function-local static, so initialisation runs once even under concurrent first calls.
  static const bool ok = sodium_init() >= 0;
  return ok;
}
}  // namespace

std::string CPasswordHash::Hash(const std::string& password) {
  if (!Ready()) return "";
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return "";
  }
  return out;
}

bool CPasswordHash::Verify(const std::string& password, const std::string& stored) {
  // A valid stored string must fit in crypto_pwhash_STRBYTES with its terminator, so longer text
  // is refused before verifying.
  if (!Ready() || stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

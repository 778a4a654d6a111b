/*
 * Encrypts and decrypts VIP card passwords with the suite's AES key and IV. It also checks a typed
 * password against the one stored for a card number: it reads T_VipCard.PassWord, treats an empty
 * stored value as a card without a password, and otherwise compares the decrypted text with the
 * typed text exactly.
 */
#include "member/card_password.h"

#include <exception>

#include "data/db_adapter.h"
#include "data/suite_secret.h"
#include "vekcommon/aes_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

std::string CVekDataCommon::CardAesKey() { return SuiteAesKey(); }

std::string CVekDataCommon::CardAesIV() { return SuiteAesIv(); }

std::string CVekDataCommon::EncryptCardPassword(const std::string& plain) {
  if (plain.empty()) return "";
  return CAESHelper::AESEncryption(plain, CardAesKey(), CardAesIV(), 1);
}

std::string CVekDataCommon::DecryptCardPassword(const std::string& cipher) {
  if (cipher.empty()) return "";
  return CAESHelper::AESDecryption(cipher, CardAesKey(), CardAesIV());
}

bool CCustomerBLL::CheckVipCardPassword(const std::string& cardNo, const std::string& typed) {
  if (cardNo.empty()) return false;
  try {
    CDbQuery q = CDBAdapter::GetInstance()->ExecQuery(
        "select PassWord from T_VipCard where CardNo=?;", {cardNo});
    if (q.eof()) return false;
    const std::string stored = q.getStringField(0);
    // A card without a password opens only when nothing is typed. A card with one never opens on
    // an empty entry, and that is settled before anything is decrypted.
    if (stored.empty()) return typed.empty();
    if (typed.empty()) return false;
    return CVekDataCommon::DecryptCardPassword(stored) == typed;
  } catch (const std::exception& e) {
    // Only the exception text is logged, never the typed or the stored password.
    CSuperLog::WriteLog(std::string("CCustomerBLL::CheckVipCardPassword:Error +") + e.what(), 1,
                        true);
    return false;
  }
}

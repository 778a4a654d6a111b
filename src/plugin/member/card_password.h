// Card passwords: stored in T_VipCard.PassWord as AES cipher text (CBC, Base64), never in
// the clear and never logged. The key and IV are the suite's pair (data/suite_secret.h:
// client settings SYSCONFIG "AESKEY" and "AESIV", defaulting to the values every
// installation has always used), which the online card service uses as well.
#pragma once

#include <string>

namespace CVekDataCommon {

std::string CardAesKey();
std::string CardAesIV();
// "" for an empty password (a card without one) or a key/IV of the wrong length.
std::string EncryptCardPassword(const std::string& plain);
// "" for an empty or undecryptable text.
std::string DecryptCardPassword(const std::string& cipher);

}  // namespace CVekDataCommon

namespace CCustomerBLL {

// True when the typed password opens the card with that number: both empty, or the stored
// cipher text decrypts to exactly the typed text. False for an empty number, an unknown
// card or a failed read (logged without the password).
bool CheckVipCardPassword(const std::string& cardNo, const std::string& typed);

}  // namespace CCustomerBLL

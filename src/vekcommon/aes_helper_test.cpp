#include "vekcommon/aes_helper.h"

#include <gtest/gtest.h>

namespace {

// The product's default key and IV. Vectors made with openssl:
//   openssl enc -aes-128-cbc -K 45344137433231302d394435352d3642
//               -iv 35413045393144342d374232432d3346 -base64 -A
const char kKey[] = "E4A7C210-9D55-6B";
const char kIv[] = "5A0E91D4-7B2C-3F";

TEST(AES, MatchesIndependentVectors) {
  struct {
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"userName=demo|cardNo=8001|psw=123456",
       "AMECkOh1/2VA5jLGMjngMiwTznUMefWX6XipREai2aETmow8tFcbe6RyVU84lPNn"},
      {"会员卡密码123", "zGj9wVDO0egaO/NuXdXOjCwDjpfhFVOlNX/ZiDey3lQ="},
      {"", "KRkBlHMMFl8yHqDAe57GEA=="},
      {"exactly16bytes!!", "cVByI+F9lvQ0ALHG58QJuMCtNMGSCdHioJEWgq0mms0="},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.cipher, CAESHelper::AESEncryption(c.plain, kKey, kIv, 1)) << c.plain;
    EXPECT_EQ(c.plain, CAESHelper::AESDecryption(c.cipher, kKey, kIv)) << c.cipher;
  }
}

TEST(AES, RoundTripsAnyBytesWithEveryKeySize) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  for (std::string key : {std::string(16, 'k'), std::string(24, 'k'), std::string(32, 'k')}) {
    std::string c = CAESHelper::AESEncryption(bytes, key, kIv);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(std::string::npos, c.find('\n'));  // one printable line
    EXPECT_EQ(bytes, CAESHelper::AESDecryption(c, key, kIv));
  }
}

TEST(AES, GarbageDecryptsToNothing) {
  const std::string good = CAESHelper::AESEncryption("123456", kKey, kIv);
  std::string flipped = good;
  flipped[flipped.size() - 4] = flipped[flipped.size() - 4] == 'A' ? 'B' : 'A';
  const std::string cases[] = {
      "",                            // nothing
      "not base64 at all!",          // foreign characters
      "QUJD",                        // 3 bytes: not a whole block
      "AAAAAAAAAAAAAAAAAAAAAA==",    // a block with bad padding
      flipped,                       // damaged last block
      good + "=",                    // data after the end
      std::string("\0\xff\x80", 3),  // binary
  };
  for (auto& c : cases) EXPECT_EQ("", CAESHelper::AESDecryption(c, kKey, kIv)) << c;
  // Another key does not give the text back.
  EXPECT_NE("123456", CAESHelper::AESDecryption(good, "0123456789abcdef", kIv));
}

TEST(AES, WrongKeyOrIvLengthGivesNothing) {
  EXPECT_EQ("", CAESHelper::AESEncryption("x", "short", kIv));
  EXPECT_EQ("", CAESHelper::AESEncryption("x", kKey, "short"));
  EXPECT_EQ("", CAESHelper::AESDecryption("KRkBlHMMFl8yHqDAe57GEA==", std::string(17, 'k'), kIv));
}

}  // namespace

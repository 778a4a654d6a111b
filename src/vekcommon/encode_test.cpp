/*
 * Tests CEncode against fixed examples. Base64 and URL cases are each checked in both directions.
 * Further cases cover lenient Base64 decoding, the refusal of non-UTF-8 bytes, and the URL escapes
 * that are kept as they stand.
 */
#include "vekcommon/encode.h"

#include <gtest/gtest.h>

namespace {

TEST(Encode, Base64Vectors) {
  struct {
    // The field is a std::string so that the last case can hold a zero byte, with its length given
    // explicitly.
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"张三", "5byg5LiJ"},
      {std::string("\0\xff\xfe\n", 4), "AP/+Cg=="},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.text, CEncode::EncodeBase64(c.bytes)) << c.text;
    EXPECT_EQ(c.bytes, CEncode::DecodeBase64(c.text)) << c.text;
  }
}

TEST(Encode, Base64DecodingIsLenient) {
  struct {
    const char* text;
    std::string want;
  } cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},  // line breaks skipped
      {"Zm9v YmE", "fooba"},       // missing padding
      {"Zm9vY", "foo"},            // incomplete tail dropped
      {"!!Zg==**", "f"},           // foreign characters skipped
      {"====", ""},
  };
  // In "Zm9vY", the last Y adds only 6 bits, which is less than a byte, so decoding stops at
  // "foo".
  for (auto& c : cases) EXPECT_EQ(c.want, CEncode::DecodeBase64(c.text)) << c.text;
}

TEST(Encode, Base64Utf8RefusesBinary) {
  EXPECT_EQ("张三", CEncode::DecodeBase64Utf8("5byg5LiJ"));
  // These bytes include 0xFF, which never appears in UTF-8, so the result is "".
  EXPECT_EQ("", CEncode::DecodeBase64Utf8("AP/+Cg=="));
  EXPECT_EQ("", CEncode::DecodeBase64Utf8("5byg5L"));  // a character cut in half
}

TEST(Encode, UrlVectors) {
  struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"abcXYZ019-._~", "abcXYZ019-._~"},
      {"张三 a+b&c=d/~-._", "%E5%BC%A0%E4%B8%89%20a%2Bb%26c%3Dd%2F~-._"},
      {"100%", "100%25"},
      {"", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.encoded, CEncode::EncodeURL(c.text)) << c.text;
    EXPECT_EQ(c.text, CEncode::DecodeURL(c.encoded)) << c.encoded;
  }
  EXPECT_EQ("a b", CEncode::DecodeURL("a+b"));
  EXPECT_EQ("%zz%4", CEncode::DecodeURL("%zz%4"));  // broken escapes kept
  // A lone '%' has no digits after it, so it is kept.
  EXPECT_EQ("%", CEncode::DecodeURL("%"));
}

}  // namespace

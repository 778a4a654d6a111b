// CEncode: Base64 and URL encoding of byte texts.
#pragma once

#include <string>

class CEncode {
 public:
  static std::string EncodeBase64(const std::string& bytes);
  // Invalid characters are skipped; an incomplete tail is dropped.
  static std::string DecodeBase64(const std::string& text);
  // As DecodeBase64, then "" when the bytes are not valid UTF-8.
  static std::string DecodeBase64Utf8(const std::string& text);
  // RFC 3986: unreserved characters kept, every other byte as %XX (upper-case hex).
  static std::string EncodeURL(const std::string& text);
  // %XX and "+" (as space) decoded; a broken escape is kept as it stands.
  static std::string DecodeURL(const std::string& text);
};

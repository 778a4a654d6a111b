// CEncode: Base64 and URL encoding of byte texts, and the encodings of text files.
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
  // The text of a file a person saved, as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16
  // with its mark is converted, valid UTF-8 stays as it is, anything else is read as GB18030
  // (which GBK and GB2312 files are part of), the encoding Chinese spreadsheets save CSV in.
  static std::string TextFileToUtf8(const std::string& bytes);
};

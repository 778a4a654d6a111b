/*
 * Converts byte texts to and from Base64 and URL percent-encoding, and turns the bytes of a saved
 * text file into UTF-8. Sextet and HexValue turn one character into its digit value, or -1. The
 * decoders use that -1 to skip or keep characters they cannot read. TextFileToUtf8 checks
 * byte-order marks first, then UTF-8 validity, and otherwise hands the bytes to ICU through
 * ConvertToUtf8.
 */
#include "vekcommon/encode.h"

#include <unicode/ucnv.h>

#include "vekcommon/internal.h"

namespace {

// A character's index in this table is its 6-bit value, and Sextet gives the same mapping in
// reverse.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // '=' and every other character outside the table give -1, which DecodeBase64 skips.
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string CEncode::EncodeBase64(const std::string& bytes) {
  std::string out;
  // Every group of three bytes, including a padded last group, becomes four characters. For
  // example, 4 bytes need (4+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Writing the test as i + 2 < size avoids size - 2 wrapping around for inputs shorter than two
  // bytes. For "foob", one group is encoded and one byte is left over.
  for (; i + 2 < bytes.size(); i += 3) {
    // The unsigned char casts keep bytes of 0x80 and above from sign-extending into the higher
    // bits.
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                 (unsigned char)bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two characters, where the second holds 4 zero bits, followed by "==".
  // For "f" (0x66), 011001 and 100000 give "Zg==".
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string CEncode::DecodeBase64(const std::string& text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned acc = 0;
  // bits counts the low bits of acc that are not yet output. Older bits stay above them, and the
  // 0xFF mask removes them.
  int bits = 0;
  for (char c : text) {
    int v = Sextet(static_cast<unsigned char>(c));
    if (v < 0) continue;  // padding, line breaks and foreign characters
    acc = (acc << 6) | unsigned(v);
    bits += 6;
    // With "Zg", Z (25) leaves bits = 6, and g (32) makes acc = 1632 and bits = 12. A byte is then
    // output: 1632 >> 4 = 0x66, which is 'f', and 4 bits remain, which are dropped at the end.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;  // fewer than 8 bits left over: an incomplete tail, dropped
}

std::string CEncode::DecodeBase64Utf8(const std::string& text) {
  std::string bytes = DecodeBase64(text);
  // When the bytes are not valid UTF-8, the whole result is discarded and no prefix is returned.
  return vekcommon::IsValidUtf8(bytes) ? bytes : std::string();
}

std::string CEncode::EncodeURL(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // In the worst case every byte becomes three characters.
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble comes first, so '+' (0x2B) becomes "%2B".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string CEncode::DecodeURL(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // '+' is read as a space. EncodeURL writes '+' as %2B and a space as %20, so its output
    // decodes back exactly.
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // This skips the two hex digits just used. The loop's ++i then moves past the escape.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// bytes converted from the named encoding to UTF-8 by ICU; "" when ICU refuses.
std::string ConvertToUtf8(const char* from, const std::string& bytes) {
  // Empty input gives "", the same result as a refused conversion.
  if (bytes.empty()) return "";
  UErrorCode status = U_ZERO_ERROR;
  // The buffer is first sized at twice the input plus some slack. If ICU reports an overflow, its
  // return value is the length it needs, and the second try uses that.
  std::string out(bytes.size() * 2 + 16, '\0');
  int32_t n = ucnv_convert("UTF-8", from, out.data(), static_cast<int32_t>(out.size()),
                           bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    // The extra byte leaves room for the terminating NUL that ucnv_convert writes when there is
    // space for it.
    out.assign(static_cast<size_t>(n) + 1, '\0');
    n = ucnv_convert("UTF-8", from, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                     static_cast<int32_t>(bytes.size()), &status);
  }
  if (U_FAILURE(status)) return "";
  // This trims the buffer to the converted length, dropping the unused zero bytes.
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string CEncode::TextFileToUtf8(const std::string& bytes) {
  // The UTF-8 mark is itself valid UTF-8, so it has to be removed here or the validity test below
  // would keep it.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) return ConvertToUtf8("UTF-16LE", bytes.substr(2));
  if (bytes.compare(0, 2, "\xFE\xFF") == 0) return ConvertToUtf8("UTF-16BE", bytes.substr(2));
  if (vekcommon::IsValidUtf8(bytes)) return bytes;
  // Any bytes that are not valid UTF-8 are read as GB18030, and the result is "" if ICU refuses
  // them.
  return ConvertToUtf8("GB18030", bytes);
}

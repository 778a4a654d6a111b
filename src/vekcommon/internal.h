// Helpers shared by the files of the library (not part of its public API).
#pragma once

#include <cstddef>
#include <string>

namespace vekcommon {

// Reads one code point at pos and advances pos. On an invalid or truncated sequence
// (overlong forms and surrogates included) it advances by one byte and returns false.
inline bool NextCodePoint(const std::string& s, size_t& pos, char32_t& cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(pos);
  if (c < 0x80) {
    cp = c;
    ++pos;
    return true;
  }
  size_t len = 0;
  char32_t min = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    ++pos;
    return false;
  }
  if (pos + len > s.size()) {
    ++pos;
    return false;
  }
  for (size_t i = 1; i < len; ++i) {
    if ((b(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    cp = (cp << 6) | (b(pos + i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return false;
  }
  pos += len;
  return true;
}

inline bool IsValidUtf8(const std::string& s) {
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < s.size()) {
    if (!NextCodePoint(s, pos, cp)) return false;
  }
  return true;
}

// Writes data to a temporary file beside path, flushes it to disk and renames it over
// path, so a reader sees the old file or the new one, never half of one.
bool WriteFileAtomically(const std::string& path, const std::string& data, bool durable);

}  // namespace vekcommon

// CUtil: text, numbers, files, keys and till helpers. Numbers are read and printed with
// <charconv>, which ignores the process locale (Qt sets it from the environment).
#include "vekcommon/util.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "vekcommon/internal.h"

namespace fs = std::filesystem;

// Returns early when there is no quote, so the common case leaves the string untouched. Otherwise
// every quote is written twice, including one already doubled: "O'Brien''s" becomes
// "O''Brien''''s".
void CUtil::GetSafeString(std::string& text) {
  if (text.find('\'') == std::string::npos) return;
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  text.swap(out);
}

// A separator at the very end yields a final empty piece, because whatever follows the last
// separator is always pushed, so "," gives two empty pieces.
void CUtil::splitString(const std::string& text, char sep, std::vector<std::string>& out) {
  out.clear();
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    if (at == std::string::npos) {
      out.push_back(text.substr(start));
      return;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string CUtil::Trim(const std::string& text) {
  static const char* ws = " \t\r\n\f\v";
  size_t b = text.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(ws);
  return text.substr(b, e - b + 1);
}

// Counts one per NextCodePoint step, so the count for bytes that are not valid UTF-8 depends on
// how far that call moves pos. The loop ends only because each call moves pos forward.
size_t CUtil::CharCount(const std::string& text) {
  size_t n = 0, pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    vekcommon::NextCodePoint(text, pos, cp);
    ++n;
  }
  return n;
}

// Works per code point, not per byte, so "张三" gives "__", and a code point that fails to decode
// also becomes one "_". Only a leading dot is replaced: ".." becomes "_.".
std::string CUtil::SafeFileName(const std::string& text) {
  std::string out;
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    const bool valid = vekcommon::NextCodePoint(text, pos, cp);
    const bool keep = valid && ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
                                (cp >= '0' && cp <= '9') || cp == '_' || cp == '.' || cp == '-');
    out += keep ? static_cast<char>(cp) : '_';
  }
  if (out.empty()) return "_";
  if (out[0] == '.') out[0] = '_';
  return out;
}

// ---- Numbers ----

namespace {

// The first character must be a digit before ToInt runs, so "-1", "abc" and "" all give 2 rather
// than being clamped. "20" is read as 20 and clamped to 8.
int DecimalsSetting(const char* key) {
  const std::string v = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", key, "2"));
  if (v.empty() || v[0] < '0' || v[0] > '9') return 2;
  return static_cast<int>(std::clamp<long long>(CUtil::ToInt(v), 0, 8));
}

}  // namespace

int CUtil::GetPriceDecimalDot() { return DecimalsSetting("PRICEDECIMAL"); }

int CUtil::GetCountDecimalDot() { return DecimalsSetting("COUNTDECIMAL"); }

// Example: -0.001 with 2 decimals prints "-0.00" and loses its sign to give "0.00". 12.0 with 2
// decimals in mode 1 prints "12.00", loses both zeros and then the bare point, giving "12".
std::string CUtil::GetFormatString(double value, int decimals, int mode) {
  decimals = std::clamp(decimals, 0, 15);
  if (!std::isfinite(value)) value = 0;
  // 400 bytes hold the longest fixed form: at most 309 integer digits of a finite double, plus
  // sign, point and 15 decimals.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, res.ec == std::errc() ? res.ptr : buf);
  // "-0.00" is printed for tiny negative values; an amount of nothing has no sign.
  if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) {
    out.erase(0, 1);
  }
  // Trimming runs only when a point exists, so "100" keeps its zeros. The loop stops at the point
  // at the latest, so out never empties.
  if (mode == 1 && out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out;
}

// 2.675 with 2 decimals gives 2.67, since its binary value lies just below halfway. A failed
// conversion or a non-finite input gives 0.
double CUtil::RoundAs(double value, int decimals) {
  // What GetFormatString prints, read back, without building the text on the heap.
  decimals = std::clamp(decimals, 0, 15);
  if (!std::isfinite(value)) return 0;
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return 0;
  double v = 0;
  if (std::from_chars(buf, res.ptr, v, std::chars_format::general).ec != std::errc()) return 0;
  return v == 0 ? 0.0 : v;  // no negative zero, as GetFormatString prints no "-0.00"
}

// Leading white space and a '+' are skipped here because from_chars accepts neither. Text after
// the number is ignored, so " -3.25abc" gives -3.25, while "nan", "inf" or an out-of-range number
// gives 0.
double CUtil::ToDouble(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return 0;
  const char* first = text.data() + b;
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;
  double v = 0;
  auto res = std::from_chars(first, last, v, std::chars_format::general);
  if (res.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

// strtoll skips leading white space, takes a sign and stops at the first non-digit, so "1e3" gives
// 1 and ".5" gives 0.
long long CUtil::ToInt(const std::string& text) {
  return std::strtoll(text.c_str(), nullptr, 10);  // integers do not depend on the locale
}

// ---- Files ----

bool CUtil::WriteUTF8DataToFile(const std::string& path, const std::string& text, bool durable) {
  // A folder that cannot be made is not reported here. The atomic write then fails, and its result
  // is what is returned.
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  return vekcommon::WriteFileAtomically(path, text, durable);
}

// Creation errors are swallowed and the final is_directory check decides, so a path under a
// regular file gives false.
bool CUtil::DirIsExist(const std::string& dir, bool create) {
  if (dir.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (!create) return false;
  fs::create_directories(dir, ec);
  return fs::is_directory(dir, ec);
}

// Takes the first IPv4 interface, in getifaddrs order, that is up and not loopback. The list is
// freed on every path once getifaddrs has succeeded.
std::string CUtil::GetLocalIP() {
  std::string found = "127.0.0.1";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) ||
        !(a->ifa_flags & IFF_UP)) {
      continue;
    }
    char buf[INET_ADDRSTRLEN] = {};
    auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) {
      found = buf;
      break;
    }
  }
  freeifaddrs(list);
  return found;
}

// ---- Devices and tills ----

double CUtil::GetScaleDouble(const std::string& weightDigits) {
  // The digits are thousandths, so "00500" is 500/1000 = 0.5. RoundAs removes division noise
  // beyond three decimals. More than five digits are allowed.
  const std::string d = Trim(weightDigits);
  if (d.empty() || d.find_first_not_of("0123456789") != std::string::npos) return 0;
  return RoundAs(static_cast<double>(ToInt(d)) / 1000.0, 3);
}

namespace {

// Start and length of the run of `mark` characters that begins at its first occurrence.
void FieldOf(const std::string& layout, char mark, size_t fallbackStart, size_t& start,
             size_t& len) {
  // Without the mark, the field falls back to five characters from fallbackStart. Otherwise only
  // the run at the first mark counts; a later run of the same mark is ignored.
  size_t at = layout.find(mark);
  if (at == std::string::npos) {
    start = fallbackStart;
    len = 5;
    return;
  }
  start = at;
  len = 0;
  while (at + len < layout.size() && layout[at + len] == mark) ++len;
}

}  // namespace

bool CUtil::DecodeScaleBarcode(const std::string& raw, std::string& prodCode, double& quantity) {
  return DecodeScaleBarcode(raw, GetVekClientINIVal("SYSCONFIG", "DZCCODE", ""), prodCode,
                            quantity);
}

bool CUtil::DecodeScaleBarcode(const std::string& raw, const std::string& givenLayout,
                               std::string& prodCode, double& quantity) {
  const std::string code = Trim(raw);
  // The 13-character minimum applies whatever the layout.
  if (code.size() < 13) return false;
  std::string layout = Trim(givenLayout);
  if (layout.empty()) layout = "0CCCCC0WWWWWE";
  size_t cStart = 0, cLen = 0, wStart = 0, wLen = 0;
  FieldOf(layout, 'C', 1, cStart, cLen);
  FieldOf(layout, 'W', 7, wStart, wLen);
  // Fields reaching past the end are refused here, because substr would silently shorten them.
  // With layout "00CCCCCCWWWWE" and code "2100012301505", C covers 2..7 ("000123") and W covers
  // 8..11 ("0150"), giving 0.15.
  if (cStart + cLen > code.size() || wStart + wLen > code.size()) return false;
  const std::string weight = code.substr(wStart, wLen);
  if (weight.find_first_not_of("0123456789") != std::string::npos) return false;
  // Outputs are assigned only after every check passes, so a false result leaves them as the
  // caller had them.
  prodCode = code.substr(cStart, cLen);
  quantity = GetScaleDouble(weight);
  return true;
}

// The static mutex serialises appends from this process's threads. The name takes characters 0-3,
// 5-6 and 8-9 of "yyyy-MM-dd", so 2024-03-05 gives "20240305.txt".
bool CUtil::WriteMallPosFile(const std::string& line) {
  static std::mutex mutex;
  const std::string day = GetCurDateTimeString(0);  // yyyy-MM-dd
  const std::string dir = GetCurrentPath() + "/MallPos";
  const std::string name = day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) + ".txt";
  std::lock_guard<std::mutex> lock(mutex);
  if (!DirIsExist(dir, true)) return false;
  // Binary append keeps "\r\n" unchanged and never truncates lines already written.
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << line;
  // A line already ending in '\n' (including "\r\n") gets no second ending; any other line, even
  // an empty one, gets "\r\n".
  if (line.empty() || line.back() != '\n') out << "\r\n";
  out.flush();
  return static_cast<bool>(out);
}

// The suite's one clock, the date-time texts built on it and the millisecond keys.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "vekcommon/util.h"

using namespace std::chrono;

namespace {

std::mutex g_clockMutex;
bool g_fixed = false;
VekDateTime g_fixedValue{};

std::mutex g_keyMutex;
long long g_lastKeyMs = 0;

// A burst of keys runs ahead of the wall clock (each call in the same millisecond takes
// the next one). So that a process started right after another one was killed never hands
// out a key the other already used, the sequence keeps a mark in the client folder that
// is always at or beyond every key issued: it is read when a process (or a new client
// folder) issues its first key, and moved a second further whenever the keys reach it.
// Only on the real clock: a fixed clock means a test that wants predictable keys.
constexpr long long kMarkStepMs = 1000;
std::string g_markFolder;
long long g_markMs = 0;

std::string MarkPath(const std::string& folder) { return folder + "/VekKeyMark.dat"; }

long long ReadMark(const std::string& folder) {
  std::FILE* f = std::fopen(MarkPath(folder).c_str(), "rb");
  if (!f) return 0;
  long long v = 0;
  if (std::fscanf(f, "%lld", &v) != 1) v = 0;
  std::fclose(f);
  return v;
}

void WriteMark(const std::string& folder, long long v) {
  const std::string path = MarkPath(folder), tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return;  // a folder that cannot hold it: keys stay unique within the process
  std::fprintf(f, "%lld\n", v);
  std::fclose(f);
  std::rename(tmp.c_str(), path.c_str());
}

// Local wall-clock time in milliseconds, expressed as if it were UTC (VekDateTime carries
// no time zone).
long long LocalNowMs() {
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_fixed) return duration_cast<milliseconds>(g_fixedValue.time_since_epoch()).count();
  }
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto date =
      sys_days(year_month_day(year(tm.tm_year + 1900), month(tm.tm_mon + 1), day(tm.tm_mday)));
  auto secs = date + hours(tm.tm_hour) + minutes(tm.tm_min) + seconds(tm.tm_sec);
  long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  return duration_cast<milliseconds>(secs.time_since_epoch()).count() + ms;
}

struct Parts {
  int y;
  unsigned mo, d, h, mi, s;
};

Parts Split(VekDateTime v) {
  auto date = floor<days>(v);
  year_month_day ymd(date);
  hh_mm_ss<seconds> tod(v - date);
  return {int(ymd.year()),
          unsigned(ymd.month()),
          unsigned(ymd.day()),
          unsigned(tod.hours().count()),
          unsigned(tod.minutes().count()),
          unsigned(tod.seconds().count())};
}

void ResetKeys() {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  g_lastKeyMs = 0;
  g_markFolder.clear();
  g_markMs = 0;
}

// Reads 1 to maxDigits digits at pos.
bool ReadNumber(const std::string& t, size_t& pos, size_t minDigits, size_t maxDigits,
                unsigned& out) {
  size_t start = pos;
  out = 0;
  while (pos < t.size() && pos - start < maxDigits && t[pos] >= '0' && t[pos] <= '9') {
    out = out * 10 + unsigned(t[pos] - '0');
    ++pos;
  }
  return pos - start >= minDigits;
}

}  // namespace

VekDateTime VekClock::Now() {
  return floor<seconds>(sys_time<milliseconds>(milliseconds(LocalNowMs())));
}

int VekClock::Millis() { return int(LocalNowMs() % 1000); }

void VekClock::SetFixed(VekDateTime value) {
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_fixed = true;
    g_fixedValue = value;
  }
  ResetKeys();
}

bool VekClock::SetFixed(const std::string& text) {
  auto v = CUtil::CString2COleDateTime(text);
  if (!v) return false;
  SetFixed(*v);
  return true;
}

void VekClock::UseRealTime() {
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_fixed = false;
  }
  ResetKeys();
}

VekDateTime CUtil::Now() { return VekClock::Now(); }

std::string CUtil::GetCurDateTimeString(int mode) {
  return COleDateTime2CString(VekClock::Now(), mode == 0 ? 0 : 1);
}

std::string CUtil::COleDateTime2CString(VekDateTime value, int format) {
  Parts p = Split(value);
  // Saves write these several times a line; digits by hand are much cheaper than printf.
  if (p.y < 0 || p.y > 9999) {
    char buf[40];
    if (format == 1)
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u", p.y, p.mo, p.d, p.h, p.mi,
                    p.s);
    else
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", p.y, p.mo, p.d);
    return buf;
  }
  char buf[20];
  auto put = [&buf](int at, unsigned v, int digits) {
    for (int i = digits - 1; i >= 0; --i, v /= 10) buf[at + i] = char('0' + v % 10);
  };
  put(0, unsigned(p.y), 4);
  buf[4] = '-';
  put(5, p.mo, 2);
  buf[7] = '-';
  put(8, p.d, 2);
  if (format != 1) return std::string(buf, 10);
  buf[10] = ' ';
  put(11, p.h, 2);
  buf[13] = ':';
  put(14, p.mi, 2);
  buf[16] = ':';
  put(17, p.s, 2);
  return std::string(buf, 19);
}

std::optional<VekDateTime> CUtil::CString2COleDateTime(const std::string& raw, int) {
  const std::string t = Trim(raw);
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  size_t pos = 0;
  if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
    y = unsigned(std::stoul(t.substr(0, 4)));
    mo = unsigned(std::stoul(t.substr(4, 2)));
    d = unsigned(std::stoul(t.substr(6, 2)));
    pos = t.size();
  } else {
    if (!ReadNumber(t, pos, 4, 4, y) || pos >= t.size()) return std::nullopt;
    const char sep = t[pos];
    if (sep != '-' && sep != '/') return std::nullopt;
    ++pos;
    if (!ReadNumber(t, pos, 1, 2, mo) || pos >= t.size() || t[pos] != sep) return std::nullopt;
    ++pos;
    if (!ReadNumber(t, pos, 1, 2, d)) return std::nullopt;
    if (pos < t.size()) {
      if (t[pos] != ' ' && t[pos] != 'T') return std::nullopt;
      while (pos < t.size() && (t[pos] == ' ' || t[pos] == 'T')) ++pos;
      if (!ReadNumber(t, pos, 1, 2, h) || pos >= t.size() || t[pos] != ':') return std::nullopt;
      ++pos;
      if (!ReadNumber(t, pos, 2, 2, mi)) return std::nullopt;
      if (pos < t.size() && t[pos] == ':') {
        ++pos;
        if (!ReadNumber(t, pos, 2, 2, s)) return std::nullopt;
        if (pos < t.size() && t[pos] == '.') {  // fractions of a second are dropped
          ++pos;
          unsigned frac = 0;
          if (!ReadNumber(t, pos, 1, 9, frac)) return std::nullopt;
        }
      }
    }
  }
  if (pos != t.size()) return std::nullopt;
  year_month_day ymd{year(int(y)), month(mo), day(d)};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return sys_days(ymd) + hours(h) + minutes(mi) + seconds(s);
}

VekDateTime CUtil::AddDays(VekDateTime value, int days_) { return value + days(days_); }

std::string CUtil::GetMiliSecondTime() {
  bool fixed;
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    fixed = g_fixed;
  }
  const std::string folder = fixed ? std::string() : CUtil::GetCurrentPath();
  long long ms = LocalNowMs();
  {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    if (!fixed && folder != g_markFolder) {
      g_markFolder = folder;
      g_markMs = ReadMark(folder);
      g_lastKeyMs = std::max(g_lastKeyMs, g_markMs);
    }
    if (ms <= g_lastKeyMs) ms = g_lastKeyMs + 1;
    g_lastKeyMs = ms;
    if (!fixed && ms >= g_markMs) {
      g_markMs = ms + kMarkStepMs;
      WriteMark(folder, g_markMs);
    }
  }
  auto tp = sys_time<milliseconds>(milliseconds(ms));
  Parts p = Split(floor<seconds>(tp));
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u%02u%02u%02u%03lld", p.y, p.mo, p.d, p.h, p.mi, p.s,
                ms % 1000);
  return buf;
}

std::string CUtil::GetDataKey(const std::string& prefix) { return prefix + GetMiliSecondTime(); }

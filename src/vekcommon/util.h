// CUtil: the suite's static services for run-time values, configuration files, folders,
// text, time, numbers, files and keys. Everything here is process-wide and thread-safe
// unless a comment says otherwise.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A date-time of the shop: local wall-clock time to the second, with no time zone.
using VekDateTime = std::chrono::sys_seconds;

class CUtil {
 public:
  // ---- Run-time values (a process-wide key/value store the host fills) ----
  // Gives "" for a key nobody has published.
  static std::string GetMemoryValue(const std::string& key);
  static void CreateMemoryMapping(const std::string& key, const std::string& value);
  // Forgets every published value (tests start from nothing).
  static void ClearMemoryValues();

  // ---- Folders ----
  // The client folder (the home folder of the shop) and the host's folder. The host sets
  // both once at start; tests set them to a temporary folder. Returned without a trailing
  // slash, so callers append "/VekDB.db" and the like. Until set, the client folder is the
  // working directory and the host folder is the client folder.
  static void SetCurrentPath(const std::string& dir);
  static void SetCurrentPathHost(const std::string& dir);
  static std::string GetCurrentPath(bool unused = false);
  static std::string GetCurrentPathHost(bool unused = false);

  // ---- Client configuration ----
  // "VekClient.ini" in the client folder. An absent file, section or key, or a damaged
  // file, gives the default. A write goes to a temporary file that is renamed over the
  // old one, so a crash never leaves half a file. Returns false when it could not write.
  static std::string GetVekClientINIVal(const std::string& section, const std::string& key,
                                        const std::string& def);
  static bool SetVekClientINIVal(const std::string& section, const std::string& key,
                                 const std::string& value);
  // The second configuration source: "VekClientEx.ini" in the client folder.
  static std::string GetVekClientINIVal2(const std::string& section, const std::string& key,
                                         const std::string& def);
  // The host's own configuration: "VekHost.ini" in the host folder.
  static std::string GetVekClientINIValHost(const std::string& section, const std::string& key,
                                            const std::string& def);

  // ---- Text ----
  // Doubles single quotes so the text can stand between quotes of a literal. Statements
  // bind their values, so this only serves texts that are shown or exported as SQL.
  static void GetSafeString(std::string& text);
  // Upper-case first letters of a name: each Chinese character gives the initial of its
  // pinyin, ASCII letters (upper-cased) and digits are kept, everything else (including
  // invalid UTF-8) is skipped. "张三" -> "ZS", "ABC公司" -> "ABCGS".
  static std::string GetFirstLetter(const std::string& name);
  // Splits on one separator character into out (cleared first); empty pieces are kept
  // ("a,,b" gives 3 pieces, "" gives none).
  static void splitString(const std::string& text, char sep, std::vector<std::string>& out);
  // Trims ASCII white space at both ends.
  static std::string Trim(const std::string& text);
  // Number of Unicode code points of a UTF-8 text.
  static size_t CharCount(const std::string& text);
  // Reduces a text to characters safe inside a file name ([A-Za-z0-9_.-], others become
  // "_", and a leading "." too), so that a name built from data cannot leave its folder.
  static std::string SafeFileName(const std::string& text);

  // ---- Time (every reading goes through VekClock, which tests fix) ----
  // mode 1: "yyyy-MM-dd HH:mm:ss"; mode 0: "yyyy-MM-dd".
  static std::string GetCurDateTimeString(int mode = 1);
  static VekDateTime Now();
  // format 0: "yyyy-MM-dd"; format 1: "yyyy-MM-dd HH:mm:ss".
  static std::string COleDateTime2CString(VekDateTime value, int format = 0);
  // Reads "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss]", "yyyyMMdd" or "yyyy/MM/dd[ ...]";
  // nothing for any other text or an impossible date.
  static std::optional<VekDateTime> CString2COleDateTime(const std::string& text, int format = 0);
  static VekDateTime AddDays(VekDateTime value, int days);

  // ---- Numbers ----
  // Decimals shown for prices and quantities: SYSCONFIG keys "PRICEDECIMAL" and
  // "COUNTDECIMAL" of the client configuration, default 2, clamped to 0..8.
  static int GetPriceDecimalDot();
  static int GetCountDecimalDot();
  // mode 0: fixed decimals ("%.*f"); mode 1: as mode 0 with trailing zeros (and a bare
  // point) removed.
  static std::string GetFormatString(double value, int decimals, int mode = 0);
  // The number printf would print with that many decimals, read back: the one rounding
  // rule used wherever an amount or quantity is stored.
  static double RoundAs(double value, int decimals);
  // Lenient number parsing as the product does it: leading number, 0 when none.
  static double ToDouble(const std::string& text);
  static long long ToInt(const std::string& text);

  // ---- Files ----
  // Writes the text as UTF-8 to a temporary file beside the target, then renames it. durable:
  // the data is on disk before the call returns (fsync); false leaves that to a later sync of
  // the file system (many files made durable at once, see the change-file outbox).
  static bool WriteUTF8DataToFile(const std::string& path, const std::string& text,
                                  bool durable = true);
  // True when the folder exists; with create, makes it (and its parents) first.
  static bool DirIsExist(const std::string& dir, bool create = true);

  // ---- Keys ----
  // "yyyyMMddHHmmssSSS" of the clock, never the same text twice in a process: a call in
  // the same millisecond as the one before takes the next number. Fixing the clock (or
  // going back to real time) starts the sequence afresh from the clock, so a test with a
  // fixed clock gets fixed+0 ms, fixed+1 ms, ...
  static std::string GetMiliSecondTime();
  // prefix + a fresh millisecond key ("_DATAKEY_20240305101500123").
  static std::string GetDataKey(const std::string& prefix);

  // The machine's first non-loopback IPv4 address, "127.0.0.1" when there is none.
  static std::string GetLocalIP();

  // ---- Devices and tills ----
  // Weight digits of a scale barcode as a quantity with three decimals ("01234" -> 1.234).
  static double GetScaleDouble(const std::string& weightDigits);
  // Reads a scale barcode by its layout (client configuration DZCCODE, default
  // "0CCCCC0WWWWWE"): the run of "C" from the first "C" (five from position 1 when absent)
  // is the product code, the run of "W" from the first "W" (five from position 7 when
  // absent) the weight. False when the code is shorter than 13 characters, too short for
  // the layout, or its weight is not digits.
  static bool DecodeScaleBarcode(const std::string& code, std::string& prodCode,
                                 double& quantity);
  // The same by a layout given (pure: reads no configuration); "" is the default layout.
  static bool DecodeScaleBarcode(const std::string& code, const std::string& layout,
                                 std::string& prodCode, double& quantity);
  // Appends one line to the shopping-mall till file "MallPos/yyyyMMdd.txt" of the client
  // folder.
  static bool WriteMallPosFile(const std::string& line);
};

// The one clock of the suite. Real time unless a test fixes it. Thread-safe.
class VekClock {
 public:
  static VekDateTime Now();
  // Milliseconds within the current second (0 while the clock is fixed).
  static int Millis();
  static void SetFixed(VekDateTime value);
  // "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd"; returns false for a text it cannot read.
  static bool SetFixed(const std::string& text);
  static void UseRealTime();
};

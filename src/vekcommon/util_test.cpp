/*
 * Checks CUtil and CSuperLog with GoogleTest, mostly as tables of cases run in a loop. The
 * UtilTest fixture gives each test a fresh temporary client folder, with its "host" subfolder as
 * the host folder. It also clears the run-time values and fixes the clock at 2024-03-05 10:15:00,
 * so dates, keys and file names come out the same on every run. TearDown goes back to real time
 * and deletes the folder. Tests declared with TEST use no folder, and those that need real time
 * switch to it themselves.
 */
#include "vekcommon/util.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "vekcommon/super_log.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps "\r\n" as written, which the till-file test compares byte for byte.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes exact bytes, including a byte-order mark, NULs or invalid UTF-8, so tests can plant files
// the library itself would not write.
void WriteRaw(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// A fresh home folder, a fixed clock and no run-time values.
class UtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vekcommon_test_XXXXXX";
    // mkdtemp fills in the X characters of tmpl in place; home_ copies the result before tmpl goes
    // out of scope.
    home_ = mkdtemp(tmpl);
    CUtil::SetCurrentPath(home_);
    CUtil::SetCurrentPathHost(home_ + "/host");
    fs::create_directories(home_ + "/host");
    CUtil::ClearMemoryValues();
    // ASSERT here aborts the test before its body runs if the fixed time cannot be set.
    ASSERT_TRUE(VekClock::SetFixed("2024-03-05 10:15:00"));
  }
  void TearDown() override {
    // Restores real time so a fixed clock never leaks into the next test. remove_all takes an
    // error code so a failed cleanup does not throw.
    VekClock::UseRealTime();
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  std::string Ini() const { return home_ + "/VekClient.ini"; }
  std::string home_;
};

// Publishing a key again replaces its value, lookups are case-sensitive, and ClearMemoryValues
// drops every key.
TEST_F(UtilTest, MemoryValuesAreEmptyUntilPublished) {
  EXPECT_EQ("", CUtil::GetMemoryValue("_ISCLIENT"));
  CUtil::CreateMemoryMapping("_ISCLIENT", "1");
  CUtil::CreateMemoryMapping("_ISCLIENT", "0");
  CUtil::CreateMemoryMapping("_CURUSERNAME", "张三");
  EXPECT_EQ("0", CUtil::GetMemoryValue("_ISCLIENT"));
  EXPECT_EQ("张三", CUtil::GetMemoryValue("_CURUSERNAME"));
  EXPECT_EQ("", CUtil::GetMemoryValue("_isclient"));  // keys are exact
  CUtil::ClearMemoryValues();
  EXPECT_EQ("", CUtil::GetMemoryValue("_CURUSERNAME"));
}

TEST_F(UtilTest, FoldersDropTrailingSlash) {
  // Both trailing slashes are dropped, and changing the client folder leaves the host folder as
  // SetUp set it.
  CUtil::SetCurrentPath(home_ + "//");
  EXPECT_EQ(home_, CUtil::GetCurrentPath(false));
  EXPECT_EQ(home_ + "/host", CUtil::GetCurrentPathHost(false));
}

// The table shows five rules. A key present with an empty value gives "", not the default. Section
// and key names match without regard to case. A leading byte-order mark is skipped. Spaces around
// a value are trimmed. One invalid UTF-8 sequence makes the whole file read as defaults.
TEST_F(UtilTest, IniGivesDefaultForAbsentFileSectionOrKey) {
  struct {
    const char* file;  // content of VekClient.ini, nullptr for no file
    const char* section;
    const char* key;
    const char* def;
    const char* want;
  } cases[] = {
      {nullptr, "SYSCONFIG", "BILLCODERULE", "D", "D"},
      {"[BILLSETTING]\nWARNNINGDAYS=3\n", "SYSCONFIG", "WARNNINGDAYS", "7", "7"},
      {"[BILLSETTING]\nWARNNINGDAYS=3\n", "BILLSETTING", "WARNNINGDAYS", "7", "3"},
      {"[BILLSETTING]\nWARNNINGDAYS=3\n", "BILLSETTING", "SALESMS", "0", "0"},
      {"[SYSCONFIG]\r\nSMSSIGN=\r\n", "SYSCONFIG", "SMSSIGN", "x", ""},  // present but empty
      {"[sysconfig]\nbillcoderule=M\n", "SYSCONFIG", "BILLCODERULE", "D", "M"},
      {"\xEF\xBB\xBF[PRINTER]\n触屏销售小票58=XP-58\n", "PRINTER", "触屏销售小票58", "", "XP-58"},
      {"[SYSCONFIG]\nCUSTNEWVIPSMS = 恭喜您 \n", "SYSCONFIG", "CUSTNEWVIPSMS", "", "恭喜您"},
      // A damaged file (not UTF-8) reads as defaults; binary junk has its own test.
      {"[SYSCONFIG]\nBILLCODERULE=\xC3\x28\n", "SYSCONFIG", "BILLCODERULE", "D", "D"},
  };
  for (auto& c : cases) {
    // Removing the file first keeps one case's file from leaking into the next; remove on a
    // missing file just returns false.
    fs::remove(Ini());
    if (c.file) WriteRaw(Ini(), c.file);
    EXPECT_EQ(c.want, CUtil::GetVekClientINIVal(c.section, c.key, c.def))
        << (c.file ? c.file : "(no file)") << " " << c.key;
  }
}

TEST_F(UtilTest, DamagedBinaryFileReadsAsDefaults) {
  std::string junk("[SYSCONFIG]\nBILLCODERULE=Y\n", 26);
  // The explicit length is needed because the literal starts with a NUL, which would otherwise end
  // it at once.
  junk += std::string("\0\xff\xfe\x01", 4);
  WriteRaw(Ini(), junk);
  EXPECT_EQ("D", CUtil::GetVekClientINIVal("SYSCONFIG", "BILLCODERULE", "D"));
  // A write replaces it with a sound file and keeps the damaged one aside.
  ASSERT_TRUE(CUtil::SetVekClientINIVal("SYSCONFIG", "SMSSIGN", "小店"));
  EXPECT_EQ("小店", CUtil::GetVekClientINIVal("SYSCONFIG", "SMSSIGN", ""));
  // The damaged file's keys are not carried into the new file, so BILLCODERULE stays at its
  // default; the old bytes survive only in ".damaged".
  EXPECT_EQ("D", CUtil::GetVekClientINIVal("SYSCONFIG", "BILLCODERULE", "D"));
  EXPECT_EQ(junk, ReadFile(Ini() + ".damaged"));
}

TEST_F(UtilTest, IniWriteKeepsOtherKeysAndLeavesNoTemporaryFile) {
  // Starts from a file with a comment line and two sections. The writer must keep both while
  // adding a key, changing one and creating a section.
  WriteRaw(Ini(), "; shop settings\n[SYSCONFIG]\nBILLCODERULE=M\n[BILLSETTING]\nWARNNINGDAYS=3\n");
  ASSERT_TRUE(CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", "张三"));
  ASSERT_TRUE(CUtil::SetVekClientINIVal("BILLSETTING", "WARNNINGDAYS", "9"));
  ASSERT_TRUE(CUtil::SetVekClientINIVal("PRINTER", "触屏销售小票58", "POS-58"));
  EXPECT_EQ("M", CUtil::GetVekClientINIVal("SYSCONFIG", "BILLCODERULE", "D"));
  EXPECT_EQ("张三", CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", ""));
  EXPECT_EQ("9", CUtil::GetVekClientINIVal("BILLSETTING", "WARNNINGDAYS", "7"));
  EXPECT_EQ("POS-58", CUtil::GetVekClientINIVal("PRINTER", "触屏销售小票58", ""));
  const std::string text = ReadFile(Ini());
  EXPECT_NE(std::string::npos, text.find("; shop settings"));
  EXPECT_NE(std::string::npos, text.find("LASTLOGINUSER=张三"));
  int files = 0;
  // The host folder is a directory and is not counted, so the ini must be the only regular file
  // left.
  for (auto& e : fs::directory_iterator(home_)) files += e.is_regular_file();
  EXPECT_EQ(1, files);  // no temporary file stays behind
}

TEST_F(UtilTest, IniValuesRoundTripLineBreaksAndSpaces) {
  // Each value holds something a plain "key=value" line would lose: line breaks, spaces the reader
  // trims, '=' and ';', or nothing at all. Each must come back unchanged.
  const std::string cases[] = {"第一行\r\n第二行\r\n第三行", "  padded  ", "a=b;c", ""};
  for (auto& v : cases) {
    ASSERT_TRUE(CUtil::SetVekClientINIVal("SYSCONFIG", "TOUCHPOSREMARK", v));
    EXPECT_EQ(v, CUtil::GetVekClientINIVal("SYSCONFIG", "TOUCHPOSREMARK", "x")) << v;
  }
}

// No value is cached between calls: a file written by another program, and its removal, are both
// seen by the next read.
TEST_F(UtilTest, IniSeesEditsMadeByOthers) {
  EXPECT_EQ("D", CUtil::GetVekClientINIVal("SYSCONFIG", "BILLCODERULE", "D"));
  WriteRaw(Ini(), "[SYSCONFIG]\nBILLCODERULE=Y\n");
  EXPECT_EQ("Y", CUtil::GetVekClientINIVal("SYSCONFIG", "BILLCODERULE", "D"));
  fs::remove(Ini());
  EXPECT_EQ("D", CUtil::GetVekClientINIVal("SYSCONFIG", "BILLCODERULE", "D"));
}

// Four threads each write and read 25 keys of the same section. The final loop checks all 100, so
// an update lost to overlapping writes would show up as a missing key.
TEST_F(UtilTest, IniWritesFromManyThreadsAreAllKept) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) {
        const std::string key = "K" + std::to_string(t) + "_" + std::to_string(i);
        CUtil::SetVekClientINIVal("SYSCONFIG", key, std::to_string(i));
        CUtil::GetVekClientINIVal("SYSCONFIG", key, "");
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(std::to_string(i),
                CUtil::GetVekClientINIVal("SYSCONFIG",
                                          "K" + std::to_string(t) + "_" + std::to_string(i), ""));
    }
  }
}

// Each source reads only its own file: a key in VekClientEx.ini or in the host's VekHost.ini is
// not seen through GetVekClientINIVal.
TEST_F(UtilTest, SecondSourceAndHostFileAreSeparate) {
  WriteRaw(home_ + "/VekClientEx.ini", "[SYSCONFIG]\nUSECUSTOMERCONFIG=1\n");
  WriteRaw(home_ + "/host/VekHost.ini", "[SYSCONFIG]\nMOBDATASHOPNAME=总店\n");
  EXPECT_EQ("1", CUtil::GetVekClientINIVal2("SYSCONFIG", "USECUSTOMERCONFIG", "0"));
  EXPECT_EQ("0", CUtil::GetVekClientINIVal("SYSCONFIG", "USECUSTOMERCONFIG", "0"));
  EXPECT_EQ("总店", CUtil::GetVekClientINIValHost("SYSCONFIG", "MOBDATASHOPNAME", ""));
  EXPECT_EQ("", CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", ""));
}

TEST_F(UtilTest, LogFollowsClientFolder) {
  // The fixture deletes and recreates the folder between tests, so this first write also proves
  // the logger reopens its sink when the old file has gone.
  CSuperLog::WriteLog("first line", 1, true);
  EXPECT_EQ(home_ + "/log/VekCustomer.log", CSuperLog::LogFilePath());
  EXPECT_NE(std::string::npos, ReadFile(home_ + "/log/VekCustomer.log").find("first line"));

  const std::string other = home_ + "/other";
  // The next write notices the new folder and opens a file there; the old file must not receive
  // the line.
  CUtil::SetCurrentPath(other);
  CSuperLog::WriteLog("CCustomerBLL::SaveCustomer:Error +disk full", 1, true);
  EXPECT_NE(std::string::npos, ReadFile(other + "/log/VekCustomer.log").find("disk full"));
  EXPECT_EQ(std::string::npos, ReadFile(home_ + "/log/VekCustomer.log").find("disk full"));

  // A folder that cannot hold a log (a file stands in the way) loses the line quietly.
  WriteRaw(home_ + "/blocked", "x");
  // "blocked" is a regular file, so the "log" folder cannot be made under it. WriteLog catches the
  // failure to open the sink and does not throw.
  CUtil::SetCurrentPath(home_ + "/blocked");
  EXPECT_NO_THROW(CSuperLog::WriteLog("nowhere", 1, true));
}

// Invalid bytes, spaces, punctuation and brackets are skipped; lower-case ASCII is upper-cased and
// digits are kept.
TEST(FirstLetter, TableOfNames) {
  struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"张三", "ZS"},         {"ABC公司", "ABCGS"},   {"abc", "ABC"},
      {"李四123", "LS123"},   {"王 五-6号", "WW6H"},  {"", ""},
      {"\xff\xfe张三", "ZS"}, {"张\xe4\xb8三", "ZS"}, {"(默认客户)", "MRKH"},
      {"A&B", "AB"},
  };
  for (auto& c : cases) EXPECT_EQ(c.want, CUtil::GetFirstLetter(c.name)) << c.name;
}

TEST_F(UtilTest, ClockTextsFollowTheFixedClock) {
  EXPECT_EQ("2024-03-05 10:15:00", CUtil::GetCurDateTimeString(1));
  EXPECT_EQ("2024-03-05", CUtil::GetCurDateTimeString(0));
  EXPECT_EQ("2024-03-05 10:15:00", CUtil::COleDateTime2CString(CUtil::Now(), 1));
  // Five days back from 2024-03-05 crosses into February of a leap year and lands on the 29th. 365
  // days forward reaches the same date a year on, since no 29 February lies between.
  EXPECT_EQ("2024-02-29", CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), -5), 0));
  EXPECT_EQ("2025-03-05", CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), 365), 0));
  EXPECT_FALSE(VekClock::SetFixed("not a date"));
  // Millis is 0 while the clock is fixed, which is why the millisecond keys below start at 000.
  EXPECT_EQ(0, VekClock::Millis());
}

// Accepted forms: seconds are optional, surrounding spaces are tolerated, one-digit parts are
// taken after '/', and a fraction of a second is dropped. An impossible date such as 2023-02-29,
// hour 24, mixed separators or trailing text is refused.
TEST(DateText, ParsesTheStoredForms) {
  struct {
    const char* text;
    const char* want;  // format 1 of the parsed value, nullptr when refused
  } cases[] = {
      {"2024-03-05", "2024-03-05 00:00:00"},
      {"2024-03-05 23:59:59", "2024-03-05 23:59:59"},
      {" 2024-03-05 08:00 ", "2024-03-05 08:00:00"},
      {"20240305", "2024-03-05 00:00:00"},
      {"2024/3/5", "2024-03-05 00:00:00"},
      {"2024/03/05 7:05:09", "2024-03-05 07:05:09"},
      {"2024-03-05 10:15:00.123", "2024-03-05 10:15:00"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"2023-02-29", nullptr},
      {"2024-13-01", nullptr},
      {"2024-03-05 24:00:00", nullptr},
      {"2024-03/05", nullptr},
      {"2024-03-05x", nullptr},
      {"", nullptr},
      {"abc", nullptr},
  };
  for (auto& c : cases) {
    auto v = CUtil::CString2COleDateTime(c.text, 0);
    if (!c.want) {
      EXPECT_FALSE(v.has_value()) << c.text;
    } else {
      // ASSERT stops the test here, so *v is never read from an empty optional.
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(c.want, CUtil::COleDateTime2CString(*v, 1)) << c.text;
    }
  }
}

TEST_F(UtilTest, MillisecondKeysCountOnWhileTheClockIsFixed) {
  // The first key is the fixed time with 000 ms; the data key takes the next number of the same
  // sequence.
  EXPECT_EQ("20240305101500000", CUtil::GetMiliSecondTime());
  EXPECT_EQ("20240305101500001", CUtil::GetMiliSecondTime());
  EXPECT_EQ("_DATAKEY_20240305101500002", CUtil::GetDataKey("_DATAKEY_"));
  // These 997 calls use 003 to 999, so the next key is 1000 ms past the fixed second and carries
  // to 10:15:01.000.
  for (int i = 0; i < 997; ++i) CUtil::GetMiliSecondTime();
  EXPECT_EQ("20240305101501000", CUtil::GetMiliSecondTime());  // carries into the seconds
  // Fixing the clock again restarts the sequence at the new time rather than continuing from the
  // old one.
  VekClock::SetFixed("2024-12-31 23:59:59");
  EXPECT_EQ("20241231235959000", CUtil::GetMiliSecondTime());
}

TEST_F(UtilTest, MillisecondKeysOfARestartedProcessFollowTheLastOnes) {
  // A burst takes keys ahead of the wall clock; a process started right after this one
  // was killed must not hand them out again.
  VekClock::UseRealTime();
  std::string last;
  for (int i = 0; i < 20000; ++i) last = CUtil::GetMiliSecondTime();
  VekClock::UseRealTime();  // forgets the sequence in memory, as a new process starts
  // The keys are 17 digits of equal width, so comparing the texts compares the times they encode.
  EXPECT_LT(last, CUtil::GetMiliSecondTime());
}

TEST(MillisecondKey, BurstOfHundredThousandNeverRepeats) {
  VekClock::UseRealTime();
  std::unordered_set<std::string> seen;
  std::string last;
  for (int i = 0; i < 100000; ++i) {
    std::string k = CUtil::GetMiliSecondTime();
    // ASSERT ends the loop at the first bad key instead of reporting thousands of failures.
    ASSERT_EQ(17u, k.size());
    ASSERT_LT(last, k);
    ASSERT_TRUE(seen.insert(k).second) << k;
    last = k;
  }
}

TEST(MillisecondKey, ThreadsNeverShareAKey) {
  VekClock::UseRealTime();
  // Each thread fills its own vector, so the test itself needs no lock. Uniqueness is checked over
  // all 80000 keys after the joins.
  std::vector<std::vector<std::string>> keys(4);
  std::vector<std::thread> threads;
  for (auto& list : keys) {
    threads.emplace_back([&list] {
      for (int i = 0; i < 20000; ++i) list.push_back(CUtil::GetMiliSecondTime());
    });
  }
  for (auto& t : threads) t.join();
  std::unordered_set<std::string> seen;
  for (auto& list : keys) {
    for (auto& k : list) ASSERT_TRUE(seen.insert(k).second) << k;
  }
}

TEST(Numbers, FormatString) {
  struct {
    double value;
    int decimals;
    int mode;
    const char* want;
  } cases[] = {
      {12.5, 2, 0, "12.50"},  {12.5, 2, 1, "12.5"},        {12.0, 2, 1, "12"},
      {0.125, 2, 0, "0.12"},  {2.675, 2, 0, "2.67"},       {1234567.891, 3, 0, "1234567.891"},
      {-0.001, 2, 0, "0.00"}, {-1.5, 0, 0, "-2"},          {-12.30, 4, 1, "-12.3"},
      {100, 0, 1, "100"},     {1.0 / 3, 6, 0, "0.333333"}, {0, 2, 1, "0"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.want, CUtil::GetFormatString(c.value, c.decimals, c.mode))
        << c.value << " " << c.decimals << " " << c.mode;
  }
  // RoundAs yields the number the text shows, not a decimal rounding of 2.675 up to 2.68.
  EXPECT_DOUBLE_EQ(2.67, CUtil::RoundAs(2.675, 2));
  EXPECT_DOUBLE_EQ(0.333333, CUtil::RoundAs(1.0 / 3, 6));
}

TEST(Numbers, LenientParsing) {
  struct {
    const char* text;
    double d;
    long long i;
  } cases[] = {
      {"12.5", 12.5, 12}, {" -3.25abc", -3.25, -3}, {"+7", 7, 7},   {"abc", 0, 0},
      {"", 0, 0},         {"1e3", 1000, 1},         {".5", 0.5, 0}, {"nan", 0, 0},
  };
  for (auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.d, CUtil::ToDouble(c.text)) << c.text;
    EXPECT_EQ(c.i, CUtil::ToInt(c.text)) << c.text;
  }
}

// Only the price key is written, so count decimals stay at the default 2 in every case. "-1" and
// "abc" give 2 because they do not start with a digit; "20" is clamped to 8.
TEST_F(UtilTest, DecimalsComeFromConfiguration) {
  struct {
    const char* price;  // nullptr: key absent
    int want;
  } cases[] = {{nullptr, 2}, {"3", 3}, {"0", 0}, {"20", 8}, {"abc", 2}, {"", 2}, {"-1", 2}};
  for (auto& c : cases) {
    fs::remove(Ini());
    if (c.price) CUtil::SetVekClientINIVal("SYSCONFIG", "PRICEDECIMAL", c.price);
    EXPECT_EQ(c.want, CUtil::GetPriceDecimalDot()) << (c.price ? c.price : "(absent)");
    EXPECT_EQ(2, CUtil::GetCountDecimalDot());
  }
}

TEST(Text, SplitTrimCountAndQuotes) {
  struct {
    const char* text;
    char sep;
    std::vector<std::string> want;
  } cases[] = {
      {"a,b,c", ',', {"a", "b", "c"}},
      {"a,,b", ',', {"a", "", "b"}},
      {",", ',', {"", ""}},
      {"", ',', {}},
      {"裸眼视力|球镜|柱镜", '|', {"裸眼视力", "球镜", "柱镜"}},
      {"abc", '|', {"abc"}},
  };
  for (auto& c : cases) {
    // Pre-filling out shows that splitString clears it before splitting.
    std::vector<std::string> out = {"stale"};
    CUtil::splitString(c.text, c.sep, out);
    EXPECT_EQ(c.want, out) << c.text;
  }
  EXPECT_EQ("a b", CUtil::Trim(" \t a b\r\n"));
  EXPECT_EQ("", CUtil::Trim(" \t"));
  EXPECT_EQ(3u, CUtil::CharCount("张三a"));
  EXPECT_EQ(0u, CUtil::CharCount(""));
  std::string q = "O'Brien''s";
  CUtil::GetSafeString(q);
  // Quotes already doubled are doubled again: one quote becomes two, and two become four.
  EXPECT_EQ("O''Brien''''s", q);
}

// "../../etc/passwd" keeps its dots but loses its slashes, and its leading dot becomes "_". Each
// Chinese character becomes one "_", not one per byte.
TEST(Text, SafeFileNameCannotLeaveItsFolder) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"XSJS20240305001", "XSJS20240305001"},
      {"A-1_b.json", "A-1_b.json"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {"..", "_."},
      {"", "_"},
      {"张三", "__"},
      {"a/b\\c", "a_b_c"},
      {".hidden", "_hidden"},
  };
  for (auto& c : cases) EXPECT_EQ(c.want, CUtil::SafeFileName(c.text)) << c.text;
}

TEST_F(UtilTest, Utf8FileIsReplacedWhole) {
  const std::string path = home_ + "/CSDataUp/sub/change.json";
  ASSERT_TRUE(CUtil::WriteUTF8DataToFile(path, "{\"CustName\":\"张三\"}"));
  // The second write replaces the whole file, and the directory count shows no temporary file is
  // left beside it.
  ASSERT_TRUE(CUtil::WriteUTF8DataToFile(path, "{}"));
  EXPECT_EQ("{}", ReadFile(path));
  EXPECT_EQ(
      1, std::distance(fs::directory_iterator(home_ + "/CSDataUp/sub"), fs::directory_iterator()));
  WriteRaw(home_ + "/afile", "x");
  // A path whose folder would lie under a regular file cannot be written.
  EXPECT_FALSE(CUtil::WriteUTF8DataToFile(home_ + "/afile/x.json", "{}"));
}

TEST_F(UtilTest, DirIsExistCreatesOnRequest) {
  const std::string dir = home_ + "/a/b/c";
  // Without create the missing folder is not made; with it, all three levels are made at once.
  EXPECT_FALSE(CUtil::DirIsExist(dir, false));
  EXPECT_TRUE(CUtil::DirIsExist(dir, true));
  EXPECT_TRUE(CUtil::DirIsExist(dir, false));
  WriteRaw(home_ + "/afile", "x");
  EXPECT_FALSE(CUtil::DirIsExist(home_ + "/afile/sub", true));
}

// Digits are thousandths, and more than five are accepted: "1234567" gives 1234.567. Any non-digit
// gives 0.
TEST(Scale, WeightDigits) {
  struct {
    const char* digits;
    double want;
  } cases[] = {{"01234", 1.234}, {"00000", 0}, {"99999", 99.999},    {"00500", 0.5},
               {"", 0},          {"12a45", 0}, {"1234567", 1234.567}};
  for (auto& c : cases) EXPECT_DOUBLE_EQ(c.want, CUtil::GetScaleDouble(c.digits)) << c.digits;
}

// With the default layout, "2123450012345" gives code "12345" from characters 1-5 and weight
// "01234" from characters 7-11, which is 1.234. The layout of only zeros has no C or W, so both
// fields fall back to those same places. The last code fails because its weight "0ABCD" is not all
// digits.
TEST_F(UtilTest, ScaleBarcodeFollowsLayout) {
  struct {
    const char* layout;  // nullptr: DZCCODE absent
    const char* code;
    bool ok;
    const char* prod;
    double qty;
  } cases[] = {
      {nullptr, "2123450012345", true, "12345", 1.234},
      {nullptr, "212345001234", false, "", 0},  // 12 characters
      {"0CCCCC0WWWWWE", "2000070005009", true, "00007", 0.5},
      {"00CCCCCCWWWWE", "2100012301505", true, "000123", 0.15},
      {"0000000000000", "2123450012345", true, "12345", 1.234},  // no marks: fixed places
      {nullptr, "21234500ABCD5", false, "", 0},
  };
  for (auto& c : cases) {
    // The file is removed per case so that one case's layout does not carry into the next; nullptr
    // leaves DZCCODE absent.
    fs::remove(Ini());
    if (c.layout) CUtil::SetVekClientINIVal("SYSCONFIG", "DZCCODE", c.layout);
    std::string prod;
    double qty = 0;
    EXPECT_EQ(c.ok, CUtil::DecodeScaleBarcode(c.code, prod, qty)) << c.code;
    if (c.ok) {
      EXPECT_EQ(c.prod, prod) << c.code;
      EXPECT_DOUBLE_EQ(c.qty, qty) << c.code;
    }
  }
}

TEST_F(UtilTest, MallPosFileOfTheDayCollectsLines) {
  // The first line already ends in "\r\n" and is written as is, while the second gets "\r\n"
  // appended. The file name comes from the fixed date.
  ASSERT_TRUE(CUtil::WriteMallPosFile("XS20240305001\t12.50\t2024-03-05 10:15:00\r\n"));
  ASSERT_TRUE(CUtil::WriteMallPosFile("XS20240305002\t3.00\t2024-03-05 10:16:00"));
  EXPECT_EQ(
      "XS20240305001\t12.50\t2024-03-05 10:15:00\r\nXS20240305002\t3.00\t2024-03-05 10:16:00\r\n",
      ReadFile(home_ + "/MallPos/20240305.txt"));
}

TEST(Network, LocalIpIsAnAddress) {
  in_addr addr{};
  EXPECT_EQ(1, inet_pton(AF_INET, CUtil::GetLocalIP().c_str(), &addr));
}

}  // namespace

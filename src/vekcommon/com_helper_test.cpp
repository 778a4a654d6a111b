/*
 * Checks the bytes CComHelper sends, how it fails, and how it maps port names. The fixture makes a
 * fresh temporary directory and a pseudo terminal for each test, and sets CUSTOMERDISPLAYPORT to
 * the terminal's slave path. Each call is then checked by reading the master side. All tests share
 * the one CComHelper instance from GetInstance, so each test relies only on the configuration
 * values it sets itself.
 */
#include "vekcommon/com_helper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

// A pseudo terminal stands in for the serial device: the library writes to its slave
// side, the test reads what arrived on the master side.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's of this buffer in place, and home_ keeps a copy before the buffer
    // goes out of scope.
    char tmpl[] = "/tmp/vekcommon_com_XXXXXX";
    home_ = mkdtemp(tmpl);
    // The current path is set before any configuration value is written, so this test's values
    // stay in home_, which TearDown removes.
    CUtil::SetCurrentPath(home_);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(0, grantpt(master_));
    ASSERT_EQ(0, unlockpt(master_));
    // The slave path names the device that the library opens and configures itself (raw 9600 8N1),
    // so no output processing changes the bytes that reach the master.
    slavePath_ = ptsname(master_);
    // Held open so the terminal is not hung up between the library's writes.
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // CASHBOXPORT is left unset here, so OpenCashBox falls back to this same terminal.
    CUtil::SetVekClientINIVal("SYSCONFIG", "CUSTOMERDISPLAYPORT", slavePath_);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  // Reads until want bytes arrived (or nothing more comes for a second).
  std::string Received(size_t want) {
    std::string got;
    char buf[256];
    pollfd p{master_, POLLIN, 0};
    while (got.size() < want && poll(&p, 1, 1000) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  std::string home_, slavePath_;
  int master_ = -1, slave_ = -1;
};

TEST_F(ComTest, DisplayAndDrawerBytesReachThePort) {
  // The full-width currency sign is not a digit, point or sign, so showData drops its bytes and
  // only 128.50 reaches the display.
  ASSERT_TRUE(CComHelper::GetInstance()->showData("总计", "￥128.50"));
  EXPECT_EQ("\x1bs2\x1bQA128.50\r", Received(12));
  ASSERT_TRUE(CComHelper::GetInstance()->showData("找零", "-1.5"));
  EXPECT_EQ("\x1bs4\x1bQA-1.5\r", Received(10));
  ASSERT_TRUE(CComHelper::GetInstance()->clearDisplay());
  EXPECT_EQ("\x0c", Received(1));
  ASSERT_TRUE(CComHelper::GetInstance()->OpenCashBox());  // CASHBOXPORT empty: display port
  // The drawer command contains a zero byte, so the expected string is built with an explicit
  // length of 5.
  EXPECT_EQ(std::string("\x1bp\x00\x19\xfa", 5), Received(5));
}

TEST_F(ComTest, PortThatCannotBeOpenedIsLoggedAndReported) {
  // A path under home_ that does not exist makes open fail, and Write logs it with the "open"
  // reason.
  CUtil::SetVekClientINIVal("SYSCONFIG", "CASHBOXPORT", home_ + "/no/such/tty");
  EXPECT_FALSE(CComHelper::GetInstance()->OpenCashBox());
  CUtil::SetVekClientINIVal("SYSCONFIG", "CUSTOMERDISPLAYPORT", home_ + "/plain-file");
  // A regular file opens fine but fails tcgetattr, which tests the "not a serial port" path of
  // Write.
  std::ofstream(home_ + "/plain-file") << "x";
  EXPECT_FALSE(CComHelper::GetInstance()->showData("单价", "1.00"));  // not a terminal
  std::ifstream in(CSuperLog::LogFilePath());
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(std::string::npos,
            log.str().find("CComHelper::Write:Error +" + home_ + "/no/such/tty"));
  // Only the file name is searched for, because this log line ends with the tcgetattr reason
  // rather than a fixed text.
  EXPECT_NE(std::string::npos, log.str().find("plain-file"));
}

TEST(ComPort, DevicePathMapsComNames) {
  struct {
    const char* port;
    const char* path;
  } cases[] = {{"COM1", "/dev/ttyS0"},
               {"com3", "/dev/ttyS2"},
               {" COM10 ", "/dev/ttyS9"},
               {"COM0", "COM0"},
               {"/dev/ttyUSB0", "/dev/ttyUSB0"},
               {"COMX", "COMX"},
               {"", ""}};
  for (auto& c : cases) EXPECT_EQ(c.path, CComHelper::DevicePath(c.port)) << c.port;
}

}  // namespace

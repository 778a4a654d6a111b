// Pole display and cash drawer over a serial port. The port is opened for each call and
// closed again: the devices are written a few times per sale, and a port left open would
// hold the device when the configuration names another one.
#include "vekcommon/com_helper.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

// Light of the display's caption row (ESC s n).
char CaptionLight(const std::string& caption) {
  if (caption == "单价") return '1';
  if (caption == "总计") return '2';
  if (caption == "收款") return '3';
  if (caption == "找零") return '4';
  return '0';  // all lights off
}

std::string DisplayPort() {
  return CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "CUSTOMERDISPLAYPORT", "COM1"));
}

}  // namespace

CComHelper* CComHelper::GetInstance() {
  static CComHelper instance;
  return &instance;
}

std::string CComHelper::DevicePath(const std::string& raw) {
  const std::string port = CUtil::Trim(raw);
  if (port.size() > 3 && (port.compare(0, 3, "COM") == 0 || port.compare(0, 3, "com") == 0) &&
      port.find_first_not_of("0123456789", 3) == std::string::npos) {
    long n = std::stol(port.substr(3));
    if (n >= 1 && n <= 256) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return port;
}

bool CComHelper::showData(const std::string& caption, const std::string& value) {
  // The display shows digits, a point and a sign; anything else would print as garbage.
  std::string shown;
  for (char c : value) {
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') shown += c;
  }
  if (shown.size() > 16) shown.resize(16);
  std::string bytes =
      "\x1b"
      "s";
  bytes += CaptionLight(caption);
  bytes +=
      "\x1b"
      "QA" +
      shown + "\r";
  return Write(DisplayPort(), bytes);
}

bool CComHelper::clearDisplay() { return Write(DisplayPort(), "\x0c"); }

bool CComHelper::OpenCashBox() {
  std::string port = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "CASHBOXPORT", ""));
  if (port.empty()) port = DisplayPort();
  return Write(port, std::string("\x1b\x70\x00\x19\xfa", 5));
}

bool CComHelper::Write(const std::string& port, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string path = DevicePath(port);
  const auto fail = [&](const char* what) {
    CSuperLog::WriteLog(
        "CComHelper::Write:Error +" + path + " " + what + ": " + std::strerror(errno), 1, true);
    return false;
  };
  if (path.empty()) {
    errno = ENOENT;
    return fail("no port");
  }
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("open");
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return fail("not a serial port");
  }
  cfmakeraw(&tio);
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return fail("set 9600 8N1");
  }
  // Blocking writes from here on; the device takes a few bytes at 9600 baud.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      errno = saved;
      return fail("write");
    }
    done += static_cast<size_t>(n);
  }
  ::tcdrain(fd);
  ::close(fd);
  return true;
}

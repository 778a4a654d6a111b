/*
 * Drives the till's pole display and cash drawer, using settings read on each call. Each device
 * has a down flag that the first failure sets, after which it is skipped for the object's life.
 * Failed logs every failure but keeps only the first notice, and TakeNotice hands it out once by
 * emptying it. A drawer port that is not a serial line gets the printer's kick bytes written
 * straight to it.
 */
#include "sales/pos_devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vekcommon/com_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// A serial line (COMn, or a terminal device): the serial helper drives it.
bool IsSerialPort(const std::string& port) {
  // A port name that maps to a different device path, such as COMn, is serial.
  const std::string path = CComHelper::DevicePath(port);
  if (path != port) return true;  // COMn
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A path that cannot be opened is left to the serial helper, which then reports the failure.
  if (fd < 0) return true;  // let the serial helper report it
  const bool tty = ::isatty(fd) != 0;
  ::close(fd);
  return tty;
}

// The ticket printer's kick command, written to its device (a character device or a pipe;
// never a regular file or a folder).
bool KickThroughPrinter(const std::string& path, std::string& why) {
  struct stat st {};
  // stat rejects regular files, folders and missing paths before anything is written.
  if (::stat(path.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    why = path + " is no printer device";
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = path + " open: " + std::strerror(errno);
    return false;
  }
  // The kick command goes out in one non-blocking write. A short write counts as a failure, and
  // errno is saved before close can change it.
  static const char kKick[] = {'\x1b', 'p', '\x00', '\x19', '\xfa'};
  const ssize_t n = ::write(fd, kKick, sizeof kKick);
  const int saved = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof kKick)) {
    why = path + " write: " + std::strerror(saved);
    return false;
  }
  return true;
}

}  // namespace

bool CPosDevices::DisplayEnabled() {
  return CUtil::GetVekClientINIVal("SYSCONFIG", "USECUSTOMERDISPLAY", "0") == "1";
}

std::string CPosDevices::DrawerPort() {
  return CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "CASHBOXPORT", ""));
}

void CPosDevices::Failed(const std::string& what) {
  CSuperLog::WriteLog("CSalePosBill:" + what, 1, true);
  // Only the first failure's notice is kept until it is taken.
  if (notice_.empty()) notice_ = what + "，请检查设备设置（本次不再使用）。";
}

bool CPosDevices::Show(const std::string& caption, double amount) {
  if (displayDown_ || !DisplayEnabled()) return false;
  if (CComHelper::GetInstance()->showData(caption, CUtil::GetFormatString(amount, 2))) return true;
  // Setting the flag makes every later Show return false without touching the port.
  displayDown_ = true;
  Failed("客显连接失败[" +
         CUtil::GetVekClientINIVal("SYSCONFIG", "CUSTOMERDISPLAYPORT", "COM1") + "]");
  return false;
}

bool CPosDevices::OpenDrawer() {
  const std::string port = DrawerPort();
  if (drawerDown_ || port.empty()) return false;
  std::string why;
  const bool ok = IsSerialPort(port) ? CComHelper::GetInstance()->OpenCashBox()
                                     : KickThroughPrinter(port, why);
  if (ok) return true;
  if (!why.empty()) CSuperLog::WriteLog("CSalePosBill:OpenDrawer:Error +" + why, 1, true);
  drawerDown_ = true;
  Failed("钱箱打开失败[" + port + "]");
  return false;
}

// Swapping empties the stored notice, so each notice is shown only once.
std::string CPosDevices::TakeNotice() {
  std::string n;
  n.swap(notice_);
  return n;
}

}  // namespace CCustomerBLL

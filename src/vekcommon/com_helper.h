// CComHelper: the customer pole display and the cash drawer on a serial port (termios,
// 9600 8N1). The port comes from the client configuration (CUSTOMERDISPLAYPORT, default
// "COM1", which maps to /dev/ttyS0; a path beginning with "/" is used as it is).
// A port that cannot be opened is logged and the call returns false; nothing throws.
#pragma once

#include <mutex>
#include <string>

class CComHelper {
 public:
  static CComHelper* GetInstance();
  // Shows a caption ("单价", "总计", "收款", "找零" light the display's caption row) and a
  // value (its digits, point and sign) on the pole display: ESC s n, ESC Q A value CR.
  bool showData(const std::string& caption, const std::string& value);
  bool clearDisplay();  // CLR (0x0C)
  // Sends the drawer pulse (ESC p 0 25 250) through the port of CASHBOXPORT, or of the
  // display when that key is empty.
  bool OpenCashBox();
  // Maps "COMn" to /dev/ttyS(n-1); other texts are kept.
  static std::string DevicePath(const std::string& port);

 private:
  bool Write(const std::string& port, const std::string& bytes);
  std::mutex mutex_;
};

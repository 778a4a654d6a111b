// The till's devices: the customer pole display and the cash drawer.
//
// Pole display (SYSCONFIG USECUSTOMERDISPLAY "1", port CUSTOMERDISPLAYPORT, default "COM1",
// which is /dev/ttyS0; a Linux device path such as /dev/ttyUSB0 is used as it is): "单价" after
// each line, "总计" when the customer is to pay, "找零" after the checkout, through the serial
// helper (vekcommon/com_helper.h).
//
// Cash drawer (SYSCONFIG CASHBOXPORT; empty: no drawer): opened after a checkout that took
// cash. A serial port ("COMn" or a terminal device) gets the drawer pulse through the serial
// helper; any other device path is the ticket printer's device (for example /dev/usb/lp0),
// which gets the printer's kick command (ESC p 0 25 250) written to it.
//
// A device that is unplugged or a port that does not exist never holds up the till: the first
// failure is logged and reported once (Notice), and the device is left alone for the rest of
// the window's life. User-interface thread.
#pragma once

#include <string>

namespace CCustomerBLL {

class CPosDevices {
 public:
  // Shows a caption ("单价", "总计", "找零") and an amount; nothing when the display is off or
  // has failed. True when shown.
  bool Show(const std::string& caption, double amount);
  // Opens the drawer; nothing when none is configured or it has failed. True when opened.
  bool OpenDrawer();
  // The text to show once after a device failed ("" when there is none, or it was taken).
  std::string TakeNotice();

  static bool DisplayEnabled();
  static std::string DrawerPort();

 private:
  void Failed(const std::string& what);
  bool displayDown_ = false;
  bool drawerDown_ = false;
  std::string notice_;
};

}  // namespace CCustomerBLL

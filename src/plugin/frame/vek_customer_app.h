// CVekCustomerApp: the plug-in's application object (one global instance, theApp).
//
// Start-up opens the shop database (in the host folder for a local client, _ISLOCCLIENT
// "1", else in the client folder) and the print database (always the client folder),
// connects the change-file notice to the suite's main window, and loads the optional
// payment-collection library when the shop setting WXPAY is "1". It runs once, on the
// first call of an export, because the host publishes its run-time values before that.
// Shut-down closes both databases and frees the payment library.
//
// The object keeps one pointer per function-window kind to the newest window of that
// kind. The pointers are guarded: a window the host destroyed reads as null, so a
// release never touches a dead window. User-interface thread only.
#pragma once

#include <QPointer>
#include <map>
#include <memory>
#include <string>

#include "frame/plugin_item.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/module_state.h"

class CPluginDlg;
class QTimer;

class CVekCustomerApp {
 public:
  CVekCustomerApp();
  ~CVekCustomerApp();

  bool InitInstance();
  int ExitInstance();
  // Runs InitInstance once.
  void EnsureStarted();
  bool IsStarted() const { return started_; }

  // The dispatch of LoadPluginItem: the created window's CPluginItem, or null.
  CPluginItem* LoadItem(CPluginHost* host, const std::string& funcCode);
  // Destroys the newest window registered for the code (the empty code is not
  // recognised; "FKHXSD03" follows the POS rule) and forgets it.
  void ReleasePluginItem(const std::string& funcCode);
  // The newest living window registered for the code, or null.
  CPluginDlg* RegisteredWindow(const std::string& funcCode) const;
  // DllPreTranslateMessage: offers the message to the function windows from the focused
  // one outwards; non-zero when one handled it.
  BOOL PreTranslateMessage(MSG* msg);

  HMODULE PayLibrary() const { return payLib_; }
  // The payment-collection library's file name, looked for in the process's current
  // folder.
  static const char* PayLibraryName() { return "libVekPay.so"; }

 private:
  void CloseAll();
  std::string SlotOf(const std::string& funcCode, bool allowEmpty) const;
  std::map<std::string, QPointer<CPluginDlg>> windows_;
  std::string m_strText;
  HMODULE payLib_ = nullptr;
  bool started_ = false;
  // Makes written change files durable and retries the ones that could not be written.
  std::unique_ptr<QTimer> outboxTimer_;
  int outboxWaiting_ = 0;
  void TendOutbox();
};

CVekCustomerApp& AfxGetCustomerApp();
extern AFX_MODULE_STATE g_vekCustomerModuleState;

// The plug-in's two exports, with C linkage so the host finds them by name.
#include "frame/plugin_exports.h"

#include <SQLiteCpp/Database.h>

#include <exception>
#include <sstream>
#include <string>

#include "frame/vek_customer_app.h"
#include "ledger/self_check.h"
#include "platform/module_state.h"

extern "C" CPluginItem* LoadPluginItem(CPluginHost* host, const char* funcCode) {
  // Each export switches to the plug-in's module state for the call and starts the application
  // lazily, so either export may be the first one the host calls.
  AFX_MANAGE_STATE(&g_vekCustomerModuleState);
  CVekCustomerApp& app = AfxGetCustomerApp();
  app.EnsureStarted();
  // A null function code is passed on as the empty code.
  return app.LoadItem(host, funcCode ? funcCode : "");
}

extern "C" BOOL DllPreTranslateMessage(MSG* msg) {
  AFX_MANAGE_STATE(&g_vekCustomerModuleState);
  CVekCustomerApp& app = AfxGetCustomerApp();
  app.EnsureStarted();
  return app.PreTranslateMessage(msg);
}

// Works without the application or its windows: it opens its own read-only connection and waits up
// to five seconds when the database is busy.
extern "C" int VekCheckLedgers(const char* dbPath, void (*print)(const char*, void*), void* ctx) {
  auto say = [&](const std::string& line) {
    if (print) print(line.c_str(), ctx);
  };
  try {
    SQLite::Database db(dbPath ? dbPath : "", SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    const CCustomerBLL::LedgerCheckReport report = CCustomerBLL::CheckLedgers(db);
    std::istringstream text(CCustomerBLL::LedgerCheckText(report));
    // The report text is split on newlines, so print receives each line without its newline; with
    // a null print the text is dropped but the result code still holds.
    for (std::string line; std::getline(text, line);) say(line);
    return report.differences.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    say(std::string("账目自检失败：") + e.what());
    // Any exception, from opening the database or from the check itself, ends up here and yields
    // 3.
    return 3;
  }
}

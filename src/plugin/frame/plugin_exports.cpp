// The plug-in's two exports, with C linkage so the host finds them by name.
#include "frame/plugin_exports.h"

#include "frame/vek_customer_app.h"
#include "platform/module_state.h"

extern "C" CPluginItem* LoadPluginItem(CPluginHost* host, const char* funcCode) {
  AFX_MANAGE_STATE(&g_vekCustomerModuleState);
  CVekCustomerApp& app = AfxGetCustomerApp();
  app.EnsureStarted();
  return app.LoadItem(host, funcCode ? funcCode : "");
}

extern "C" BOOL DllPreTranslateMessage(MSG* msg) {
  AFX_MANAGE_STATE(&g_vekCustomerModuleState);
  CVekCustomerApp& app = AfxGetCustomerApp();
  app.EnsureStarted();
  return app.PreTranslateMessage(msg);
}

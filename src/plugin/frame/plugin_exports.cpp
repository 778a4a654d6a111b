// The plug-in's two exports, with C linkage so the host finds them by name.
#include "platform/module_state.h"
#include "plugin/frame/plugin_exports.h"
#include "plugin/frame/vek_customer_app.h"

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

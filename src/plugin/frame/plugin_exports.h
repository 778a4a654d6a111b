// The plug-in's exports (C linkage, looked up by name with dlsym):
//   LoadPluginItem(host, funcCode): the window of a function code (UTF-8; null counts as
//     the empty code), created as a modeless child of host->m_hPluginMainWnd; null for an
//     unknown code, for "FHYKK" (run modally) and when the host has no main window.
//   DllPreTranslateMessage(msg): non-zero when a function window handled the message.
#pragma once

#include "frame/plugin_item.h"
#include "platform/message.h"

extern "C" {
CPluginItem* LoadPluginItem(CPluginHost* host, const char* funcCode);
BOOL DllPreTranslateMessage(MSG* msg);
using LoadPluginItemFn = CPluginItem* (*)(CPluginHost*, const char*);
using DllPreTranslateMessageFn = BOOL (*)(MSG*);
}

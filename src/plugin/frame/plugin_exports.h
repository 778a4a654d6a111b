// The plug-in's exports (C linkage, looked up by name with dlsym):
//   LoadPluginItem(host, funcCode): the window of a function code (UTF-8; null counts as
//     the empty code), created as a modeless child of host->m_hPluginMainWnd; null for an
//     unknown code, for "FHYKK" (run modally) and when the host has no main window.
//   DllPreTranslateMessage(msg): non-zero when a function window handled the message.
//   VekCheckLedgers(dbPath, print, ctx): the ledger self-check of the shop database at dbPath
//     (opened read-only, without starting the plug-in's windows); each line of its text goes
//     to print. 0 when every figure agrees with its ledger, 1 when some differ, 3 when the
//     database could not be read.
#pragma once

#include "frame/plugin_item.h"
#include "platform/message.h"

extern "C" {
CPluginItem* LoadPluginItem(CPluginHost* host, const char* funcCode);
BOOL DllPreTranslateMessage(MSG* msg);
int VekCheckLedgers(const char* dbPath, void (*print)(const char* line, void* ctx), void* ctx);
using LoadPluginItemFn = CPluginItem* (*)(CPluginHost*, const char*);
using DllPreTranslateMessageFn = BOOL (*)(MSG*);
using VekCheckLedgersFn = int (*)(const char*, void (*)(const char*, void*), void*);
}

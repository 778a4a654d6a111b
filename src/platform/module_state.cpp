/*
 * Keeps the current module state per thread, with null meaning the process's own; each scope
 * restores the state it replaced.
 */
#include "platform/module_state.h"

namespace {
AFX_MODULE_STATE g_processState{"process"};
thread_local AFX_MODULE_STATE* g_current = nullptr;
}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() { return g_current ? g_current : &g_processState; }

CModuleStateScope::CModuleStateScope(AFX_MODULE_STATE* state) : previous_(g_current) {
  g_current = state;
}

CModuleStateScope::~CModuleStateScope() { g_current = previous_; }

// Module-state scope: which module's resources and state are current on this thread.
// Each export of a loaded module enters its own state for the duration of the call
// (AFX_MANAGE_STATE), and the previous state comes back when the scope ends.
#pragma once

struct AFX_MODULE_STATE {
  const char* name;
};

// The state current on this thread (the process's own when no module entered one).
AFX_MODULE_STATE* AfxGetModuleState();

class CModuleStateScope {
 public:
  explicit CModuleStateScope(AFX_MODULE_STATE* state);
  ~CModuleStateScope();
  CModuleStateScope(const CModuleStateScope&) = delete;
  CModuleStateScope& operator=(const CModuleStateScope&) = delete;

 private:
  AFX_MODULE_STATE* previous_;
};

#define AFX_MANAGE_STATE(state) CModuleStateScope vekModuleStateScope_(state)

// CFuncPlaceholderDlg: the window of a function whose window class is not built yet. It
// shows the function's title and "该功能正在建设中", and answers no command.
#pragma once

#include "frame/plugin_dlg.h"

class CFuncPlaceholderDlg : public CPluginDlg {
 public:
  CFuncPlaceholderDlg(int resourceId, const std::string& title);

 protected:
  bool OnInitDialog() override;
};

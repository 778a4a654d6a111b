// What the frame's tests share: the application object, a host context that records
// the commands it gets, and its plug-in main window.
#pragma once

#include <QApplication>
#include <QWidget>
#include <string>
#include <vector>

#include "frame/plugin_item.h"

QApplication& FrameTestApp();

struct HostCall {
  int cmd;
  std::string funcCode;
  std::string text;
  int value1;
  std::string value2;
  std::string value1Text;  // value1 when it was a text (a customer code, for example)
};

// Makes sure the application object exists before any widget member is built.
struct FrameAppFirst {
  FrameAppFirst() { FrameTestApp(); }
};

class RecordingHost : private FrameAppFirst, public CPluginHost {
 public:
  RecordingHost() {
    main.resize(900, 600);
    m_hPluginMainWnd = HwndFromWidget(&main);
    m_nHostValue = 77;
  }
  int OnCommand(int nCmd, const VekCmdArg& funcCode, const VekCmdArg& text, const VekCmdArg& value1,
                const VekCmdArg& value2) override {
    calls.push_back({nCmd, funcCode.Text(), text.Text(), value1.Value(), value2.Text(),
                     value1.Text()});
    return 0;
  }
  QWidget main;
  std::vector<HostCall> calls;
};

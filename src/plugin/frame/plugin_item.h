// The interfaces between the host and the plug-in's function windows.
//
// CPluginHost is the host's context object: the host derives from it and passes it to
// LoadPluginItem; the plug-in only reads it and calls its command entry. CPluginItem is
// the second base of every function window; the host holds the CPluginItem part and
// reaches the widget through m_hWnd.
//
// Command arguments are VekCmdArg: a text, a 32-bit value or nothing, as the sender
// passes them. Conventions of the commands a window receives (host to window):
//   101  p2 = the delivered text or sub-command ("Modify", "SetSSTab", "cust"),
//        p3 = a record identifier, p4 = a tab caption
//   105  refresh; 110 rebuild the start page's tiles; 117 reload the product pick list
// and of the commands a window issues (window to host): see CPluginHost::OnCommand.
// Header only, so the host can include it without linking the plug-in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

class VekCmdArg {
 public:
  VekCmdArg() = default;
  VekCmdArg(int value) : kind_(Kind::kValue), value_(value) {}
  VekCmdArg(const char* text) : kind_(text ? Kind::kText : Kind::kNone), text_(text ? text : "") {}
  VekCmdArg(const std::string& text) : kind_(Kind::kText), text_(text) {}
  bool IsNone() const { return kind_ == Kind::kNone; }
  bool IsText() const { return kind_ == Kind::kText; }
  bool IsValue() const { return kind_ == Kind::kValue; }
  // "" unless a text was passed.
  const std::string& Text() const { return text_; }
  // 0 unless a value was passed.
  int Value() const { return value_; }

 private:
  enum class Kind { kNone, kText, kValue };
  Kind kind_ = Kind::kNone;
  std::string text_;
  int value_ = 0;
};

// The question a window asks the host about one of its commands (the command's number as the
// function-code text), and the host's "no" (any other answer, 0 included, is yes).
inline constexpr int kHostAsksAnswers = 199;
inline constexpr int kHostDoesNotAnswer = 2;

class CPluginHost {
 public:
  virtual ~CPluginHost() = default;
  // The host's command entry (window to host): command number, function code (text or
  // none), a text or none, two values.
  //   100 open funcCode (text: a second code)      101 forward text/v1/v2 to funcCode's window
  //   105 refresh the windows of funcCode (none: all)
  //   106 six-digit code   107 further functions at the point v1 (x low, y high 16 bits)
  //   111-126 reports, prints, exports
  // The plug-in relies on no result.
  virtual int OnCommand(int nCmd, const VekCmdArg& funcCode, const VekCmdArg& text = {},
                        const VekCmdArg& value1 = {}, const VekCmdArg& value2 = {}) = 0;

  HWND m_hPluginMainWnd = nullptr;  // parent of every window the plug-in creates
  std::string m_strText;            // copied by the plug-in, not used
  std::int32_t m_nReserved1 = 0;
  std::int32_t m_nReserved2 = 0;
  std::int32_t m_nHostValue = 0;    // copied into each created window's m_nHostValue
};

class CPluginItem {
 public:
  virtual ~CPluginItem() = default;
  // Host to window; returns 0. Unknown commands are ignored.
  virtual int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                        const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) = 0;

  CPluginHost* m_pHost = nullptr;
  HWND m_hWnd = nullptr;
  std::int32_t m_nReserved = 0;
  std::string m_strFuncCode;
  std::string m_strText2;
  std::int32_t m_nHostValue = 0;
};

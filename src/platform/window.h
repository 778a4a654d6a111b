// Window handles and posted messages of the platform stand-in, on Qt widgets.
//
// A handle (HWND) names a QWidget without owning it: WidgetFromHwnd gives null once the
// widget is gone, so a stale handle is harmless. PostMessage may be called from any
// thread; the message is delivered later on the user-interface thread as a
// VekMessageEvent sent to the widget (the receiver overrides QWidget::event()).
#pragma once

#include <QEvent>

#include <cstdint>

class QWidget;

struct HWND__;
using HWND = HWND__*;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using BOOL = int;

constexpr UINT WM_USER = 0x0400;

// The handle of a widget, made on first request and stable for the widget's life.
// Null for a null widget. User-interface thread only.
HWND HwndFromWidget(QWidget* widget);
// The widget of a handle; null for an unknown handle or a destroyed widget.
QWidget* WidgetFromHwnd(HWND hwnd);
// True while the handle names a living widget.
bool IsWindow(HWND hwnd);

// Queues the message for the window. False when there is no application object or the
// handle is null. A window destroyed before delivery silently drops it.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The event by which a posted message arrives.
class VekMessageEvent : public QEvent {
 public:
  VekMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);
  static QEvent::Type EventType();
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The suite's main window (the host publishes it; the plug-in posts its notices there).
void SetVekMainDlgHwnd(HWND hwnd);
HWND GetVekMainDlgHwnd();

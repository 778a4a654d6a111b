// The message record that the host hands to DllPreTranslateMessage, filled from Qt key
// events, with the key codes the windows test.
#pragma once

#include "platform/window.h"

class QKeyEvent;

constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;  // VK_F1 + n - 1 is Fn, up to F12
constexpr int VK_F12 = 0x7B;

struct MSG {
  HWND hwnd = nullptr;    // the window that has the focus
  UINT message = 0;       // WM_KEYDOWN, WM_KEYUP, ...
  WPARAM wParam = 0;      // virtual key code (for WM_CHAR the character)
  LPARAM lParam = 0;      // bit 29: Alt held; bit 30: auto-repeat
  unsigned long time = 0;
  int modifiers = 0;      // Qt::KeyboardModifiers of the event
};

// Virtual key code of a Qt key; 0 for keys without one. Letters and digits map to their
// upper-case ASCII code, as on the platform.
int VirtualKeyFromQt(int qtKey);

// Fills msg from a key press or release aimed at target. False for other events.
bool MsgFromKeyEvent(const QKeyEvent& event, QWidget* target, MSG& msg);

// Whether a modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) is held now.
bool IsKeyDown(int vk);

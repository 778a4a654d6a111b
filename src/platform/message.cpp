/*
 * Turns Qt key events into MSG records that carry platform virtual key codes, and reports modifier
 * state for IsKeyDown. VirtualKeyFromQt does the code mapping that MsgFromKeyEvent puts in wParam.
 */
#include "platform/message.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

int VirtualKeyFromQt(int key) {
  // Qt's digit and letter codes run in the same order as the virtual codes, so an offset maps
  // them: Key_7 gives '7'.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  // Key_F5 is four past Key_F1, giving VK_F1 + 4 = 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // These map to the keypad codes whether or not the key came from the keypad.
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return 0;
  }
}

bool MsgFromKeyEvent(const QKeyEvent& event, QWidget* target, MSG& msg) {
  const bool press = event.type() == QEvent::KeyPress;
  if (!press && event.type() != QEvent::KeyRelease) return false;
  const bool alt = event.modifiers() & Qt::AltModifier;
  msg.hwnd = HwndFromWidget(target);
  // Any Alt modifier picks the SYS form of a press or release.
  msg.message = alt ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
  msg.wParam = static_cast<WPARAM>(VirtualKeyFromQt(event.key()));
  // Alt+7 held down and repeating gives WM_SYSKEYDOWN, wParam '7' and lParam (1<<29)|(1<<30).
  msg.lParam = (alt ? (1L << 29) : 0) | (event.isAutoRepeat() ? (1L << 30) : 0);
  msg.time = static_cast<unsigned long>(event.timestamp());
  msg.modifiers = static_cast<int>(event.modifiers());
  return true;
}

bool IsKeyDown(int vk) {
  // Reads the keyboard now, not from any event; only the three modifier keys are known, so any
  // other code answers false.
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  switch (vk) {
    case VK_SHIFT: return m & Qt::ShiftModifier;
    case VK_CONTROL: return m & Qt::ControlModifier;
    case VK_MENU: return m & Qt::AltModifier;
    default: return false;
  }
}

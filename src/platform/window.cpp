/*
 * Gives each QWidget an integer handle typed as HWND, resolves a handle back to its widget, and
 * delivers posted messages to the widget behind a handle. A handle is stored in two places: in a
 * process-wide table guarded by a mutex, and as a property on the widget. The table holds
 * QPointer, so a destroyed widget resolves to null. PostMessage queues a lambda on the application
 * object that looks the handle up and sends a VekMessageEvent. The main window's handle is kept
 * apart in an atomic.
 */
#include "platform/window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <map>
#include <mutex>

namespace {

// Property on the widget that remembers its handle, so later requests return the same value
// without touching the table.
const char* kHandleProperty = "vekHwnd";

struct HandleTable {
  std::mutex mutex;
  std::map<std::uintptr_t, QPointer<QWidget>> widgets;
  // Handles start at 0x10 and grow by 0x10, so none is null and none is handed out twice within
  // the process.
  std::uintptr_t next = 0x10;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

std::atomic<HWND> g_mainWnd{nullptr};

}  // namespace

HWND HwndFromWidget(QWidget* widget) {
  if (!widget) return nullptr;
  QVariant known = widget->property(kHandleProperty);
  if (known.isValid()) return reinterpret_cast<HWND>(known.value<qulonglong>());
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Forget handles of widgets that are gone, so the table does not grow for ever.
  for (auto it = t.widgets.begin(); it != t.widgets.end();) {
    // Pruning runs each time a new handle is made and walks the whole table.
    it = it->second.isNull() ? t.widgets.erase(it) : std::next(it);
  }
  std::uintptr_t id = t.next;
  t.next += 0x10;
  t.widgets[id] = widget;
  widget->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(id));
  return reinterpret_cast<HWND>(id);
}

QWidget* WidgetFromHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.widgets.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == t.widgets.end() ? nullptr : it->second.data();
}

bool IsWindow(HWND hwnd) { return WidgetFromHwnd(hwnd) != nullptr; }

VekMessageEvent::VekMessageEvent(UINT msg, WPARAM w, LPARAM l)
    : QEvent(EventType()), message(msg), wParam(w), lParam(l) {}

QEvent::Type VekMessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !hwnd) return false;
  // The handle is resolved on the user-interface thread, where widgets live and die.
  QMetaObject::invokeMethod(
      app,
      [hwnd, message, wParam, lParam] {
        if (QWidget* w = WidgetFromHwnd(hwnd)) {
          VekMessageEvent ev(message, wParam, lParam);
          // sendEvent delivers at once, which is why the event may live on the stack.
          QCoreApplication::sendEvent(w, &ev);
        }
      },
      Qt::QueuedConnection);
  return true;
}

void SetVekMainDlgHwnd(HWND hwnd) { g_mainWnd.store(hwnd); }
HWND GetVekMainDlgHwnd() { return g_mainWnd.load(); }

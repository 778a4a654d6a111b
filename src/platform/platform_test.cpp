/*
 * Tests the platform layer with gtest: window handles, messages posted across threads, key
 * messages built from Qt events, module-state scopes and library loading. Tests that touch widgets
 * first call App(), which builds one QApplication for the whole run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/library.h"
#include "platform/message.h"
#include "platform/module_state.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace {

QApplication& App() {
  // argc and argv are static because QApplication keeps referring to them; the application is
  // never deleted, so it lasts until exit.
  static int argc = 1;
  static char name[] = "platform_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Records the posted messages it receives.
class Receiver : public QWidget {
 public:
  std::vector<UINT> got;
  bool event(QEvent* e) override {
    if (e->type() == VekMessageEvent::EventType()) {
      auto* m = static_cast<VekMessageEvent*>(e);
      // message, wParam and lParam are summed into one number per message, so each arrival can be
      // checked with one comparison.
      got.push_back(m->message + static_cast<UINT>(m->wParam) + static_cast<UINT>(m->lParam));
      return true;
    }
    return QWidget::event(e);
  }
};

// Processes events until done answers true or 5 s pass; callers assert afterwards, so a timeout
// shows up as a failure there.
void Pump(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

TEST(WindowHandle, StableWhileAliveAndNullAfterDestruction) {
  App();
  auto* w = new QWidget;
  HWND h = HwndFromWidget(w);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h, HwndFromWidget(w));
  EXPECT_EQ(WidgetFromHwnd(h), w);
  auto* other = new QWidget;
  EXPECT_NE(HwndFromWidget(other), h);
  delete w;
  EXPECT_EQ(WidgetFromHwnd(h), nullptr);
  // After the widget is deleted, its handle maps to null and no longer counts as a window.
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(HwndFromWidget(nullptr), nullptr);
  delete other;
}

TEST(PostMessage, DeliversFromWorkerThreadsInOrderAndDropsForDeadWindows) {
  App();
  Receiver r;
  HWND h = HwndFromWidget(&r);
  std::atomic<int> posted{0};
  AfxBeginThread(
      [](void* p) -> unsigned {
        auto* args = static_cast<std::pair<HWND, std::atomic<int>*>*>(p);
        // lParam values 0x3F5, 0x3F6 and 0x3F7 make each sum distinct, so the first and third
        // entries prove the order.
        for (int i = 0; i < 3; ++i) PostMessage(args->first, 0x13A9, 1, 0x3F5 + i);
        args->second->store(1);
        return 0;
      },
      new std::pair<HWND, std::atomic<int>*>(h, &posted));  // leaked on purpose: 16 bytes
  // Waits for the worker's last touch of this test's locals too, not only for its messages.
  Pump([&] { return r.got.size() == 3 && posted.load() == 1; });
  ASSERT_EQ(r.got.size(), 3u);
  EXPECT_EQ(r.got[0], 0x13A9u + 1 + 0x3F5);
  EXPECT_EQ(r.got[2], 0x13A9u + 1 + 0x3F5 + 2);

  auto* gone = new Receiver;
  HWND g = HwndFromWidget(gone);
  // Posting to a live window succeeds; deleting it before the event loop runs must drop the queued
  // message.
  EXPECT_TRUE(PostMessage(g, 1, 0, 0));
  delete gone;
  QCoreApplication::processEvents();  // must not touch the dead window
  EXPECT_FALSE(PostMessage(nullptr, 1, 0, 0));
}

TEST(KeyMessage, FilledFromQtKeyEvents) {
  App();
  QLineEdit edit;
  struct {
    int qt;
    Qt::KeyboardModifiers mods;
    UINT message;
    int vk;
  } cases[] = {
      {Qt::Key_F5, Qt::NoModifier, WM_KEYDOWN, 0x74},
      {Qt::Key_Return, Qt::NoModifier, WM_KEYDOWN, VK_RETURN},
      {Qt::Key_Escape, Qt::NoModifier, WM_KEYDOWN, VK_ESCAPE},
      {Qt::Key_A, Qt::ControlModifier, WM_KEYDOWN, 'A'},
      {Qt::Key_7, Qt::AltModifier, WM_SYSKEYDOWN, '7'},
      {Qt::Key_Delete, Qt::NoModifier, WM_KEYDOWN, VK_DELETE},
  };
  for (auto& c : cases) {
    // Each case builds a press; only Alt+7 turns into WM_SYSKEYDOWN, and F5 checks the
    // function-key offset, 0x74.
    QKeyEvent ev(QEvent::KeyPress, c.qt, c.mods);
    MSG msg;
    ASSERT_TRUE(MsgFromKeyEvent(ev, &edit, msg));
    EXPECT_EQ(msg.message, c.message) << c.qt;
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.vk)) << c.qt;
    EXPECT_EQ(msg.hwnd, HwndFromWidget(&edit));
  }
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
  MSG msg;
  ASSERT_TRUE(MsgFromKeyEvent(up, &edit, msg));
  EXPECT_EQ(msg.message, WM_KEYUP);
}

TEST(ModuleState, ScopesNestAndRestore) {
  AFX_MODULE_STATE a{"a"}, b{"b"};
  // Outside any scope this is the process's own state, which the scopes must bring back.
  AFX_MODULE_STATE* process = AfxGetModuleState();
  {
    AFX_MANAGE_STATE(&a);
    EXPECT_EQ(AfxGetModuleState(), &a);
    {
      CModuleStateScope inner(&b);
      EXPECT_EQ(AfxGetModuleState(), &b);
    }
    EXPECT_EQ(AfxGetModuleState(), &a);
  }
  EXPECT_EQ(AfxGetModuleState(), process);
}

TEST(Library, LoadsSymbolsAndReportsFailures) {
  HMODULE none = LoadLibrary("/nonexistent/libNothing.so");
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(LibraryError().empty());
  EXPECT_FALSE(FreeLibrary(nullptr));

  // libc is already in the process, so loading it by its soname succeeds and FreeLibrary only
  // drops the extra reference.
  HMODULE libc = LoadLibrary("libc.so.6");
  ASSERT_NE(libc, nullptr) << LibraryError();
  EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
  EXPECT_EQ(GetProcAddress(libc, "no_such_symbol_here"), nullptr);
  EXPECT_TRUE(FreeLibrary(libc));
}

}  // namespace

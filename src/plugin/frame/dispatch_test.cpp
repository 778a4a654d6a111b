/*
 * Tests the plugin entry points against a recording host. It covers the function table's order and
 * fields, window creation by LoadPluginItem for each code, and release. It also covers the till's
 * class choice by edition and setting, modal functions, a missing host window, forwarding of
 * commands and keys, start-up databases and change-file notices. FrameTestApp supplies the one
 * QApplication that every frame test in the process shares. Each fixture test starts from a fresh
 * test home and ends with ExitInstance.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <filesystem>
#include <memory>

#include "data/settings.h"
#include "frame/frame_test_support.h"
#include "frame/func_table.h"
#include "frame/placeholder_dlg.h"
#include "frame/plugin_exports.h"
#include "frame/vek_customer_app.h"
#include "sync/change_files.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"
#include "vekcontrol/scripted_interaction.h"

// Created once per process and never deleted. argc and argv are static because QApplication keeps
// referring to them for its whole lifetime.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "frame_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

// A window class as an area registers one: answers 101 and takes F5 first.
class CDelegateBillDlg : public CPluginDlg {
 public:
  // Stores the mode it is built with. 2016 is its resource ID.
  explicit CDelegateBillDlg(int mode) : CPluginDlg(2016, "代销单"), mode_(mode) {}
  int OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                const VekCmdArg&) override {
    // Records each command as "cmd:text", so a test can check both the order and the payload of
    // what arrived.
    got.push_back(std::to_string(nCmd) + ":" + p2.Text());
    return 0;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Returns nonzero only for a key-down whose wParam is VK_F1 + 4. DllPreTranslateMessage
    // therefore reports 1 for that key and 0 for VK_F1.
    return msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_F1 + 4);
  }
  std::vector<std::string> got;
  int mode_;
  QLineEdit* edit = nullptr;

 protected:
  bool OnInitDialog() override {
    // Gives the test a child control whose handle stands for the focused control inside the
    // window.
    edit = new QLineEdit(this);
    return true;
  }
};
// Makes loading FDXD01 build this window, as RegisteredClassReceivesCommandsAndKeysFirst expects.
VEK_REGISTER_FUNC_WINDOW(CDelegateBillDlg);

class FrameDispatch : public VekTestHome {
 protected:
  void SetUp() override {
    FrameTestApp();
    VekTestHome::SetUp();
  }
  void TearDown() override {
    AfxGetCustomerApp().ExitInstance();
    VekTestHome::TearDown();
  }
  CPluginItem* Load(const std::string& code) { return LoadPluginItem(&host_, code.c_str()); }
  static CPluginDlg* Dlg(CPluginItem* item) {
    // A null item gives nullptr, so the tests can pass the result of a failed load straight in.
    return item ? dynamic_cast<CPluginDlg*>(WidgetFromHwnd(item->m_hWnd)) : nullptr;
  }
  RecordingHost host_;
};

TEST_F(FrameDispatch, TableHasEveryCodeInOrder) {
  const char* expected[] = {
      "",         "FKHGL01",  "FKHGLXZ01", "FKHGLXZ02", "FKHGLLB01", "FKFFDX01", "FKHXSD03",
      "FKHXSD02", "FKHXSL01", "FDXD01",    "FKHDD01",   "FKHDDLB01", "FKKJL",    "FHFJL",
      "FFWXM",    "FFWJL",    "FKHYY",     "FKHBJ01",   "FKHBJLB01", "FKHBJ02",  "FKHBJLB02",
      "FYSK01",   "FHYK01",   "FHYKKJL",   "FHYXFJL",   "FHYKK",     "FKHGTGL",  "FFXGL",
      "FZMZJ"};  // the ledger self-check of the host's 系统 menu
  // The table must match the list entry for entry, including the empty code at the front.
  ASSERT_EQ(FuncTable().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(FuncTable()[i].code, std::string(expected[i]));
  EXPECT_EQ(FindFuncRow("FKHBJ02")->mode, 2);
  EXPECT_EQ(FindFuncRow("FKHBJLB01")->mode, 1);
  EXPECT_EQ(FindFuncRow("FHYKK")->resourceId, 2089);
}

// Modal rows are skipped because their load returns null. Every other code must give a child of
// the host's main widget that is not a top-level window and carries the host, host value 77 and
// its own code. An unknown command 999 must return 0.
TEST_F(FrameDispatch, EveryCodeOpensItsWindowAsChildOfTheHostFrame) {
  CScriptedInteraction ui;
  for (const FuncRow& row : FuncTable()) {
    if (row.modal) continue;
    SCOPED_TRACE(row.code);
    CPluginItem* item = Load(row.code);
    ASSERT_NE(item, nullptr);
    CPluginDlg* dlg = Dlg(item);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(static_cast<CPluginItem*>(dlg), item);  // the CPluginItem part is handed out
    EXPECT_EQ(dlg->parentWidget(), &host_.main);
    EXPECT_FALSE(dlg->isWindow());
    EXPECT_EQ(item->m_pHost, &host_);
    EXPECT_EQ(item->m_nHostValue, 77);
    EXPECT_EQ(item->m_strFuncCode, row.code);
    EXPECT_EQ(item->OnCommand(999), 0);
    // FKHXSD03 opens a class that depends on edition and setting, which
    // PosFollowsEditionAndSetting checks.
    if (std::string(row.code) != "FKHXSD03") {
      EXPECT_EQ(dlg->ClassName(), row.className);
      EXPECT_EQ(dlg->ResourceId(), row.resourceId);
    }
    EXPECT_EQ(AfxGetCustomerApp().RegisteredWindow(row.code), dlg);
  }
  // Any text the scripted interaction logged while opening counts as a failure.
  for (const auto& shown : ui.Log()) ADD_FAILURE() << "a window spoke on opening: " << shown.text;
  // A class that nobody built yet opens as a placeholder with its title.
  std::unique_ptr<CPluginDlg> missing(MakeFuncWindow("CNotBuiltDlg", 2999, 0, "未建窗口"));
  ASSERT_NE(dynamic_cast<CFuncPlaceholderDlg*>(missing.get()), nullptr);
  EXPECT_EQ(missing->windowTitle().toStdString(), "未建窗口");
}

TEST_F(FrameDispatch, EmptyCodeIsTheStartPageAndOtherSpellingsMatchNothing) {
  CPluginDlg* empty = Dlg(Load(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ClassName(), "CCustomerMainDlg");
  EXPECT_EQ(empty->ResourceId(), 2000);
  EXPECT_EQ(Dlg(LoadPluginItem(&host_, nullptr))->ClassName(), "CCustomerMainDlg");
  const int before = host_.main.findChildren<CPluginDlg*>().size();
  // Matching is exact: case, surrounding spaces and prefixes all miss. Each miss returns null
  // without adding a child window, which the count check below confirms.
  for (const char* code : {"fkhgl01", "FKHGL01 ", " FKHGL01", "FKHGL", "XYZ", "fhykk"}) {
    EXPECT_EQ(Load(code), nullptr) << code;
  }
  EXPECT_EQ(host_.main.findChildren<CPluginDlg*>().size(), before);
}

// The registry holds only the newest window per code. Releasing destroys that window and clears
// its entry, a second release does nothing, and the earlier window survives throughout.
TEST_F(FrameDispatch, TwoRequestsMakeTwoWindowsAndReleaseDestroysTheSecondOnly) {
  QPointer<CPluginDlg> first = Dlg(Load("FKHGLLB01"));
  QPointer<CPluginDlg> second = Dlg(Load("FKHGLLB01"));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.data(), second.data());
  CVekCustomerApp& app = AfxGetCustomerApp();
  EXPECT_EQ(app.RegisteredWindow("FKHGLLB01"), second.data());
  app.ReleasePluginItem("FKHGLLB01");
  EXPECT_TRUE(second.isNull());
  EXPECT_FALSE(first.isNull());
  EXPECT_EQ(app.RegisteredWindow("FKHGLLB01"), nullptr);
  app.ReleasePluginItem("FKHGLLB01");  // nothing registered any more
  EXPECT_FALSE(first.isNull());

  // The empty code is not known to release; the start page stays.
  QPointer<CPluginDlg> home = Dlg(Load(""));
  app.ReleasePluginItem("");
  EXPECT_FALSE(home.isNull());
  app.ReleasePluginItem("FKHGL01");
  EXPECT_TRUE(home.isNull());

  // A window the host destroyed itself is not destroyed again.
  CPluginDlg* sms = Dlg(Load("FKFFDX01"));
  // A window deleted from outside drops its own registry entry, so the later release finds nothing
  // to destroy.
  delete sms;
  EXPECT_EQ(app.RegisteredWindow("FKFFDX01"), nullptr);
  app.ReleasePluginItem("FKFFDX01");

  // Quotation and inquiry windows are separate kinds.
  QPointer<CPluginDlg> quote = Dlg(Load("FKHBJ01"));
  QPointer<CPluginDlg> inquiry = Dlg(Load("FKHBJ02"));
  app.ReleasePluginItem("FKHBJ02");
  EXPECT_TRUE(inquiry.isNull());
  EXPECT_FALSE(quote.isNull());
}

// The cases follow this rule: setting "1" chooses the touch-screen till, and "0" or "yes" choose
// the keyboard till. With the key absent, editions "" and PLM choose the touch-screen till and QAZ
// the keyboard till.
TEST_F(FrameDispatch, PosFollowsEditionAndSetting) {
  struct {
    const char* edition;
    const char* setting;  // nullptr: key absent
    const char* cls;
    int resource;
  } cases[] = {
      {"", nullptr, "CSaleTouchScPosBill", 2095}, {"PLM", nullptr, "CSaleTouchScPosBill", 2095},
      {"QAZ", nullptr, "CSalePosBill", 2040},     {"QAZ", "1", "CSaleTouchScPosBill", 2095},
      {"PLM", "0", "CSalePosBill", 2040},         {"PLM", "yes", "CSalePosBill", 2040},
  };
  auto run = [&](bool touchBuilt) {
    for (auto& c : cases) {
      SCOPED_TRACE(std::string(c.edition) + "/" + (c.setting ? c.setting : "absent") +
                   (touchBuilt ? "" : " without the touch-screen till"));
      // The ini file is removed before each case so that an absent key is really absent.
      std::filesystem::remove(home_ + "/VekClient.ini");
      if (c.setting) SetClientIni("SYSCONFIG", "USETOUCHSCPOS", c.setting);
      SetRuntime("_VEKSOFTVER", c.edition);
      CPluginDlg* pos = Dlg(Load("FKHXSD03"));
      ASSERT_NE(pos, nullptr);
      // Without the touch-screen till the keyboard till opens in its place.
      EXPECT_EQ(pos->ClassName(), touchBuilt ? c.cls : "CSalePosBill");
      EXPECT_EQ(pos->ResourceId(), touchBuilt ? c.resource : 2040);
      // Release by the code follows the same rule and so finds this window.
      QPointer<CPluginDlg> guard = pos;
      AfxGetCustomerApp().ReleasePluginItem("FKHXSD03");
      EXPECT_TRUE(guard.isNull());
    }
  };
  // When only the keyboard till is built, the cases first run expecting it everywhere. A
  // placeholder is then registered for the touch-screen class, and the cases run again with the
  // full rule.
  if (!IsFuncWindowRegistered("CSaleTouchScPosBill") && IsFuncWindowRegistered("CSalePosBill")) {
    run(false);
    RegisterFuncWindow("CSaleTouchScPosBill",
                       [](int) -> CPluginDlg* { return new CFuncPlaceholderDlg(2095, "收银台"); });
  }
  run(true);
}

TEST_F(FrameDispatch, MemberCardIssueRunsModallyAndGivesNull) {
  CScriptedInteraction ui;
  ui.OnNextDialog([&](QDialog& d) {
    auto* dlg = dynamic_cast<CPluginDlg*>(&d);
    EXPECT_NE(dlg, nullptr);
    if (dlg) {
      EXPECT_EQ(dlg->m_strFuncCode, "FHYKK");
      EXPECT_EQ(dlg->m_pHost, &host_);
      EXPECT_EQ(dlg->ResourceId(), 2089);
    }
    return int(QDialog::Accepted);
  });
  // The modal window is accepted by the script, yet the load gives null, registers nothing and
  // leaves no child window.
  EXPECT_EQ(Load("FHYKK"), nullptr);
  EXPECT_EQ(ui.Texts("dialog"), std::vector<std::string>{"CVipCardNewDlg"});
  EXPECT_EQ(AfxGetCustomerApp().RegisteredWindow("FHYKK"), nullptr);
  EXPECT_TRUE(host_.main.findChildren<CPluginDlg*>().isEmpty());
}

TEST_F(FrameDispatch, MissingHostWindowShowsTheBoxAndGivesNull) {
  CScriptedInteraction ui;
  RecordingHost orphan;
  orphan.m_hPluginMainWnd = nullptr;
  // A host with a null main-window handle and a null host each show the same box and return null.
  EXPECT_EQ(LoadPluginItem(&orphan, "FKHGL01"), nullptr);
  EXPECT_EQ(LoadPluginItem(nullptr, "FKHGL01"), nullptr);
  EXPECT_EQ(ui.Texts("box"),
            (std::vector<std::string>{"LoadPluginItem Error ,PluginMainWnd is NULL",
                                      "LoadPluginItem Error ,PluginMainWnd is NULL"}));
}

TEST_F(FrameDispatch, RegisteredClassReceivesCommandsAndKeysFirst) {
  CPluginItem* item = Load("FDXD01");
  auto* dlg = dynamic_cast<CDelegateBillDlg*>(Dlg(item));
  ASSERT_NE(dlg, nullptr);
  item->OnCommand(101, "张三");
  EXPECT_EQ(dlg->got, std::vector<std::string>{"101:张三"});

  MSG msg;
  // A message aimed at a control inside the window still reaches that window's
  // PreTranslateMessage.
  msg.hwnd = HwndFromWidget(dlg->edit);  // the focused control inside the window
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_F1 + 4;
  EXPECT_EQ(DllPreTranslateMessage(&msg), 1);
  msg.wParam = VK_F1;
  EXPECT_EQ(DllPreTranslateMessage(&msg), 0);
  // A message for a handle inside no function window is declined, and a null message returns 0.
  msg.hwnd = HwndFromWidget(&host_.main);  // outside every function window
  msg.wParam = VK_F1 + 4;
  EXPECT_EQ(DllPreTranslateMessage(&msg), 0);
  EXPECT_EQ(DllPreTranslateMessage(nullptr), 0);
}

TEST_F(FrameDispatch, StartUpOpensTheLocalClientsDatabaseAndSurvivesAMissingPayLibrary) {
  CVekCustomerApp& app = AfxGetCustomerApp();
  app.ExitInstance();
  std::string hostDir = home_ + "/host";
  std::string msg;
  std::filesystem::create_directories(hostDir);
  CUtil::SetCurrentPathHost(hostDir);
  SetRuntime("_ISLOCCLIENT", "1");
  // As a local client, VekDB.db is opened in the host directory while PrintDB.db stays in the home
  // directory.
  app.InitInstance();
  EXPECT_EQ(CDBAdapter::GetInstance()->m_strDBPath, hostDir + "/VekDB.db");
  EXPECT_EQ(CPrintDBAdapter::GetInstance()->m_strDBPath, home_ + "/PrintDB.db");
  app.ExitInstance();

  SetRuntime("_ISLOCCLIENT", "0");
  CDBAdapter::GetInstance()->Open(home_ + "/VekDB.db");
  // Turning on WXPAY makes the next start-up try to load the pay library, which is missing here.
  ASSERT_EQ(CVekDataCommon::SetSysSetting(*CDBAdapter::GetInstance(), "WXPAY", "1"), 1);
  CDBAdapter::ReleaseInstance();
  ClearLog();
  app.InitInstance();
  EXPECT_EQ(CDBAdapter::GetInstance()->m_strDBPath, home_ + "/VekDB.db");
  EXPECT_EQ(app.PayLibrary(), nullptr);
  // The missing library leaves a null handle and one log line naming it, and start-up still
  // completes.
  EXPECT_EQ(LogCount(CVekCustomerApp::PayLibraryName()), 1);
  EXPECT_TRUE(app.IsStarted());
}

// Receives the change-file notice the way the host's main window does.
class NoticeWindow : public QWidget {
 public:
  int notices = 0;
  bool event(QEvent* e) override {
    if (e->type() == VekMessageEvent::EventType()) {
      auto* m = static_cast<VekMessageEvent*>(e);
      // Counts only message events with exactly these three values. Every other message event is
      // swallowed without being counted.
      if (m->message == 0x13A9 && m->wParam == 1 && m->lParam == 0x3F5) ++notices;
      return true;
    }
    return QWidget::event(e);
  }
};

TEST_F(FrameDispatch, ChangeFilesAreAnnouncedToTheMainWindow) {
  NoticeWindow main;
  SetVekMainDlgHwnd(HwndFromWidget(&main));
  // Loading starts the application object, which has to happen before the change file is written.
  Load("FKHGL01");  // starts the application object
  SetRuntime("ISMYSQLSERVER", "1");
  ASSERT_TRUE(VekSync::WriteChangeFile("TEST", "ATEST", "A", "", OrderedJson(), "fail"));
  // The notice arrives as a posted event, so it is counted only after the event loop runs.
  QCoreApplication::processEvents();
  EXPECT_EQ(main.notices, 1);
  // Clears the handle so later tests do not post to this destroyed widget.
  SetVekMainDlgHwnd(nullptr);
}

}  // namespace

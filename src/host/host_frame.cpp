/*
 * Runs the host's main window: a menu of the module's functions, one tab per opened plug-in
 * window, a 系统 menu for checks, users, password, backup and restore, and a status bar counting
 * change files waiting to be uploaded. Function windows come from the plug-in's load entry and are
 * tracked in open_ through guarded pointers, so OpenItems can drop any that were destroyed
 * elsewhere. Commands from plug-in windows reach OnCommand, which opens, forwards or broadcasts by
 * function code. Plug-in notices arrive as VekMessageEvent and refresh the status bar. Key presses
 * inside the tabs are first offered to the plug-in's pre-translate entry through an
 * application-wide event filter.
 */
#include "host/host_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "data/suite_secret.h"
#include "host/host_login.h"
#include "host/host_users.h"
#include "host/shop_backup.h"
#include "platform/message.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"

namespace {
// Shown from the warning entry of the 系统 menu, which exists only while SuiteKeyIsBuiltIn() holds.
constexpr const char* kBuiltInKeyText =
    "会员卡密码、联网会员卡的通讯和保存的账户密码仍使用所有门店共用的内置默认密钥，"
    "持有该密钥的人可以读出发往服务器的变动文件中的会员卡密码。\n请在客户端配置 VekClient.ini "
    "的 [SYSCONFIG] 中设置本连锁自己的 AESKEY 和 AESIV（各 16 个字符，全连锁和服务器一致），"
    "最好在发出第一张会员卡之前设置。";
// Message number of the plug-in's change-file notices, handled in event(): wParam 1 with lParam
// 0x3F5 only triggers a recount, while kOutboxWaitingWParam also carries a count.
constexpr UINT kChangeFileMsg = 0x13A9;
constexpr WPARAM kOutboxWaitingWParam = 2;  // lParam: owed files not written yet
}  // namespace

CHostFrame::CHostFrame(PluginEntries entries, std::string homeDir)
    : entries_(entries), home_(std::move(homeDir)) {
  setWindowTitle(QString::fromUtf8("客户管理 - VekClient"));
  tabs_ = new QTabWidget(this);
  tabs_->setTabsClosable(true);
  tabs_->setDocumentMode(true);
  setCentralWidget(tabs_);
  // Closing a tab goes through CloseTab, so a window that refuses to close keeps its tab.
  connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int i) { CloseTab(i); });

  funcMenu_ = menuBar()->addMenu(QString::fromUtf8("客户"));
  QMenu* sys = menuBar()->addMenu(QString::fromUtf8("系统"));
  // Opened like any menu function, so Allowed() decides; the code is not in the operator's menu,
  // so it is allowed.
  sys->addAction(QString::fromUtf8("账目自检"), this, [this] { ShowFunction("FZMZJ"); });
  // While card passwords use the key every installation shares, the menu says so.
  if (SuiteKeyIsBuiltIn()) {
    sys->addAction(QString::fromUtf8("⚠ 会员卡密码使用内置默认密钥"), this, [] {
      ShowMessageBox(kBuiltInKeyText, VEK_ICON_WARNING);
    });
  }
  sys->addSeparator();
  sys->addAction(QString::fromUtf8("用户管理…"), this, [this] { ManageUsers(); });
  sys->addAction(QString::fromUtf8("修改密码…"), this, [this] { ChangePassword(); });
  sys->addAction(QString::fromUtf8("备份数据…"), this, [this] { Backup(); });
  sys->addAction(QString::fromUtf8("恢复数据…"), this, [this] { Restore(); });
  sys->addSeparator();
  sys->addAction(QString::fromUtf8("退出"), this, [this] { close(); });

  waitingLabel_ = new QLabel(this);
  statusBar()->addPermanentWidget(waitingLabel_);
  // The plug-in's parent for every window it creates; the tab widget re-parents them.
  m_hPluginMainWnd = HwndFromWidget(tabs_);
  // Plug-in message boxes and dialogs use this as their owner; the destructor clears it only while
  // it still points here.
  SetVekMainDlgHwnd(HwndFromWidget(this));
  // Installed on the whole application so eventFilter sees key events sent to any widget,
  // including those inside plug-in windows.
  qApp->installEventFilter(this);
  // Counts CSDataUp once at start, so the label is correct before the plug-in posts any notice.
  RefreshWaiting();
}

CHostFrame::~CHostFrame() {
  qApp->removeEventFilter(this);
  // Another frame may have registered itself since; its handle is left alone.
  if (GetVekMainDlgHwnd() == HwndFromWidget(this)) SetVekMainDlgHwnd(nullptr);
  // Function windows live in the plug-in: destroy them while it is still loaded.
  while (tabs_->count() > 0) RemoveTab(0);
}

// The list is copied, so the caller's vector may go away. Each action captures its code by value,
// because the loop variable does not outlive the loop.
void CHostFrame::SetFunctions(const std::vector<HostFunction>& functions) {
  functions_ = functions;
  funcMenu_->clear();
  for (const HostFunction& f : functions_) {
    QAction* a = funcMenu_->addAction(ToQ(f.name));
    a->setEnabled(f.enabled);
    std::string code = f.code;
    connect(a, &QAction::triggered, this, [this, code] { ShowFunction(code); });
  }
}

// The first entry with a matching code decides, so a duplicate code later in the list cannot
// re-enable a disabled one.
bool CHostFrame::Allowed(const std::string& code) const {
  for (const HostFunction& f : functions_) {
    if (f.code == code) return f.enabled;
  }
  // Codes outside the menu (the start page's tiles, windows opening each other) are the
  // plug-in's own business.
  return true;
}

CPluginItem* CHostFrame::OpenFunction(const std::string& code) {
  // Null both when the plug-in exports no load entry and when the operator lacks the right, before
  // the plug-in is asked.
  if (!entries_.load || !Allowed(code)) return nullptr;
  CPluginItem* item = entries_.load(this, code.c_str());
  if (!item) return nullptr;
  QWidget* w = WidgetFromHwnd(item->m_hWnd);
  // An item without a Qt widget behind its handle gets no tab and is not tracked.
  if (!w) return nullptr;
  QString title = w->windowTitle();
  for (const HostFunction& f : functions_) {
    // A menu name replaces the window's own title; with duplicate codes, the last entry's name
    // wins.
    if (f.code == code) title = ToQ(f.name);
  }
  int index = tabs_->addTab(w, title);
  tabs_->setCurrentIndex(index);
  // Recorded with a guarded pointer, so a window the plug-in deletes later shows up as null in
  // OpenItems instead of as a stale address.
  open_.push_back({code, item, w});
  // A window that ends itself (Esc, or its own close command) takes its tab with it instead of
  // leaving an empty one; it is deleted once its own handlers have returned.
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    connect(dialog, &QDialog::finished, this, [this, dialog] {
      const int at = tabs_->indexOf(dialog);
      if (at < 0) return;
      tabs_->removeTab(at);
      // deleteLater, not delete, because this slot runs inside the dialog's own finished signal.
      dialog->deleteLater();
    });
  }
  return item;
}

CPluginItem* CHostFrame::ShowFunction(const std::string& code) {
  OpenItem shown{};
  // No break: a later match overwrites an earlier one, so the newest window of the code is the one
  // shown.
  for (const OpenItem& o : OpenItems())
    if (o.code == code) shown = o;
  if (!shown.item) return OpenFunction(code);
  tabs_->setCurrentWidget(shown.widget);
  return shown.item;
}

// Prunes open_ as a side effect, so every caller walking the result sees only windows that still
// exist.
std::vector<CHostFrame::OpenItem> CHostFrame::OpenItems() {
  std::vector<OpenItem> alive;
  for (const OpenItem& o : open_) {
    if (!o.widget.isNull()) alive.push_back(o);
  }
  open_ = alive;
  return alive;
}

bool CHostFrame::CloseTab(int index) {
  QWidget* w = tabs_->widget(index);
  if (!w) return false;
  tabs_->setCurrentIndex(index);  // a window that asks is seen while it asks
  // The window may refuse (for example when it keeps unsaved input); the tab then stays, and the
  // refusal reaches closeEvent.
  if (!w->close()) return false;
  // Looked up again rather than reusing index, because closing can move the tab or remove it
  // through the dialog's finished handler.
  RemoveTab(tabs_->indexOf(w));
  return true;
}

void CHostFrame::RemoveTab(int index) {
  QWidget* w = tabs_->widget(index);
  tabs_->removeTab(index);
  // Deletes the plug-in's window right away; the destructor relies on this to destroy every window
  // while the plug-in is still loaded.
  delete w;
}

void CHostFrame::closeEvent(QCloseEvent* e) {
  // Closes from the last tab back, so the remaining indices stay valid. The first refusal stops
  // the loop and keeps the program open; the tabs already closed stay closed.
  while (tabs_->count() > 0) {
    if (!CloseTab(tabs_->count() - 1)) {
      e->ignore();
      return;
    }
  }
  QMainWindow::closeEvent(e);
}

int CHostFrame::OnCommand(int nCmd, const VekCmdArg& funcCode, const VekCmdArg& text,
                          const VekCmdArg& value1, const VekCmdArg& value2) {
  const std::string code = funcCode.Text();
  switch (nCmd) {
    case 100:
      OpenFunction(code);
      return 0;
    case 101: {
      // Forward to the newest window of the code, opening one when none is open.
      CPluginItem* target = nullptr;
      QWidget* widget = nullptr;
      for (const OpenItem& o : OpenItems()) {
        if (o.code == code) {
          target = o.item;
          widget = o.widget;
        }
      }
      if (!target) {
        target = OpenFunction(code);
        widget = target ? WidgetFromHwnd(target->m_hWnd) : nullptr;
      }
      if (!target) return 0;
      tabs_->setCurrentWidget(widget);
      // The first argument (the code) is consumed here; the window receives only the text and the
      // two values.
      target->OnCommand(101, text, value1, value2);
      return 0;
    }
    case 107: {
      // The start page's tile of further functions: every function of the menu the operator
      // may open, at the point the tile names (x and y packed as two 16-bit halves).
      std::vector<VekMenuItem> items;
      for (size_t i = 0; i < functions_.size(); ++i)
        if (functions_[i].enabled) items.push_back({static_cast<int>(i) + 1, functions_[i].name});
      if (items.empty()) return 0;
      const int packed = value1.Value();
      // Each half is cast to int16_t, so coordinates left of or above the screen origin come out
      // negative: packed 0x00C8FFF6 gives x = -10 and y = 200.
      const QPoint at(static_cast<int16_t>(packed & 0xFFFF),
                      static_cast<int16_t>((packed >> 16) & 0xFFFF));
      const int chosen = VekUI().PopupMenu(items, at, this);
      // chosen - 1 maps the menu id back to its index in functions_.
      if (chosen > 0) ShowFunction(functions_[static_cast<size_t>(chosen) - 1].code);
      return 0;
    }
    case kHostAsksAnswers: {
      // A window asks whether this host carries out one of its commands.
      const int asked = static_cast<int>(CUtil::ToInt(code));
      for (const int answered : {100, 101, 105, 107, kHostAsksAnswers})
        if (asked == answered) return 1;
      return kHostDoesNotAnswer;
    }
    case 105:
      for (const OpenItem& o : OpenItems()) {
        // With no code, or an empty one, command 105 goes to every open window; otherwise it goes
        // only to windows opened under that code.
        if (funcCode.IsNone() || code.empty() || o.code == code) o.item->OnCommand(105);
      }
      return 0;
    default:
      // Unhandled commands are logged and still return 0, unlike an unanswered kHostAsksAnswers
      // question.
      CSuperLog::WriteLog("Host command " + std::to_string(nCmd) + " " + code + " not handled", 1,
                          true);
      return 0;
  }
}

int CHostFrame::CountWaitingFiles() const {
  std::error_code ec;
  int n = 0;
  // The error_code overloads mean a missing or unreadable CSDataUp counts as 0 instead of
  // throwing. Only regular files are counted; subfolders are not.
  for (const auto& entry : std::filesystem::directory_iterator(home_ + "/CSDataUp", ec)) {
    if (entry.is_regular_file(ec)) ++n;
  }
  return n;
}

void CHostFrame::RefreshWaiting() {
  waiting_ = CountWaitingFiles();
  QString text = QString::fromUtf8("待上传文件：%1").arg(waiting_);
  // The unwritten part appears only while the plug-in reports files it still owes.
  if (unwritten_ > 0)
    text += QString::fromUtf8("  未能写入：%1（请检查磁盘空间和文件夹权限）").arg(unwritten_);
  waitingLabel_->setText(text);
}

bool CHostFrame::event(QEvent* e) {
  // Every VekMessageEvent is consumed (returns true), including ones with other message numbers,
  // so none of them reach QMainWindow.
  if (e->type() == VekMessageEvent::EventType()) {
    auto* m = static_cast<VekMessageEvent*>(e);
    if (m->message == kChangeFileMsg && m->wParam == 1 && m->lParam == 0x3F5) RefreshWaiting();
    if (m->message == kChangeFileMsg && m->wParam == kOutboxWaitingWParam) {
      // The latest report replaces the count, so a later report of 0 clears the warning from the
      // label.
      unwritten_ = static_cast<int>(m->lParam);
      RefreshWaiting();
    }
    return true;
  }
  return QMainWindow::event(e);
}

bool CHostFrame::eventFilter(QObject* watched, QEvent* e) {
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && entries_.preTranslate) {
    auto* w = qobject_cast<QWidget*>(watched);
    // A key event that no widget takes passes here again for each parent of its receiver:
    // offer it once. Qt may build the next key event at the same address, so an event is a
    // repeat only when it climbs from the widget that last had it.
    auto* key = static_cast<QKeyEvent*>(e);
    // A repeat needs the same address, the same timestamp, and a receiver that is a strict
    // ancestor of the widget that last had it. A new key press at a reused address fails the
    // timestamp or ancestry test.
    const bool climbing = e == lastKey_ && key->timestamp() == lastKeyTime_ && lastKeyWidget_ &&
                          w && w != lastKeyWidget_ && w->isAncestorOf(lastKeyWidget_);
    // Only widgets inside the tab area are offered to the plug-in, so menus and host dialogs keep
    // their keys.
    if (w && !climbing && tabs_->isAncestorOf(w)) {
      lastKey_ = e;
      lastKeyTime_ = key->timestamp();
      lastKeyWidget_ = w;
      MSG msg;
      // When the plug-in reports the key as handled, the event is filtered out and no widget sees
      // it.
      if (MsgFromKeyEvent(*key, w, msg) && entries_.preTranslate(&msg)) return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

namespace {
// Reads the run-time value published at log-in; anything but the exact text "1" counts as not an
// administrator.
bool IsAdministrator() { return CUtil::GetMemoryValue("_ISADMIN") == "1"; }
}  // namespace

bool CHostFrame::Backup() {
  if (!IsAdministrator()) {
    ShowMessageBox("只有管理员可以备份数据！", VEK_ICON_WARNING, 0, this);
    return false;
  }
  // The copy runs on a thread of its own; the dialog shows its pages and can stop it.
  QProgressDialog progress(QString::fromUtf8("正在备份数据…"), QString::fromUtf8("取消"), 0, 1,
                           this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  std::atomic<bool> cancel{false}, done{false};
  // total starts at 1, so the dialog has a valid range before the worker reports anything.
  std::atomic<int> pages{0}, total{1};
  std::string folder, msg;
  bool ok = false;
  std::thread worker([&] {
    // The progress callback runs on the worker thread, so it writes only atomics; folder, msg and
    // ok are read after join().
    ok = BackupShop(home_, folder, msg, [&](int d, int t) {
      pages = d;
      // A total of 0 or below is raised to 1, keeping the range nonempty.
      total = std::max(1, t);
    }, &cancel);
    done = true;
  });
  while (!done) {
    progress.setMaximum(total);
    // Held below the maximum: at the maximum QProgressDialog resets itself by default. For
    // example, 50 of 50 pages shows 49 until the copy returns.
    progress.setValue(std::min(pages.load(), total.load() - 1));
    // A cancel only sets the flag that BackupShop is given; the loop keeps waiting until the
    // worker itself reports done.
    if (progress.wasCanceled()) cancel = true;
    // Keeps the window responsive and lets the Cancel button be seen, while the 20 ms sleep keeps
    // the loop from spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  progress.reset();
  // A failed backup clears LastBackup, so it never names a folder from an earlier run.
  lastBackup_ = ok ? folder : "";
  ShowMessageBox(ok ? "数据已备份到：" + folder : msg, ok ? VEK_ICON_NOTICE : VEK_ICON_ERROR,
                 0, this);
  return ok;
}

bool CHostFrame::Restore() {
  if (!IsAdministrator()) {
    ShowMessageBox("只有管理员可以恢复数据！", VEK_ICON_WARNING, 0, this);
    return false;
  }
  QFileDialog dlg(this, QString::fromUtf8("选择要恢复的备份文件夹"));
  // The Qt dialog rather than the native one, presumably so it can be driven under the name passed
  // to RunModalDialog; Accepted plus a nonempty selection is required.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  dlg.setDirectory(ToQ(home_ + "/备份"));
  if (RunModalDialog(dlg, "RestoreFolderDlg") != QDialog::Accepted || dlg.selectedFiles().isEmpty())
    return false;
  const std::string folder = FromQ(dlg.selectedFiles().front());
  if (ShowMessageBox("用备份[" + folder + "]的数据替换现在的全部数据？\n现在的数据会先另存到备份文件夹。"
                     "恢复在程序重新启动时进行。",
                     VEK_ICON_WARNING, VEK_BTN_YESNO_DEFNO, this) != 1)
    return false;
  std::string msg;
  // The data is only staged here; it is replaced at the next start, which is why the frame closes
  // afterwards.
  if (!StageRestore(home_, folder, msg)) {
    ShowMessageBox(msg, VEK_ICON_ERROR, 0, this);
    return false;
  }
  ShowMessageBox("备份的数据将在程序重新启动时恢复。程序现在关闭，请重新启动。", VEK_ICON_NOTICE,
                 0, this);
  close();
  return true;
}

bool CHostFrame::ChangePassword() {
  std::string current, next, again;
  // Cancelling any of the three prompts ends without touching the database; matching and checking
  // are left to ChangeOwnPassword.
  if (!VekUI().InputText("请输入原密码", true, current, this)) return false;
  if (!VekUI().InputText("请输入新密码", true, next, this)) return false;
  if (!VekUI().InputText("请再次输入新密码", true, again, this)) return false;
  std::string msg;
  bool ok = false;
  try {
    SQLite::Database db(home_ + "/VekDB.db", SQLite::OPEN_READWRITE);
    // Lets SQLite wait up to 3000 ms for a lock held by another connection, such as the plug-in's,
    // before failing.
    db.setBusyTimeout(3000);
    ok = ChangeOwnPassword(db, CUtil::GetMemoryValue("_CURUSERNAME"), current, next, again, msg);
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("ChangePassword:Error +") + e.what(), 1, true);
    // Opening the database or saving can throw; the operator sees this generic text while the
    // exception text goes to the log.
    msg = "密码保存失败！";
  }
  ShowMessageBox(ok ? "密码已修改。" : msg, ok ? VEK_ICON_NOTICE : VEK_ICON_WARNING, 0, this);
  return ok;
}

namespace {

// The list of users in the user window.
void FillUsers(QTableWidget* table, const std::vector<ShopUser>& users) {
  table->setRowCount(static_cast<int>(users.size()));
  for (int r = 0; r < static_cast<int>(users.size()); ++r) {
    const ShopUser& u = users[r];
    const std::string cells[] = {u.name,
                                 u.employeeNo,
                                 u.position,
                                 u.isAdmin ? "是" : "",
                                 u.disabled ? "停用" : "正常",
                                 std::to_string(u.rights)};
    // Six cells per row, in the order of the six headers ManageUsers sets.
    for (int c = 0; c < 6; ++c) table->setItem(r, c, new QTableWidgetItem(ToQ(cells[c])));
  }
}

}  // namespace

bool CHostFrame::ManageUsers() {
  if (!IsAdministrator()) {
    ShowMessageBox("只有管理员可以管理用户！", VEK_ICON_WARNING, 0, this);
    return false;
  }
  SQLite::Database db(home_ + "/VekDB.db", SQLite::OPEN_READWRITE);
  db.setBusyTimeout(3000);
  QDialog dlg(this);
  dlg.setWindowTitle(QString::fromUtf8("用户管理"));
  dlg.resize(720, 420);
  auto* layout = new QVBoxLayout(&dlg);
  auto* table = new QTableWidget(0, 6, &dlg);
  table->setObjectName("users");
  table->setHorizontalHeaderLabels({QString::fromUtf8("用户名"), QString::fromUtf8("工号"),
                                    QString::fromUtf8("职位"), QString::fromUtf8("管理员"),
                                    QString::fromUtf8("状态"), QString::fromUtf8("权限数")});
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(table, 1);
  std::vector<ShopUser> users = ListShopUsers(db);
  FillUsers(table, users);
  auto refresh = [&] {
    users = ListShopUsers(db);
    FillUsers(table, users);
  };
  // Returns a pointer into users; refresh() replaces that vector, so the actions below copy id and
  // name before any call that can refresh.
  auto chosen = [&]() -> const ShopUser* {
    const int r = table->currentRow();
    if (r < 0 || r >= static_cast<int>(users.size())) {
      ShowMessageBox("请先选择一个用户！", VEK_ICON_WARNING, 0, &dlg);
      return nullptr;
    }
    return &users[r];
  };
  auto say = [&](bool ok, const std::string& done, const std::string& msg) {
    ShowMessageBox(ok ? done : msg, ok ? VEK_ICON_NOTICE : VEK_ICON_WARNING, 0, &dlg);
    // Reloads from the database only on success, so a failed action leaves the list and its
    // selection as they were.
    if (ok) refresh();
  };
  auto* buttons = new QHBoxLayout;
  auto add = [&](const char* name, const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), &dlg);
    b->setObjectName(name);
    QObject::connect(b, &QPushButton::clicked, &dlg, click);
    buttons->addWidget(b);
  };
  // The operator's own id, passed to SetShopUserDisabled along with the target.
  const int me = static_cast<int>(CUtil::ToInt(CUtil::GetMemoryValue("_CURUSERID")));
  add("add", "新增", [&] {
    NewShopUser u;
    std::string again, msg;
    if (!VekUI().InputText("用户名", false, u.name, &dlg) ||
        !VekUI().InputText("工号", false, u.employeeNo, &dlg) ||
        !VekUI().InputText("职位（角色）", false, u.position, &dlg) ||
        !VekUI().InputText("初始密码", true, u.password, &dlg) ||
        !VekUI().InputText("再次输入初始密码", true, again, &dlg))
      return;
    // Checked here because AddShopUser receives only one copy of the password.
    if (u.password != again) return say(false, "", "两次输入的密码不一致！");
    say(AddShopUser(db, u, msg), "已新增用户[" + CUtil::Trim(u.name) + "]。", msg);
  });
  add("disable", "停用/启用", [&] {
    const ShopUser* u = chosen();
    if (!u) return;
    // Only stopping a user asks for confirmation; starting one again does not.
    const bool stop = !u->disabled;
    if (stop && ShowMessageBox("停用用户[" + u->name + "]？停用后不能登录。", VEK_ICON_WARNING,
                               VEK_BTN_YESNO_DEFNO, &dlg) != 1)
      return;
    std::string msg;
    const std::string name = u->name;
    say(SetShopUserDisabled(db, u->id, stop, me, msg),
        (stop ? "已停用用户[" : "已启用用户[") + name + "]。", msg);
  });
  add("reset", "重置密码", [&] {
    const ShopUser* u = chosen();
    if (!u) return;
    std::string pw, again, msg;
    const int id = u->id;
    const std::string name = u->name;
    if (!VekUI().InputText("用户[" + name + "]的新密码", true, pw, &dlg) ||
        !VekUI().InputText("再次输入新密码", true, again, &dlg))
      return;
    say(ResetShopUserPassword(db, id, pw, again, msg), "已重置用户[" + name + "]的密码。", msg);
  });
  add("rights", "按角色复制权限", [&] {
    const ShopUser* u = chosen();
    if (!u) return;
    const int id = u->id;
    const std::string name = u->name;
    std::string model;
    if (!VekUI().InputText("复制哪个用户（同一角色）的权限？请输入用户名", false, model, &dlg)) return;
    int from = 0;
    for (const ShopUser& o : users)
      if (o.name == CUtil::Trim(model)) from = o.id;
    if (!from) return say(false, "", "用户[" + CUtil::Trim(model) + "]不存在！");
    if (ShowMessageBox("用户[" + name + "]的权限将改为与[" + CUtil::Trim(model) + "]相同？",
                       VEK_ICON_WARNING, VEK_BTN_YESNO_DEFNO, &dlg) != 1)
      return;
    std::string msg;
    say(CopyShopUserRights(db, from, id, msg), "已复制权限。", msg);
  });
  buttons->addStretch(1);
  add("close", "关闭", [&] { dlg.accept(); });
  layout->addLayout(buttons);
  // Modal and named "UserManageDlg" for the interaction object; true means only that the dialog
  // was shown.
  RunModalDialog(dlg, "UserManageDlg");
  return true;
}

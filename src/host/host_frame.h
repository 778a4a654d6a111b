// CHostFrame: the host's main window. A menu of the module's functions (from V_FUNCRPRI,
// filtered by the operator's rights), a tab per opened function window, a status bar
// with the number of change files waiting in CSDataUp (refreshed when the plug-in posts
// its notice 0x13A9/1/0x3F5). Key presses inside function windows are offered to the
// plug-in's DllPreTranslateMessage first. The frame is the host context the plug-in
// talks to (CPluginHost).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <string>
#include <vector>

#include "plugin/frame/plugin_exports.h"
#include "plugin/frame/plugin_item.h"

class QLabel;
class QTabWidget;

struct HostFunction {
  std::string code;
  std::string name;
  bool enabled = false;
};

struct PluginEntries {
  LoadPluginItemFn load = nullptr;
  DllPreTranslateMessageFn preTranslate = nullptr;
};

class CHostFrame : public QMainWindow, public CPluginHost {
 public:
  CHostFrame(PluginEntries entries, std::string homeDir);
  ~CHostFrame() override;

  // The menu entries; the frame owns no database, the caller reads them.
  void SetFunctions(const std::vector<HostFunction>& functions);
  const std::vector<HostFunction>& Functions() const { return functions_; }

  // Opens a function in a new tab; its window's item, or null (unknown code, a modal
  // function, or a function the operator has no right to).
  CPluginItem* OpenFunction(const std::string& code);
  // The menu's way to a function: the tab of a window of that code when one is open (the
  // newest), otherwise a new window. Null when it cannot open.
  CPluginItem* ShowFunction(const std::string& code);
  int OnCommand(int nCmd, const VekCmdArg& funcCode, const VekCmdArg& text = {},
                const VekCmdArg& value1 = {}, const VekCmdArg& value2 = {}) override;

  // Open windows, oldest first (destroyed ones are dropped).
  struct OpenItem {
    std::string code;
    CPluginItem* item;
    QPointer<QWidget> widget;
  };
  std::vector<OpenItem> OpenItems();
  QTabWidget* Tabs() const { return tabs_; }
  // 系统 menu, administrators only: a backup of the shop's data (home/备份/<time>/), and a
  // restore of one, staged for the next start after a question whose default is "否" (the
  // frame then closes).
  bool Backup();
  bool Restore();
  // 系统 → 修改密码: the operator's own password, asked through the interaction object
  // (current, new, new again).
  bool ChangePassword();
  // 系统 → 用户管理 (administrators): the users, new user, stop/start, new password, rights
  // copied from a user of the same role (dialog "UserManageDlg").
  bool ManageUsers();
  const std::string& LastBackup() const { return lastBackup_; }
  // Number of change files shown in the status bar.
  int WaitingFiles() const { return waiting_; }
  // Files the plug-in owes but could not write yet (a full disk, a read-only folder).
  int UnwrittenFiles() const { return unwritten_; }
  int CountWaitingFiles() const;
  // Closes the tab's window; false (the tab stays) when the window refused to close, for
  // example because its unsaved input was kept.
  bool CloseTab(int index);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Leaving the program closes every tab first; a window that keeps its input keeps the
  // program open.
  void closeEvent(QCloseEvent* e) override;

 private:
  bool Allowed(const std::string& code) const;
  void RemoveTab(int index);
  void RefreshWaiting();
  PluginEntries entries_;
  std::string home_;
  std::string lastBackup_;
  std::vector<HostFunction> functions_;
  std::vector<OpenItem> open_;
  QTabWidget* tabs_;
  QLabel* waitingLabel_;
  QMenu* funcMenu_;
  int waiting_ = 0;
  int unwritten_ = 0;
  const QEvent* lastKey_ = nullptr;  // the key event last offered, its time and receiver
  quint64 lastKeyTime_ = 0;
  QPointer<QWidget> lastKeyWidget_;
};

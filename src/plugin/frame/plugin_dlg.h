// CPluginDlg: the base of every function window: a dialog (QDialog) that is also a
// CPluginItem. Created modeless as a child of the host's plug-in main window (Create) or
// run modally through the interaction object (DoModal). A derived window builds its
// controls in OnInitDialog, answers host commands in OnCommand and may take keys first
// in PreTranslateMessage, or simply bind its keys (BindKey), which the default
// PreTranslateMessage answers.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "frame/plugin_item.h"
#include "platform/message.h"

class CPluginDlg : public QDialog, public CPluginItem {
 public:
  CPluginDlg(int resourceId, const std::string& title);

  // Builds the window as a modeless child of parent and shows it. False when parent is
  // null or OnInitDialog refused.
  bool Create(QWidget* parent);
  // Builds the window and runs it modally; the dialog's result.
  int DoModal(QWidget* owner = nullptr);

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  // Non-zero when the window handled the key message (the host then drops it). By default
  // the keys bound with BindKey.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Hands the window the customer (by name) whose data it is to show, before or after it is
  // built; another area opens a window for a customer this way. Windows without a customer
  // ignore it.
  virtual void SetCustomer(const std::string& /*custName*/) {}

  int ResourceId() const { return resourceId_; }
  // The window class name (set by the function table; names the dialog to test scripts).
  const std::string& ClassName() const { return className_; }
  void SetClassName(const std::string& name) { className_ = name; }
  const std::string& Title() const { return title_; }
  // Controls by id, as the window registered them (null when unknown).
  QWidget* GetDlgItem(int id) const;
  void SetDlgItem(int id, QWidget* control);

  // Slot 0 of the host context: a command to the host. 0 without a host.
  int HostCommand(int nCmd, const VekCmdArg& funcCode = {}, const VekCmdArg& text = {},
                  const VekCmdArg& value1 = {}, const VekCmdArg& value2 = {});
  // False when the host says it does not carry out that command (it answers the question
  // kHostAsksAnswers, with the command's number as text, by kHostDoesNotAnswer); a host that
  // does not know the question counts as answering everything. A button whose command the
  // host does not carry out is hidden, never dead. False without a host.
  bool HostAnswers(int nCmd);

 protected:
  // Builds the controls; false refuses creation.
  virtual bool OnInitDialog() { return true; }
  // A key (VK_F1 + n, VK_DELETE, ...) the window answers with action; with onlyWithFocus, only
  // while that control has the focus (Delete in a list).
  void BindKey(int virtualKey, std::function<void()> action, QWidget* onlyWithFocus = nullptr);

 private:
  bool Init();
  int resourceId_;
  std::string title_;
  std::string className_;
  bool initialised_ = false;
  std::map<int, QWidget*> items_;
  struct KeyBinding {
    std::function<void()> action;
    QWidget* onlyWithFocus = nullptr;
  };
  std::map<int, KeyBinding> keys_;
};

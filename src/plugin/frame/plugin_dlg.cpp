/*
 * Implements the shared window base. The constructor names the widget after its resource id. Init
 * runs OnInitDialog until it succeeds once, and both Create and DoModal pass through it before
 * publishing m_hWnd. Commands to the host go through m_pHost only when one is set. Key messages
 * are matched against a map of bindings filled by BindKey.
 */
#include "frame/plugin_dlg.h"

#include <QPointer>

#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"

CPluginDlg::CPluginDlg(int resourceId, const std::string& title)
    : resourceId_(resourceId), title_(title) {
  setWindowTitle(ToQ(title));
  setObjectName(QString::number(resourceId));
}

bool CPluginDlg::Init() {
  // A successful build is remembered so that a later Create or DoModal does not build the controls
  // twice; a refused build is retried on the next call.
  if (initialised_) return true;
  initialised_ = OnInitDialog();
  return initialised_;
}

bool CPluginDlg::Create(QWidget* parent) {
  if (!parent) return false;
  // A child widget, not a window of its own: the host embeds it in its frame.
  setParent(parent, Qt::Widget);
  if (!Init()) return false;
  m_hWnd = HwndFromWidget(this);
  show();
  return true;
}

int CPluginDlg::DoModal(QWidget* owner) {
  if (owner) setParent(owner, Qt::Dialog);
  if (!Init()) return QDialog::Rejected;
  m_hWnd = HwndFromWidget(this);
  // The interaction object names the dialog by its class name, or by its title when the function
  // table set no class name.
  return RunModalDialog(*this, className_.empty() ? title_ : className_);
}

int CPluginDlg::OnCommand(int, const VekCmdArg&, const VekCmdArg&, const VekCmdArg&,
                          const VekCmdArg&) {
  return 0;
}

BOOL CPluginDlg::PreTranslateMessage(MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return 0;
  auto it = keys_.find(static_cast<int>(msg->wParam));
  if (it == keys_.end()) return 0;
  // A binding tied to a control fires only while that control has the focus; otherwise 0 lets the
  // host handle the key.
  if (it->second.onlyWithFocus && !it->second.onlyWithFocus->hasFocus()) return 0;
  it->second.action();
  return 1;
}

void CPluginDlg::BindKey(int virtualKey, std::function<void()> action, QWidget* onlyWithFocus) {
  keys_[virtualKey] = {std::move(action), onlyWithFocus};
}

QWidget* CPluginDlg::GetDlgItem(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

void CPluginDlg::SetDlgItem(int id, QWidget* control) {
  items_[id] = control;
  if (control) control->setObjectName(QString::number(id));
}

bool CPluginDlg::HostAnswers(int nCmd) {
  if (!m_pHost) return false;
  // Example: HostAnswers(111) sends command 199 with "111" as the function-code text, and only a
  // reply of 2 makes it false.
  return m_pHost->OnCommand(kHostAsksAnswers, std::to_string(nCmd)) != kHostDoesNotAnswer;
}

int CPluginDlg::HostCommand(int nCmd, const VekCmdArg& funcCode, const VekCmdArg& text,
                            const VekCmdArg& value1, const VekCmdArg& value2) {
  if (!m_pHost) return 0;
  // The host's result is discarded; the plug-in always reports 0.
  m_pHost->OnCommand(nCmd, funcCode, text, value1, value2);
  return 0;
}

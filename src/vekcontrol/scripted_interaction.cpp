/*
 * Records every call in log_ and answers each one from its own queue, filled beforehand by the
 * Next methods. Construction installs the object through SetVekUI and keeps the one it replaced;
 * destruction reinstalls that one. Every queue follows one rule: take the front entry, or count an
 * unanswered call and return the cancelled value. Texts, LastText and Saw then query the log.
 */
#include "vekcontrol/scripted_interaction.h"

#include <QDialog>
#include <QFile>
#include <QImage>

#include "vekcontrol/qt_text.h"

// Installs itself at once; nested objects must be destroyed in reverse order for the destructor to
// restore the right one.
CScriptedInteraction::CScriptedInteraction() : previous_(SetVekUI(this)) {}

CScriptedInteraction::~CScriptedInteraction() { SetVekUI(previous_); }

std::vector<std::string> CScriptedInteraction::Texts(const std::string& kind) const {
  std::vector<std::string> out;
  for (const auto& s : log_) {
    if (s.kind == kind) out.push_back(s.text);
  }
  return out;
}

std::string CScriptedInteraction::LastText() const {
  for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
    if (it->kind == "box" || it->kind == "popup" || it->kind == "tip") return it->text;
  }
  return "";
}

bool CScriptedInteraction::Saw(const std::string& text) const {
  for (const auto& s : log_) {
    if (s.text == text) return true;
  }
  return false;
}

// Resets log, queues and counter but keeps the installation and previous_.
void CScriptedInteraction::Clear() {
  log_.clear();
  answers_.clear();
  dialogs_.clear();
  inputs_.clear();
  menus_.clear();
  captures_.clear();
  unanswered_ = 0;
}

int CScriptedInteraction::MessageBox(const std::string& text, int icon, int buttons, QWidget*) {
  int result = 1;
  // Only the three question sets take an answer; VEK_BTN_OK or any other value is confirmed with
  // 1.
  if (buttons == VEK_BTN_OKCANCEL || buttons == VEK_BTN_YESNO || buttons == VEK_BTN_YESNO_DEFNO) {
    if (answers_.empty()) {
      ++unanswered_;
      result = 0;
    } else {
      result = answers_.front();
      answers_.pop_front();
    }
  }
  log_.push_back({"box", text, icon, buttons, result});
  return result;
}

void CScriptedInteraction::PopupTips(const std::string& text, const QPoint&, QWidget*) {
  log_.push_back({"popup", text, 0, 0, 0});
}

void CScriptedInteraction::ToolTips(const std::string& text, const QPoint&, int, int icon, QWidget*) {
  log_.push_back({"tip", text, icon, 0, 0});
}

int CScriptedInteraction::RunModal(QDialog& dialog, const std::string& name) {
  int result = QDialog::Rejected;
  if (dialogs_.empty()) {
    ++unanswered_;
  } else {
    // Popped before it runs, so a script that opens a nested modal dialog hands that one the next
    // queued script.
    auto script = std::move(dialogs_.front());
    dialogs_.pop_front();
    result = script(dialog);
  }
  // Sets the result as exec would, so callers reading dialog.result() see the scripted value.
  dialog.setResult(result);
  log_.push_back({"dialog", name, 0, 0, result});
  return result;
}

bool CScriptedInteraction::InputText(const std::string& prompt, bool, std::string& value, QWidget*) {
  bool ok = false;
  if (inputs_.empty()) {
    ++unanswered_;
  } else {
    // A queued nullopt stands for a cancelled prompt: it is consumed and returns false.
    if (inputs_.front()) {
      value = *inputs_.front();
      ok = true;
    }
    inputs_.pop_front();
  }
  // The typed text is never recorded: prompts ask for passwords too.
  log_.push_back({"input", prompt, 0, 0, ok ? 1 : 0});
  return ok;
}

int CScriptedInteraction::PopupMenu(const std::vector<VekMenuItem>& items, const QPoint&, QWidget*) {
  int id = 0;
  if (menus_.empty()) {
    ++unanswered_;
  } else {
    id = menus_.front();
    menus_.pop_front();
  }
  std::string captions;
  for (const auto& item : items) {
    // Separators are left out; for items {1,"A"},{0,""},{3,"B"} the logged text is "A|B".
    if (item.first == 0) continue;
    if (!captions.empty()) captions += "|";
    captions += item.second;
  }
  log_.push_back({"menu", captions, 0, 0, id});
  return id;
}

bool CScriptedInteraction::CaptureImage(const std::string& path, QWidget*) {
  bool ok = false;
  if (captures_.empty()) {
    ++unanswered_;
  } else {
    QImage image(ToQ(captures_.front()));
    captures_.pop_front();
    // The source entry is consumed even when it does not decode.
    ok = !image.isNull() && image.save(ToQ(path));
  }
  log_.push_back({"camera", path, 0, 0, ok ? 1 : 0});
  return ok;
}

void CScriptedInteraction::ShowPicture(const std::string& path, QWidget*) {
  log_.push_back({"picture", path, 0, 0, 0});
}

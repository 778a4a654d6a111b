// CScriptedInteraction: the interaction object of tests. It records every box, tip, menu
// and dialog, and answers from queues filled beforehand:
//  - questions (boxes with buttons 1, 4 or 0x104) take the next of AnswerNext(); an OK-only box
//    is confirmed (1) without taking an answer;
//  - RunModal takes the next dialog script, which may fill and accept the dialog, and
//    returns what the script returns (the dialog is never shown);
//  - InputText, PopupMenu and CaptureImage take their own queues.
// An empty queue answers "cancelled" (0 / false) and counts the call as unanswered, so a
// test can tell a flow that asked more than it expected.
// Installs itself on construction and restores the previous object on destruction.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vekcontrol/interaction.h"

class CScriptedInteraction : public CVekInteraction {
 public:
  struct Shown {
    std::string kind;  // "box", "popup", "tip", "dialog", "input", "menu", "camera", "picture"
    std::string text;  // the message, the dialog name, the prompt, the file path
    int icon = 0;
    int buttons = 0;
    int result = 0;
  };

  CScriptedInteraction();
  ~CScriptedInteraction() override;

  void AnswerNext(int result) { answers_.push_back(result); }
  void OnNextDialog(std::function<int(QDialog&)> script) { dialogs_.push_back(std::move(script)); }
  void InputNext(std::optional<std::string> text) { inputs_.push_back(std::move(text)); }
  void MenuNext(int id) { menus_.push_back(id); }
  // The image file that the next CaptureImage copies to its path (empty: nothing taken).
  void CaptureNext(const std::string& sourceFile) { captures_.push_back(sourceFile); }

  const std::vector<Shown>& Log() const { return log_; }
  // Texts of everything of one kind, in order.
  std::vector<std::string> Texts(const std::string& kind) const;
  // The most recent message of any box or tip ("" when nothing was shown).
  std::string LastText() const;
  bool Saw(const std::string& text) const;
  int Unanswered() const { return unanswered_; }
  void Clear();

  int MessageBox(const std::string& text, int icon, int buttons, QWidget* owner) override;
  void PopupTips(const std::string& text, const QPoint& at, QWidget* owner) override;
  void ToolTips(const std::string& text, const QPoint& at, int ms, int icon,
                QWidget* owner) override;
  int RunModal(QDialog& dialog, const std::string& name) override;
  bool InputText(const std::string& prompt, bool secret, std::string& value,
                 QWidget* owner) override;
  int PopupMenu(const std::vector<VekMenuItem>& items, const QPoint& at, QWidget* owner) override;
  bool CaptureImage(const std::string& path, QWidget* owner) override;
  void ShowPicture(const std::string& path, QWidget* owner) override;

 private:
  CVekInteraction* previous_;
  std::vector<Shown> log_;
  std::deque<int> answers_;
  std::deque<std::function<int(QDialog&)>> dialogs_;
  std::deque<std::optional<std::string>> inputs_;
  std::deque<int> menus_;
  std::deque<std::string> captures_;
  int unanswered_ = 0;
};

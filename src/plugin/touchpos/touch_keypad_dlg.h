// CTouchKeypadDlg: the touch-screen till's on-screen keypad for quantities, prices, amounts,
// numbers of guests and table numbers (which also take the letters A to H). Keys are at
// least 64 px square; the value shows large above them. "确定" (or Enter) runs the check the
// caller gives and closes only on a value it accepts; the refusal is shown at the value.
// Runs modally through the interaction object as "CTouchKeypadDlg".
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;

class CTouchKeypadDlg : public QDialog {
 public:
  enum class Kind { kNumber, kWhole, kTableNo };
  CTouchKeypadDlg(QWidget* owner, const std::string& title, const std::string& initial,
                  Kind kind = Kind::kNumber);

  // "" accepts the value; otherwise the text shown at the value.
  std::function<std::string(const std::string& value)> check;

  // True with the accepted value.
  bool Run(std::string& value);
  // A key: "0".."9", ".", "00", "A".."H", "←" (back), "C" (clear). The first key replaces
  // the value shown when the keypad opened.
  void Press(const std::string& key);
  bool Confirm();
  std::string Text() const;
  void SetText(const std::string& text);

  void done(int result) override;

 protected:
  void keyPressEvent(class QKeyEvent* e) override;

 private:
  Kind kind_;
  bool fresh_ = true;
  bool confirmed_ = false;
  QLineEdit* value_;
  QLabel* prompt_;
};

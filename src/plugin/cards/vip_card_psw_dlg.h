// CVipCardPswDlg ("密码输入"): the card password prompt, run modally through the interaction
// object under its class name. Typing is hidden; nothing typed is logged or kept beyond the
// dialog's life.
//  - kVerify: the password of a card. A wrong password says "消费密码不正确！" and may be typed
//    again; the third wrong one closes the prompt (Run gives false).
//  - kNew: a new password typed twice (the issue compares the two: "验证码不正确！").
//  - kChange: the old password and a new one typed twice.
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"

class CVekEdit;

class CVipCardPswDlg : public CustWnd::CFormDialog {
 public:
  enum Mode { kVerify, kNew, kChange };
  static constexpr int kMaxTries = 3;

  CVipCardPswDlg(QWidget* owner, Mode mode, const std::string& cardNo = "");
  // True when accepted with a right password (kVerify) or with the fields filled.
  bool Run();

  std::string Password() const;  // the password (kVerify) or the new one
  std::string Repeat() const;    // the new password typed again
  std::string OldPassword() const;
  int Tries() const { return tries_; }  // wrong passwords typed (kVerify)

  CVekEdit* PasswordEdit() const { return password_; }
  CVekEdit* RepeatEdit() const { return repeat_; }
  CVekEdit* OldEdit() const { return old_; }

 private:
  bool Check();

  Mode mode_;
  std::string cardNo_;
  int tries_ = 0;
  CVekEdit* old_ = nullptr;
  CVekEdit* password_ = nullptr;
  CVekEdit* repeat_ = nullptr;
};

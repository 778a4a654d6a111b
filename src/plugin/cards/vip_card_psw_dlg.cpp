/*
 * Builds the card password prompt for its mode: kChange adds the old-password field, every mode
 * has the password field, and each mode but kVerify adds a repeat field. On OK only kVerify checks
 * anything, asking CheckVipCardPassword about the typed password.
 */
#include "cards/vip_card_psw_dlg.h"

#include "member/card_actions.h"
#include "member/card_password.h"
#include "vekcontrol/vek_edits.h"

namespace {

CVekEdit* HiddenEdit(QWidget* parent) {
  auto* edit = new CVekEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(32);
  return edit;
}

}  // namespace

CVipCardPswDlg::CVipCardPswDlg(QWidget* owner, Mode mode, const std::string& cardNo)
    : CFormDialog(owner, "密码输入"), mode_(mode), cardNo_(cardNo) {
  if (mode_ == kChange) {
    old_ = HiddenEdit(this);
    AddRow("原密码", old_);
  }
  password_ = HiddenEdit(this);
  AddRow(mode_ == kVerify ? "会员卡密码" : "新密码", password_);
  if (mode_ != kVerify) {
    repeat_ = HiddenEdit(this);
    AddRow("再次输入", repeat_);
  }
  onAccept = [this] { return Check(); };
}

bool CVipCardPswDlg::Run() { return CFormDialog::Run("CVipCardPswDlg"); }

std::string CVipCardPswDlg::Password() const { return password_->GetWindowTextW(); }
// A field not built in this mode gives "".
std::string CVipCardPswDlg::Repeat() const { return repeat_ ? repeat_->GetWindowTextW() : ""; }
std::string CVipCardPswDlg::OldPassword() const { return old_ ? old_->GetWindowTextW() : ""; }

bool CVipCardPswDlg::Check() {
  if (mode_ != kVerify) return true;
  if (CCustomerBLL::CheckVipCardPassword(cardNo_, Password())) return true;
  // tries_ is never reset, so wrong passwords count over the dialog's whole life. Clearing the
  // field means the next try must be typed anew.
  ++tries_;
  password_->clear();
  CustWnd::Tip(CVekDataCommon::kWrongCardPassword, password_);
  // The third wrong password ends the prompt.
  if (tries_ >= kMaxTries) QDialog::done(QDialog::Rejected);
  return false;
}

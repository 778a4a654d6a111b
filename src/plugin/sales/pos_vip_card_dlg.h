// CSalePosBillVipCard: the member card that pays at the till. The cashier scans or swipes the
// card (a card reader types the number and Enter) or types the member's telephone, Enter
// reads it and shows the holder, the kind and the balance; the password follows when the
// card has one, and Enter confirms. The checks (ReadPosCard, pos_checkout.h) refuse at the
// field with their texts. Runs modally through the interaction object as
// "CSalePosBillVipCard". The typed password stays only as long as the dialog.
#pragma once

#include <QDialog>

#include <string>

#include "member/card_read.h"

class CVekEdit;
class CVekStatic;

class CSalePosBillVipCard : public QDialog {
 public:
  CSalePosBillVipCard(QWidget* owner, const std::string& cardNo);

  // True when a card was read and confirmed.
  bool Run();
  // Enter in the number field: reads the card and shows it (false: the refusal is shown).
  bool ReadCard();
  // Enter in the password field and "确定": every check, then the dialog closes.
  bool Confirm();

  const CVekDataCommon::MemberCard& Card() const { return card_; }
  std::string Password() const;
  CVekEdit* CardEdit() const { return cardNo_; }
  CVekEdit* PasswordEdit() const { return password_; }
  std::string InfoText() const;

  void done(int result) override;

 private:
  CVekDataCommon::MemberCard card_;
  bool confirmed_ = false;
  CVekEdit* cardNo_;
  CVekEdit* password_;
  CVekStatic* info_;
};

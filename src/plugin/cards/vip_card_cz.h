// CVipCardCZ ("会员卡快速充值", "收银台快速充值"): the cash desk's quick recharge of a
// stored-value card. The card is read from the number field; entering the amount proposes
// the bonus of the recharge bonus table and the money taken (both may be changed). Checks in
// order: the number, the network, "会员卡还没有激活，不能使用！",
// "会员卡不是储值卡，不能在收银台使用！", the card's status, right 012002, the amount, a zero
// collection's question, the confirmation "卡号[%s] \r\n本次充值[%.02lf]元，赠送[%.02lf]元!",
// the card password; then RechargeMemberCard (ticket "会员卡充值2"). Run modally through the
// interaction object under its class name; a success closes it.
#pragma once

#include <QDialog>

#include <string>

#include "member/card_read.h"

class CVekEdit;
class CVekNumberEdit;
class CVekSelectWnd;
class CVekStatic;

class CVipCardCZ : public QDialog {
 public:
  CVipCardCZ(QWidget* owner, const std::string& cardNo = "");
  bool Run();
  bool ReadCard();
  // Fills the bonus and the money taken from the amount typed.
  void ProposeBonus();
  bool Save();

  CVekEdit* CardEdit() const { return cardNo_; }
  CVekNumberEdit* AmountEdit() const { return amount_; }
  CVekNumberEdit* BonusEdit() const { return bonus_; }
  CVekNumberEdit* CollectedEdit() const { return collected_; }
  CVekSelectWnd* Account() const { return account_; }

 private:
  CVekDataCommon::MemberCard card_;
  std::string readNo_;
  CVekEdit* cardNo_;
  CVekStatic* info_;
  CVekNumberEdit* amount_;
  CVekNumberEdit* bonus_;
  CVekNumberEdit* collected_;
  CVekSelectWnd* account_;
};

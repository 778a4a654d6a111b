// CVipCardCKConsumeDlg ("消费划卡"): consumption of a count or period card by swiping it: the
// card is read from the number field (a card reader ends with Enter), the uses are typed
// (1 by default), "本次免单" marks a free use. Checks in order: "请输入卡号！", the network,
// "会员卡号不存在！", "会员卡还没有开卡！", the card's status, "会员卡不是次卡或期限卡！",
// right 012001, the confirmation, the card password; then ConsumeMemberCard. Run modally
// through the interaction object under its class name; a success closes it.
#pragma once

#include <QDialog>

#include <string>

#include "member/card_actions.h"
#include "member/card_read.h"

class CVekCheckBox;
class CVekEdit;
class CVekNumberEdit;
class CVekStatic;

class CVipCardCKConsumeDlg : public QDialog {
 public:
  CVipCardCKConsumeDlg(QWidget* owner, const std::string& cardNo = "");
  bool Run();
  // Reads the card of the number field and shows it; false with the reading's text.
  bool ReadCard();
  bool Save();

  CVekEdit* CardEdit() const { return cardNo_; }
  CVekNumberEdit* CountEdit() const { return count_; }
  CVekCheckBox* FreeCheck() const { return free_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  std::string InfoText() const;
  const CVekDataCommon::CardActionResult& Result() const { return result_; }

 private:
  CVekDataCommon::MemberCard card_;
  std::string readNo_;  // the number the card was read for
  CVekDataCommon::CardActionResult result_;
  CVekEdit* cardNo_;
  CVekStatic* info_;
  CVekNumberEdit* count_;
  CVekCheckBox* free_;
  CVekEdit* remark_;
};

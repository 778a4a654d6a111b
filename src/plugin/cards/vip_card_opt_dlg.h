// CVipCardOptDlg: one operation on one card, in the mode the card window chose: consume
// (money cards), recharge, return, change of card, loss report and its cancellation, disable
// and enable. Run modally through the interaction object under its class name.
//
// The card window has made checks 1 to 4 (number, network, status, right) before opening
// it. Save() reads the fields (an amount that is no amount is refused at its field), asks the
// mode's questions and the confirmation with the figures ("否" keeps the dialog open with the
// input), asks the card password when the card has one, and makes the one business call of
// card_actions.h; a refusal or failure keeps the dialog open, a success closes it.
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"
#include "member/card_actions.h"
#include "member/card_read.h"

class QFormLayout;
class CVekCheckBox;
class CVekDateTime;
class CVekEdit;
class CVekNumberEdit;
class CVekRadioBox;
class CVekSelectWnd;
class CVekStatic;

class CVipCardOptDlg : public QDialog {
 public:
  enum Mode { kConsume, kRecharge, kReturn, kChange, kLoss, kFound, kDisable, kEnable };
  // The right an operation needs (012001 ... 012004).
  static const char* RightOf(Mode mode);
  static CVekDataCommon::CardUse UseOf(Mode mode);
  static std::string TitleOf(Mode mode);

  CVipCardOptDlg(QWidget* owner, Mode mode, const CVekDataCommon::MemberCard& card);
  // Runs modally; true when the operation was saved.
  bool Run();
  // The save flow of the OK button; true when saved (the dialog then closes).
  bool Save();

  Mode GetMode() const { return mode_; }
  const CVekDataCommon::CardActionResult& Result() const { return result_; }
  // A return that asked for a replacement card ("换卡退卡").
  bool ReplaceAfterReturn() const;
  std::string DueText() const;

  CVekNumberEdit* AmountEdit() const { return amount_; }
  CVekNumberEdit* BonusEdit() const { return bonus_; }
  CVekNumberEdit* CollectedEdit() const { return collected_; }
  CVekNumberEdit* RefundRateEdit() const { return refundRate_; }
  CVekNumberEdit* ConsumeRateEdit() const { return consumeRate_; }
  CVekNumberEdit* RefundEdit() const { return refund_; }
  CVekDateTime* StartDate() const { return start_; }
  CVekDateTime* EndDate() const { return end_; }
  CVekSelectWnd* Account() const { return account_; }
  CVekCheckBox* FreeCheck() const { return free_; }
  CVekRadioBox* ReplaceRadio() const { return replace_; }
  CVekEdit* NewCardEdit() const { return newCard_; }
  CVekEdit* RemarkEdit() const { return remark_; }

 private:
  void BuildConsume(QFormLayout* form);
  void BuildRecharge(QFormLayout* form);
  void BuildReturn(QFormLayout* form);
  void ProposeBonus();
  void ProposeEndDate();
  void ProposeRefund();
  bool SaveConsume();
  bool SaveRecharge();
  bool SaveReturn();
  bool SaveChange();
  bool SaveState();

  Mode mode_;
  CVekDataCommon::MemberCard card_;
  CVekDataCommon::CardActionResult result_;
  CVekNumberEdit* amount_ = nullptr;
  CVekNumberEdit* bonus_ = nullptr;
  CVekNumberEdit* collected_ = nullptr;
  CVekNumberEdit* refundRate_ = nullptr;
  CVekNumberEdit* consumeRate_ = nullptr;
  CVekNumberEdit* refund_ = nullptr;
  CVekStatic* due_ = nullptr;
  CVekDateTime* start_ = nullptr;
  CVekDateTime* end_ = nullptr;
  CVekSelectWnd* account_ = nullptr;
  CVekCheckBox* free_ = nullptr;
  CVekRadioBox* direct_ = nullptr;
  CVekRadioBox* replace_ = nullptr;
  CVekEdit* newCard_ = nullptr;
  CVekEdit* remark_ = nullptr;
};

/*
 * A quick-recharge dialog for a member card. It reads the card from the number field the same way
 * the consume dialog does, with readNo_ tying card_ to the number it was read for. Typing a
 * recharge amount proposes a bonus and a collected amount. Save builds a CardRechargeInput from
 * the card, the three amounts and the chosen account. It confirms, asks the card password and
 * calls RechargeMemberCard. The dialog closes only on success.
 */
#include "cards/vip_card_cz.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "cards/card_wnd.h"
#include "data/vocabulary.h"
#include "frame/cust_base_dlg.h"
#include "member/card_actions.h"
#include "member/member_points.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CVekDataCommon;

CVipCardCZ::CVipCardCZ(QWidget* owner, const std::string& cardNo) : QDialog(owner) {
  setWindowTitle(QString::fromUtf8("会员卡快速充值"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cardNo_ = new CVekEdit(this);
  cardNo_->SetTipText("刷卡或输入卡号后回车");
  cardNo_->SetWindowTextW(cardNo);
  info_ = new CVekStatic(this);
  // The three amount fields keep the default of two decimals.
  amount_ = CardWnd::NewAmountEdit(this);
  bonus_ = CardWnd::NewAmountEdit(this);
  collected_ = CardWnd::NewAmountEdit(this);
  account_ = new CVekSelectWnd(this);
  // The cash row is preselected, so by default the recharge goes to the default account ("").
  CardWnd::FillAccounts(account_);
  form->addRow(QString::fromUtf8("卡号"), cardNo_);
  form->addRow(QString(), info_);
  form->addRow(QString::fromUtf8("充值金额"), amount_);
  form->addRow(QString::fromUtf8("赠送金额"), bonus_);
  form->addRow(QString::fromUtf8("本次收款"), collected_);
  form->addRow(QString::fromUtf8("收款方式"), account_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QString::fromUtf8("充值(F9)"), QDialogButtonBox::AcceptRole);
  ok->setShortcut(QKeySequence(Qt::Key_F9));
  buttons->addButton(QString::fromUtf8("取消(Esc)"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { Save(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // textEdited fires only on user typing, not on SetDouble. Each amount edit therefore overwrites
  // bonus and collected, while hand edits to those two last until the amount is typed again.
  connect(amount_, &QLineEdit::textEdited, this, [this] { ProposeBonus(); });
  cardNo_->onEnter = [this] {
    if (ReadCard()) amount_->setFocus();
  };
  amount_->onEnter = [this] { Save(); };
  if (!cardNo.empty()) ReadCard();
}

bool CVipCardCZ::Run() { return RunModalDialog(*this, "CVipCardCZ") == QDialog::Accepted; }

bool CVipCardCZ::ReadCard() {
  std::string msg;
  readNo_ = cardNo_->GetWindowTextW();
  ReadMemberCard(readNo_, card_, msg);
  info_->SetWindowTextW(card_.Read() ? card_.custName + "  " + card_.cardName + "  余额：" +
                                           CardAmountText(card_, card_.leaveAmount)
                                     : "");
  const std::string refusal = CardUseRefusal(CardUse::kQuickRecharge, readNo_, card_);
  if (refusal.empty()) return true;
  CustWnd::Tip(refusal, cardNo_);
  return false;
}

void CVipCardCZ::ProposeBonus() {
  double amount = 0;
  // An invalid amount leaves the other two fields unchanged, but ReadAmount's tip and focus change
  // happen while the user is still typing.
  if (!CardWnd::ReadAmount(amount_, "充值金额", amount)) return;
  // The bonus comes from the recharge rule as text and is converted to a number; collected is
  // proposed equal to the amount, so typing 500 sets collected to 500.
  bonus_->SetDouble(CUtil::ToDouble(CCustomerBLL::GetRechargeBonus(amount)));
  collected_->SetDouble(amount);
}

bool CVipCardCZ::Save() {
  if (cardNo_->GetWindowTextW() != readNo_ && !ReadCard()) return false;
  const std::string refusal = CardUseRefusal(CardUse::kQuickRecharge, readNo_, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, cardNo_);
    return false;
  }
  if (!CustWnd::CheckRight("012002", cardNo_)) return false;
  // The recharge starts now and keeps the card's end date, cut to its first 10 characters.
  CardRechargeInput in{.cardID = card_.cardID,
                       .startDate = CUtil::GetCurDateTimeString(0),
                       .endDate = card_.endDate.substr(0, 10),
                       .account = CardWnd::ChosenAccount(account_),
                       .quick = true};
  // The dates are compared as strings; when the card's end falls before the start, the end is set
  // to the start.
  if (in.endDate < in.startDate) in.endDate = in.startDate;
  // The first field that fails stops the save, with its tip shown and its field focused.
  if (!CardWnd::ReadAmount(amount_, "充值金额", in.amount) ||
      !CardWnd::ReadAmount(bonus_, "赠送金额", in.bonus) ||
      !CardWnd::ReadAmount(collected_, "本次收款", in.collected))
    return false;
  // Only the recharge amount must be above zero; a bonus or collected amount of 0 is accepted.
  if (in.amount <= 0) {
    CustWnd::Tip("充值不能小于等于零！", amount_);
    return false;
  }
  // Collecting nothing needs its own extra confirmation before the summary question.
  if (IsZeroMoney(in.collected) && !CardWnd::Confirm("本次收款为零，确认要继续？", this))
    return false;
  if (!CardWnd::Confirm(RechargeQuestion(card_, in), this)) return false;
  // The typed password is written straight into the input; it stays empty for cards without a
  // password.
  if (!CardWnd::AskCardPassword(card_, this, in.password)) return false;
  CardActionResult r;
  const bool ok = RechargeMemberCard(in, r);
  CardWnd::ShowResult(ok, r, this);
  // A failed recharge leaves the dialog open; nothing from it is kept after the call.
  if (ok) accept();
  return ok;
}

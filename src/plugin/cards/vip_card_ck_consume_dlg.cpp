/*
 * A dialog that consumes uses of a card. The number field is read into card_ on Enter, or at
 * construction when a number is given. readNo_ records which number card_ belongs to, so Save
 * rereads the card only when the field changed after the last read. Save checks the refusal, the
 * right, the count, the confirmation and the password in that order, stopping at the first that
 * fails. It then calls ConsumeMemberCard and accepts the dialog only on success.
 */
#include "cards/vip_card_ck_consume_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "cards/card_wnd.h"
#include "frame/cust_base_dlg.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"

using namespace CVekDataCommon;

CVipCardCKConsumeDlg::CVipCardCKConsumeDlg(QWidget* owner, const std::string& cardNo)
    : QDialog(owner) {
  setWindowTitle(QString::fromUtf8("消费划卡"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cardNo_ = new CVekEdit(this);
  cardNo_->SetTipText("刷卡或输入卡号后回车");
  cardNo_->SetWindowTextW(cardNo);
  info_ = new CVekStatic(this);
  // Zero decimals keeps the count whole; 1 is set as the default use count.
  count_ = CardWnd::NewAmountEdit(this, 0);
  count_->SetLong(1);
  free_ = new CVekCheckBox(this);
  free_->Create(this, "本次免单");
  remark_ = new CVekEdit(this);
  form->addRow(QString::fromUtf8("卡号"), cardNo_);
  form->addRow(QString(), info_);
  form->addRow(QString::fromUtf8("消费次数"), count_);
  form->addRow(QString(), free_);
  form->addRow(QString::fromUtf8("备注"), remark_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QString::fromUtf8("确定(F9)"), QDialogButtonBox::AcceptRole);
  ok->setShortcut(QKeySequence(Qt::Key_F9));
  buttons->addButton(QString::fromUtf8("取消(Esc)"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // OK is routed through Save rather than the accepted signal, so the dialog closes only when Save
  // calls accept.
  connect(ok, &QPushButton::clicked, this, [this] { Save(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Focus moves to the count only when the card can be consumed, so after a refused card a
  // reader's next swipe still lands in the number field.
  cardNo_->onEnter = [this] {
    if (ReadCard()) count_->setFocus();
  };
  count_->onEnter = [this] { Save(); };
  // A given number is read at once, so its info, or its refusal tip, shows when the dialog opens.
  if (!cardNo.empty()) ReadCard();
}

bool CVipCardCKConsumeDlg::Run() {
  return RunModalDialog(*this, "CVipCardCKConsumeDlg") == QDialog::Accepted;
}

std::string CVipCardCKConsumeDlg::InfoText() const { return info_->GetWindowTextW(); }

bool CVipCardCKConsumeDlg::ReadCard() {
  std::string msg;
  readNo_ = cardNo_->GetWindowTextW();
  // card_ is overwritten whether or not the read succeeds; Read() says whether it holds a card,
  // and the info line is cleared when it does not.
  ReadMemberCard(readNo_, card_, msg);
  info_->SetWindowTextW(card_.Read() ? card_.custName + "  " + card_.cardName +
                                           CardStatusSuffix(card_.status) + "  剩余：" +
                                           CardAmountText(card_, card_.leaveAmount) + "  " +
                                           CardDaysLeftText(card_.endDate)
                                     : "");
  // An empty refusal means the card may be used for count consumption.
  const std::string refusal = CardUseRefusal(CardUse::kConsumeCount, readNo_, card_);
  if (refusal.empty()) return true;
  CustWnd::Tip(refusal, cardNo_);
  return false;
}

bool CVipCardCKConsumeDlg::Save() {
  // When the number is unchanged, no reread happens and the refusal is checked again against the
  // card already read.
  if (cardNo_->GetWindowTextW() != readNo_ && !ReadCard()) return false;
  const std::string refusal = CardUseRefusal(CardUse::kConsumeCount, readNo_, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, cardNo_);
    return false;
  }
  if (!CustWnd::CheckRight("012001", cardNo_)) return false;
  double count = 0;
  // Any value ReadAmount accepts, from 0 to 1e9, goes on as the count; an empty field reads as 0.
  if (!CardWnd::ReadAmount(count_, "消费次数", count)) return false;
  // A check state of 1 means ticked.
  const bool free = free_->GetCheck() == 1;
  if (!CardWnd::Confirm(ConsumeQuestion(card_, count, free), this)) return false;
  std::string password;
  if (!CardWnd::AskCardPassword(card_, this, password)) return false;
  // The outcome is kept in result_ so that Result() can return it after the dialog closes.
  const bool ok = ConsumeMemberCard({.cardID = card_.cardID,
                                     .password = password,
                                     .amount = count,
                                     .free = free,
                                     .remark = remark_->GetWindowTextW()},
                                    result_);
  CardWnd::ShowResult(ok, result_, this);
  // On failure the dialog stays open with the fields as typed, so the user can try again.
  if (ok) accept();
  return ok;
}

/*
 * Drives the member-card payment dialog. Enter in the number field reads the card through
 * ReadPosCard without a password and shows the holder, the kind and the balance. Accepting runs
 * the full check with the typed password. Acceptance is routed through done, so a failed check
 * leaves the dialog open with a tip at the field at fault, and confirmed_ records a passed check
 * so Run does not repeat it. Card() holds the last card read or confirmed, or an empty card after
 * a failed read.
 */
#include "sales/pos_vip_card_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/cust_base_dlg.h"
#include "member/card_actions.h"
#include "sales/pos_checkout.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"

using namespace CCustomerBLL;

CSalePosBillVipCard::CSalePosBillVipCard(QWidget* owner, const std::string& cardNo)
    : QDialog(owner) {
  setWindowTitle(QString::fromUtf8("会员卡支付"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cardNo_ = new CVekEdit(this);
  cardNo_->SetTipText("刷卡、扫码或输入卡号/手机号后回车");
  cardNo_->SetWindowTextW(cardNo);
  password_ = new CVekEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  password_->SetTipText("消费密码（没有可不填）");
  info_ = new CVekStatic(this);
  info_->setMinimumHeight(48);
  info_->setStyleSheet("QLabel{font-size:15px;}");
  form->addRow(QString::fromUtf8("会员卡号"), cardNo_);
  form->addRow(QString::fromUtf8("消费密码"), password_);
  form->addRow(QString::fromUtf8("卡信息"), info_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定 Enter"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消 Esc"));
  // Neither button is an auto-default, so Enter in a field goes to that field's onEnter handler
  // rather than pressing a button.
  buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
  buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Focus moves on to the password only after a successful read; on a refusal the tip and the
  // selected text stay in the number field.
  cardNo_->onEnter = [this] {
    if (ReadCard()) password_->setFocus();
  };
  // accept() reaches done, which runs Confirm before the dialog may close.
  password_->onEnter = [this] { accept(); };
  resize(420, 200);
}

std::string CSalePosBillVipCard::Password() const { return password_->GetWindowTextW(); }
std::string CSalePosBillVipCard::InfoText() const { return info_->GetWindowTextW(); }

bool CSalePosBillVipCard::ReadCard() {
  // The password is checked on confirming; reading shows the card first.
  std::string msg;
  CVekDataCommon::MemberCard card;
  // The read passes an empty password, so a wrong-password answer only means the card has a
  // password; it still counts as read and is shown.
  const bool ok = ReadPosCard(cardNo_->GetWindowTextW(), "", card, msg) ||
                  msg == CVekDataCommon::kWrongCardPassword;
  // A failed read resets card_, so Card() never keeps a card from an earlier read.
  card_ = ok ? card : CVekDataCommon::MemberCard();
  if (!ok) {
    info_->SetWindowTextW("");
    CustWnd::Tip(msg, cardNo_);
    cardNo_->selectAll();
    return false;
  }
  info_->SetWindowTextW(card_.custName + "  " + CVekDataCommon::CardKindText(card_.cardType) + " " +
                        card_.cardNo + "\n余额：" + CUtil::GetFormatString(card_.leaveAmount, 2) +
                        (card_.hasPassword ? "  （需输入消费密码）" : ""));
  return true;
}

bool CSalePosBillVipCard::Confirm() {
  std::string msg;
  CVekDataCommon::MemberCard card;
  if (!ReadPosCard(cardNo_->GetWindowTextW(), Password(), card, msg)) {
    // A wrong password is reported at the password field; every other refusal is reported at the
    // card number.
    const bool password = msg == CVekDataCommon::kWrongCardPassword;
    CustWnd::Tip(msg, password ? password_ : cardNo_);
    (password ? password_ : cardNo_)->selectAll();
    return false;
  }
  card_ = card;
  return true;
}

void CSalePosBillVipCard::done(int result) {
  // A failed check returns without calling QDialog::done, which keeps the dialog open. confirmed_
  // keeps an accept that already passed from being checked twice.
  if (result == QDialog::Accepted && !confirmed_) {
    if (!Confirm()) return;
    confirmed_ = true;
  }
  QDialog::done(result);
}

bool CSalePosBillVipCard::Run() {
  confirmed_ = false;
  if (RunModalDialog(*this, "CSalePosBillVipCard") != QDialog::Accepted) {
    // The typed password is not kept after a cancelled run.
    password_->clear();
    return false;
  }
  // Covers an acceptance that did not pass through done's check.
  if (!confirmed_ && !Confirm()) return false;
  return true;
}

/*
 * Runs one card operation in a modal dialog whose form depends on the mode. Consume, recharge,
 * return and change build their own fields; the card-state modes add only the remark. Save first
 * asks CardUseRefusal whether the card may be used this way. It then calls the matching SaveX,
 * which reads the fields, asks its questions and the card password, calls the member-card action
 * and shows its result. Only a success closes the dialog. The Propose methods, wired to
 * textEdited, recompute the suggested bonus, end date and refund from the typed figures.
 */
#include "cards/vip_card_opt_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "cards/card_wnd.h"
#include "data/vocabulary.h"
#include "member/member_points.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CVekDataCommon;

namespace {

// Any mode not listed maps to enable. Only modes outside consume, recharge, return and change
// reach this, through TitleOf's default and SaveState.
int OptTypeOf(CVipCardOptDlg::Mode mode) {
  switch (mode) {
    case CVipCardOptDlg::kLoss: return kVipOptLoss;
    case CVipCardOptDlg::kFound: return kVipOptFound;
    case CVipCardOptDlg::kDisable: return kVipOptDisable;
    default: return kVipOptEnable;
  }
}

CVekStatic* Label(QWidget* parent, const std::string& text) {
  auto* l = new CVekStatic(parent);
  l->SetWindowTextW(text);
  return l;
}

}  // namespace

// Return and change share one right, and every mode beyond the four listed shares another.
const char* CVipCardOptDlg::RightOf(Mode mode) {
  switch (mode) {
    case kConsume: return "012001";
    case kRecharge: return "012002";
    case kReturn:
    case kChange: return "012003";
    default: return "012004";
  }
}

CardUse CVipCardOptDlg::UseOf(Mode mode) {
  switch (mode) {
    case kConsume: return CardUse::kConsume;
    case kRecharge: return CardUse::kRecharge;
    case kReturn: return CardUse::kReturn;
    case kChange: return CardUse::kChange;
    case kLoss: return CardUse::kLoss;
    case kFound: return CardUse::kFound;
    case kDisable: return CardUse::kDisable;
    default: return CardUse::kEnable;
  }
}

std::string CVipCardOptDlg::TitleOf(Mode mode) {
  switch (mode) {
    case kConsume: return "会员卡消费";
    case kRecharge: return "会员卡充值";
    case kReturn: return "会员卡退卡";
    case kChange: return "会员卡换卡";
    // Titles for the state modes are built from the action name of their operation type.
    default: return "会员卡" + CardStateActionName(OptTypeOf(mode));
  }
}

CVipCardOptDlg::CVipCardOptDlg(QWidget* owner, Mode mode, const MemberCard& card)
    : QDialog(owner), mode_(mode), card_(card) {
  setWindowTitle(ToQ(TitleOf(mode)));
  auto* layout = new QVBoxLayout(this);
  // The heading shows the number, member, kind with status suffix, and the balance as
  // CardAmountText formats it for this card.
  auto* head = Label(this, "卡号：" + card.cardNo + "    会员：" + card.custName + "    " +
                               CardKindText(card.cardType) + CardStatusSuffix(card.status) +
                               "    余额：" + CardAmountText(card, card.leaveAmount));
  layout->addWidget(head);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  switch (mode) {
    case kConsume: BuildConsume(form); break;
    case kRecharge: BuildRecharge(form); break;
    case kReturn: BuildReturn(form); break;
    case kChange:
      // Change mode builds its one field inline. The constructor's last line makes Enter in it
      // call Save.
      newCard_ = new CVekEdit(this);
      newCard_->SetTipText("刷卡或输入新卡号");
      form->addRow(QString::fromUtf8("新卡号"), newCard_);
      break;
    default: break;
  }
  remark_ = new CVekEdit(this);
  form->addRow(QString::fromUtf8("备注"), remark_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QString::fromUtf8("确定(F9)"), QDialogButtonBox::AcceptRole);
  // F9 triggers the OK button. Esc reaches reject through QDialog's own key handling.
  ok->setShortcut(QKeySequence(Qt::Key_F9));
  buttons->addButton(QString::fromUtf8("取消(Esc)"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // OK calls Save instead of accepting, so the dialog stays open unless Save succeeds.
  connect(ok, &QPushButton::clicked, this, [this] { Save(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (newCard_) newCard_->onEnter = [this] { Save(); };
}

void CVipCardOptDlg::BuildConsume(QFormLayout* form) {
  // Money cards take two decimals and count cards take whole numbers.
  amount_ = CardWnd::NewAmountEdit(this, card_.Money() ? 2 : 0);
  form->addRow(QString::fromUtf8(card_.Money() ? "消费金额" : "消费次数"), amount_);
  free_ = new CVekCheckBox(this);
  free_->Create(this, "本次免单");
  form->addRow(QString(), free_);
  amount_->onEnter = [this] { Save(); };
}

void CVipCardOptDlg::BuildRecharge(QFormLayout* form) {
  // The label follows the card kind: money, then count, otherwise renewal days.
  const char* what = card_.Money() ? "充值金额" : card_.Count() ? "充值次数" : "续期天数";
  amount_ = CardWnd::NewAmountEdit(this, card_.Money() ? 2 : 0);
  form->addRow(QString::fromUtf8(what), amount_);
  // Period cards get no bonus field, so ProposeBonus and SaveRecharge test bonus_ before using it.
  if (!card_.Period()) {
    bonus_ = CardWnd::NewAmountEdit(this, card_.Money() ? 2 : 0);
    form->addRow(QString::fromUtf8(card_.Money() ? "赠送金额" : "赠送次数"), bonus_);
  }
  start_ = new CVekDateTime(this);
  start_->SetTimeText(CUtil::GetCurDateTimeString(0));
  end_ = new CVekDateTime(this);
  // The end date defaults to the card's current end day, or today when it has none.
  end_->SetTimeText(card_.endDate.empty() ? CUtil::GetCurDateTimeString(0)
                                          : card_.endDate.substr(0, 10));
  form->addRow(QString::fromUtf8("开始日期"), start_);
  form->addRow(QString::fromUtf8("结束日期"), end_);
  collected_ = CardWnd::NewAmountEdit(this);
  form->addRow(QString::fromUtf8("本次收款"), collected_);
  account_ = new CVekSelectWnd(this);
  CardWnd::FillAccounts(account_);
  form->addRow(QString::fromUtf8("收款方式"), account_);
  // Each edit proposes both values. Each proposer returns early when it does not apply to the
  // card's kind.
  connect(amount_, &QLineEdit::textEdited, this, [this] {
    ProposeBonus();
    ProposeEndDate();
  });
}

void CVipCardOptDlg::BuildReturn(QFormLayout* form) {
  // The initial rates, due text and refund come from ProposeRefund's defaults for the card.
  // Editing either rate later recomputes them with the typed rates.
  const RefundProposal p = CVekDataCommon::ProposeRefund(card_);
  refundRate_ = CardWnd::NewAmountEdit(this);
  refundRate_->SetDouble(p.refundRate);
  consumeRate_ = CardWnd::NewAmountEdit(this);
  consumeRate_->SetDouble(p.consumeRate);
  form->addRow(QString::fromUtf8("退卡折扣(%)"), refundRate_);
  form->addRow(QString::fromUtf8("消费折扣(%)"), consumeRate_);
  due_ = Label(this, p.text);
  form->addRow(QString::fromUtf8("应退金额"), due_);
  refund_ = CardWnd::NewAmountEdit(this);
  refund_->SetDouble(p.due);
  form->addRow(QString::fromUtf8("实退金额"), refund_);
  account_ = new CVekSelectWnd(this);
  CardWnd::FillAccounts(account_);
  form->addRow(QString::fromUtf8("退款方式"), account_);
  auto* modes = new QWidget(this);
  auto* row = new QHBoxLayout(modes);
  row->setContentsMargins(0, 0, 0, 0);
  direct_ = new CVekRadioBox(modes);
  direct_->Create(modes, "直接退卡");
  replace_ = new CVekRadioBox(modes);
  replace_->Create(modes, "换卡退卡");
  // Direct return is preselected. The caller reads the other choice through ReplaceAfterReturn.
  direct_->SetCheck(1);
  row->addWidget(direct_);
  row->addWidget(replace_);
  form->addRow(QString(), modes);
  for (CVekNumberEdit* e : {refundRate_, consumeRate_})
    connect(e, &QLineEdit::textEdited, this, [this] { ProposeRefund(); });
}

void CVipCardOptDlg::ProposeBonus() {
  double amount = 0;
  // Runs only with a bonus field and a readable amount, and changes something only for money
  // cards. Collected is set to the amount, so typing 300 gives collected 300.
  if (!bonus_ || !CardWnd::ReadAmount(amount_, "充值", amount)) return;
  if (card_.Money()) {
    bonus_->SetDouble(CUtil::ToDouble(CCustomerBLL::GetRechargeBonus(amount)));
    collected_->SetDouble(amount);
  }
}

void CVipCardOptDlg::ProposeEndDate() {
  double days = 0;
  if (!card_.Period() || !CardWnd::ReadAmount(amount_, "续期天数", days)) return;
  // The days are truncated to an int, so 30.9 becomes 30. RenewedEndDate works out the new end
  // from the card and that count.
  end_->SetTimeText(RenewedEndDate(card_, static_cast<int>(days)));
}

void CVipCardOptDlg::ProposeRefund() {
  double refundRate = 0, consumeRate = 0;
  if (!CardWnd::ReadAmount(refundRate_, "退卡折扣", refundRate) ||
      !CardWnd::ReadAmount(consumeRate_, "消费折扣", consumeRate))
    return;
  // Both the due text and the refund are recomputed, so a refund typed by hand is overwritten on
  // the next rate edit.
  const RefundProposal p = CVekDataCommon::ProposeRefund(card_, refundRate, consumeRate);
  due_->SetWindowTextW(p.text);
  refund_->SetDouble(p.due);
}

// Returns an empty string when due_ was never built.
std::string CVipCardOptDlg::DueText() const { return due_ ? due_->GetWindowTextW() : ""; }

// Returns false when there are no radio buttons.
bool CVipCardOptDlg::ReplaceAfterReturn() const { return replace_ && replace_->GetCheck() == 1; }

bool CVipCardOptDlg::Run() { return RunModalDialog(*this, "CVipCardOptDlg") == QDialog::Accepted; }

bool CVipCardOptDlg::Save() {
  // Checked before any mode-specific reading. A refused card gets a tip and the dialog stays open.
  const std::string refusal = CardUseRefusal(UseOf(mode_), card_.cardNo, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, this);
    return false;
  }
  bool ok = false;
  switch (mode_) {
    case kConsume: ok = SaveConsume(); break;
    case kRecharge: ok = SaveRecharge(); break;
    case kReturn: ok = SaveReturn(); break;
    case kChange: ok = SaveChange(); break;
    default: ok = SaveState(); break;
  }
  // Only a success closes the dialog; a failure keeps the input for another try.
  if (ok) accept();
  return ok;
}

bool CVipCardOptDlg::SaveConsume() {
  double amount = 0;
  if (!CardWnd::ReadAmount(amount_, card_.Money() ? "消费金额" : "消费次数", amount)) return false;
  const bool free = free_->GetCheck() == 1;
  // The order is confirmation, then password, then the action; declining either ends with nothing
  // done.
  if (!CardWnd::Confirm(ConsumeQuestion(card_, amount, free), this)) return false;
  std::string password;
  if (!CardWnd::AskCardPassword(card_, this, password)) return false;
  const bool ok = ConsumeMemberCard({.cardID = card_.cardID,
                                     .password = password,
                                     .amount = amount,
                                     .free = free,
                                     .remark = remark_->GetWindowTextW()},
                                    result_);
  CardWnd::ShowResult(ok, result_, this);
  return ok;
}

bool CVipCardOptDlg::SaveRecharge() {
  CardRechargeInput in{.cardID = card_.cardID,
                       .startDate = start_->GetTimeText(),
                       .endDate = end_->GetTimeText(),
                       .account = CardWnd::ChosenAccount(account_),
                       .remark = remark_->GetWindowTextW()};
  if (!CardWnd::ReadAmount(amount_, "充值", in.amount) ||
      (bonus_ && !CardWnd::ReadAmount(bonus_, "赠送", in.bonus)) ||
      !CardWnd::ReadAmount(collected_, "本次收款", in.collected))
    return false;
  // The two dates are compared as the text the controls return.
  if (in.startDate > in.endDate) {
    CustWnd::Tip("开始日期不能大于结束日期！", end_);
    return false;
  }
  // A zero or negative amount is refused. A zero payment is allowed only after the confirmation
  // below.
  if (in.amount <= 0) {
    CustWnd::Tip("充值不能小于等于零！", amount_);
    return false;
  }
  if (IsZeroMoney(in.collected) && !CardWnd::Confirm("本次收款为零，确认要继续？", this))
    return false;
  if (!CardWnd::Confirm(RechargeQuestion(card_, in), this)) return false;
  if (!CardWnd::AskCardPassword(card_, this, in.password)) return false;
  const bool ok = RechargeMemberCard(in, result_);
  CardWnd::ShowResult(ok, result_, this);
  return ok;
}

bool CVipCardOptDlg::SaveReturn() {
  CardReturnInput in{.cardID = card_.cardID,
                     .account = CardWnd::ChosenAccount(account_),
                     .remark = remark_->GetWindowTextW()};
  // Only the refund amount is read, since the rates serve the proposal alone. The direct or
  // replace choice is not part of the input.
  if (!CardWnd::ReadAmount(refund_, "实退金额", in.refund)) return false;
  if (!CustWnd::AskDestructive(ReturnQuestion(card_, in.refund), this)) return false;
  if (!CardWnd::AskCardPassword(card_, this, in.password)) return false;
  const bool ok = ReturnMemberCard(in, result_);
  CardWnd::ShowResult(ok, result_, this);
  return ok;
}

bool CVipCardOptDlg::SaveChange() {
  // The number is normalized before the empty check, so input that normalizes to nothing is
  // refused.
  const std::string newNo = NormalizeCardInput(newCard_->GetWindowTextW());
  if (newNo.empty()) {
    CustWnd::Tip("换卡新卡号不能为空！", newCard_);
    return false;
  }
  if (!CustWnd::AskDestructive(ChangeCardQuestion(card_, newNo), this)) return false;
  std::string password;
  if (!CardWnd::AskCardPassword(card_, this, password)) return false;
  const bool ok = ChangeMemberCardNo(card_.cardID, password, newNo, result_);
  CardWnd::ShowResult(ok, result_, this);
  return ok;
}

bool CVipCardOptDlg::SaveState() {
  const int optType = OptTypeOf(mode_);
  // Disabling an expired card asks an extra question first. Other state changes go straight to the
  // destructive question.
  if (optType == kVipOptDisable && CardExpired(card_) &&
      !CardWnd::Confirm("该卡已过期,是否继续停用?", this))
    return false;
  if (!CustWnd::AskDestructive(CardStateQuestion(card_, optType), this)) return false;
  std::string password;
  if (!CardWnd::AskCardPassword(card_, this, password)) return false;
  // The remark is passed along with every state change.
  const bool ok =
      SetMemberCardState(card_.cardID, password, optType, remark_->GetWindowTextW(), result_);
  CardWnd::ShowResult(ok, result_, this);
  return ok;
}

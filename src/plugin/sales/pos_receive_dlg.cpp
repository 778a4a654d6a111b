/*
 * Builds the checkout's receiving dialog and turns its fields into a PosPayment. The constructor
 * lays out the cash field, the bank-card toggle, kPosMaxAccounts account rows, the member-card row
 * and a large change label. Every amount edit recomputes the change as it is typed and accepts on
 * Enter. ReadCard stores the card in pay_ and splits what is due between card and cash. Accepting
 * runs Confirm through done: Gather parses the fields, CheckPosReceive judges them, and only then
 * are pay_ and change_ replaced.
 */
#include "sales/pos_receive_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "frame/cust_base_dlg.h"
#include "sales/pos_vip_card_dlg.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CCustomerBLL;

namespace {

std::string MoneyStr(double v) { return CUtil::GetFormatString(v, 2); }

}  // namespace

CSalePosReceiveDlg::CSalePosReceiveDlg(QWidget* owner, const PosPayment& pay)
    : QDialog(owner), pay_(pay) {
  setWindowTitle(QString::fromUtf8("收款"));
  auto* layout = new QVBoxLayout(this);
  due_ = new CVekStatic(this);
  due_->setStyleSheet("QLabel{font-size:30px;font-weight:bold;color:#1a5fb4;}");
  due_->SetWindowTextW(DueText());
  layout->addWidget(due_);

  auto* grid = new QGridLayout;
  auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  cash_ = new CVekEdit(this);
  cash_->setStyleSheet("QLineEdit{font-size:22px;}");
  // Cash starts at the full amount due, so an exact cash payment needs only Enter.
  cash_->SetWindowTextW(MoneyStr(pay_.due));
  bankCard_ = new CVekCheckBox(this);
  bankCard_->Create(this, "刷卡 F2");
  int r = 0;
  grid->addWidget(label("现金 F1"), r, 0);
  grid->addWidget(cash_, r, 1);
  grid->addWidget(bankCard_, r, 2);
  std::vector<std::string> accounts;
  // The account list keeps accounts with Status=0, AccID>1 and IsPOS<>1. The same list feeds every
  // account row.
  CVekGetSelData::GetAccountList(Db().Db(), accounts, {" And Status=0 And AccID>1 And IsPOS<>1", {}});
  // accountSel_ and accountAmount_ are filled in step, so index i names one account row. The Enter
  // wiring below uses indices 0 to 2, so there must be at least three rows.
  for (int i = 0; i < kPosMaxAccounts; ++i) {
    ++r;
    auto* sel = new CVekSelectWnd(this);
    sel->SetListData(accounts);
    auto* amount = new CVekEdit(this);
    amount->SetTipText("金额");
    grid->addWidget(label(i == 0 ? "其他账户" : ""), r, 0);
    grid->addWidget(sel, r, 1);
    grid->addWidget(amount, r, 2);
    accountSel_.push_back(sel);
    accountAmount_.push_back(amount);
  }
  ++r;
  auto* readCard = new QPushButton(QString::fromUtf8("会员卡 F3"), this);
  readCard->setAutoDefault(false);
  connect(readCard, &QPushButton::clicked, this, [this] { ReadCard(); });
  cardInfo_ = new CVekStatic(this);
  grid->addWidget(readCard, r, 0);
  grid->addWidget(cardInfo_, r, 1, 1, 2);
  ++r;
  cardAmount_ = new CVekEdit(this);
  cardAmount_->SetTipText("从会员卡余额中扣");
  keepChange_ = new CVekCheckBox(this);
  keepChange_->Create(this, "找零存卡 F4");
  grid->addWidget(label("扣卡余额"), r, 0);
  grid->addWidget(cardAmount_, r, 1);
  grid->addWidget(keepChange_, r, 2);
  layout->addLayout(grid);

  change_label_ = new CVekStatic(this);
  change_label_->setStyleSheet("QLabel{font-size:34px;font-weight:bold;color:#c01c28;}");
  layout->addWidget(change_label_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定 Enter"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消 Esc"));
  for (auto b : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) buttons->button(b)->setAutoDefault(false);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Enter confirms from every amount; typing shows the change at once.
  for (CVekEdit* e : std::vector<CVekEdit*>{cash_, cardAmount_, accountAmount_[0],
                                            accountAmount_[1], accountAmount_[2]}) {
    e->onEnter = [this] { accept(); };
    connect(e, &QLineEdit::textChanged, this, [this] { ShowChange(); });
  }
  bankCard_->onClick = [this](int) { ShowChange(); };
  keepChange_->onClick = [this](int) { ShowChange(); };
  // ShowCard and ShowChange run once here so both labels are filled before anything is typed.
  ShowCard();
  ShowChange();
  cash_->setFocus();
  cash_->selectAll();
  resize(520, 420);
}

std::string CSalePosReceiveDlg::DueText() const { return "应收：" + MoneyStr(pay_.due); }
std::string CSalePosReceiveDlg::ChangeText() const { return change_label_->GetWindowTextW(); }

bool CSalePosReceiveDlg::Gather(PosPayment& pay) {
  pay = pay_;
  std::string tip;
  // With the bank-card box ticked, the same cash field is read as the swiped amount, and its
  // refusal names "刷卡金额".
  if (!ParsePosAmount(cash_->GetWindowTextW(), bankCard_->GetCheck() ? "刷卡金额" : "现金",
                      pay.cash, tip)) {
    CustWnd::Tip(tip, cash_);
    return false;
  }
  pay.bankCard = bankCard_->GetCheck() == 1;
  pay.accounts.clear();
  for (int i = 0; i < kPosMaxAccounts; ++i) {
    double amount = 0;
    if (!ParsePosAmount(accountAmount_[i]->GetWindowTextW(), "账户金额", amount, tip)) {
      CustWnd::Tip(tip, accountAmount_[i]);
      return false;
    }
    // The account name is column 1 of the selected entry, or else the trimmed typed text. A row is
    // kept if it has an amount or a name, so a named row with zero amount still reaches
    // CheckPosReceive. A row with neither is dropped.
    std::string name = accountSel_[i]->GetSelValByIndex(1);
    if (name.empty()) name = CUtil::Trim(accountSel_[i]->GetWindowTextW());
    if (amount > 0 || !name.empty()) pay.accounts.push_back({name, amount});
  }
  if (!ParsePosAmount(cardAmount_->GetWindowTextW(), "扣卡余额", pay.cardAmount, tip)) {
    CustWnd::Tip(tip, cardAmount_);
    return false;
  }
  pay.keepChange = keepChange_->GetCheck() == 1;
  return true;
}

// Live preview only. Parse failures are ignored and each value starts at 0. The bank-card toggle
// does not change the sum, since the cash field holds either kind. For example, due 100 with cash
// 50 and card 30 gives change -20, and the label shows "还差：" with 20. p carries only keepChange,
// for PosChangeText.
void CSalePosReceiveDlg::ShowChange() {
  PosPayment p;
  std::string tip;
  double cash = 0, card = 0, accounts = 0;
  ParsePosAmount(cash_->GetWindowTextW(), "", cash, tip);
  ParsePosAmount(cardAmount_->GetWindowTextW(), "", card, tip);
  for (CVekEdit* e : accountAmount_) {
    double v = 0;
    ParsePosAmount(e->GetWindowTextW(), "", v, tip);
    accounts += v;
  }
  p.keepChange = keepChange_->GetCheck() == 1;
  const double change = RoundMoney(cash + accounts + card - pay_.due);
  change_label_->SetWindowTextW(change >= 0 ? PosChangeText(p, change)
                                            : "还差：" + MoneyStr(-change));
}

// Three states: no card number shows "未读会员卡"; a number not yet read asks for F3; a card that has
// been read shows its number and balance.
void CSalePosReceiveDlg::ShowCard() {
  if (pay_.cardID.empty()) {
    cardInfo_->SetWindowTextW(pay_.cardNo.empty() ? "未读会员卡" : "会员卡 " + pay_.cardNo + "（按F3读卡）");
    return;
  }
  cardInfo_->SetWindowTextW("会员卡 " + pay_.cardNo + "  余额：" + MoneyStr(pay_.cardBalance));
}

// Cancelling the card dialog changes nothing. A read card stores its id, number, password and
// rounded balance in pay_.
bool CSalePosReceiveDlg::ReadCard() {
  CSalePosBillVipCard dlg(this, pay_.cardNo);
  if (!dlg.Run()) return false;
  const CVekDataCommon::MemberCard& card = dlg.Card();
  pay_.cardID = card.cardID;
  pay_.cardNo = card.cardNo;
  pay_.cardPassword = dlg.Password();
  pay_.cardBalance = RoundMoney(card.leaveAmount);
  ShowCard();
  // The card pays what it can; the cash field takes the rest.
  const double take = std::min(pay_.cardBalance, pay_.due);
  cardAmount_->SetWindowTextW(MoneyStr(take));
  cash_->SetWindowTextW(MoneyStr(RoundMoney(pay_.due - take)));
  cash_->setFocus();
  cash_->selectAll();
  return true;
}

bool CSalePosReceiveDlg::Confirm() {
  PosPayment pay;
  if (!Gather(pay)) return false;
  const PosReceiveCheck check = CheckPosReceive(pay);
  // The tip's field is chosen by the refusal text: the two card texts point to the card amount,
  // and any text containing "账户" points to the first account selector. Everything else points to
  // the cash field.
  if (!check.refusal.empty()) {
    QWidget* at = cash_;
    if (check.refusal == "扣余额大于卡余额！" || check.refusal == "请先读会员卡！") at = cardAmount_;
    if (check.refusal == "请选择收款账户！" || check.refusal.find("账户") != std::string::npos)
      at = accountSel_[0];
    CustWnd::Tip(check.refusal, at);
    return false;
  }
  // pay_ and change_ change only here, after the checks pass. The label is rewritten from the
  // confirmed payment rather than the live preview.
  pay_ = pay;
  change_ = check.change;
  change_label_->SetWindowTextW(PosChangeText(pay_, change_));
  return true;
}

void CSalePosReceiveDlg::done(int result) {
  // All accepts pass through Confirm. Returning without QDialog::done keeps the dialog open, and
  // confirmed_ stops a second Confirm.
  if (result == QDialog::Accepted && !confirmed_) {
    if (!Confirm()) return;
    confirmed_ = true;
  }
  QDialog::done(result);
}

bool CSalePosReceiveDlg::Run() {
  confirmed_ = false;
  if (RunModalDialog(*this, "CSalePosReceiveDlg") != QDialog::Accepted) return false;
  // Confirm runs here only if the dialog came back accepted without done having confirmed it.
  return confirmed_ || Confirm();
}

void CSalePosReceiveDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F1:
      cash_->setFocus();
      cash_->selectAll();
      return;
    case Qt::Key_F2:
      // F2 and F4 toggle their boxes and recompute the change, just as clicking them does.
      bankCard_->SetCheck(bankCard_->GetCheck() ? 0 : 1);
      ShowChange();
      return;
    case Qt::Key_F3:
      ReadCard();
      return;
    case Qt::Key_F4:
      keepChange_->SetCheck(keepChange_->GetCheck() ? 0 : 1);
      ShowChange();
      return;
    default:
      // Other keys go to QDialog, so Esc still cancels.
      QDialog::keyPressEvent(e);
  }
}

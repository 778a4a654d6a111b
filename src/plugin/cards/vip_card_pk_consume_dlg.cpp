/*
 * Consumes the items of a package card. The constructor builds the number field, the item list and
 * the amount row, and reads the card at once when a number is given. ReadCard fills rows_ in step
 * with the list, so a list row index is also an index into rows_. SetUse records one row's amount
 * from the amount field. Save gathers every row with a positive amount into one
 * ConsumeMemberCardItems call, after the refusal, right, confirmation and password checks.
 */
#include "cards/vip_card_pk_consume_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "cards/card_wnd.h"
#include "frame/cust_base_dlg.h"
#include "member/card_ledger.h"
#include "member/card_lists.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

using namespace CVekDataCommon;
using CustWnd::Get;

CVipCardPKConsumeDlg::CVipCardPKConsumeDlg(QWidget* owner, const std::string& cardNo)
    : QDialog(owner) {
  setWindowTitle(QString::fromUtf8("套餐消费"));
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  cardNo_ = new CVekEdit(this);
  cardNo_->SetTipText("刷卡或输入卡号后回车");
  cardNo_->SetWindowTextW(cardNo);
  info_ = new CVekStatic(this);
  items_ = new CVekListCtrl(this);
  CustWnd::AddColumns(items_, {{"行号", 40}, {"套餐项目", 180}, {"剩余", 80}, {"本次消费", 80}});
  auto* row = new QHBoxLayout;
  use_ = CardWnd::NewAmountEdit(this);
  auto* set = new QPushButton(QString::fromUtf8("设为本次消费"), this);
  auto* label = new CVekStatic(this);
  label->SetWindowTextW("本次消费");
  row->addWidget(label);
  row->addWidget(use_);
  row->addWidget(set);
  layout->addWidget(cardNo_);
  layout->addWidget(info_);
  layout->addWidget(items_, 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QString::fromUtf8("确定(F9)"), QDialogButtonBox::AcceptRole);
  ok->setShortcut(QKeySequence(Qt::Key_F9));
  buttons->addButton(QString::fromUtf8("取消(Esc)"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { Save(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The button and Enter in the amount field share this handler. The amount goes to the selected
  // row only when ReadAmount accepts the text, so a refused text leaves every row unchanged.
  auto apply = [this] {
    double v = 0;
    if (CardWnd::ReadAmount(use_, "本次消费", v)) SetUse(items_->GetSelectedRow(), v);
  };
  connect(set, &QPushButton::clicked, this, apply);
  use_->onEnter = apply;
  cardNo_->onEnter = [this] { ReadCard(); };
  // An empty number is not read here, so the list stays empty until the user presses Enter in the
  // number field.
  if (!cardNo.empty()) ReadCard();
}

bool CVipCardPKConsumeDlg::Run() {
  return RunModalDialog(*this, "CVipCardPKConsumeDlg") == QDialog::Accepted;
}

bool CVipCardPKConsumeDlg::ReadCard() {
  std::string msg;
  // readNo_ keeps the number actually read. Save compares it with the field to notice a number
  // edited after reading.
  readNo_ = cardNo_->GetWindowTextW();
  ReadMemberCard(readNo_, card_, msg);
  // The list and rows_ are cleared before the refusal check, so a refused card leaves no items
  // that Save could consume.
  items_->DeleteAllItems();
  rows_.clear();
  info_->SetWindowTextW(card_.Read() ? card_.custName + "  " + card_.cardName +
                                           CardStatusSuffix(card_.status)
                                     : "");
  const std::string refusal = CardUseRefusal(CardUse::kConsumePackage, readNo_, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, cardNo_);
    return false;
  }
  for (const CustWnd::Row& r : CustWnd::Rows(GetCardItems(card_.cardID))) {
    const int n = static_cast<int>(rows_.size());
    items_->InsertItem(n, std::to_string(n + 1));
    items_->SetItemText(n, 1, Get(r, "ProdName"));
    items_->SetItemText(n, 2, CustWnd::Money2(Get(r, "LeaveAmount")));
    items_->SetItemText(n, 3, "");
    // Each Item keeps the item's ID, what it has left and a use of 0, at the same index as its
    // list row.
    rows_.push_back({Get(r, "CardItemID"), CUtil::ToDouble(Get(r, "LeaveAmount")), 0});
  }
  if (!rows_.empty()) items_->SelectRow(0);
  return true;
}

bool CVipCardPKConsumeDlg::SetUse(int row, double amount) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip("请选择套餐项目！", items_);
    return false;
  }
  // The 1e-9 tolerance lets an amount equal to the remainder pass despite double rounding. A use
  // of 0 is accepted and blanks the row's cell, which leaves that row out of Save.
  if (amount < 0 || amount > rows_[row].leave + 1e-9) {
    CustWnd::Tip("本次消费[" + CUtil::GetFormatString(amount, 2) + "]大于剩余，请重新输入！", use_);
    return false;
  }
  rows_[row].use = amount;
  items_->SetItemText(row, 3, amount > 0 ? CUtil::GetFormatString(amount, 2) : "");
  return true;
}

bool CVipCardPKConsumeDlg::Save() {
  // A number edited since the last read is read again first. The refusal check below runs on every
  // save, also when no re-read happens.
  if (cardNo_->GetWindowTextW() != readNo_ && !ReadCard()) return false;
  const std::string refusal = CardUseRefusal(CardUse::kConsumePackage, readNo_, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, cardNo_);
    return false;
  }
  if (!CustWnd::CheckRight("012001", cardNo_)) return false;
  std::vector<CardItemUse> uses;
  double total = 0;
  // Rows with no positive use are skipped. For uses 12.5 and 7.5 on two rows, two CardItemUse
  // entries go out and total is 20.
  for (const Item& i : rows_) {
    if (i.use <= 0) continue;
    uses.push_back({i.cardItemID, i.use});
    total += i.use;
  }
  if (uses.empty()) {
    CustWnd::Tip("本次消费不能为0，请输入合适的金额！", items_);
    return false;
  }
  if (!CardWnd::Confirm(ConsumeQuestion(card_, total, false), this)) return false;
  std::string password;
  if (!CardWnd::AskCardPassword(card_, this, password)) return false;
  CardActionResult r;
  const bool ok = ConsumeMemberCardItems(card_.cardID, password, uses, r);
  CardWnd::ShowResult(ok, r, this);
  // Only a success closes the dialog. After a refusal or failure the rows keep their amounts for
  // another try.
  if (ok) accept();
  return ok;
}

/*
 * Builds and runs the dialog that edits one line's quantity or unit price, and changes the
 * caller's ticket only when ModifyPosLine accepts the edit. The constructor lays out the fields,
 * fills them from the line and chains Enter from field to field. Every accept goes through done,
 * which runs Confirm once and keeps the dialog open on a refusal. Run resets the confirmed flag,
 * shows the dialog modally and then empties the password field.
 */
#include "sales/pos_item_modify_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/cust_base_dlg.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"

using namespace CCustomerBLL;

CSalePosBillItemModify::CSalePosBillItemModify(QWidget* owner, PosTicket& ticket, int index,
                                               PosChange what)
    : QDialog(owner), ticket_(ticket), index_(index), what_(what) {
  const bool quantity = what == PosChange::kQuantity;
  setWindowTitle(QString::fromUtf8(quantity ? "修改数量" : "修改价格"));
  // Only a price change can ask for the password, so for a quantity change the flag stays false
  // whatever PriceChangeNeedsPassword says.
  asksPassword_ = !quantity && PriceChangeNeedsPassword();
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* name = new CVekStatic(this);
  value_ = new CVekEdit(this);
  value_->setStyleSheet("QLineEdit{font-size:20px;}");
  // An index outside the ticket's lines leaves the name and value empty instead of reading past
  // the vector, and the dialog still opens.
  if (index >= 0 && index < static_cast<int>(ticket.lines.size())) {
    const SaleBillLine& b = ticket.lines[index].line;
    name->SetWindowTextW(b.saleContent + (b.saleProperty.empty() ? "" : " " + b.saleProperty));
    value_->SetWindowTextW(quantity ? CUtil::GetFormatString(b.saleShowCount, 8, 1)
                                    : CUtil::GetFormatString(b.saleDiscountPrice, 8, 1));
  }
  password_ = new CVekEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  remark_ = new CVekEdit(this);
  form->addRow(QString::fromUtf8("货品"), name);
  form->addRow(QString::fromUtf8(quantity ? "数量" : "单价"), value_);
  form->addRow(QString::fromUtf8("店长/老板密码"), password_);
  form->addRow(QString::fromUtf8("改价备注"), remark_);
  // Hidden rows keep their edits, so Confirm can read the password and remark in every case.
  form->setRowVisible(password_, asksPassword_);
  form->setRowVisible(remark_, !quantity);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定 Enter"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消 Esc"));
  for (auto b : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) buttons->button(b)->setAutoDefault(false);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // For a price change Enter goes value → password (only when asked) → remark → accept. For a
  // quantity change Enter accepts at once.
  value_->onEnter = [this, quantity] {
    if (quantity) accept();
    else (asksPassword_ ? password_ : remark_)->setFocus();
  };
  password_->onEnter = [this] { remark_->setFocus(); };
  remark_->onEnter = [this] { accept(); };
  value_->setFocus();
  value_->selectAll();
}

bool CSalePosBillItemModify::Confirm() {
  // The rules work on a copy, so a refusal partway through leaves the referenced ticket as it was.
  PosTicket changed = ticket_;
  std::string msg;
  if (!ModifyPosLine(changed,
                     {index_, what_, value_->GetWindowTextW(), password_->GetWindowTextW(),
                      remark_->GetWindowTextW()},
                     msg)) {
    // The tip goes to the value field unless the refusal text exactly matches one of these two
    // messages. If ModifyPosLine rewords them, the tip falls back to the value field.
    QWidget* at = value_;
    if (msg == "店长或老板密码不正确！") at = password_;
    if (msg == "修改价格备注必填！") at = remark_;
    CustWnd::Tip(msg, at);
    return false;
  }
  ticket_ = std::move(changed);
  return true;
}

void CSalePosBillItemModify::done(int result) {
  // Ok, Enter and the onEnter handlers all end here. Returning without calling QDialog::done keeps
  // the dialog open with the tip shown, and confirmed_ stops Confirm from running a second time.
  if (result == QDialog::Accepted && !confirmed_) {
    if (!Confirm()) return;
    confirmed_ = true;
  }
  QDialog::done(result);
}

bool CSalePosBillItemModify::Run() {
  confirmed_ = false;
  // The short-circuit runs Confirm here only when the dialog came back accepted without done
  // having confirmed it.
  const bool ok = RunModalDialog(*this, "CSalePosBillItemModify") == QDialog::Accepted &&
                  (confirmed_ || Confirm());
  password_->clear();
  return ok;
}

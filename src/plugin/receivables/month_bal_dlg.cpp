/*
 * Lists the sales settlements and offers locking, unlocking, paying petty cash and opening a
 * settlement's detail. The constructor builds the toolbar fields and buttons, the list and a
 * status line, then calls Reload. Reload fills rows_ from the business layer and mirrors it into
 * the list row by row. Because of this, list index i always matches rows_[i], which Selected
 * relies on. Lock and UnlockSelected set changed_ and reload after success, and Run returns
 * changed_ so the caller knows to refresh. The registration macro lets the frame open the window
 * by name.
 */
#include "receivables/month_bal_dlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "data/vocabulary.h"
#include "frame/cust_base_dlg.h"
#include "frame/modal_dialogs.h"
#include "receivables/month_bal_amt_dlg.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

// Registers the dialog under its class name, and the tests check that this name is known.
VEK_REGISTER_MODAL_DIALOG(CVekMonthBalanceDlg);

namespace {

// Right code that UnlockSelected checks before it does anything else.
constexpr const char* kUnlockRight = "010411";
constexpr const char* kNotLatestQuestion =
    "你解除锁定的日期不是最后一次锁定日期，如果你继续解除锁定，该日期之后的锁定也将解除，是否继续";

// Creates a button whose click calls the given function, using a copy held by the slot.
// autoDefault is off so Enter reaches keyPressEvent instead of clicking a button.
QPushButton* AddButton(QDialog* owner, QHBoxLayout* bar, const char* caption,
                       std::function<void()> click) {
  auto* b = new QPushButton(QString::fromUtf8(caption), owner);
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, owner, [click] { click(); });
  bar->addWidget(b);
  return b;
}

QLabel* Caption(QWidget* owner, const char* text) {
  return new QLabel(QString::fromUtf8(text), owner);
}

}  // namespace

CVekMonthBalanceDlg::CVekMonthBalanceDlg(QWidget* owner, const std::string&) : QDialog(owner) {
  setWindowTitle(QString::fromUtf8("销售结算"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  lockTime_ = new CVekDateTime(this);
  lockTime_->SetShowTime(true);
  // The lock time starts at the current moment, and the time part is shown.
  lockTime_->SetTimeText(CUtil::GetCurDateTimeString(1));
  cashCounted_ = new CVekNumberEdit(this);
  cashCounted_->SetPositiveNumber(true);
  cashCounted_->SetTipText("点钞现金");
  pettyCash_ = new CVekNumberEdit(this);
  pettyCash_->SetPositiveNumber(true);
  pettyCash_->SetTipText("零钱");
  try {
    pettyCash_->SetDouble(CCustomerBLL::PettyCash(), 2);
  } catch (const std::exception&) {
    // logged by the adapter; the field stays empty
  }
  // Enter moves on: time -> cash counted -> lock.
  cashCounted_->onEnter = [this] { Lock(); };
  // Enter in the petty cash field pays it straight away.
  pettyCash_->onEnter = [this] { PayPettyCash(); };
  bar->addWidget(Caption(this, "锁定至"));
  bar->addWidget(lockTime_);
  bar->addWidget(Caption(this, "点钞现金"));
  bar->addWidget(cashCounted_);
  AddButton(this, bar, "锁定(F5)", [this] { Lock(); });
  AddButton(this, bar, "解除锁定(F6)", [this] { UnlockSelected(); });
  AddButton(this, bar, "查看明细(F7)", [this] { ShowDetail(); });
  bar->addSpacing(16);
  bar->addWidget(Caption(this, "零钱"));
  bar->addWidget(pettyCash_);
  AddButton(this, bar, "付零钱(F8)", [this] { PayPettyCash(); });
  bar->addStretch(1);
  layout->addLayout(bar);

  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"结算时间", 140},
                              {"结算人", 70},
                              {"备注", 260},
                              {"本期销售", 80},
                              {"本期欠款", 80},
                              {"累计销售", 90},
                              {"零钱", 70},
                              {"现金收款", 80},
                              {"非现金收款", 80},
                              {"点钞现金", 80},
                              {"现金差额", 80}});
  // A double click opens the detail of the selected row. The row and column arguments are not
  // used.
  list_->onDblClick = [this](int, int) { ShowDetail(); };
  layout->addWidget(list_, 1);
  status_ = new CVekStatic(this);
  layout->addWidget(status_);
  resize(1100, 560);
  Reload();
}

bool CVekMonthBalanceDlg::Run() {
  RunModalDialog(*this, "CVekMonthBalanceDlg");
  return changed_;
}

void CVekMonthBalanceDlg::Reload() {
  try {
    // When reading fails, rows_ ends up empty, so the list is cleared and the status line reads as
    // if nothing had been settled.
    rows_ = CCustomerBLL::ListSaleSettlements();
  } catch (const std::exception&) {
    rows_.clear();  // logged by the adapter
  }
  list_->DeleteAllItems();
  using vek::MoneyText;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const CCustomerBLL::SettlementRow& r = rows_[i];
    const int row = list_->InsertItem(static_cast<int>(i), r.balDate);
    // Each list row keeps the settlement's numeric id as item data, next to its index in rows_.
    list_->SetItemData(row, r.id);
    list_->SetItemText(row, 1, r.userName);
    list_->SetItemText(row, 2, r.remark);
    list_->SetItemText(row, 3, MoneyText(r.sale));
    list_->SetItemText(row, 4, MoneyText(r.owe));
    list_->SetItemText(row, 5, MoneyText(r.totalSale));
    list_->SetItemText(row, 6, MoneyText(r.pettyCash));
    list_->SetItemText(row, 7, MoneyText(r.cash));
    list_->SetItemText(row, 8, MoneyText(r.nonCash));
    list_->SetItemText(row, 9, MoneyText(r.cashCounted));
    list_->SetItemText(row, 10, MoneyText(r.CashDifference()));
  }
  // The list is latest first, so rows_.front() holds the most recent lock end, for example
  // "共2次结算，最后锁定至2024-03-05 20:00:00".
  status_->SetWindowTextW(rows_.empty() ? "尚未结算过。"
                                        : "共" + std::to_string(rows_.size()) + "次结算，最后锁定至" +
                                              rows_.front().balDate);
}

bool CVekMonthBalanceDlg::Lock() {
  CCustomerBLL::SaleLockResult out;
  // Locks the sales up to the chosen moment with the counted cash. The business layer checks the
  // time and reports the result through out.msg.
  const bool ok = CCustomerBLL::LockSales(
      {.balDate = lockTime_->GetTimeText(), .cashCounted = cashCounted_->GetDouble()}, out);
  // The message is anchored at the list on success and at the time field on failure.
  CustWnd::Tip(out.msg, ok ? static_cast<QWidget*>(list_) : lockTime_);
  if (!ok) return false;
  changed_ = true;
  // The counted cash is cleared only after a successful lock, so a refused attempt can be
  // corrected and tried again.
  cashCounted_->SetWindowTextW("");
  Reload();
  return true;
}

const CCustomerBLL::SettlementRow* CVekMonthBalanceDlg::Selected(const char* refusal) {
  const int row = list_->GetSelectedRow();
  // No selection gives a negative row, which gets the caller's refusal tip. The upper bound keeps
  // the index inside rows_.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    CustWnd::Tip(refusal, list_);
    return nullptr;
  }
  // The pointer points into rows_ and stays valid only until the next Reload.
  return &rows_[row];
}

bool CVekMonthBalanceDlg::UnlockSelected() {
  if (!CustWnd::CheckRight(kUnlockRight, list_)) return false;
  const CCustomerBLL::SettlementRow* r = Selected("请选择要解除锁定的记录！");
  if (!r) return false;
  bool latest = true;
  try {
    // If the latest-settlement check throws, the code assumes the settlement is not the latest and
    // asks the longer question, which warns that later locks go too.
    latest = CCustomerBLL::IsLatestSaleSettlement(r->id);
  } catch (const std::exception&) {
    latest = false;  // logged; ask the longer question
  }
  const std::string question =
      latest ? "确定要解除" + r->balDate + "的销售锁定吗？" : std::string(kNotLatestQuestion);
  // Only the answer 1 (yes) goes ahead. The box defaults to No, so a stray Enter does not unlock.
  if (ShowMessageBox(question, VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, this) != 1) return false;
  std::string msg;
  // r is used only before Reload, which replaces rows_.
  const bool ok = CCustomerBLL::UnlockSales(r->id, msg);
  CustWnd::Tip(msg, list_);
  if (!ok) return false;
  changed_ = true;
  Reload();
  return true;
}

bool CVekMonthBalanceDlg::PayPettyCash() {
  // A field that is empty or holds only spaces is refused before any business call, and focus
  // returns to it.
  if (CUtil::Trim(pettyCash_->GetWindowTextW()).empty()) {
    CustWnd::Tip("请输入零钱！", pettyCash_);
    pettyCash_->setFocus();
    return false;
  }
  std::string msg;
  const bool ok = CCustomerBLL::SavePettyCash(pettyCash_->GetDouble(), msg);
  CustWnd::Tip(msg, pettyCash_);
  return ok;
}

bool CVekMonthBalanceDlg::ShowDetail() {
  const CCustomerBLL::SettlementRow* r = Selected("请选择一条结算记录！");
  if (!r) return false;
  // The detail is looked up by the settlement's balId text, while unlocking uses the numeric id.
  // The detail runs modally on the stack.
  CVekMonthBalAmt detail(this, r->balId);
  detail.Run();
  return true;
}

void CVekMonthBalanceDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F5:
      Lock();
      return;
    case Qt::Key_F6:
      UnlockSelected();
      return;
    case Qt::Key_F7:
      ShowDetail();
      return;
    case Qt::Key_F8:
      PayPettyCash();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter in the time field only moves focus to the counted cash. Enter there then locks
      // through its onEnter. In any other field, Enter falls through to QDialog.
      if (focusWidget() == lockTime_) {
        cashCounted_->setFocus();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(e);
}

/*
 * Helpers that the member card dialogs share, each one a thin layer over the frame's message
 * boxes, number edits, select lists and the card password dialog. A dialog builds its amount
 * fields with NewAmountEdit and later parses them with ReadAmount. It fills a payment list with
 * FillAccounts and reads the choice back with ChosenAccount. Around a card action it calls
 * Confirm, then AskCardPassword, then the action, then ShowResult.
 */
#include "cards/card_wnd.h"

#include <QFileDialog>
#include <QWidget>

#include <cmath>

#include "cards/vip_card_psw_dlg.h"
#include "frame/cust_base_dlg.h"
#include "ledger/accounts.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

namespace CardWnd {

bool Confirm(const std::string& text, QWidget* owner) { return CustWnd::Ask(text, owner); }

CVekNumberEdit* NewAmountEdit(QWidget* parent, int decimals) {
  auto* edit = new CVekNumberEdit(parent);
  edit->SetPositiveNumber(true);
  edit->SetDecimals(decimals);
  return edit;
}

bool ReadAmount(CVekNumberEdit* edit, const std::string& label, double& value) {
  const QString text = edit->text().trimmed();
  bool ok = true;
  value = text.isEmpty() ? 0 : text.toDouble(&ok);
  // Both bounds are inclusive, so 0 and exactly kMaxAmount pass and 1000000000.01 is refused;
  // isfinite rejects texts that parse to infinity.
  if (ok && std::isfinite(value) && value >= 0 && value <= kMaxAmount) return true;
  // The range in this message is written out by hand and has to follow kMaxAmount.
  CustWnd::Tip(label + "[" + FromQ(text) + "]不正确，请输入0到1000000000之间的数字！", edit);
  edit->setFocus();
  return false;
}

void FillAccounts(CVekSelectWnd* select) {
  // Rows are "value|text"; cash comes first with an empty value, so ChosenAccount gives "" for it,
  // and SetCurSel(0) below makes it the default.
  std::vector<std::string> rows{"|现金"};
  Json::Value accounts;
  if (CCustomerBLL::GetSelectableAccounts(accounts)) {
    for (const Json::Value& a : accounts) {
      const std::string name = a["AccName"].asString();
      // Skips accounts with no name and any account named like the cash row, so cash is never
      // listed twice.
      if (!name.empty() && name != "现金") rows.push_back(name + "|" + name);
    }
  }
  // The card payment account is always the last row, even when no other accounts could be read.
  rows.push_back(std::string(CVekDataCommon::kCardPayAccount) + "|" +
                 CVekDataCommon::kCardPayAccount);
  select->SetListData(rows);
  select->SetCurSel(0);
}

// Column 0 is the value part of the selected row.
std::string ChosenAccount(const CVekSelectWnd* select) { return select->GetSelValByIndex(0); }

bool AskCardPassword(const CVekDataCommon::MemberCard& card, QWidget* owner,
                     std::string& password) {
  password.clear();
  // A card without a password skips the prompt and returns true with an empty password.
  if (!card.hasPassword) return true;
  CVipCardPswDlg dlg(owner, CVipCardPswDlg::kVerify, card.cardNo);
  // A wrong password was said at each try; the third closed the prompt.
  if (!dlg.Run()) return false;
  password = dlg.Password();
  return true;
}

void ShowResult(bool ok, const CVekDataCommon::CardActionResult& r, QWidget* at) {
  if (!ok) {
    CustWnd::Say(r.msg, at, VEK_ICON_WARNING);
    return;
  }
  CustWnd::Tip(r.msg, at);
  std::string why;
  // Printing is tried only after a success; a print failure adds a warning but the action still
  // counts as done.
  if (!CVekDataCommon::PrintCardTicketIfAsked(r, why)) CustWnd::Say(why, at, VEK_ICON_WARNING);
}

}  // namespace CardWnd

// What the member card windows share: the destructive question, amount fields that refuse
// what is no amount, the account choice, the card password prompt and the way an action's
// outcome is shown (with its ticket printed when the shop prints after saving).
//
// User-interface thread only.
#pragma once

#include <string>

#include "member/card_actions.h"
#include "member/card_read.h"

class QWidget;
class CVekNumberEdit;
class CVekSelectWnd;

namespace CardWnd {

// The largest amount a field takes.
inline constexpr double kMaxAmount = 1e9;

// A confirmation with the figures of an action (Yes and No); true on yes.
bool Confirm(const std::string& text, QWidget* owner);

// An amount field: digits and one decimal point only, so nothing negative can be typed.
// decimals 0 makes it a field of whole uses.
CVekNumberEdit* NewAmountEdit(QWidget* parent, int decimals = 2);
// The amount in the field (0 when empty). False, with a tip at the field naming the value
// ("<label>[<text>]不正确，请输入0到1000000000之间的数字！"), for a text that is no number, a
// negative number or one above 1e9.
bool ReadAmount(CVekNumberEdit* edit, const std::string& label, double& value);

// The accounts money can go into: "现金" (the default account) first, the other accounts,
// then "刷卡" (the account bound to card payments).
void FillAccounts(CVekSelectWnd* select);
// "" for the default account, kCardPayAccount, or the account's name.
std::string ChosenAccount(const CVekSelectWnd* select);

// The card password when the card has one: the password window, three tries. True (with the
// password) when it was typed right or the card has none; false when it was cancelled or
// typed wrong three times ("消费密码不正确！" was shown).
bool AskCardPassword(const CVekDataCommon::MemberCard& card, QWidget* owner,
                     std::string& password);

// Shows an action's outcome: the success text as a tip, a refusal or failure as a box; after
// a success the ticket is printed when asked (a print failure is said, the action stands).
void ShowResult(bool ok, const CVekDataCommon::CardActionResult& r, QWidget* at);

}  // namespace CardWnd

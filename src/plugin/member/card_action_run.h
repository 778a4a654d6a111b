// How a member card action runs: one transaction around the work, and the two ways the work
// ends early. Used by the card actions (card_actions.h, card_issue_action.h) only.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "data/user_action.h"
#include "member/card_actions.h"

namespace CVekDataCommon::card_action {

// A refusal the user reads, and a failure with a text of its own (data/user_action.h).
using Refusal = UserRefusal;
using Failure = UserFailure;

// RunUserAction for a card action: on every failure the result's message is set as there,
// its operation and print kind are cleared, and false is returned. Never throws.
bool RunCardAction(const char* op, const std::string& failText, CardActionResult& r,
                   const std::function<void()>& work);

// The account money of a card goes into: "" the default account, kCardPayAccount the account
// bound to card payments (Refusal kNoCardPayAccount when there is none), else the account of
// that name. Throws when the account does not exist.
void ResolveAccount(const std::string& wanted, int64_t& id, std::string& name);

// Books card money as a receipt of type kRecLineCardMoney: amount > 0 taken (income item
// "其他收入"), < 0 paid back ("退卡支出"); nothing for 0. The operation's id is the receipt's
// source key, so deleting the operation deletes the receipt. The header names the member by
// name only. Queues the receipt's change file. Throws on failure.
void BookCardMoney(const std::string& custCode, const std::string& custName,
                   const std::string& optID, double amount, const std::string& account,
                   const std::string& remark);

// What money paid onto a card earns: recharge points (type 7) and, when the member's category
// rules are met, the upgrade to a higher category (the member is texted after the commit by
// the points service). Returns the text to add to the success message ("" when the member
// stayed). Throws on failure.
std::string EarnFromCardMoney(const std::string& custCode, const std::string& custName,
                              const std::string& optID, double money, const std::string& cardNo);

}  // namespace CVekDataCommon::card_action

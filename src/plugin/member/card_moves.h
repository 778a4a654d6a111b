// How one member card operation moves its card (T_VipCard and the package items of
// T_VipCardItem), and how undoing it moves the card back: the steps SaveVipCardOpt and
// DeleteVipOpt of card_ledger.h are made of. The rules themselves (statuses, end dates,
// what a return retires and its undoing restores) are stated in card_ledger.h.
//
// Every step runs inside the caller's transaction and throws on a failed statement; the
// ledger operation catches, logs and reports false so that its caller rolls back.
#pragma once

#include <string>

namespace CVekDataCommon::card_moves {

// What the amounts of a card count.
enum class Kind { kCount, kPeriod, kMoney };
// Count before period before money: the plain default card (no kind bit) moves money.
Kind KindOf(int cardType);
// Count and period cards move whole uses (kept whole in the row too, so that the figures
// recomputed from the rows equal the moved ones); money cards move cents.
double Normalize(Kind kind, double amount);

// One operation as it moves its card.
struct CardMove {
  std::string optID, cardID;
  std::string cardNo;              // the card's number when the operation is recorded
  std::string prodID, prodItemID;  // the product or package item named ("" none)
  int cardType = 0, optType = 0, isTongji = 1;
  double add = 0, free = 0;  // normalized amounts of the row (disable: days left)
  std::string endDate;       // a recharge's new end date
  std::string time;          // "yyyy-MM-dd HH:mm:ss" the operation is recorded at
  bool figures = true;       // false in online card mode: the service owns amounts
                             // and dates, so only statuses, numbers and items move
};

// The status a card has after an operation of optType; current when the type sets none.
int StatusAfter(int optType, int current);
// The status the card's live operations decide (normal when none decides).
int StatusFromOperations(const std::string& cardID);

// The number a card returned at time gives up its own for: "<no>-退卡yyyyMMddHHmm".
std::string RetiredNumber(const std::string& cardNo, const std::string& time);
// The number a retired number was made from; the number itself when it carries no suffix.
std::string NumberBeforeReturn(const std::string& number);

// Carries a number to the card and to its operations.
void Renumber(const std::string& cardID, const std::string& number);
// Gives a returned card the number it had before (NumberBeforeReturn of its own) and
// returns the number it held; nothing changes for a number without the suffix.
std::string RestoreNumber(const std::string& cardID);

// Moves the card for a recorded operation (never for a free consumption of a count or
// money card, which is only listed).
void ApplyMove(const CardMove& m);
// Moves the card back for an operation already marked deleted. The issue is not undone
// here (deleting it deletes the card: DeleteCard).
void ReverseMove(const CardMove& m);
// Deletes the card, its items, the receipts of its recharges and returns, and marks all
// its operations deleted.
void DeleteCard(const std::string& cardID);
// Deletes the whole receipt whose line pays the operation (if any).
void DeleteOptReceipt(const std::string& optID);

// Change files of an operation row and of a card, written once the caller commits
// (none while a synchronisation update is applied).
void QueueOptFile(const std::string& optID);
void QueueCardFile(const std::string& cardID);

}  // namespace CVekDataCommon::card_moves

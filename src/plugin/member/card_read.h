// Reading a member card for the card windows: the number or telephone as a user or a card
// reader typed it, the card with its current figures, the texts the windows show about it,
// and the checks every operating window makes before it asks anything (the card's number,
// the online service's network, the card's status and kind).
//
// Reads only; nothing here writes except what reading a card always does (offline the four
// figures are recomputed from the operations, online the balance is fetched from the
// service). Never throws; a failed read is logged. User-interface thread.
#pragma once

#include <string>

namespace CVekDataCommon {

// A card number or telephone as typed: full-width characters folded to their ASCII forms
// (NFKC: "１２３" is "123"), every white space removed (blanks, tabs, the CR/LF a card
// reader ends with).
std::string NormalizeCardInput(const std::string& typed);

// One real card as the windows show it.
struct MemberCard {
  std::string cardID, cardNo, custCode, custName, cardNameID, cardName;
  std::string tel;  // InitPassWord: the member's telephone
  std::string shop, startDate, endDate, remark, userName, createDate;
  int cardType = 0, status = 0;
  double discountRate = 1;  // fraction: 1.00 is no discount
  double addAmount = 0, freeAmount = 0, usedAmount = 0, leaveAmount = 0;
  bool hasPassword = false;
  bool figuresOnline = false;  // the service owns the figures: only leaveAmount is known

  bool Read() const { return !cardID.empty(); }
  bool Money() const;    // stored-value, package or finance card: amounts are money
  bool Count() const;    // count card: amounts are uses
  bool Period() const;   // period card
  bool Package() const;  // package card
};

// Outcome of reading a card.
enum class CardReadResult {
  kOk,
  kEmpty,         // nothing typed
  kNotFound,      // "卡信息不存在，请先导入！"
  kBlank,         // status 0: "空白卡，请先开卡！" (card is filled)
  kOnlineFailed,  // the service did not give the balance: "从服务器读卡余额失败！"
  kError,         // a failed read (logged)
};

// Reads the card whose number or telephone is typed (normalised first). In online card mode
// a number that is not found locally is asked of the service first, and the balance of a
// card found is fetched from the service. msg: the window's text for every result but kOk.
CardReadResult ReadMemberCard(const std::string& typed, MemberCard& card, std::string& msg);
// The card by its id (after an action, to show it again). False when it is gone.
bool ReadMemberCardByID(const std::string& cardID, MemberCard& card);

// ---- Texts of the card window ----

// "次卡", "期限卡", "充值卡", "套餐卡", "理财卡" by kind; "会员卡" for none.
std::string CardKindText(int cardType);
// "(退卡)", "(挂失)", "(停用)", "(未激活)"; "" for a normal card.
std::string CardStatusSuffix(int status);
// "%d天" left until the end date (today counts), "已过期" once it has passed.
std::string CardDaysLeftText(const std::string& endDate);
// Whole days from today to the end date (0 on the end date, negative once expired).
int CardDaysLeft(const std::string& endDate);
// "开卡备注：%s 消费折扣%.0lf%%".
std::string CardRemarkLine(const MemberCard& card);
// "祝：【%s】生日快乐！" on the member's birthday (month and day), else "".
std::string CardBirthdayGreeting(const std::string& custCode);
// An amount of the card in its unit: "%.02lf元" for money cards, "%d次" otherwise.
std::string CardAmountText(const MemberCard& card, double amount);

// ---- Checks before an action ----

// What a window is about to do with the card; each has its own refusals.
enum class CardUse {
  kConsume,         // the operation window's consumption (money cards)
  kRecharge,
  kReturn,
  kChange,          // change of card
  kLoss,            // report lost
  kFound,           // cancel the loss report: the card must be lost
  kDisable,
  kEnable,          // the card must be disabled
  kConsumeCount,    // the swipe window: count and period cards only
  kConsumePackage,  // package items
  kQuickRecharge,   // the cash desk: stored-value cards only
  kEdit,            // password, end date, package items
};

// Checks 1 to 3 of an operating window, in order: the number ("请输入会员卡号！", the
// consumption windows "请输入卡号！"), the network in online card mode
// ("网络不通，请检查网络稍后再试！"), then the card's status and kind for the use. "" when
// the card may be used. card is the card read for cardNo ("" cardID: none was found).
std::string CardUseRefusal(CardUse use, const std::string& cardNo, const MemberCard& card);

}  // namespace CVekDataCommon

// Issue of member cards (T_VipCard): a card sold to a customer, and the customer's own
// default card, whose CardNo is the customer's CustCode and which carries the customer's
// points and stored-value operations.
//
// Both run inside the caller's transaction and never commit. A failed statement is logged
// as "CVekDataCommon::<op>:Error +<what>" and gives false; the caller rolls back. The card
// password is never logged. User-interface thread.
#pragma once

#include <json/json.h>

#include <string>

#include "data/vocabulary.h"

namespace CVekDataCommon {

// Card kinds are the bits of data/vocabulary.h (kCountCard ... kFinanceCard).
// Kinds whose amounts are money (two decimals): stored-value, package and finance cards.
inline constexpr int kMoneyCardKinds = kStoredValueCard | kPackageCard | kFinanceCard;
// Every kind bit: a CardType without any of them is no member card.
inline constexpr int kAllCardKinds = kCountCard | kPeriodCard | kMoneyCardKinds;

// The name a card of that kind gets when it arrives without one ("充值卡" for a
// stored-value card...); "" for a type with none of the kind bits.
std::string VipCardKindName(int cardType);

// Issues the card numbered cardNo to the customer custCode, replacing a card of that number
// if one exists (its recharge and return receipts are deleted with it, through
// CCustomerBLL::DeleteReceipt). cardID names the new card; an empty one receives a fresh
// key. passwordCipher is the password as EncryptCardPassword made it ("" for none). extra
// may hold AddAmount, FreeAmount, UsedAmount, Remark, StartDate and EndDate (default
// today), DiscountRate (default 1.00), ShopName (default SYSCONFIG MOBDATASHOPNAME) and
// SNOFlag (non-zero: the number is also registered as a serial number of the card
// product). The card starts with Status 1 and LeaveAmount = Add + Free - Used. The caller
// records the issuing operation and writes the change files. False for an empty number.
bool SaveVipCard(const std::string& cardNo, std::string& cardID, const std::string& custCode,
                 const std::string& cardName, int cardType, const std::string& tel,
                 const std::string& passwordCipher, const Json::Value& extra,
                 const std::string& operatorName);

// The customer's default card: number cardNo (the customer code), no password, remark
// "客户默认卡", valid from startDate (default today) to endDate (default 2100-12-30), with
// the opening amounts given. Its Status is 1 when the shop setting VIPCARD_ISSCORECARD is
// "1" (its default is "1" in the TARNC edition, else "0"), otherwise 0. A finance card
// records its opening operation (type 0) at once. Unless _CLIENT_UPDATE is "1" the card's
// change file (and the operation's) is written once the caller's transaction commits.
bool SaveVipCardWhenSaveCustomer(const std::string& cardName, const std::string& cardNo,
                                 const std::string& custCode, const std::string& tel, int cardType,
                                 const std::string& startDate, const std::string& endDate,
                                 double addAmount = 0, double freeAmount = 0);

}  // namespace CVekDataCommon

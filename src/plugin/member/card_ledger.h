// The member card ledger: the operations on member cards (T_VipCardOptList), the balances
// they move on the card (T_VipCard) and its package items (T_VipCardItem), their reversal,
// and the look-ups the card windows, the sale side and the customer editor make.
//
// Issue itself is SaveVipCard / SaveVipCardWhenSaveCustomer (vip_card_issue.h); the issuing
// operation (type 0) is then recorded here with SaveVipCardOpt.
//
// Card kinds, statuses and operation types are those of data/vocabulary.h. Amounts: count
// cards move whole uses, money cards (stored-value, package and finance) move money rounded
// to cents; period cards move dates and count uses. For count, stored-value and package
// cards LeaveAmount stays AddAmount + FreeAmount - UsedAmount (a returned card holds 0), and
// GetVipCardSumInfo rebuilds the four figures from the live, counted operations.
//
// A card's status follows its live operations: the latest live loss report (lost), loss
// cancellation (normal), disable (disabled), enable (normal), deposit (inactive) or return
// (returned) decides; with none of them the card is normal. Enabling a card, or undoing a
// disable, sets its end date to today plus the days the latest live disable kept (undoing
// the only disable: the days that disable kept). What undoing a return restores is
// described at DeleteVipOpt.
//
// Transactions: every writer runs inside the caller's transaction and never begins, commits
// or rolls back; a false result means the caller must roll back. Change files are queued
// with CDBAdapter::AfterCommit (written once the caller commits; dropped on rollback), unless
// the run-time value _CLIENT_UPDATE is "1". Failures are logged as
// "CVekDataCommon::<op>:Error +<what>"; card passwords are never logged. UI thread only.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/vocabulary.h"
#include "member/vip_card_issue.h"

namespace CVekDataCommon {

// Operation types are kVipOpt* and card statuses kCard* of data/vocabulary.h.

// Refusals (msg of SaveVipCardOpt and DeleteVipOpt). A returned card's operations stay as
// they are until its return is undone; a returned card takes no new operation.
inline constexpr const char* kReturnedCardUndoRefusal = "该卡已退卡，请先撤销退卡操作！";
inline constexpr const char* kReturnedCardRefusal = "会员卡已经退卡，不能使用！";
// "卡号[<number>]已被其他会员卡使用，不能撤销退卡！": the number the return retired now
// belongs to another card.
std::string ReturnedNumberInUseRefusal(const std::string& cardNo);

// The labels lists show, as a CASE over the column: the card's status (a stored-value deposit
// not yet activated shows inactiveLabel) and the operation's name.
SqlPart CardStatusCase(const std::string& column, const std::string& inactiveLabel);
SqlPart OptNameCase(const std::string& column);

// Records one operation on the card cardID and moves the card (see the contract above).
// An operation with an existing optID is first reversed (DeleteVipOpt) and removed, so a
// save replaces it. extra may hold AddAmount (money, uses, or for a disable the days the
// card still had), FreeAmount (bonus), ProdID, ProdItemID, CardName, StartDate and EndDate
// (default today; a recharge sets the card's end date to EndDate), Remark, ShopName
// (default SYSCONFIG MOBDATASHOPNAME) and BillCode (the bill number sent to the online
// service). isTongji 0 records a free-of-charge operation that moves no balance.
// recordOnly writes the row without moving the card. In online card mode (_NETCARD "1")
// with sendOnline set and a real card, the operation goes to the online service first
// (a refusal: false with msg, nothing written) and the local balance is left to the
// service's reply. A returned card is refused before anything is written:
// kReturnedCardRefusal for a new operation, kReturnedCardUndoRefusal for replacing one of
// its operations (replacing the return itself undoes it first). False for an unknown card
// or a failed statement.
bool SaveVipCardOpt(const std::string& optID, const std::string& custCode,
                    const std::string& cardID, int optType, const std::string& optDate,
                    double billAmount, double discount, double getAmount, int isTongji,
                    const Json::Value& extra, bool recordOnly = false, bool sendOnline = false,
                    std::string* msg = nullptr);

// Marks the operation deleted and reverses what it did; deleting the issue (type 0)
// deletes the whole card with the receipts of its recharges and returns. The receipt that
// paid a consumption, recharge or return is deleted. In online card mode with sendOnline
// the deletion goes to the service first (a refusal: false with msg); the deletion of a
// return names the number the service knows, the one before the return.
//
// Operations of a returned card are refused with kReturnedCardUndoRefusal (nothing is
// written, nothing sent), its issue included: only the return itself can be undone.
// Undoing the return gives the card back its number (the "-退卡yyyyMMddHHmm" suffix taken
// off, on the card, its operations and its package items, whose status is normal again),
// the status its remaining live operations decide (the one it had before the return), a
// balance of AddAmount + FreeAmount - UsedAmount (period cards keep theirs; in online card
// mode the service's reply sets it) and the latest end date of its remaining issue and
// recharge rows (today when none). Refused with ReturnedNumberInUseRefusal when another
// card has taken the number meanwhile. A number changed after the return (no suffix) is
// kept. The serial number registration the return removed is not restored.
//
// False for an unknown or already deleted operation, a refusal (msg says why) or a failed
// statement ("删除会员卡记录失败!").
bool DeleteVipOpt(const std::string& optID, bool sendOnline = false, std::string* msg = nullptr);

// True when the card can pay the request (uses for count and period cards, money
// otherwise); else false with one of the refusal messages in msg. Offline, the balance is
// recomputed first (GetVipCardSumInfo). "会员卡不存在！" for an unknown card.
bool VipCardValidate(const std::string& cardID, double request, std::string& msg);

struct VipCardSums {
  double addAmount = 0, freeAmount = 0, usedAmount = 0, leaveAmount = 0;
};
// Rebuilds AddAmount, FreeAmount, UsedAmount and LeaveAmount of the card named by id or
// number from its live, counted operations and writes them back to that one card. Period
// cards keep their stored figures; a returned card keeps a balance of 0. sums receives
// the card's figures (all 0 for an unknown card, which is no error). False on a failed
// statement.
bool GetVipCardSumInfo(const std::string& cardIdOrNo, VipCardSums* sums = nullptr);

// ---- Queries (nothing when a statement fails; logged) ----
// One real card by card id (byID) or by number or telephone, with its current amounts
// (offline recomputed first; online AddAmount, FreeAmount and UsedAmount read "---").
std::optional<CDbQuery> GetVipCardInfo(const std::string& key, bool byID = false);
// Package items of the card (by id or number) with ProdName and SKUVal; extraCondition is
// a fragment with "?" over the item (alias b) whose values are extraParams.
std::optional<CDbQuery> GetVipCardDetail(const std::string& cardIdOrNo,
                                         const std::string& extraCondition = "",
                                         const DbParams& extraParams = {});
// The card window's list: real cards matching the search text (number, member, card name,
// telephone), of the product type given (none: all), only valid ones (status 1, not past
// their end date) when onlyValid. Newest end date first.
std::optional<CDbQuery> GetCustCardList(const std::string& search, const std::string& prodType,
                                        bool onlyValid);
// Live operations of one card between two dates (inclusive; dates or date-times), of one
// type (optType < 0: all) and shop ("" all); withProduct adds ProdName and SKUVal.
std::optional<CDbQuery> GetVipOptHis(const std::string& cardID, int optType,
                                     const std::string& shop, bool withProduct,
                                     const std::string& dateFrom, const std::string& dateTo);
// Statistics of the operations of real cards in the date range. summary: per card name and
// operation, the count (as AddAmount) and the money (RelGetAmount); otherwise the rows,
// newest first. otherShopOnly keeps operations done in this shop on cards issued elsewhere
// or the reverse (this shop: SYSCONFIG MOBDATASHOPNAME).
std::optional<CDbQuery> GetVipOptStat(const std::string& dateFrom, const std::string& dateTo,
                                      int optType, const std::string& search,
                                      const std::string& prodType, bool otherShopOnly,
                                      bool summary);

// ---- Card edit ----
// Edits number, kind, card product (name looked up in T_Prod), remark and status of the card
// and carries a new number to its operations, items and points; one UPDATETABLEFIELD change
// file per changed column is queued. False for an unknown card, a number another card
// holds, or a failed statement.
bool VipCardChange(const std::string& cardID, const std::string& newCardNo, int cardType,
                   const std::string& prodID, const std::string& remark, int status);
// Renumbering from the customer editor: card, items, operations and points follow the new
// number. Nothing happens when the numbers are equal.
bool RenameVipCardNo(const std::string& oldNo, const std::string& newNo,
                     const std::string& cardProdID, const std::string& cardProdName);

// ---- Package items ----
// Records the operation optType (0 at issue, 2 afterwards; optID "" takes a fresh key) with
// the item's product through SaveVipCardOpt, which moves the card's totals, then adds the
// item to the card (or tops up the item of the same product). False for an unknown card, a
// refusal of SaveVipCardOpt (msg says why; nothing written) or a failed statement.
bool SaveVipCardItem(const std::string& cardID, const std::string& prodID,
                     const std::string& prodItemID, double addAmount, double freeAmount,
                     int optType = kVipOptRecharge, const std::string& optID = "",
                     std::string* msg = nullptr);
// Consumes (type 1) or recharges (type 2) one item: records the operation with the item's
// product, then moves the item. A consumption larger than the item's balance is refused
// ("套餐项目余额不足！"). optID "" takes a fresh key.
bool UpdateVipCardItem(const std::string& cardItemID, int optType, double addAmount,
                       double freeAmount, int isTongji = 1, const std::string& optID = "",
                       std::string* msg = nullptr);

// ---- Finance cards ----
// Rebuilds the deposit schedule of a finance card from the rule of setting chuzhicardInfo
// whose cardType is ruleCardType: earlier issue, recharge and deposit rows go, and one
// deposit (type 8) per period is recorded. youxiaoqi counts MONTHS: deposit i (0-based)
// starts i months after the first counted start date of the card (today when none) and
// ends the day before the next one; the last deposit stays open (end "2100-01-01").
// Each deposit carries money / youxiaoqi (the last one the remainder), the rule's bonus
// zengsong goes with the first. The card takes the rule's name. False when no rule
// matches or a statement fails.
bool SaveFinanceCardDeposits(const std::string& cardID, const std::string& ruleCardType,
                             bool sendOnline = false, std::string* msg = nullptr);

// ---- Look-ups ----
double GetVipCardDiscount(const std::string& cardNo);             // DiscountRate*100; 0 if none
double GetCustTypeDiscount(const std::string& levelName);         // category Discount*100
std::string GetVIPCardNoByCustName(const std::string& nameOrNo);  // newest real card, or ""
int VipCardIsUsed(const std::string& cardNo, const std::string& billID);  // other bills
std::string VipCardIsHavePsw(const std::string& cardNo);    // IMEIPwd cipher text, or ""
int GetVipCardStatus(const std::string& custCodeOrCardNo);  // highest status; -1 for none
// The card product row (V_PRODLISTEX) of a number registered as a serial number, else of
// the product id itself.
std::optional<CDbQuery> GetVipInfoByNo(const std::string& cardNoOrProdID);

// ---- Generic single-field operations ----
// Table and column names are checked against the schema; a name it lacks gives ""/false
// (logged). Values are bound. UpdateTableFieldStr is in data/table_field.h.
std::string GetTableFieldStr(const std::string& table, const std::string& field,
                             const std::string& keyField, const std::string& keyValue);
bool UpdateTableFieldFloat(const std::string& table, const std::string& field, double value,
                           const std::string& keyField, const std::string& keyValue);

}  // namespace CVekDataCommon

namespace CCustomerBLL {

// Share (percent) paid in money in the card's latest issue or recharge that carried an
// amount: AddAmount*100/(AddAmount+FreeAmount). 100 when there is none.
double GetVipCardDisRate(const std::string& cardID);

}  // namespace CCustomerBLL

// Member points: one T_VipMemberScore row per movement, and the customer's running totals
// InitScore (opening points, type 2) and CurScore (every other type); a member's balance
// is their sum. Also the recharge bonus table, automatic category upgrades and referral
// rebates, which live in the same shop settings.
//
// Point types (ScoreType): 1 redemption, 2 opening adjustment, 3 sale bill payment,
// 4 receipt payment, 5 points given, 6 referral rebate, 7 card recharge.
//
// Earned points: money / SYSCONFIG AMOUNTTOSCORE (0 or less counts as 1), whole points
// toward zero (a refund of 99 at 10 takes back 9). With the shop setting USEADVSCORESET
// "1" the advanced rules decide instead (AdvancedScore below).
//
// Transactions: the writers run inside the caller's transaction and never commit, except
// RefreshAllScore, which is one transaction of its own. Change files (MEMSCORE and the
// mobile points file) are queued with CDBAdapter::AfterCommit unless _CLIENT_UPDATE is
// "1"; text messages are sent only after the commit. Failures are logged as
// "CCustomerBLL::<op>:Error +<what>" and give false. UI thread only.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>

#include "data/db_adapter.h"

namespace CCustomerBLL {

enum ScoreType {
  kScoreRedeem = 1,
  kScoreOpening = 2,
  kScoreSale = 3,
  kScoreReceipt = 4,
  kScoreGiven = 5,
  kScoreRebate = 6,
  kScoreRecharge = 7,
};

// "积分兑换", "期初调整", "消费增加", "消费增加", "积分赠送", "积分返利", "充值增加";
// "消费增加" for any other number.
std::string ScoreTypeName(int scoreType);

// The points a payment earns (types 3, 4 and 7), by the simple or the advanced rule.
// custCode and cardNo select the member factors of the advanced rules ("" for none).
double ComputeScore(int scoreType, double money, const std::string& custCode,
                    const std::string& cardNo);

// Advanced rules (USEADVSCORESET "1"). Sale payments use SYSCONFIG MOBSCORESET:
//   {"baseJf":"1", "moneyTojf":"10",
//    "huiyuanJf":{"customerType":"金卡","vipcardName":"","ruleType":"1","ruleValue":"2"},
//    "shengri":"2", "vipDay":"每周六", "vipDayValue":"2"}
// base = money / moneyTojf (AMOUNTTOSCORE when missing or 0; no base points when baseJf is
// "0"). The member rule applies when the customer's category is customerType and/or it
// holds a card named vipcardName (an empty condition always holds): ruleType "1" multiplies
// by ruleValue, "2" adds ruleValue points. On the member's birthday (month and day of
// BirthDay) the points are multiplied by shengri (when above 1), and on the member day
// ("每周六", "每周日", "每周六周日") by vipDayValue (default 2). Factors multiply; the
// result is taken to whole points toward zero. (The keys may also stand at the top level
// instead of inside huiyuanJf.) Recharges use the database setting chongzhiJf
// {"ruleType","ruleValue"}: "1" one point per ruleValue of money, "2" ruleValue percent of
// the money as points; without it the simple rule.
double AdvancedScore(int scoreType, double money, const std::string& custCode,
                     const std::string& cardNo);

// Points of a bill: the walk-in customer "默认客户" earns nothing (true). Earlier rows of
// this bill and type, and its rebate rows, are removed first (DeleteBillScore), so saving a
// bill again does not double its points. For the earning types (3, 4, 7) the points come
// from money (ComputeScore); for the others (1, 2, 5: entered by hand) money IS the points
// (negative for a redemption). cardNo "" books to the default card (the customer code).
// remark "" gives "单据[code]产生积分[n]". The customer is the member (CustType 1) named
// custName; false when there is none.
bool AddBillScore(const std::string& custName, const std::string& billCode, int scoreType,
                  double money, const std::string& cardNo, const std::string& remark = "");

// Removes the rows of the bill (by its code or its client code; clientBillCode "" looks it
// up in T_Sale) of that type and takes them off the customers' totals.
bool DeleteBillScore(const std::string& billCode, const std::string& clientBillCode, int scoreType);

struct ScoreRow {
  std::string fileKey;  // "" takes a fresh key
  std::string vipCardNo, companyCode, companyName, scoreBillCode;
  int scoreType = 0;
  double amount = 0, score = 0;
  std::string remark, createDate;  // createDate "" is now
};
// Inserts one row (totals untouched). Returns the row's FileKey, "" on failure.
std::string InsertScoreRow(const ScoreRow& row);

// Sum of the points rows of the customer (by code or name); 0 for none or a failure.
double GetTotalScore(const std::string& custCode, const std::string& custName);

// The customer's rows newest first (cardNo "" all cards) with TypeName, CardText ("默认卡"
// for the default card), ScoreText (%.0lf) and AmountText (%.02lf); or perCard: one row per
// card (VipCardNo, Score) by card number.
std::optional<CDbQuery> GetScoreList(const std::string& custName, const std::string& cardNo,
                                     bool perCard = false);

// Rebuilds every customer's totals in one transaction: rows of sale payments (3, one per
// sale bill, from T_ReceiptsMain headers of type 1) and receipt payments (4, one per
// receipt of type 3) are rebuilt with the simple rule; redemptions, opening adjustments,
// given points, rebates and recharge points stay. InitScore = type 2, CurScore = the other
// types. False with "刷新客户积分失败！" (rolled back) on a failure.
bool RefreshAllScore(std::string& msg);

// Bonus of the recharge bonus table (setting chongzhizengsongInfo, [{"chongzhi","zengsong"}])
// for the amount: the step with the largest threshold not above it (the first of equal
// ones), as "%.02lf"; "0.00" when no step is reached or there is no table.
std::string GetRechargeBonus(double amount);

// Category upgrade (setting shengjiInfo, [{"fromCustomerType","toCustomerType","type",
// "money"}]). type "1" (or missing): this bill's money reaches money; type "2": the
// member's accumulated paid money (Amount of its sale and receipt point rows, this bill
// included) reaches it. The first rule of the member's current category that is met moves
// it to toCustomerType (its default card follows), logs "会员升级" and, after the commit,
// texts the member when an 11-digit mobile number is known. upgraded tells whether it moved.
bool CheckVipUpgrade(const std::string& custCode, const std::string& billCode, double money,
                     bool* upgraded = nullptr);

// Referral rebate (setting fanliInfo, {"items":[{"customerType","vipcardName","fanli",
// "chongzhifl","jibie"}]}): the buyer's referrer (ParentCode; level 2 is the referrer's own
// referrer) gets money x percent / 100 points as a type-6 row of the bill, percent being
// fanli for a sale and chongzhifl for a card consumption (cardConsumption). An item applies
// to a level when its jibie is that level (missing: 1) and the referrer's category and
// cards match its customerType and vipcardName (empty: any). A referrer not covered gets
// nothing and the log line "【bill】客户【name】不满足条件，不能返利!". The referrer is texted
// after the commit when a mobile number is known.
bool AddReferralRebate(const std::string& custCode, const std::string& billCode, double money,
                       const std::string& cardNo, bool cardConsumption = false);

}  // namespace CCustomerBLL

// The user actions of the member card windows: consume, recharge, return, report lost and
// found, disable and enable, change of card, deletion of a history row, password and end
// date changes, package items. Each is ONE business call that owns its transaction: it
// checks the card (status and kind, password, amounts), runs the ledger (card_ledger.h),
// books the money as a receipt (ledger/receipt_save.h), moves points, and commits; on any
// refusal or failure nothing of it remains and none of its change files is written (the
// ledger queues them with CDBAdapter::AfterCommit). Rights are the window's, as are the
// confirmations: the texts with the figures are built here so that window and tests agree.
//
// Card passwords are passed in the clear only to be compared with the stored cipher text;
// they are never logged or kept. The issue of a card is card_issue_action.h.
//
// User-interface thread only. Never throws.
#pragma once

#include <string>
#include <vector>

#include "member/card_read.h"

namespace CVekDataCommon {

// Receipts of card money that no sale bill carries have the type kRecLineCardMoney
// (data/vocabulary.h).
// The payment choice that books into the account bound to card payments (T_Account.IsPOS).
inline constexpr const char* kCardPayAccount = "刷卡";
inline constexpr const char* kNoCardPayAccount =
    "您未设置刷卡绑定账户，请到资金->账户列表->详情设置！";
inline constexpr const char* kWrongCardPassword = "消费密码不正确！";

// What an action leaves for the window.
struct CardActionResult {
  std::string msg;        // the refusal, the failure or the success text to show
  std::string optID;      // the operation recorded ("" for none)
  std::string printKind;  // the print kind of its ticket ("" when it has none)
};

// ---- Consumption ----
struct CardConsumeInput {
  std::string cardID;
  std::string password;            // typed card password; compared when the card has one
  double amount = 0;               // money, or uses for count and period cards
  bool free = false;               // "免单": listed, moves no balance
  std::string prodID, prodItemID;  // the product consumed ("" none)
  std::string remark;
};
// "卡号[%s] \r\n本次消费[%.02lf]元，确定吗？" and its forms for uses and free of charge.
std::string ConsumeQuestion(const MemberCard& card, double amount, bool free);
// Refuses as CardUseRefusal, "消费密码不正确！" and the ledger's validation
// (VipCardValidate); failure "保存会员卡消费记录失败！". A counted consumption of a money
// card gives the referrer its rebate. Ticket "会员卡消费".
bool ConsumeMemberCard(const CardConsumeInput& in, CardActionResult& r);

// Package items consumed in one go.
struct CardItemUse {
  std::string cardItemID;
  double amount = 0;
};
bool ConsumeMemberCardItems(const std::string& cardID, const std::string& password,
                            const std::vector<CardItemUse>& items, CardActionResult& r);

// ---- Recharge ----
struct CardRechargeInput {
  std::string cardID, password;
  double amount = 0;               // money, uses, or for a period card the days added
  double bonus = 0;                // money or uses given
  std::string startDate, endDate;  // the validity the recharge gives
  double collected = 0;            // money taken
  std::string account;             // "" the default account; kCardPayAccount; else a name
  std::string remark;
  bool quick = false;  // the cash desk's quick recharge (ticket "会员卡充值2")
};
// The new end date a recharge of a period card gives: days added to the current end date
// (to today when the card has expired).
std::string RenewedEndDate(const MemberCard& card, int days);
// Confirmation with the figures: count, period, money or (quick) cash-desk form.
std::string RechargeQuestion(const MemberCard& card, const CardRechargeInput& in);
// Refusals: CardUseRefusal, "开始日期不能大于结束日期！", "充值不能小于等于零！", a negative
// bonus or collected amount, an amount above 1e9, the password, kNoCardPayAccount. Points
// of type 7 for the money taken. Failures "保存会员卡其他收支记录失败！" (the receipt) or
// "会员卡充值失败！". Success "会员卡充值成功！".
bool RechargeMemberCard(const CardRechargeInput& in, CardActionResult& r);

// ---- Return ----
// The refund a return proposes: recharged money x refund rate % less consumed money x
// consumption rate %, to the cent, never below 0.
struct RefundProposal {
  double recharged = 0, consumed = 0;
  double refundRate = 100, consumeRate = 100;  // percent
  double due = 0;
  std::string
      text;  // "应退金额%s = (充值%.02lf * 退卡折扣%.02lf%%)-(消费%.02lf * 消费折扣%.02lf%%)"
};
// Default rates: 100 % of the money recharged, and the consumption valued at the share paid
// in money (GetVipCardDisRate: a bonus is not refunded).
RefundProposal ProposeRefund(const MemberCard& card);
RefundProposal ProposeRefund(const MemberCard& card, double refundRate, double consumeRate);
struct CardReturnInput {
  std::string cardID, password;
  double refund = 0;  // actually refunded ("实退金额")
  std::string account;
  std::string remark;
};
std::string ReturnQuestion(const MemberCard& card, double refund);
// The refund is booked as an expense ("退卡支出"). Refusals: CardUseRefusal, a negative
// refund, the password, kNoCardPayAccount. Success "退卡成功！"; failure "会员卡退卡失败！".
bool ReturnMemberCard(const CardReturnInput& in, CardActionResult& r);

// ---- Loss report, its cancellation, disable, enable ----
// "挂失", "解除挂失", "停用", "启用" for operation types 4 to 7.
std::string CardStateActionName(int optType);
std::string CardStateQuestion(const MemberCard& card, int optType);
// True when disabling needs "该卡已过期,是否继续停用?" first.
bool CardExpired(const MemberCard& card);
// A disable keeps the days the card still had in its amount, so that enabling restores them.
// Success "<action>成功！", failure "<action>失败！".
bool SetMemberCardState(const std::string& cardID, const std::string& password, int optType,
                        const std::string& remark, CardActionResult& r);

// ---- Change of card ----
std::string ChangeCardQuestion(const MemberCard& card, const std::string& newCardNo);
// The new number (normalised) must not be empty ("换卡新卡号不能为空！"), must not belong to
// an issued card ("该卡号已使用，不能重复开卡！"; a blank card of that number is replaced)
// and, with imported numbers (SYSCONFIG IMPORTCARDNO "1"), must be imported
// ("新卡号不存在，请联系管理员导入卡信息！"; online, the service is asked first). Logged as
// "卡号[%s]更换为卡号[%s]". Success "换卡成功！"; failure "换卡失败！".
bool ChangeMemberCardNo(const std::string& cardID, const std::string& password,
                        const std::string& newCardNo, CardActionResult& r);

// ---- History ----
// The question before deleting an operation row of the history.
std::string DeleteOptQuestion(const std::string& cardNo, int optType);
// Deletes one operation (DeleteVipOpt): refused on a branch machine ("分机没有此操作权限！")
// and for a row of another shop ("该条记录不是在本店发生，不能删除！"). The receipt and the
// points the operation booked go with it (deleting the issue: those of every operation of
// the card). Logged "删除卡号[%s]的%s记录!". "删除会员卡记录成功!" or the ledger's refusal, else
// "删除会员卡记录失败!".
bool DeleteMemberCardOpt(const std::string& optID, CardActionResult& r);

// ---- Card data ----
// "修改密码成功！"; refused "原密码不正确！". The new password is stored encrypted ("" none).
bool ChangeMemberCardPassword(const std::string& cardID, const std::string& oldPassword,
                              const std::string& newPassword, CardActionResult& r);
// "修改结束日期成功！"; refused "开始日期不能大于结束日期！" or for a date that is no date.
bool ChangeMemberCardEndDate(const std::string& cardID, const std::string& endDate,
                             CardActionResult& r);

// ---- Package items ----
struct CardItemInput {
  std::string cardID;
  std::string cardItemID;          // the item changed; "" for a new one
  std::string prodID, prodItemID;  // a new item's product
  std::string prodName;            // for the question
  double add = 0, free = 0;
};
// True when the card already has an item of that product (the window asks to merge).
bool CardHasItem(const std::string& cardID, const std::string& prodID,
                 const std::string& prodItemID);
// "卡[%s] 新增项目[%s];增加%.02lf,赠送 %.02lf，确定吗？ " or the change form.
std::string CardItemQuestion(const MemberCard& card, const CardItemInput& in);
// Refused "请选择要修改的项目或者选择新项目！" and "添加套餐不能为负数！". Adds to the item of
// that product (merging) with a recharge of the item. "保存套餐项目成功！" or
// "保存套餐项目失败，请重试！".
bool SaveMemberCardItem(const CardItemInput& in, CardActionResult& r);
// Deletes an item that was never used: the operations that charged it are deleted with it and
// the card's figures recomputed. Refused "套餐项目已使用，不能删除！". "删除套餐项目成功！" or
// "删除套餐项目失败！".
bool DeleteMemberCardItem(const std::string& cardItemID, CardActionResult& r);

// ---- After an action ----
// Prints the action's ticket when the run-time value _SalePrintN asks for it
// (CVekPrint::AutoPrintTemplate). True when printed or nothing was to print; false with msg.
bool PrintCardTicketIfAsked(const CardActionResult& r, std::string& msg);

}  // namespace CVekDataCommon

/*
 * Carries out the member card actions: consumption by money or count, package consumption,
 * recharge, return, loss and enable states, change of card number, deletion of history, password
 * and end-date edits, and package items. Each action resets its result, then runs one
 * RunCardAction whose work reads the card, checks it, records the operation through the ledger and
 * queues the change files. A Refusal carries text the user reads, and any other exception falls
 * back to the action's fail text. The *Question functions build the confirmation shown before an
 * action, and PrintCardTicketIfAsked runs after one using the optID and printKind the action left
 * in its result.
 */
#include "member/card_actions.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>

#include "data/bill_code.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "docs/vek_print.h"
#include "ledger/accounts.h"
#include "ledger/receipt_save.h"
#include "member/card_action_run.h"
#include "member/card_ledger.h"
#include "member/card_moves.h"
#include "member/card_password.h"
#include "member/member_points.h"
#include "member/online_card.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace card_action {

// The work is wrapped in a lambda returning true, so the true path means work ran to its end and
// any throw lands on the false path; clearing optID and printKind there keeps
// PrintCardTicketIfAsked from printing a ticket for a failed action.
bool RunCardAction(const char* op, const std::string& failText, CardActionResult& r,
                   const std::function<void()>& work) {
  if (RunUserAction(op, failText, r.msg, [&] {
        work();
        return true;
      }))
    return true;
  r.optID.clear();
  r.printKind.clear();
  return false;
}

void ResolveAccount(const std::string& wanted, int64_t& id, std::string& name) {
  // kCardPayAccount takes the active POS account (IsPOS=1, Status=0) with the lowest AccID. Having
  // none is a Refusal the user reads, not a failure.
  if (wanted == kCardPayAccount) {
    if (!ReadRowIf("select AccID,AccName from T_Account where IsPOS=1 and Status=0 order by "
                   "AccID limit 1",
                   {}, {&id, &name}))
      throw Refusal(kNoCardPayAccount);
    return;
  }
  // Any other name, the empty default included, goes through GetReceiptAccount. A false return
  // becomes a runtime_error, which the calling action reports with its own failure text.
  if (!CCustomerBLL::GetReceiptAccount(wanted, id, name))
    throw std::runtime_error("no account " + wanted);
}

void BookCardMoney(const std::string& custCode, const std::string& custName,
                   const std::string& optID, double amount, const std::string& account,
                   const std::string& remark) {
  // Rounding comes before the zero test, so an amount that rounds to zero books nothing and never
  // resolves the account. A missing card-pay account is then not reported for zero money.
  amount = RoundMoney(amount);
  if (IsZeroMoney(amount)) return;
  int64_t accId = 0;
  std::string accName;
  ResolveAccount(account, accId, accName);
  // The sign picks the income item, and optID becomes srcBillFileKey. The line remark appends the
  // account and amount, so remark R with account A and amount 100 gives R + "[A]" +
  // MoneyText(100).
  const std::string recCode = CCustomerBLL::SaveOneLineReceipt(
      {.type = kRecLineCardMoney,
       .custCode = custCode,
       .custName = custName,
       .amount = amount,
       .remark = remark,
       .lineRemark = remark + "[" + accName + "]" + MoneyText(amount),
       .accountId = accId,
       .accountName = accName,
       .projectName = amount > 0 ? "其他收入" : "退卡支出",
       .srcBillFileKey = optID});
  // The receipt's change file is owed only when this installation writes change files at all.
  if (VekSync::WritesChangeFiles()) VekSync::Owe("MakeRecFile", {recCode});
}

std::string EarnFromCardMoney(const std::string& custCode, const std::string& custName,
                              const std::string& optID, double money, const std::string& cardNo) {
  // Only positive rounded money earns, so a return or nothing collected yields "" without touching
  // points. Points come before the upgrade check, and either false return throws and fails the
  // whole action.
  money = RoundMoney(money);
  if (money <= 0) return "";
  if (!CCustomerBLL::AddBillScore(custName, optID, CCustomerBLL::kScoreRecharge, money, cardNo))
    throw std::runtime_error("points of " + optID);
  bool upgraded = false;
  if (!CCustomerBLL::CheckVipUpgrade(custCode, optID, money, &upgraded))
    throw std::runtime_error("upgrade check of " + optID);
  if (!upgraded) return "";
  // The category name is read after CheckVipUpgrade has run, so it is the category the member was
  // moved to.
  return "会员已升级为【" +
         ReadText("select VipTypeName from T_Customer where CustCode=?", {custCode}) + "】！";
}

}  // namespace card_action

using card_action::BookCardMoney;
using card_action::Refusal;
using card_action::RunCardAction;

namespace {

// Upper bound for any entered amount; it matches the 1000000000 in CheckAmount's refusal text.
constexpr double kMaxAmount = 1e9;

// Each Fmt pattern must take %s first, then arguments of the overload's types (double for %lf,
// long long for %lld). snprintf cuts the text at 511 bytes rather than overflowing.
std::string Fmt(const char* pattern, const std::string& s, double a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, pattern, s.c_str(), a);
  return buf;
}
std::string Fmt(const char* pattern, const std::string& s, double a, double b) {
  char buf[512];
  std::snprintf(buf, sizeof buf, pattern, s.c_str(), a, b);
  return buf;
}
std::string Fmt(const char* pattern, const std::string& s, long long a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, pattern, s.c_str(), a);
  return buf;
}
std::string Fmt(const char* pattern, const std::string& s, long long a, long long b) {
  char buf[512];
  std::snprintf(buf, sizeof buf, pattern, s.c_str(), a, b);
  return buf;
}

// Rounds half away from zero, e.g. 2.5 gives 3 and 2.4 gives 2. It is used for count and day
// amounts.
long long Whole(double v) { return std::llround(v); }

// The card the action is about, read inside the action's transaction.
MemberCard CardOf(const std::string& cardID) {
  // A card that cannot be read is a Refusal asking for an import, not a failure.
  MemberCard card;
  if (!ReadMemberCardByID(cardID, card)) throw Refusal("卡信息不存在，请先导入！");
  return card;
}

// Checks 1 to 3 and 6 of the operating windows.
void CheckCard(CardUse use, const MemberCard& card, const std::string& password) {
  // The use check runs first; the password is checked only when the card has one, so an empty
  // password passes for cards without one.
  const std::string why = CardUseRefusal(use, card.cardNo, card);
  if (!why.empty()) throw Refusal(why);
  if (card.hasPassword && !CCustomerBLL::CheckVipCardPassword(card.cardNo, password))
    throw Refusal(kWrongCardPassword);
}

void CheckAmount(double v, const char* negative) {
  // NaN, infinity and negatives are refused with the caller's text, while zero passes. Callers
  // that forbid zero test it themselves, as the package consumption, recharge and package item
  // actions do.
  if (!std::isfinite(v) || v < 0) throw Refusal(negative);
  if (v > kMaxAmount) throw Refusal("金额不能大于1000000000！");
}

// The ledger refused (msg) or failed (no msg of its own, or its failure text).
[[noreturn]] void LedgerFailed(const std::string& msg, const std::string& failure) {
  // An empty msg, or one equal to the generic text, means the ledger gave no text of its own. The
  // runtime_error then makes RunCardAction use the action's failText, while any other msg is the
  // ledger's refusal shown as it is.
  if (msg.empty() || msg == failure) throw std::runtime_error("ledger: " + failure);
  throw Refusal(msg);
}

// Amounts are written as text with 8 decimals, and Remark is present only when non-empty.
Json::Value Extra(double add, double free, const std::string& remark) {
  Json::Value extra(Json::objectValue);
  extra["AddAmount"] = CUtil::GetFormatString(add, 8);
  extra["FreeAmount"] = CUtil::GetFormatString(free, 8);
  if (!remark.empty()) extra["Remark"] = remark;
  return extra;
}

// Records one operation through the ledger; a refusal of the ledger (or of the online
// service) ends the action with its text.
void RecordOpt(const MemberCard& card, const std::string& optID, int optType, double bill,
               double get, int isTongji, const Json::Value& extra) {
  // The discount rate is passed as a percent (rate * 100) with the current date-time. The last
  // three arguments are fixed here for every card operation.
  std::string msg;
  if (!SaveVipCardOpt(optID, card.custCode, card.cardID, optType, CUtil::GetCurDateTimeString(1),
                      bill, card.discountRate * 100, get, isTongji, extra, false, true, &msg))
    LedgerFailed(msg, "保存会员卡操作记录失败！");
  // The card moved (a return describes its card itself).
  if (optType != kVipOptReturn) card_moves::QueueCardFile(card.cardID);
}

}  // namespace

// ---- Consumption ----

std::string ConsumeQuestion(const MemberCard& card, double amount, bool free) {
  // Money cards show yuan with two decimals, and other cards show whole times through Whole, e.g.
  // 2.6 shown as 3.
  if (card.Money())
    return Fmt(free ? "卡号[%s] \r\n本次消费[%.02lf]元，本次免单，确定吗？"
                    : "卡号[%s] \r\n本次消费[%.02lf]元，确定吗？",
               card.cardNo, amount);
  return Fmt(free ? "卡号[%s] \r\n本次消费[%lld]次，本次免单，确定吗？"
                  : "卡号[%s] \r\n本次消费[%lld]次，确定吗？",
             card.cardNo, Whole(amount));
}

bool ConsumeMemberCard(const CardConsumeInput& in, CardActionResult& r) {
  r = {};
  // A free consumption records the bill amount but collects 0 and is recorded with isTongji 0.
  // Only a non-free consumption on a money card adds the referral rebate, after the operation is
  // recorded so the rebate can refer to optID.
  return RunCardAction("CVekDataCommon::ConsumeMemberCard", "保存会员卡消费记录失败！", r, [&] {
    const MemberCard card = CardOf(in.cardID);
    CheckCard(card.Money() ? CardUse::kConsume : CardUse::kConsumeCount, card, in.password);
    CheckAmount(in.amount, "本次消费不能为0，请输入合适的金额！");
    std::string why;
    if (!VipCardValidate(card.cardID, in.amount, why)) throw Refusal(why);
    // Money cards round to cents and count cards to whole times, e.g. an entered 2.4 consumes 2.
    const double amount = card.Money() ? RoundMoney(in.amount) : Whole(in.amount);
    Json::Value extra = Extra(amount, 0, in.remark);
    if (!in.prodID.empty()) {
      extra["ProdID"] = in.prodID;
      extra["ProdItemID"] = in.prodItemID;
    }
    // The millisecond-time string keys the operation, and later the receipt and points tied to it.
    const std::string optID = CUtil::GetMiliSecondTime();
    RecordOpt(card, optID, kVipOptConsume, amount, in.free ? 0 : amount, in.free ? 0 : 1, extra);
    if (card.Money() && !in.free &&
        !CCustomerBLL::AddReferralRebate(card.custCode, optID, amount, card.cardNo, true))
      throw std::runtime_error("referral rebate");
    r.optID = optID;
    r.printKind = "会员卡消费";
    r.msg = "会员卡消费成功！";
  });
}

bool ConsumeMemberCardItems(const std::string& cardID, const std::string& password,
                            const std::vector<CardItemUse>& items, CardActionResult& r) {
  r = {};
  return RunCardAction(
      "CVekDataCommon::ConsumeMemberCardItems", "保存会员卡消费记录失败！", r, [&] {
        const MemberCard card = CardOf(cardID);
        CheckCard(CardUse::kConsumePackage, card, password);
        bool any = false;
        // Every amount is validated, but zero ones are then skipped. Each remaining item must
        // belong to this card, gets its own optID and updates through the ledger, and the first
        // optID is kept for the ticket.
        for (const CardItemUse& u : items) {
          CheckAmount(u.amount, "本次消费不能为0，请输入合适的金额！");
          if (IsZeroMoney(u.amount)) continue;
          if (ReadInt("select count(1) from T_VipCardItem where CardItemID=? and CardID=?",
                      {u.cardItemID, cardID}) == 0)
            throw Refusal("套餐项目不存在！");
          const std::string optID = CUtil::GetMiliSecondTime();
          std::string msg;
          if (!UpdateVipCardItem(u.cardItemID, kVipOptConsume, RoundMoney(u.amount), 0, 1, optID,
                                 &msg))
            LedgerFailed(msg, "保存会员卡操作记录失败！");
          if (r.optID.empty()) r.optID = optID;
          any = true;
        }
        // All items zero (or no items) is refused with the same text as a zero consumption.
        if (!any) throw Refusal("本次消费不能为0，请输入合适的金额！");
        // The card's change file is queued once, after all items.
        card_moves::QueueCardFile(cardID);
        r.printKind = "会员卡消费";
        r.msg = "会员卡消费成功！";
      });
}

// ---- Recharge ----

std::string RenewedEndDate(const MemberCard& card, int days) {
  // The renewal starts from the date part of the card's end date, or from today when that is
  // already past, empty included. E.g. end 2027-06-30 and 30 days give 2027-07-30; an unparseable
  // start gives today.
  const std::string today = CUtil::GetCurDateTimeString(0);
  std::string from = card.endDate.substr(0, std::min<size_t>(10, card.endDate.size()));
  if (from < today) from = today;
  const auto base = CUtil::CString2COleDateTime(from);
  if (!base) return today;
  return CUtil::COleDateTime2CString(CUtil::AddDays(*base, days), 0);
}

std::string RechargeQuestion(const MemberCard& card, const CardRechargeInput& in) {
  // Quick recharge is tested first whatever the card kind, then count cards, then period cards in
  // days, and money cards last.
  if (in.quick)
    return Fmt("卡号[%s] \r\n本次充值[%.02lf]元，赠送[%.02lf]元!", card.cardNo, in.amount,
               in.bonus);
  if (card.Count())
    return Fmt("卡号[%s] \r\n本次充值[%lld]次，赠送[%lld]次，确定吗？", card.cardNo,
               Whole(in.amount), Whole(in.bonus));
  if (card.Period())
    return Fmt("卡号[%s] \r\n本次充值[%lld]天，确定吗？", card.cardNo, Whole(in.amount));
  return Fmt("卡号[%s] \r\n本次充值[%.02lf]元，赠送[%.02lf]元，确定吗？", card.cardNo, in.amount,
             in.bonus);
}

bool RechargeMemberCard(const CardRechargeInput& in, CardActionResult& r) {
  r = {};
  return RunCardAction("CVekDataCommon::RechargeMemberCard", "会员卡充值失败！", r, [&] {
    const MemberCard card = CardOf(in.cardID);
    const std::string refusal =
        CardUseRefusal(in.quick ? CardUse::kQuickRecharge : CardUse::kRecharge, card.cardNo, card);
    if (!refusal.empty()) throw Refusal(refusal);
    if (!in.startDate.empty() && !in.endDate.empty() && in.startDate > in.endDate)
      throw Refusal("开始日期不能大于结束日期！");
    // Unlike CheckAmount, the recharge amount must be strictly above zero; bonus and collected may
    // be zero.
    if (!std::isfinite(in.amount) || in.amount <= 0) throw Refusal("充值不能小于等于零！");
    CheckAmount(in.amount, "充值不能小于等于零！");
    CheckAmount(in.bonus, "赠送不能小于零！");
    CheckAmount(in.collected, "收款不能小于零！");
    CheckCard(in.quick ? CardUse::kQuickRecharge : CardUse::kRecharge, card, in.password);

    const std::string optID = CUtil::GetMiliSecondTime();
    const bool money = card.Money();
    const double add = money ? RoundMoney(in.amount) : Whole(in.amount);
    // Period cards never take a bonus; count cards take whole times and money cards cents.
    const double bonus = card.Period() ? 0 : (money ? RoundMoney(in.bonus) : Whole(in.bonus));
    Json::Value extra = Extra(add, bonus, in.remark);
    extra["StartDate"] = in.startDate.empty() ? CUtil::GetCurDateTimeString(0) : in.startDate;
    // An entered end date wins. Otherwise a period card renews by add days through RenewedEndDate,
    // and any other card keeps the date part of its current end.
    extra["EndDate"] = in.endDate.empty()
                           ? (card.Period() ? RenewedEndDate(card, static_cast<int>(add))
                                            : card.endDate.substr(0, 10))
                           : in.endDate;
    // The bill figure is the added amount for money cards but the collected money for count and
    // period cards; get is always what was collected.
    RecordOpt(card, optID, kVipOptRecharge, money ? add : in.collected, in.collected, 1, extra);
    // A Refusal (e.g. no card-pay account) is passed on so its text reaches the user. Any other
    // error is wrapped as a Failure with the other-income text.
    try {
      BookCardMoney(card.custCode, card.custName, optID, in.collected, in.account,
                    "会员卡[" + card.cardNo + "]" + (in.quick ? "快速充值" : "充值"));
    } catch (const Refusal&) {
      throw;
    } catch (const std::exception& e) {
      throw card_action::Failure("保存会员卡其他收支记录失败！", e.what());
    }
    // Points and upgrade follow the collected money, not the amount added to the card.
    const std::string upgrade = card_action::EarnFromCardMoney(card.custCode, card.custName, optID,
                                                               in.collected, card.cardNo);
    r.optID = optID;
    r.printKind = in.quick ? "会员卡充值2" : "会员卡充值";
    r.msg = "会员卡充值成功！" + upgrade;
  });
}

// ---- Return ----

RefundProposal ProposeRefund(const MemberCard& card) {
  // The default proposal refunds 100% of the recharge and charges consumption at the card's own
  // discount rate.
  return ProposeRefund(card, 100, CCustomerBLL::GetVipCardDisRate(card.cardID));
}

// Only money cards have figures; others propose 0. E.g. recharged 100 at 100% with 25 consumed at
// 80% gives 100 - 20 = 80, and a negative result is clamped to 0.
RefundProposal ProposeRefund(const MemberCard& card, double refundRate, double consumeRate) {
  RefundProposal p;
  p.recharged = card.Money() ? RoundMoney(card.addAmount) : 0;
  p.consumed = card.Money() ? RoundMoney(card.usedAmount) : 0;
  p.refundRate = refundRate;
  p.consumeRate = consumeRate;
  p.due =
      std::max(0.0, RoundMoney(p.recharged * refundRate / 100 - p.consumed * consumeRate / 100));
  char buf[512];
  // %% yields a literal percent sign after each rate.
  std::snprintf(buf, sizeof buf,
                "应退金额%s = (充值%.02lf * 退卡折扣%.02lf%%)-(消费%.02lf * 消费折扣%.02lf%%)",
                MoneyText(p.due).c_str(), p.recharged, refundRate, p.consumed, consumeRate);
  p.text = buf;
  return p;
}

std::string ReturnQuestion(const MemberCard& card, double refund) {
  return Fmt("卡号[%s] \r\n本次退卡[%.02lf]元，确定吗？", card.cardNo, refund);
}

// The recorded bill figure is the proposed due, while get is the refund actually entered. The
// money is booked negative, so it goes to "退卡支出", and a zero refund books nothing.
bool ReturnMemberCard(const CardReturnInput& in, CardActionResult& r) {
  r = {};
  return RunCardAction("CVekDataCommon::ReturnMemberCard", "会员卡退卡失败！", r, [&] {
    const MemberCard card = CardOf(in.cardID);
    CheckCard(CardUse::kReturn, card, in.password);
    CheckAmount(in.refund, "退卡金额不能小于零！");
    const double refund = RoundMoney(in.refund);
    const std::string optID = CUtil::GetMiliSecondTime();
    RecordOpt(card, optID, kVipOptReturn, ProposeRefund(card).due, refund, 1,
              Extra(card.Money() ? refund : 0, 0, in.remark));
    try {
      BookCardMoney(card.custCode, card.custName, optID, -refund, in.account,
                    "会员卡[" + card.cardNo + "]退卡");
    } catch (const Refusal&) {
      throw;
    } catch (const std::exception& e) {
      throw card_action::Failure("保存会员卡其他收支记录失败！", e.what());
    }
    r.optID = optID;
    r.printKind = "会员卡退卡";
    r.msg = "退卡成功！";
  });
}

// ---- Loss report, cancellation, disable, enable ----

std::string CardStateActionName(int optType) {
  // Names for the four state operations; any other type falls back to VipOptName.
  switch (optType) {
    case kVipOptLoss:
      return "挂失";
    case kVipOptFound:
      return "解除挂失";
    case kVipOptDisable:
      return "停用";
    case kVipOptEnable:
      return "启用";
    default:
      return VipOptName(optType);
  }
}

std::string CardStateQuestion(const MemberCard& card, int optType) {
  return "卡号[" + card.cardNo + "] \r\n" + CardStateActionName(optType) + "，确定吗？";
}

// Only a negative number of days left counts as expired, so the end day itself still counts as
// valid.
bool CardExpired(const MemberCard& card) { return CardDaysLeft(card.endDate) < 0; }

bool SetMemberCardState(const std::string& cardID, const std::string& password, int optType,
                        const std::string& remark, CardActionResult& r) {
  r = {};
  // The name is computed outside the work because the failure text is built from it.
  const std::string name = CardStateActionName(optType);
  return RunCardAction("CVekDataCommon::SetMemberCardState", name + "失败！", r, [&] {
    CardUse use = CardUse::kLoss;
    const char* kind = "会员卡挂失";
    switch (optType) {
      case kVipOptLoss:
        break;
      case kVipOptFound:
        use = CardUse::kFound, kind = "会员卡解挂";
        break;
      case kVipOptDisable:
        use = CardUse::kDisable, kind = "会员卡停用";
        break;
      case kVipOptEnable:
        use = CardUse::kEnable, kind = "会员卡启用";
        break;
      default:
        // An unknown type is a programming error rather than a refusal, so it ends with the
        // generic failure text.
        throw std::invalid_argument("no state operation " + std::to_string(optType));
    }
    const MemberCard card = CardOf(cardID);
    CheckCard(use, card, password);
    // A disable keeps the days the card still had.
    const double days = optType == kVipOptDisable ? std::max(0, CardDaysLeft(card.endDate)) : 0;
    const std::string optID = CUtil::GetMiliSecondTime();
    Json::Value extra = Extra(days, 0, remark);
    extra["EndDate"] = card.endDate.substr(0, 10);
    RecordOpt(card, optID, optType, 0, 0, 1, extra);
    r.optID = optID;
    r.printKind = kind;
    r.msg = name + "成功！";
  });
}

// ---- Change of card ----

std::string ChangeCardQuestion(const MemberCard& card, const std::string& newCardNo) {
  return "卡号[" + card.cardNo + "] \r\n换卡为[" + NormalizeCardInput(newCardNo) + "]，确定吗？";
}

bool ChangeMemberCardNo(const std::string& cardID, const std::string& password,
                        const std::string& newCardNo, CardActionResult& r) {
  r = {};
  // The number is normalized once, outside the transaction, the same way ChangeCardQuestion shows
  // it.
  const std::string newNo = NormalizeCardInput(newCardNo);
  return RunCardAction("CVekDataCommon::ChangeMemberCardNo", "换卡失败！", r, [&] {
    const MemberCard card = CardOf(cardID);
    CheckCard(CardUse::kChange, card, password);
    if (newNo.empty()) throw Refusal("换卡新卡号不能为空！");
    // The own number is refused, as is any other card holding the new number unless that card has
    // expired status.
    if (newNo == card.cardNo ||
        ReadInt("select count(1) from T_VipCard where CardNo=? and Status<>? and CardID<>?",
                {newNo, kCardExpired, cardID}) > 0)
      throw Refusal("该卡号已使用，不能重复开卡！");
    // With IMPORTCARDNO on (the default "1"), the new number must exist in T_ProdIMEI; in online
    // mode it is first imported online, and that import's refusal text is shown.
    if (CUtil::GetVekClientINIVal("SYSCONFIG", "IMPORTCARDNO", "1") == "1") {
      if (IsOnlineCardMode()) {
        std::string why;
        if (ImportOnlineCardNo(newNo, why) != OnlineCardResult::kOk) throw Refusal(why);
      }
      if (ReadInt("select count(1) from T_ProdIMEI where IMEINO=?", {newNo}) == 0)
        throw Refusal("新卡号不存在，请联系管理员导入卡信息！");
    }
    // A blank card that only stood for the imported number makes way.
    Db().ExecDML("delete from T_VipCard where CardNo=? and Status=? and CardID<>?",
                 {newNo, kCardExpired, cardID});
    // No optID or printKind is set, so a card change never prints a ticket.
    if (!VipCardChange(cardID, newNo, card.cardType, card.cardNameID, card.remark, card.status))
      throw std::runtime_error("VipCardChange");
    AddLog(Db(), "会员卡", "换卡", "换卡", "卡号[" + card.cardNo + "]更换为卡号[" + newNo + "]", "",
           0);
    r.msg = "换卡成功！";
  });
}

// ---- History ----

std::string DeleteOptQuestion(const std::string& cardNo, int optType) {
  // Deleting the issue is warned about separately because it takes every other record of the card
  // with it.
  if (optType == kVipOptIssue)
    return "删除开卡记录，将删除卡的消费充值等所有记录。卡片需要重新开卡后才能使用！是否继续删除？";
  return "您确定要删除卡号[" + cardNo + "] \r\n的" + VipOptName(optType) + "记录吗？";
}

bool DeleteMemberCardOpt(const std::string& optID, CardActionResult& r) {
  r = {};
  return RunCardAction("CVekDataCommon::DeleteMemberCardOpt", "删除会员卡记录失败!", r, [&] {
    // Branch clients may not delete, and a record made at another shop (ShopName against
    // MOBDATASHOPNAME) is refused.
    if (CUtil::GetMemoryValue("_ISCLIENT") == "1") throw Refusal("分机没有此操作权限！");
    std::string cardID, cardNo, shop;
    int optType = 0;
    if (!ReadRowIf("select CardID,CardNo,ShopName,OptType from T_VipCardOptList where OptID=? "
                   "and IsDelete=0",
                   {optID}, {&cardID, &cardNo, &shop, &optType}))
      throw Refusal("会员卡记录不存在！");
    if (shop != CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", ""))
      throw Refusal("该条记录不是在本店发生，不能删除！");
    // The operations whose points and receipts go: the issue takes the whole card's.
    std::vector<std::string> opts{optID};
    // For an issue, the card's other live operations are listed before DeleteVipOpt runs, so the
    // list reflects them as they stood.
    if (optType == kVipOptIssue) {
      const Json::Value rows =
          ReadRows("select OptID from T_VipCardOptList where CardID=? and OptID<>? and IsDelete=0",
                   {cardID, optID});
      for (const Json::Value& row : rows) opts.push_back(row["OptID"].asString());
    }
    std::string msg;
    if (!DeleteVipOpt(optID, true, &msg)) LedgerFailed(msg, "删除会员卡记录失败!");
    // An issue or return deletion queues no card file here; every other deletion does.
    if (optType != kVipOptIssue && optType != kVipOptReturn) card_moves::QueueCardFile(cardID);
    // Each listed operation loses its recharge and rebate points. Receipts are deleted here only
    // in the issue case, one per operation.
    for (const std::string& opt : opts) {
      if (optType == kVipOptIssue) card_moves::DeleteOptReceipt(opt);
      if (!CCustomerBLL::DeleteBillScore(opt, opt, CCustomerBLL::kScoreRecharge) ||
          !CCustomerBLL::DeleteBillScore(opt, opt, CCustomerBLL::kScoreRebate))
        throw std::runtime_error("points of " + opt);
    }
    AddLog(Db(), "会员卡", "删除会员卡记录", "删除",
           "删除卡号[" + cardNo + "]的" + VipOptName(optType) + "记录!", "", 0);
    r.msg = "删除会员卡记录成功!";
  });
}

// ---- Card data ----

bool ChangeMemberCardPassword(const std::string& cardID, const std::string& oldPassword,
                              const std::string& newPassword, CardActionResult& r) {
  r = {};
  return RunCardAction("CVekDataCommon::ChangeMemberCardPassword", "修改密码失败！", r, [&] {
    const MemberCard card = CardOf(cardID);
    // The edit check applies, then the old password must verify before anything is written.
    const std::string why = CardUseRefusal(CardUse::kEdit, card.cardNo, card);
    if (!why.empty()) throw Refusal(why);
    if (!CCustomerBLL::CheckVipCardPassword(card.cardNo, oldPassword))
      throw Refusal("原密码不正确！");
    const std::string cipher = EncryptCardPassword(newPassword);
    // An empty new password may encrypt to empty; an empty cipher for a non-empty password is a
    // failure, not a refusal.
    if (!newPassword.empty() && cipher.empty()) throw std::runtime_error("password not encrypted");
    Db().ExecDML("Update T_VipCard set PassWord=?,UpdateDate='' where CardID=?", {cipher, cardID});
    card_moves::QueueCardFile(cardID);
    r.msg = "修改密码成功！";
  });
}

bool ChangeMemberCardEndDate(const std::string& cardID, const std::string& endDate,
                             CardActionResult& r) {
  r = {};
  return RunCardAction("CVekDataCommon::ChangeMemberCardEndDate", "修改结束日期失败！", r, [&] {
    const MemberCard card = CardOf(cardID);
    const std::string why = CardUseRefusal(CardUse::kEdit, card.cardNo, card);
    if (!why.empty()) throw Refusal(why);
    // The entered date is parsed and re-written in date-only form. The date part of the start date
    // is compared with it as text.
    const auto date = CUtil::CString2COleDateTime(endDate);
    if (!date) throw Refusal("结束日期不正确！");
    const std::string end = CUtil::COleDateTime2CString(*date, 0);
    if (card.startDate.substr(0, 10) > end) throw Refusal("开始日期不能大于结束日期！");
    Db().ExecDML("Update T_VipCard set EndDate=?,UpdateDate='' where CardID=?", {end, cardID});
    card_moves::QueueCardFile(cardID);
    r.msg = "修改结束日期成功！";
  });
}

// ---- Package items ----

bool CardHasItem(const std::string& cardID, const std::string& prodID,
                 const std::string& prodItemID) {
  return Db().ExecForScalarInt(
             "select count(1) from T_VipCardItem where CardID=? and ProdID=? and ProdItemID=?",
             {cardID, prodID, prodItemID}) > 0;  // a question only: the save merges anyway
}

std::string CardItemQuestion(const MemberCard& card, const CardItemInput& in) {
  // An empty cardItemID means a new item, otherwise a change to that item; only the wording
  // differs.
  if (in.cardItemID.empty())
    return "卡[" + card.cardNo + "] 新增项目[" + in.prodName + "];增加" + MoneyText(in.add) +
           ",赠送 " + MoneyText(in.free) + "，确定吗？ ";
  return "卡[" + card.cardNo + "] 修改项目[" + in.prodName + "];增加 " + MoneyText(in.add) +
         ",赠送 " + MoneyText(in.free) + "，确定吗？";
}

bool SaveMemberCardItem(const CardItemInput& in, CardActionResult& r) {
  r = {};
  return RunCardAction("CVekDataCommon::SaveMemberCardItem", "保存套餐项目失败，请重试！", r, [&] {
    const MemberCard card = CardOf(in.cardID);
    const std::string why = CardUseRefusal(CardUse::kEdit, card.cardNo, card);
    if (!why.empty()) throw Refusal(why);
    // Changing an existing item takes its product from the stored row of this card, ignoring the
    // entered one. A new item uses the entered product, which must be present.
    std::string prodID = in.prodID, prodItemID = in.prodItemID;
    if (!in.cardItemID.empty() &&
        !ReadRowIf("select ProdID,ProdItemID from T_VipCardItem where CardItemID=? and CardID=?",
                   {in.cardItemID, in.cardID}, {&prodID, &prodItemID}))
      throw Refusal("请选择要修改的项目或者选择新项目！");
    if (prodID.empty()) throw Refusal("请选择要修改的项目或者选择新项目！");
    // Each part must be non-negative and their sum nonzero and within the limit; the save is
    // recorded as a recharge operation.
    if (!std::isfinite(in.add) || !std::isfinite(in.free) || in.add < 0 || in.free < 0)
      throw Refusal("添加套餐不能为负数！");
    CheckAmount(in.add + in.free, "添加套餐不能为负数！");
    if (IsZeroMoney(in.add + in.free)) throw Refusal("充值不能小于等于零！");
    const std::string optID = CUtil::GetMiliSecondTime();
    std::string msg;
    if (!SaveVipCardItem(in.cardID, prodID, prodItemID, RoundMoney(in.add), RoundMoney(in.free),
                         kVipOptRecharge, optID, &msg))
      LedgerFailed(msg, "保存会员卡操作记录失败！");
    card_moves::QueueCardFile(in.cardID);
    r.optID = optID;
    r.msg = "保存套餐项目成功！";
  });
}

bool DeleteMemberCardItem(const std::string& cardItemID, CardActionResult& r) {
  r = {};
  return RunCardAction("CVekDataCommon::DeleteMemberCardItem", "删除套餐项目失败！", r, [&] {
    std::string cardID, prodID, prodItemID;
    double used = 0;
    if (!ReadRowIf("select CardID,ProdID,ProdItemID,UsedAmount from T_VipCardItem where "
                   "CardItemID=?",
                   {cardItemID}, {&cardID, &prodID, &prodItemID, &used}))
      throw Refusal("请选择要修改的项目或者选择新项目！");
    const MemberCard card = CardOf(cardID);
    const std::string why = CardUseRefusal(CardUse::kEdit, card.cardNo, card);
    if (!why.empty()) throw Refusal(why);
    // An item with any used amount, or with a live consumption operation for its product on this
    // card, cannot be deleted.
    if (!IsZeroMoney(used) ||
        ReadInt("select count(1) from T_VipCardOptList where CardID=? and ProdID=? and "
                "ProdItemID=? and OptType=? and IsDelete=0",
                {cardID, prodID, prodItemID, kVipOptConsume}) > 0)
      throw Refusal("套餐项目已使用，不能删除！");
    const Json::Value opts = ReadRows(
        "select OptID from T_VipCardOptList where CardID=? and ProdID=? and ProdItemID=? and "
        "IsDelete=0",
        {cardID, prodID, prodItemID});
    // The item's live operations are soft-deleted and each queues its own change file. Then the
    // item row goes, the card's figures are recomputed by GetVipCardSumInfo, and the card file is
    // queued.
    for (const Json::Value& o : opts) {
      const std::string optID = o["OptID"].asString();
      Db().ExecDML("Update T_VipCardOptList set IsDelete=1,UpdateDate='' where OptID=?", {optID});
      card_moves::QueueOptFile(optID);
    }
    Db().ExecDML("delete from T_VipCardItem where CardItemID=?", {cardItemID});
    if (!GetVipCardSumInfo(cardID)) throw std::runtime_error("card figures");
    card_moves::QueueCardFile(cardID);
    r.msg = "删除套餐项目成功！";
  });
}

// ---- After an action ----

bool PrintCardTicketIfAsked(const CardActionResult& r, std::string& msg) {
  msg.clear();
  // Nothing to print is success: no optID, no print kind (every failed action clears both), or no
  // automatic template for the kind. Only an actual print can return false with its msg.
  if (r.optID.empty() || r.printKind.empty()) return true;
  const std::string templateName = CVekPrint::AutoPrintTemplate(r.printKind);
  if (templateName.empty()) return true;
  return CVekPrint::PrintCardTicket(r.printKind, r.optID, CVekPrint::PrintTarget::Printer(), msg,
                                    templateName);
}

}  // namespace CVekDataCommon

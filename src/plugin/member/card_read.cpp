/*
 * Reads a member card from a typed number or telephone and builds the texts and refusals the card
 * windows show. ReadMemberCard normalises the input, and LookUp resolves it to a CardID through
 * CardIDOf, then fills a MemberCard from GetVipCardInfo's row with FillCard. In online card mode a
 * card missing locally is first fetched with QueryOnlineCard, and a found card's balance is
 * fetched from the service before the card is read again. The kind predicates go through
 * card_moves::KindOf, and the text helpers and CardUseRefusal work on the MemberCard that reading
 * produced.
 */
#include "member/card_read.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <exception>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "member/card_ledger.h"
#include "member/card_moves.h"
#include "member/online_card.h"
#include "member/vip_card_issue.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

// Fills the card from GetVipCardInfo's row.
void FillCard(CDbQuery& q, MemberCard& c) {
  c.cardID = q.getStringField("CardID");
  c.cardNo = q.getStringField("CardNo");
  c.custCode = q.getStringField("CustCode");
  c.custName = q.getStringField("CustName");
  c.cardNameID = q.getStringField("CardNameID");
  c.cardName = q.getStringField("CardName");
  c.tel = q.getStringField("InitPassWord");
  c.shop = q.getStringField("ShopName");
  c.startDate = q.getStringField("StartDate");
  c.endDate = q.getStringField("EndDate");
  c.remark = q.getStringField("Remark");
  c.userName = q.getStringField("UserName");
  c.createDate = q.getStringField("CreateDate");
  c.cardType = q.getIntField("CardType");
  c.status = q.getIntField("Status");
  c.discountRate = q.getFloatField("DiscountRate", 1);
  // Only whether a cipher text is stored is kept; the password itself never enters MemberCard.
  c.hasPassword = !q.getStringField("PassWord").empty();
  c.figuresOnline = IsOnlineCardMode();
  // Online, the service owns the figures, so the three totals stay 0 and only leaveAmount comes
  // from the row.
  c.addAmount = c.figuresOnline ? 0 : q.getFloatField("AddAmount");
  c.freeAmount = c.figuresOnline ? 0 : q.getFloatField("FreeAmount");
  c.usedAmount = c.figuresOnline ? 0 : q.getFloatField("UsedAmount");
  c.leaveAmount = q.getFloatField("LeaveAmount");
}

// The real card of a number, else of a telephone (the newest of each): two indexed reads
// instead of one that has to scan every card for either.
std::string CardIDOf(const std::string& key) {
  // The number is tried before the telephone, so a match on CardNo wins over a telephone that
  // equals it. CardNo<>CustCode skips rows whose number is the customer code, and order by ID desc
  // takes the newest row.
  for (const char* col : {"CardNo", "InitPassWord"}) {
    const std::string id = ReadText(std::string("select CardID from T_VipCard where ") + col +
                                        "=? And CardNo<>CustCode order by ID desc limit 1",
                                    {key});
    if (!id.empty()) return id;
  }
  return "";
}

bool LookUp(const std::string& key, bool byID, MemberCard& card) {
  // With byID the key already is the CardID; otherwise it is resolved by number, then by
  // telephone.
  const std::string cardID = byID ? key : CardIDOf(key);
  if (cardID.empty()) return false;
  std::optional<CDbQuery> q = GetVipCardInfo(cardID, true);
  // A null query is a failed read and becomes an exception, so the callers' catch logs it. An
  // empty result is just a card that is not there.
  if (!q) throw std::runtime_error("card query failed");
  if (q->eof()) return false;
  FillCard(*q, card);
  return true;
}

// Formats one double with a printf pattern into a 64-byte buffer; snprintf cuts off longer output.
std::string Fmt(const char* pattern, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

}  // namespace

// The unit of the figures is the ledger's (card_moves::KindOf).
bool MemberCard::Money() const { return card_moves::KindOf(cardType) == card_moves::Kind::kMoney; }
bool MemberCard::Count() const { return card_moves::KindOf(cardType) == card_moves::Kind::kCount; }
bool MemberCard::Period() const {
  return card_moves::KindOf(cardType) == card_moves::Kind::kPeriod;
}
// A bit test on cardType, separate from the ledger kind used by the three predicates above.
bool MemberCard::Package() const { return (cardType & kPackageCard) != 0; }

std::string NormalizeCardInput(const std::string& typed) {
  // NFKC folds full-width forms, then every QChar that isSpace is dropped. For example, " V1\t"
  // becomes "V1".
  const QString folded = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()))
                             .normalized(QString::NormalizationForm_KC);
  QString out;
  for (const QChar ch : folded)
    if (!ch.isSpace()) out += ch;
  return out.toUtf8().toStdString();
}

CardReadResult ReadMemberCard(const std::string& typed, MemberCard& card, std::string& msg) {
  // Both outputs are reset first, so no return path leaves fields from an earlier card.
  card = MemberCard();
  msg.clear();
  const std::string key = NormalizeCardInput(typed);
  if (key.empty()) {
    msg = "请输入会员卡号！";
    return CardReadResult::kEmpty;
  }
  try {
    bool found = LookUp(key, false, card);
    if (!found && IsOnlineCardMode()) {
      // A card of another shop of the account: downloaded from the service first.
      std::string why;
      // Only kOk from the service triggers a second local lookup; the service's reason text is not
      // used.
      if (QueryOnlineCard(key, why) == OnlineCardResult::kOk) found = LookUp(key, false, card);
    }
    if (!found) {
      msg = "卡信息不存在，请先导入！";
      return CardReadResult::kNotFound;
    }
    if (IsOnlineCardMode()) {
      std::string why;
      const bool fetched = GetOnlineCardBalance(card.cardNo, why);
      // The id is copied because LookUp overwrites card, and card.cardID would otherwise be both
      // the key and the target.
      const std::string cardID = card.cardID;
      // The card is reread whether or not the fetch succeeded, so the window shows whatever
      // balance is now stored.
      LookUp(cardID, true, card);  // the balance the service gave (0 when it failed)
      if (!fetched) {
        msg = "从服务器读卡余额失败！";
        return CardReadResult::kOnlineFailed;
      }
    }
    // A card with status kCardExpired is reported as blank, but card stays filled so the window
    // can still show it.
    if (card.status == kCardExpired) {
      msg = "空白卡，请先开卡！";
      return CardReadResult::kBlank;
    }
    return CardReadResult::kOk;
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::ReadMemberCard", e);
    // LookUp may have filled part of the card before throwing, so it is cleared again.
    card = MemberCard();
    msg = "读取卡号出现错误，请重新读取！";
    return CardReadResult::kError;
  }
}

bool ReadMemberCardByID(const std::string& cardID, MemberCard& card) {
  card = MemberCard();
  try {
    return LookUp(cardID, true, card);
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::ReadMemberCardByID", e);
    card = MemberCard();
    return false;
  }
}

std::string CardKindText(int cardType) {
  const std::string name = VipCardKindName(cardType);
  return name.empty() ? "会员卡" : name;
}

std::string CardStatusSuffix(int status) {
  switch (status) {
    case kCardReturned: return "(退卡)";
    case kCardLost: return "(挂失)";
    case kCardDisabled: return "(停用)";
    case kCardInactive: return "(未激活)";
    default: return "";
  }
}

int CardDaysLeft(const std::string& endDate) {
  // Only the first 10 characters of the end date, its date part, are compared with today's date.
  const auto end = CUtil::CString2COleDateTime(endDate.substr(0, 10));
  const auto today = CUtil::CString2COleDateTime(CUtil::GetCurDateTimeString(0));
  // -1 when either date does not parse, so CardDaysLeftText shows an unreadable end date as
  // expired.
  if (!end || !today) return -1;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::days>(*end - *today).count());
}

std::string CardDaysLeftText(const std::string& endDate) {
  const int days = CardDaysLeft(endDate);
  // Today counts as a day. With an end date of 2024-03-10 and today 2024-03-05, CardDaysLeft is 5
  // and the text is "6天"; on the end date itself it is "1天".
  return days < 0 ? "已过期" : std::to_string(days + 1) + "天";
}

std::string CardRemarkLine(const MemberCard& card) {
  // The rate is shown as a whole percent: 0.85 gives " 消费折扣85%". The %% prints a literal percent
  // sign.
  return "开卡备注：" + card.remark + Fmt(" 消费折扣%.0lf%%", card.discountRate * 100);
}

std::string CardBirthdayGreeting(const std::string& custCode) {
  try {
    std::string name, birthday;
    if (!ReadRowIf("select CustName,BirthDay from T_Customer where CustCode=?", {custCode},
                   {&name, &birthday}))
      return "";
    const std::string today = CUtil::GetCurDateTimeString(0);
    // The birthday needs a full YYYY-MM-DD date, a year of 1900 counts as unset, and only the
    // month and day are compared. For example, 1990-03-05 matches today 2024-03-05.
    if (birthday.size() < 10 || birthday.substr(0, 4) == "1900" ||
        birthday.substr(5, 5) != today.substr(5, 5))
      return "";
    return "祝：【" + name + "】生日快乐！";
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::CardBirthdayGreeting", e);
    return "";
  }
}

std::string CardAmountText(const MemberCard& card, double amount) {
  if (card.Money()) return CUtil::GetFormatString(amount, 2) + "元";
  // Non-money amounts are truncated toward zero, so 2.7 shows as "2次".
  return std::to_string(static_cast<long long>(amount)) + "次";
}

std::string CardUseRefusal(CardUse use, const std::string& cardNo, const MemberCard& card) {
  // The swipe windows have their own texts for a missing number, a missing card and a blank card.
  const bool swipe = use == CardUse::kConsumeCount || use == CardUse::kConsumePackage;
  if (NormalizeCardInput(cardNo).empty()) return swipe ? "请输入卡号！" : "请输入会员卡号！";
  if (IsOnlineCardMode() && !CHttpHelper::IsNetworkOnline()) return "网络不通，请检查网络稍后再试！";
  if (swipe) {
    if (!card.Read()) return "会员卡号不存在！";
    if (card.status == kCardExpired) return "会员卡还没有开卡！";
  } else if (!card.Read()) {
    return "卡信息不存在，请先导入！";
  }
  if (use == CardUse::kQuickRecharge) {
    // The cash desk refuses inactive and kCardExpired cards with the same text, and it needs the
    // stored-value bit, before the general status checks run.
    if (card.status == kCardInactive || card.status == kCardExpired)
      return "会员卡还没有激活，不能使用！";
    if ((card.cardType & kStoredValueCard) == 0) return "会员卡不是储值卡，不能在收银台使用！";
  }
  // A lost card passes only for kFound and a disabled card only for kEnable; in those cases
  // control falls through to the use-specific checks below.
  switch (card.status) {
    case kCardExpired: return "会员卡还没有开卡，不能使用！";
    case kCardReturned: return "会员卡已经退卡，不能使用！";
    case kCardInactive: return "会员卡还没有激活，请到网页版激活后使用！";
    case kCardLost:
      if (use != CardUse::kFound) return "会员卡已经挂失，请解挂后使用！";
      break;
    case kCardDisabled:
      if (use != CardUse::kEnable) return "会员卡已经停用，请启用后使用！";
      break;
    default: break;
  }
  // Once the status has passed, cancelling a loss or enabling a card still requires that matching
  // status.
  if (use == CardUse::kFound && card.status != kCardLost) return "会员卡没有挂失，不需要解挂！";
  if (use == CardUse::kEnable && card.status != kCardDisabled) return "会员卡没有停用，不需要启用！";
  // Count uses need a count or period card, and package uses need the package bit. "" means every
  // check passed.
  if (use == CardUse::kConsumeCount && !(card.Count() || card.Period()))
    return "会员卡不是次卡或期限卡！";
  if (use == CardUse::kConsumePackage && !card.Package()) return "会员卡不是套餐卡！";
  return "";
}

}  // namespace CVekDataCommon

// The texts of text messages: filling a template's blanks, the signature, the size of a
// message and the cost of a send, the receiving numbers, and the texts of the notices and
// reminders the shop sends. Pure functions: no database, no service. Thread-safe.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace CareSms {

// Characters of one message: a text of n characters takes ceil(n / 65) messages.
inline constexpr int kCharsPerMessage = 65;
// Numbers sent in one request to the service.
inline constexpr int kNumbersPerBatch = 100;
// A marketing send needs at least this many numbers (the carriers take no fewer).
inline constexpr int kMinMarketingNumbers = 10;
// Message kinds of the service.
inline constexpr int kKindNotice = 1;
inline constexpr int kKindMarketing = 3;
// A template whose title holds this is a notification template.
inline constexpr const char* kNoticeMark = "【通知】";

using Blanks = std::array<std::string, 5>;

// Characters (code points) of a text.
int CharCount(const std::string& text);
// Messages one number costs: 0 for an empty text.
int MessageSize(const std::string& text);
// "（字数%d，约%d条）".
std::string SizeText(const std::string& text);

// The placeholder "【空白n】" (n 1..5).
std::string Placeholder(int n);
// The template with each placeholder replaced by its blank.
std::string FillBlanks(const std::string& content, const Blanks& blanks);
// The placeholders (1..5) that the template uses while their blank is empty.
std::vector<int> UnfilledBlanks(const std::string& content, const Blanks& blanks);
// The filled template followed by the signature in "【%s】" ("" signature: none).
std::string Compose(const std::string& content, const Blanks& blanks, const std::string& sign);
// "【%s】" of a signature, "" for none.
std::string SignSuffix(const std::string& sign);
// True when the signature holds Chinese characters only (no digits, letters, spaces or
// punctuation).
bool IsChineseSignature(const std::string& sign);

// ---- Numbers ----
// True for a mainland mobile number: 11 digits starting 13..19.
bool IsMobileNumber(const std::string& number);
// A number as typed reduced to its digits: spaces and "-" dropped, a leading "+86"/"86"
// before 11 digits dropped.
std::string NormaliseNumber(const std::string& typed);

struct NumberList {
  std::vector<std::string> valid;  // mobile numbers, each once, in the order given
  std::vector<std::string> bad;    // what is not a mobile number, as typed
  int repeated = 0;                // numbers given more than once (sent once)
};
// Splits a list at ",", ";", "；", "，", "、", "/", "\", line ends and tabs.
NumberList SplitNumbers(const std::string& text);

// ---- Texts the shop sends ----
// "尊敬的会员%s：您的预约时间是%s,%s至%s，%s负责接待您，谢谢光临！"
std::string AppointmentReminder(const std::string& custName, const std::string& day,
                                const std::string& from, const std::string& to,
                                const std::string& employee);

// A member-card transaction notice.
struct TradeNotice {
  std::string holder;   // the card holder's name
  std::string when;     // date and time of the transaction
  std::string action;   // "消费", "充值", ... as the notice words it
  int cardType = 0;     // kind bits of the card
  double amount = 0;    // money, or uses of a count card
  double left = 0;      // balance or uses left afterwards
  bool showLeft = true;
  bool withAmount = true;  // false: "您已于%s，%s。" without an amount
};
// One of "尊敬的%s您好，您于%s，%s%s次，当前剩余%s次。%s" (count card),
// "尊敬的%s您好，您于%s，%s%s次。%s", "尊敬的%s您好，您于%s，%s%s元，当前余额%s元。%s"
// (value, "%0.2lf") or "尊敬的%s您好，您已于%s，%s。%s", the last "%s" the signature suffix.
std::string TradeNoticeText(const TradeNotice& n, const std::string& sign);

// "尊敬的客户%s，您于%s兑换积分%s分，抵扣%s元，剩余积分%s分。【%s】"
std::string PointsExchangeText(const std::string& custName, const std::string& when,
                               double pointsUsed, double amount, double pointsLeft,
                               const std::string& sign);

}  // namespace CareSms

/*
 * Builds and checks the text of text messages with plain string work and no database. Messages are
 * sized by character count, 65 characters to a message, and the five blanks fill their 【空白n】
 * placeholders. The signature is checked by decoding UTF-8, and typed number lists are split into
 * valid, bad and repeated numbers. Every notice text ends with SignSuffix, so an empty or blank
 * signature adds no brackets.
 */
#include "care/sms_text.h"

#include <set>

#include "vekcommon/util.h"

namespace CareSms {

namespace {

// The next code point of a UTF-8 text from pos (advanced); -1 for a broken sequence.
long NextCodePoint(const std::string& s, size_t& pos) {
  const unsigned char c = static_cast<unsigned char>(s[pos]);
  // The lead byte gives the number of continuation bytes: 0xxxxxxx gives 0, 110xxxxx gives 1,
  // 1110xxxx gives 2 and 11110xxx gives 3; any other byte, such as a stray continuation byte,
  // gives -1.
  const int extra =
      c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) {
    ++pos;
    return -1;
  }
  // A sequence cut short by the end of the text moves pos to the end, so the caller's loop stops.
  // For a two-byte text starting with a three-byte lead, 0+2 >= 2 and the result is -1.
  if (pos + extra >= s.size()) {
    pos = s.size();
    return -1;
  }
  // The mask keeps the payload bits of the lead byte: 0x1F for one extra byte, 0x0F for two, 0x07
  // for three.
  long cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const unsigned char d = static_cast<unsigned char>(s[pos + i]);
    if ((d >> 6) != 0x2) {
      // pos stops before the bad byte, so the next call reads it again as a lead byte.
      pos += i;
      return -1;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

bool IsHan(long cp) {
  // The ranges are the main CJK block, Extension A, the compatibility block and the supplementary
  // ideograph planes. The -1 of a broken sequence falls outside all of them.
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x2FA1F);
}

std::string Fmt2(double v) { return CUtil::GetFormatString(v, 2); }
// A count as the notices write it: whole numbers without decimals.
std::string Count(double v) { return CUtil::GetFormatString(v, 2, 1); }

}  // namespace

int CharCount(const std::string& text) { return static_cast<int>(CUtil::CharCount(text)); }

int MessageSize(const std::string& text) {
  const int n = CharCount(text);
  // Ceiling division: 66 characters give (66+64)/65 = 2 messages, and an empty text gives 0.
  return (n + kCharsPerMessage - 1) / kCharsPerMessage;
}

std::string SizeText(const std::string& text) {
  return "（字数" + std::to_string(CharCount(text)) + "，约" + std::to_string(MessageSize(text)) +
         "条）";
}

std::string Placeholder(int n) { return "【空白" + std::to_string(n) + "】"; }

std::string FillBlanks(const std::string& content, const Blanks& blanks) {
  std::string out = content;
  for (int n = 1; n <= 5; ++n) {
    const std::string mark = Placeholder(n);
    // The search resumes after the inserted blank, so a blank holding its own placeholder is not
    // expanded again. Blanks are filled in order 1 to 5, so blank 1 holding 【空白2】 is later filled
    // with blank 2.
    for (size_t at = out.find(mark); at != std::string::npos;
         at = out.find(mark, at + blanks[n - 1].size()))
      out.replace(at, mark.size(), blanks[n - 1]);
  }
  return out;
}

std::vector<int> UnfilledBlanks(const std::string& content, const Blanks& blanks) {
  std::vector<int> out;
  for (int n = 1; n <= 5; ++n)
    if (content.find(Placeholder(n)) != std::string::npos && CUtil::Trim(blanks[n - 1]).empty())
      out.push_back(n);
  return out;
}

std::string SignSuffix(const std::string& sign) {
  const std::string s = CUtil::Trim(sign);
  return s.empty() ? "" : "【" + s + "】";
}

std::string Compose(const std::string& content, const Blanks& blanks, const std::string& sign) {
  return FillBlanks(content, blanks) + SignSuffix(sign);
}

bool IsChineseSignature(const std::string& sign) {
  // An empty signature is refused here. Any character outside the Han ranges, or any broken UTF-8
  // byte, refuses the whole signature.
  if (sign.empty()) return false;
  for (size_t pos = 0; pos < sign.size();)
    if (!IsHan(NextCodePoint(sign, pos))) return false;
  return true;
}

bool IsMobileNumber(const std::string& number) {
  // The size check comes first, so number[1] is safe to read. A second digit of 0 to 2 is refused,
  // and the digit scan catches every non-digit.
  if (number.size() != 11 || number[0] != '1' || number[1] < '3') return false;
  return number.find_first_not_of("0123456789") == std::string::npos;
}

std::string NormaliseNumber(const std::string& typed) {
  std::string n;
  for (char c : CUtil::Trim(typed))
    if (c != ' ' && c != '-') n += c;
  // The country code is dropped only when exactly 11 digits follow it: "+86 138-0000-0003" becomes
  // "+8613800000003" (14 characters) and then "13800000003".
  if (n.size() == 14 && n.rfind("+86", 0) == 0) n = n.substr(3);
  if (n.size() == 13 && n.rfind("86", 0) == 0) n = n.substr(2);
  return n;
}

NumberList SplitNumbers(const std::string& text) {
  std::string list = text;
  // The full-width separators are several bytes long, so they are turned into "," as whole strings
  // before the single-byte pass.
  for (const char* sep : {"；", "，", "、"}) {
    const std::string s = sep;
    for (size_t at = list.find(s); at != std::string::npos; at = list.find(s, at + 1))
      list.replace(at, s.size(), ",");
  }
  for (char& c : list)
    if (c == ';' || c == '/' || c == '\\' || c == '\n' || c == '\r' || c == '\t') c = ',';
  std::vector<std::string> parts;
  CUtil::splitString(list, ',', parts);
  NumberList out;
  std::set<std::string> seen;
  for (const std::string& part : parts) {
    const std::string typed = CUtil::Trim(part);
    if (typed.empty()) continue;
    const std::string n = NormaliseNumber(typed);
    // bad keeps the trimmed text as typed. Duplicates are found by the normalised form, so
    // "+8613800000001" repeats "13800000001".
    if (!IsMobileNumber(n)) {
      out.bad.push_back(typed);
    } else if (!seen.insert(n).second) {
      ++out.repeated;
    } else {
      out.valid.push_back(n);
    }
  }
  return out;
}

std::string AppointmentReminder(const std::string& custName, const std::string& day,
                                const std::string& from, const std::string& to,
                                const std::string& employee) {
  // The day and the start time are joined by an ASCII comma, while the other separators are
  // full-width.
  return "尊敬的会员" + custName + "：您的预约时间是" + day + "," + from + "至" + to + "，" +
         employee + "负责接待您，谢谢光临！";
}

std::string TradeNoticeText(const TradeNotice& n, const std::string& sign) {
  const std::string head = "尊敬的" + n.holder + "您好，";
  const std::string tail = SignSuffix(sign);
  // Without an amount, the card type, amount and balance are ignored, and the text says "您已于"
  // rather than "您于".
  if (!n.withAmount) return head + "您已于" + n.when + "，" + n.action + "。" + tail;
  // Bit 256 selects the count wording. Any other cardType, such as 1024, gets the money wording,
  // with 100 written as "100.00".
  if (n.cardType & 256) {  // count card
    return head + "您于" + n.when + "，" + n.action + Count(n.amount) + "次" +
           (n.showLeft ? "，当前剩余" + Count(n.left) + "次" : "") + "。" + tail;
  }
  return head + "您于" + n.when + "，" + n.action + Fmt2(n.amount) + "元" +
         (n.showLeft ? "，当前余额" + Fmt2(n.left) + "元" : "") + "。" + tail;
}

std::string PointsExchangeText(const std::string& custName, const std::string& when,
                               double pointsUsed, double amount, double pointsLeft,
                               const std::string& sign) {
  // Points use the count format and the amount uses two decimals: 200, 2 and 800 give "200分",
  // "2.00元" and "800分".
  return "尊敬的客户" + custName + "，您于" + when + "兑换积分" + Count(pointsUsed) + "分，抵扣" +
         Fmt2(amount) + "元，剩余积分" + Count(pointsLeft) + "分。" + SignSuffix(sign);
}

}  // namespace CareSms

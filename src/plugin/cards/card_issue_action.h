// The issue of a member card from the issue window ("会员开卡"): the member is created or
// updated (customer_records.h), the card is issued (SaveVipCard) with its issuing operation
// and package items, the card product is sold on a sale bill that takes the money
// (sales/sale_bill.h; without a card product the money is a card receipt), the money taken
// earns recharge points, and after the commit the change files are written, the member's
// photo stored and, when the shop sends trade messages, the welcome text sent.
//
// The window's checks and questions come from CheckCardIssue, in the order the window asks
// them: the window loops, showing a refusal and stopping, or asking a question and recording
// the answer, until the check passes; then IssueMemberCard runs (checking again) in one
// transaction.
//
// User-interface thread only. Never throws. The card password is never logged or kept.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/vocabulary.h"
#include "member/card_actions.h"

namespace CVekDataCommon {

// The member a card is issued to, as the window holds it.
struct CardIssueMember {
  // The member the window loaded ("" for none): its code, and its name and telephone as
  // loaded, so that a change of either can be asked about.
  std::string loadedCode, loadedName, loadedTel;
  std::string name, tel, mobile;
  std::string idNo;      // identity card number ("" none)
  int sex = 0;           // 0 unknown, 1 male, 2 female
  std::string birthday;  // "yyyy-MM-dd"; "" none
  std::string category;  // "" keeps a member's category; a new member gets "普通客户"
  std::string referrerCode;  // the member's referrer (ParentCode); "" none
  std::string photoFile;     // a picture to store as the member's photo; "" none
};

// One item of a package card.
struct CardIssueItem {
  std::string prodID, prodItemID, prodName;
  double add = 0, free = 0;
};

struct CardIssueInput {
  CardIssueMember member;
  std::string cardNo;             // as typed or read (normalised here)
  std::string prodID, prodItemID;  // the card product sold; "" for the kind alone
  int cardType = kStoredValueCard;
  std::string cardName;            // "" the product's name, else the kind's
  std::string password, password2;  // typed twice when SYSCONFIG VIPCARDPSW is "1"
  double amount = 0;     // money or uses the card starts with (package: the items' sum)
  double bonus = 0;      // money or uses given
  double price = 0;      // what the card costs the member
  double collected = 0;  // money taken now
  std::string account;   // "" the default account; kCardPayAccount; else an account name
  std::string startDate, endDate;
  double discount = 100;  // consumption discount in percent
  std::string remark;
  std::vector<CardIssueItem> items;  // package card items
};

// Questions of the issue, by id.
enum CardIssueQuestion {
  kAskSwitchMember = 1,  // the typed name is another member's: switch to it (yes) or rename
  kAskNewMemberName,     // the name was changed: a new member (yes) or a rename (no)
  kAskNewMemberTel,      // the telephone was changed: a new member (yes) or a change (no)
  kAskZeroDiscount,      // "折扣率为零,是否要继续保存？"
  kAskZeroAmount,        // "开卡次数(或金额)小于等于零，确认要继续？"
  kAskZeroCollected,     // "本次收款为零，确认要继续？"
};

struct CardIssueCheck {
  enum Kind {
    kOk,
    kRefuse,   // show text, stop
    kConfirm,  // ask text; "否" stops
    kChoose,   // ask text; either answer goes on (recorded)
  } kind = kOk;
  int question = 0;
  std::string text;
};

// The first check of the issue that the answers given do not settle, in the window's order:
// member name, identity number, telephone, the member questions and duplicates
// ("会员名称已存在！", "会员电话已存在！"), the card number ("请先读卡！",
// "该卡号已使用，不能重复开卡！", with imported numbers "卡号不存在，请联系管理员导入卡信息！"),
// the password typed twice ("验证码不正确！"), money owed ("开卡不允许有欠款！" unless SYSCONFIG
// NEWCARDOWEMONEY is "1"; without a card product nothing can be owed), the package
// ("请选择套餐！"), the questions on a zero discount, the dates ("开始日期不能大于结束日期！"),
// the questions on a zero amount and a zero collection. Answers: question id -> yes.
CardIssueCheck CheckCardIssue(const CardIssueInput& in, const std::map<int, bool>& answers);

struct CardIssueResult : CardActionResult {
  std::string cardID, custCode, billCode;  // billCode: the sale bill of the card ("" none)
};

// Issues the card (see the header comment). Refuses when CheckCardIssue does not pass with
// these answers. Failures: "保存会员信息失败！", "开卡保存推荐人失败！", the sale bill's message,
// "保存会员卡其他收支记录失败！", else "会员开卡失败！". Success "会员开卡成功！", ticket
// "会员卡开卡".
bool IssueMemberCard(const CardIssueInput& in, const std::map<int, bool>& answers,
                     CardIssueResult& r);

// True for an identity card number of 15 digits, or of 18 characters whose last is the
// check digit (or "X") of the first 17.
bool IdCardNumberValid(const std::string& idNo);

// The welcome text of a new member: SYSCONFIG CUSTNEWVIPSMS (default "恭喜您成为本店会员")
// with the member's name and the shop, and the signature SMSSIGN.
std::string WelcomeMessage(const std::string& memberName);

}  // namespace CVekDataCommon

// The online member card service. In online card mode (run-time value _NETCARD "1") the
// figures of the member cards belong to a web service of the suite that all shops of one
// account share: every card operation is sent to it, a card's balance is asked for before
// use, and cards this shop does not have are downloaded. T_VipCard and T_VipCardOptList
// keep a local copy that the service's replies set.
//
// Address: client configuration SYSCONFIG "SUITESERVERURL" ("http://host:port"); nothing
// is sent while it is empty. Requests are GETs whose parameter "param" is the plain text
// ("name=value|..." or the operation document) as UTF-8, Base64-encoded, AES-encrypted with
// the suite's key and IV (data/suite_secret.h, the pair of the card passwords) and
// URL-encoded. Paths, members and refusal codes:
// tools/suite-server/README.md.
//
// Replies are not trusted. "Error" (no connection, time-out, HTTP failure), a reply shorter
// than 10 characters, one that does not decrypt or is not JSON, a member of the wrong type,
// a number out of range or a needed member missing: the call fails with a message and
// changes nothing locally (except GetOnlineCardBalance, which clears the local balance
// before it asks). Every failure is logged (CSuperLog) without the request parameter, the
// reply text or any password. The account password (APPACCOUNTPSW) is never read here.
//
// Calls block on the network for at most the HTTP time-outs of CHttpHelper. User-interface
// thread, like every database operation.
//
// Transactions: QueryOnlineCard and ReconcileOnlineCard store what they download in a
// transaction of their own when none is open, else inside the caller's (which must roll
// back when they fail). The other writers run inside the caller's transaction, if any, and
// never commit.
//
// Wiring the ledger's online branch (SaveVipCardOpt, DeleteVipOpt, finance deposits):
//   if (IsOnlineCardMode() && <the caller asked for it> && <the card is a real card>) {
//     OnlineCardOpt opt;  // fill from the operation (or LoadOnlineCardOpt for a deletion,
//                         // then set isDelete)
//     if (!SendVipCardOptOnline(opt, msg)) return false;  // nothing stored, msg says why
//   }
// On success the service's balance and dates are already in T_VipCard; the ledger then
// records the row but moves no balance itself.
#pragma once

#include <json/json.h>

#include <string>

#include "data/vocabulary.h"

namespace CVekDataCommon {

// Outcome of a request whose refusals the windows tell apart.
enum class OnlineCardResult {
  kOk,
  kServerError,   // not configured, unreachable, time-out, or an unusable reply
  kAccountError,  // the service does not know the account (APPACCOUNT)
  kNotFound,      // the service holds no such card or member
  kNotActivated,  // the card has not been activated on the service yet
  kLocalError,    // bad input or a failed statement (logged); nothing stored
};

// True when _NETCARD is "1".
bool IsOnlineCardMode();

// The parameter of a request: AES(Base64(UTF-8 text)) with the suite's key and IV, not yet
// URL-encoded. "" when the key or IV is unusable.
std::string EncodeOnlineCardParam(const std::string& plain);

// ---- Card query and download ----

// Asks the service for the card numbered cardNo (used when the number is not found
// locally) and stores every card of the reply with SaveVipCardData in one transaction.
// Messages: "服务器异常。" (logged as "CVipCardDlg::GetWebVipCard()服务器异常。"),
// "账号密码错误或不存在。", "没有查询到卡信息！", "该卡还没有激活，请联系管理员激活！",
// "保存会员卡信息失败！" (a statement failed; rolled back).
OnlineCardResult QueryOnlineCard(const std::string& cardNo, std::string& msg);

// Card activation from the card window: QueryOnlineCard, with the window's messages
// "卡激活成功！", "没有查询到卡信息！", "该卡还没有激活，请联系管理员激活！",
// "账号密码错误或不存在。" and "CVipCardDlg::GetWebVipCard()服务器异常。".
OnlineCardResult ActivateOnlineCard(const std::string& cardNo, std::string& msg);

// Stores one card record of a query reply (members in tools/suite-server/README.md):
// replaces the card's row and operations (by CardID), creates the member as a customer
// when no customer has its code (else sets the customer's VipCard), then the operations
// through SaveOptList. A missing cardID or customerCode gets a fresh key, a missing
// customerName "会员", a missing card name the name of its kind. The totals are those of
// the live, counted operations; the row is marked as already uploaded. False (nothing
// valid stored; the caller rolls back) for an invalid record, a number that another local
// card holds, or a failed statement.
bool SaveVipCardData(const Json::Value& card, std::string& msg);

// Stores the operations (an array of query-reply operation records) of one card: each
// replaces the row of its OptID; money is AddAmount and gift FreeAmount. False for an
// invalid record or a failed statement.
bool SaveOptList(const Json::Value& opts, const std::string& cardID, const std::string& cardNo,
                 int cardType, const std::string& custCode, const std::string& custName,
                 std::string& msg);

// ---- Balance ----

// Clears the local balance of the card (so a card whose balance cannot be fetched shows 0),
// asks the service, and on "success" sets LeaveAmount, StartDate, EndDate and Status from
// the reply. The member's mobile number (customer's Email) is sent only when it has 11
// characters. False with "从服务器读卡余额失败！" otherwise (a refusal's returnMsg is logged).
bool GetOnlineCardBalance(const std::string& cardNo, std::string& msg);

// ---- Operations ----

// One card operation as the service receives it.
struct OnlineCardOpt {
  std::string cardNo, cardID;
  std::string customerName, customerCode;
  double money = 0;       // paid amount or count of the operation
  double gift = 0;        // bonus
  std::string orderNumb;  // bill number the operation belongs to
  std::string dataKey;    // the operation id (OptID)
  std::string startDate, endDate;
  int cardType = 0;
  int optType = vek::kVipOptIssue;    // kVipOptIssue ... kVipOptDeposit
  int cardStatus = vek::kCardNormal;  // the card's status after the operation
  int isTongji = 1;                   // 0: free of charge
  std::string mobNumb;                // "" takes the customer's Email
  bool isDelete = false;
};

// The record of the operation document: the members above (money and gift as "%.02lf"
// text) with optUser (_CURUSERNAME), shopName (SYSCONFIG MOBDATASHOPNAME) and userName
// (APPACCOUNT).
Json::Value MakeOnlineCardOptRecord(const OnlineCardOpt& opt);

// Fills opt from the stored operation optID and its card (status and the customer's
// mobile); isDelete stays false. False when there is no such row.
bool LoadOnlineCardOpt(const std::string& optID, OnlineCardOpt& opt);

// Sends an operation document {"datas": [record, ...]} (every record of one card) when
// _NETCARD is "1"; does nothing and returns true otherwise. On "success" sets LeaveAmount,
// StartDate and EndDate of the card from the reply and returns true. False with
// "服务器异常。" for an unusable reply, or the service's returnMsg (logged) for a refusal.
bool PostOnlineCardOpt(const Json::Value& document, std::string& msg);

// The ledger's entry point: the document of one operation, through PostOnlineCardOpt.
// An empty mobNumb is read from the customer first.
bool SendVipCardOptOnline(const OnlineCardOpt& opt, std::string& msg);

// ---- Balance reconciliation ("校对会员卡余额") ----

// Replaces the card's totals and operations with the service's. Refuses "请先读卡！" for no
// card, "空白卡，请先开卡！" for an unknown or blank card (status 0), and
// "您还有会员卡操作数据没有同步，请稍候重试！" while card operations wait for upload.
// Then "账号密码错误或不存在。", "会员资料不存在，请稍候重试！", "服务器异常。" (logged as
// "CVipCardDlg::OnStnClickedStaticGetbal() 服务器异常。"), or, after UpdateVipCardInfo in
// one transaction, "校对会员卡余额成功！" (true) or "校对会员卡余额失败！" (rolled back).
bool ReconcileOnlineCard(const std::string& cardID, std::string& msg);

// Applies the service's card data (cardOptList, cardOptTypeList) to the local card: its
// totals and dates (count cards in whole uses, period cards only the uses, money cards to
// two decimals), a return (end date 1970-01-01, status 2, and balance 0 but for period
// cards), and its operation list, replaced. The card keeps its own kind and number; an
// operation naming another card makes the whole document invalid. False with msg for an
// invalid document, an unknown card or a failed statement.
bool UpdateVipCardInfo(const std::string& cardID, const Json::Value& contents, std::string& msg);

// ---- Card number import ----

// When numbers are imported (SYSCONFIG IMPORTCARDNO, default "1") and cardNo is not yet a
// serial number (T_ProdIMEI), asks the service for the card's base data and registers the
// number under the card product of that name, bill type "手动添加", with its verification
// code encrypted. kOk also when there was nothing to do. Messages: "账号密码错误或不存在。",
// "客户资料不存在，请稍候重试！", "服务器异常。", "会员卡产品[<name>]不存在！".
OnlineCardResult ImportOnlineCardNo(const std::string& cardNo, std::string& msg);

}  // namespace CVekDataCommon

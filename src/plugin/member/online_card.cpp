/*
 * Talks to the online card service and keeps the local card tables in step with it. Each request
 * joins "name=value" pairs with "|", encrypts them (EncodeOnlineCardParam) and sends them as one
 * GET parameter (Send); the reply readers of online_card_reply turn the answer into cards,
 * operation rows or figures. Downloaded cards replace the local card, its operation rows and the
 * customer's card link (WriteCard); balance fetches and posted operations store the returned
 * balance; reconciliation rewrites a card's totals and operation rows from the service's summary;
 * card number import adds a T_ProdIMEI row. Database work runs inside Guarded, which turns a
 * Refusal into its own user text and any other exception into a fixed failure message, and
 * InTransaction, which joins an open transaction or opens its own.
 */
#include "member/online_card.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/suite_secret.h"
#include "member/online_card_reply.h"
#include "member/vip_card_issue.h"
#include "vekcommon/aes_helper.h"
#include "vekcommon/encode.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

using namespace OnlineReply;

namespace {

// Each path ends in "param=", to which Send appends the encrypted, URL-encoded parameter.
const char kQueryPath[] = "/zadezOri/intf_queryOnlineCons?param=";
const char kBalancePath[] = "/zadezOri/intf_onlineBalance?param=";
const char kOperationPath[] = "/zadezOri/intf_onlineCons?param=";
const char kCardInfoPath[] = "/zadezOri/intf_queryVipcardInfo?param=";
const char kCardBaseInfoPath[] = "/zadezOri/intf_queryVipcardBaseInfo?param=";

const char kServerFault[] = "服务器异常。";
const char kAccountFault[] = "账号密码错误或不存在。";
const char kNoCardInfo[] = "没有查询到卡信息！";
const char kNotActivated[] = "该卡还没有激活，请联系管理员激活！";
const char kSaveFailed[] = "保存会员卡信息失败！";
const char kBalanceFailed[] = "从服务器读卡余额失败！";

void Log(const std::string& text) { CSuperLog::WriteLog(text, 1, true); }

// Log lines read "CVekDataCommon::<op>:Error +<what>".
void LogError(const char* op, const std::string& what) {
  Log(std::string("CVekDataCommon::") + op + ":Error +" + what);
}

// A refusal whose text is meant for the user (thrown inside a write, caught at the edge).
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Now() { return CUtil::GetCurDateTimeString(1); }
std::string Today() { return CUtil::GetCurDateTimeString(0); }

std::string ShopName() { return CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", ""); }

// Runs work in a transaction of its own, or inside the caller's when one is open.
template <class Work>
void InTransaction(Work&& work) {
  // Inside an open transaction the work runs without a commit, leaving commit or rollback to the
  // caller.
  CDBAdapter& db = Db();
  if (db.InTransaction()) {
    work();
    return;
  }
  // When work throws, Commit is skipped and the exception goes on to the caller, whose Guarded
  // turns it into a message.
  DbTransaction tx(db);
  work();
  tx.Commit();
}

// ---- Requests ----

std::string ServerBase() {
  std::string base = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "SUITESERVERURL", ""));
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!base.empty() && base.find("://") == std::string::npos) base = "http://" + base;
  return base;
}

// "name=value|name=value"; false when a value holds the separator, which the service would
// read as the start of another pair.
bool JoinPairs(std::initializer_list<std::pair<const char*, std::string>> pairs,
               std::string& plain) {
  // Cleared first, so plain never carries pairs of an earlier call.
  // {"userName","a"},{"cardNo","123"} gives "userName=a|cardNo=123".
  plain.clear();
  for (const auto& [name, value] : pairs) {
    if (value.find('|') != std::string::npos) return false;
    if (!plain.empty()) plain += '|';
    plain += name;
    plain += '=';
    plain += value;
  }
  return true;
}

// One GET of the service. False with why (for the log) when nothing usable came back:
// no address, "Error", or a reply shorter than 10 characters.
bool Send(const char* path, const std::string& plain, std::string& reply, std::string& why) {
  const std::string base = ServerBase();
  if (base.empty()) {
    why = "SUITESERVERURL is not configured";
    return false;
  }
  // An empty result means the suite key or IV could not be used.
  const std::string param = EncodeOnlineCardParam(plain);
  if (param.empty()) {
    why = "the card key or IV is unusable";
    return false;
  }
  // The cipher text is URL-encoded so its characters survive inside the query string.
  reply = CUtil::Trim(CHttpHelper::SendRequestByGet(base + path + CEncode::EncodeURL(param)));
  // "Error" is the helper's whole reply when the request itself failed.
  if (reply == "Error") {
    why = "no reply (connection, time-out or HTTP failure)";
    return false;
  }
  if (CUtil::CharCount(reply) < 10) {
    why = "reply too short";
    return false;
  }
  return true;
}

// An empty text becomes NULL, so COALESCE(?,Column) in the updates keeps the column's stored
// value.
DbValue OrNull(const std::string& text) { return text.empty() ? DbValue() : DbValue(text); }

// ---- Downloaded cards ----

struct Totals {
  double add = 0, free = 0, used = 0;
  // E.g. 100 paid plus a 20 bonus less 30 used leaves 90.
  double Leave() const { return add + free - used; }
};

// Totals of live, counted operations, as the ledger recomputes them: paid of issues,
// recharges and deposits, bonus of issues and recharges, used = paid plus bonus of
// consumptions (a period card counts its uses).
Totals SumOpts(const std::vector<DlOpt>& opts, bool period) {
  // Deleted rows and rows not marked as counted (isTongji) add nothing; a consumption of a period
  // card adds only its paid part, since that part holds its uses.
  Totals t;
  for (const DlOpt& o : opts) {
    if (o.isDelete || !o.isTongji) continue;
    if (o.optType == kVipOptIssue || o.optType == kVipOptRecharge || o.optType == kVipOptDeposit)
      t.add += o.add;
    if (o.optType == kVipOptIssue || o.optType == kVipOptRecharge) t.free += o.free;
    if (o.optType == kVipOptConsume) t.used += period ? o.add : o.add + o.free;
  }
  return t;
}

struct CardOwner {
  std::string cardID, cardNo, custCode, custName;
  int cardType = 0;
};

// Throws on a failed statement.
void WriteOpts(const std::vector<DlOpt>& opts, const CardOwner& card, bool replaceEach) {
  CDBAdapter& db = Db();
  const std::string now = Now();
  for (const DlOpt& o : opts) {
    // With replaceEach a row of the same OptID is removed first, so downloading the same operation
    // again does not store it twice, whichever card it was filed under.
    if (replaceEach) db.ExecDML("delete from T_VipCardOptList where OptID=?", {o.optID});
    // Downloaded rows are the service's own: marked as uploaded, so they are not sent back.
    db.ExecDML(
        "Insert into T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,"
        "OptDate,ShopName,AddAmount,FreeAmount,StartDate,EndDate,BillAmount,Discount,GetAmount,"
        "UserID,UserName,Remark,IsDelete,IsTongji,CreateDate,UpdateDate)values("
        "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {o.optID,
         o.custCode.empty() ? card.custCode : o.custCode,
         o.custName.empty() ? card.custName : o.custName,
         card.cardID,
         card.cardNo,
         card.cardType,
         o.optType,
         o.optDate,
         o.shopName,
         LineNum(o.add),
         LineNum(o.free),
         o.startDate,
         o.endDate,
         LineNum(o.billAmount),
         LineNum(o.discount),
         LineNum(o.getAmount),
         o.userID,
         o.userName,
         o.remark,
         o.isDelete,
         o.isTongji,
         now,
         now});
  }
}

// Throws Refusal or a database error.
void WriteCard(const DlCard& c) {
  CDBAdapter& db = Db();
  // A number already held by a different card ID is refused with a message for the user; the same
  // card ID downloaded again passes.
  if (ReadInt("select count(1) from T_VipCard where CardNo=? And CardID<>?", {c.cardNo, c.cardID}))
    throw Refusal("卡号[" + c.cardNo + "]已被其他会员卡使用！");
  const std::string now = Now();
  // A card counts as a period card only when it has the period bit and none of the money kinds;
  // its totals are summed from the downloaded operations, not taken from the service.
  const Totals t = SumOpts(c.opts, (c.cardType & kPeriodCard) && !(c.cardType & kMoneyCardKinds));
  const std::string cardName = c.cardName.empty() ? VipCardKindName(c.cardType) : c.cardName;
  // The card's product is found by name in V_PRODLISTEX; with no name the card kind's name is
  // used.
  const std::string cardNameID =
      ReadText("SELECT ProdID FROM V_PRODLISTEX where ProdName=? limit 1", {cardName});
  // The card and all its operation rows are removed and written afresh, so nothing of the earlier
  // local copy survives.
  db.ExecDML("delete from T_VipCard where CardID=?", {c.cardID});
  db.ExecDML("delete from T_VipCardOptList where CardID=?", {c.cardID});
  // 23 columns against 21 parameters: PassWord and UserID are written as '', InitPassWord takes
  // the mobile number and UserName the service's operator.
  db.ExecDML(
      "Insert into T_VipCard(CardID,CustCode,CustName,CardNo,CardNameID,CardName,CardType,"
      "ShopName,InitPassWord,PassWord,DiscountRate,AddAmount,FreeAmount,UsedAmount,LeaveAmount,"
      "StartDate,EndDate,Remark,UserID,UserName,Status,CreateDate,UpdateDate)values("
      "?,?,?,?,?,?,?,?,?,'',?,?,?,?,?,?,?,?,'',?,?,?,?)",
      {c.cardID,
       c.custCode,
       c.custName,
       c.cardNo,
       cardNameID,
       cardName,
       c.cardType,
       c.shopName,
       c.mobNumb,
       LineNum(c.discountRate),
       LineNum(t.add),
       LineNum(t.free),
       LineNum(t.used),
       LineNum(t.Leave()),
       c.startDate,
       c.endDate,
       c.remark,
       c.optUser,
       c.status,
       now,
       now});
  // An unknown customer is created as a member (CustType 1) with a search code of the name's first
  // letters, the mobile as Tel and the remark 开卡会员; a known one only gets the card number in
  // VipCard.
  if (ReadInt("select count(1) from T_Customer where CustCode=?", {c.custCode}) == 0) {
    db.ExecDML(
        "Insert into T_Customer(CustType,CustCode,CustName,SearchCode,Tel,VipCard,Remark) "
        "values (1,?,?,?,?,?,?);",
        {c.custCode, c.custName, CUtil::GetFirstLetter(c.custName), c.mobNumb, c.cardNo,
         "开卡会员"});
  } else {
    db.ExecDML("Update T_Customer set VipCard=? where CustCode=?", {c.cardNo, c.custCode});
  }
  WriteOpts(c.opts, {c.cardID, c.cardNo, c.custCode, c.custName, c.cardType}, true);
}

// Runs a write, translating its failure into msg. True when it ran.
template <class Work>
bool Guarded(const char* op, std::string& msg, const char* failMsg, Work&& work) {
  // Any exception of work ends here: a Refusal's text is shown as it stands (e.g. "会员卡不存在！"), any
  // other failure is logged with its detail and the user sees failMsg.
  try {
    work();
    return true;
  } catch (const Refusal& e) {
    LogError(op, e.what());
    msg = e.what();
  } catch (const std::exception& e) {
    LogError(op, e.what());
    msg = failMsg;
  }
  return false;
}

// Account, not-found and not-activated results have their own texts; every other result,
// kLocalError included, reads as a server fault.
std::string ResultMessage(OnlineCardResult r) {
  switch (r) {
    case OnlineCardResult::kAccountError:
      return kAccountFault;
    case OnlineCardResult::kNotFound:
      return kNoCardInfo;
    case OnlineCardResult::kNotActivated:
      return kNotActivated;
    default:
      return kServerFault;
  }
}

}  // namespace

// On only when the memory value _NETCARD is "1".
bool IsOnlineCardMode() { return CUtil::GetMemoryValue("_NETCARD") == "1"; }

std::string EncodeOnlineCardParam(const std::string& plain) {
  // Texts are UTF-8 throughout, so the bytes are already the UTF-8 form the service reads.
  return CAESHelper::AESEncryption(CEncode::EncodeBase64(plain), SuiteAesKey(), SuiteAesIv(), 1);
}

// ---- Card query and download ----

OnlineCardResult QueryOnlineCard(const std::string& cardNo, std::string& msg) {
  msg.clear();
  std::string plain, reply, why;
  // An empty card number or a value holding "|" stops here without a request, as kLocalError with
  // the no-card-info text.
  if (cardNo.empty() || !JoinPairs({{"userName", CUtil::GetMemoryValue("APPACCOUNT")},
                                    {"cardNo", cardNo},
                                    {"shopName", ShopName()}},
                                   plain)) {
    LogError("QueryOnlineCard", "empty card number, or a value holds '|'");
    msg = kNoCardInfo;
    return OnlineCardResult::kLocalError;
  }
  Json::Value doc;
  OnlineCardResult result = OnlineCardResult::kServerError;
  // The result stays kServerError when Send fails; otherwise the decrypted reply decides, and a
  // readable reply must still hold a valid card list.
  if (Send(kQueryPath, plain, reply, why)) result = ReadEncryptedReply(reply, doc, why);
  std::vector<DlCard> cards;
  if (result == OnlineCardResult::kOk) result = ReadCardList(doc, cards, why);
  if (result != OnlineCardResult::kOk) {
    msg = ResultMessage(result);
    // Server faults are logged under the card dialog's tag with the reason; the other refusals as
    // ordinary errors.
    if (result == OnlineCardResult::kServerError)
      Log(std::string("CVipCardDlg::GetWebVipCard()") + kServerFault + " " + why);
    else
      LogError("QueryOnlineCard", msg);
    return result;
  }
  const bool stored = Guarded("QueryOnlineCard", msg, kSaveFailed, [&] {
    // With no transaction open, all cards are stored together: a failure on any of them leaves
    // none of the list stored.
    InTransaction([&] {
      for (const DlCard& c : cards) WriteCard(c);
    });
  });
  return stored ? OnlineCardResult::kOk : OnlineCardResult::kLocalError;
}

OnlineCardResult ActivateOnlineCard(const std::string& cardNo, std::string& msg) {
  // Activation is the query itself; only the messages differ: a success text, and a server fault
  // that carries the dialog's tag.
  const OnlineCardResult r = QueryOnlineCard(cardNo, msg);
  if (r == OnlineCardResult::kOk) msg = "卡激活成功！";
  if (r == OnlineCardResult::kServerError)
    msg = std::string("CVipCardDlg::GetWebVipCard()") + kServerFault;
  return r;
}

// Parses one card object and stores it like a downloaded card, within whatever transaction the
// caller has open.
bool SaveVipCardData(const Json::Value& card, std::string& msg) {
  msg.clear();
  DlCard c;
  std::string why;
  if (!ParseCard(card, c, why)) {
    LogError("SaveVipCardData", why);
    msg = kServerFault;
    return false;
  }
  return Guarded("SaveVipCardData", msg, kSaveFailed, [&] { WriteCard(c); });
}

// Parses operation rows in the query form and stores them for the given card, each replacing any
// row of the same OptID.
bool SaveOptList(const Json::Value& opts, const std::string& cardID, const std::string& cardNo,
                 int cardType, const std::string& custCode, const std::string& custName,
                 std::string& msg) {
  msg.clear();
  std::vector<DlOpt> list;
  std::string why;
  if (!ParseOpts(opts, OptForm::kQuery, list, why)) {
    LogError("SaveOptList", why);
    msg = kServerFault;
    return false;
  }
  return Guarded("SaveOptList", msg, kSaveFailed, [&] {
    WriteOpts(list, {cardID, cardNo, custCode, custName, cardType}, true);
  });
}

// ---- Balance ----

bool GetOnlineCardBalance(const std::string& cardNo, std::string& msg) {
  // msg starts as the failure text, so every early false carries it; only a stored balance clears
  // it.
  msg = kBalanceFailed;
  if (cardNo.empty()) return false;
  std::string mobile;
  bool ok = Guarded("GetOnlineCardBalance", msg, kBalanceFailed, [&] {
    // Cleared first: a card whose balance cannot be fetched shows 0, never a stale figure.
    Db().ExecDML("Update T_VipCard set LeaveAmount=0.0 where CardNo=?", {cardNo});
    // The customer's Email column supplies the mobile number; it is sent only when it has exactly
    // 11 characters, and as "" otherwise.
    mobile = ReadText(
        "select b.Email from T_VipCard a inner join T_Customer b on a.CustCode=b.CustCode "
        "where a.CardNo=? limit 1",
        {cardNo});
  });
  if (!ok) return false;
  if (CUtil::CharCount(mobile) != 11) mobile.clear();
  std::string plain, reply, why, returnMsg;
  Figures f;
  if (!JoinPairs({{"userName", CUtil::GetMemoryValue("APPACCOUNT")},
                  {"cardNo", cardNo},
                  {"shopName", ShopName()},
                  {"mobile", mobile}},
                 plain)) {
    LogError("GetOnlineCardBalance", "a value holds '|'");
    return false;
  }
  if (!Send(kBalancePath, plain, reply, why) || !ReadFigures(reply, true, f, why, returnMsg)) {
    LogError("GetOnlineCardBalance", why);
    msg = kBalanceFailed;
    return false;
  }
  ok = Guarded("GetOnlineCardBalance", msg, kBalanceFailed, [&] {
    // Start date, end date and status keep their stored values when the reply leaves them out.
    Db().ExecDML(
        "Update T_VipCard set LeaveAmount=?,StartDate=COALESCE(?,StartDate),"
        "EndDate=COALESCE(?,EndDate),Status=COALESCE(?,Status) where CardNo=?",
        {Money(f.balance), OrNull(f.startDate), OrNull(f.endDate),
         f.status ? DbValue(*f.status) : DbValue(), cardNo});
  });
  if (ok) msg.clear();
  return ok;
}

// ---- Operations ----

Json::Value MakeOnlineCardOptRecord(const OnlineCardOpt& opt) {
  // Builds one record of the operations document; the operator, shop and account come from the
  // running session, not from opt.
  Json::Value r(Json::objectValue);
  r["cardNo"] = opt.cardNo;
  r["cardID"] = opt.cardID;
  r["customerName"] = opt.customerName;
  r["customerCode"] = opt.customerCode;
  // Amounts go out as text with two decimals, e.g. 12.5 becomes "12.50".
  r["money"] = CUtil::GetFormatString(opt.money, 2);
  r["gift"] = CUtil::GetFormatString(opt.gift, 2);
  r["orderNumb"] = opt.orderNumb;
  r["dataKey"] = opt.dataKey;
  r["startDate"] = opt.startDate;
  r["endDate"] = opt.endDate;
  r["cardType"] = opt.cardType;
  r["optType"] = opt.optType;
  r["cardStatus"] = opt.cardStatus;
  r["isTongji"] = opt.isTongji;
  r["optUser"] = CUtil::GetMemoryValue("_CURUSERNAME");
  r["shopName"] = ShopName();
  r["userName"] = CUtil::GetMemoryValue("APPACCOUNT");
  r["mobNumb"] = opt.mobNumb;
  r["isDelete"] = opt.isDelete ? 1 : 0;
  return r;
}

// Reads an operation row with its card's status and its customer's Email; false when the row is
// missing or the query fails.
bool LoadOnlineCardOpt(const std::string& optID, OnlineCardOpt& opt) {
  try {
    CDbQuery q = Db().ExecQuery(
        "select a.OptID,a.CardID,a.CardNo,a.CustCode,a.CustName,a.AddAmount,a.FreeAmount,"
        "a.StartDate,a.EndDate,a.CardType,a.OptType,a.IsTongji,b.Status,c.Email "
        "from T_VipCardOptList a left join T_VipCard b on a.CardID=b.CardID "
        "left join T_Customer c on a.CustCode=c.CustCode where a.OptID=? limit 1",
        {optID});
    if (q.eof()) return false;
    // opt is reset first, so no field from an earlier load survives.
    opt = OnlineCardOpt();
    opt.dataKey = q.getStringField("OptID");
    opt.cardID = q.getStringField("CardID");
    opt.cardNo = q.getStringField("CardNo");
    opt.customerCode = q.getStringField("CustCode");
    opt.customerName = q.getStringField("CustName");
    opt.money = q.getFloatField("AddAmount");
    opt.gift = q.getFloatField("FreeAmount");
    opt.startDate = q.getStringField("StartDate");
    opt.endDate = q.getStringField("EndDate");
    opt.cardType = q.getIntField("CardType");
    opt.optType = q.getIntField("OptType");
    // A NULL IsTongji counts as 1 and a NULL card status as kCardNormal.
    opt.isTongji = q.getIntField("IsTongji", 1);
    opt.cardStatus = q.getIntField("Status", kCardNormal);
    opt.mobNumb = q.getStringField("Email");
    return true;
  } catch (const std::exception& e) {
    LogError("LoadOnlineCardOpt", e.what());
    return false;
  }
}

bool PostOnlineCardOpt(const Json::Value& document, std::string& msg) {
  msg.clear();
  // Outside online card mode nothing is sent and the call succeeds.
  if (!IsOnlineCardMode()) return true;
  // Every record names the same card: the reply's figures are that card's.
  std::string cardNo;
  // Every record must be an object with a non-empty cardNo, and all must name one card: "A","A"
  // passes, "A","B" fails, as does an empty or missing datas.
  const Json::Value& datas = document.isObject() ? document["datas"] : Json::Value::null;
  bool valid = datas.isArray() && !datas.empty();
  for (const Json::Value& r : datas) {
    const std::string no = r.isObject() ? CJsonHelper::AsText(r, "cardNo") : "";
    if (!valid || no.empty() || (!cardNo.empty() && no != cardNo)) valid = false;
    cardNo = no;
  }
  if (!valid) {
    LogError("PostOnlineCardOpt", "the document holds no operation of one card");
    msg = "会员卡操作数据不正确！";
    return false;
  }
  std::string reply, why, returnMsg;
  Figures f;
  // The document is sent as its JSON text in place of the "name=value" pairs.
  if (!Send(kOperationPath, CJsonHelper::JsonValue2CString(document), reply, why)) {
    LogError("PostOnlineCardOpt", why);
    msg = kServerFault;
    return false;
  }
  if (!ReadFigures(reply, false, f, why, returnMsg)) {
    LogError("PostOnlineCardOpt", why);
    // The service's own message is shown when it gave one.
    msg = returnMsg.empty() ? std::string(kServerFault) : returnMsg;
    return false;
  }
  // Only the balance and dates are stored here; unlike a balance fetch, the status is left as it
  // is.
  return Guarded("PostOnlineCardOpt", msg, kSaveFailed, [&] {
    Db().ExecDML(
        "Update T_VipCard set LeaveAmount=?,StartDate=COALESCE(?,StartDate),"
        "EndDate=COALESCE(?,EndDate) where CardNo=?",
        {Money(f.balance), OrNull(f.startDate), OrNull(f.endDate), cardNo});
  });
}

// Fills in the mobile number from the customer when opt has none, and posts opt as a one-record
// document.
bool SendVipCardOptOnline(const OnlineCardOpt& opt, std::string& msg) {
  msg.clear();
  if (!IsOnlineCardMode()) return true;
  OnlineCardOpt o = opt;
  if (o.mobNumb.empty() && !o.customerCode.empty()) {
    try {
      o.mobNumb =
          ReadText("select Email from T_Customer where CustCode=? limit 1", {o.customerCode});
    } catch (const std::exception& e) {
      LogError("SendVipCardOptOnline", e.what());
      msg = kSaveFailed;
      return false;
    }
  }
  Json::Value doc(Json::objectValue);
  doc["datas"] = Json::Value(Json::arrayValue);
  doc["datas"].append(MakeOnlineCardOptRecord(o));
  return PostOnlineCardOpt(doc, msg);
}

// ---- Balance reconciliation ----

namespace {

// What the card's figures become: the totals as the ledger sums them, the earliest start
// and latest end of the issues, recharges and deposits ("" keeps the card's), and whether
// the card has been returned.
struct CardFigures {
  Totals totals;
  std::string start, end;
  bool returned = false;
};

// Sums per-type figures like SumOpts, and also takes the earliest non-empty start and the latest
// end of issues, recharges and deposits; ends compare as text, so "" never wins.
CardFigures SumTypes(const std::vector<TypeSum>& sums, bool period) {
  CardFigures f;
  for (const TypeSum& s : sums) {
    if (s.optType == kVipOptIssue || s.optType == kVipOptRecharge || s.optType == kVipOptDeposit) {
      f.totals.add += s.add;
      if (!s.startDate.empty() && (f.start.empty() || s.startDate < f.start)) f.start = s.startDate;
      if (s.endDate > f.end) f.end = s.endDate;
    }
    if (s.optType == kVipOptIssue || s.optType == kVipOptRecharge) f.totals.free += s.free;
    if (s.optType == kVipOptConsume) f.totals.used += period ? s.add : s.add + s.free;
    // Any return row marks the card as returned.
    if (s.optType == kVipOptReturn) f.returned = true;
  }
  return f;
}

// Throws Refusal for an unknown card.
CardOwner ReadCardOwner(const std::string& cardID) {
  // Throws a Refusal, with its user text, when no card has this ID.
  CDbQuery q = Db().ExecQuery(
      "select CardNo,CardType,CustCode,CustName from T_VipCard where CardID=?", {cardID});
  if (q.eof()) throw Refusal("会员卡不存在！");
  return {cardID, q.getStringField("CardNo"), q.getStringField("CustCode"),
          q.getStringField("CustName"), q.getIntField("CardType")};
}

// Count cards in whole uses, period cards only their uses, money cards to two decimals; a
// returned card ends with a balance of 0 (period cards keep theirs).
void WriteCardFigures(const CardOwner& card, const std::vector<TypeSum>& sums) {
  CDBAdapter& db = Db();
  // A card with a money kind bit, or with no known kind bit, is a money card; a card that is
  // neither a money card nor a count card is a period card.
  const bool money = (card.cardType & kMoneyCardKinds) || !(card.cardType & kAllCardKinds);
  const bool period = !money && !(card.cardType & kCountCard);
  const CardFigures f = SumTypes(sums, period);
  const Totals& t = f.totals;
  const std::string now = Now();
  const char* sql =
      "Update T_VipCard set AddAmount=?,FreeAmount=?,UsedAmount=?,LeaveAmount=?,"
      "StartDate=COALESCE(?,StartDate),EndDate=COALESCE(?,EndDate),UpdateDate=? where CardID=?";
  if (money) {
    db.ExecDML(sql, {Money(t.add), Money(t.free), Money(t.used), Money(t.Leave()), OrNull(f.start),
                     OrNull(f.end), now, card.cardID});
  } else if (period) {
    // A period card only has its used count rewritten, rounded to whole uses; its other amounts
    // stay.
    db.ExecDML(
        "Update T_VipCard set UsedAmount=?,StartDate=COALESCE(?,StartDate),"
        "EndDate=COALESCE(?,EndDate),UpdateDate=? where CardID=?",
        {static_cast<long long>(std::llround(t.used)), OrNull(f.start), OrNull(f.end), now,
         card.cardID});
  } else {
    // Leave is taken from the rounded numbers, so the four columns agree: add 10.4, free 0, used
    // 2.6 give 10, 0, 3 and 7.
    const long long add = std::llround(t.add), free = std::llround(t.free),
                    used = std::llround(t.used);
    db.ExecDML(sql, {add, free, used, add + free - used, OrNull(f.start), OrNull(f.end), now,
                     card.cardID});
  }
  if (!f.returned) return;
  // A returned card gets the end date 1970-01-01 and the returned status; all but period cards
  // also drop their balance to 0.
  if (period)
    db.ExecDML("Update T_VipCard set EndDate=?,Status=? where CardID=?",
               {"1970-01-01", kCardReturned, card.cardID});
  else
    db.ExecDML("Update T_VipCard set EndDate=?,LeaveAmount=0,Status=? where CardID=?",
               {"1970-01-01", kCardReturned, card.cardID});
}

}  // namespace

// Rewrites the card's figures from the service's per-type sums, then replaces all its operation
// rows with the service's list; it opens no transaction of its own, so a failure midway is only
// rolled back when the caller's transaction is.
bool UpdateVipCardInfo(const std::string& cardID, const Json::Value& contents, std::string& msg) {
  msg.clear();
  const char* kFailed = "校对会员卡余额失败！";
  std::string why;
  std::vector<DlOpt> opts;
  std::vector<TypeSum> sums;
  if (!ParseCardInfo(contents, cardID, opts, sums, why)) {
    LogError("UpdateVipCardInfo", why);
    msg = kFailed;
    return false;
  }
  return Guarded("UpdateVipCardInfo", msg, kFailed, [&] {
    const CardOwner card = ReadCardOwner(cardID);
    WriteCardFigures(card, sums);
    Db().ExecDML("delete from T_VipCardOptList where CardID=?", {cardID});
    // The card's rows were all deleted just above, so no per-row delete is needed.
    WriteOpts(opts, card, false);
  });
}

bool ReconcileOnlineCard(const std::string& cardID, std::string& msg) {
  msg.clear();
  if (cardID.empty()) {
    msg = "请先读卡！";
    return false;
  }
  int64_t pending = 0;
  bool issued = false;
  if (!Guarded("ReconcileOnlineCard", msg, "校对会员卡余额失败！", [&] {
        // A card counts as issued when it exists and its status is not kCardExpired.
        CDbQuery q = Db().ExecQuery("select Status from T_VipCard where CardID=?", {cardID});
        issued = !q.eof() && q.getIntField(0) != kCardExpired;
        q.finalize();
        // Counts rows not yet uploaded (UpdateDate empty or all zeros) over the whole table, not
        // just this card; rows whose CustCode equals CardNo are left out.
        pending = ReadInt(
            "select count(1) from T_VipCardOptList where (IFNULL(UpdateDate,'')='' OR "
            "(UpdateDate='0000-00-00 00:00:00')) And CustCode<>CardNo",
            {});
      })) {
    return false;
  }
  if (!issued) {
    msg = "空白卡，请先开卡！";
    return false;
  }
  if (pending > 0) {
    msg = "您还有会员卡操作数据没有同步，请稍候重试！";
    return false;
  }
  std::string plain, reply, why;
  if (!JoinPairs({{"userName", CUtil::GetMemoryValue("APPACCOUNT")},
                  {"fileKey", cardID},
                  {"shopName", ShopName()}},
                 plain)) {
    LogError("ReconcileOnlineCard", "a value holds '|'");
    msg = "校对会员卡余额失败！";
    return false;
  }
  Json::Value doc;
  OnlineCardResult r = OnlineCardResult::kServerError;
  if (Send(kCardInfoPath, plain, reply, why)) r = ReadEncryptedReply(reply, doc, why);
  const Json::Value* contents = nullptr;
  // A decrypted reply without card contents counts as a server fault.
  if (r == OnlineCardResult::kOk && !(contents = CardContents(doc, why)))
    r = OnlineCardResult::kServerError;
  switch (r) {
    case OnlineCardResult::kOk:
      break;
    case OnlineCardResult::kAccountError:
      msg = kAccountFault;
      return false;
    case OnlineCardResult::kNotFound:
      msg = "会员资料不存在，请稍候重试！";
      return false;
    default:
      Log(std::string("CVipCardDlg::OnStnClickedStaticGetbal() ") + kServerFault + " " + why);
      msg = kServerFault;
      return false;
  }
  bool applied = false;
  const bool ran = Guarded("ReconcileOnlineCard", msg, "校对会员卡余额失败！", [&] {
    // The update runs in a transaction; when it fails, the Refusal thrown with its message leaves
    // that transaction uncommitted.
    InTransaction([&] {
      applied = UpdateVipCardInfo(cardID, *contents, msg);
      if (!applied) throw Refusal(msg);  // rolls the transaction back
    });
  });
  // Whatever message the update left, a failure ends with one common text.
  if (!ran || !applied) {
    msg = "校对会员卡余额失败！";
    return false;
  }
  msg = "校对会员卡余额成功！";
  return true;
}

// ---- Card number import ----

OnlineCardResult ImportOnlineCardNo(const std::string& cardNo, std::string& msg) {
  msg.clear();
  // An empty card number gives kLocalError with no message.
  if (cardNo.empty()) return OnlineCardResult::kLocalError;
  // IMPORTCARDNO defaults to "1"; any other value skips the import and counts as success.
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "IMPORTCARDNO", "1") != "1")
    return OnlineCardResult::kOk;
  int64_t known = 0;
  if (!Guarded("ImportOnlineCardNo", msg, kServerFault, [&] {
        known = ReadInt("Select Count(1) as Cnt from T_ProdIMEI where IMEINO=?;", {cardNo});
      })) {
    return OnlineCardResult::kLocalError;
  }
  // A card number already in T_ProdIMEI needs no request.
  if (known > 0) return OnlineCardResult::kOk;

  std::string plain, reply, why;
  // This request sends no shop name, only the account and the card number as fileKey.
  if (!JoinPairs({{"userName", CUtil::GetMemoryValue("APPACCOUNT")}, {"fileKey", cardNo}}, plain)) {
    LogError("ImportOnlineCardNo", "a value holds '|'");
    msg = kServerFault;
    return OnlineCardResult::kLocalError;
  }
  Json::Value doc;
  OnlineCardResult r = OnlineCardResult::kServerError;
  if (Send(kCardBaseInfoPath, plain, reply, why)) r = ReadEncryptedReply(reply, doc, why);
  std::string cardName, password;
  if (r == OnlineCardResult::kOk && !ReadCardBaseInfo(doc, cardName, password, why))
    r = OnlineCardResult::kServerError;
  // Account and not-found results keep their codes; any other failure is reported as a server
  // fault, and the log gets the reader's reason when there is one.
  if (r != OnlineCardResult::kOk) {
    if (r == OnlineCardResult::kAccountError) {
      msg = kAccountFault;
    } else if (r == OnlineCardResult::kNotFound) {
      msg = "客户资料不存在，请稍候重试！";
    } else {
      r = OnlineCardResult::kServerError;
      msg = kServerFault;
    }
    LogError("ImportOnlineCardNo", why.empty() ? msg : why);
    return r;
  }
  const bool ok = Guarded("ImportOnlineCardNo", msg, kSaveFailed, [&] {
    const std::string prodID =
        ReadText("SELECT ProdID FROM V_PRODLISTEX where ProdName=? limit 1", {cardName});
    // The card's product must exist by name; otherwise the user is told which product is missing.
    if (prodID.empty()) throw Refusal("会员卡产品[" + cardName + "]不存在！");
    // Stored as the card passwords are: cipher text of the suite's key, "" for none.
    const std::string cipher = password.empty() ? "" : EncryptSecret(password);
    // A password that could not be encrypted fails the save instead of storing it in plain text or
    // leaving it empty.
    if (!password.empty() && cipher.empty()) throw std::runtime_error("the card key is unusable");
    const std::string now = Now();
    // One row per card number: FileKey is the current millisecond time, BillType 手动添加, BillDate
    // today, IMEICount 1 and UpdateDate ''.
    Db().ExecDML(
        "Insert into T_ProdIMEI(FileKey,ProdID,BillType,BillDate,IMEINO,IMEIPwd,IMEICount,"
        "CreateDate,UpdateDate)values(?,?,?,?,?,?,1,?,'')",
        {CUtil::GetMiliSecondTime(), prodID, "手动添加", Today(), cardNo, cipher, now});
  });
  return ok ? OnlineCardResult::kOk : OnlineCardResult::kLocalError;
}

}  // namespace CVekDataCommon

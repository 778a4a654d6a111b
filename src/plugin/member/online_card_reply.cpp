/*
 * Turns the online card service's raw replies into checked values. ReadEncryptedReply and
 * ParseObject turn reply text into a JSON object, or into an OnlineCardResult naming the refusal.
 * The other readers then take card, operation, figure and total records out of that object. Every
 * member goes through the local Reader, which accepts a value only of the expected JSON type,
 * length and range, and keeps just the first problem. Each reader copies that problem into why and
 * stops. Defaults for absent members are filled in only after a record has passed every check: the
 * clock for dates and millisecond time strings for keys.
 */
#include "member/online_card_reply.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "data/suite_secret.h"
#include "member/vip_card_issue.h"
#include "vekcommon/aes_helper.h"
#include "vekcommon/encode.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CVekDataCommon::OnlineReply {

namespace {

// GetCurDateTimeString(1) gives date and time, as the operation date needs; Today's argument 0
// gives the date alone, as the card's start and end dates need.
std::string Now() { return CUtil::GetCurDateTimeString(1); }
std::string Today() { return CUtil::GetCurDateTimeString(0); }

// Cuts to at most max bytes without splitting a UTF-8 character, so refusal texts put into why
// stay valid text.
std::string Cut(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // whole chars
  return text.substr(0, n);
}

// Reads members of one JSON object, remembering the first problem. Texts may come as JSON
// strings or whole numbers; numbers as JSON numbers or numeric texts; absent and null
// members give the default.
class Reader {
 public:
  // obj_ is a reference, so the JSON value must outlive the Reader. A non-object fails at once,
  // after which every read returns its default.
  Reader(const Json::Value& obj, const std::string& what) : obj_(obj), what_(what) {
    if (!obj.isObject()) Fail("is not an object");
  }
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

  // A member holding JSON null counts as absent, so it takes the default like a missing one.
  bool Has(const char* key) const {
    return obj_.isObject() && obj_.isMember(key) && !obj_[key].isNull();
  }

  // Gives "" for absent members or after an earlier failure. Any value that is neither a string
  // nor a whole number fails, including booleans, arrays and objects.
  std::string Text(const char* key) {
    if (!ok() || !Has(key)) return "";
    const Json::Value& v = obj_[key];
    std::string out;
    if (v.isString()) {
      out = v.asString();
    } else if (v.isIntegral() && !v.isBool()) {
      // Whole numbers come back as decimal digits: signed when they fit int64, unsigned otherwise.
      out = v.isInt64() ? std::to_string(v.asInt64()) : std::to_string(v.asUInt64());
    } else {
      Fail(std::string(key) + " is not a text");
      return "";
    }
    // The length is checked before trimming, so surrounding blanks count towards kMaxText.
    if (out.size() > kMaxText) {
      Fail(std::string(key) + " is too long");
      return "";
    }
    return CUtil::Trim(out);
  }

  // Accepts a JSON number or a numeric text. A text that is blank after trimming gives def rather
  // than a failure.
  double Number(const char* key, double def = 0) {
    if (!ok() || !Has(key)) return def;
    const Json::Value& v = obj_[key];
    double out = 0;
    if (v.isNumeric() && !v.isBool()) {
      out = v.asDouble();
    } else if (v.isString()) {
      const std::string t = CUtil::Trim(v.asString());
      if (t.empty()) return def;
      char* end = nullptr;
      errno = 0;
      // The whole trimmed text must be consumed. For "12abc", strtod stops at 'a', so it fails; an
      // overflowing text such as "1e400" sets ERANGE and fails too.
      out = std::strtod(t.c_str(), &end);
      if (end != t.c_str() + t.size() || errno == ERANGE) return Fail(key, " is not a number");
    } else {
      return Fail(key, " is not a number");
    }
    // Both branches end here: infinities, NaN and anything beyond kMaxAmount fail. So 1e300 and
    // -1e12 are refused, while 1e10 itself passes.
    if (!std::isfinite(out) || std::fabs(out) > kMaxAmount) return Fail(key, " is out of range");
    return out;
  }

  // Reads through Number, so numeric texts such as "256" are accepted. The value must then be
  // whole and within lo..hi inclusive; for example, 2.5 or 9 above hi fails and def comes back.
  int Int(const char* key, int def, int lo, int hi) {
    if (!ok() || !Has(key)) return def;
    const double d = Number(key, def);
    if (!ok()) return def;
    if (d != std::floor(d) || d < lo || d > hi) {
      Fail(key, " is out of range");
      return def;
    }
    return static_cast<int>(d);
  }

  // "" when absent; else the date as "yyyy-MM-dd" (withTime: "yyyy-MM-dd HH:mm:ss").
  std::string Date(const char* key, bool withTime = false) {
    // Whatever CString2COleDateTime accepts comes out in the fixed form, so stored dates share one
    // spelling. Texts it rejects, such as "2024-13-45" or "tomorrow", fail.
    const std::string t = Text(key);
    if (t.empty()) return "";
    const auto v = CUtil::CString2COleDateTime(t);
    if (!v) {
      Fail(std::string(key) + " is not a date");
      return "";
    }
    return CUtil::COleDateTime2CString(*v, withTime ? 1 : 0);
  }

  // Only the first failure is kept, prefixed by the name given to the constructor, as in "card:
  // cardNo is missing". Later checks cannot overwrite it.
  void Fail(const std::string& why) {
    if (ok()) why_ = what_ + ": " + why;
  }

 private:
  // Returns 0 so Number can write return Fail(...) in one step. The caller sees ok() false and
  // ignores the value.
  double Fail(const char* key, const char* why) {
    Fail(std::string(key) + why);
    return 0;
  }

  // Points at the caller's object; why_ stays empty while every read has succeeded.
  const Json::Value& obj_;
  std::string what_;
  std::string why_;
};

}  // namespace

// A reply that is plain JSON: an object, or nothing.
bool ParseObject(const std::string& text, Json::Value& out) {
  // Parsing alone is not enough: a valid array such as [1,2] gives false as well.
  return CJsonHelper::ParseJsonData(text, out) && out.isObject();
}

// The reply of a request whose answer is encrypted. A refusal comes as plain JSON (it
// starts with "{", which no Base64 text does) with its returnCode.
OnlineCardResult ReadEncryptedReply(const std::string& reply, Json::Value& doc, std::string& why) {
  // Reads reply[0], so reply must not be empty. A leading "{" marks a plain refusal, since an
  // encrypted reply is Base64 text.
  if (reply[0] == '{') {
    Json::Value r;
    if (!ParseObject(reply, r)) {
      why = "reply is not JSON";
      return OnlineCardResult::kServerError;
    }
    const Json::Value& code = r["returnCode"];
    // A returnCode that is missing or not a string becomes "", which matches no known code and
    // ends as a server error.
    const std::string c = code.isString() ? code.asString() : "";
    if (c == "userError") return OnlineCardResult::kAccountError;
    if (c == "noData") return OnlineCardResult::kNotFound;
    if (c == "notActive") return OnlineCardResult::kNotActivated;
    // Known codes map to their own results. Any other code puts the cut code and returnMsg into
    // why, for the log.
    why = "refused: " + Cut(c, 40) + " " + Cut(CJsonHelper::AsText(r, "returnMsg"), kMaxShownMsg);
    return OnlineCardResult::kServerError;
  }
  // Decryption gives Base64 text that is then decoded to UTF-8. An empty result at either step
  // means the reply does not decrypt, including plain text that does not start with "{".
  const std::string base64 = CAESHelper::AESDecryption(reply, SuiteAesKey(), SuiteAesIv());
  const std::string text = base64.empty() ? "" : CEncode::DecodeBase64Utf8(base64);
  if (text.empty()) {
    why = "reply does not decrypt";
    return OnlineCardResult::kServerError;
  }
  if (!ParseObject(text, doc)) {
    why = "decrypted reply is not a JSON object";
    return OnlineCardResult::kServerError;
  }
  return OnlineCardResult::kOk;
}

// A plain JSON reply with returnCode "success" and usable figures. False with why; a
// refusal also gives its returnMsg.
bool ReadFigures(const std::string& reply, bool withStatus, Figures& f, std::string& why,
                 std::string& returnMsg) {
  Json::Value r;
  if (!ParseObject(reply, r)) {
    why = "reply is not a JSON object";
    return false;
  }
  // A returnCode that is not a text, such as an array, fails here and never counts as success.
  Reader rd(r, "reply");
  const std::string code = rd.Text("returnCode");
  // returnMsg is read before the ok check and handed back even on failure, so the caller can show
  // and log a refusal's message.
  returnMsg = Cut(rd.Text("returnMsg"), kMaxShownMsg);
  if (!rd.ok()) {
    why = rd.why();
    return false;
  }
  if (code != "success") {
    why = "refused: " + Cut(code, 40) + " " + returnMsg;
    return false;
  }
  // Has is required because Number would turn a missing balance into 0, which would pass for a
  // real figure.
  if (!rd.Has("balance")) {
    why = "reply: balance is missing";
    return false;
  }
  f.balance = rd.Number("balance");
  f.startDate = rd.Date("startDate");
  f.endDate = rd.Date("endDate");
  // The status is read only when asked for and present; otherwise f.status keeps whatever the
  // caller put there.
  if (withStatus && rd.Has("cardStatus"))
    f.status = rd.Int("cardStatus", kCardNormal, kCardExpired, kCardInactive);
  // One check covers balance, both dates and the status, since the Reader keeps the first failure.
  if (!rd.ok()) {
    why = rd.why();
    return false;
  }
  return true;
}

// Reads one operation record in either member naming. Fresh defaults are added only when every
// member passed.
bool ParseOpt(const Json::Value& v, OptForm form, DlOpt& o, std::string& why) {
  Reader r(v, "operation");
  // The query form names key, amounts and user dataKey, money, gift and optUser; the card-data
  // form uses optID, addAmount, freeAmount and userName.
  const bool q = form == OptForm::kQuery;
  o.optID = r.Text(q ? "dataKey" : "optID");
  // Failing before Int makes a missing optType an error instead of silently becoming kVipOptIssue.
  if (!r.Has("optType")) r.Fail("optType is missing");
  o.optType = r.Int("optType", kVipOptIssue, kVipOptIssue, kVipOptDeposit);
  o.add = r.Number(q ? "money" : "addAmount");
  o.free = r.Number(q ? "gift" : "freeAmount");
  o.isTongji = r.Int("isTongji", 1, 0, 1);
  o.isDelete = r.Int("isDelete", 0, 0, 1);
  o.remark = r.Text("remark");
  o.userName = r.Text(q ? "optUser" : "userName");
  o.userID = r.Text("userID");
  o.startDate = r.Date("startDate");
  o.endDate = r.Date("endDate");
  o.shopName = r.Text("shopName");
  o.optDate = r.Date("optDate", true);
  o.billAmount = r.Number("billAmount");
  o.discount = r.Number("discount");
  o.getAmount = r.Number("getAmount");
  // Only the card-data form carries the card and customer of each operation.
  if (!q) {
    o.cardID = r.Text("cardID");
    o.cardNo = r.Text("cardNo");
    o.custCode = r.Text("custCode");
    o.custName = r.Text("custName");
  }
  if (!r.ok()) {
    why = r.why();
    return false;
  }
  // A missing key would make the replace below delete every keyless row.
  if (o.optID.empty()) o.optID = CUtil::GetMiliSecondTime();
  // Like the key, the date is defaulted after the checks, so a refused record never consumes a
  // fresh value.
  if (o.optDate.empty()) o.optDate = Now();
  return true;
}

// A null list adds nothing and succeeds. Reading stops at the first bad record, and records
// appended before it stay in out.
bool ParseOpts(const Json::Value& list, OptForm form, std::vector<DlOpt>& out, std::string& why) {
  if (list.isNull()) return true;
  if (!list.isArray()) {
    why = "operation list is not an array";
    return false;
  }
  for (const Json::Value& v : list) {
    DlOpt o;
    if (!ParseOpt(v, form, o, why)) return false;
    out.push_back(std::move(o));
  }
  return true;
}

// Card checks run first; the card's optList is read only once every card member passed.
bool ParseCard(const Json::Value& v, DlCard& c, std::string& why) {
  Reader r(v, "card");
  c.cardID = r.Text("cardID");
  c.cardNo = r.Text("cardNo");
  c.custCode = r.Text("customerCode");
  c.custName = r.Text("customerName");
  c.mobNumb = r.Text("mobNumb");
  c.shopName = r.Text("shopName");
  c.cardName = r.Text("cardName");
  c.remark = r.Text("remark");
  c.startDate = r.Date("startDate");
  c.endDate = r.Date("endDate");
  c.optUser = r.Text("optUser");
  // discountRate defaults to 1 when absent.
  c.discountRate = r.Number("discountRate", 1);
  if (!r.Has("cardType")) r.Fail("cardType is missing");
  // cardType must lie in 1..0xFFFFF and must also contain a kind bit. For example, 3 passes the
  // range but fails the kind check below.
  c.cardType = r.Int("cardType", 0, 1, 0xFFFFF);
  c.status = r.Int("cardStatus", kCardNormal, kCardExpired, kCardInactive);
  if (r.ok() && c.cardNo.empty()) r.Fail("cardNo is missing");
  if (r.ok() && (c.cardType & kAllCardKinds) == 0) r.Fail("cardType has no card kind");
  // 0 and 10 are both accepted; 1e300 has already failed in Number as out of range.
  if (r.ok() && (c.discountRate < 0 || c.discountRate > 10)) r.Fail("discountRate is out of range");
  if (!r.ok()) {
    why = r.why();
    return false;
  }
  // Operations of a query reply use the query naming.
  if (!ParseOpts(v["optList"], OptForm::kQuery, c.opts, why)) return false;
  // Keys and dates are filled after all checks. A card with neither name nor dates gets the
  // customer name "会员" and today for both dates.
  if (c.cardID.empty()) c.cardID = CUtil::GetMiliSecondTime();
  if (c.custCode.empty()) c.custCode = CUtil::GetMiliSecondTime();
  if (c.custName.empty()) c.custName = "会员";
  if (c.startDate.empty()) c.startDate = Today();
  if (c.endDate.empty()) c.endDate = Today();
  return true;
}

// Reads the operations (every one of this card) and the totals per type of the card data.
// False with why for an invalid document.
bool ParseCardInfo(const Json::Value& contents, const std::string& cardID, std::vector<DlOpt>& opts,
                   std::vector<TypeSum>& sums, std::string& why) {
  // Both lists are required, even when empty, since a reconciliation without them cannot replace
  // anything.
  if (!contents.isObject() || !contents["cardOptList"].isArray() ||
      !contents["cardOptTypeList"].isArray()) {
    why = "contents lack cardOptList or cardOptTypeList";
    return false;
  }
  if (!ParseOpts(contents["cardOptList"], OptForm::kCardInfo, opts, why)) return false;
  for (const DlOpt& o : opts) {
    // An operation with no cardID is taken as this card's; any other cardID refuses the whole
    // document.
    if (!o.cardID.empty() && o.cardID != cardID) {
      why = "an operation names another card";
      return false;
    }
  }
  for (const Json::Value& v : contents["cardOptTypeList"]) {
    Reader r(v, "operation type");
    if (!r.Has("optType")) r.Fail("optType is missing");
    // A braced list is evaluated left to right, so the first bad member of an entry, in member
    // order, becomes the why.
    TypeSum sum{r.Int("optType", kVipOptIssue, kVipOptIssue, kVipOptDeposit), r.Number("addAmount"),
                r.Number("freeAmount"), r.Date("startDate"), r.Date("endDate")};
    if (!r.ok()) {
      why = r.why();
      return false;
    }
    sums.push_back(sum);
  }
  return true;
}

OnlineCardResult ReadCardList(const Json::Value& doc, std::vector<DlCard>& cards,
                              std::string& why) {
  // On a non-object doc the const lookup yields null, which is not an array either.
  const Json::Value& list = doc["dataList"];
  if (!list.isArray()) {
    why = "dataList is not an array";
    return OnlineCardResult::kServerError;
  }
  // An empty list is reported as not found before any record is read.
  if (list.empty()) return OnlineCardResult::kNotFound;
  for (const Json::Value& v : list) {
    DlCard c;
    // The first invalid card returns kServerError; cards parsed before it stay in cards.
    if (!ParseCard(v, c, why)) return OnlineCardResult::kServerError;
    cards.push_back(std::move(c));
  }
  return OnlineCardResult::kOk;
}

const Json::Value* CardContents(const Json::Value& doc, std::string& why) {
  const Json::Value& info = doc["cardInfo"];
  // The pointer refers into doc, so doc must outlive its use.
  if (info.isObject() && info["contents"].isObject()) return &info["contents"];
  why = "cardInfo holds no contents";
  return nullptr;
}

bool ReadCardBaseInfo(const Json::Value& doc, std::string& cardName, std::string& password,
                      std::string& why) {
  // A missing or non-object cardBaseInfo fails in the Reader's constructor, so both outputs come
  // back "".
  Reader rd(doc["cardBaseInfo"], "cardBaseInfo");
  cardName = rd.Text("cardName");
  password = rd.Text("initPassWord");
  // Only the name is required; the initial password may be empty.
  if (rd.ok() && cardName.empty()) rd.Fail("cardName is missing");
  if (rd.ok()) return true;
  why = rd.why();
  return false;
}

}  // namespace CVekDataCommon::OnlineReply

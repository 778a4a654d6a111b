#include "suite-server/suite_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "vekcommon/aes_helper.h"
#include "vekcommon/encode.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace vek {

namespace {

// The suite's AES key and IV as every installation has them by default.
const char kDefaultKey[] = "E4A7C210-9D55-6B";
const char kDefaultIV[] = "5A0E91D4-7B2C-3F";

constexpr int kCountCard = 256;
constexpr int kPeriodCard = 512;
// Card-type bits a newly created card may carry; a type with none of them set becomes 1024.
constexpr int kAllKinds = 256 | 512 | 1024 | 8192 | 16384;

// Each path is registered in Route as a GET route.
const char kQueryPath[] = "/zadezOri/intf_queryOnlineCons";
const char kBalancePath[] = "/zadezOri/intf_onlineBalance";
const char kOperationPath[] = "/zadezOri/intf_onlineCons";
const char kCardInfoPath[] = "/zadezOri/intf_queryVipcardInfo";
const char kCardBaseInfoPath[] = "/zadezOri/intf_queryVipcardBaseInfo";

// Callers pass this text to Reply, each choosing whether it is encrypted.
std::string Refusal(const std::string& code, const std::string& msg) {
  Json::Value v(Json::objectValue);
  v["returnCode"] = code;
  v["returnMsg"] = msg;
  return CJsonHelper::JsonValue2CString(v);
}

// A member as a number whether the client sent a number or a numeric text.
double Num(const Json::Value& obj, const char* key) {
  if (!obj.isObject() || !obj.isMember(key)) return 0;
  const Json::Value& v = obj[key];
  if (v.isNumeric()) return v.asDouble();
  if (v.isString()) return CUtil::ToDouble(v.asString());
  return 0;
}

// Null or missing gives def and a bool gives 1 or 0; otherwise Num's value is truncated toward
// zero, so "3.7" gives 3.
int Int(const Json::Value& obj, const char* key, int def) {
  if (!obj.isObject() || !obj.isMember(key) || obj[key].isNull()) return def;
  const Json::Value& v = obj[key];
  if (v.isBool()) return v.asBool() ? 1 : 0;
  return static_cast<int>(Num(obj, key));
}

std::string Text(const Json::Value& obj, const char* key) {
  return obj.isObject() ? CJsonHelper::AsText(obj, key) : std::string();
}

// Rounds to cents: 12.346 becomes 1234.6, rounds to 1235 and gives 12.35.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// The card's figures from its live operations, in the order they were made.
void Replay(SuiteServer::Card& card) {
  // Deleted operations are skipped and the rest are applied in vector order. Example for a
  // non-period card: a counted issue of 500 (type 0), then a counted spend of 120 (type 1), gives
  // balance 380 and status 1; a later type 3 zeroes it, sets status 2 and ends the card on
  // 1970-01-01.
  const bool period = (card.cardType & kPeriodCard) != 0;
  double balance = 0;
  int status = 1;
  // Dates are compared as text, which orders "yyyy-mm-dd" values by time.
  std::string endDate;  // from the operations; the card keeps its own when none gives one
  for (const SuiteServer::CardOpt& o : card.opts) {
    if (o.isDelete) continue;
    switch (o.optType) {
      case 0:
      case 2:
        if (!period && o.isTongji) balance += o.money + o.gift;
        // An issue sets the end date outright, while a type 2 only extends it: an end of
        // 2024-06-30 followed by a type 2 ending 2024-03-31 stays 2024-06-30.
        if (!o.endDate.empty()) endDate = o.optType == 0 ? o.endDate : std::max(endDate, o.endDate);
        if (o.optType == 0) status = 1;
        break;
      case 1:
        if (!period && o.isTongji) balance -= o.money;
        break;
      case 3:
        if (!period) balance = 0;
        status = 2;
        endDate = "1970-01-01";
        break;
      case 4:
        status = 3;
        break;
      case 5:
      case 7:
        status = 1;
        if (o.optType == 7 && !o.endDate.empty()) endDate = o.endDate;
        break;
      case 6:
        status = 4;
        break;
      case 8:
        // Type 8 adds its money even on period cards, and sets status 5 only while the card is not
        // activated; SetActivated replays so this follows the flag.
        if (o.isTongji) balance += o.money;
        if (!o.endDate.empty()) endDate = std::max(endDate, o.endDate);
        if (!card.activated) status = 5;
        break;
      default:
        break;
    }
  }
  // Status stays 1 when no operation sets another.
  card.balance = Round2(balance);
  card.status = status;
  if (!endDate.empty()) card.endDate = endDate;
}

Json::Value OptJson(const SuiteServer::CardOpt& o) {
  Json::Value v(Json::objectValue);
  v["dataKey"] = o.dataKey;
  v["optType"] = o.optType;
  v["money"] = o.money;
  v["gift"] = o.gift;
  v["isTongji"] = o.isTongji;
  v["isDelete"] = o.isDelete;
  v["remark"] = o.remark;
  v["optUser"] = o.optUser;
  v["userID"] = o.userID;
  v["startDate"] = o.startDate;
  v["endDate"] = o.endDate;
  v["shopName"] = o.shopName;
  v["optDate"] = o.optDate;
  return v;
}

// The balance is not part of this object, and optList includes deleted operations.
Json::Value CardJson(const SuiteServer::Card& c) {
  Json::Value v(Json::objectValue);
  v["cardID"] = c.cardID;
  v["cardNo"] = c.cardNo;
  v["cardName"] = c.cardName;
  v["customerCode"] = c.customerCode;
  v["customerName"] = c.customerName;
  v["mobNumb"] = c.mobNumb;
  v["shopName"] = c.shopName;
  v["startDate"] = c.startDate;
  v["endDate"] = c.endDate;
  v["optUser"] = c.optUser;
  v["discountRate"] = c.discountRate;
  v["cardType"] = c.cardType;
  v["cardStatus"] = c.status;
  Json::Value opts(Json::arrayValue);
  for (const auto& o : c.opts) opts.append(OptJson(o));
  v["optList"] = opts;
  return v;
}

// The card data of the balance reconciliation: every operation, and per operation type the
// sums of the live, counted ones.
Json::Value CardInfoJson(const SuiteServer::Card& c) {
  // cardOptList holds every operation, deleted or not; getAmount and billAmount repeat the money
  // and discount is always 0. byType is a std::map, so cardOptTypeList comes out in ascending
  // optType order.
  Json::Value list(Json::arrayValue);
  std::map<int, Json::Value> byType;
  for (const auto& o : c.opts) {
    Json::Value v(Json::objectValue);
    v["optID"] = o.dataKey;
    v["cardID"] = c.cardID;
    v["cardNo"] = c.cardNo;
    v["custName"] = c.customerName;
    v["custCode"] = c.customerCode;
    v["cardType"] = c.cardType;
    v["optType"] = o.optType;
    v["addAmount"] = o.money;
    v["freeAmount"] = o.gift;
    v["startDate"] = o.startDate;
    v["endDate"] = o.endDate;
    v["isTongji"] = o.isTongji;
    v["isDelete"] = o.isDelete;
    v["remark"] = o.remark;
    v["userName"] = o.optUser;
    v["userID"] = o.userID;
    v["getAmount"] = o.money;
    v["discount"] = 0;
    v["billAmount"] = o.money;
    v["shopName"] = o.shopName;
    v["optDate"] = o.optDate;
    list.append(v);
    if (o.isDelete || !o.isTongji) continue;
    Json::Value& t = byType[o.optType];
    // The first live, counted operation of a type opens its sum with its own dates; afterwards
    // startDate keeps the earliest non-empty date and endDate the latest by text comparison.
    if (t.isNull()) {
      t = Json::Value(Json::objectValue);
      t["cardType"] = c.cardType;
      t["optType"] = o.optType;
      t["addAmount"] = 0.0;
      t["freeAmount"] = 0.0;
      t["startDate"] = o.startDate;
      t["endDate"] = o.endDate;
    }
    t["addAmount"] = t["addAmount"].asDouble() + o.money;
    t["freeAmount"] = t["freeAmount"].asDouble() + o.gift;
    if (!o.startDate.empty() &&
        (t["startDate"].asString().empty() || o.startDate < t["startDate"].asString()))
      t["startDate"] = o.startDate;
    if (o.endDate > t["endDate"].asString()) t["endDate"] = o.endDate;
  }
  Json::Value types(Json::arrayValue);
  for (auto& [type, t] : byType) types.append(t);
  Json::Value contents(Json::objectValue);
  contents["cardOptList"] = list;
  contents["cardOptTypeList"] = types;
  Json::Value info(Json::objectValue);
  info["contents"] = contents;
  Json::Value doc(Json::objectValue);
  doc["cardInfo"] = info;
  return doc;
}

// withStatus is true only for balance queries; operation replies carry no cardStatus.
std::string Success(const SuiteServer::Card& c, bool withStatus) {
  Json::Value v(Json::objectValue);
  v["returnCode"] = "success";
  v["returnMsg"] = "";
  v["balance"] = c.balance;
  v["startDate"] = c.startDate;
  v["endDate"] = c.endDate;
  if (withStatus) v["cardStatus"] = c.status;
  return CJsonHelper::JsonValue2CString(v);
}

}  // namespace

// Key and IV start at the defaults until SetKey replaces them.
SuiteServer::SuiteServer() : key_(kDefaultKey), iv_(kDefaultIV) {}

SuiteServer::~SuiteServer() { Stop(); }

// Stop first, so Start can be called again. Port 0 lets httplib pick a free port; a failed bind
// leaves port_ at -1, drops the server and returns -1. Routes must be registered before listening,
// and the spin on is_running lets callers send requests as soon as Start returns.
int SuiteServer::Start(int port) {
  Stop();
  server_ = std::make_unique<httplib::Server>();
  Route();
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) {
    port_ = -1;
    server_.reset();
    return -1;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

// ReleaseHang comes first: a handler waiting in the hang fault holds a serving thread, and waking
// it keeps stop and join from waiting up to 30 seconds. Calling this before Start or twice does
// nothing further, since server_ is then null and the thread is not joinable.
void SuiteServer::Stop() {
  ReleaseHang();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

// Gives port -1 after a failed Start.
std::string SuiteServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void SuiteServer::SetKey(const std::string& key, const std::string& iv) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_ = key;
  iv_ = iv;
}

void SuiteServer::SetAccount(const std::string& userName) {
  std::lock_guard<std::mutex> lock(mutex_);
  account_ = userName;
}

void SuiteServer::PutCard(const Card& card) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cards are keyed by number, so a card with the same number is replaced; Replay then recomputes
  // balance, status and end date from its operations, overwriting whatever the given card held.
  Card& c = cards_[card.cardNo] = card;
  Replay(c);
}

bool SuiteServer::GetCard(const std::string& cardNo, Card& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cards_.find(cardNo);
  if (it == cards_.end()) return false;
  out = it->second;
  return true;
}

void SuiteServer::SetActivated(const std::string& cardNo, bool activated) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Card* c = FindCardByNo(cardNo)) {
    c->activated = activated;
    Replay(*c);
  }
}

// A positive count faults that many replies and then clears itself; a negative count keeps the
// fault until it is changed; 0 disables it, because Misbehave checks faultCount_ first.
void SuiteServer::SetFault(Fault fault, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
  faultCount_ = count;
}

// A generation counter rather than a flag: only hangs already waiting see it change, and a hang
// that begins afterwards waits for the next release.
void SuiteServer::ReleaseHang() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++hangGeneration_;
  }
  hangCv_.notify_all();
}

// Encrypt takes mutex_ itself, so it runs before the lock is taken here. The reply is used once,
// by the next Reply or faulted message call, ahead of any fault.
void SuiteServer::SetNextReply(const std::string& text, bool encrypt) {
  const std::string reply = encrypt ? Encrypt(text) : text;
  std::lock_guard<std::mutex> lock(mutex_);
  hasNextReply_ = true;
  nextReply_ = reply;
}

std::vector<std::string> SuiteServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void SuiteServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

// Base64 of the text, then AES with the key and IV copied under the lock, so a concurrent SetKey
// cannot mix the pair.
std::string SuiteServer::Encrypt(const std::string& text) const {
  std::string key, iv;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    key = key_;
    iv = iv_;
  }
  return CAESHelper::AESEncryption(CEncode::EncodeBase64(text), key, iv, 1);
}

// An AES result that is empty gives empty text, which ReadParam and OnOperation treat as a bad
// request.
std::string SuiteServer::Decrypt(const std::string& cipher) const {
  std::string key, iv;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    key = key_;
    iv = iv_;
  }
  const std::string base64 = CAESHelper::AESDecryption(cipher, key, iv);
  return base64.empty() ? std::string() : CEncode::DecodeBase64Utf8(base64);
}

void SuiteServer::SetSmsBalance(long long messages) {
  std::lock_guard<std::mutex> lock(mutex_);
  smsBalance_ = messages;
}

long long SuiteServer::SmsBalance() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return smsBalance_;
}

void SuiteServer::SetSmsTemplateState(const std::string& templateId, const std::string& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  templates_[templateId] = state;
}

std::vector<SuiteServer::SentSms> SuiteServer::SentMessages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

// Card paths read the "param" query value; message calls are POSTs to /sms/<word>, and the
// captured word reaches SmsAnswer as matches[1].
void SuiteServer::Route() {
  using httplib::Request;
  using httplib::Response;
  server_->Get(kQueryPath, [this](const Request& q, Response& r) { OnQuery(q, r); });
  server_->Get(kBalancePath, [this](const Request& q, Response& r) { OnBalance(q, r); });
  server_->Get(kOperationPath, [this](const Request& q, Response& r) { OnOperation(q, r); });
  server_->Get(kCardInfoPath, [this](const Request& q, Response& r) { OnCardInfo(q, r); });
  server_->Get(kCardBaseInfoPath,
               [this](const Request& q, Response& r) { OnCardBaseInfo(q, r); });
  server_->Post(R"(/sms/(\w+))", [this](const Request& q, Response& r) { OnSms(q, r); });
}

// A queued reply wins over any fault. With SetFault(kShort, 2) the first call leaves the count at
// 1, the second brings it to 0 and clears the fault, and the third returns false so the proper
// reply goes out.
bool SuiteServer::Misbehave(httplib::Response& res, const std::string& proper, bool encrypted) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (hasNextReply_) {
    hasNextReply_ = false;
    res.set_content(nextReply_, "text/plain; charset=utf-8");
    return true;
  }
  if (fault_ == Fault::kNone || faultCount_ == 0) return false;
  const Fault fault = fault_;
  if (faultCount_ > 0 && --faultCount_ == 0) fault_ = Fault::kNone;
  switch (fault) {
    case Fault::kError:
      res.set_content("Error", "text/plain");
      break;
    case Fault::kShort:
      res.set_content("ok", "text/plain");
      break;
    case Fault::kTruncated:
      // Long enough to pass a length check, too short to be whole.
      res.set_content(proper.substr(0, std::max<size_t>(12, proper.size() / 2)), "text/plain");
      break;
    case Fault::kNotJson: {
      const std::string page = "<html><body>Service temporarily unavailable</body></html>";
      // Encrypt locks mutex_, so the lock is released first.
      lock.unlock();
      res.set_content(encrypted ? Encrypt(page) : page, "text/html");
      break;
    }
    case Fault::kHttp500:
      res.status = 500;
      res.set_content("internal trouble", "text/plain");
      break;
    case Fault::kHang: {
      // wait_for releases mutex_ while waiting, so other requests keep being served; "late" is
      // sent after 30 seconds or once ReleaseHang bumps the generation.
      const uint64_t generation = hangGeneration_;
      hangCv_.wait_for(lock, std::chrono::seconds(30),
                       [&] { return hangGeneration_ != generation; });
      res.set_content("late", "text/plain");
      break;
    }
    case Fault::kNone:
      return false;
  }
  return true;
}

// The body is encrypted before Misbehave sees it, so a truncation cuts the cipher text, not the
// plain text.
void SuiteServer::Reply(httplib::Response& res, const std::string& text, bool encrypted) {
  const std::string body = encrypted ? Encrypt(text) : text;
  if (Misbehave(res, body, encrypted)) return;
  res.set_content(body, "text/plain; charset=utf-8");
}

// Each request is recorded as "path plaintext" before any check, so undecryptable ones appear in
// Requests() with empty text. Pairs without "=" are skipped and later keys overwrite earlier ones:
// "a=1|a=2" gives a=2.
bool SuiteServer::ReadParam(const httplib::Request& req, std::map<std::string, std::string>& out,
                            std::string& plain) {
  plain = Decrypt(req.get_param_value("param"));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(req.path + " " + plain);
  }
  if (plain.empty()) return false;
  std::vector<std::string> pairs;
  CUtil::splitString(plain, '|', pairs);
  for (const std::string& p : pairs) {
    const size_t eq = p.find('=');
    if (eq != std::string::npos) out[p.substr(0, eq)] = p.substr(eq + 1);
  }
  return true;
}

// An empty name is always refused; with no account set, any non-empty name passes. Reads account_,
// so callers hold mutex_.
bool SuiteServer::AccountOk(const std::string& userName) const {
  return !userName.empty() && (account_.empty() || userName == account_);
}

// Both finders expect mutex_ held; the ID search scans cards in card-number order and takes the
// first match.
SuiteServer::Card* SuiteServer::FindCardByNo(const std::string& cardNo) {
  auto it = cards_.find(cardNo);
  return it == cards_.end() ? nullptr : &it->second;
}

SuiteServer::Card* SuiteServer::FindCardByID(const std::string& cardID) {
  for (auto& [no, card] : cards_)
    if (card.cardID == cardID) return &card;
  return nullptr;
}

// An undecryptable param gets a plain "Error". The account is checked before the card, so a wrong
// account gets userError even for an unknown card. answer runs under mutex_ and must not call
// Encrypt; encryption happens in Reply after the lock is released.
void SuiteServer::OnCardLookup(const httplib::Request& req, httplib::Response& res,
                               const char* key, bool byID, const char* noDataMsg,
                               const std::function<CardReply(const Card&)>& answer) {
  std::map<std::string, std::string> p;
  std::string plain;
  if (!ReadParam(req, p, plain)) {
    Reply(res, "Error", false);
    return;
  }
  CardReply reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Card* c = byID ? FindCardByID(p[key]) : FindCardByNo(p[key]);
    if (!AccountOk(p["userName"]))
      reply.text = Refusal("userError", "账号密码错误或不存在。");
    else if (!c)
      reply.text = Refusal("noData", noDataMsg);
    else
      reply = answer(*c);
  }
  Reply(res, reply.text, reply.encrypted);
}

// An inactive card is refused unencrypted; the card data itself goes out encrypted.
void SuiteServer::OnQuery(const httplib::Request& req, httplib::Response& res) {
  OnCardLookup(req, res, "cardNo", false, "没有查询到卡信息！", [](const Card& c) -> CardReply {
    if (!c.activated) return {Refusal("notActive", "该卡还没有激活，请联系管理员激活！"), false};
    Json::Value doc(Json::objectValue);
    doc["dataList"] = Json::Value(Json::arrayValue);
    doc["dataList"].append(CardJson(c));
    return {CJsonHelper::JsonValue2CString(doc), true};
  });
}

void SuiteServer::OnBalance(const httplib::Request& req, httplib::Response& res) {
  OnCardLookup(req, res, "cardNo", false, "没有查询到卡信息！",
               [](const Card& c) { return CardReply{Success(c, true), false}; });
}

// All rows are handled in order under one lock; a failing row stops the loop, but rows before it
// stay applied, and the reply then is that row's refusal.
void SuiteServer::OnOperation(const httplib::Request& req, httplib::Response& res) {
  const std::string plain = Decrypt(req.get_param_value("param"));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(req.path + " " + plain);
  }
  Json::Value doc;
  if (plain.empty() || !CJsonHelper::ParseJsonData(plain, doc) || !doc.isObject() ||
      !doc["datas"].isArray() || doc["datas"].empty()) {
    Reply(res, Refusal("fail", "参数错误"), false);
    return;
  }
  std::string reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Card* last = nullptr;
    for (const Json::Value& r : doc["datas"]) {
      if (!AccountOk(Text(r, "userName"))) {
        reply = Refusal("userError", "账号密码错误或不存在。");
        break;
      }
      const std::string cardNo = Text(r, "cardNo");
      const std::string dataKey = Text(r, "dataKey");
      const int optType = Int(r, "optType", -1);
      Card* c = FindCardByNo(cardNo);
      // Only a non-deleting issue (type 0) creates an unknown card; a missing cardType gives 1024,
      // and one with no known kind bit, such as 4, also becomes 1024.
      if (!c && optType == 0 && !Int(r, "isDelete", 0)) {
        Card fresh;
        fresh.cardNo = cardNo;
        fresh.cardID = Text(r, "cardID");
        fresh.cardType = Int(r, "cardType", 1024);
        if ((fresh.cardType & kAllKinds) == 0) fresh.cardType = 1024;
        fresh.customerCode = Text(r, "customerCode");
        fresh.customerName = Text(r, "customerName");
        fresh.mobNumb = Text(r, "mobNumb");
        fresh.shopName = Text(r, "shopName");
        fresh.startDate = Text(r, "startDate");
        fresh.endDate = Text(r, "endDate");
        fresh.optUser = Text(r, "optUser");
        c = &(cards_[cardNo] = fresh);
      }
      if (!c) {
        reply = Refusal("noData", "没有查询到卡信息！");
        break;
      }
      // Deletion marks every operation with that dataKey, whatever its type; an unknown key
      // changes nothing yet still counts as applied.
      if (Int(r, "isDelete", 0)) {
        for (CardOpt& o : c->opts)
          if (o.dataKey == dataKey) o.isDelete = 1;
        Replay(*c);
        last = c;
        continue;
      }
      if (optType < 0 || optType > 8) {
        reply = Refusal("fail", "操作类型错误");
        break;
      }
      CardOpt o;
      o.dataKey = dataKey;
      o.optType = optType;
      o.money = Num(r, "money");
      o.gift = Num(r, "gift");
      o.isTongji = Int(r, "isTongji", 1) ? 1 : 0;
      o.orderNumb = Text(r, "orderNumb");
      o.optUser = Text(r, "optUser");
      o.startDate = Text(r, "startDate");
      o.endDate = Text(r, "endDate");
      o.shopName = Text(r, "shopName");
      // The operation date is the server's own time, not one sent by the client.
      o.optDate = CUtil::GetCurDateTimeString(1);
      const bool period = (c->cardType & kPeriodCard) != 0;
      // Only counted spends on non-period cards are checked: with a balance of 50, spending 50
      // passes and 50.01 is refused.
      if (optType == 1 && o.isTongji && !period && o.money > c->balance + 1e-9) {
        reply = Refusal("fail", "余额不足");
        break;
      }
      // Saving an existing operation replaces it.
      c->opts.erase(std::remove_if(c->opts.begin(), c->opts.end(),
                                   [&](const CardOpt& x) { return x.dataKey == dataKey; }),
                    c->opts.end());
      // An issue's start date becomes the card's; its end date comes from Replay.
      if (optType == 0 && !o.startDate.empty()) c->startDate = o.startDate;
      c->opts.push_back(o);
      Replay(*c);
      last = c;
    }
    if (reply.empty()) reply = last ? Success(*last, false) : Refusal("fail", "参数错误");
  }
  Reply(res, reply, false);
}

// Looks the fileKey up as a card ID, while OnCardBaseInfo looks the same key up as a card number.
void SuiteServer::OnCardInfo(const httplib::Request& req, httplib::Response& res) {
  OnCardLookup(req, res, "fileKey", true, "会员资料不存在", [](const Card& c) {
    return CardReply{CJsonHelper::JsonValue2CString(CardInfoJson(c)), true};
  });
}

void SuiteServer::OnCardBaseInfo(const httplib::Request& req, httplib::Response& res) {
  OnCardLookup(req, res, "fileKey", false, "客户资料不存在", [](const Card& c) {
    Json::Value base(Json::objectValue);
    base["cardName"] = c.cardName;
    base["initPassWord"] = c.initPassWord;
    Json::Value doc(Json::objectValue);
    doc["cardBaseInfo"] = base;
    return CardReply{CJsonHelper::JsonValue2CString(doc), true};
  });
}

// The body is recorded as sent, unencrypted. The fault applies only to paths starting with
// smsFaultPath_, and an empty prefix matches every path. A fault before the work answers without
// touching any state; after the work, the balance is already charged but the reply is faulty.
void SuiteServer::OnSms(const httplib::Request& req, httplib::Response& res) {
  bool faultFirst, faultHere;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(req.path + " " + req.body);
    faultFirst = smsFaultFirst_;
    faultHere = req.path.rfind(smsFaultPath_, 0) == 0;
  }
  if (faultHere && faultFirst && Misbehave(res, "{\"code\":\"0\"}", false)) return;
  Json::Value in, out(Json::objectValue);
  // Malformed JSON gets 400 and an unknown word gets 404, both with no body.
  if (!CJsonHelper::ParseJsonData(req.body, in) || !in.isObject()) {
    res.status = 400;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!SmsAnswer(req.matches[1], in, out)) {
      res.status = 404;
      return;
    }
  }
  const std::string text = CJsonHelper::JsonValue2CString(out);
  if (faultHere && !faultFirst && Misbehave(res, text, false)) return;
  res.set_content(text, "text/plain; charset=utf-8");
}

// Runs with mutex_ held. A bad account answers code "1" and nothing else, for any word.
bool SuiteServer::SmsAnswer(const std::string& what, const Json::Value& in, Json::Value& out) {
  const std::string account = Text(in, "account");
  out["code"] = "0";
  if (!AccountOk(account)) {
    out["code"] = "1";
  } else if (what == "send") {
    const std::string requestId = Text(in, "requestId");
    // A repeated requestId is answered with code "0" and is not charged again.
    if (!requestId.empty() && sentRequests_.count(requestId)) {
      out["repeat"] = "1";  // sent before: answered again, never sent twice
      return true;
    }
    std::vector<std::string> numbers;
    CUtil::splitString(Text(in, "numbers"), ',', numbers);
    numbers.erase(std::remove(numbers.begin(), numbers.end(), std::string()), numbers.end());
    // 65 characters a message, a remainder counting as one more.
    const long long chars = static_cast<long long>(CUtil::CharCount(Text(in, "message")));
    // 130 characters give (130+64)/65 = 2 parts and 131 give 3; an empty message still costs 1.
    // Empty entries left by ",," are dropped first, so two numbers with 131 characters cost 6.
    const long long size = std::max<long long>(1, (chars + 64) / 65);
    const long long cost = size * static_cast<long long>(numbers.size());
    if (numbers.empty()) {
      out["code"] = "3";
    } else if (cost > smsBalance_) {
      out["code"] = "-2";
    } else {
      smsBalance_ -= cost;
      smsSent_ += cost;
      if (!requestId.empty()) sentRequests_.insert(requestId);
      sent_.push_back({account, Text(in, "numbers"), Text(in, "message"), Int(in, "kind", 0), cost,
                       requestId});
    }
  } else if (what == "balance") {
    out["balance"] = static_cast<Json::Int64>(smsBalance_);
  } else if (what == "template") {
    auto it = templates_.find(Text(in, "templateId"));
    out["state"] = it == templates_.end() ? "0" : it->second;
  } else if (what == "sendnum") {
    out["count"] = static_cast<Json::Int64>(smsSent_);
  } else if (what == "submit") {
    const std::string title = Text(in, "title"), content = Text(in, "content");
    if (title.empty() || content.empty()) {
      out["code"] = "4";
    } else {
      // Order numbers run MB100001, MB100002 and on for the server's life; the state is "1" with
      // auto-approve, otherwise "0" until SetSmsTemplateState changes it.
      const std::string order = "MB" + std::to_string(100000 + ++submitSeq_);
      submitted_[order] = {title, content};
      templates_[order] = autoApprove_ ? "1" : "0";
      out["orderNumb"] = order;
    }
  } else if (what == "templates") {
    // Orders never submitted are skipped; the audit text follows the current state, with "1"
    // approved, "-1" rejected and any other state shown as still in review.
    std::vector<std::string> orders;
    CUtil::splitString(Text(in, "orderNumbs"), ',', orders);
    out["contents"] = Json::Value(Json::arrayValue);
    for (const std::string& order : orders) {
      auto it = submitted_.find(order);
      if (it == submitted_.end()) continue;
      Json::Value t(Json::objectValue);
      const std::string state = templates_[order];
      t["orderNumb"] = order;
      t["status"] = state;
      t["auditTitle"] = it->second.title;
      t["auditInfo"] = state == "1" ? "审核通过" : state == "-1" ? "审核未通过" : "审核中";
      t["content"] = it->second.content;
      out["contents"].append(t);
    }
  } else {
    return false;
  }
  return true;
}

void SuiteServer::SetSmsAutoApprove(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  autoApprove_ = on;
}

// A prefix of the request path, such as "/sms/send", chooses which message calls OnSms lets
// Misbehave answer.
void SuiteServer::SetSmsFaultPath(const std::string& pathPrefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  smsFaultPath_ = pathPrefix;
}

void SuiteServer::SetSmsFaultBeforeWork(bool before) {
  std::lock_guard<std::mutex> lock(mutex_);
  smsFaultFirst_ = before;
}

bool SuiteServer::SubmittedTemplate(const std::string& orderNumb, std::string& title,
                                    std::string& content) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = submitted_.find(orderNumb);
  if (it == submitted_.end()) return false;
  title = it->second.title;
  content = it->second.content;
  return true;
}

}  // namespace vek

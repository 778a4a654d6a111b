// SuiteServer: a stand-in for the suite's online services, for integration tests and the
// demo. It listens on 127.0.0.1 only and plays
//  - the online member card service (card query, balance, operation, card data for the
//    balance reconciliation, card base data for the number import), protocol in README.md;
//  - the text-message service of src/vekcommon/sms_protocol.md.
// Cards and messages live in memory. Tests can make it misbehave (an "Error" text, a short,
// truncated or non-JSON reply, an HTTP failure, a reply that never comes) or hand it the
// exact text of the next reply.
//
// Thread-safe: requests are served on the server's own threads; every public member may be
// called from any thread while it runs. Stop() (also run by the destructor) releases a
// hanging reply and joins the serving thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Json {
class Value;
}  // namespace Json

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vek {

class SuiteServer {
 public:
  struct CardOpt {
    std::string dataKey;  // the operation id of the client (OptID)
    int optType = 0;      // 0 issue ... 8 stored-value deposit
    double money = 0;     // paid amount or count
    double gift = 0;      // bonus
    int isTongji = 1;     // 0: free of charge, moves nothing
    int isDelete = 0;
    std::string orderNumb, remark, optUser, userID, startDate, endDate, shopName, optDate;
  };

  struct Card {
    std::string cardID, cardNo, cardName, customerCode, customerName, mobNumb, shopName;
    std::string startDate, endDate, optUser;
    std::string initPassWord;  // the card's verification code, given out by the import query
    double discountRate = 1;
    int cardType = 1024;  // kind bits: 256 count, 512 period, 1024 stored value, ...
    // False: the card has not been activated by the account's administrator; queries are
    // answered "notActive" and deposits leave it in status 5.
    bool activated = true;
    std::vector<CardOpt> opts;
    // Figures replayed from the live operations (see Replay in the .cpp).
    double balance = 0;
    int status = 1;
  };

  // What the next replies of every path do instead of answering properly.
  enum class Fault {
    kNone,
    kError,      // the text "Error"
    kShort,      // a text shorter than 10 characters
    kTruncated,  // the first part of the proper reply
    kNotJson,    // an HTML page (encrypted where the path encrypts its reply)
    kHttp500,    // HTTP status 500
    kHang,       // no reply until Stop() or ReleaseHang() (at most 30 seconds)
  };

  struct SentSms {
    std::string account, numbers, message;
    int kind = 0;
    long long cost = 0;
    std::string requestId;
  };

  SuiteServer();
  ~SuiteServer();
  SuiteServer(const SuiteServer&) = delete;
  SuiteServer& operator=(const SuiteServer&) = delete;

  // Binds 127.0.0.1:port (0 = a free port of the system's choice) and serves on a thread.
  // Returns the port, or -1 when it could not bind.
  int Start(int port = 0);
  void Stop();
  int Port() const { return port_; }
  // "http://127.0.0.1:<port>": the value of SYSCONFIG SUITESERVERURL and SMSSERVERURL.
  std::string BaseUrl() const;

  // ---- Online member card service ----
  // Key and IV of the parameter and reply encryption (defaults: the suite's key and IV).
  void SetKey(const std::string& key, const std::string& iv);
  // The one account (userName) accepted; "" (the default) accepts every non-empty name.
  void SetAccount(const std::string& userName);
  // Adds or replaces a card (by number); its figures are replayed from its operations.
  void PutCard(const Card& card);
  bool GetCard(const std::string& cardNo, Card& out) const;
  void SetActivated(const std::string& cardNo, bool activated);
  // The next `count` replies (-1: every reply until set again) misbehave.
  void SetFault(Fault fault, int count = 1);
  void ReleaseHang();
  // The exact text of the next reply of the card service; with encrypt, it is first
  // encoded as the encrypted replies are (UTF-8 text, Base64, AES).
  void SetNextReply(const std::string& text, bool encrypt = false);
  // Every request served: "<path> <plain text>" (the card service's parameter decrypted,
  // the message service's body).
  std::vector<std::string> Requests() const;
  void ClearRequests();

  // The encoding of the card service: AES(Base64(text)) with the key and IV; and back
  // ("" for a text that does not decrypt).
  std::string Encrypt(const std::string& text) const;
  std::string Decrypt(const std::string& cipher) const;

  // ---- Text-message service ----
  void SetSmsBalance(long long messages);
  long long SmsBalance() const;
  // Approval state of a template: "1" approved, "0" waiting, "-1" refused. Unknown
  // templates are waiting.
  void SetSmsTemplateState(const std::string& templateId, const std::string& state);
  std::vector<SentSms> SentMessages() const;
  // Submitted templates are approved at once (the demo) instead of waiting.
  void SetSmsAutoApprove(bool on);
  // Where a pending fault (SetFault) strikes the message service: false (the default) after
  // the request took effect (a send that went out but whose reply is lost), true before it
  // (nothing is sent).
  void SetSmsFaultBeforeWork(bool before);
  // Only requests of the message service whose path starts with this ("/sms/send") meet a
  // pending fault; "" (the default) every request.
  void SetSmsFaultPath(const std::string& pathPrefix);
  // Title and content of a submitted template by its order number; false when unknown.
  bool SubmittedTemplate(const std::string& orderNumb, std::string& title,
                         std::string& content) const;

 private:
  void Route();
  // Applies a pending fault or forced reply; true when the request is answered by it.
  bool Misbehave(httplib::Response& res, const std::string& proper, bool encrypted);
  void Reply(httplib::Response& res, const std::string& text, bool encrypted);
  // The decrypted "name=value|..." parameter, split; false when it does not decrypt.
  bool ReadParam(const httplib::Request& req, std::map<std::string, std::string>& out,
                 std::string& plain);
  bool AccountOk(const std::string& userName) const;  // mutex held
  // A card look-up's reply: its text and whether it goes out encrypted.
  struct CardReply {
    std::string text;
    bool encrypted = false;
  };
  // The course every card look-up shares: the parameter ("Error" when it does not decrypt),
  // the account, the card by parameter `key` (its ID with byID, else its number; "noData"
  // with noDataMsg when there is none), then `answer` of the card, called with the mutex held.
  void OnCardLookup(const httplib::Request& req, httplib::Response& res, const char* key,
                    bool byID, const char* noDataMsg,
                    const std::function<CardReply(const Card&)>& answer);
  void OnQuery(const httplib::Request& req, httplib::Response& res);
  void OnBalance(const httplib::Request& req, httplib::Response& res);
  void OnOperation(const httplib::Request& req, httplib::Response& res);
  void OnCardInfo(const httplib::Request& req, httplib::Response& res);
  void OnCardBaseInfo(const httplib::Request& req, httplib::Response& res);
  void OnSms(const httplib::Request& req, httplib::Response& res);
  Card* FindCardByNo(const std::string& cardNo);  // mutex held
  Card* FindCardByID(const std::string& cardID);  // mutex held

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable hangCv_;
  uint64_t hangGeneration_ = 0;  // advanced by ReleaseHang: every waiting reply goes
  std::string key_, iv_, account_;
  std::map<std::string, Card> cards_;  // by card number
  Fault fault_ = Fault::kNone;
  int faultCount_ = 0;
  bool hasNextReply_ = false;
  std::string nextReply_;
  std::vector<std::string> requests_;
  long long smsBalance_ = 100;
  long long smsSent_ = 0;
  std::map<std::string, std::string> templates_;  // approval state by template id / order
  struct Submitted {
    std::string title, content;
  };
  std::map<std::string, Submitted> submitted_;  // by order number
  int submitSeq_ = 0;
  bool autoApprove_ = false;
  bool smsFaultFirst_ = false;
  std::string smsFaultPath_;
  std::set<std::string> sentRequests_;  // request ids of sends done
  std::vector<SentSms> sent_;
  // The message service's answer to one request, with the mutex held; false for an unknown
  // path.
  bool SmsAnswer(const std::string& what, const Json::Value& in, Json::Value& out);
};

}  // namespace vek

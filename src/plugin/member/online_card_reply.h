// The reading of the online card service's replies (member/online_card.h), kept apart from
// the storing so that every rule of a reply holds without a database. Replies are not
// trusted: each reader checks types, ranges and lengths and says why it refused (for the
// log; never the reply text itself). Pure apart from the clock and fresh keys for missing
// members; any thread. Never throws.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "member/online_card.h"

namespace CVekDataCommon::OnlineReply {

// No card figure of a shop comes near this; anything beyond is a broken or hostile reply.
constexpr double kMaxAmount = 1e10;
// Texts of a reply longer than this are not card data.
constexpr size_t kMaxText = 1000;
// A refusal text shown to the user is cut here.
constexpr size_t kMaxShownMsg = 200;

// A reply that is plain JSON: an object, or false.
bool ParseObject(const std::string& text, Json::Value& out);

// The reply of a request whose answer is encrypted: kOk with the decrypted JSON object, or
// the refusal a plain JSON reply (it starts with "{", which no Base64 text does) names by
// its returnCode. reply is not empty.
OnlineCardResult ReadEncryptedReply(const std::string& reply, Json::Value& doc, std::string& why);

// The figures of a balance or operation reply.
struct Figures {
  double balance = 0;
  std::string startDate, endDate;  // "" keeps the card's
  std::optional<int> status;
};

// A plain JSON reply with returnCode "success" and usable figures. False with why; a
// refusal also gives its returnMsg (cut to kMaxShownMsg).
bool ReadFigures(const std::string& reply, bool withStatus, Figures& f, std::string& why,
                 std::string& returnMsg);

// Which member names an operation record uses: the card query's, or the card data of the
// balance reconciliation.
enum class OptForm { kQuery, kCardInfo };

// One downloaded operation; a missing key gets a fresh one, a missing date now.
struct DlOpt {
  std::string optID, cardID, cardNo, custCode, custName;
  int optType = 0;
  double add = 0, free = 0;
  double billAmount = 0, discount = 0, getAmount = 0;
  int isTongji = 1, isDelete = 0;
  std::string remark, userName, userID, startDate, endDate, shopName, optDate;
};

// One downloaded card; missing keys get fresh ones, a missing customer name "会员", missing
// dates today. cardName stays "" when the reply has none.
struct DlCard {
  std::string cardID, cardNo, custCode, custName, mobNumb, shopName, cardName, remark;
  std::string startDate, endDate, optUser;
  double discountRate = 1;
  int cardType = 0;
  int status = 1;
  std::vector<DlOpt> opts;
};

// An operation list (null: none). False with why for a list that is not an array or an
// invalid record.
bool ParseOpts(const Json::Value& list, OptForm form, std::vector<DlOpt>& out, std::string& why);

// One card record of a query reply with its optList. False with why for an invalid record.
bool ParseCard(const Json::Value& v, DlCard& c, std::string& why);

// The cards of a query reply's "dataList": kOk, kNotFound for an empty list, kServerError
// (with why) for a list that is not an array or an invalid card.
OnlineCardResult ReadCardList(const Json::Value& doc, std::vector<DlCard>& cards,
                              std::string& why);

// The service's totals of one operation type (cardOptTypeList).
struct TypeSum {
  int optType = 0;
  double add = 0, free = 0;
  std::string startDate, endDate;
};

// Reads the operations (every one of this card) and the totals per type of the card data
// of a balance reconciliation. False with why for an invalid document.
bool ParseCardInfo(const Json::Value& contents, const std::string& cardID, std::vector<DlOpt>& opts,
                   std::vector<TypeSum>& sums, std::string& why);

// The card data ("cardInfo"."contents") of a reconciliation reply; nullptr with why when
// it has none. Points into doc.
const Json::Value* CardContents(const Json::Value& doc, std::string& why);

// The card name and the initial password of a card base-data reply ("cardBaseInfo"). False
// with why for a missing name or an invalid member.
bool ReadCardBaseInfo(const Json::Value& doc, std::string& cardName, std::string& password,
                      std::string& why);

}  // namespace CVekDataCommon::OnlineReply

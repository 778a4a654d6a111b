// Replies of the online member card service: the decrypted documents of the card query, the
// balance reconciliation and the card base data, the plain balance and operation replies,
// and the reply text before decryption. Every figure read lies within the readers' bounds,
// every date is a date, and an encrypted reply decrypts to the document that was sent.
#include <cmath>
#include <string>
#include <vector>

#include "data/suite_secret.h"
#include "fuzz_home.h"
#include "member/online_card_reply.h"
#include "member/vip_card_issue.h"
#include "vekcommon/aes_helper.h"
#include "vekcommon/encode.h"
#include "vekcommon/util.h"

namespace {

using namespace CVekDataCommon;
using namespace CVekDataCommon::OnlineReply;

// An amount passes only when it is finite and its magnitude is at most kMaxAmount; NaN and
// infinities fail the isfinite test before the bound is compared.
void CheckAmount(double v) {
  fuzz::Check(std::isfinite(v) && std::fabs(v) <= kMaxAmount, "an amount lies within bounds");
}

// An empty date passes, so a reply may leave a date out; any other text must convert through
// CString2COleDateTime.
void CheckDate(const std::string& d) {
  fuzz::Check(d.empty() || CUtil::CString2COleDateTime(d).has_value(), "a date reads as a date");
}

void CheckText(const std::string& t) { fuzz::Check(t.size() <= kMaxText, "a text is short"); }

// The same rules apply to operations nested in a card of the card list and to operations parsed
// from the card contents.
void CheckOpt(const DlOpt& o) {
  fuzz::Check(!o.optID.empty(), "an operation has a key");
  fuzz::Check(o.optType >= vek::kVipOptIssue && o.optType <= vek::kVipOptDeposit,
              "an operation type is known");
  fuzz::Check((o.isTongji == 0 || o.isTongji == 1) && (o.isDelete == 0 || o.isDelete == 1),
              "flags are 0 or 1");
  for (double v : {o.add, o.free, o.billAmount, o.discount, o.getAmount}) CheckAmount(v);
  for (const std::string* d : {&o.startDate, &o.endDate, &o.optDate}) CheckDate(*d);
  for (const std::string* t : {&o.remark, &o.userName, &o.shopName, &o.cardNo}) CheckText(*t);
}

// The document goes through all three readers independently, so a document one reader refuses is
// still offered to the others.
void ReadDocument(const Json::Value& doc) {
  std::string why;
  std::vector<DlCard> cards;
  // Only a kOk result is inspected, and a kOk with no cards fails the first check.
  if (ReadCardList(doc, cards, why) == OnlineCardResult::kOk) {
    fuzz::Check(!cards.empty(), "a found list has cards");
    for (const DlCard& c : cards) {
      fuzz::Check(!c.cardNo.empty() && !c.cardID.empty() && !c.custCode.empty(),
                  "a card has its number and keys");
      // cardType is treated as a bit set: at least one bit of kAllCardKinds must be on.
      fuzz::Check((c.cardType & kAllCardKinds) != 0, "a card has a kind");
      fuzz::Check(c.discountRate >= 0 && c.discountRate <= 10, "a discount rate lies within 0-10");
      CheckDate(c.startDate);
      CheckDate(c.endDate);
      for (const DlOpt& o : c.opts) CheckOpt(o);
    }
  }
  // A null pointer means the document has no card contents; a non-null one is passed on as it
  // stands.
  if (const Json::Value* contents = CardContents(doc, why)) {
    std::vector<DlOpt> opts;
    std::vector<TypeSum> sums;
    // "C1" is the card ID handed to the parser, so each parsed operation must carry either no card
    // ID or exactly this one.
    if (ParseCardInfo(*contents, "C1", opts, sums, why)) {
      for (const DlOpt& o : opts) {
        CheckOpt(o);
        fuzz::Check(o.cardID.empty() || o.cardID == "C1", "operations are the card's own");
      }
      for (const TypeSum& s : sums) {
        CheckAmount(s.add);
        CheckAmount(s.free);
      }
    }
  }
  std::string name, password;
  // The password is only bounded in length; it may be empty.
  if (ReadCardBaseInfo(doc, name, password, why)) {
    fuzz::Check(!name.empty(), "base data names the card");
    CheckText(password);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Home();
  const std::string text = fuzz::Text(data, size);
  Json::Value doc;
  const bool isObject = ParseObject(text, doc);
  if (isObject) ReadDocument(doc);

  // ReadFigures runs once without and once with the status field; the refusal text must stay
  // within kMaxShownMsg even when reading fails.
  for (bool withStatus : {false, true}) {
    Figures f;
    std::string why, returnMsg;
    if (ReadFigures(text, withStatus, f, why, returnMsg)) {
      CheckAmount(f.balance);
      CheckDate(f.startDate);
      CheckDate(f.endDate);
      // status is optional; when present it must lie between kCardExpired and kCardInactive
      // inclusive.
      fuzz::Check(!f.status || (*f.status >= vek::kCardExpired && *f.status <= vek::kCardInactive),
                  "a card status is known");
    }
    fuzz::Check(returnMsg.size() <= kMaxShownMsg, "a refusal text is cut");
  }

  std::string why;
  Json::Value raw;
  // The result is not checked here: the call only has to cope with arbitrary text. Empty text is
  // skipped.
  if (!text.empty()) ReadEncryptedReply(text, raw, why);
  // The same document as the service sends it: encrypted Base64 of the UTF-8 text.
  const std::string sent =
      CAESHelper::AESEncryption(CEncode::EncodeBase64(text), SuiteAesKey(), SuiteAesIv(), 1);
  // An empty encryption result leaves nothing to round-trip, so the second read is skipped.
  if (!sent.empty()) {
    Json::Value back;
    // A kOk here requires that the plain input parsed as a JSON object and that the decrypted
    // value equals that object.
    if (ReadEncryptedReply(sent, back, why) == OnlineCardResult::kOk)
      fuzz::Check(isObject && back == doc, "a decrypted reply is the document sent");
  }
  return 0;
}

// Text messages that a save sends to a customer once it commits: the card transaction notice,
// the member's upgrade and rebate, the welcome after a card issue, the till's sale message.
// The area that saves queues the notice inside its own transaction through this one function;
// the messaging area (care/sms_send.h) registers how a notice is recorded and sent (a send
// record, then a worker thread after the commit, so nothing is sent for a rolled-back save and
// the user-interface thread never waits for the service).
//
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

namespace VekSync {

// T_SMS_Send.Source of the notices.
inline constexpr const char* kNoticeTrade = "会员交易";
inline constexpr const char* kNoticePoints = "积分兑换";

struct MemberNotice {
  std::string custCode;  // the receiver's mobile is read from the customer when phone is ""
  std::string phone;
  std::string text;      // the whole message, signature included
  std::string source;    // kNoticeTrade when ""
  std::string refId;     // the record it is about (card operation, bill, care record)
};

// Records the notice in the caller's transaction. False, with nothing recorded, when the
// shop cannot send (no cloud account, no mobile number, an empty text; logged) or no messaging
// is built in. Throws like ExecDML when the record cannot be written (the caller's
// transaction then fails).
bool QueueMemberNotice(const MemberNotice& n);

// The messaging area's recorder; returns true (for static registration).
using NoticeRecorder = std::function<bool(const MemberNotice&)>;
bool SetNoticeRecorder(NoticeRecorder recorder);

// The shop's signature as notices end with it: "【<SMSSIGN>】", "" when none is set.
std::string NoticeSignature();

}  // namespace VekSync

// Sending text messages and keeping the record of what was sent (T_SMS_Send, one row per
// send; T_SMS_SendItem, one row per receiving number).
//
// A send goes in steps, each its own call: PlanSmsSend checks what the user asked for and
// composes the message; the window asks the service for the balance off the user-interface
// thread and CheckSmsBalance judges it; after the user's yes, RecordSmsSend writes the send
// with every number waiting, in batches of at most 100 numbers (bad numbers recorded as
// skipped, never sent); the batches then go to the service on a worker thread
// (care/sms_sender.h), and RecordSmsBatchReply records each reply as it comes. A batch is
// sent under the request id "<SendID>-<Batch>", which the service sends only once, so a
// batch whose reply was lost and that is tried again (UnsentSmsBatches) is not sent twice,
// and a send cut short (the window closed, the program ended) loses nothing: what was not
// recorded as sent is tried again.
//
// Notices that other areas trigger (member-card transactions, points exchanges, care
// records) go through QueueMemberNotice, inside the caller's transaction.
//
// User-interface thread only; the worker thread never touches the database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "care/sms_store.h"
#include "care/sms_text.h"
#include "sync/notices.h"

namespace CCustomerBLL {

// T_SMS_SendItem.Status
inline constexpr int kSmsWaiting = 0;
inline constexpr int kSmsSent = 1;
inline constexpr int kSmsFailed = 2;
inline constexpr int kSmsSkipped = 3;
// T_SMS_Send.Source
inline constexpr const char* kSmsSourceMass = "短信群发";
inline constexpr const char* kSmsSourceTrade = VekSync::kNoticeTrade;
inline constexpr const char* kSmsSourcePoints = VekSync::kNoticePoints;
inline constexpr const char* kSmsSourceReminder = "预约提醒";

// What the user asks to send from the message window.
struct SmsSendInput {
  int kind = CareSms::kKindMarketing;
  std::string templateTitle;  // an approved template ("" none chosen)
  CareSms::Blanks blanks;
  std::string sign;
  std::vector<SmsRecipient> chosen;  // receivers picked from customers and contacts
  std::string typed;                 // numbers typed, separated by "," (or ";", "，", ...)
};

// A send ready to go: the message and the numbers it goes to.
struct SmsPlan {
  int kind = CareSms::kKindMarketing;
  std::string message;
  int size = 0;                      // messages per number
  std::vector<std::string> numbers;  // mobile numbers, each once
  std::vector<std::string> names;    // the receiver of each number ("" when typed)
  std::vector<std::string> bad;      // what is not a mobile number: skipped
  int repeated = 0;                  // numbers given twice (sent once)
  std::string source = kSmsSourceMass;
  std::string refId;  // the record the message is about (an appointment's ID)
  long long Cost() const { return static_cast<long long>(size) * numbers.size(); }
};

// The checks before a send, in the order the user meets them, and the message: no cloud
// account "请先登录/注册云账号，注册即送5条体验短信！"; the signature's refusals (SaveSmsSign); the
// signature and blanks are saved; no template "请选择短信模板，您可以提交自已的模板，审核后即可使
// 用！"; a notification from a marketing template "发通知请选择【通知】短信模板！"; a placeholder
// without its blank "请填写模板中的【空白n】！"; an empty text "短信内容为空！"; no mobile number
// "请输入接收短信的手机号码！"; a marketing send to fewer than 10 numbers "群发广告短信手机号码至少
// 要10个以上运营商才会处理！". Nothing is sent by this call.
bool PlanSmsSend(const SmsSendInput& in, SmsPlan& plan, std::string& msg);

// Judges the service's balance answer (CHttpHelper::GetSMSBalance): "因网络原因，短信发送失败，
// 请检查网络后重试。" when it gave none, "短信余额不足，请及时充值！" at 0,
// "接收短信的号码太多，余额不足请减少号码或先充值！" below the cost. Pure.
bool CheckSmsBalance(const SmsPlan& plan, const std::string& balanceReply, std::string& msg);
// "短信长度为%d个字符，号码%d个，\r\n约消耗%d条短信，是否继续发送？"
std::string SmsSendQuestion(const SmsPlan& plan);

// Records the send with every number waiting (one transaction). sendId: its key.
bool RecordSmsSend(const SmsPlan& plan, std::string& sendId, std::string& msg);

// A batch to send: up to 100 numbers under one request id.
struct SmsBatch {
  std::string sendId;
  int batch = 0;
  std::string requestId;  // "<sendId>-<batch>"
  std::string numbers;    // joined with ","
  int count = 0;
  std::string message;
  int kind = 0;
};
// The batches of the send whose numbers are not yet recorded as sent, in order.
std::vector<SmsBatch> UnsentSmsBatches(const std::string& sendId);

// Records the service's reply to a batch ("0" sent, anything else not sent); when nothing
// of the send is left unsent the send is done, and a reminder's booking is marked reminded.
// A batch already recorded as sent stays so.
bool RecordSmsBatchReply(const std::string& sendId, int batch, const std::string& reply,
                         std::string& msg);

struct SmsSendReport {
  int kind = 0;
  int sent = 0, failed = 0, waiting = 0, skipped = 0;
  std::string lastReply;  // of a failed batch
  // "已发送%d个号码" with ", 跳过%d个：号码不正确" and ", %d个未发送（可重发）" where they apply.
  std::string Text() const;
  int Unsent() const { return failed + waiting; }
};
SmsSendReport ReadSmsSendReport(const std::string& sendId);

// Sends with numbers not yet sent, latest first.
struct SmsOpenSend {
  std::string sendId, createDate, source, message;
  int unsent = 0;
};
std::vector<SmsOpenSend> OpenSmsSends();

// ---- The notices other areas trigger ----
// The notice as the saving area queues it (sync/notices.h, which this area's recorder serves).
using MemberNotice = VekSync::MemberNotice;
// Records a notice inside the caller's transaction; once that commits it is sent on a
// worker thread (kind 1) and the reply recorded, a failure logged ("会员交易短信通知失败！ ..."
// for card transactions) and left for a retry from the message window. False, with nothing
// recorded, when the shop has no cloud account, the text is empty or there is no mobile
// number (logged: "自动发消费短信失败，原因：没有查询到客户电话号码！"). Throws like ExecDML when
// the record cannot be written (the caller's transaction then fails).
bool QueueMemberNotice(const MemberNotice& n);

// Inside the caller's transaction: writes the send and its items; returns its SendID.
// Throws like ExecDML.
std::string InsertSmsSend(const SmsPlan& plan);

}  // namespace CCustomerBLL

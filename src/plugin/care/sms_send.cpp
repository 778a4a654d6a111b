/*
 * Turns a send request from the message window into a recorded plan and then tracks each batch's
 * outcome in the database. PlanSmsSend checks the account, signature, template and receivers and
 * composes the text. CheckSmsBalance and SmsSendQuestion judge the balance and word the
 * confirmation. InsertSmsSend writes one T_SMS_Send row and one T_SMS_SendItem row per number,
 * with batch numbers taken from each number's position. UnsentSmsBatches regroups waiting or
 * failed items for the sender, RecordSmsBatchReply updates them and closes the send when none
 * remain, and ReadSmsSendReport and OpenSmsSends summarise. QueueMemberNotice, registered as the
 * notice recorder during static initialisation, records one-number notices and schedules their
 * send after the caller commits.
 */
#include "care/sms_send.h"

#include <exception>
#include <unordered_set>

#include "care/sms_sender.h"
#include "data/db_read.h"
#include "data/user_action.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Used by CheckSmsBalance when the balance reply is empty or not a number.
constexpr const char* kNetworkFailure = "因网络原因，短信发送失败，请检查网络后重试。";

// Adds the numbers of the receivers and of the typed list to the plan, each once.
void CollectNumbers(const SmsSendInput& in, SmsPlan& plan) {
  // Holds normalised numbers, so two spellings that normalise alike are sent once.
  std::unordered_set<std::string> seen;
  // Sized from the picked receivers only; typed numbers beyond that just make the set grow.
  seen.reserve(in.chosen.size() * 2 + 16);
  // A bad entry keeps its text as given, prefixed by the receiver when one is known: name "王五"
  // with "0571-8888" gives "王五(0571-8888)". A good number and its name are pushed together, so
  // names[i] always belongs to numbers[i].
  auto add = [&](const std::string& typed, const std::string& name) {
    const std::string n = CareSms::NormaliseNumber(typed);
    if (!CareSms::IsMobileNumber(n)) {
      plan.bad.push_back(name.empty() ? typed : name + "(" + typed + ")");
    } else if (!seen.insert(n).second) {
      ++plan.repeated;
    } else {
      plan.numbers.push_back(n);
      plan.names.push_back(name);
    }
  };
  // Picked receivers go first, so a number both picked and typed keeps the receiver's name and its
  // typed copy only raises repeated.
  for (const SmsRecipient& r : in.chosen) add(r.phone, r.name);
  const CareSms::NumberList typed = CareSms::SplitNumbers(in.typed);
  // SplitNumbers has already counted repeats inside the typed text; add() catches repeats across
  // the two lists.
  plan.repeated += typed.repeated;
  for (const std::string& n : typed.valid) add(n, "");
  // Entries SplitNumbers rejected are skipped as typed, without a name.
  for (const std::string& b : typed.bad) plan.bad.push_back(b);
}

// The template's refusals, in the order the user meets them ("" when it may be sent).
std::string TemplateRefusal(const SmsSendInput& in, const std::string& title,
                            const std::string& content) {
  // The checks run in this order and only the first refusal is returned. An empty title also
  // covers an unknown or unapproved template, because PlanSmsSend reads only rows with IsAudit=1.
  if (title.empty()) return "请选择短信模板，您可以提交自已的模板，审核后即可使用！";
  // A notice needs the mark in the title: "【通知】到货" passes, "会员日" is refused.
  if (in.kind == CareSms::kKindNotice && title.find(CareSms::kNoticeMark) == std::string::npos)
    return "发通知请选择【通知】短信模板！";
  const std::vector<int> unfilled = CareSms::UnfilledBlanks(content, in.blanks);
  // Only the first unfilled placeholder is named; a template with 【空白1】 and blank " " gives
  // "请填写模板中的【空白1】！".
  if (!unfilled.empty()) return "请填写模板中的" + CareSms::Placeholder(unfilled.front()) + "！";
  // Content that fills to nothing but whitespace is refused.
  if (CUtil::Trim(CareSms::FillBlanks(content, in.blanks)).empty()) return "短信内容为空！";
  return "";
}

void LogFailedNotice(const std::string& source, const std::string& reply) {
  // Mass sends return without logging. A reply of "-2" is logged as a balance shortage and any
  // other reply as a general failure; trade notices get their own prefix, other sources are named
  // in the line.
  if (source == kSmsSourceMass) return;  // the window shows it
  const std::string reason = reply == "-2" ? "短信余额不足！" : "短信发送失败，请稍后重试！";
  if (source == kSmsSourceTrade)
    CSuperLog::WriteLog("会员交易短信通知失败！ " + reason + " " + reply, 1, true);
  else
    CSuperLog::WriteLog(source + "短信发送失败：" + reason + " " + reply, 1, true);
}

// The mobile number of a customer: its Email (where the mobile is kept), else its telephone.
std::string CustomerMobile(const std::string& custCode) {
  std::string mobile, tel;
  // No customer row yields "", which QueueMemberNotice treats as no phone.
  if (!ReadRowIf("select Email,Tel from T_Customer where CustCode=?", {custCode}, {&mobile, &tel}))
    return "";
  // Email is tried before Tel, and the first value that normalises to a mobile number wins.
  for (const std::string& v : {mobile, tel}) {
    const std::string n = CareSms::NormaliseNumber(v);
    if (CareSms::IsMobileNumber(n)) return n;
  }
  return "";
}

}  // namespace

bool PlanSmsSend(const SmsSendInput& in, SmsPlan& plan, std::string& msg) {
  // Reset first so a refusal never leaves fields from an earlier plan.
  plan = SmsPlan();
  // Any kind other than a notice is treated as marketing.
  plan.kind = in.kind == CareSms::kKindNotice ? CareSms::kKindNotice : CareSms::kKindMarketing;
  if (SmsAccount().empty()) {
    msg = "请先登录/注册云账号，注册即送5条体验短信！";
    return false;
  }
  // The signature and blanks are saved before the template checks, so they persist even when a
  // later check refuses the send.
  if (!SaveSmsSignAndBlanks(in.sign, in.blanks, msg)) return false;
  std::string title, content;
  // An empty title skips the read, leaving title empty so TemplateRefusal refuses; a failing query
  // is logged and becomes a message instead of an exception.
  try {
    if (!in.templateTitle.empty())
      ReadRowIf("select Title,Content from T_SMS_Template where Title=? and IsAudit=1",
                {in.templateTitle}, {&title, &content});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::PlanSmsSend", e);
    msg = "读取短信模板失败！";
    return false;
  }
  // msg is assigned even on success, with "" meaning the send may go ahead.
  msg = TemplateRefusal(in, title, content);
  if (!msg.empty()) return false;
  // E.g. "本店【空白1】会员日，全场八折！" with blank "周六" and sign "好运来" gives "本店周六会员日，全场八折！【好运来】", which
  // counts as 1 message per number.
  plan.message = CareSms::Compose(content, in.blanks, in.sign);
  plan.size = CareSms::MessageSize(plan.message);
  CollectNumbers(in, plan);
  if (plan.numbers.empty()) {
    msg = "请输入接收短信的手机号码！";
    return false;
  }
  // The minimum applies to marketing only; a notice to a single number passes.
  if (plan.kind == CareSms::kKindMarketing &&
      static_cast<int>(plan.numbers.size()) < CareSms::kMinMarketingNumbers) {
    msg = "群发广告短信手机号码至少要10个以上运营商才会处理！";
    return false;
  }
  return true;
}

bool CheckSmsBalance(const SmsPlan& plan, const std::string& balanceReply, std::string& msg) {
  const std::string text = CUtil::Trim(balanceReply);
  // After trimming, only digits and '-' are accepted, so "Error" or an empty reply counts as a
  // network failure.
  if (text.empty() || text.find_first_not_of("0123456789-") != std::string::npos) {
    msg = kNetworkFailure;
    return false;
  }
  const long long balance = CUtil::ToInt(text);
  // A zero or negative balance is refused outright.
  if (balance <= 0) {
    msg = "短信余额不足，请及时充值！";
    return false;
  }
  // Cost is size times numbers: 12 numbers at 1 message each cost 12, so a balance of 11 is
  // refused and 12 passes.
  if (balance < plan.Cost()) {
    msg = "接收短信的号码太多，余额不足请减少号码或先充值！";
    return false;
  }
  return true;
}

std::string SmsSendQuestion(const SmsPlan& plan) {
  return "短信长度为" + std::to_string(CareSms::CharCount(plan.message)) + "个字符，号码" +
         std::to_string(plan.numbers.size()) + "个，\r\n约消耗" + std::to_string(plan.Cost()) +
         "条短信，是否继续发送？";
}

std::string InsertSmsSend(const SmsPlan& plan) {
  // The millisecond timestamp becomes the SendID and the prefix of every batch's request id.
  const std::string sendId = CUtil::GetMiliSecondTime();
  const std::string now = CUtil::GetCurDateTimeString(1);
  // A send without numbers is stored as done (Status 1) at once, since nothing remains to send;
  // Skipped stores the count of bad entries.
  Db().ExecDML(
      "insert into T_SMS_Send(SendID,Kind,Source,RefID,Message,MessageSize,Numbers,Skipped,"
      "UserName,CreateDate,Status) values(?,?,?,?,?,?,?,?,?,?,?)",
      {sendId, plan.kind, plan.source, plan.refId, plan.message, plan.size,
       static_cast<int64_t>(plan.numbers.size()), static_cast<int64_t>(plan.bad.size()),
       CUtil::GetMemoryValue("_CURUSERNAME"), now, plan.numbers.empty() ? 1 : 0});
  const std::string item =
      "insert into T_SMS_SendItem(SendID,Batch,Phone,Name,Status) values(?,?,?,?,?)";
  // Batch comes from position: with 100 per batch, indexes 0–99 go to batch 1 and 100–199 to batch
  // 2, so 250 numbers make batches of 100, 100 and 50.
  for (size_t i = 0; i < plan.numbers.size(); ++i)
    Db().ExecDML(item, {sendId, static_cast<int64_t>(i / CareSms::kNumbersPerBatch + 1),
                        plan.numbers[i], i < plan.names.size() ? plan.names[i] : "", kSmsWaiting});
  // Bad entries get batch 0 and the skipped status; UnsentSmsBatches reads only Batch>0, so they
  // are never sent.
  for (const std::string& b : plan.bad) Db().ExecDML(item, {sendId, 0, b, "", kSmsSkipped});
  return sendId;
}

bool RecordSmsSend(const SmsPlan& plan, std::string& sendId, std::string& msg) {
  // Cleared first and set only when RunUserAction reports success, because a failed action leaves
  // nothing recorded.
  sendId.clear();
  std::string id;
  const bool ok = RunUserAction("CCustomerBLL::RecordSmsSend", "保存短信记录失败！", msg, [&] {
    id = InsertSmsSend(plan);
    return true;
  });
  if (ok) sendId = id;
  return ok;
}

std::vector<SmsBatch> UnsentSmsBatches(const std::string& sendId) {
  std::vector<SmsBatch> out;
  std::string message;
  int kind = 0;
  // An unknown SendID yields no batches.
  if (!ReadRowIf("select Message,Kind from T_SMS_Send where SendID=?", {sendId}, {&message, &kind}))
    return out;
  // Waiting and failed items both go again. Ordering by Batch then ID keeps each batch's rows
  // together, so the loop starts a new SmsBatch whenever the batch number changes, and a retried
  // batch reuses its request id "<SendID>-<Batch>".
  CDbQuery q = Db().ExecQuery(
      "select Batch,Phone from T_SMS_SendItem where SendID=? and Status in (?,?) and Batch>0 "
      "order by Batch,ID",
      {sendId, kSmsWaiting, kSmsFailed});
  for (; !q.eof(); q.nextRow()) {
    const int batch = q.getIntField(0);
    if (out.empty() || out.back().batch != batch)
      out.push_back({sendId, batch, sendId + "-" + std::to_string(batch), "", 0, message, kind});
    SmsBatch& b = out.back();
    // The post-increment puts a comma before every number except the first.
    b.numbers += (b.count++ ? "," : "") + q.getStringField(1);
  }
  return out;
}

bool RecordSmsBatchReply(const std::string& sendId, int batch, const std::string& reply,
                         std::string& msg) {
  std::string source;
  const bool ok = RunUserAction("CCustomerBLL::RecordSmsBatchReply", "保存短信记录失败！", msg, [&] {
    std::string refId;
    // Throwing inside the action makes RunUserAction report failure and write nothing for an
    // unknown send.
    if (!ReadRowIf("select Source,RefID from T_SMS_Send where SendID=?", {sendId},
                   {&source, &refId}))
      throw UserRefusal("no send " + sendId);
    // Only the exact reply "0" counts as sent.
    const bool sent = reply == "0";
    // The status filter leaves items already sent untouched, so a late failure for an earlier sent
    // batch cannot undo it.
    Db().ExecDML(
        "update T_SMS_SendItem set Status=?,Reply=?,SendDate=? where SendID=? and Batch=? and "
        "Status in (?,?)",
        {sent ? kSmsSent : kSmsFailed, reply, CUtil::GetCurDateTimeString(1), sendId, batch,
         kSmsWaiting, kSmsFailed});
    // The send stays open while any item is waiting or failed; skipped items do not keep it open.
    if (ReadInt("select count(1) from T_SMS_SendItem where SendID=? and Status in (?,?)",
                {sendId, kSmsWaiting, kSmsFailed}) > 0)
      return true;
    Db().ExecDML("update T_SMS_Send set Status=1 where SendID=?", {sendId});
    // Once the last batch is sent, a reminder's booking (RefID holds its numeric ID) is set to
    // status 1 in the same transaction.
    if (source == kSmsSourceReminder && !refId.empty())
      Db().ExecDML("Update T_CustAppointment set Status=? where ID = ?", {1, CUtil::ToInt(refId)});
    return true;
  });
  // Failures are logged only after the record is saved, outside the transaction.
  if (ok && reply != "0") LogFailedNotice(source, reply);
  return ok;
}

std::string SmsSendReport::Text() const {
  // E.g. sent 150, failed 100, skipped 0 gives "已发送150个号码，100个未发送（可重发）".
  std::string text = "已发送" + std::to_string(sent) + "个号码";
  if (skipped) text += "，跳过" + std::to_string(skipped) + "个：号码不正确";
  if (Unsent()) text += "，" + std::to_string(Unsent()) + "个未发送（可重发）";
  return text;
}

SmsSendReport ReadSmsSendReport(const std::string& sendId) {
  SmsSendReport r;
  r.kind = static_cast<int>(ReadInt("select Kind from T_SMS_Send where SendID=?", {sendId}));
  CDbQuery q = Db().ExecQuery(
      "select Status,count(1) from T_SMS_SendItem where SendID=? group by Status", {sendId});
  for (; !q.eof(); q.nextRow()) {
    const int n = q.getIntField(1);
    // Anything that is not sent, failed or skipped, the waiting status included, counts as
    // waiting.
    switch (q.getIntField(0)) {
      case kSmsSent: r.sent = n; break;
      case kSmsFailed: r.failed = n; break;
      case kSmsSkipped: r.skipped = n; break;
      default: r.waiting += n; break;
    }
  }
  // The reply of the most recently inserted failed item, e.g. "-2" after a balance refusal.
  r.lastReply = ReadText(
      "select Reply from T_SMS_SendItem where SendID=? and Status=? order by ID desc limit 1",
      {sendId, kSmsFailed});
  return r;
}

std::vector<SmsOpenSend> OpenSmsSends() {
  std::vector<SmsOpenSend> out;
  // The subquery counts each open send's waiting and failed items; only the 50 latest open sends
  // are listed.
  CDbQuery q = Db().ExecQuery(
      "select s.SendID,s.CreateDate,s.Source,s.Message,(select count(1) from T_SMS_SendItem i "
      "where i.SendID=s.SendID and i.Status in (?,?)) from T_SMS_Send s where s.Status=0 order "
      "by s.ID desc limit 50",
      {kSmsWaiting, kSmsFailed});
  for (; !q.eof(); q.nextRow())
    out.push_back({q.getStringField(0), q.getStringField(1), q.getStringField(2),
                   q.getStringField(3), q.getIntField(4)});
  return out;
}

namespace {
// Every notice another area queues is recorded and sent here.
const bool kRecorderSet = VekSync::SetNoticeRecorder(&QueueMemberNotice);
}  // namespace

bool QueueMemberNotice(const MemberNotice& n) {
  // Without an account or text, nothing is written and false is returned.
  if (SmsAccount().empty() || CUtil::Trim(n.text).empty()) return false;
  std::string phone = CareSms::NormaliseNumber(n.phone);
  // A given phone that is not a mobile number falls back to the customer's stored mobile, if a
  // customer code was given.
  if (!CareSms::IsMobileNumber(phone)) phone = n.custCode.empty() ? "" : CustomerMobile(n.custCode);
  if (phone.empty()) {
    CSuperLog::WriteLog("自动发消费短信失败，原因：没有查询到客户电话号码！", 1, true);
    return false;
  }
  SmsPlan plan;
  plan.kind = CareSms::kKindNotice;
  plan.message = n.text;
  plan.size = CareSms::MessageSize(n.text);
  plan.numbers = {phone};
  // One empty name keeps names aligned with the single number.
  plan.names = {""};
  plan.source = n.source.empty() ? kSmsSourceTrade : n.source;
  plan.refId = n.refId;
  // Written inside the caller's transaction; an ExecDML exception propagates and fails that
  // transaction.
  const std::string sendId = InsertSmsSend(plan);
  // Deferred to the commit, so a rolled-back caller leaves nothing recorded and nothing sent.
  Db().AfterCommit([sendId] { CareSms::SendInBackground(sendId); });
  return true;
}

}  // namespace CCustomerBLL

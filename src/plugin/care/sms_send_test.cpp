// Sending text messages through the suite server over a real socket: the checks before a
// send, batches, failures and retries, cancel and interruption, templates, the signature,
// the receivers, and the notices other areas queue.
#include "care/sms_send.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "care/care_test_support.h"
#include "care/sms_sender.h"
#include "care/sms_store.h"

// One application object for the whole test process, created on first use and never deleted; argc
// and argv are static because Qt requires them to stay valid for the application's lifetime.
QCoreApplication& CareTestApp() {
  static int argc = 1;
  static char name[] = "care_sms_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

namespace {

using namespace CCustomerBLL;
using Fault = vek::SuiteServer::Fault;

// Each test starts with two approved templates: a marketing one with blank 1, and one whose title
// carries the notice mark.
class SmsSendTest : public CareTest {
 protected:
  void SetUp() override {
    CareTest::SetUp();
    AddTemplate("会员日", "本店【空白1】会员日，全场八折！");
    AddTemplate("【通知】到货", "您订的货已到，请来取。");
  }
  // Builds a request that passes every check: blank 1 is filled, the signature is Chinese, and the
  // kind picks the template that suits it.
  SmsSendInput Input(const std::string& numbers, int kind = CareSms::kKindMarketing) {
    SmsSendInput in;
    in.kind = kind;
    in.templateTitle = kind == CareSms::kKindNotice ? "【通知】到货" : "会员日";
    in.blanks = {"周六", "", "", "", ""};
    in.sign = "好运来";
    in.typed = numbers;
    return in;
  }
  // Plans and records a send; its SendID.
  std::string Record(const SmsSendInput& in) {
    // Both steps are expected to succeed; their message is printed when one refuses.
    SmsPlan plan;
    std::string msg, sendId;
    EXPECT_TRUE(PlanSmsSend(in, plan, msg)) << msg;
    EXPECT_TRUE(RecordSmsSend(plan, sendId, msg)) << msg;
    return sendId;
  }
  // Sends what the send has unsent and waits for the replies to be recorded.
  void SendUnsent(const std::string& sendId) {
    // The runner gets only the unsent batches, and polling until it stops means every reply is
    // recorded before the next assertion.
    CSmsBatchRunner runner;
    ASSERT_TRUE(runner.Start("shop", UnsentSmsBatches(sendId)));
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }));
  }
  // How many times each number reached the service.
  std::map<std::string, int> Delivered() {
    // Splits each request's comma list, so a number the server received twice counts 2.
    std::map<std::string, int> count;
    for (const auto& m : server_.SentMessages()) {
      std::vector<std::string> numbers;
      CUtil::splitString(m.numbers, ',', numbers);
      for (const auto& n : numbers) ++count[n];
    }
    return count;
  }
  // True only for exactly n distinct numbers, each received once.
  static bool EachOnce(const std::map<std::string, int>& delivered, size_t n) {
    if (delivered.size() != n) return false;
    for (const auto& [number, times] : delivered)
      if (times != 1) return false;
    return true;
  }
};

TEST_F(SmsSendTest, RefusalsComeBeforeAnythingIsSent) {
  // Each case changes one field of an otherwise valid request and expects the refusal that field
  // triggers.
  struct {
    std::function<void(SmsSendInput&)> change;
    std::string msg;
  } cases[] = {
      {[](SmsSendInput& in) { in.sign = ""; }, "请填短信签名，可以填您的公司名电话等！"},
      {[](SmsSendInput& in) { in.sign = "好运来88"; }, "签名不能包含电话号码或字母，必须是中文！"},
      {[](SmsSendInput& in) { in.templateTitle = ""; },
       "请选择短信模板，您可以提交自已的模板，审核后即可使用！"},
      {[](SmsSendInput& in) { in.kind = CareSms::kKindNotice; }, "发通知请选择【通知】短信模板！"},
      {[](SmsSendInput& in) { in.blanks[0] = " "; }, "请填写模板中的【空白1】！"},
      {[](SmsSendInput& in) { in.typed = "12345,0571-8888888"; }, "请输入接收短信的手机号码！"},
      {[&](SmsSendInput& in) { in.typed = Numbers(9); },
       "群发广告短信手机号码至少要10个以上运营商才会处理！"},
  };
  for (auto& c : cases) {
    // A fresh request of 20 numbers for every case, so only the changed field can fail.
    SmsSendInput in = Input(Numbers(20));
    c.change(in);
    SmsPlan plan;
    std::string msg;
    EXPECT_FALSE(PlanSmsSend(in, plan, msg)) << c.msg;
    EXPECT_EQ(msg, c.msg);
  }
  // A notification to one number is allowed.
  SmsPlan plan;
  std::string msg;
  // A notice may go to one number; the signature is appended in 【】.
  EXPECT_TRUE(PlanSmsSend(Input("13800000001", CareSms::kKindNotice), plan, msg)) << msg;
  EXPECT_EQ(plan.message, "您订的货已到，请来取。【好运来】");
  // Without a cloud account nothing is planned.
  SetRuntime("APPACCOUNT", "");
  Exec("delete from T_CloudUser");
  EXPECT_FALSE(PlanSmsSend(Input(Numbers(20)), plan, msg));
  EXPECT_EQ(msg, "请先登录/注册云账号，注册即送5条体验短信！");
  EXPECT_TRUE(server_.SentMessages().empty());
  EXPECT_EQ(Int("select count(1) from T_SMS_Send"), 0);
}

TEST_F(SmsSendTest, BalanceAndQuestion) {
  SmsPlan plan;
  std::string msg;
  // 12 good numbers plus "bad": size 1, cost 12, and "bad" is the only skipped entry.
  ASSERT_TRUE(PlanSmsSend(Input(Numbers(12) + ",bad"), plan, msg)) << msg;
  EXPECT_EQ(plan.size, 1);
  EXPECT_EQ(plan.Cost(), 12);
  EXPECT_EQ(plan.bad, std::vector<std::string>{"bad"});
  EXPECT_EQ(SmsSendQuestion(plan), "短信长度为18个字符，号码12个，\r\n约消耗12条短信，是否继续发送？");
  struct {
    const char* reply;
    bool ok;
    const char* msg;
  } cases[] = {{"Error", false, "因网络原因，短信发送失败，请检查网络后重试。"},
               {"0", false, "短信余额不足，请及时充值！"},
               {"11", false, "接收短信的号码太多，余额不足请减少号码或先充值！"},
               {"12", true, ""}};
  for (const auto& c : cases) {
    msg.clear();
    EXPECT_EQ(CheckSmsBalance(plan, c.reply, msg), c.ok) << c.reply;
    EXPECT_EQ(msg, c.msg);
  }
  // The test server's starting balance.
  EXPECT_EQ(CHttpHelper::GetSMSBalance("shop"), "1000");
}

TEST_F(SmsSendTest, SendsInBatchesOfAHundredAndReportsBadNumbers) {
  // 250 good numbers and 2 bad ones: three batches of 100, 100 and 50, with the bad entries
  // skipped.
  const std::string sendId = Record(Input(Numbers(250) + ",12345,0571-888"));
  const auto batches = UnsentSmsBatches(sendId);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].count, 100);
  EXPECT_EQ(batches[2].count, 50);
  EXPECT_EQ(batches[1].requestId, sendId + "-2");
  SendUnsent(sendId);
  // One request per batch, each carrying the full composed text.
  ASSERT_EQ(server_.SentMessages().size(), 3u);
  for (const auto& m : server_.SentMessages()) {
    EXPECT_EQ(m.kind, CareSms::kKindMarketing);
    EXPECT_EQ(m.message, "本店周六会员日，全场八折！【好运来】");
  }
  EXPECT_TRUE(EachOnce(Delivered(), 250));
  const SmsSendReport r = ReadSmsSendReport(sendId);
  EXPECT_EQ(r.Text(), "已发送250个号码，跳过2个：号码不正确");
  // With every number sent the send is closed and no longer listed as open.
  EXPECT_EQ(Int("select Status from T_SMS_Send where SendID=?", {sendId}), 1);
  EXPECT_TRUE(UnsentSmsBatches(sendId).empty());
  EXPECT_TRUE(OpenSmsSends().empty());
}

// A batch the service refuses (no balance left) stays unsent; a retry sends only it.
TEST_F(SmsSendTest, RetrySendsOnlyWhatWasNotSent) {
  // With a balance of 150 the expectations are 150 sent and one batch of 100 refused with "-2",
  // which keeps the send open.
  server_.SetSmsBalance(150);
  const std::string sendId = Record(Input(Numbers(250)));
  SendUnsent(sendId);
  SmsSendReport r = ReadSmsSendReport(sendId);
  EXPECT_EQ(r.sent, 150);
  EXPECT_EQ(r.failed, 100);
  EXPECT_EQ(r.lastReply, "-2");
  EXPECT_EQ(r.Text(), "已发送150个号码，100个未发送（可重发）");
  ASSERT_EQ(OpenSmsSends().size(), 1u);
  EXPECT_EQ(OpenSmsSends()[0].unsent, 100);
  // After topping up, only the refused batch is left and the retry sends it alone.
  server_.SetSmsBalance(1000);
  ASSERT_EQ(UnsentSmsBatches(sendId).size(), 1u);
  SendUnsent(sendId);
  EXPECT_TRUE(EachOnce(Delivered(), 250));
  EXPECT_EQ(ReadSmsSendReport(sendId).sent, 250);
}

// An error, a time-out or garbage leaves the numbers unsent, whether the service sent them
// before its reply went wrong or not; a retry then delivers each number exactly once.
TEST_F(SmsSendTest, ServiceFailuresLeaveNumbersUnsentAndRetryDeliversEachOnce) {
  struct {
    Fault fault;
    bool before;
  } cases[] = {{Fault::kError, true},    {Fault::kNotJson, true}, {Fault::kHttp500, true},
               {Fault::kHang, true},     {Fault::kError, false},  {Fault::kNotJson, false},
               {Fault::kShort, false},   {Fault::kHttp500, false}, {Fault::kHang, false}};
  // Each case uses a fresh range of numbers so counts from earlier cases cannot collide.
  long long first = 13000000000LL;
  for (const auto& c : cases) {
    // Labels the case as fault*10+before.
    SCOPED_TRACE(static_cast<int>(c.fault) * 10 + c.before);
    server_.ClearRequests();
    const size_t before = server_.SentMessages().size();
    const std::string sendId = Record(Input(Numbers(20, first)));
    first += 1000;
    server_.SetSmsFaultBeforeWork(c.before);
    server_.SetFault(c.fault, 1);
    SendUnsent(sendId);
    // Frees a hung request so it cannot block the next step.
    server_.ReleaseHang();
    EXPECT_EQ(ReadSmsSendReport(sendId).Unsent(), 20);
    // When the fault came after the work the server holds the message, yet all 20 items stay
    // unsent.
    EXPECT_EQ(server_.SentMessages().size(), before + (c.before ? 0 : 1));
    SendUnsent(sendId);
    EXPECT_EQ(ReadSmsSendReport(sendId).sent, 20);
    // The retry reuses the request id, so the server never holds a second copy.
    EXPECT_EQ(server_.SentMessages().size(), before + 1);  // never twice
  }
}

TEST_F(SmsSendTest, CancelStopsAfterTheBatchOnTheWireAndTheRestFollowsLater) {
  // 1000 numbers make ten batches; cancelling at once lets at most the batch on the wire be
  // recorded.
  const std::string sendId = Record(Input(Numbers(1000)));
  {
    CSmsBatchRunner runner;
    int progressCalls = 0;
    runner.onProgress = [&](int, int) { ++progressCalls; };
    ASSERT_TRUE(runner.Start("shop", UnsentSmsBatches(sendId)));
    runner.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }));
    EXPECT_TRUE(runner.Cancelled());
    EXPECT_LE(runner.Recorded(), 100);
  }
  const SmsSendReport r = ReadSmsSendReport(sendId);
  // Every number ends up either sent or unsent, none lost.
  EXPECT_EQ(r.sent + r.Unsent(), 1000);
  EXPECT_GE(r.Unsent(), 900);
  SendUnsent(sendId);
  EXPECT_TRUE(EachOnce(Delivered(), 1000));
}

// The window closes (the runner goes) while a batch is on the wire: its reply is still
// recorded. A batch sent before a crash but never recorded goes again under its request id
// and the service does not send it twice.
TEST_F(SmsSendTest, InterruptedSendLosesNothingAndSendsNothingTwice) {
  const std::string sendId = Record(Input(Numbers(300)));
  {
    // Destroying a running runner waits for the batch on the wire and records its reply.
    auto runner = std::make_unique<CSmsBatchRunner>();
    ASSERT_TRUE(runner->Start("shop", UnsentSmsBatches(sendId)));
    runner.reset();  // closing: waits for the batch on the wire, records every reply
  }
  const SmsSendReport afterClose = ReadSmsSendReport(sendId);
  // What was recorded as sent matches what the server received.
  EXPECT_EQ(static_cast<size_t>(afterClose.sent), Delivered().size());
  // The next batch went out, then the program ended before its reply was recorded.
  const auto left = UnsentSmsBatches(sendId);
  ASSERT_FALSE(left.empty());
  // Simulates a crash: the first unsent batch reaches the server under its request id but its
  // reply is never recorded; the retry sends it again under that id and each number still arrives
  // once.
  EXPECT_EQ(CHttpHelper::SendSMS("shop", left[0].numbers, left[0].message, left[0].kind,
                                 left[0].requestId),
            "0");
  SendUnsent(sendId);
  EXPECT_TRUE(EachOnce(Delivered(), 300));
  EXPECT_EQ(ReadSmsSendReport(sendId).sent, 300);
}

TEST_F(SmsSendTest, TemplatesAreSubmittedAndBecomeUsableWhenApproved) {
  std::string msg;
  struct {
    const char* title;
    const char* content;
    const char* msg;
  } refusals[] = {{"", "x", "短信模板标题必填！"},
                  {"新品", " ", "短信模板内容必填！"},
                  {"会员日", "x", "此短信模板已存在，请另取一个标题！"}};
  // Missing title, blank content and a duplicate title are refused before any submission.
  for (const auto& c : refusals) {
    EXPECT_FALSE(CheckNewSmsTemplate(c.title, c.content, msg));
    EXPECT_EQ(msg, c.msg);
  }
  ASSERT_TRUE(CheckNewSmsTemplate("新品", "新品【空白1】到店", msg));
  const std::string order = CHttpHelper::SubmitSMSTemplate("shop", "新品", "新品【空白1】到店");
  ASSERT_TRUE(StoreSubmittedTemplate("新品", "新品【空白1】到店", order, msg));
  EXPECT_EQ(msg, "您的模板已成功提交，审核通过后会自动出现在选择模板列表中！");
  // A submitted template stays pending and unusable until the server reports state "1".
  EXPECT_EQ(GetPendingTemplateNos(), std::vector<std::string>{order});
  EXPECT_EQ(GetSmsTemplates(false).size(), 2u);  // not usable yet
  // ApplyTemplateApprovals returns how many pending templates became approved, and -1 for an
  // unreadable reply.
  EXPECT_EQ(ApplyTemplateApprovals(CHttpHelper::QuerySMSTemplates("shop", order)), 0);
  server_.SetSmsTemplateState(order, "1");
  EXPECT_EQ(ApplyTemplateApprovals(CHttpHelper::QuerySMSTemplates("shop", order)), 1);
  EXPECT_TRUE(GetPendingTemplateNos().empty());
  EXPECT_EQ(GetSmsTemplates(false).size(), 3u);
  EXPECT_EQ(GetSmsTemplates(true).size(), 1u);
  EXPECT_EQ(ApplyTemplateApprovals("Error"), -1);

  // A failed submission ("Error") and an empty order number get different messages.
  EXPECT_FALSE(StoreSubmittedTemplate("甲", "乙", "Error", msg));
  EXPECT_EQ(msg, "服务器异常，模板提交失败，请稍候重试！");
  EXPECT_FALSE(StoreSubmittedTemplate("甲", "乙", "", msg));
  EXPECT_EQ(msg, "服务器错误，无法生成本次申请单号，请稍候重试！");
  EXPECT_FALSE(DeleteSmsTemplate("", msg));
  EXPECT_EQ(msg, "请选择要删除的短信模板！");
  ASSERT_TRUE(DeleteSmsTemplate("新品", msg));
  EXPECT_EQ(GetSmsTemplates(false).size(), 2u);
}

TEST_F(SmsSendTest, SignatureIsSavedAndMirroredAndOfferedFromTheCloudCompany) {
  // Before anything is saved, the signature comes from the cloud user's company.
  EXPECT_EQ(GetSmsSign(), "好运来");  // the cloud user's company
  std::string msg;
  ASSERT_TRUE(SaveSmsSign("张记小吃", msg));
  EXPECT_EQ(msg, "保存签名成功！");
  EXPECT_EQ(GetSmsSign(), "张记小吃");
  // Saving also mirrors the signature into the client INI file.
  EXPECT_EQ(CUtil::GetVekClientINIVal("SYSCONFIG", "SMSSIGN", ""), "张记小吃");
  ASSERT_TRUE(SaveSmsSign("好运来", msg));
  // Saving a second time keeps a single settings row.
  EXPECT_EQ(Int("select count(1) from S_SysSetting where SetType='SMSSign'"), 1);
  ASSERT_TRUE(SaveSmsBlanks({"一", "二", "", "", "五"}, msg));
  EXPECT_EQ(GetSmsBlanks()[4], "五");
}

TEST_F(SmsSendTest, ReceiversByCategoryBirthMonthOwedAndGroup) {
  Exec("insert into T_VipLevelSet(LevelName,LevelType) values('金卡会员',1),('普通会员',1)");
  struct {
    const char* code;
    const char* name;
    const char* mobile;
    const char* tel;
    const char* level;
    const char* birth;
    double owed;
  } people[] = {{"C1", "张三", "13800000001", "", "金卡会员", "1990-03-12", 0},
                {"C2", "李四", "", "13800000002", "金卡会员", "1985-07-01", 200},
                {"C3", "王五", "", "0571-8888", "普通会员", "1979-03-30", 50}};
  // 李四 has a mobile only in Tel and 王五 only a landline, covering the phone fallback.
  for (const auto& p : people)
    Exec("insert into T_Customer(CustCode,CustName,Email,Tel,VipTypeName,BirthDay,CurAmount) "
         "values(?,?,?,?,?,?,?)",
         {p.code, p.name, p.mobile, p.tel, p.level, p.birth, p.owed});
  auto names = [](const std::vector<SmsRecipient>& rs) {
    std::string out;
    for (const auto& r : rs) out += r.name + ":" + r.phone + " ";
    return out;
  };
  EXPECT_EQ(names(FindSmsRecipients({.category = "金卡会员"})),
            "张三:13800000001 李四:13800000002 ");
  // The finder does not filter out landlines; numbers are checked only when a send is planned.
  EXPECT_EQ(names(FindSmsRecipients({.birthMonth = 3})), "张三:13800000001 王五:0571-8888 ");
  EXPECT_EQ(names(FindSmsRecipients({.minOwed = 100})), "李四:13800000002 ");
  Exec("insert into T_Contact(ID,CompanyCode,CompanyName,ContactName,ContactPhone,ContactBirth,"
       "IsChecked) values(1,'C1','张三','张太太','13700000001','1991-03-02',1),"
       "(2,'C3','王五','王小二','13700000002','',0)");
  Exec("insert into T_ContactGroup(BaseTypeName,ContactID) values('VIP',1),('同学',2)");
  // Contacts are found through their group or the level of the customer they belong to; checked
  // contacts are listed with an empty name.
  EXPECT_EQ(names(FindSmsRecipients({.source = SmsRecipientFilter::kContacts, .group = "同学"})),
            "王小二:13700000002 ");
  EXPECT_EQ(names(FindSmsRecipients(
                {.source = SmsRecipientFilter::kContacts, .category = "金卡会员"})),
            "张太太:13700000001 ");
  EXPECT_EQ(names(FindSmsRecipients({.source = SmsRecipientFilter::kCheckedContacts})),
            ":13700000001 ");
  // The categories list "普通客户" first, then the level names in insertion order.
  EXPECT_EQ(GetSmsCategories(), (std::vector<std::string>{"普通客户", "金卡会员", "普通会员"}));
  EXPECT_EQ(GetSmsContactGroups(), (std::vector<std::string>{"VIP", "同学"}));
}

// The one entry for notices: recorded with the caller's data, sent once it commits, nothing
// when the caller rolls back.
TEST_F(SmsSendTest, MemberNoticesAreSentAfterTheCallersCommit) {
  AddCustomer("C1", "张三");
  Exec("update T_Customer set Email='13800000001' where CustCode='C1'");
  {
    // Without Commit the transaction rolls back at the end of the scope, and the notice record
    // goes with it.
    DbTransaction tx(*db_);
    ASSERT_TRUE(QueueMemberNotice({.custCode = "C1", .text = "尊敬的张三您好【好运来】",
                                   .source = kSmsSourceTrade, .refId = "OPT1"}));
  }  // rolled back
  EXPECT_EQ(Int("select count(1) from T_SMS_Send"), 0);
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(QueueMemberNotice({.custCode = "C1", .text = "尊敬的张三您好【好运来】",
                                   .source = kSmsSourceTrade, .refId = "OPT1"}));
    tx.Commit();
  }
  // The worker closes the send once the reply is recorded; FinishBackgroundSends then waits for
  // the background sends.
  ASSERT_TRUE(WaitUntil([&] { return Int("select Status from T_SMS_Send") == 1; }));
  CareSms::FinishBackgroundSends();
  EXPECT_EQ(server_.SentMessages().size(), 1u);
  EXPECT_EQ(server_.SentMessages()[0].kind, CareSms::kKindNotice);
  EXPECT_EQ(server_.SentMessages()[0].numbers, "13800000001");

  // A failure is logged and left for a retry.
  server_.SetSmsBalance(0);
  ASSERT_TRUE(QueueMemberNotice({.phone = "13800000009", .text = "x", .source = kSmsSourceTrade}));
  EXPECT_EQ(CareSms::FinishBackgroundSends(), 1);
  EXPECT_EQ(LogCount("会员交易短信通知失败！ 短信余额不足！"), 1);
  EXPECT_EQ(OpenSmsSends().size(), 1u);

  // An unknown customer without a phone is refused and logged.
  EXPECT_FALSE(QueueMemberNotice({.custCode = "NOPE", .text = "x"}));
  EXPECT_EQ(LogCount("自动发消费短信失败，原因：没有查询到客户电话号码！"), 1);
  SetRuntime("APPACCOUNT", "");
  Exec("delete from T_CloudUser");
  EXPECT_FALSE(QueueMemberNotice({.phone = "13800000001", .text = "x"}));
}

TEST_F(SmsSendTest, EveryWriterLeavesNothingWhenAStatementFails) {
  AddCustomer("C1", "张三");
  Exec("update T_Customer set Email='13800000001' where CustCode='C1'");
  // Resets the clock before each attempt so every retry of a writer produces the same times and
  // SendID.
  auto fixClock = [] { VekClock::SetFixed("2024-03-05 10:15:00"); };
  SmsPlan plan;
  std::string msg;
  // 120 numbers make two batches, so replies can be recorded for batches 1 and 2.
  ASSERT_TRUE(PlanSmsSend(Input(Numbers(120) + ",bad"), plan, msg)) << msg;
  SweepFaults(*db_, {.action = [&] { std::string id; return RecordSmsSend(plan, id, msg); },
                     .reset = fixClock,
                     .everyFaultFails = true});
  const std::string sendId = Str("select SendID from T_SMS_Send");
  // Batch 1 is recorded as sent and batch 2 as refused, covering both reply paths and the failure
  // log.
  SweepFaults(*db_, {.action = [&] { return RecordSmsBatchReply(sendId, 1, "0", msg); },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action = [&] { return RecordSmsBatchReply(sendId, 2, "-2", msg); },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action = [&] { return SaveSmsSignAndBlanks("张记", {"a"}, msg); },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action = [&] { return StoreSubmittedTemplate("新", "内容", "MB1", msg); },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action = [&] { return ApplyTemplateApprovals(
                                                R"([{"orderNumb":"MB1","status":"1"}])") == 1; },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action = [&] { return DeleteSmsTemplate("会员日", msg); },
                     .everyFaultFails = true});
  // QueueMemberNotice writes inside its caller's transaction, so it is swept without owning one.
  SweepFaults(*db_, {.action = [&] { return QueueMemberNotice({.custCode = "C1", .text = "x"}); },
                     .ownsTransaction = false,
                     .reset = fixClock,
                     .everyFaultFails = true});
}

}  // namespace

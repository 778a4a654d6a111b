// The message window ("FKFFDX01") through the scripted interaction, sending over a real
// socket to the suite server: composing, choosing receivers, the send on its worker thread
// with progress and cancel, failures and the resend, closing mid-send, templates.
#include <QDialog>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <map>

#include "care/care_windows_test_support.h"
#include "care/cust_care_center_sms_dlg.h"
#include "care/sms_send.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "care_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

using Fault = vek::SuiteServer::Fault;

class SmsWindow : public CareWindowTest {
 protected:
  void SetUp() override {
    CareWindowTest::SetUp();
    db_->ExecDML("insert into T_VipLevelSet(LevelName,LevelType) values('金卡会员',1)");
    for (int i = 0; i < 12; ++i)
      AddCustomer("G" + std::to_string(i), "金卡客户" + std::to_string(i), "",
                  std::to_string(13800000100LL + i));
    AddCustomer("G99", "没手机的", "0571-8888");
    db_->ExecDML("update T_Customer set VipTypeName='金卡会员' where CustCode like 'G%'");
    db_->ExecDML("insert into T_SMS_Template(Title,Content,IsAudit) values('会员日',"
                 "'本店【空白1】会员日，全场八折！',1),('【通知】到货','您订的货已到。',1),"
                 "('待审','还没通过',0)");
  }
  CCustCareCenterSMSDlg* OpenReady() {
    auto* dlg = Open<CCustCareCenterSMSDlg>("FKFFDX01");
    EXPECT_NE(dlg, nullptr);
    WaitUntil([&] { return !dlg->Busy(); });  // the balance at opening
    return dlg;
  }
  // The marketing template with its blank and the gold members as receivers.
  void Compose(CCustCareCenterSMSDlg* dlg) {
    dlg->Templates()->SetSelItemByVal("会员日");
    dlg->Blank(1)->SetWindowTextW("周六");
    dlg->Category()->SetSelItemByVal("金卡会员");
    EXPECT_EQ(dlg->AddReceivers(), 13);
  }
  std::map<std::string, int> Delivered() {
    std::map<std::string, int> count;
    for (const auto& m : server_.SentMessages()) {
      std::vector<std::string> numbers;
      CUtil::splitString(m.numbers, ',', numbers);
      for (const auto& n : numbers) ++count[n];
    }
    return count;
  }
  bool EachOnce(size_t n) {
    const auto d = Delivered();
    if (d.size() != n) return false;
    for (const auto& [number, times] : d)
      if (times != 1) return false;
    return true;
  }
};

TEST_F(SmsWindow, ComposesFromAnApprovedTemplateWithItsBlankAndSignature) {
  CCustCareCenterSMSDlg* dlg = OpenReady();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Templates()->GetCount(), 2);  // approved only
  EXPECT_EQ(dlg->SignEdit()->GetWindowTextW(), "好运来");
  EXPECT_EQ(dlg->Balance()->GetWindowTextW(), "短信余额：1000　短信条数：0");
  dlg->Templates()->SetSelItemByVal("会员日");
  dlg->Blank(1)->SetWindowTextW("周六");
  EXPECT_EQ(dlg->Preview()->toPlainText().toStdString(), "本店周六会员日，全场八折！【好运来】");
  EXPECT_EQ(dlg->SizeLabel()->GetWindowTextW(), "（字数18，约1条）");
  dlg->NoticeKind()->click();
  EXPECT_EQ(dlg->Templates()->GetCount(), 1);
  // Numbers delivered by the host (the customer list's "发短信").
  dlg->OnCommand(101, "13800000001,13800000002");
  EXPECT_EQ(dlg->NumbersEdit()->toPlainText().toStdString(), "13800000001,13800000002");
}

// The journey: a category of customers, the question, the send on its worker thread, the
// report with the number that is no mobile number.
TEST_F(SmsWindow, SendsToACategoryAndReports) {
  CCustCareCenterSMSDlg* dlg = OpenReady();
  Compose(dlg);
  ui_.Clear();
  ui_.AnswerNext(1);
  ASSERT_TRUE(dlg->Send());
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  ASSERT_FALSE(ui_.Texts("box").empty());
  EXPECT_EQ(ui_.Texts("box")[0], "短信长度为18个字符，号码12个，\r\n约消耗12条短信，是否继续发送？");
  EXPECT_EQ(dlg->Report()->GetWindowTextW(),
            "短信已发送！预计３０分钟后送达。已发送12个号码，跳过1个：号码不正确");
  EXPECT_TRUE(ui_.Saw("短信已发送！预计３０分钟后送达。"));
  EXPECT_TRUE(EachOnce(12));
  EXPECT_EQ(server_.SentMessages()[0].kind, CareSms::kKindMarketing);
  EXPECT_FALSE(dlg->Progress()->isVisible());
  Shot(*dlg, "sms_window_sent.png");
}

TEST_F(SmsWindow, RefusalsAtTheFieldSendNothing) {
  CCustCareCenterSMSDlg* dlg = OpenReady();
  Compose(dlg);
  dlg->Blank(1)->SetWindowTextW("");
  EXPECT_FALSE(dlg->Send());
  EXPECT_EQ(ui_.LastText(), "请填写模板中的【空白1】！");
  dlg->Blank(1)->SetWindowTextW("周六");
  dlg->SignEdit()->SetWindowTextW("HYL");
  EXPECT_FALSE(dlg->Send());
  EXPECT_EQ(ui_.LastText(), "签名不能包含电话号码或字母，必须是中文！");
  dlg->SignEdit()->SetWindowTextW("好运来");
  server_.SetSmsBalance(5);
  ASSERT_TRUE(dlg->Send());  // the balance is asked first
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  EXPECT_EQ(ui_.LastText(), "接收短信的号码太多，余额不足请减少号码或先充值！");
  EXPECT_TRUE(server_.SentMessages().empty());
  EXPECT_EQ(Int("select count(1) from T_SMS_Send"), 0);
}

TEST_F(SmsWindow, AFailedSendIsResentWithoutSendingTwice) {
  CCustCareCenterSMSDlg* dlg = OpenReady();
  Compose(dlg);
  server_.SetSmsFaultPath("/sms/send");
  server_.SetFault(Fault::kNotJson, 1);  // sent, but the reply is garbage
  ui_.AnswerNext(1);
  ASSERT_TRUE(dlg->Send());
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  EXPECT_EQ(dlg->Report()->GetWindowTextW(),
            "因网络原因，短信发送失败，请检查网络后重试。已发送0个号码，跳过1个：号码不正确，"
            "12个未发送（可重发）");
  ASSERT_TRUE(dlg->ResendUnsent());
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  EXPECT_EQ(dlg->Report()->GetWindowTextW(),
            "短信已发送！预计３０分钟后送达。已发送12个号码，跳过1个：号码不正确");
  EXPECT_TRUE(EachOnce(12));
  EXPECT_FALSE(dlg->ResendUnsent());
  EXPECT_EQ(ui_.LastText(), "没有未发送的短信。");
}

// While a batch hangs the window keeps handling events and offers the cancel; the cancel
// stops after the batch on the wire and the resend delivers the rest once.
TEST_F(SmsWindow, StaysResponsiveAndCancels) {
  CCustCareCenterSMSDlg* dlg = OpenReady();
  Compose(dlg);
  dlg->NumbersEdit()->setPlainText(QString::fromStdString([] {
    std::string s;
    for (int i = 0; i < 288; ++i) s += (i ? "," : "") + std::to_string(13900000000LL + i);
    return s;
  }()));
  server_.SetSmsFaultPath("/sms/send");
  server_.SetSmsFaultBeforeWork(true);
  server_.SetFault(Fault::kHang, 1);
  ui_.AnswerNext(1);
  ASSERT_TRUE(dlg->Send());
  ASSERT_TRUE(WaitUntil([&] { return dlg->Sending(); }));
  EXPECT_TRUE(dlg->CancelButton()->isEnabled());
  EXPECT_FALSE(dlg->Progress()->isHidden());
  EXPECT_EQ(dlg->Progress()->maximum(), 300);
  dlg->CancelButton()->click();
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  EXPECT_EQ(dlg->Report()->GetWindowTextW().rfind("已取消发送。已发送0个号码", 0), 0u)
      << dlg->Report()->GetWindowTextW();
  server_.ReleaseHang();
  EXPECT_TRUE(server_.SentMessages().empty());
  ASSERT_TRUE(dlg->ResendUnsent());
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  EXPECT_TRUE(EachOnce(300));
}

// Closing the window mid-send records every reply that came; another window resends the rest
// and no number gets the message twice.
TEST_F(SmsWindow, ClosingMidSendLosesNothing) {
  CCustCareCenterSMSDlg* dlg = OpenReady();
  Compose(dlg);
  std::string many;
  for (int i = 0; i < 1000; ++i) many += (i ? "," : "") + std::to_string(13700000000LL + i);
  dlg->NumbersEdit()->setPlainText(QString::fromStdString(many));
  // The first batch goes out but its reply hangs: the window closes while it is on the wire.
  server_.SetSmsBalance(5000);
  server_.SetSmsFaultPath("/sms/send");
  server_.SetFault(Fault::kHang, 1);
  ui_.AnswerNext(1);
  ASSERT_TRUE(dlg->Send());
  ASSERT_TRUE(WaitUntil([&] { return dlg->Sending(); }));
  // The service has done the batch's work and hangs before its reply.
  ASSERT_TRUE(WaitUntil([&] { return Delivered().size() == 100u; }));
  delete dlg;  // waits for the batch on the wire (it times out) and records it as not sent
  server_.ReleaseHang();
  EXPECT_EQ(Int("select count(1) from T_SMS_SendItem where Status=1"), 0);
  EXPECT_EQ(Delivered().size(), 100u);
  CCustCareCenterSMSDlg* again = OpenReady();
  EXPECT_NE(again->Report()->GetWindowTextW().find("尚未发送"), std::string::npos);
  ASSERT_TRUE(again->ResendUnsent());
  ASSERT_TRUE(WaitUntil([&] { return !again->Busy(); }));
  EXPECT_TRUE(EachOnce(1012));
}

TEST_F(SmsWindow, TemplatesAreSubmittedApprovedAndDeleted) {
  CCustCareCenterSMSDlg* dlg = OpenReady();
  ui_.OnNextDialog([](QDialog& d) {
    FindChild<CVekEdit>(d)->SetWindowTextW("新品");
    FindChild<QPlainTextEdit>(d)->setPlainText(QString::fromUtf8("新品【空白1】到店"));
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(dlg->SubmitTemplate());
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  EXPECT_EQ(ui_.LastText(), "您的模板已成功提交，审核通过后会自动出现在选择模板列表中！");
  const std::string order = Str("select OrderNo from T_SMS_Template where Title='新品'");
  ASSERT_FALSE(order.empty());
  server_.SetSmsTemplateState(order, "1");
  ASSERT_TRUE(dlg->RefreshApprovals());
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  EXPECT_EQ(ui_.LastText(), "1个模板已审核通过，可以使用了。");
  ASSERT_TRUE(dlg->Templates()->SetSelItemByVal("新品"));

  ui_.Clear();
  ui_.AnswerNext(0);
  EXPECT_FALSE(dlg->DeleteTemplate());
  ASSERT_EQ(ui_.Log().size(), 1u);
  EXPECT_EQ(ui_.Log()[0].text, "您确定要删除名为\"新品\"的短信模板吗？");
  EXPECT_EQ(ui_.Log()[0].buttons, VEK_BTN_YESNO_DEFNO);
  ui_.AnswerNext(1);
  dlg->Templates()->SetSelItemByVal("新品");
  EXPECT_TRUE(dlg->DeleteTemplate());
  EXPECT_EQ(Int("select count(1) from T_SMS_Template where Title='新品'"), 0);
}

}  // namespace

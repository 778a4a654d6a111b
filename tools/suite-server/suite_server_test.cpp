/*
 * Drives SuiteServer through the client's own helpers: each fixture test gets a fresh temporary
 * directory as the current path, a server on a free port, short HTTP timeouts and SMSSERVERURL
 * pointing at the server, and TearDown undoes all of it. Card-service requests go through Get,
 * which encodes the parameter the way clients do. Message-service calls go through CHttpHelper.
 * The last test runs the built program as a child process and talks to it over HTTP.
 */
#include "suite-server/suite_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "vekcommon/encode.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace {

class SuiteServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a string
    // literal.
    char tmpl[] = "/tmp/suite_server_XXXXXX";
    home_ = mkdtemp(tmpl);
    CUtil::SetCurrentPath(home_);
    // Short timeouts keep the failure and hang cases quick; TearDown restores 3000/10000.
    CHttpHelper::SetTimeouts(1000, 2000);
    // Start returns -1 when it cannot bind, so this assertion stops the test before anything talks
    // to an unbound port.
    ASSERT_GT(server_.Start(0), 0);
    CUtil::SetVekClientINIVal("SYSCONFIG", "SMSSERVERURL", server_.BaseUrl());
  }
  void TearDown() override {
    server_.Stop();
    CHttpHelper::SetTimeouts(3000, 10000);
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  // A GET of the card service with the plain text encoded as clients encode it.
  std::string Get(const std::string& path, const std::string& plain) {
    // The cipher is URL-encoded so it survives as a single query value.
    return CHttpHelper::SendRequestByGet(server_.BaseUrl() + path + "?param=" +
                                         CEncode::EncodeURL(server_.Encrypt(plain)));
  }

  Json::Value Parse(const std::string& text) {
    Json::Value v;
    // On a parse failure the text is logged and a null value is returned, so later field checks
    // fail instead of crashing.
    EXPECT_TRUE(CJsonHelper::ParseJsonData(text, v)) << text;
    return v;
  }

  // Builds a one-record "datas" document; cardID is always "ID-" plus the number, which the
  // look-ups by id rely on.
  std::string Operation(const std::string& cardNo, int optType, double money, double gift = 0,
                        const std::string& key = "", int isDelete = 0) {
    Json::Value r(Json::objectValue);
    r["cardNo"] = cardNo;
    r["cardID"] = "ID-" + cardNo;
    r["cardType"] = 1024;
    r["optType"] = optType;
    r["money"] = CUtil::GetFormatString(money, 2);
    r["gift"] = CUtil::GetFormatString(gift, 2);
    // Without a key the millisecond time becomes the OptID, so unkeyed calls differ only if made
    // in different milliseconds.
    r["dataKey"] = key.empty() ? CUtil::GetMiliSecondTime() : key;
    r["isDelete"] = isDelete;
    r["userName"] = "shop";
    r["startDate"] = "2024-03-05";
    r["endDate"] = "2025-03-05";
    Json::Value doc(Json::objectValue);
    doc["datas"].append(r);
    return Get("/zadezOri/intf_onlineCons", CJsonHelper::JsonValue2CString(doc));
  }

  std::string home_;
  vek::SuiteServer server_;
};

// Balance trace: 3, minus 2 for the 70-character text, leaves 1. The two-number send needs 2, is
// refused with "-2" and leaves 1. GetSendNum then counts the 2 messages that went out. T2 was
// never set, so it is waiting ("0").
TEST_F(SuiteServerTest, TextMessagesFollowTheSettableBalance) {
  server_.SetSmsBalance(3);
  server_.SetSmsTemplateState("T1", "1");
  EXPECT_EQ("3", CHttpHelper::GetSMSBalance("shop"));
  // 70 characters cost two messages per number.
  const std::string longText(70, 'x');
  EXPECT_EQ("0", CHttpHelper::SendSMS("shop", "13800000000", longText, 1));
  EXPECT_EQ("1", CHttpHelper::GetSMSBalance("shop"));
  EXPECT_EQ("-2", CHttpHelper::SendSMS("shop", "13800000000,13900000000", "hi", 3));
  EXPECT_EQ("1", CHttpHelper::GetSMSBalance("shop"));
  EXPECT_EQ("2", CHttpHelper::GetSendNum("shop"));
  EXPECT_EQ("1", CHttpHelper::GetSMSTemplate("shop", "T1"));
  EXPECT_EQ("0", CHttpHelper::GetSMSTemplate("shop", "T2"));
  ASSERT_EQ(1u, server_.SentMessages().size());
  EXPECT_EQ(1, server_.SentMessages()[0].kind);
  EXPECT_EQ(2, server_.SentMessages()[0].cost);
  EXPECT_NE("0", CHttpHelper::SendSMS("", "13800000000", "hi", 1));  // no account
}

// A batch sent under a request id goes out once, whether its reply arrived or was lost; a
// refused batch may go again. A fault before the work sends nothing.
TEST_F(SuiteServerTest, RequestIdSendsABatchOnce) {
  server_.SetSmsBalance(10);
  // By default a fault strikes after the work, so the send goes out but the client sees "Error".
  // The retry under the same id answers "0" without sending again, so there is one message and the
  // balance is 10 - 1 = 9.
  server_.SetFault(vek::SuiteServer::Fault::kNotJson);  // the reply is lost after the send
  EXPECT_EQ("Error", CHttpHelper::SendSMS("shop", "13800000000", "hi", 3, "S1-1"));
  EXPECT_EQ("0", CHttpHelper::SendSMS("shop", "13800000000", "hi", 3, "S1-1"));
  EXPECT_EQ(1u, server_.SentMessages().size());
  EXPECT_EQ("S1-1", server_.SentMessages()[0].requestId);
  EXPECT_EQ(9, server_.SmsBalance());

  // With the fault before the work, the 500 sends nothing. The refusal at balance 0 does not mark
  // S1-2 as done, so it goes out once the balance is 5.
  server_.SetSmsFaultBeforeWork(true);
  server_.SetFault(vek::SuiteServer::Fault::kHttp500);
  EXPECT_EQ("Error", CHttpHelper::SendSMS("shop", "13900000000", "hi", 3, "S1-2"));
  EXPECT_EQ(1u, server_.SentMessages().size());
  server_.SetSmsBalance(0);
  EXPECT_EQ("-2", CHttpHelper::SendSMS("shop", "13900000000", "hi", 3, "S1-2"));
  server_.SetSmsBalance(5);
  EXPECT_EQ("0", CHttpHelper::SendSMS("shop", "13900000000", "hi", 3, "S1-2"));
  EXPECT_EQ(2u, server_.SentMessages().size());
}

TEST_F(SuiteServerTest, TemplatesAreSubmittedAndTheirApprovalQueried) {
  // The returned order number is the key of the later approval queries and of SetSmsTemplateState.
  const std::string order = CHttpHelper::SubmitSMSTemplate("shop", "会员日", "本周六全场八折");
  ASSERT_FALSE(order.empty());
  EXPECT_EQ("", CHttpHelper::SubmitSMSTemplate("shop", "", "x"));  // refused: no order number
  // The unknown order "NOPE" is left out, so only one entry comes back.
  Json::Value contents = Parse(CHttpHelper::QuerySMSTemplates("shop", order + ",NOPE"));
  ASSERT_EQ(1u, contents.size());
  EXPECT_EQ("0", contents[0]["status"].asString());
  EXPECT_EQ("会员日", contents[0]["auditTitle"].asString());
  EXPECT_EQ("本周六全场八折", contents[0]["content"].asString());
  server_.SetSmsTemplateState(order, "1");
  contents = Parse(CHttpHelper::QuerySMSTemplates("shop", order));
  EXPECT_EQ("1", contents[0]["status"].asString());
  // A truncated reply is not valid JSON, so the helper gives "Error".
  server_.SetFault(vek::SuiteServer::Fault::kTruncated);
  EXPECT_EQ("Error", CHttpHelper::QuerySMSTemplates("shop", order));
  server_.SetSmsAutoApprove(true);
  const std::string approved = CHttpHelper::SubmitSMSTemplate("shop", "【通知】到货", "您的货已到");
  EXPECT_EQ("1", CHttpHelper::GetSMSTemplate("shop", approved));
}

TEST_F(SuiteServerTest, OperationsMoveTheCardAndDeletionsReplayIt) {
  // Trace: issue 100 + gift 20 = 120; consuming 30 gives 90; consuming 500 exceeds 90 and fails.
  // Resending K1 with isDelete=1 replays without that consumption, back to 120. Operation type 3
  // then leaves balance 0 and end date 1970-01-01, and the balance query reports card status 2.
  Json::Value r = Parse(Operation("C1", 0, 100, 20, "K0"));
  EXPECT_EQ("success", r["returnCode"].asString());
  EXPECT_DOUBLE_EQ(120, r["balance"].asDouble());
  r = Parse(Operation("C1", 1, 30, 0, "K1"));
  EXPECT_DOUBLE_EQ(90, r["balance"].asDouble());
  r = Parse(Operation("C1", 1, 500, 0, "K2"));
  EXPECT_EQ("fail", r["returnCode"].asString());
  r = Parse(Operation("C1", 1, 0, 0, "K1", 1));  // delete the consumption
  EXPECT_DOUBLE_EQ(120, r["balance"].asDouble());
  r = Parse(Operation("C1", 3, 0, 0, "K3"));
  EXPECT_DOUBLE_EQ(0, r["balance"].asDouble());
  EXPECT_EQ("1970-01-01", r["endDate"].asString());

  r = Parse(Get("/zadezOri/intf_onlineBalance",
                "userName=shop|cardNo=C1|shopName=A|mobile="));
  EXPECT_EQ(2, r["cardStatus"].asInt());
  r = Parse(Get("/zadezOri/intf_onlineBalance", "userName=shop|cardNo=NONE|shopName=A"));
  EXPECT_EQ("noData", r["returnCode"].asString());
}

TEST_F(SuiteServerTest, EncryptedRepliesAndRefusals) {
  // The card is created before SetAccount, while every non-empty account is still accepted.
  Operation("C2", 0, 50);
  server_.SetAccount("shop");
  const std::string reply = Get("/zadezOri/intf_queryOnlineCons", "userName=shop|cardNo=C2");
  // The successful query reply is encrypted, while the refusals below parse as plain JSON.
  Json::Value doc = Parse(server_.Decrypt(reply));
  ASSERT_EQ(1u, doc["dataList"].size());
  EXPECT_EQ("ID-C2", doc["dataList"][0]["cardID"].asString());
  EXPECT_EQ(1u, doc["dataList"][0]["optList"].size());

  doc = Parse(server_.Decrypt(Get("/zadezOri/intf_queryVipcardInfo", "userName=shop|fileKey=ID-C2")));
  EXPECT_EQ(1u, doc["cardInfo"]["contents"]["cardOptTypeList"].size());

  struct {
    const char* path;
    const char* plain;
    const char* code;
  } refusals[] = {
      {"/zadezOri/intf_queryOnlineCons", "userName=other|cardNo=C2", "userError"},
      {"/zadezOri/intf_queryOnlineCons", "userName=shop|cardNo=C9", "noData"},
      {"/zadezOri/intf_queryVipcardBaseInfo", "userName=shop|fileKey=C9", "noData"},
      {"/zadezOri/intf_queryVipcardInfo", "userName=shop|fileKey=C2", "noData"},  // by id
  };
  for (auto& c : refusals)
    EXPECT_EQ(c.code, Parse(Get(c.path, c.plain))["returnCode"].asString()) << c.plain;
  server_.SetActivated("C2", false);
  EXPECT_EQ("notActive",
            Parse(Get("/zadezOri/intf_queryOnlineCons", "userName=shop|cardNo=C2"))["returnCode"]
                .asString());
  // A parameter that does not decrypt.
  EXPECT_EQ("Error", CHttpHelper::SendRequestByGet(server_.BaseUrl() +
                                                   "/zadezOri/intf_onlineBalance?param=abc"));
}

TEST_F(SuiteServerTest, FaultsAnswerTheNextRequests) {
  // The count of 2 covers exactly two replies, which come back as the short text "ok"; the third
  // answers properly.
  server_.SetFault(vek::SuiteServer::Fault::kShort, 2);
  EXPECT_EQ("ok", Operation("C3", 0, 10));
  EXPECT_EQ("ok", Operation("C3", 0, 10));
  EXPECT_EQ("success", Parse(Operation("C3", 0, 10))["returnCode"].asString());
  server_.SetFault(vek::SuiteServer::Fault::kHttp500);
  EXPECT_EQ("Error", Operation("C3", 0, 10));
  // The forced text is sent as is, unencrypted, in place of the proper reply.
  server_.SetNextReply("{\"returnCode\":\"success\",\"balance\":\"lots\"}");
  EXPECT_EQ("lots", Parse(Operation("C3", 0, 10))["balance"].asString());
  // The client gives up after 300 ms while the server thread still waits; ReleaseHang frees that
  // thread.
  CHttpHelper::SetTimeouts(200, 300);
  server_.SetFault(vek::SuiteServer::Fault::kHang);
  EXPECT_EQ("Error", Operation("C3", 0, 10));
  server_.ReleaseHang();
}

TEST(SuiteServerProgram, PrintsItsPortAndStopsOnTerm) {
  int out[2];
  ASSERT_EQ(0, pipe(out));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child's stdout becomes the pipe, so the parent reads the "PORT n" line the program prints.
  // If execl fails, _exit(127) closes the pipe and the fscanf assertion fails.
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(VEK_SUITE_SERVER_EXE, VEK_SUITE_SERVER_EXE, "0", "--demo", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  int port = 0;
  ASSERT_EQ(1, std::fscanf(f, "PORT %d", &port));
  EXPECT_GT(port, 0);
  CHttpHelper::SetTimeouts(1000, 2000);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // Never started; used only for Encrypt with the default key and IV that the program also uses.
  vek::SuiteServer codec;  // same key and IV
  const std::string reply = CHttpHelper::SendRequestByGet(
      base + "/zadezOri/intf_onlineBalance?param=" +
      CEncode::EncodeURL(codec.Encrypt("userName=demo|cardNo=V1001|shopName=|mobile=")));
  Json::Value v;
  ASSERT_TRUE(CJsonHelper::ParseJsonData(reply, v)) << reply;
  // The demo data gives card V1001 a balance of 500.
  EXPECT_DOUBLE_EQ(500, v["balance"].asDouble());
  // SIGTERM must end the program with exit status 0. This test has no fixture, so the timeouts are
  // restored by hand afterwards.
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::fclose(f);
  CHttpHelper::SetTimeouts(3000, 10000);
}

}  // namespace

/*
 * Tests CHttpHelper's GET and POST, timeouts, online check and text-message calls against a
 * cpp-httplib server on a loopback port in the same process. SetUp makes a temporary folder the
 * current path, sets short timeouts, registers the routes, binds a free port and starts listening
 * on its own thread. It waits until the server runs, then stores the server address in the
 * SMSSERVERURL setting so the message calls reach it. The /sms route picks its answer from the
 * account name, so "poor", "refused", "broken" and "odd" produce the error cases the tests expect.
 * TearDown releases any waiting /hang handler, stops and joins the server, sets the timeouts back
 * and removes the folder.
 */
#include "vekcommon/http_helper.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace {

// A cpp-httplib server on an ephemeral loopback port that plays a web server and the
// text-message service of sms_protocol.md.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in this buffer in place and returns it, so the template must be
    // a writable array rather than a string literal.
    char tmpl[] = "/tmp/vekcommon_http_XXXXXX";
    home_ = mkdtemp(tmpl);
    CUtil::SetCurrentPath(home_);
    // Short timeouts keep a failing request from stalling a test; HangingServerTimesOut lowers
    // them further.
    CHttpHelper::SetTimeouts(1000, 2000);

    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      // The non-ASCII text checks that a UTF-8 body comes back byte for byte.
      res.set_content("hello 张三", "text/plain; charset=utf-8");
    });
    server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("internal trouble", "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // Echoes the content type and body joined by "|", so a test can see which content type the
      // helper sent.
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Waits up to ten seconds or until TearDown sets released_, far longer than any client
      // timeout, so the client gives up first; the predicate guards against spurious wakeups.
      cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    // (\w+) captures the operation name into req.matches[1]. A body that is not JSON gets 400 and
    // is not recorded.
    server_.Post(R"(/sms/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      Json::Value in, out(Json::objectValue);
      if (!CJsonHelper::ParseJsonData(req.body, in)) {
        res.status = 400;
        return;
      }
      {
        // The handler runs on the server thread, so requests_ is written under mutex_.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req.path + " " + req.body);
      }
      const std::string account = in["account"].asString();
      // "broken" gets a 200 reply in HTML, to check that the helper reports Error when the reply
      // is not JSON.
      if (account == "broken") {
        res.set_content("<html>not json</html>", "text/html");
        return;
      }
      const std::string what = req.matches[1];
      // "refused" gets code "3" for every operation and any other account "0"; "poor" then turns a
      // send into "-2".
      out["code"] = account == "refused" ? "3" : "0";
      if (what == "send") {
        if (account == "poor") out["code"] = "-2";
      } else if (what == "balance") {
        // Balance is 42 normally, 0 for "poor", and the string "many" for "odd" so a non-number
        // can be tested.
        out["balance"] = account == "poor" ? 0 : 42;
        if (account == "odd") out["balance"] = "many";
      } else if (what == "template") {
        const std::string id = in["templateId"].asString();
        // T1 gives "1", T2 "0", T3 "-1", and any other id "?", which the test expects to surface
        // as "Error".
        out["state"] = id == "T1" ? "1" : id == "T2" ? "0" : id == "T3" ? "-1" : "?";
      } else if (what == "sendnum") {
        out["count"] = 7;
      } else {
        // An unknown operation gets 404.
        res.status = 404;
        return;
      }
      res.set_content(CJsonHelper::JsonValue2CString(out), "application/json");
    });
    // bind_to_any_port picks a free port and returns it; a value of 0 or below means binding
    // failed.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // listen_after_bind blocks, so it runs on its own thread; the loop below waits for is_running
    // so the first request does not race the start.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    base_ = "http://127.0.0.1:" + std::to_string(port_);
    // The SMS helpers read their server address from this setting, as
    // MessageServiceUnreachableOrUnconfigured shows by clearing it.
    CUtil::SetVekClientINIVal("SYSCONFIG", "SMSSERVERURL", base_ + "/");
  }

  void TearDown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the lock before notifying, so a /hang handler still waiting returns at once
      // instead of sitting out its ten seconds.
      released_ = true;
    }
    cv_.notify_all();
    server_.stop();
    // Tests that already stopped and joined the server leave the thread not joinable.
    if (thread_.joinable()) thread_.join();
    // The timeouts are set through a static call, so they are put back here rather than carried
    // into later tests.
    CHttpHelper::SetTimeouts(3000, 10000);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing in TearDown.
    std::filesystem::remove_all(home_, ec);
  }

  std::string home_, base_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
  // Path and body of each /sms request whose body parsed as JSON, in arrival order.
  std::vector<std::string> requests_;
};

TEST_F(HttpTest, GetAndPostGiveTheReplyBody) {
  EXPECT_EQ("hello 张三", CHttpHelper::SendRequestByGet(base_ + "/ok"));
  EXPECT_EQ("application/json|{\"a\":\"张\"}",
            CHttpHelper::SendRequestByPost(base_ + "/echo", "{\"a\":\"张\"}"));
  // The third argument replaces the default application/json content type.
  EXPECT_EQ("text/plain|x=1", CHttpHelper::SendRequestByPost(base_ + "/echo", "x=1", "text/plain"));
}

TEST_F(HttpTest, FailuresGiveError) {
  EXPECT_EQ("Error", CHttpHelper::SendRequestByGet(base_ + "/fail"));     // HTTP 500
  EXPECT_EQ("Error", CHttpHelper::SendRequestByGet(base_ + "/missing"));  // HTTP 404
  // Malformed and empty addresses give the same "Error" as HTTP failures.
  EXPECT_EQ("Error", CHttpHelper::SendRequestByGet("not a url at all"));
  EXPECT_EQ("Error", CHttpHelper::SendRequestByGet(""));
}

TEST_F(HttpTest, HangingServerTimesOut) {
  // 200 and 300 ms, well under the handler's ten-second wait.
  CHttpHelper::SetTimeouts(200, 300);
  EXPECT_EQ("Error", CHttpHelper::SendRequestByGet(base_ + "/hang"));
  EXPECT_EQ("Error", CHttpHelper::SendRequestByPost(base_ + "/hang", "{}"));
}

TEST_F(HttpTest, OnlineWhileTheServerListens) {
  EXPECT_EQ(1, CHttpHelper::IsNetworkOnline(base_));
  EXPECT_NE(0, CHttpHelper::IsNetworkOnline());  // falls back to the message service address
  // After stop and join nothing listens, so the same address reports 0 and requests fail.
  server_.stop();
  thread_.join();
  EXPECT_EQ(0, CHttpHelper::IsNetworkOnline(base_));
  EXPECT_EQ("Error", CHttpHelper::SendRequestByGet(base_ + "/ok"));  // connection refused
  EXPECT_EQ(0, CHttpHelper::IsNetworkOnline(""));
}

TEST_F(HttpTest, SendSmsReportsTheServiceCode) {
  // Several numbers go comma separated; the returned text is the service's code as sent.
  EXPECT_EQ("0", CHttpHelper::SendSMS("demo", "13800000000,13900000000", "您好【小店】", 1));
  EXPECT_EQ("-2", CHttpHelper::SendSMS("poor", "13800000000", "x", 3));
  EXPECT_EQ("3", CHttpHelper::SendSMS("refused", "13800000000", "x", 3));
  EXPECT_EQ("Error", CHttpHelper::SendSMS("broken", "13800000000", "x", 3));
  ASSERT_FALSE(requests_.empty());
  Json::Value sent;
  // Each entry is "path body", so the JSON starts after the first space; entry 0 is the first
  // send, for "demo".
  ASSERT_TRUE(CJsonHelper::ParseJsonData(requests_[0].substr(requests_[0].find(' ') + 1), sent));
  EXPECT_EQ("/sms/send", requests_[0].substr(0, requests_[0].find(' ')));
  EXPECT_EQ("13800000000,13900000000", sent["numbers"].asString());
  EXPECT_EQ("您好【小店】", sent["message"].asString());
  EXPECT_EQ(1, sent["kind"].asInt());
}

TEST_F(HttpTest, BalanceTemplateAndSentCount) {
  EXPECT_EQ("42", CHttpHelper::GetSMSBalance("demo"));
  EXPECT_EQ("0", CHttpHelper::GetSMSBalance("poor"));
  EXPECT_EQ("Error", CHttpHelper::GetSMSBalance("odd"));      // not a count
  EXPECT_EQ("Error", CHttpHelper::GetSMSBalance("refused"));  // code other than "0"
  EXPECT_EQ("Error", CHttpHelper::GetSMSBalance("broken"));   // not JSON
  struct {
    const char* id;
    const char* want;
  } templates[] = {{"T1", "1"}, {"T2", "0"}, {"T3", "-1"}, {"T9", "Error"}};
  for (auto& t : templates) EXPECT_EQ(t.want, CHttpHelper::GetSMSTemplate("demo", t.id)) << t.id;
  EXPECT_EQ("7", CHttpHelper::GetSendNum("demo"));
}

TEST_F(HttpTest, MessageServiceUnreachableOrUnconfigured) {
  // With the address cleared, the message calls report Error.
  CUtil::SetVekClientINIVal("SYSCONFIG", "SMSSERVERURL", "");
  EXPECT_EQ("Error", CHttpHelper::SendSMS("demo", "13800000000", "x", 1));
  EXPECT_EQ("Error", CHttpHelper::GetSMSBalance("demo"));
  server_.stop();
  thread_.join();
  // The address is set again but the server is stopped, so the call cannot connect.
  CUtil::SetVekClientINIVal("SYSCONFIG", "SMSSERVERURL", base_);
  EXPECT_EQ("Error", CHttpHelper::GetSendNum("demo"));
}

}  // namespace

// What the care tests share: a fresh shop (RecordsTest) with a cloud account, the suite
// server playing the message service on a real socket, approved templates, and a wait that
// lets the worker threads' replies come back to this thread.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <string>
#include <vector>

#include "care/sms_sender.h"
#include "suite-server/suite_server.h"
#include "testing/records_test.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/util.h"

// The Qt application of the test program (the posted replies need one).
QCoreApplication& CareTestApp();

class CareTest : public RecordsTest {
 protected:
  void SetUp() override {
    CareTestApp();
    RecordsTest::SetUp();
    CHttpHelper::SetTimeouts(1000, 1500);
    ASSERT_GT(server_.Start(0), 0);
    SetClientIni("SYSCONFIG", "SMSSERVERURL", server_.BaseUrl());
    SetRuntime("APPACCOUNT", "shop");
    server_.SetSmsBalance(1000);
    Exec("insert into T_CloudUser(UserName,CompanyName,IsCurrent) values('shop','好运来',1)");
  }
  void TearDown() override {
    CareSms::FinishBackgroundSends();
    server_.Stop();
    CHttpHelper::SetTimeouts(3000, 10000);
    RecordsTest::TearDown();
  }

  // Runs posted events until done() or the time is up; false on time-out.
  static bool WaitUntil(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(2);
    }
    return true;
  }

  void AddTemplate(const std::string& title, const std::string& content, int audit = 1,
                   const std::string& orderNo = "") {
    Exec("insert into T_SMS_Template(Title,Content,OrderNo,IsAudit) values(?,?,?,?)",
         {title, content, orderNo, audit});
  }

  // n distinct mobile numbers from 13900000000 on, joined with ",".
  static std::string Numbers(int n, long long first = 13900000000LL) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(first + i);
    return out;
  }

  vek::SuiteServer server_;
};

// What the care window tests share: the customer windows' fixture (a shop, the scripted
// interaction, a recording host) with the suite server playing the message service on a
// real socket, a cloud account, and a wait that runs the window's events (the windows stay
// responsive while their worker threads talk to the service).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <string>

#include "care/sms_sender.h"
#include "customer/cust_windows_test_support.h"
#include "suite-server/suite_server.h"
#include "vekcommon/http_helper.h"

class CareWindowTest : public CustWindowTest {
 protected:
  void SetUp() override {
    CustWindowTest::SetUp();
    CHttpHelper::SetTimeouts(1000, 1500);
    ASSERT_GT(server_.Start(0), 0);
    SetClientIni("SYSCONFIG", "SMSSERVERURL", server_.BaseUrl());
    SetRuntime("APPACCOUNT", "shop");
    server_.SetSmsBalance(1000);
    db_->ExecDML("insert into T_CloudUser(UserName,CompanyName,IsCurrent) values('shop','好运来',1)");
  }
  void TearDown() override {
    CareSms::FinishBackgroundSends();
    server_.ReleaseHang();
    server_.Stop();
    CHttpHelper::SetTimeouts(3000, 10000);
    CustWindowTest::TearDown();
  }
  static bool WaitUntil(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(2);
    }
    return true;
  }
  // Saves a picture of the widget under $VEK_SHOT_DIR (when set), for looking at.
  static void Shot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("VEK_SHOT_DIR")) w.grab().save(QString(dir) + "/" + name);
  }

  vek::SuiteServer server_;
};

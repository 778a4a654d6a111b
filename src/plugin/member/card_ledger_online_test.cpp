// The ledger's online branch against the suite server, started in this process on an
// ephemeral loopback port.
#include <gtest/gtest.h>

#include <string>

#include "care/sms_sender.h"
#include "data/settings.h"
#include "member/card_ledger.h"
#include "member/member_points.h"
#include "suite-server/suite_server.h"
#include "testing/records_test.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/json_helper.h"

using namespace CVekDataCommon;

namespace {

// Each test gets its own suite server, started on a free loopback port. The local card CID1 holds
// zero figures, while the server holds the same card with an opening operation of 100. So any
// non-zero balance read back locally can only have come from the service.
class LedgerOnline : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // Start(0) asks for any free port and returns the port it bound; zero or less means the server
    // is not listening.
    ASSERT_GT(server_.Start(0), 0);
    // Short connect and read timeouts keep the fault cases below from stalling the test; TearDown
    // puts back the 3000/10000 pair.
    CHttpHelper::SetTimeouts(1000, 3000);
    // The ledger finds the service through this base URL, which is known only after Start has
    // picked the port.
    SetClientIni("SYSCONFIG", "SUITESERVERURL", server_.BaseUrl());
    SetClientIni("SYSCONFIG", "MOBDATASHOPNAME", "总店");
    SetRuntime("_NETCARD", "1");
    SetRuntime("APPACCOUNT", "shop");
    AddCustomer("C1", "甲");
    // The local row starts at AddAmount 0 and LeaveAmount 0. A later 70.0 or 100.0 therefore shows
    // the ledger copied the service's figure rather than moving its own.
    Exec(
        "insert into T_VipCard(CardID,CardNo,CustCode,CustName,CardType,AddAmount,LeaveAmount,"
        "StartDate,EndDate,Status) values('CID1','V1','C1','甲',?,0,0,'2024-01-01',"
        "'2024-12-31',?)",
        {kStoredValueCard, kCardNormal});
    vek::SuiteServer::Card c;
    c.cardID = "CID1";
    c.cardNo = "V1";
    c.cardName = "金卡";
    c.customerCode = "C1";
    c.customerName = "甲";
    c.startDate = "2024-01-01";
    c.endDate = "2025-12-31";
    vek::SuiteServer::CardOpt open;
    // The opening operation's key on the service; the operations saved by these tests travel with
    // their OptID as the dataKey instead.
    open.dataKey = "CID1-0";
    open.money = 100;
    c.opts = {open};
    server_.PutCard(c);  // balance 100 on the service
  }
  void TearDown() override {
    server_.Stop();
    CHttpHelper::SetTimeouts(3000, 10000);
    RecordsTest::TearDown();
  }
  // Saves a consumption of money on CID1 for customer C1, with the same figure also passed as text
  // in AddAmount. It differs from the offline helper only in the flag passed as true after false.
  bool Consume(const std::string& optID, double money, std::string& msg) {
    Json::Value extra;
    extra["AddAmount"] = std::to_string(money);
    return SaveVipCardOpt(optID, "C1", "CID1", kVipOptConsume, "", money, 0, money, 1, extra, false,
                          true, &msg);
  }
  vek::SuiteServer server_;
};

// Consuming 30 from the service's 100 yields 70. Undoing the consumption yields 100 again. A loss
// report changes only the status.
TEST_F(LedgerOnline, TheServiceSetsTheBalanceAndTheRowIsRecorded) {
  std::string msg;
  ASSERT_TRUE(Consume("O1", 30, msg)) << msg;
  EXPECT_EQ("70.0|0.0", Row("select LeaveAmount,UsedAmount from T_VipCard where CardID='CID1'"))
      << "the service's balance; the ledger itself moves nothing";
  EXPECT_EQ(1, Int("select count(*) from T_VipCardOptList where OptID='O1'"));
  const auto requests = server_.Requests();
  ASSERT_FALSE(requests.empty());
  Json::Value doc;
  const std::string& last = requests.back();
  // A recorded request is a line with the body after the first space. Dropping everything up to
  // that space leaves the JSON document that was posted.
  ASSERT_TRUE(CJsonHelper::ParseJsonData(last.substr(last.find(' ') + 1), doc));
  // The operation's own OptID is sent as the key of the first entry, so the service can match a
  // later undo to it.
  EXPECT_EQ("O1", doc["datas"][0]["dataKey"].asString());

  // The undo goes to the service as well. The balance returns to 100, and the local row is kept
  // but marked IsDelete=1.
  ASSERT_TRUE(DeleteVipOpt("O1", true, &msg)) << msg;
  EXPECT_EQ("100.0", Str("select LeaveAmount from T_VipCard where CardID='CID1'"));
  EXPECT_EQ(1, Int("select IsDelete from T_VipCardOptList where OptID='O1'"));

  // A loss report: the status is this shop's to set; the figures stay the service's.
  Json::Value none;
  ASSERT_TRUE(
      SaveVipCardOpt("O4", "C1", "CID1", kVipOptLoss, "", 0, 0, 0, 1, none, false, true, &msg))
      << msg;
  // Status 3 is the lost status, written locally. LeaveAmount stays at the 100 the service
  // reported.
  EXPECT_EQ("3|100.0", Row("select Status,LeaveAmount from T_VipCard where CardID='CID1'"));
}

// For each fault kind, the same consumption must fail with a message and leave the database
// snapshot identical to the one taken just before.
TEST_F(LedgerOnline, AFailedSendLeavesNothingBehind) {
  using Fault = vek::SuiteServer::Fault;
  for (Fault f :
       {Fault::kError, Fault::kShort, Fault::kTruncated, Fault::kNotJson, Fault::kHttp500}) {
    const std::string before = Snapshot();
    server_.SetFault(f);
    std::string msg;
    EXPECT_FALSE(Consume("O2", 10, msg));
    EXPECT_FALSE(msg.empty());
    // Streams the fault's numeric value, so a failing assertion names the fault kind that left a
    // difference.
    EXPECT_EQ("", Diff(before, Snapshot())) << static_cast<int>(f);
  }
  std::string msg;
  // None of the faulted attempts moved the balance, so the service still holds 100, and 500 is
  // over it. The refusal comes from the service and carries its message.
  EXPECT_FALSE(Consume("O3", 500, msg)) << "the service refuses more than the balance";
  EXPECT_FALSE(msg.empty());
  // Neither the faulted attempts nor the refused one left an operation row.
  EXPECT_EQ(0, Int("select count(*) from T_VipCardOptList"));
}

// A returned card's operations are refused before anything is sent to the service; its
// return is undone on the service and here, which gives the number back.
TEST_F(LedgerOnline, ReturnedCardIsRefusedBeforeTheServiceIsAsked) {
  std::string msg;
  ASSERT_TRUE(Consume("O1", 30, msg)) << msg;
  Json::Value none;
  ASSERT_TRUE(
      SaveVipCardOpt("RET", "C1", "CID1", kVipOptReturn, "", 0, 0, 0, 1, none, false, true, &msg))
      << msg;
  // The return retires the number by appending a fixed word and the fixture clock's time to it,
  // and sets status 2.
  EXPECT_EQ("V1-退卡202403051015|2",
            Row("select CardNo,Status from T_VipCard where CardID='CID1'"));
  // The request count taken here is compared after both refusals, which proves neither refusal
  // reached the server.
  const size_t asked = server_.Requests().size();
  const std::string before = Snapshot();
  EXPECT_FALSE(DeleteVipOpt("O1", true, &msg));
  EXPECT_EQ(kReturnedCardUndoRefusal, msg);
  EXPECT_FALSE(Consume("O2", 5, msg));
  EXPECT_EQ(kReturnedCardRefusal, msg);
  EXPECT_EQ(asked, server_.Requests().size()) << "nothing sent";
  EXPECT_EQ("", Diff(before, Snapshot()));

  // The service unreachable: the return stays, with its retired number.
  server_.SetFault(vek::SuiteServer::Fault::kError);
  EXPECT_FALSE(DeleteVipOpt("RET", true, &msg));
  EXPECT_EQ("", Diff(before, Snapshot()));
  server_.SetFault(vek::SuiteServer::Fault::kNone);

  // With the fault cleared, undoing the return restores number V1 and status 1. The balance is 70,
  // because the consumption O1 is still live on the service.
  ASSERT_TRUE(DeleteVipOpt("RET", true, &msg)) << msg;
  EXPECT_EQ("V1|1|70.0", Row("select CardNo,Status,LeaveAmount from T_VipCard where CardID='CID1'"))
      << "the service's balance once the return is undone";
  ASSERT_TRUE(DeleteVipOpt("O1", true, &msg)) << msg;
  EXPECT_EQ("100.0", Str("select LeaveAmount from T_VipCard where CardID='CID1'"));
}

// Member notices go out through the text-message service, and only once the upgrade has
// committed.
TEST_F(LedgerOnline, UpgradeNoticeIsSentAfterTheCommit) {
  // Messages go to the same test server, which records what it receives.
  SetClientIni("SYSCONFIG", "SMSSERVERURL", server_.BaseUrl());
  SetClientIni("SYSCONFIG", "SMSSIGN", "本店");
  Exec("update T_Customer set VipTypeName='普通客户',Tel='13912345678' where CustCode='C1'");
  // An upgrade rule between two customer types at a threshold of 100; the 150 below is over it.
  CVekDataCommon::SetSysSetting(
      *db_, "shengjiInfo",
      R"([{"fromCustomerType":"普通客户","toCustomerType":"金卡会员","money":"100"}])");
  {
    // The transaction is destroyed without Commit, so it rolls back. Any notice queued inside it
    // must be dropped.
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::CheckVipUpgrade("C1", "XSD1", 150));
  }
  EXPECT_TRUE(server_.SentMessages().empty()) << "rolled back: nothing sent";
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::CheckVipUpgrade("C1", "XSD1", 150));
    tx.Commit();
  }
  // Sends run in the background, so they are waited for before the server's record is read.
  CareSms::FinishBackgroundSends();
  const auto sent = server_.SentMessages();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("13912345678", sent[0].numbers);
  // The text is built from the customer name, the old and new type, and the sign setting, in that
  // order.
  EXPECT_EQ("亲爱的【甲】恭喜你从【普通客户】升级为【金卡会员】【本店】", sent[0].message);
}

}  // namespace

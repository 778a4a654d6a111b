// The online card service against the suite server, started in this process on an
// ephemeral loopback port.
#include "member/online_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/suite_secret.h"
#include "suite-server/suite_server.h"
#include "testing/fault_sweep.h"
#include "testing/test_home.h"
#include "vekcommon/encode.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace {

using CVekDataCommon::OnlineCardResult;
using Fault = vek::SuiteServer::Fault;

// Each test runs against its own SuiteServer in server_, so requests, faults and stored cards of
// one test never reach another. db_ and the setting helpers come from VekTestHome.
class OnlineCardTest : public VekTestHome {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    // Start(0) lets the server take any free port. A result of 0 or less ends the test before any
    // setting points at the server.
    ASSERT_GT(server_.Start(0), 0);
    // Timeouts are set on CHttpHelper itself, not per fixture, so TearDown puts 3000/10000 back
    // for the tests that follow. Time-out tests shorten them further.
    CHttpHelper::SetTimeouts(1000, 3000);
    // These settings come back in the requests: BaseUrl as the address, the shop name as shopName,
    // APPACCOUNT as userName and _CURUSERNAME as optUser. _NETCARD "1" selects online mode, which
    // OfflineModeSendsNothing turns off.
    SetClientIni("SYSCONFIG", "SUITESERVERURL", server_.BaseUrl());
    SetClientIni("SYSCONFIG", "MOBDATASHOPNAME", "总店");
    SetRuntime("_NETCARD", "1");
    SetRuntime("APPACCOUNT", "shop");
    SetRuntime("_CURUSERNAME", "admin");
  }
  void TearDown() override {
    server_.Stop();
    CHttpHelper::SetTimeouts(3000, 10000);
    VekTestHome::TearDown();
  }

  void Exec(const std::string& sql, const DbParams& params = {}) { db_->ExecDML(sql, params); }
  // The columns of the first row, joined by "|".
  std::string Row(const std::string& sql, const DbParams& params = {}) {
    CDbQuery q = db_->ExecQuery(sql, params);
    std::string out;
    // Only the first row is read; with no row the result is "". Numeric columns come back in their
    // stored text form, such as 90.0.
    for (int i = 0; !q.eof() && i < q.numFields(); ++i)
      out += (i ? "|" : "") + q.getStringField(i);
    return out;
  }
  // Every row of the card, operation, customer and serial-number tables: a change anywhere
  // shows.
  std::string Snapshot() {
    std::string out;
    for (const char* table : {"T_VipCard", "T_VipCardOptList", "T_Customer", "T_ProdIMEI"}) {
      // Ordering by ID makes two snapshots of the same rows compare equal. Tests take one before a
      // call and compare after it.
      CDbQuery q = db_->ExecQuery(std::string("select * from ") + table + " order by ID");
      for (; !q.eof(); q.nextRow()) {
        out += table;
        for (int i = 0; i < q.numFields(); ++i) out += "|" + q.getStringField(i);
        out += "\n";
      }
    }
    return out;
  }

  void AddCustomer(const std::string& code, const std::string& name, const std::string& email) {
    Exec("insert into T_Customer(CustType,CustCode,CustName,Email) values(1,?,?,?)",
         {code, name, email});
  }
  void AddLocalCard(const std::string& cardID, const std::string& cardNo, int type,
                    double leave, const std::string& custCode = "C1", int status = 1) {
    // AddAmount and LeaveAmount both get leave, with fixed 2024 dates and a set UpdateDate, so a
    // test can see which of these a call rewrote.
    Exec(
        "insert into T_VipCard(CardID,CardNo,CustCode,CustName,CardType,AddAmount,LeaveAmount,"
        "StartDate,EndDate,Status,UpdateDate) values(?,?,?,'甲',?,?,?,'2024-01-01','2024-12-31',"
        "?,'2024-01-01 00:00:00')",
        {cardID, cardNo, custCode, type, leave, leave, status});
  }

  static vek::SuiteServer::CardOpt Opt(const std::string& key, int type, double money,
                                       double gift = 0) {
    // Dates, user and time are fixed, so only the key, type, money and gift vary between tests.
    vek::SuiteServer::CardOpt o;
    o.dataKey = key;
    o.optType = type;
    o.money = money;
    o.gift = gift;
    o.startDate = "2024-01-01";
    o.endDate = "2025-12-31";
    o.optUser = "店员";
    o.optDate = "2024-01-01 09:00:00";
    return o;
  }
  // A card of the service: issued with 100 paid and 20 bonus, 30 consumed.
  vek::SuiteServer::Card ServiceCard(const std::string& cardNo, const std::string& cardID,
                                     int type = 1024) {
    vek::SuiteServer::Card c;
    c.cardID = cardID;
    c.cardNo = cardNo;
    c.cardName = "金卡";
    c.cardType = type;
    c.customerCode = "S-" + cardNo;
    c.customerName = "张三";
    c.mobNumb = "13800000000";
    c.shopName = "分店";
    c.startDate = "2024-01-01";
    c.endDate = "2025-12-31";
    c.optUser = "店员";
    c.discountRate = 0.9;
    // Traced, the service balance is 100 + 20 - 30 = 90. That is the LeaveAmount the query and
    // balance tests expect.
    c.opts = {Opt(cardID + "-0", 0, 100, 20), Opt(cardID + "-1", 1, 30)};
    return c;
  }

  std::string LastRequest() {
    // The server records each request as its path and decrypted parameter; the result is "" when
    // none has arrived.
    auto r = server_.Requests();
    return r.empty() ? "" : r.back();
  }

  vek::SuiteServer server_;
};

// ---- Encoding and address ----

TEST_F(OnlineCardTest, ParameterIsBase64ThenAesWithTheConfiguredKey) {
  const std::string plain = "userName=张三|cardNo=V1|shopName=总店";
  // The server's Decrypt must recover the exact fields, Chinese shop name included.
  EXPECT_EQ(plain, server_.Decrypt(CVekDataCommon::EncodeOnlineCardParam(plain)));

  // The key is a setting: a shop that changed it is not understood by a server that did not.
  SetClientIni("SYSCONFIG", "AESKEY", "0123456789ABCDEF");
  // After the client key changes, the server's decrypt yields "". It matches again once the server
  // takes the same key with the suite IV.
  EXPECT_EQ("", server_.Decrypt(CVekDataCommon::EncodeOnlineCardParam(plain)));
  server_.SetKey("0123456789ABCDEF", SuiteAesIv());
  EXPECT_EQ(plain, server_.Decrypt(CVekDataCommon::EncodeOnlineCardParam(plain)));
}

TEST_F(OnlineCardTest, NoAddressOrASeparatorInAValueSendsNothing) {
  std::string msg;
  // A value containing the "|" field separator is refused as kLocalError before any request. An
  // empty address is a logged server error that also sends nothing.
  EXPECT_EQ(OnlineCardResult::kLocalError, CVekDataCommon::QueryOnlineCard("V1|userName=x", msg));
  EXPECT_TRUE(server_.Requests().empty());
  SetClientIni("SYSCONFIG", "SUITESERVERURL", "");
  EXPECT_EQ(OnlineCardResult::kServerError, CVekDataCommon::QueryOnlineCard("V1", msg));
  EXPECT_EQ("服务器异常。", msg);
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(1, LogCount("SUITESERVERURL is not configured"));
}

// ---- Card query ----

TEST_F(OnlineCardTest, QueryDownloadsTheCardItsOperationsAndTheMember) {
  server_.PutCard(ServiceCard("V1", "CID1"));
  std::string msg;
  ASSERT_EQ(OnlineCardResult::kOk, CVekDataCommon::QueryOnlineCard("V1", msg)) << msg;
  // The recorded request shows the query path and the fields userName, cardNo and shopName taken
  // from the SetUp settings.
  EXPECT_EQ("/zadezOri/intf_queryOnlineCons userName=shop|cardNo=V1|shopName=总店",
            LastRequest());
  // The amounts come from the service's operations: 100 added, 20 free, 30 used, 90 left. The
  // stamp 2024-03-05 10:15:00 is the current time as this test environment reports it.
  EXPECT_EQ("S-V1|张三|金卡|1024|分店|13800000000|0.9|100.0|20.0|30.0|90.0|2024-01-01|2025-12-31|"
            "店员|1|2024-03-05 10:15:00",
            Row("select CustCode,CustName,CardName,CardType,ShopName,InitPassWord,DiscountRate,"
                "AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,UserName,Status,"
                "UpdateDate from T_VipCard where CardID='CID1' and CardNo='V1'"));
  // A member row is created under the service's customer code, with the card number in VipCard.
  EXPECT_EQ("1|张三|ZS|13800000000|V1|开卡会员",
            Row("select CustType,CustName,SearchCode,Tel,VipCard,Remark from T_Customer "
                "where CustCode='S-V1'"));
  // The first operation keeps the service key CID1-0 and its optDate and gets an UpdateDate. The
  // count of 2 matches the service's two operations.
  EXPECT_EQ("CID1-0|0|100.0|20.0|V1|S-V1|店员|2024-01-01 09:00:00|2024-03-05 10:15:00",
            Row("select OptID,OptType,AddAmount,FreeAmount,CardNo,CustCode,UserName,OptDate,"
                "UpdateDate from T_VipCardOptList where CardID='CID1' order by OptType"));
  EXPECT_EQ("2", Row("select count(1) from T_VipCardOptList where CardID='CID1'"));
  // Downloaded rows are the service's: nothing waits for upload.
  EXPECT_EQ("0", Row("select count(1) from T_VipCardOptList where UpdateDate=''"));
}

TEST_F(OnlineCardTest, DownloadingAKnownCardReplacesItsRowAndEveryOperation) {
  // Local state differs from the service everywhere: balance 999, an extra operation LOCAL-ONLY,
  // and amount 1 on CID1-0.
  AddCustomer("S-V1", "张三", "");
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 999, "S-V1");
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,OptType,AddAmount) "
       "values('LOCAL-ONLY','CID1','V1',2,999)");
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,OptType,AddAmount) "
       "values('CID1-0','CID1','V1',0,1)");
  server_.PutCard(ServiceCard("V1", "CID1"));
  std::string msg;
  ASSERT_EQ(OnlineCardResult::kOk, CVekDataCommon::QueryOnlineCard("V1", msg)) << msg;
  EXPECT_EQ("1|90.0", Row("select count(1),LeaveAmount from T_VipCard where CardNo='V1'"));
  // LOCAL-ONLY is gone and CID1-0 carries the service's 100, so the operations were replaced, not
  // merged. The single card row holds 90.
  EXPECT_EQ("CID1-0,100.0|CID1-1,30.0",
            Row("select group_concat(OptID||','||AddAmount,'|') from (select * from "
                "T_VipCardOptList where CardID='CID1' order by OptType)"));
  // The existing member is reused, not duplicated, and now carries the card number.
  EXPECT_EQ("1|V1", Row("select count(1),VipCard from T_Customer where CustCode='S-V1'"));
}

TEST_F(OnlineCardTest, MissingMembersTakeDefaults) {
  struct {
    int type;
    const char* name;
  } kinds[] = {{256, "次卡"}, {512, "期限卡"}, {1024, "充值卡"}, {8192, "套餐卡"},
               {16384, "理财卡"}};
  for (auto& k : kinds) {
    const std::string no = "N" + std::to_string(k.type);
    // cardType comes as a JSON text, which the reply reader accepts as a number. No name,
    // customer, dates or status are given.
    server_.SetNextReply("{\"dataList\":[{\"cardNo\":\"" + no + "\",\"cardType\":\"" +
                             std::to_string(k.type) + "\"}]}",
                         true);
    std::string msg;
    ASSERT_EQ(OnlineCardResult::kOk, CVekDataCommon::QueryOnlineCard(no, msg)) << k.type;
    // Each kind gets its own card name, the default customer name, today for both dates and status
    // 1.
    EXPECT_EQ(std::string(k.name) + "|会员|2024-03-05|2024-03-05|1",
              Row("select CardName,CustName,StartDate,EndDate,Status from T_VipCard "
                  "where CardNo=?",
                  {no}));
    // Fresh keys for the card and the member, the member created.
    EXPECT_EQ("1", Row("select count(1) from T_VipCard a inner join T_Customer b on "
                       "a.CustCode=b.CustCode where a.CardNo=? and a.CardID<>'' and "
                       "a.CustCode<>''",
                       {no}));
  }
}

TEST_F(OnlineCardTest, SaveOptListReplacesByKeyAndNeverByAnEmptyKey) {
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,OptType,AddAmount) "
       "values('K1','CID1','V1',2,1)");
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,OptType,AddAmount) "
       "values('','CID1','V1',2,2)");
  Json::Value opts;
  // One record has key K1; two records have no dataKey.
  ASSERT_TRUE(CJsonHelper::ParseJsonData(
      "[{\"dataKey\":\"K1\",\"optType\":1,\"money\":\"5\"},{\"optType\":1,\"money\":6},"
      "{\"optType\":1,\"money\":7}]",
      opts));
  std::string msg;
  ASSERT_TRUE(CVekDataCommon::SaveOptList(opts, "CID1", "V1", 1024, "C1", "甲", msg)) << msg;
  // K1's amount 1 becomes 5, and the two keyless records get fresh keys and are added as 6 and 7.
  // The keyless local row keeps 2, so the result is 2,5,6,7 with one empty key.
  EXPECT_EQ("2.0,5.0,6.0,7.0",
            Row("select group_concat(AddAmount) from (select AddAmount from T_VipCardOptList "
                "order by AddAmount)"));
  EXPECT_EQ("1", Row("select count(1) from T_VipCardOptList where OptID=''"));
}

TEST_F(OnlineCardTest, ServiceRefusalsAndActivationMessages) {
  server_.PutCard(ServiceCard("V1", "CID1"));
  server_.PutCard(ServiceCard("V2", "CID2"));
  // V2 exists on the server but is not activated.
  server_.SetActivated("V2", false);
  struct {
    const char* account;
    const char* cardNo;
    OnlineCardResult result;
    const char* activation;
  } cases[] = {
      {"shop", "V1", OnlineCardResult::kOk, "卡激活成功！"},
      {"shop", "V9", OnlineCardResult::kNotFound, "没有查询到卡信息！"},
      {"shop", "V2", OnlineCardResult::kNotActivated, "该卡还没有激活，请联系管理员激活！"},
      {"", "V1", OnlineCardResult::kAccountError, "账号密码错误或不存在。"},
  };
  // APPACCOUNT is set per case, so the empty account draws the account refusal. Only the V1 case
  // stores a card, hence the count of 1.
  for (auto& c : cases) {
    SetRuntime("APPACCOUNT", c.account);
    std::string msg;
    EXPECT_EQ(c.result, CVekDataCommon::ActivateOnlineCard(c.cardNo, msg)) << c.cardNo;
    EXPECT_EQ(c.activation, msg) << c.cardNo;
  }
  EXPECT_EQ("1", Row("select count(1) from T_VipCard"));
  server_.SetFault(Fault::kError);
  std::string msg;
  EXPECT_EQ(OnlineCardResult::kServerError, CVekDataCommon::ActivateOnlineCard("V1", msg));
  // A server fault gives the message with the dialog function's name in front.
  EXPECT_EQ("CVipCardDlg::GetWebVipCard()服务器异常。", msg);
}

// Every unusable reply: a clear message and no change to any local row.
TEST_F(OnlineCardTest, BadQueryRepliesChangeNothing) {
  AddCustomer("S-V1", "张三", "");
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 77, "S-V1");
  server_.PutCard(ServiceCard("V1", "CID1"));
  const std::string good = "{\"cardID\":\"CID1\",\"cardNo\":\"V1\",\"cardType\":1024}";
  // In "infinite money" the first card is valid and the second is not, so one bad record anywhere
  // refuses the whole reply and saves nothing.
  struct {
    const char* name;
    Fault fault;
    std::string reply;  // with fault kNone: the next reply's JSON, encrypted
  } cases[] = {
      {"Error", Fault::kError, ""},
      {"short", Fault::kShort, ""},
      {"truncated", Fault::kTruncated, ""},
      {"not JSON", Fault::kNotJson, ""},
      {"HTTP 500", Fault::kHttp500, ""},
      {"not an object", Fault::kNone, "[1,2]"},
      {"no dataList", Fault::kNone, "{\"list\":[]}"},
      {"dataList a text", Fault::kNone, "{\"dataList\":\"V1\"}"},
      {"record a number", Fault::kNone, "{\"dataList\":[5]}"},
      {"cardNo an array", Fault::kNone, "{\"dataList\":[{\"cardNo\":[1],\"cardType\":1024}]}"},
      {"no cardType", Fault::kNone, "{\"dataList\":[{\"cardNo\":\"V1\"}]}"},
      {"cardType a word", Fault::kNone, "{\"dataList\":[{\"cardNo\":\"V1\",\"cardType\":\"x\"}]}"},
      {"cardType no kind", Fault::kNone, "{\"dataList\":[{\"cardNo\":\"V1\",\"cardType\":3}]}"},
      {"huge rate", Fault::kNone,
       "{\"dataList\":[{\"cardNo\":\"V1\",\"cardType\":1024,\"discountRate\":1e300}]}"},
      {"infinite money", Fault::kNone,
       "{\"dataList\":[" + good + ",{\"cardNo\":\"V2\",\"cardType\":1024,\"optList\":"
       "[{\"optType\":1,\"money\":1e999}]}]}"},
      {"money an object", Fault::kNone,
       "{\"dataList\":[{\"cardNo\":\"V1\",\"cardType\":1024,\"optList\":"
       "[{\"optType\":1,\"money\":{\"a\":1}}]}]}"},
      {"optType out of range", Fault::kNone,
       "{\"dataList\":[{\"cardNo\":\"V1\",\"cardType\":1024,\"optList\":[{\"optType\":99}]}]}"},
      {"bad date", Fault::kNone,
       "{\"dataList\":[{\"cardNo\":\"V1\",\"cardType\":1024,\"endDate\":\"2024-13-45\"}]}"},
      {"huge text", Fault::kNone,
       "{\"dataList\":[{\"cardNo\":\"V1\",\"cardType\":1024,\"customerName\":\"" +
           std::string(5000, 'x') + "\"}]}"},
  };
  // There is one snapshot for all cases: every bad reply must leave every table exactly as it was.
  const std::string before = Snapshot();
  for (auto& c : cases) {
    if (c.fault != Fault::kNone)
      server_.SetFault(c.fault);
    else
      server_.SetNextReply(c.reply, true);
    ClearLog();
    std::string msg;
    EXPECT_EQ(OnlineCardResult::kServerError, CVekDataCommon::QueryOnlineCard("V1", msg))
        << c.name;
    EXPECT_EQ("服务器异常。", msg) << c.name;
    // After ClearLog, each refusal writes exactly one log line.
    EXPECT_EQ(1, LogCount("CVipCardDlg::GetWebVipCard()服务器异常。")) << c.name;
    EXPECT_EQ(before, Snapshot()) << c.name;
  }
  // A plain reply that is neither a refusal nor encrypted.
  server_.SetNextReply("<html>maintenance</html>");
  std::string msg;
  EXPECT_EQ(OnlineCardResult::kServerError, CVekDataCommon::QueryOnlineCard("V1", msg));
  EXPECT_EQ(before, Snapshot());
}

TEST_F(OnlineCardTest, QueryTimesOutWithoutChange) {
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 77);
  server_.PutCard(ServiceCard("V1", "CID1"));
  CHttpHelper::SetTimeouts(200, 400);
  // With short timeouts the client gives up on the held request; ReleaseHang then lets the
  // server's held request finish.
  server_.SetFault(Fault::kHang);
  const std::string before = Snapshot();
  std::string msg;
  EXPECT_EQ(OnlineCardResult::kServerError, CVekDataCommon::QueryOnlineCard("V1", msg));
  EXPECT_EQ("服务器异常。", msg);
  EXPECT_EQ(before, Snapshot());
  server_.ReleaseHang();
}

TEST_F(OnlineCardTest, CardNumberHeldByAnotherLocalCardIsRefused) {
  // Locally, the number V1 belongs to card LOCAL, while the service knows it as CID1.
  AddLocalCard("LOCAL", "V1", vek::kStoredValueCard, 77);
  server_.PutCard(ServiceCard("V1", "CID1"));
  const std::string before = Snapshot();
  std::string msg;
  EXPECT_EQ(OnlineCardResult::kLocalError, CVekDataCommon::QueryOnlineCard("V1", msg));
  EXPECT_EQ("卡号[V1]已被其他会员卡使用！", msg);
  EXPECT_EQ(before, Snapshot());
}

TEST_F(OnlineCardTest, QueryFailingAtAnyStatementLeavesTheDatabaseAsItWas) {
  AddCustomer("S-V1", "张三", "");
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 77, "S-V1");
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,OptType) values('OLD','CID1','V1',0)");
  vek::SuiteServer::Card second = ServiceCard("V2", "CID2");
  vek::SuiteServer::Card first = ServiceCard("V1", "CID1");
  server_.PutCard(first);
  server_.PutCard(second);
  // Two cards in one reply, so a failure in the second undoes the first.
  std::string one = server_.Decrypt(CHttpHelper::SendRequestByGet(
      server_.BaseUrl() + "/zadezOri/intf_queryOnlineCons?param=" +
      CEncode::EncodeURL(server_.Encrypt("userName=shop|cardNo=V1"))));
  std::string two = server_.Decrypt(CHttpHelper::SendRequestByGet(
      server_.BaseUrl() + "/zadezOri/intf_queryOnlineCons?param=" +
      CEncode::EncodeURL(server_.Encrypt("userName=shop|cardNo=V2"))));
  Json::Value a, b;
  ASSERT_TRUE(CJsonHelper::ParseJsonData(one, a));
  ASSERT_TRUE(CJsonHelper::ParseJsonData(two, b));
  a["dataList"].append(b["dataList"][0]);
  const std::string reply = CJsonHelper::JsonValue2CString(a);

  // Every statement position fails in turn: the query reports a local failure and the
  // database stays as it was.
  const int positions = SweepFaults(
      *db_, {.action =
                 [&] {
                   std::string msg;
                   const OnlineCardResult r = CVekDataCommon::QueryOnlineCard("V1", msg);
                   // A failed run must report the save failure as kLocalError. The lambda's result
                   // tells the sweep whether the run completed.
                   if (r != OnlineCardResult::kOk) {
                     EXPECT_EQ(OnlineCardResult::kLocalError, r);
                     EXPECT_EQ("保存会员卡信息失败！", msg);
                   }
                   return r == OnlineCardResult::kOk;
                 },
             .reset = [&] { server_.SetNextReply(reply, true); }});
  // More than five statement positions were swept. Both cards are present afterwards, so a run
  // without a fault saved them.
  EXPECT_GT(positions, 5);
  EXPECT_EQ("2", Row("select count(1) from T_VipCard where CardID in('CID1','CID2')"));
}

// ---- Balance ----

TEST_F(OnlineCardTest, BalanceSetsFiguresAndSendsOnlyAnElevenDigitMobile) {
  struct {
    const char* email;
    const char* mobile;
  } cases[] = {{"13800000000", "13800000000"}, {"12345", ""}, {"138000000001", ""}};
  server_.PutCard(ServiceCard("V1", "CID1"));
  // The customer's Email column holds the mobile. 13800000000 has 11 digits and is sent; 12345 and
  // the 12-digit value send an empty mobile.
  for (auto& c : cases) {
    Exec("delete from T_Customer where CustCode='C1'");
    Exec("delete from T_VipCard");
    AddCustomer("C1", "甲", c.email);
    // Locally the balance is 5 and the status 3; the service's 90, its dates and status 1 replace
    // them.
    AddLocalCard("CID1", "V1", vek::kStoredValueCard, 5, "C1", 3);
    std::string msg;
    ASSERT_TRUE(CVekDataCommon::GetOnlineCardBalance("V1", msg)) << msg;
    EXPECT_EQ(std::string("/zadezOri/intf_onlineBalance userName=shop|cardNo=V1|shopName=总店|"
                          "mobile=") + c.mobile,
              LastRequest());
    EXPECT_EQ("90.0|2024-01-01|2025-12-31|1",
              Row("select LeaveAmount,StartDate,EndDate,Status from T_VipCard where CardNo='V1'"));
  }
}

TEST_F(OnlineCardTest, BadBalanceRepliesLeaveTheBalanceClearedAndNothingElse) {
  AddCustomer("C1", "甲", "13800000000");
  server_.PutCard(ServiceCard("V1", "CID1"));
  struct {
    const char* name;
    Fault fault;
    const char* reply;
  } cases[] = {
      {"Error", Fault::kError, ""},
      {"short", Fault::kShort, ""},
      {"truncated", Fault::kTruncated, ""},
      {"not JSON", Fault::kNotJson, ""},
      {"refused", Fault::kNone, "{\"returnCode\":\"fail\",\"returnMsg\":\"卡已冻结\"}"},
      {"no returnCode", Fault::kNone, "{\"balance\":10,\"cardStatus\":1}"},
      {"no balance", Fault::kNone, "{\"returnCode\":\"success\",\"cardStatus\":1}"},
      {"balance a word", Fault::kNone, "{\"returnCode\":\"success\",\"balance\":\"lots\"}"},
      {"balance an object", Fault::kNone, "{\"returnCode\":\"success\",\"balance\":{}}"},
      {"huge balance", Fault::kNone, "{\"returnCode\":\"success\",\"balance\":1e300}"},
      {"status out of range", Fault::kNone,
       "{\"returnCode\":\"success\",\"balance\":1,\"cardStatus\":9}"},
      {"status with SQL", Fault::kNone,
       "{\"returnCode\":\"success\",\"balance\":1,\"cardStatus\":\"1 where 1=1; --\"}"},
      {"bad date", Fault::kNone,
       "{\"returnCode\":\"success\",\"balance\":1,\"endDate\":\"tomorrow\"}"},
      {"returnCode a number", Fault::kNone, "{\"returnCode\":[\"success\"],\"balance\":1}"},
  };
  for (auto& c : cases) {
    Exec("delete from T_VipCard");
    // Both cards are rebuilt each round, V1 with 55 and status 3 and V2 with 66, so every case
    // starts alike.
    AddLocalCard("CID1", "V1", vek::kStoredValueCard, 55, "C1", 3);
    AddLocalCard("CID2", "V2", vek::kStoredValueCard, 66, "C1", 1);
    if (c.fault != Fault::kNone)
      server_.SetFault(c.fault);
    else
      server_.SetNextReply(c.reply);
    std::string msg;
    EXPECT_FALSE(CVekDataCommon::GetOnlineCardBalance("V1", msg)) << c.name;
    EXPECT_EQ("从服务器读卡余额失败！", msg) << c.name;
    // V1's balance is cleared to 0, but its dates and status 3 stay, and V2 keeps 66.
    EXPECT_EQ("0.0|2024-01-01|2024-12-31|3",
              Row("select LeaveAmount,StartDate,EndDate,Status from T_VipCard where CardNo='V1'"))
        << c.name;
    EXPECT_EQ("66.0", Row("select LeaveAmount from T_VipCard where CardNo='V2'")) << c.name;
  }
  ClearLog();
  // The service's refusal text reaches the log once.
  server_.SetNextReply("{\"returnCode\":\"fail\",\"returnMsg\":\"卡已冻结\"}");
  std::string msg;
  EXPECT_FALSE(CVekDataCommon::GetOnlineCardBalance("V1", msg));
  EXPECT_EQ(1, LogCount("卡已冻结"));
}

TEST_F(OnlineCardTest, BalanceTimesOutAtZero) {
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 55);
  CHttpHelper::SetTimeouts(200, 400);
  server_.SetFault(Fault::kHang);
  std::string msg;
  EXPECT_FALSE(CVekDataCommon::GetOnlineCardBalance("V1", msg));
  // A time-out also leaves the balance at 0.
  EXPECT_EQ("0.0", Row("select LeaveAmount from T_VipCard where CardNo='V1'"));
  server_.ReleaseHang();
}

// ---- Operations ----

class OnlineOptTest : public OnlineCardTest {
 protected:
  void SetUp() override {
    OnlineCardTest::SetUp();
    AddCustomer("C1", "甲", "13900000000");
    AddLocalCard("CID1", "V1", vek::kStoredValueCard, 0);
    // The local balance is 0, so every figure after an operation comes from the service.
    server_.PutCard(ServiceCard("V1", "CID1"));  // balance 90 on the service
  }
  CVekDataCommon::OnlineCardOpt Recharge(const std::string& key, double money, double gift) {
    CVekDataCommon::OnlineCardOpt o;
    o.cardNo = "V1";
    o.cardID = "CID1";
    o.customerCode = "C1";
    o.customerName = "甲";
    o.money = money;
    o.gift = gift;
    o.dataKey = key;
    // optType 2 is the recharge; the tests turn it into 1 for a consume.
    o.optType = 2;
    o.cardType = 1024;
    o.startDate = "2024-03-05";
    o.endDate = "2026-03-05";
    o.orderNumb = "XS001";
    return o;
  }
  std::string LocalCard() {
    return Row("select LeaveAmount,StartDate,EndDate,Status from T_VipCard where CardNo='V1'");
  }
};

TEST_F(OnlineOptTest, OperationRoundTrip) {
  std::string msg;
  ASSERT_TRUE(CVekDataCommon::SendVipCardOptOnline(Recharge("K1", 100, 20), msg)) << msg;
  // 100 + 20 on the service's 90 gives 210. The end date moves to the operation's 2026-03-05.
  EXPECT_EQ("210.0|2024-01-01|2026-03-05|1", LocalCard());

  const std::string req = LastRequest();
  ASSERT_EQ(0u, req.find("/zadezOri/intf_onlineCons "));
  Json::Value doc;
  // After the path, the parameter is a JSON document whose datas array holds the one record;
  // amounts go as texts with two decimals.
  ASSERT_TRUE(CJsonHelper::ParseJsonData(req.substr(req.find(' ') + 1), doc));
  const Json::Value& r = doc["datas"][0];
  EXPECT_EQ("100.00", r["money"].asString());
  EXPECT_EQ("20.00", r["gift"].asString());
  EXPECT_EQ("XS001", r["orderNumb"].asString());
  EXPECT_EQ("admin", r["optUser"].asString());
  EXPECT_EQ("总店", r["shopName"].asString());
  EXPECT_EQ("shop", r["userName"].asString());
  EXPECT_EQ("13900000000", r["mobNumb"].asString());  // read from the customer
  EXPECT_EQ(0, r["isDelete"].asInt());

  CVekDataCommon::OnlineCardOpt consume = Recharge("K2", 50, 0);
  consume.optType = 1;
  ASSERT_TRUE(CVekDataCommon::SendVipCardOptOnline(consume, msg)) << msg;
  // Consuming 50 leaves 160.
  EXPECT_EQ("160.0", Row("select LeaveAmount from T_VipCard where CardNo='V1'"));

  // Deleting the recharge: the ledger's stored row, loaded and sent with isDelete.
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,CustCode,CustName,CardType,OptType,"
       "AddAmount,FreeAmount,StartDate,EndDate) values('K1','CID1','V1','C1','甲',1024,2,100,20,"
       "'2024-03-05','2026-03-05')");
  CVekDataCommon::OnlineCardOpt del;
  ASSERT_TRUE(CVekDataCommon::LoadOnlineCardOpt("K1", del));
  // The amount is read from the ledger row and the mobile from the customer's Email.
  EXPECT_EQ(100, del.money);
  EXPECT_EQ("13900000000", del.mobNumb);
  del.isDelete = true;
  ASSERT_TRUE(CVekDataCommon::SendVipCardOptOnline(del, msg)) << msg;
  // Deleting the 100 + 20 recharge takes 160 to 40, and the server's own balance agrees.
  EXPECT_EQ("40.0", Row("select LeaveAmount from T_VipCard where CardNo='V1'"));
  vek::SuiteServer::Card onServer;
  ASSERT_TRUE(server_.GetCard("V1", onServer));
  EXPECT_DOUBLE_EQ(40, onServer.balance);
}

TEST_F(OnlineOptTest, RefusedOperationChangesNothingAndGivesTheReason) {
  CVekDataCommon::OnlineCardOpt consume = Recharge("K2", 500, 0);
  consume.optType = 1;
  const std::string before = Snapshot();
  std::string msg;
  EXPECT_FALSE(CVekDataCommon::SendVipCardOptOnline(consume, msg));
  // 500 against a balance of 90 is refused. The service's message comes back and is logged once.
  EXPECT_EQ("余额不足", msg);
  EXPECT_EQ(before, Snapshot());
  EXPECT_EQ(1, LogCount("余额不足"));
}

TEST_F(OnlineOptTest, OfflineModeSendsNothing) {
  SetRuntime("_NETCARD", "0");
  std::string msg;
  // Offline, sending counts as success and makes no request.
  EXPECT_TRUE(CVekDataCommon::SendVipCardOptOnline(Recharge("K1", 100, 0), msg));
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(OnlineOptTest, BadOperationRepliesChangeNothing) {
  struct {
    const char* name;
    Fault fault;
    const char* reply;
  } cases[] = {
      {"Error", Fault::kError, ""},
      {"short", Fault::kShort, ""},
      {"truncated", Fault::kTruncated, ""},
      {"not JSON", Fault::kNotJson, ""},
      {"HTTP 500", Fault::kHttp500, ""},
      {"hang", Fault::kHang, ""},
      {"no balance", Fault::kNone, "{\"returnCode\":\"success\",\"endDate\":\"2030-01-01\"}"},
      {"balance as text", Fault::kNone, "{\"returnCode\":\"success\",\"balance\":\"12abc\"}"},
      {"negative huge", Fault::kNone, "{\"returnCode\":\"success\",\"balance\":-1e12}"},
      {"dates wrong type", Fault::kNone,
       "{\"returnCode\":\"success\",\"balance\":5,\"startDate\":true}"},
      {"an array", Fault::kNone, "[\"success\",5]"},
  };
  CHttpHelper::SetTimeouts(200, 400);
  // LeaveAmount 33 is set before the snapshot so that a changed or cleared balance would show. A
  // failed operation must leave it.
  Exec("update T_VipCard set LeaveAmount=33");
  const std::string before = Snapshot();
  for (auto& c : cases) {
    if (c.fault != Fault::kNone)
      server_.SetFault(c.fault);
    else
      server_.SetNextReply(c.reply);
    std::string msg;
    EXPECT_FALSE(CVekDataCommon::SendVipCardOptOnline(Recharge("K1", 100, 0), msg)) << c.name;
    EXPECT_EQ("服务器异常。", msg) << c.name;
    EXPECT_EQ(before, Snapshot()) << c.name;
    // Releasing after each case lets a held request end before the next one starts.
    server_.ReleaseHang();
  }
}

TEST_F(OnlineOptTest, ADocumentOfSeveralCardsIsRefused) {
  Json::Value doc(Json::objectValue);
  doc["datas"].append(CVekDataCommon::MakeOnlineCardOptRecord(Recharge("K1", 1, 0)));
  CVekDataCommon::OnlineCardOpt other = Recharge("K2", 1, 0);
  other.cardNo = "V2";
  doc["datas"].append(CVekDataCommon::MakeOnlineCardOptRecord(other));
  std::string msg;
  // Records of V1 and V2 in one document, and a document with no datas, are both refused before
  // anything is sent.
  EXPECT_FALSE(CVekDataCommon::PostOnlineCardOpt(doc, msg));
  EXPECT_FALSE(CVekDataCommon::PostOnlineCardOpt(Json::Value(Json::objectValue), msg));
  EXPECT_TRUE(server_.Requests().empty());
}

// ---- Balance reconciliation ----

class ReconcileTest : public OnlineCardTest {
 protected:
  void SetUp() override {
    OnlineCardTest::SetUp();
    AddCustomer("C1", "甲", "");
  }
};

TEST_F(ReconcileTest, RefusesBeforeAsking) {
  // Status 0 makes BLANK a blank card.
  AddLocalCard("BLANK", "V0", vek::kStoredValueCard, 0, "C1", 0);
  std::string msg;
  struct {
    const char* cardID;
    const char* msg;
  } cases[] = {{"", "请先读卡！"}, {"NOPE", "空白卡，请先开卡！"}, {"BLANK", "空白卡，请先开卡！"}};
  // An empty id asks for the card to be read first; an unknown id and a status-0 card both get the
  // blank-card message.
  for (auto& c : cases) {
    EXPECT_FALSE(CVekDataCommon::ReconcileOnlineCard(c.cardID, msg));
    EXPECT_EQ(c.msg, msg);
  }
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 0);
  // An operation with an empty UpdateDate waits for upload, so reconciliation refuses without a
  // request.
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,CustCode,UpdateDate) "
       "values('P1','CID1','V1','C1','')");
  EXPECT_FALSE(CVekDataCommon::ReconcileOnlineCard("CID1", msg));
  EXPECT_EQ("您还有会员卡操作数据没有同步，请稍候重试！", msg);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ReconcileTest, ReplacesTotalsAndOperations) {
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 999);
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,CustCode,UpdateDate) "
       "values('STALE','CID1','V1','C1','2024-01-01')");
  vek::SuiteServer::Card c = ServiceCard("V1", "CID1");
  // This adds a recharge of 50 + 5 and a consume of 40 that is marked deleted.
  c.opts.push_back(Opt("CID1-2", 2, 50, 5));
  vek::SuiteServer::CardOpt deleted = Opt("CID1-3", 1, 40);
  deleted.isDelete = 1;
  c.opts.push_back(deleted);
  server_.PutCard(c);
  std::string msg;
  ASSERT_TRUE(CVekDataCommon::ReconcileOnlineCard("CID1", msg)) << msg;
  EXPECT_EQ("校对会员卡余额成功！", msg);
  EXPECT_EQ("/zadezOri/intf_queryVipcardInfo userName=shop|fileKey=CID1|shopName=总店",
            LastRequest());
  // Added 100 + 50 = 150, free 20 + 5 = 25, used 30 because the deleted 40 does not count, left
  // 150 + 25 - 30 = 145.
  EXPECT_EQ("150.0|25.0|30.0|145.0|2024-01-01|2025-12-31|2024-03-05 10:15:00",
            Row("select AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,"
                "UpdateDate from T_VipCard where CardID='CID1'"));
  // All four service operations are stored, the deleted one with IsDelete, and STALE is removed.
  EXPECT_EQ("4|0|1",
            Row("select count(1),sum(OptID='STALE'),sum(IsDelete) from T_VipCardOptList "
                "where CardID='CID1'"));
  // Nothing downloaded waits for upload, so the next reconciliation may run at once.
  EXPECT_TRUE(CVekDataCommon::ReconcileOnlineCard("CID1", msg)) << msg;
}

TEST_F(ReconcileTest, CardKindsAndReturns) {
  struct {
    const char* name;
    int type;
    std::vector<vek::SuiteServer::CardOpt> opts;
    const char* want;  // Add|Free|Used|Leave|EndDate|Status
  } cases[] = {
      {"count card", 256, {Opt("a", 0, 10, 2), Opt("b", 1, 3)}, "10.0|2.0|3.0|9.0|2025-12-31|1"},
      {"period card uses", 512, {Opt("a", 0, 365), Opt("b", 1, 1), Opt("c", 1, 1)},
       "0.0|0.0|2.0|7.0|2025-12-31|1"},
      {"money card", 1024, {Opt("a", 0, 10.5, 0.25), Opt("b", 1, 3.1)},
       "10.5|0.25|3.1|7.65|2025-12-31|1"},
      {"returned money card", 1024, {Opt("a", 0, 100), Opt("b", 3, 0)},
       "100.0|0.0|0.0|0.0|1970-01-01|2"},
      {"returned period card", 512, {Opt("a", 0, 365), Opt("b", 3, 0)},
       "0.0|0.0|0.0|7.0|1970-01-01|2"},
  };
  for (auto& c : cases) {
    Exec("delete from T_VipCard");
    Exec("delete from T_VipCardOptList");
    AddLocalCard("CID1", "V1", c.type, 7);
    Exec("update T_VipCard set AddAmount=0");
    vek::SuiteServer::Card card = ServiceCard("V1", "CID1", c.type);
    card.opts = c.opts;
    server_.PutCard(card);
    std::string msg;
    ASSERT_TRUE(CVekDataCommon::ReconcileOnlineCard("CID1", msg)) << c.name << msg;
    // Count card: 10 + 2 - 3 = 9. Period card: amounts 0, two uses, local 7 kept. Money card: 10.5
    // + 0.25 - 3.1 = 7.65. Type 3 returns the card: end 1970-01-01, status 2, money balance 0,
    // period card keeps 7.
    EXPECT_EQ(c.want, Row("select AddAmount,FreeAmount,UsedAmount,LeaveAmount,EndDate,Status "
                          "from T_VipCard where CardID='CID1'"))
        << c.name;
  }
}

TEST_F(ReconcileTest, FailuresChangeNothing) {
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 77);
  Exec("insert into T_VipCardOptList(OptID,CardID,CardNo,CustCode,UpdateDate) "
       "values('KEEP','CID1','V1','C1','2024-01-01')");
  server_.PutCard(ServiceCard("V1", "CID1"));
  // other lists an operation of card OTHER, which reconciling CID1 refuses.
  const std::string other =
      "{\"cardInfo\":{\"contents\":{\"cardOptTypeList\":[],\"cardOptList\":"
      "[{\"optID\":\"x\",\"cardID\":\"OTHER\",\"optType\":1}]}}}";
  struct {
    const char* name;
    Fault fault;
    std::string reply;
    bool encrypt;
    const char* msg;
  } cases[] = {
      {"Error", Fault::kError, "", false, "服务器异常。"},
      {"truncated", Fault::kTruncated, "", false, "服务器异常。"},
      {"not JSON", Fault::kNotJson, "", false, "服务器异常。"},
      {"account", Fault::kNone, "{\"returnCode\":\"userError\"}", false, "账号密码错误或不存在。"},
      {"no member", Fault::kNone, "{\"returnCode\":\"noData\"}", false,
       "会员资料不存在，请稍候重试！"},
      {"no contents", Fault::kNone, "{\"cardInfo\":{}}", true, "服务器异常。"},
      {"lists missing", Fault::kNone, "{\"cardInfo\":{\"contents\":{}}}", true,
       "校对会员卡余额失败！"},
      {"another card", Fault::kNone, other, true, "校对会员卡余额失败！"},
      {"bad type entry", Fault::kNone,
       "{\"cardInfo\":{\"contents\":{\"cardOptList\":[],\"cardOptTypeList\":"
       "[{\"optType\":0,\"addAmount\":\"1e400\"}]}}}",
       true, "校对会员卡余额失败！"},
  };
  // Plain refusals map to their own messages. Encrypted replies without contents give the server
  // message; unusable lists, another card's operation or an overflowing "1e400" text give the
  // reconcile failure message.
  const std::string before = Snapshot();
  for (auto& c : cases) {
    if (c.fault != Fault::kNone)
      server_.SetFault(c.fault);
    else
      server_.SetNextReply(c.reply, c.encrypt);
    ClearLog();
    std::string msg;
    EXPECT_FALSE(CVekDataCommon::ReconcileOnlineCard("CID1", msg)) << c.name;
    EXPECT_EQ(c.msg, msg) << c.name;
    EXPECT_EQ(before, Snapshot()) << c.name;
  }
  server_.SetFault(Fault::kError);
  ClearLog();
  std::string msg;
  EXPECT_FALSE(CVekDataCommon::ReconcileOnlineCard("CID1", msg));
  // A fault logs the server message under the reconciliation's dialog function name.
  EXPECT_EQ(1, LogCount("CVipCardDlg::OnStnClickedStaticGetbal() 服务器异常。"));
}

TEST_F(ReconcileTest, FailingStatementRollsBack) {
  AddLocalCard("CID1", "V1", vek::kStoredValueCard, 77);
  server_.PutCard(ServiceCard("V1", "CID1"));
  // Without reset, the server answers from the stored card on every run.
  SweepFaults(*db_, {.action = [] {
                       std::string msg;
                       return CVekDataCommon::ReconcileOnlineCard("CID1", msg);
                     }});
}

// ---- Card number import ----

class ImportTest : public OnlineCardTest {
 protected:
  void SetUp() override {
    OnlineCardTest::SetUp();
    // The product carries the service card's name and type, so the import can find it.
    Exec("insert into T_Prod(ProdID,ProdName,TypeFlag) values('P-CARD','金卡',1024)");
    vek::SuiteServer::Card c = ServiceCard("V1", "CID1");
    c.initPassWord = "Pw-Secret-123";
    server_.PutCard(c);
  }
};

TEST_F(ImportTest, RegistersTheNumberWithItsCodeEncrypted) {
  std::string msg;
  ASSERT_EQ(OnlineCardResult::kOk, CVekDataCommon::ImportOnlineCardNo("V1", msg)) << msg;
  // The base-data request carries the number as fileKey and no shopName.
  EXPECT_EQ("/zadezOri/intf_queryVipcardBaseInfo userName=shop|fileKey=V1", LastRequest());
  // The number is registered under the product found by name, with today's date and a count of 1.
  EXPECT_EQ("P-CARD|手动添加|2024-03-05|1",
            Row("select ProdID,BillType,BillDate,IMEICount from T_ProdIMEI where IMEINO='V1'"));
  const std::string stored = Row("select IMEIPwd from T_ProdIMEI where IMEINO='V1'");
  // The password is stored encrypted; DecryptSecret gives the service's text back.
  EXPECT_NE("Pw-Secret-123", stored);
  EXPECT_EQ("Pw-Secret-123", DecryptSecret(stored));

  // Known now: no second request, no second row.
  server_.ClearRequests();
  EXPECT_EQ(OnlineCardResult::kOk, CVekDataCommon::ImportOnlineCardNo("V1", msg));
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ("1", Row("select count(1) from T_ProdIMEI"));
  // Numbers not imported: nothing asked.
  SetClientIni("SYSCONFIG", "IMPORTCARDNO", "0");
  EXPECT_EQ(OnlineCardResult::kOk, CVekDataCommon::ImportOnlineCardNo("V7", msg));
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ImportTest, FailuresRegisterNothing) {
  struct {
    const char* name;
    const char* cardNo;
    Fault fault;
    const char* reply;
    bool encrypt;
    OnlineCardResult result;
    const char* msg;
  } cases[] = {
      {"Error", "V1", Fault::kError, "", false, OnlineCardResult::kServerError, "服务器异常。"},
      {"time-out", "V1", Fault::kHang, "", false, OnlineCardResult::kServerError, "服务器异常。"},
      {"account", "V1", Fault::kNone, "{\"returnCode\":\"userError\"}", false,
       OnlineCardResult::kAccountError, "账号密码错误或不存在。"},
      {"unknown", "V9", Fault::kNone, "", false, OnlineCardResult::kNotFound,
       "客户资料不存在，请稍候重试！"},
      {"no name", "V1", Fault::kNone, "{\"cardBaseInfo\":{\"initPassWord\":\"x\"}}", true,
       OnlineCardResult::kServerError, "服务器异常。"},
      {"name an object", "V1", Fault::kNone, "{\"cardBaseInfo\":{\"cardName\":{}}}", true,
       OnlineCardResult::kServerError, "服务器异常。"},
      {"no product", "V1", Fault::kNone, "{\"cardBaseInfo\":{\"cardName\":\"银卡\"}}", true,
       OnlineCardResult::kLocalError, "会员卡产品[银卡]不存在！"},
  };
  CHttpHelper::SetTimeouts(200, 400);
  for (auto& c : cases) {
    if (c.fault != Fault::kNone)
      server_.SetFault(c.fault);
    else if (*c.reply)
      server_.SetNextReply(c.reply, c.encrypt);
    std::string msg;
    EXPECT_EQ(c.result, CVekDataCommon::ImportOnlineCardNo(c.cardNo, msg)) << c.name;
    EXPECT_EQ(c.msg, msg) << c.name;
    // No case registers a number.
    EXPECT_EQ("0", Row("select count(1) from T_ProdIMEI")) << c.name;
    server_.ReleaseHang();
  }
}

TEST_F(ImportTest, NoPasswordOrParameterReachesTheLog) {
  std::string msg;
  ASSERT_EQ(OnlineCardResult::kOk, CVekDataCommon::ImportOnlineCardNo("V1", msg));
  // A success, a fault and a refusal all write to the log, yet neither the password nor any
  // "param=" text may appear there.
  server_.SetFault(Fault::kError);
  CVekDataCommon::QueryOnlineCard("V1", msg);
  server_.SetNextReply("{\"returnCode\":\"fail\",\"returnMsg\":\"x\"}");
  CVekDataCommon::GetOnlineCardBalance("V1", msg);
  const std::string log = ReadLog();
  EXPECT_NE(std::string::npos, log.find("GetOnlineCardBalance"));
  EXPECT_EQ(std::string::npos, log.find("Pw-Secret-123"));
  EXPECT_EQ(std::string::npos, log.find("param="));
}

}  // namespace

// Every writer of the member area that a window or a save pipeline runs, failed at each of its
// statements in turn (testing/fault_sweep.h): a failed run leaves the database and the change
// folders as they were, a run that succeeds anyway leaves what the clean run left.
//
// Writers swept here (the others of the area are swept beside their own tests: card actions in
// cards/card_actions_test.cpp, card operations in member/card_ledger_test.cpp, service cards in
// member/service_cards_test.cpp, the online card in member/online_card_test.cpp):
//   points     AddBillScore (a sale's points, and again replacing them), DeleteBillScore,
//              InsertScoreRow, CheckVipUpgrade, AddReferralRebate, BookScoreByHand (given,
//              redeemed, opening), RefreshAllScore;
//   cards      VipCardChange (number, kind, product, remark, status), RenameVipCardNo,
//              SaveVipCardItem (a new item, topping up an item), UpdateVipCardItem (consume,
//              recharge), SaveFinanceCardDeposits, UpdateTableFieldFloat.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "customer/customer_entries.h"
#include "data/settings.h"
#include "member/card_ledger.h"
#include "member/member_points.h"
#include "member/vip_card_issue.h"
#include "testing/fault_sweep.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;
using namespace CVekDataCommon;

namespace {

// One writer of the table: its name, the call, and whether it owns its transaction.
struct Writer {
  const char* name;
  std::function<bool()> action;
  bool ownsTransaction = false;
};

class MemberFaultSweeps : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    SetClientIni("SYSCONFIG", "MOBDATASHOPNAME", "总店");
    SetClientIni("SYSCONFIG", "AMOUNTTOSCORE", "10");
    // 甲 was referred by 乙, who was referred by 丙.
    AddCustomer("C1", "甲");
    AddCustomer("C2", "乙");
    AddCustomer("C3", "丙");
    Exec("update T_Customer set VipTypeName='普通客户',Tel='13800000001'");
    Exec("update T_Customer set ParentCode='C2' where CustCode='C1'");
    Exec("update T_Customer set ParentCode='C3' where CustCode='C2'");
    Exec("insert into T_VipLevelSet(LevelName,LevelType) values('金卡会员',1)");
    Exec("insert into T_VipCard(CardID,CardNo,CustCode,CardName) values('D1','C1','C1','普通客户')");
    Exec("insert into T_Prod(ProdID,ProdCode,ProdName,TypeFlag,Status) values"
         "('PSV','PSV','储值卡',1024,1),('PA','PA','洗发',0,1),('PB','PB','护理',0,1)");
    SetSysSetting(*db_, "shengjiInfo",
                  R"([{"fromCustomerType":"普通客户","toCustomerType":"金卡会员","type":"1",)"
                  R"("money":"1000"}])");
    SetSysSetting(*db_, "fanliInfo",
                  R"({"items":[{"customerType":"普通客户","fanli":"10","chongzhifl":"5",)"
                  R"("jibie":"1"},{"customerType":"普通客户","fanli":"2","jibie":"2"}]})");
    SetSysSetting(*db_, "chuzhicardInfo",
                  R"([{"cardType":"理财一年","money":"1200","youxiaoqi":"3","zengsong":"30"}])");
    Fixed();
    stored_ = Issue("V1", kStoredValueCard, 100);
    package_ = Issue("T1", kPackageCard, 0);
    finance_ = Issue("L1", kFinanceCard, 1200);
    EXPECT_TRUE(SaveVipCardItem(package_, "PA", "", 100, 10));
    EXPECT_TRUE(AddBillScore("甲", "XSD0", kScoreSale, 300, ""));
  }

  static void Fixed() { VekClock::SetFixed("2024-03-05 10:15:00"); }

  std::string Issue(const std::string& no, int type, double add) {
    Json::Value extra;
    extra["AddAmount"] = CUtil::GetFormatString(add, 2);
    extra["FreeAmount"] = "0";
    extra["EndDate"] = "2100-01-01";
    std::string cardID;
    EXPECT_TRUE(SaveVipCard(no, cardID, "C1", "", type, "13800000001", "", extra, "admin"));
    EXPECT_TRUE(SaveVipCardOpt("I-" + no, "C1", cardID, kVipOptIssue, "", add, 0, add, 1, extra));
    return cardID;
  }

  // Sweeps each writer in turn; each starts where the clean run of the one before left.
  void SweepAll(const std::vector<Writer>& writers) {
    for (const Writer& w : writers) {
      SCOPED_TRACE(w.name);
      SweepFaults(*db_, {.action = w.action,
                         .ownsTransaction = w.ownsTransaction,
                         .reset = [] { Fixed(); }});
    }
  }

  std::string stored_, package_, finance_;
};

TEST_F(MemberFaultSweeps, PointsWritersFailWhole) {
  std::string msg;
  SweepAll({
      {"a sale's points", [] { return AddBillScore("甲", "XSD1", kScoreSale, 1200, ""); }},
      {"the same bill's points again",
       [] { return AddBillScore("甲", "XSD1", kScoreSale, 800, "C1", "改单"); }},
      {"category upgrade", [] { return CheckVipUpgrade("C1", "XSD1", 1200); }},
      {"referral rebate of a sale", [] { return AddReferralRebate("C1", "XSD1", 1200, ""); }},
      {"referral rebate of a card consumption",
       [] { return AddReferralRebate("C1", "XK1", 300, "V1", true); }},
      {"a points row",
       [] {
         return !InsertScoreRow({.vipCardNo = "C1",
                                 .companyCode = "C1",
                                 .companyName = "甲",
                                 .scoreBillCode = "XSD9",
                                 .scoreType = kScoreGiven,
                                 .amount = 0,
                                 .score = 5,
                                 .remark = "赠送"})
                     .empty();
       }},
      {"a bill's points deleted", [] { return DeleteBillScore("XSD1", "", kScoreSale); }},
      {"points given by hand",
       [&] { return BookScoreByHand("甲", kScoreGiven, 50, "C1", "赠送", msg); }, true},
      {"points redeemed by hand",
       [&] { return BookScoreByHand("甲", kScoreRedeem, -20, "C1", "兑换", msg); }, true},
      {"opening points by hand",
       [&] { return BookScoreByHand("乙", kScoreOpening, 70, "C2", "期初", msg); }, true},
      {"every member's points rebuilt", [&] { return RefreshAllScore(msg); }, true},
  });
}

TEST_F(MemberFaultSweeps, CardEditsItemsAndDepositsFailWhole) {
  const std::string item = Str("select CardItemID from T_VipCardItem where CardID=?", {package_});
  std::string msg;
  SweepAll({
      {"card edited", [&] { return VipCardChange(stored_, "V9", kStoredValueCard, "PSV", "改", 1); }},
      {"card renumbered", [] { return RenameVipCardNo("V9", "V8", "PSV", "储值卡"); }},
      {"a new package item", [&] { return SaveVipCardItem(package_, "PB", "", 30, 0); }},
      {"a package item topped up",
       [&] { return SaveVipCardItem(package_, "PA", "", 20, 5, kVipOptRecharge, "", &msg); }},
      {"a package item consumed",
       [&] { return UpdateVipCardItem(item, kVipOptConsume, 15, 0, 1, "", &msg); }},
      {"a package item recharged",
       [&] { return UpdateVipCardItem(item, kVipOptRecharge, 10, 2, 1, "", &msg); }},
      {"finance card deposits",
       [&] { return SaveFinanceCardDeposits(finance_, "理财一年", false, &msg); }},
      {"one card figure",
       [&] { return UpdateTableFieldFloat("T_VipCard", "DiscountRate", 0.9, "CardID", stored_); }},
  });
}

}  // namespace

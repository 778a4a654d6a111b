/*
 * Exercises the member-points functions against the RecordsTest database: the simple earning rule,
 * re-saving and deleting a bill's points, hand-entered rows, the points list, the full refresh and
 * its rollback, recharge bonus steps, category upgrades, referral rebates and the advanced rules.
 * Each test sets its configuration through SetClientIni (client settings) or SetSysSetting
 * (database settings), calls the functions, and checks the T_VipMemberScore rows and the
 * customers' "InitScore|CurScore" totals with plain SQL. Every test starts from the two members C1
 * "甲" and C2 "乙" built in SetUp.
 */
#include "member/member_points.h"

#include <gtest/gtest.h>

#include "data/settings.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

// Every customer is put in the category 普通客户, which the upgrade and rebate rules below name as
// their starting category.
class Points : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    AddCustomer("C1", "甲");
    AddCustomer("C2", "乙");
    Exec("update T_Customer set VipTypeName='普通客户'");
  }
  // Gives the opening points and the other points as one text, e.g. "0.0|13.0" for 13 earned
  // points and no opening adjustment.
  std::string Totals(const std::string& code) {
    return Row("select InitScore||'|'||CurScore from T_Customer where CustCode=?", {code});
  }
};

TEST_F(Points, EarnedPointsFollowTheAmountPerPoint) {
  SetClientIni("SYSCONFIG", "AMOUNTTOSCORE", "10");
  struct {
    double money;
    double points;
  } cases[] = {{99, 9}, {100, 10}, {9.99, 0}, {-99, -9}};
  for (auto& c : cases) EXPECT_EQ(c.points, ComputeScore(kScoreSale, c.money, "C1", "")) << c.money;
  SetClientIni("SYSCONFIG", "AMOUNTTOSCORE", "0");
  // With AMOUNTTOSCORE 0 the divisor becomes 1, so 99.5 gives 99.5 points, cut to 99.
  EXPECT_EQ(99, ComputeScore(kScoreSale, 99.5, "C1", "")) << "0 counts as 1";
}

// The second save removes the first save's row (25 points) before adding its own, so only 130 / 10
// = 13 remains, booked to the default card, whose number is the customer code C1.
TEST_F(Points, SavingABillTwiceKeepsOneRow) {
  SetClientIni("SYSCONFIG", "AMOUNTTOSCORE", "10");
  ASSERT_TRUE(AddBillScore("甲", "XSD001", kScoreSale, 250, ""));
  ASSERT_TRUE(AddBillScore("甲", "XSD001", kScoreSale, 130, ""));
  EXPECT_EQ("1|C1|13.0|单据[XSD001]产生积分[13]",
            Row("select count(*),max(VipCardNo),sum(Score),max(Remark) from T_VipMemberScore"));
  // Sale points go to CurScore; InitScore only collects opening adjustments (type 2).
  EXPECT_EQ("0.0|13.0", Totals("C1"));
  EXPECT_DOUBLE_EQ(13, GetTotalScore("C1", "甲"));
  // Removing the bill's rows also takes their 13 points back off CurScore.
  ASSERT_TRUE(DeleteBillScore("XSD001", "", kScoreSale));
  EXPECT_EQ("0.0|0.0", Totals("C1"));
  EXPECT_EQ(0, Int("select count(*) from T_VipMemberScore"));
}

// The walk-in customer earns nothing, even for a bill of 500.
TEST_F(Points, WalkInCustomerEarnsNothingAndHandEntriesKeepTheirPoints) {
  AddCustomer("C0", "默认客户");
  ASSERT_TRUE(AddBillScore("默认客户", "XSD9", kScoreSale, 500, ""));
  EXPECT_EQ(0, Int("select count(*) from T_VipMemberScore"));
  SetClientIni("SYSCONFIG", "AMOUNTTOSCORE", "10");
  // Hand-entered types keep money as their points even at 10 per point: the opening 40 goes to
  // InitScore, and the given 30 plus the redemption -25 leave CurScore at 5.
  ASSERT_TRUE(AddBillScore("甲", "", kScoreOpening, 40, ""));
  ASSERT_TRUE(AddBillScore("甲", "", kScoreGiven, 30, "V1", "积分赠送"));
  ASSERT_TRUE(AddBillScore("甲", "", kScoreRedeem, -25, ""));
  EXPECT_EQ("40.0|5.0", Totals("C1"));
  EXPECT_FALSE(AddBillScore("没有的人", "X", kScoreSale, 10, ""));

  // Newest first, so the redemption comes before the given points and the opening row; the default
  // card shows as 默认卡, card V1 by its number.
  auto list = GetScoreList("甲", "", false);
  ASSERT_TRUE(list && !list->eof());
  std::vector<std::string> rows;
  for (; !list->eof(); list->nextRow())
    rows.push_back(list->getStringField("TypeName") + "/" + list->getStringField("CardText") + "/" +
                   list->getStringField("ScoreText"));
  EXPECT_EQ(
      (std::vector<std::string>{"积分兑换/默认卡/-25", "积分赠送/V1/30", "期初调整/默认卡/40"}),
      rows);
  list.reset();
  auto perCard = GetScoreList("甲", "", true);
  ASSERT_TRUE(perCard && !perCard->eof());
  EXPECT_EQ("C1", perCard->getStringField("VipCardNo"));
  // The per-card rows are ordered by card number, so C1 comes first with 40 - 25 = 15; the 30
  // given points sit on the separate V1 row.
  EXPECT_DOUBLE_EQ(15, perCard->getFloatField("Score"));
}

// T_Sale ties bill XSD1 to the client code LXSD1; the points were booked under LXSD1, and deleting
// by XSD1 with clientBillCode "" still finds them through that lookup.
TEST_F(Points, DeletionFindsRowsByTheClientBillCode) {
  Exec("insert into T_Sale(BillCode,ClientBillCode,CompanyCode) values('XSD1','LXSD1','C1')");
  ASSERT_TRUE(AddBillScore("甲", "LXSD1", kScoreSale, 20, ""));
  ASSERT_TRUE(AddBillScore("甲", "", kScoreGiven, 7, ""));  // a row without a bill stays
  ASSERT_TRUE(DeleteBillScore("XSD1", "", kScoreSale));
  EXPECT_EQ(1, Int("select count(*) from T_VipMemberScore"));
  // Only the given 7 points remain on CurScore.
  EXPECT_EQ("0.0|7.0", Totals("C1"));
}

TEST_F(Points, RefreshRebuildsPaymentsAndKeepsHandEntries) {
  SetClientIni("SYSCONFIG", "AMOUNTTOSCORE", "10");
  ASSERT_TRUE(AddBillScore("甲", "", kScoreOpening, 40, ""));
  ASSERT_TRUE(AddBillScore("甲", "", kScoreRedeem, -5, ""));
  ASSERT_TRUE(AddBillScore("甲", "", kScoreGiven, 3, ""));
  ASSERT_TRUE(AddBillScore("甲", "OLD", kScoreSale, 1000, ""));  // no receipt behind it
  // XSD1 is a sale header (type 1) of 125, giving 12 points; SKD1 is a receipt (type 3) of 99,
  // giving 9; SKD2 gives C2 5 points; type 17 earns nothing.
  AddReceiptMain("XSD1", 1, "C1", 125, "XSD1");
  AddReceiptMain("SKD1", 3, "C1", 99);
  AddReceiptMain("SKD2", 3, "C2", 50);
  AddReceiptMain("YSK1", 17, "C2", 500);  // deposits earn nothing
  // A stale CurScore, so the checks can tell whether the refresh ran or was rolled back.
  Exec("update T_Customer set CurScore=999");

  std::string msg;
  // Makes the database fail a statement partway through the refresh; setting 0 afterwards lets
  // statements run normally again.
  db_->FailStatementAfter(4);
  EXPECT_FALSE(RefreshAllScore(msg));
  EXPECT_EQ("刷新客户积分失败！", msg);
  db_->FailStatementAfter(0);
  EXPECT_EQ("40.0|999.0", Totals("C1")) << "rolled back";

  ASSERT_TRUE(RefreshAllScore(msg));
  // The OLD row of 1000 (100 points) is dropped because no receipt header stands behind it.
  EXPECT_EQ("40.0|19.0", Totals("C1"));  // -5 + 3 + 12 + 9
  EXPECT_EQ("0.0|5.0", Totals("C2"));
  // C1 keeps its hand rows (1, 2, 5) and gains rebuilt rows for the sale (3) and the receipt (4).
  EXPECT_EQ("1,2,3,4,5", Str("select group_concat(ScoreType) from (select distinct ScoreType "
                             "from T_VipMemberScore where CompanyCode='C1' order by 1)"));
  EXPECT_EQ("单据[XSD1]产生积分[12]",
            Str("select Remark from T_VipMemberScore where ScoreBillCode='XSD1'"));
}

// With no table the bonus is "0.00". Thresholds may be text or numbers; of the two 500 steps the
// first (80) wins, and 499 falls back to the 100 step.
TEST_F(Points, RechargeBonusTakesTheHighestStepReached) {
  EXPECT_EQ("0.00", GetRechargeBonus(1000));
  CVekDataCommon::SetSysSetting(
      *db_, "chongzhizengsongInfo",
      R"([{"chongzhi":"500","zengsong":"80"},{"chongzhi":100,"zengsong":10},)"
      R"({"chongzhi":"500","zengsong":"60"}])");
  struct {
    double amount;
    const char* bonus;
  } cases[] = {{99, "0.00"}, {100, "10.00"}, {499, "10.00"}, {500, "80.00"}, {5000, "80.00"}};
  for (auto& c : cases) EXPECT_EQ(c.bonus, GetRechargeBonus(c.amount)) << c.amount;
}

// Rule one moves 普通客户 to 金卡会员 on a single bill of at least 1000; the default card D1, whose number
// is the customer code, follows the category.
TEST_F(Points, UpgradeMovesTheMemberAndItsDefaultCard) {
  Exec("insert into T_VipLevelSet(LevelName,LevelType) values('金卡会员',1)");
  Exec("insert into T_VipCard(CardID,CardNo,CustCode,CardName) values('D1','C1','C1','普通客户')");
  CVekDataCommon::SetSysSetting(
      *db_, "shengjiInfo",
      R"([{"fromCustomerType":"普通客户","toCustomerType":"金卡会员","type":"1",)"
      R"("money":"1000"},{"fromCustomerType":"金卡会员","toCustomerType":"钻石",)"
      R"("type":"2","money":"1500"}])");
  bool up = true;
  ASSERT_TRUE(CheckVipUpgrade("C1", "XSD1", 999.99, &up));
  EXPECT_FALSE(up);
  ASSERT_TRUE(CheckVipUpgrade("C1", "XSD2", 1000, &up));
  EXPECT_TRUE(up);
  EXPECT_EQ("金卡会员", Str("select VipTypeName from T_Customer where CustCode='C1'"));
  EXPECT_EQ("金卡会员", Str("select CardName from T_VipCard where CardID='D1'"));
  EXPECT_EQ(
      1, Int("select count(*) from T_Log where OperateRemark like '客户【甲】单据【XSD2】消费满足"
             "条件【1000.00】,从普通客户升级为金卡会员!'"));
  // Accumulated money: earlier paid rows plus this bill.
  ASSERT_TRUE(AddBillScore("甲", "XSD3", kScoreSale, 1200, ""));
  // The next rule, from 金卡会员, counts accumulated money: 1200 already paid plus 200 is 1400, below
  // 1500; plus 300 it reaches 1500.
  ASSERT_TRUE(CheckVipUpgrade("C1", "XSD4", 200, &up));
  EXPECT_FALSE(up);
  ASSERT_TRUE(CheckVipUpgrade("C1", "XSD4", 300, &up));
  EXPECT_TRUE(up);
}

// C1's referrer C2 is level 1 and in 普通客户, so it gets 200 x 10 / 100 = 20 points; C2's referrer C3
// is level 2, but the only level-2 item covers 金卡 and C3 is 银卡.
TEST_F(Points, ReferrersEarnRebatesByLevel) {
  AddCustomer("C3", "丙");
  Exec("update T_Customer set ParentCode='C2' where CustCode='C1'");
  Exec("update T_Customer set ParentCode='C3' where CustCode='C2'");
  Exec("update T_Customer set VipTypeName='银卡' where CustCode='C3'");
  CVekDataCommon::SetSysSetting(
      *db_, "fanliInfo",
      R"({"items":[{"customerType":"普通客户","fanli":"10","chongzhifl":"5",)"
      R"("jibie":"1"},{"customerType":"金卡","fanli":"2","jibie":"2"}]})");
  ASSERT_TRUE(AddReferralRebate("C1", "XSD1", 200, "", false));
  EXPECT_EQ("乙|20.0|甲消费200.00元，返利系数[10%],积分返利20.00！",
            Row("select CompanyName,Score,Remark from T_VipMemberScore where ScoreType=6"));
  EXPECT_EQ("0.0|20.0", Totals("C2"));
  EXPECT_EQ("0.0|0.0", Totals("C3")) << "the level-2 referrer's category is not covered";
  EXPECT_EQ(1, Int("select count(*) from T_Log where "
                   "OperateRemark='【XSD1】客户【丙】不满足条件，不能返利!'"));
  // Saving the bill's points again removes its rebate rows first.
  ASSERT_TRUE(AddBillScore("甲", "XSD1", kScoreSale, 200, ""));
  EXPECT_EQ(0, Int("select count(*) from T_VipMemberScore where ScoreType=6"));
}

TEST_F(Points, AdvancedRulesCombineTheirFactors) {
  CVekDataCommon::SetSysSetting(*db_, "USEADVSCORESET", "1");
  SetClientIni("SYSCONFIG", "MOBSCORESET",
               R"({"baseJf":"1","moneyTojf":"10","huiyuanJf":{"customerType":"普通客户",)"
               R"("ruleType":"1","ruleValue":"2"},"shengri":"3","vipDay":"每周六"})");
  // Base 100 / 10 = 10 points, doubled by the member rule (ruleType "1", ruleValue 2) for 普通客户.
  EXPECT_EQ(20, ComputeScore(kScoreSale, 100, "C1", ""));  // 10 x 2
  Exec("update T_Customer set BirthDay='1990-03-05' where CustCode='C1'");
  // 10 x 2 x 3, the birthday factor shengri 3 now applying as well.
  EXPECT_EQ(60, ComputeScore(kScoreSale, 100, "C1", ""));  // and x 3 on the birthday
  VekClock::SetFixed("2024-03-09 10:00:00");               // a Saturday
  // On this Saturday the member day factor takes its default 2 and the birthday no longer falls:
  // 10 x 2 x 2 = 40.
  EXPECT_EQ(40, ComputeScore(kScoreSale, 100, "C1", ""));
  CVekDataCommon::SetSysSetting(*db_, "chongzhiJf", R"({"ruleType":"2","ruleValue":"5"})");
  // Recharge rule "2": 5 percent of 500 gives 25 points.
  EXPECT_EQ(25, ComputeScore(kScoreRecharge, 500, "C1", ""));
}

}  // namespace

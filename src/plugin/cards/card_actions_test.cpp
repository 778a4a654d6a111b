// The business calls of the member card windows: reading a card, the issue with its member,
// consumption, recharge, return, state changes, change of card, history deletion, card data
// and package items, each swept for faults.
#include "member/card_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cards/card_issue_action.h"
#include "data/settings.h"
#include "member/card_ledger.h"
#include "member/card_password.h"
#include "member/card_read.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

using namespace CVekDataCommon;

namespace {

// Fixture over a test database: one existing member with a telephone, card products of several
// kinds, two plain items, six imported card numbers and one account row. Every test builds its
// cards on these.
class CardActions : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // This shop name is what the history test sets back on a record's ShopName before the record
    // may be deleted.
    SetClientIni("SYSCONFIG", "MOBDATASHOPNAME", "总店");
    AddCustomer("C1", "甲");
    Exec("update T_Customer set Tel='13800000001' where CustCode='C1'");
    // Card products and imported card numbers.
    Exec("insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeFlag,Status) values"
         "('PSV','PSV','储值卡','CZK',1024,1),('PCT','PCT','十次卡','SCK',256,1),"
         "('PPD','PPD','月卡','YK',512,1),('PPK','PPK','套餐卡','TCK',8192,1),"
         "('PX1','PX1','洗发','XF',0,1),('PX2','PX2','护理','HL',0,1)");
    // Only imported numbers may be issued; B1 serves as a blank card in the reading test, A1 to A5
    // for issues.
    for (const char* no : {"A1", "A2", "A3", "A4", "A5", "B1"})
      Exec("insert into T_ProdIMEI(ProdID,IMEINO,BillType) values('PSV',?,'导入')", {no});
    // Account 5 with Status 0 serves kCardPayAccount: the receipt of the product-less issue names
    // it, and the recharge test sets its Status to 1 to get kNoCardPayAccount.
    Exec("insert into T_Account(AccID,AccName,IsPOS,Status) values(5,'POS',1,0)");
  }

  // A stored-value card issued to a new member as the issue window does it.
  CardIssueInput NewIssue(const std::string& no, const std::string& name = "乙",
                          const std::string& tel = "13900000002") {
    CardIssueInput in;
    in.member.name = name;
    in.member.tel = tel;
    in.cardNo = no;
    in.prodID = "PSV";
    // Paid 100 with a bonus of 20, so a fresh card shows Add 100, Free 20, Leave 120.
    in.amount = in.price = in.collected = 100;
    in.bonus = 20;
    in.startDate = "2024-03-05";
    in.endDate = "2025-03-04";
    // password2 is the repeat that the issue check compares with password.
    in.password = in.password2 = "123456";
    return in;
  }
  std::string IssueCard(const CardIssueInput& in) {
    CardIssueResult r;
    // Issues with no questions answered, so the input must pass every check; on failure the
    // message is printed.
    EXPECT_TRUE(IssueMemberCard(in, {}, r)) << r.msg;
    return r.cardID;
  }
  // "Add|Free|Used|Leave|Status" of a card.
  std::string Figures(const std::string& cardID) {
    // Amounts are printed with two decimals, so comparisons do not depend on how the stored
    // numbers format.
    return Row(
        "select printf('%.2f|%.2f|%.2f|%.2f|%d',AddAmount,FreeAmount,UsedAmount,LeaveAmount,"
        "Status) from T_VipCard where CardID=?",
        {cardID});
  }
  // Pins the clock; the fault sweeps pass it as their reset.
  static void FixClock() { VekClock::SetFixed(std::string("2024-03-05 10:15:00")); }
};

TEST_F(CardActions, CardInputIsNormalised) {
  const std::pair<const char*, const char*> cases[] = {
      {" 8800 001\r\n", "8800001"},
      {"８８００００１", "8800001"},
      {"１３８　0000\t", "1380000"},
      {"A1\n", "A1"},
      {"", ""}};
  for (const auto& [typed, want] : cases) EXPECT_EQ(want, NormalizeCardInput(typed)) << typed;
}

TEST_F(CardActions, ReadingACardByNumberOrTelephone) {
  MemberCard card;
  std::string msg;
  // An unknown number fails as not found, while input that is only whitespace normalises to
  // nothing and reads as kEmpty.
  EXPECT_EQ(CardReadResult::kNotFound, ReadMemberCard("ZZ", card, msg));
  EXPECT_EQ("卡信息不存在，请先导入！", msg);
  EXPECT_EQ(CardReadResult::kEmpty, ReadMemberCard(" \n", card, msg));
  Exec("insert into T_VipCard(CardID,CardNo,CustCode,CustName,CardType,Status) values"
       "('K0','B1','C1','甲',1024,0)");
  // A card row with Status 0 reads as blank, yet the card is still filled in and its number comes
  // back.
  EXPECT_EQ(CardReadResult::kBlank, ReadMemberCard("B1", card, msg));
  EXPECT_EQ("空白卡，请先开卡！", msg);
  EXPECT_EQ("B1", card.cardNo);

  const std::string id = IssueCard(NewIssue("A1"));
  // The card is found both by its number followed by a line break and by the member's telephone
  // typed in full-width digits.
  for (const char* typed : {"A1\r\n", "１３９０００００００２"}) {
    ASSERT_EQ(CardReadResult::kOk, ReadMemberCard(typed, card, msg)) << typed;
    EXPECT_EQ(id, card.cardID);
    // 120 is the 100 charged plus the 20 bonus.
    EXPECT_DOUBLE_EQ(120, card.leaveAmount);
    EXPECT_TRUE(card.hasPassword);
  }
  EXPECT_EQ("储值卡", card.cardName);
  // The days left include the end day itself: an end date 364 days after the test's day reads
  // 365天, the test's day itself reads 1天, and the day before reads 已过期.
  EXPECT_EQ("365天", CardDaysLeftText(card.endDate));
  EXPECT_EQ("已过期", CardDaysLeftText("2024-03-04"));
  EXPECT_EQ("1天", CardDaysLeftText("2024-03-05"));
  EXPECT_EQ("开卡备注： 消费折扣100%", CardRemarkLine(card));
  // With no birthday there is no greeting; once the member's birthday falls on the test's day, the
  // greeting names the member.
  EXPECT_EQ("", CardBirthdayGreeting(card.custCode));
  Exec("update T_Customer set BirthDay='1990-03-05' where CustCode=?", {card.custCode});
  EXPECT_EQ("祝：【乙】生日快乐！", CardBirthdayGreeting(card.custCode));
}

TEST_F(CardActions, UseRefusalsFollowStatusAndKind) {
  MemberCard card;
  // The empty-number refusal depends on the use: recharge asks for a 会员卡号, count consumption for a
  // 卡号.
  EXPECT_EQ("请输入会员卡号！", CardUseRefusal(CardUse::kRecharge, " ", card));
  EXPECT_EQ("请输入卡号！", CardUseRefusal(CardUse::kConsumeCount, "", card));
  // With a default MemberCard, a typed number still gets the not-found refusal.
  EXPECT_EQ("会员卡号不存在！", CardUseRefusal(CardUse::kConsumeCount, "X", card));
  card.cardID = "K";
  card.cardNo = "X";
  card.cardType = kStoredValueCard;
  struct {
    int status;
    CardUse use;
    const char* refusal;
  } cases[] = {
      {kCardNormal, CardUse::kConsume, ""},
      {kCardExpired, CardUse::kConsume, "会员卡还没有开卡，不能使用！"},
      {kCardExpired, CardUse::kConsumePackage, "会员卡还没有开卡！"},
      {kCardReturned, CardUse::kRecharge, "会员卡已经退卡，不能使用！"},
      {kCardLost, CardUse::kConsume, "会员卡已经挂失，请解挂后使用！"},
      {kCardLost, CardUse::kFound, ""},
      {kCardNormal, CardUse::kFound, "会员卡没有挂失，不需要解挂！"},
      {kCardDisabled, CardUse::kRecharge, "会员卡已经停用，请启用后使用！"},
      {kCardDisabled, CardUse::kEnable, ""},
      {kCardNormal, CardUse::kEnable, "会员卡没有停用，不需要启用！"},
      {kCardInactive, CardUse::kReturn, "会员卡还没有激活，请到网页版激活后使用！"},
      {kCardInactive, CardUse::kQuickRecharge, "会员卡还没有激活，不能使用！"},
      {kCardNormal, CardUse::kConsumeCount, "会员卡不是次卡或期限卡！"},
      {kCardNormal, CardUse::kConsumePackage, "会员卡不是套餐卡！"},
  };
  // The same status gives different texts for different uses, and a lost or disabled card is
  // accepted only by the use that lifts that state.
  for (const auto& c : cases) {
    card.status = c.status;
    EXPECT_EQ(c.refusal, CardUseRefusal(c.use, card.cardNo, card)) << c.status;
  }
  card.status = kCardNormal;
  // The card's kind is checked too: a count card is refused at quick recharge but accepted for
  // count consumption.
  card.cardType = kCountCard;
  EXPECT_EQ("会员卡不是储值卡，不能在收银台使用！",
            CardUseRefusal(CardUse::kQuickRecharge, "X", card));
  EXPECT_EQ("", CardUseRefusal(CardUse::kConsumeCount, "X", card));
}

TEST_F(CardActions, IssueCreatesMemberCardSaleBillAndPoints) {
  // The card number arrives padded with spaces and line breaks and is stored normalised as A1.
  CardIssueInput in = NewIssue(" A1\r\n");
  in.collected = 100;
  CardIssueResult r;
  ASSERT_TRUE(IssueMemberCard(in, {}, r)) << r.msg;
  EXPECT_EQ("会员开卡成功！", r.msg);
  EXPECT_EQ("会员卡开卡", r.printKind);
  // The new member gets the typed name and telephone, 普通客户 as type, the card number, and a
  // discount of 100.
  EXPECT_EQ("乙|13900000002|普通客户|A1|100.0", Row("select CustName,Tel,VipTypeName,VipCard,"
                                                   "Discount from T_Customer where CustCode=?",
                                                   {r.custCode}));
  EXPECT_EQ("100.00|20.00|0.00|120.00|1", Figures(r.cardID));
  EXPECT_EQ("A1|储值卡|PSV|1024|2025-03-04",
            Row("select CardNo,CardName,CardNameID,CardType,EndDate from T_VipCard where "
                "CardID=?",
                {r.cardID}));
  // The password is stored encrypted and opens the card.
  EXPECT_NE("123456", Str("select PassWord from T_VipCard where CardID=?", {r.cardID}));
  // The stored text differs from the typed password, yet checking the typed password against the
  // card succeeds.
  EXPECT_TRUE(CCustomerBLL::CheckVipCardPassword("A1", "123456"));
  // The card product sold on a sale bill that took the money.
  EXPECT_EQ("100.0|100.0|0.0", Row("select DiscountAmount,GetAmount,OweAmount from T_Sale where "
                             "BillCode=?",
                             {r.billCode}));
  EXPECT_EQ("(卡:A1充:100.00送:20.00起:2024-03-05止:2025-03-04)",
            Str("select Remark from T_SaleList where SaleBillCode=?", {r.billCode}));
  // The sale line's extension row holds the card's id.
  EXPECT_EQ(r.cardID, Str("select BillListExID from T_BillListExtend"));
  EXPECT_EQ("0|1|100.0", Row("select OptType,IsTongji,GetAmount from T_VipCardOptList where "
                           "OptID=?",
                           {r.optID}));
  // The member's points equal the 100 collected.
  EXPECT_DOUBLE_EQ(100, Num("select CurScore from T_Customer where CustCode=?", {r.custCode}));
  EXPECT_EQ(0, Int("select count(*) from T_Warning"));  // no birthday given: no greeting task
  // The change list includes entries for both the card and its history record.
  auto kinds = ChangeKinds();
  EXPECT_NE(kinds.end(), std::find(kinds.begin(), kinds.end(), "WEBVIPCARDINFO/U"));
  EXPECT_NE(kinds.end(), std::find(kinds.begin(), kinds.end(), "WEBVIPCARDOPTLIST/U"));
}

TEST_F(CardActions, IssueChecksInTheWindowsOrder) {
  // Returns 'kind:text'; here refusals carry 1, questions 2 and a pass 0.
  auto check = [&](const CardIssueInput& in, const std::map<int, bool>& answers = {}) {
    const CardIssueCheck c = CheckCardIssue(in, answers);
    return std::to_string(c.kind) + ":" + c.text;
  };
  // Each step clears the previous problem and exposes the next one, so the expected texts follow
  // the order in which the checks run.
  CardIssueInput in = NewIssue("A1");
  in.member.name = "";
  EXPECT_EQ("1:请输入会员名称！", check(in));
  in.member.name = "乙";
  in.member.idNo = "110101199003071234";
  EXPECT_EQ("1:身份证信息不正确，请重新输入！", check(in));
  in.member.idNo = "11010119900307123X";
  EXPECT_TRUE(IdCardNumberValid("11010519491231002X"));
  in.member.idNo = "11010519491231002X";
  in.member.tel = "";
  EXPECT_EQ("1:请输入会员电话！", check(in));
  // The existing member's telephone.
  in.member.tel = "13800000001";  // 甲's
  EXPECT_EQ("1:会员电话已存在！", check(in));
  in.member.tel = "13900000002";
  in.member.name = "甲";
  EXPECT_EQ("1:会员名称已存在！", check(in));
  in.member.name = "乙";
  in.cardNo = "";
  EXPECT_EQ("1:请先读卡！", check(in));
  in.cardNo = "NOTIMPORTED";
  EXPECT_EQ("1:卡号不存在，请联系管理员导入卡信息！", check(in));
  in.cardNo = "A1";
  in.password2 = "654321";
  EXPECT_EQ("1:验证码不正确！", check(in));
  in.password2 = in.password;
  // Collecting 60 of 100 would leave a debt, which is refused until NEWCARDOWEMONEY is 1.
  in.collected = 60;
  EXPECT_EQ("1:开卡不允许有欠款！", check(in));
  SetClientIni("SYSCONFIG", "NEWCARDOWEMONEY", "1");
  in.discount = 0;
  EXPECT_EQ("2:折扣率为零,是否要继续保存？", check(in));
  in.startDate = "2026-01-01";
  // With the zero-discount question answered yes, the date check comes next and refuses.
  EXPECT_EQ("1:开始日期不能大于结束日期！", check(in, {{kAskZeroDiscount, true}}));
  in.startDate = "2024-03-05";
  in.amount = 0;
  EXPECT_EQ("2:开卡次数(或金额)小于等于零，确认要继续？", check(in, {{kAskZeroDiscount, true}}));
  in.collected = 0;
  EXPECT_EQ("2:本次收款为零，确认要继续？",
            check(in, {{kAskZeroDiscount, true}, {kAskZeroAmount, true}}));
  // With every question answered yes, the check passes.
  EXPECT_EQ("0:", check(in, {{kAskZeroDiscount, true}, {kAskZeroAmount, true},
                             {kAskZeroCollected, true}}));
  // An unanswered question refuses the issue itself.
  CardIssueResult r;
  // With no answers, issuing stops at the first question and returns its text; no card is written.
  EXPECT_FALSE(IssueMemberCard(in, {}, r));
  EXPECT_EQ("折扣率为零,是否要继续保存？", r.msg);
  EXPECT_EQ(0, Int("select count(*) from T_VipCard"));
  // A package card needs its package.
  CardIssueInput pk = NewIssue("A2");
  pk.prodID = "PPK";
  // A package card with no items is refused.
  EXPECT_EQ("1:请选择套餐！", check(pk));
}

TEST_F(CardActions, IssueAsksAboutAChangedMember) {
  CardIssueInput in = NewIssue("A1", "甲", "13800000001");
  // The loaded fields describe the member the window showed; the typed name and telephone are
  // compared with them.
  in.member.loadedCode = "C1";
  in.member.loadedName = "甲";
  in.member.loadedTel = "13800000001";
  AddCustomer("C2", "丙");
  // A name of another member: switch to it, or rename (refused as a duplicate).
  in.member.name = "丙";
  // The typed name belongs to another member, so the check asks whether to switch to that member
  // or rename.
  CardIssueCheck c = CheckCardIssue(in, {});
  EXPECT_EQ(CardIssueCheck::kChoose, c.kind);
  EXPECT_EQ("该会员原姓名为[甲],现姓名已改为已存在会员[丙]，您是否要更换会员？\r\n\r\n[更换]请点“是”，"
            "[修改]请点“否”",
            c.text);
  // Answering no means a rename, which then fails as a duplicate name.
  EXPECT_EQ("会员名称已存在！", CheckCardIssue(in, {{kAskSwitchMember, false}}).text);
  CardIssueResult r;
  // Answering yes puts the card on the other member.
  ASSERT_TRUE(IssueMemberCard(in, {{kAskSwitchMember, true}}, r)) << r.msg;
  EXPECT_EQ("C2", r.custCode);

  // A new name: a new member, or the member renamed.
  in = NewIssue("A2", "丁", "13800000001");
  in.member.loadedCode = "C1";
  in.member.loadedName = "甲";
  in.member.loadedTel = "13800000001";
  EXPECT_EQ("该会员原姓名为[甲],现姓名已改为[丁]，您是否要新增会员？\r\n\r\n[新增]请点“是”，[修改]"
            "请点“否”",
            CheckCardIssue(in, {}).text);
  // Answering no to the new-member question renames the loaded member instead.
  ASSERT_TRUE(IssueMemberCard(in, {{kAskNewMemberName, false}}, r)) << r.msg;
  EXPECT_EQ("C1", r.custCode);
  EXPECT_EQ("丁", Str("select CustName from T_Customer where CustCode='C1'"));

  // A new telephone: changed on the member (logged) when it is no new member.
  in = NewIssue("A3", "丁", "13700000003");
  in.member.loadedCode = "C1";
  in.member.loadedName = "丁";
  in.member.loadedTel = "13800000001";
  EXPECT_EQ(kAskNewMemberTel, CheckCardIssue(in, {}).question);
  // Answering no to the new-telephone question changes the loaded member's telephone and logs the
  // old one.
  ASSERT_TRUE(IssueMemberCard(in, {{kAskNewMemberTel, false}}, r)) << r.msg;
  EXPECT_EQ("13700000003", Str("select Tel from T_Customer where CustCode='C1'"));
  EXPECT_EQ(1, Int("select count(*) from T_Log where OperateRemark='修改会员电话前电话13800000001'"));
}

TEST_F(CardActions, IssueWithoutCardProductBooksACardReceipt) {
  CardIssueInput in = NewIssue("A1");
  // Without a card product no sale bill is made; the money is booked on a receipt instead, here
  // through kCardPayAccount.
  in.prodID = "";
  in.cardType = kCountCard;
  in.amount = 10;
  in.bonus = 1;
  in.price = in.collected = 300;
  in.account = kCardPayAccount;
  CardIssueResult r;
  ASSERT_TRUE(IssueMemberCard(in, {}, r)) << r.msg;
  // A count card of 10 uses with 1 bonus: Add 10, Free 1, Leave 11.
  EXPECT_EQ("10.00|1.00|0.00|11.00|1", Figures(r.cardID));
  EXPECT_EQ(0, Int("select count(*) from T_Sale"));
  EXPECT_EQ("21|乙|||300.0", Row("select BillType,CompanyName,CompanyCode,BillCode,RecAmount from "
                               "T_ReceiptsMain"));
  EXPECT_EQ("POS|其他收入|" + r.optID, Row("select AccountName,ProjectName,SrcBillFileKey from "
                                          "T_Receipts"));
  // Deleting the issue takes the card, its receipt and its points.
  CardActionResult d;
  // Deleting the issue record removes the card, its receipt and its points, and leaves the
  // member's CurAmount at 0.
  ASSERT_TRUE(DeleteMemberCardOpt(r.optID, d)) << d.msg;
  EXPECT_EQ("删除会员卡记录成功!", d.msg);
  EXPECT_EQ(0, Int("select count(*) from T_VipCard where CardID=?", {r.cardID}));
  EXPECT_EQ(0, Int("select count(*) from T_ReceiptsMain"));
  EXPECT_EQ(0, Int("select count(*) from T_VipMemberScore"));
  EXPECT_DOUBLE_EQ(0, Num("select CurAmount from T_Customer where CustCode=?", {r.custCode}));
}

TEST_F(CardActions, RechargeWithBonusAndItsDeletion) {
  const std::string card = IssueCard(NewIssue("A1"));
  // Charges 500 with an 80 bonus on the fresh 100+20 card.
  CardRechargeInput in{.cardID = card, .password = "123456", .amount = 500, .bonus = 80,
                       .endDate = "2025-12-31", .collected = 500};
  MemberCard c;
  ReadMemberCardByID(card, c);
  EXPECT_EQ("卡号[A1] \r\n本次充值[500.00]元，赠送[80.00]元，确定吗？", RechargeQuestion(c, in));
  in.password = "1";
  CardActionResult r;
  // The refusals come in order: the password first, then the pay account, then the amount.
  EXPECT_FALSE(RechargeMemberCard(in, r));
  EXPECT_EQ(kWrongCardPassword, r.msg);
  in.password = "123456";
  in.account = kCardPayAccount;
  // Setting account 5's Status to 1 leaves kCardPayAccount without a usable account.
  Exec("update T_Account set Status=1 where AccID=5");
  EXPECT_FALSE(RechargeMemberCard(in, r));
  EXPECT_EQ(kNoCardPayAccount, r.msg);
  in.account = "";
  in.amount = 0;
  EXPECT_FALSE(RechargeMemberCard(in, r));
  EXPECT_EQ("充值不能小于等于零！", r.msg);
  in.amount = 500;
  ASSERT_TRUE(RechargeMemberCard(in, r)) << r.msg;
  EXPECT_EQ("会员卡充值", r.printKind);
  // Add 100+500=600, Free 20+80=100, Leave 120+580=700.
  EXPECT_EQ("600.00|100.00|0.00|700.00|1", Figures(card));
  EXPECT_EQ("2025-12-31", Str("select EndDate from T_VipCard where CardID=?", {card}));
  EXPECT_EQ("现金|500.0", Row("select AccountName,RecAmount from T_Receipts where "
                           "SrcBillFileKey=?",
                           {r.optID}));
  const std::string custCode = Str("select CustCode from T_VipCard where CardID=?", {card});
  // The points grow by the 500 collected, from 100 to 600.
  EXPECT_DOUBLE_EQ(600, Num("select CurScore from T_Customer where CustCode=?", {custCode}));
  CardActionResult d;
  ASSERT_TRUE(DeleteMemberCardOpt(r.optID, d)) << d.msg;
  // Deleting the recharge restores the figures, removes its receipt and takes the 500 points back.
  EXPECT_EQ("100.00|20.00|0.00|120.00|1", Figures(card));
  EXPECT_EQ(0, Int("select count(*) from T_Receipts where SrcBillFileKey=?", {r.optID}));
  EXPECT_DOUBLE_EQ(100, Num("select CurScore from T_Customer where CustCode=?", {custCode}));
  EXPECT_DOUBLE_EQ(0, Num("select CurAmount from T_Customer where CustCode=?", {custCode}));
}

TEST_F(CardActions, RechargeMoneyMayUpgradeTheMember) {
  // One upgrade rule, from 普通客户 to 金卡会员 at money 300, with the target level enabled.
  Exec("insert into S_SysSetting(SetType,SetVal) values('shengjiInfo','[{\"fromCustomerType\":"
       "\"普通客户\",\"toCustomerType\":\"金卡会员\",\"type\":\"1\",\"money\":\"300\"}]')");
  Exec("insert into T_VipLevelSet(LevelName,LevelType,Discount,Status) values('金卡会员',1,90,1)");
  const std::string card = IssueCard(NewIssue("A1"));  // 100 paid: no upgrade yet
  const std::string custCode = Str("select CustCode from T_VipCard where CardID=?", {card});
  EXPECT_EQ("普通客户", Str("select VipTypeName from T_Customer where CustCode=?", {custCode}));
  CardActionResult r;
  // A recharge collecting 300 reaches the rule's 300 and upgrades the member, which the message
  // reports.
  ASSERT_TRUE(RechargeMemberCard({.cardID = card, .password = "123456", .amount = 300,
                                  .collected = 300},
                                 r));
  EXPECT_EQ("会员卡充值成功！会员已升级为【金卡会员】！", r.msg);
  EXPECT_EQ("金卡会员", Str("select VipTypeName from T_Customer where CustCode=?", {custCode}));
}

// Online card mode without the service: every operation stops before anything changes.
TEST_F(CardActions, OnlineModeWithoutNetworkChangesNothing) {
  const std::string card = IssueCard(NewIssue("A1"));
  SetRuntime("_NETCARD", "1");
  // An address where nothing answers, so every online call fails.
  SetClientIni("SYSCONFIG", "SUITESERVERURL", "http://127.0.0.1:9");
  // The snapshot taken before the calls must equal the one taken after: no row changed.
  const std::string before = Snapshot();
  CardActionResult r;
  EXPECT_FALSE(ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 10}, r));
  EXPECT_EQ("网络不通，请检查网络稍后再试！", r.msg);
  EXPECT_FALSE(RechargeMemberCard({.cardID = card, .password = "123456", .amount = 10,
                                   .collected = 10},
                                  r));
  EXPECT_EQ("网络不通，请检查网络稍后再试！", r.msg);
  EXPECT_EQ("", Diff(before, Snapshot()));
}

TEST_F(CardActions, ConsumptionNeedsThePasswordAndAUsableCard) {
  const std::string card = IssueCard(NewIssue("A1"));
  MemberCard c;
  ReadMemberCardByID(card, c);
  // A free consumption says so in its question.
  EXPECT_EQ("卡号[A1] \r\n本次消费[30.00]元，确定吗？", ConsumeQuestion(c, 30, false));
  EXPECT_EQ("卡号[A1] \r\n本次消费[30.00]元，本次免单，确定吗？", ConsumeQuestion(c, 30, true));
  CardActionResult r;
  EXPECT_FALSE(ConsumeMemberCard({.cardID = card, .password = "x", .amount = 30}, r));
  EXPECT_EQ(kWrongCardPassword, r.msg);
  // 500 is more than the 120 left, so it is refused.
  EXPECT_FALSE(ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 500}, r));
  EXPECT_EQ("剩余金额小于本次消费，请充值或者重新购买！", r.msg);
  ASSERT_TRUE(ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 30}, r));
  // 30 consumed: Used 30, Leave 90, while Add and Free stay the same.
  EXPECT_EQ("100.00|20.00|30.00|90.00|1", Figures(card));
  ASSERT_TRUE(
      ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 30, .free = true}, r));
  EXPECT_EQ("100.00|20.00|30.00|90.00|1", Figures(card));
  EXPECT_EQ("0|0.0", Row("select IsTongji,GetAmount from T_VipCardOptList where OptID=?", {r.optID}));
  // A lost card is refused until the loss is cancelled.
  ASSERT_TRUE(SetMemberCardState(card, "123456", kVipOptLoss, "", r)) << r.msg;
  EXPECT_EQ("挂失成功！", r.msg);
  EXPECT_FALSE(ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 10}, r));
  EXPECT_EQ("会员卡已经挂失，请解挂后使用！", r.msg);
  ASSERT_TRUE(SetMemberCardState(card, "123456", kVipOptFound, "", r)) << r.msg;
  EXPECT_TRUE(ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 10}, r));
  // After 10 more: Used 40, Leave 80.
  EXPECT_EQ("100.00|20.00|40.00|80.00|1", Figures(card));
}

TEST_F(CardActions, CountCardsConsumeWholeUses) {
  CardIssueInput in = NewIssue("A1");
  in.prodID = "PCT";
  in.amount = 10;
  in.bonus = 0;
  in.price = in.collected = 280;
  // No password is set, so the consumption below passes none.
  in.password = in.password2 = "";
  const std::string card = IssueCard(in);
  MemberCard c;
  ReadMemberCardByID(card, c);
  // A count card's question shows whole uses without decimals.
  EXPECT_EQ("卡号[A1] \r\n本次消费[2]次，确定吗？", ConsumeQuestion(c, 2, false));
  CardActionResult r;
  ASSERT_TRUE(ConsumeMemberCard({.cardID = card, .amount = 2}, r)) << r.msg;
  // 10 uses with 2 consumed: Used 2, Leave 8.
  EXPECT_EQ("10.00|0.00|2.00|8.00|1", Figures(card));
  // 9 is more than the 8 left.
  EXPECT_FALSE(ConsumeMemberCard({.cardID = card, .amount = 9}, r));
  EXPECT_EQ("剩余次数小于本次次数，请充值或输入合适次数！", r.msg);
  EXPECT_EQ("卡号[A1] \r\n本次充值[5]次，赠送[1]次，确定吗？",
            RechargeQuestion(c, {.amount = 5, .bonus = 1}));
}

TEST_F(CardActions, ReturnRefundsByTheTwoDiscounts) {
  const std::string card = IssueCard(NewIssue("A1"));
  CardActionResult r;
  ASSERT_TRUE(ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 30}, r));
  MemberCard c;
  ReadMemberCardByID(card, c);
  // 100 paid of 120: consumption is valued at 83.33 %.
  const RefundProposal p = ProposeRefund(c);
  EXPECT_NEAR(83.33, p.consumeRate, 0.01);
  // With the default return discount of 100 %: 100×100 % − 30×83.33 % = 100 − 25 = 75.
  EXPECT_DOUBLE_EQ(75, p.due);
  EXPECT_EQ("应退金额75.00 = (充值100.00 * 退卡折扣100.00%)-(消费30.00 * 消费折扣83.33%)", p.text);
  // The second and third arguments are the return and consumption discounts: 100×70 % − 30×100 % =
  // 40.
  EXPECT_DOUBLE_EQ(40, ProposeRefund(c, 70, 100).due);
  // 100×10 % − 30 = −20, so the proposal stops at 0.
  EXPECT_DOUBLE_EQ(0, ProposeRefund(c, 10, 100).due);
  EXPECT_EQ("卡号[A1] \r\n本次退卡[70.00]元，确定吗？", ReturnQuestion(c, 70));
  ASSERT_TRUE(ReturnMemberCard({.cardID = card, .password = "123456", .refund = 70}, r)) << r.msg;
  EXPECT_EQ("退卡成功！", r.msg);
  // The returned card's number gets 退卡 and a timestamp appended, its Status becomes 2, and nothing
  // is left on it.
  EXPECT_EQ("A1-退卡202403051015|2|0.00", Row("select CardNo,Status,printf('%.2f',LeaveAmount) "
                                               "from T_VipCard where CardID=?",
                                               {card}));
  // The refund is booked as a negative receipt.
  EXPECT_EQ("-70.0|退卡支出", Row("select RecAmount,ProjectName from T_Receipts where "
                               "SrcBillFileKey=?",
                               {r.optID}));
  // A returned card is refused, and its number can be issued again.
  EXPECT_FALSE(RechargeMemberCard({.cardID = card, .amount = 10, .collected = 10}, r));
  EXPECT_EQ("会员卡已经退卡，不能使用！", r.msg);
  // The return gave up the imported number: it is issued again once imported again.
  const CardIssueInput again = NewIssue("A1", "戊", "13600000000");
  // The number is no longer among the imported ones until it is imported again.
  EXPECT_EQ("卡号不存在，请联系管理员导入卡信息！", CheckCardIssue(again, {}).text);
  Exec("insert into T_ProdIMEI(ProdID,IMEINO) values('PSV','A1')");
  EXPECT_EQ(CardIssueCheck::kOk, CheckCardIssue(again, {}).kind);
}

TEST_F(CardActions, DisableKeepsTheDaysAndEnableRestoresThem) {
  const std::string card = IssueCard(NewIssue("A1"));
  // The end date is 30 days after the test's day.
  Exec("update T_VipCard set EndDate='2024-04-04' where CardID=?", {card});
  MemberCard c;
  ReadMemberCardByID(card, c);
  EXPECT_FALSE(CardExpired(c));
  EXPECT_EQ("卡号[A1] \r\n停用，确定吗？", CardStateQuestion(c, kVipOptDisable));
  CardActionResult r;
  ASSERT_TRUE(SetMemberCardState(card, "123456", kVipOptDisable, "", r)) << r.msg;
  EXPECT_EQ("会员卡停用", r.printKind);
  // The disable record keeps the 30 days that were left.
  EXPECT_DOUBLE_EQ(30, Num("select AddAmount from T_VipCardOptList where OptID=?", {r.optID}));
  EXPECT_FALSE(SetMemberCardState(card, "123456", kVipOptDisable, "", r));
  EXPECT_EQ("会员卡已经停用，请启用后使用！", r.msg);
  VekClock::SetFixed(std::string("2024-06-01 09:00:00"));
  // Enabling later gives a new end date 30 days after the enable day.
  ASSERT_TRUE(SetMemberCardState(card, "123456", kVipOptEnable, "", r)) << r.msg;
  EXPECT_EQ("2024-07-01|1", Row("select EndDate,Status from T_VipCard where CardID=?", {card}));
}

TEST_F(CardActions, ChangeOfCardTakesAnImportedFreeNumber) {
  const std::string card = IssueCard(NewIssue("A1"));
  IssueCard(NewIssue("A2", "丙", "13600000000"));
  CardActionResult r;
  // A blank number, a number already in use and a number never imported are each refused with
  // their own text.
  const std::pair<const char*, const char*> refused[] = {
      {" ", "换卡新卡号不能为空！"},
      {"A2", "该卡号已使用，不能重复开卡！"},
      {"NOTIMPORTED", "新卡号不存在，请联系管理员导入卡信息！"}};
  for (const auto& [no, why] : refused) {
    EXPECT_FALSE(ChangeMemberCardNo(card, "123456", no, r)) << no;
    EXPECT_EQ(why, r.msg) << no;
  }
  // A blank card of the number makes way.
  Exec("insert into T_VipCard(CardID,CardNo,CardType,Status) values('BL','A3',1024,0)");
  // The new number is normalised, so the full-width letter and the line break become A3.
  ASSERT_TRUE(ChangeMemberCardNo(card, "123456", "Ａ3\r\n", r)) << r.msg;
  EXPECT_EQ("换卡成功！", r.msg);
  EXPECT_EQ("A3", Str("select CardNo from T_VipCard where CardID=?", {card}));
  EXPECT_EQ(0, Int("select count(*) from T_VipCard where CardID='BL'"));
  EXPECT_EQ(1, Int("select count(*) from T_Log where OperateRemark='卡号[A1]更换为卡号[A3]'"));
  // With IMPORTCARDNO set to 0, a number that was never imported is accepted.
  SetClientIni("SYSCONFIG", "IMPORTCARDNO", "0");
  EXPECT_TRUE(ChangeMemberCardNo(card, "123456", "NOTIMPORTED", r)) << r.msg;
}

TEST_F(CardActions, HistoryRowsOfAnotherShopOrABranchStay) {
  const std::string card = IssueCard(NewIssue("A1"));
  CardActionResult r;
  ASSERT_TRUE(ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 10}, r));
  EXPECT_EQ("您确定要删除卡号[A1] \r\n的消费记录吗？", DeleteOptQuestion("A1", kVipOptConsume));
  // With _ISCLIENT set to 1, deletion is refused outright.
  SetRuntime("_ISCLIENT", "1");
  CardActionResult d;
  EXPECT_FALSE(DeleteMemberCardOpt(r.optID, d));
  EXPECT_EQ("分机没有此操作权限！", d.msg);
  SetRuntime("_ISCLIENT", "0");
  // A record whose ShopName differs from the shop's own name is refused.
  Exec("update T_VipCardOptList set ShopName='分店' where OptID=?", {r.optID});
  EXPECT_FALSE(DeleteMemberCardOpt(r.optID, d));
  EXPECT_EQ("该条记录不是在本店发生，不能删除！", d.msg);
  Exec("update T_VipCardOptList set ShopName='总店' where OptID=?", {r.optID});
  ASSERT_TRUE(DeleteMemberCardOpt(r.optID, d)) << d.msg;
  // The deletion restores the figures and is logged.
  EXPECT_EQ("100.00|20.00|0.00|120.00|1", Figures(card));
  EXPECT_EQ(1, Int("select count(*) from T_Log where OperateRemark='删除卡号[A1]的消费记录!'"));
}

TEST_F(CardActions, PasswordAndEndDate) {
  const std::string card = IssueCard(NewIssue("A1"));
  CardActionResult r;
  // A wrong old password is refused.
  EXPECT_FALSE(ChangeMemberCardPassword(card, "bad", "888", r));
  EXPECT_EQ("原密码不正确！", r.msg);
  ASSERT_TRUE(ChangeMemberCardPassword(card, "123456", "888", r));
  EXPECT_EQ("修改密码成功！", r.msg);
  EXPECT_TRUE(CCustomerBLL::CheckVipCardPassword("A1", "888"));
  // An end date before the card's start is refused.
  EXPECT_FALSE(ChangeMemberCardEndDate(card, "2020-01-01", r));
  EXPECT_EQ("开始日期不能大于结束日期！", r.msg);
  ASSERT_TRUE(ChangeMemberCardEndDate(card, "2030-01-31", r));
  EXPECT_EQ("修改结束日期成功！", r.msg);
  EXPECT_EQ("2030-01-31", Str("select EndDate from T_VipCard where CardID=?", {card}));
}

TEST_F(CardActions, PackageItemsMergeAndAreConsumed) {
  CardIssueInput in = NewIssue("A1");
  in.prodID = "PPK";
  in.amount = 0;
  in.bonus = 0;
  // One item, PX1 with 100 and 10 free; with amount and bonus at 0, the card's figures come from
  // its items.
  in.items = {{"PX1", "", "洗发", 100, 10}};
  in.price = in.collected = 100;
  const std::string card = IssueCard(in);
  EXPECT_EQ("100.00|10.00|0.00|110.00|1", Figures(card));
  MemberCard c;
  ReadMemberCardByID(card, c);
  EXPECT_TRUE(CardHasItem(card, "PX1", ""));
  CardItemInput item{.cardID = card, .prodID = "PX1", .prodName = "洗发", .add = 50, .free = 5};
  EXPECT_EQ("卡[A1] 新增项目[洗发];增加50.00,赠送 5.00，确定吗？ ", CardItemQuestion(c, item));
  CardActionResult r;
  item.add = -1;
  // A negative addition is refused.
  EXPECT_FALSE(SaveMemberCardItem(item, r));
  EXPECT_EQ("添加套餐不能为负数！", r.msg);
  item.add = 50;
  // Saving an item the card already has merges into that item's row: 100+50, 10+5, Leave 165.
  ASSERT_TRUE(SaveMemberCardItem(item, r)) << r.msg;
  EXPECT_EQ("150.0|15.0|165.0", Row("select AddAmount,FreeAmount,LeaveAmount from T_VipCardItem where "
                              "ProdID='PX1'"));
  // A new product makes a second item row and adds 30 to the card, giving Add 180.
  ASSERT_TRUE(SaveMemberCardItem({.cardID = card, .prodID = "PX2", .add = 30}, r)) << r.msg;
  const std::string px1 = Str("select CardItemID from T_VipCardItem where ProdID='PX1'");
  const std::string px2 = Str("select CardItemID from T_VipCardItem where ProdID='PX2'");
  // Consuming 40 of PX1: Used 40, Leave 180+15−40=155.
  ASSERT_TRUE(ConsumeMemberCardItems(card, "123456", {{px1, 40}}, r)) << r.msg;
  EXPECT_EQ("180.00|15.00|40.00|155.00|1", Figures(card));
  // An item that has been consumed cannot be deleted.
  EXPECT_FALSE(DeleteMemberCardItem(px1, r));
  EXPECT_EQ("套餐项目已使用，不能删除！", r.msg);
  // Deleting the unused PX2 takes its 30 off the card: Add 150, Leave 125.
  ASSERT_TRUE(DeleteMemberCardItem(px2, r)) << r.msg;
  EXPECT_EQ("150.00|15.00|40.00|125.00|1", Figures(card));
  EXPECT_EQ(0, Int("select count(*) from T_VipCardItem where CardItemID=?", {px2}));
}

// Each action, with every statement failing in turn, leaves nothing behind.
TEST_F(CardActions, EveryActionIsSweptForFaults) {
  CardIssueInput in = NewIssue("A1");
  in.member.birthday = "1990-03-05";
  // The birthday makes the issue add a greeting task; after the sweep there is exactly one.
  SweepFaults(*db_, {.action = [&] {
                       CardIssueResult r;
                       return IssueMemberCard(in, {}, r);
                     },
                     .reset = FixClock});
  // The issued card exists after the sweep, and the later sweeps act on it in turn.
  const std::string card = Str("select CardID from T_VipCard where CardNo='A1'");
  ASSERT_FALSE(card.empty());
  EXPECT_EQ(1, Int("select count(*) from T_Warning where WarningContent='客户生日，发短信问候'"));
  CardActionResult r;
  SweepFaults(*db_, {.action = [&] {
                       return RechargeMemberCard({.cardID = card, .password = "123456",
                                                  .amount = 50, .bonus = 5, .collected = 50},
                                                 r);
                     },
                     .reset = FixClock});
  SweepFaults(*db_, {.action = [&] {
                       return ConsumeMemberCard({.cardID = card, .password = "123456", .amount = 5},
                                                r);
                     },
                     .reset = FixClock});
  const std::string consumed =
      Str("select OptID from T_VipCardOptList where OptType=1 and CardID=?", {card});
  // Deletes the consumption that the previous sweep left.
  SweepFaults(*db_, {.action = [&] { return DeleteMemberCardOpt(consumed, r); }, .reset = FixClock});
  // Loss, found, disable, enable, in that order, so each state change is allowed by the state
  // before it.
  for (int type : {kVipOptLoss, kVipOptFound, kVipOptDisable, kVipOptEnable})
    SweepFaults(*db_, {.action = [&] { return SetMemberCardState(card, "123456", type, "", r); },
                       .reset = FixClock});
  // The password becomes 9, which the change of card and the return below use.
  SweepFaults(*db_, {.action = [&] { return ChangeMemberCardPassword(card, "123456", "9", r); },
                     .reset = FixClock});
  SweepFaults(*db_, {.action = [&] { return ChangeMemberCardEndDate(card, "2031-01-01", r); },
                     .reset = FixClock});
  SweepFaults(*db_, {.action = [&] { return ChangeMemberCardNo(card, "9", "A2", r); },
                     .reset = FixClock});
  // The return comes last of the first card's actions, because a returned card refuses further
  // use.
  SweepFaults(*db_, {.action = [&] {
                       return ReturnMemberCard({.cardID = card, .password = "9", .refund = 20}, r);
                     },
                     .reset = FixClock});

  // A second member and a package card for the item sweeps.
  CardIssueInput pk = NewIssue("A3", "庚", "13500000000");
  pk.prodID = "PPK";
  pk.amount = 0;
  pk.items = {{"PX1", "", "洗发", 100, 0}};
  const std::string pcard = IssueCard(pk);
  SweepFaults(*db_, {.action = [&] {
                       return SaveMemberCardItem({.cardID = pcard, .prodID = "PX2", .add = 20}, r);
                     },
                     .reset = FixClock});
  const std::string px1 = Str("select CardItemID from T_VipCardItem where ProdID='PX1'");
  const std::string px2 = Str("select CardItemID from T_VipCardItem where ProdID='PX2'");
  // Consumes PX1, while PX2, added by the sweep before, stays unused so that its deletion can be
  // swept.
  SweepFaults(*db_, {.action = [&] { return ConsumeMemberCardItems(pcard, "123456", {{px1, 5}}, r); },
                     .reset = FixClock});
  SweepFaults(*db_, {.action = [&] { return DeleteMemberCardItem(px2, r); }, .reset = FixClock});
}

}  // namespace

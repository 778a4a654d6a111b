/*
 * Tests the service card actions against a database the fixture prepares: issuing, pick-and-check
 * refusals, the open and valid lists, later payments, saving again, deletion, and fault sweeps
 * over both user actions. The helpers used here (Exec, Row, Str, Int, Owed, IssueCard, Record,
 * Treatment, CardFigures, Snapshot, Diff, ChangeKinds, SweepFaults) come from the fixture. Row
 * joins a row's values with "|", so each expected string lists the selected columns in order. The
 * dates used throughout match the bill codes drawn (FWKK20240305...), so 2024-03-05 is the day the
 * cards are issued.
 */
#include "member/service_cards.h"

#include <gtest/gtest.h>

#include "ledger/receipt_delete.h"
#include "receivables/receivable_actions.h"
#include "services/services_test_support.h"

namespace {

using namespace CCustomerBLL;

class ServiceCards : public ServicesTest {
 protected:
  // A course card whose fields pass every check; the tests change one or two fields of it to reach
  // one refusal.
  ServiceCardIssue Course() {
    ServiceCardIssue in;
    in.serCardType = kCourseCard;
    in.custName = "甲";
    in.prodName = "美容疗程";
    in.times = "10";
    in.salePrice = in.discountPrice = 500;
    in.getAmount = 250;
    in.account = "现金";
    in.adviser = "顾问A";
    in.startDate = "2024-03-05";
    in.endDate = "2025-03-04";
    return in;
  }
};

TEST_F(ServiceCards, IssueBooksTheCardItsReceiptAndTheDebt) {
  // The 40 already owed shows that the card's debt is added to what the customer owed before, not
  // written over it.
  Exec("update T_Customer set CurAmount=40 where CustCode='C1'");
  ServiceCardResult r;
  ASSERT_TRUE(IssueServiceCard(Course(), r)) << r.msg;
  EXPECT_EQ("客户开卡成功！", r.msg);
  // OweAmount follows the rule DiscountPrice - GetAmount - LastPayAmount: 500 - 250 - 0 = 250;
  // UsedTime starts at 0.
  EXPECT_EQ(
      "1|C1|FWKK20240305001|S2|10|0|500.0|250.0|0.0|250.0|5",
      Row("select SerCardType,CustID,BillCode,ProdID,TotalTime,UsedTime,DiscountPrice,GetAmount,"
          "LastPayAmount,OweAmount,AdviserID from T_CustSerCard where CSCID=?",
          {r.cscid}));
  // 290 is the 40 owed before plus the 250 the card leaves owing.
  EXPECT_EQ(290, Owed());
  // The receipt line has type 11 (paid at issue), carries the card's bill code, and points back to
  // the card through SrcBillFileKey; its remark shows the amount with two decimals.
  EXPECT_EQ("11|FWKK20240305001|250.0|现金|销售收入|甲[现金]账户收款250.00|" + r.cscid,
            Row("select BillType,BillCode,RecAmount,AccountName,ProjectName,Remark,SrcBillFileKey "
                "from T_Receipts"));
  EXPECT_EQ("SKD20240305001|11|FWKK20240305001|250.0",
            Row("select RecCode,BillType,BillCode,RecAmount from T_ReceiptsMain"));
  EXPECT_EQ((std::vector<std::string>{"SERCARD/U"}), ChangeKinds());
  // The next card draws the next bill code.
  EXPECT_EQ("FWKK20240305002", Str("select BillCode from T_CustSerCard where CSCID=?",
                                   {IssueCard("乙")}));
}

TEST_F(ServiceCards, BoxSetTakesOneUnitOutOfStockAndItsDeletionGivesItBack) {
  const std::string before = Row("select p.CurStock,i.CurStock from T_Prod p,T_ProdItem i");
  // IssueCard's fourth argument is what is paid at issue: 300 of 300 leaves OweAmount 0.
  const std::string card = IssueCard("甲", 5, 300, 300, kBoxSetCard);
  EXPECT_EQ("BOX|BOX-1|0.0", Row("select ProdID,ProdItemID,OweAmount from T_CustSerCard"));
  EXPECT_EQ("4.0|4.0", Row("select p.CurStock,i.CurStock from T_Prod p,T_ProdItem i"));
  // The stock line takes one unit (-1) under the card's bill code.
  EXPECT_EQ("-1.0|套盒开卡", Row("select Count,ChangeType from T_ProdStock where BillCode like "
                                 "'FWKK%'"));
  std::string msg;
  ASSERT_TRUE(DeleteServiceCard(card, msg)) << msg;
  EXPECT_EQ("删除开卡记录成功！", msg);
  // Deleting the card puts both stock counts back to what they were before the issue.
  EXPECT_EQ(before, Row("select p.CurStock,i.CurStock from T_Prod p,T_ProdItem i"));
  EXPECT_EQ(0, Int("select count(*) from T_ProdStock where BillCode like 'FWKK%'"));
  EXPECT_EQ(0, Owed());
}

// Each case also spoils a later field, so it proves the earlier check is reached first, e.g. no
// customer and no product gives the customer message.
TEST_F(ServiceCards, IssueRefusalsComeInTheWindowsOrder) {
  auto with = [&](auto change) {
    ServiceCardIssue in = Course();
    change(in);
    return in;
  };
  struct Case {
    ServiceCardIssue in;
    const char* msg;
    ServiceCardResult::Field field;
  } cases[] = {
      {with([](auto& in) { in.custName = " "; in.prodName.clear(); }), "请输入客户名称!",
       ServiceCardResult::kCustomer},
      {with([](auto& in) { in.custName = "丙"; }), "客户名称不存在，请重新选择!",
       ServiceCardResult::kCustomer},
      {with([](auto& in) { in.prodName.clear(); in.times.clear(); }), "请选择疗程卡！",
       ServiceCardResult::kProduct},
      {with([](auto& in) { in.serCardType = kBoxSetCard; in.prodName.clear(); }), "请选择套盒！",
       ServiceCardResult::kProduct},
      {with([](auto& in) { in.prodName = "洗脸"; }), "该疗程卡不存在，请重新选择！",
       ServiceCardResult::kProduct},
      {with([](auto& in) { in.serCardType = kBoxSetCard; in.prodName = "美容疗程"; }),
       "该套盒不存在，请重新选择！", ServiceCardResult::kProduct},
      {with([](auto& in) { in.account.clear(); in.times.clear(); }), "请选择付款方式!",
       ServiceCardResult::kAccount},
      {with([](auto& in) { in.account = "支付宝"; }), "请选择付款方式!", ServiceCardResult::kAccount},
      {with([](auto& in) { in.times = ""; in.adviser.clear(); }), "请输入服务次数!",
       ServiceCardResult::kTimes},
      {with([](auto& in) { in.times = "0"; }), "服务次数不能为零!", ServiceCardResult::kTimes},
      {with([](auto& in) { in.times = "2.5"; }), "服务次数[2.5]不正确，请输入整数！",
       ServiceCardResult::kTimes},
      {with([](auto& in) { in.adviser.clear(); }), "顾问不能为空，请选择！",
       ServiceCardResult::kAdviser},
      {with([](auto& in) { in.getAmount = 600; }), "开卡收款不能大于优惠价！",
       ServiceCardResult::kAmount},
      {with([](auto& in) { in.getAmount = -1; }), "金额不正确，请输入0到1000000000之间的数字！",
       ServiceCardResult::kAmount},
      {with([](auto& in) { in.endDate = "2024-02-30"; }), "日期[2024-02-30]不正确！",
       ServiceCardResult::kDate},
      {with([](auto& in) { in.endDate = "2024-03-01"; }), "开始日期不能大于结束日期！",
       ServiceCardResult::kDate},
  };
  // Snapshot and Diff show that no refusal writes anything.
  const std::string before = Snapshot();
  for (const Case& c : cases) {
    ServiceCardResult r;
    EXPECT_FALSE(IssueServiceCard(c.in, r));
    EXPECT_EQ(c.msg, r.msg);
    EXPECT_EQ(c.field, r.field) << c.msg;
  }
  EXPECT_EQ("", Diff(before, Snapshot()));
}

// A card with 10 of 10 uses taken is no longer open; the valid-only list also drops a card
// whose end date has passed although uses remain.
TEST_F(ServiceCards, OpenAndValidCards) {
  // Paid in full (500 of 500), so this card owes nothing; its uses are set to 10 of 10 below, so
  // it is no longer open.
  const std::string used = IssueCard("甲", 10, 500, 500);
  // Paid nothing, so it owes 500; its end date is moved to the day before the issue, so it stays
  // open but is not valid.
  const std::string expired = IssueCard("甲", 10, 500, 0);
  Exec("update T_CustSerCard set EndDate='2024-03-04' where CSCID=?", {expired});
  const std::string box = IssueCard("甲", 3, 300, 0, kBoxSetCard);
  Exec("update T_CustSerCard set UsedTime=10 where CSCID=?", {used});
  std::set<std::string> open;
  for (const auto& row : GetCustCardItemsList("C1"))
    open.insert(row["CSCID"].asString() + ":" + row["ProdName"].asString());
  EXPECT_EQ((std::set<std::string>{expired + ":美容疗程", box + ":面膜套盒"}), open);

  SerCardListFilter f{.dateFrom = "2024-03-01", .dateTo = "2024-03-05"};
  // The range lists all three cards whatever their uses or end date.
  EXPECT_EQ(3, GetCustSerCardTotals(f).rows);
  f.validOnly = true;
  const auto totals = GetCustSerCardTotals(f);
  // Only the box set is both open and unexpired, so the valid total is its 300.
  EXPECT_EQ(1, totals.rows);
  EXPECT_DOUBLE_EQ(300, totals.amount);
  // Of the two courses only the expired one still owes, so the owing filter gives one row.
  f = {.dateFrom = "2024-03-01", .dateTo = "2024-03-05", .prodName = "美容疗程", .owingOnly = true};
  auto page = GetCustSerCardList(f, 0, 10);
  ASSERT_TRUE(page && !page->eof());
  EXPECT_EQ(expired, page->getStringField("CSCID"));
  EXPECT_EQ("甲|美容疗程|顾问A", page->getStringField("CustName") + "|" +
                                      page->getStringField("ProdName") + "|" +
                                      page->getStringField("UserName"));
  page->nextRow();
  EXPECT_TRUE(page->eof());

  Json::Value row;
  EXPECT_EQ(kBoxSetCard, GetCustCardItemByID(box, &row));
  EXPECT_EQ("面膜套盒", row["ProdName"].asString());
  EXPECT_EQ(-1, GetCustCardItemByID("none"));
}

// What is still owed is collected like any debt; deleting that receipt owes it again.
TEST_F(ServiceCards, LaterPaymentsMoveTheCardsDebt) {
  const std::string card = IssueCard();
  // Bill type "12" names the card's debt to collect, as a later payment.
  OwedBillsPayment pay{.custName = "甲", .bills = {{card, "12"}}, .amount = 100,
                       .date = "2024-03-06"};
  OwedBillsResult out;
  ASSERT_TRUE(CollectOwedBills(pay, out)) << out.msg;
  // CardFigures reads UsedTime|GetAmount|LastPayAmount|OweAmount: 500 - 250 - 100 = 150 still
  // owed.
  EXPECT_EQ("0|250.00|100.00|150.00", CardFigures(card));
  EXPECT_EQ(150, Owed());
  ASSERT_TRUE(DeleteReceipt(
      db_->ExecForScalarInt64("select ID from T_Receipts where BillType=12")));
  EXPECT_EQ("0|250.00|0.00|250.00", CardFigures(card));
  EXPECT_EQ(250, Owed());
}

// Saving a card again keeps its bill, its later payments and its uses, and books its issue
// once.
TEST_F(ServiceCards, SavingACardAgainKeepsLaterPaymentsAndUses) {
  // One later payment of 50 and one care record are taken before the card is saved again.
  const std::string card = IssueCard();
  OwedBillsPayment pay{.custName = "甲", .bills = {{card, "12"}}, .amount = 50, .date = "2024-03-06"};
  OwedBillsResult out;
  ASSERT_TRUE(CollectOwedBills(pay, out)) << out.msg;
  Record(Treatment(card));
  ServiceCardRecord again;
  again.cscid = card;
  again.custCode = "C1";
  again.prodID = "S2";
  again.startDate = "2024-03-05";
  again.endDate = "2025-03-04";
  again.totalTime = 12;
  again.salePrice = again.discountPrice = 600;
  again.getAmount = 300;
  db_->BeginTransaction();
  // Saving again inside the test's own transaction: the building block does not commit.
  ASSERT_EQ(card, SaveCustCardItem(again, "银行卡", "admin"));
  db_->CommitTransaction();
  // The use and the 50 paid later stay; the new issue figures give 600 - 300 - 50 = 250.
  EXPECT_EQ("1|300.00|50.00|250.00", CardFigures(card));
  EXPECT_EQ("FWKK20240305001", Str("select BillCode from T_CustSerCard where CSCID=?", {card}));
  EXPECT_EQ(250, Owed());
  EXPECT_EQ("300.0|银行卡", Row("select RecAmount,AccountName from T_Receipts where BillType=11"));
  // The former issue receipt was undone, so only the new one (300 into 银行卡) remains.
  EXPECT_EQ(1, Int("select count(*) from T_Receipts where BillType=11"));
}

TEST_F(ServiceCards, DeletionRefusesACardInUseAndIsHarmlessTwice) {
  const std::string card = IssueCard();
  const std::string rec = Record(Treatment(card));
  std::string msg;
  EXPECT_FALSE(DeleteServiceCard(card, msg));
  EXPECT_EQ("该卡已有护理记录，请先删除护理记录！", msg);
  ASSERT_TRUE(DeleteCareRecord(rec, msg)) << msg;
  // ClearLog before the second deletion, so its own messages are what the fixture sees next.
  ClearLog();
  ASSERT_TRUE(DeleteServiceCard(card, msg)) << msg;
  EXPECT_EQ(0, Int("select count(*) from T_CustSerCard"));
  EXPECT_EQ(0, Int("select count(*) from T_Receipts"));
  EXPECT_EQ(0, Owed());
  EXPECT_EQ("SERCARD/D", ChangeKinds().back());
  const std::string after = Snapshot();
  // A card already gone is no error, and deleting it again changes nothing.
  EXPECT_TRUE(DeleteServiceCard(card, msg));
  EXPECT_EQ("", Diff(after, Snapshot()));
}

TEST_F(ServiceCards, IssueAndDeletionLeaveNothingHalfDone) {
  ServiceCardIssue box = Course();
  box.serCardType = kBoxSetCard;
  box.prodName = "面膜套盒";
  box.discountPrice = 300;
  box.getAmount = 100;
  SweepFaults(*db_, {.action = [&] {
                       ServiceCardResult r;
                       return IssueServiceCard(box, r);
                     },
                     // The bill numbering reads a new period's prefix leniently (the prefix
                     // itself when that read fails): the issue then succeeds as the clean run.
                     .reset = FixClock});
  const std::string card = Str("select CSCID from T_CustSerCard");
  // Unlike the issue sweep, this one sets everyFaultFails; after it the card is gone.
  SweepFaults(*db_, {.action = [&] {
                       std::string msg;
                       return DeleteServiceCard(card, msg);
                     },
                     .reset = FixClock,
                     .everyFaultFails = true});
  EXPECT_EQ(0, Int("select count(*) from T_CustSerCard"));
}

}  // namespace

/*
 * Tests the care-record services against a seeded shop and a clock fixed to 2024-03-05, which is
 * why every new bill code reads FWJL20240305001. Each test builds its records through the user
 * actions (Record, Refusal, CollectOwedBills, DeleteCareRecord) and then reads the tables back.
 * The checks cover the card use and BonusPrice a record takes, its receipt, points and reminders,
 * and the customer's debt. They also cover the refusals, re-saving and moving a record, deleting
 * and fault sweeps, debt collection, list filters with totals, and the memo template fallback.
 */
#include "services/care_records.h"

#include <gtest/gtest.h>

#include "receivables/receivable_actions.h"
#include "services/services_test_support.h"

namespace {

using namespace CCustomerBLL;

class CareRecords : public ServicesTest {};

// A card of 10 uses sold for 500 gives each record on it a BonusPrice of 50.00.
TEST_F(CareRecords, ARecordOnACardTakesOneUseWorthItsShareOfThePrice) {
  const std::string card = IssueCard();
  CareRecordInput in = Treatment(card);
  in.nextDate = "2024-03-12";
  // With DiscountPrice 0 on a card, the record owes nothing, and BonusPrice is 500 / 10 = 50.
  const std::string id = Record(in);
  EXPECT_EQ("FWJL20240305001|S1|5|6|50.0|0.0|0.0", Row("select BillCode,ServiceID,AdviserID,"
                                                       "DoUserID,BonusPrice,DiscountPrice,"
                                                       "OweAmount from T_CSRecords"));
  EXPECT_EQ("1|250.00|0.00|250.00", CardFigures(card));
  EXPECT_EQ(250, Owed());
  EXPECT_EQ(kCourseCard, GetCustCardUsedItemByID(id));
  // The two reminders: the next treatment on its day, the call the day after the treatment.
  EXPECT_EQ(
      "0|2024-03-06|客户[甲]已于[2024-03-05]进行护理服务，请进行电话回访！,"
      "1|2024-03-12|客户[甲]将在[2024-03-12]进行护理服务，请提前预约！",
      Str("select group_concat(FrmType||'|'||WarningDate||'|'||WarningContent,',') from (select "
          "* from T_Warning where FrmCode=? and CustID='C1' order by FrmType)",
          {id}));
  // The last change-file entry shows that the save was logged as an update of the record kind.
  EXPECT_EQ("SERRECORD/U", ChangeKinds().back());
}

TEST_F(CareRecords, ARecordPaidOnTheSpotIsAReceiptAndEarnsPoints) {
  CareRecordInput in = Treatment("");
  in.discountPrice = 70;
  in.getAmount = 50;
  in.account = "银行卡";
  in.callbackDate = "2024-03-08";
  const std::string id = Record(in);
  // 70 - 50 = 20 owed. BonusPrice stays 0 because no card is used.
  EXPECT_EQ("70.0|50.0|20.0|0.0", Row("select DiscountPrice,GetAmount,OweAmount,BonusPrice from "
                                      "T_CSRecords"));
  EXPECT_EQ(20, Owed());
  // The receipt has line type 9, carries the record's bill code, and points back to the record's
  // CSRecordID.
  EXPECT_EQ("9|FWJL20240305001|50.0|银行卡|admin[银行卡]账户收款50.00|" + id,
            Row("select BillType,BillCode,RecAmount,AccountName,Remark,SrcBillFileKey from "
                "T_Receipts"));
  // The points match the 50 received on the spot.
  EXPECT_EQ("50.0", Str("select sum(Score) from T_VipMemberScore where ScoreBillCode="
                        "'FWJL20240305001'"));
  EXPECT_EQ("2024-03-08", Str("select WarningDate from T_Warning where FrmType=0"));
  // -1 marks a record with no card; compare kCourseCard in the previous test.
  EXPECT_EQ(-1, GetCustCardUsedItemByID(id));
}

// Re-saving a record on the same card leaves UsedTime alone; moving it moves one use; a record
// of price 300 paid 100 with 50 paid later owes 150 after it is saved again.
TEST_F(CareRecords, SavingAgainKeepsUsesAndLaterPayments) {
  const std::string a = IssueCard(), b = IssueCard();
  CareRecordInput in = Treatment(a);
  in.csRecordID = Record(in);
  in.remark = "改";
  // A second save with the same card must not count a second use.
  Record(in);
  EXPECT_EQ("1", Str("select UsedTime from T_CustSerCard where CSCID=?", {a}));
  in.cscid = b;
  // Moving the record from card a to card b takes the use off a and puts it on b.
  Record(in);
  EXPECT_EQ("0|1", Row("select (select UsedTime from T_CustSerCard where CSCID=?),(select "
                       "UsedTime from T_CustSerCard where CSCID=?)",
                       {a, b}));

  CareRecordInput paid = Treatment("");
  paid.discountPrice = 300;
  paid.getAmount = 100;
  paid.csRecordID = Record(paid);
  OwedBillsPayment pay{.custName = "甲", .bills = {{paid.csRecordID, "10"}}, .amount = 50,
                       .date = "2024-03-06"};
  OwedBillsResult out;
  ASSERT_TRUE(CollectOwedBills(pay, out)) << out.msg;
  paid.remark = "again";
  // Re-saving keeps LastPayAmount, so OweAmount = 300 - 100 - 50 = 150. It also keeps exactly one
  // type-9 receipt rather than adding another.
  Record(paid);
  EXPECT_EQ("100.0|50.0|150.0", Row("select GetAmount,LastPayAmount,OweAmount from T_CSRecords "
                                    "where CSRecordID=?",
                                    {paid.csRecordID}));
  EXPECT_EQ(1, Int("select count(*) from T_Receipts where BillType=9"));
  // The record's share of the customer's debt is the 150 it still owes after the re-save.
  EXPECT_EQ(500 + 500 - 500 + 150, Owed());  // two cards half paid, and the record
  paid.getAmount = 260;
  // 260 now plus 50 received later makes 310, which is above 300, so the save is refused.
  EXPECT_EQ("收款金额不能大于折后金额！", Refusal(paid));
}

TEST_F(CareRecords, RefusalsNameWhatIsWrong) {
  const std::string card = IssueCard();
  const std::string other = IssueCard("乙");
  // This card is recorded on once at 244, so that the next use of it falls under the used-up
  // refusal.
  const std::string used = IssueCard("甲", 1, 100, 100);
  Record(Treatment(used));
  const std::string expired = IssueCard();
  // An EndDate before the fixed day of 2024-03-05 makes the card expired.
  Exec("update T_CustSerCard set EndDate='2024-03-04' where CSCID=?", {expired});
  // Each case starts from a valid treatment on the customer's own card and changes one field.
  auto with = [&](auto change) {
    CareRecordInput in = Treatment(card);
    change(in);
    return in;
  };
  struct Case {
    CareRecordInput in;
    const char* msg;
  } cases[] = {
      {with([](auto& in) { in.custName = ""; }), "请选择客户！"},
      {with([](auto& in) { in.custName = "丙"; }), "客户[丙]不存在，请重新选择！"},
      {with([](auto& in) { in.serviceName = ""; }), "请选择服务项目！"},
      {with([](auto& in) { in.serviceName = "按摩"; }), "服务项目[按摩]不存在，请重新选择！"},
      {with([](auto& in) { in.cscid = "nope"; }), "服务卡不存在，请重新选择！"},
      {with([&](auto& in) { in.cscid = other; }), "该服务卡不属于当前客户！"},
      {with([&](auto& in) { in.cscid = used; }), "该服务卡已用完，不能再使用！"},
      {with([&](auto& in) { in.cscid = expired; }), "该服务卡已过期，不能使用！"},
      {with([](auto& in) { in.getAmount = 10; }), "收款金额不能大于折后金额！"},
      {with([](auto& in) { in.discountPrice = -5; }), "金额不正确，请输入0到1000000000之间的数字！"},
      {with([](auto& in) { in.times = "1小时"; }), "工时[1小时]不正确，请输入数字！"},
      {with([](auto& in) { in.doneDate = "2024-13-01"; }), "日期[2024-13-01]不正确！"},
      {with([](auto& in) { in.nextDate = "下周"; }), "日期[下周]不正确！"},
      {with([](auto& in) { in.doUser = "小张"; }), "技师[小张]不存在，请重新选择！"},
      {with([](auto& in) { in.account = "支付宝"; }), "账户[支付宝]不存在，请重新选择！"},
  };
  const std::string before = Snapshot();
  // Every refusal must leave the database exactly as it was; Snapshot and Diff compare the whole
  // state.
  for (const Case& c : cases) EXPECT_EQ(c.msg, Refusal(c.in));
  EXPECT_EQ("", Diff(before, Snapshot()));
  // The card a record already uses stays usable for it after it expired.
  CareRecordInput mine = Treatment(card);
  mine.csRecordID = Record(mine);
  Exec("update T_CustSerCard set EndDate='2024-03-04' where CSCID=?", {card});
  mine.remark = "补记";
  // This must succeed even though the card is now expired, because the record already uses that
  // card.
  Record(mine);
}

// Deleting a record gives its use back once, however often it is deleted, and takes its
// receipts, reminders, points and call-back with it.
TEST_F(CareRecords, DeletionUndoesEverythingOnce) {
  const std::string card = IssueCard();
  // What the numbering, the log and the outbox keep aside, the shop is as it was.
  const std::set<std::string> kept{"S_Outbox", "S_SysSetting", "T_BillCode", "T_Log",
                                   "S_DataSyncMob", "sqlite_sequence"};
  // The tables in kept change with numbering and logging even when the action is undone, so they
  // are left out of the comparison.
  const std::string before = Snapshot(kept);
  CareRecordInput in = Treatment(card);
  in.discountPrice = 30;
  in.getAmount = 10;
  in.nextDate = "2024-03-20";
  const std::string id = Record(in);
  // A partial later payment of 5 gives the deletion a type-10 receipt to remove as well.
  OwedBillsPayment pay{.custName = "甲", .bills = {{id, "10"}}, .amount = 5, .date = "2024-03-06"};
  OwedBillsResult out;
  ASSERT_TRUE(CollectOwedBills(pay, out)) << out.msg;
  // This call-back row is inserted directly so that the deletion has one to remove.
  Exec("insert into T_Callback(CallbackID,CustID,CSRecordID) values('CB1','C1',?)", {id});
  std::string msg;
  ASSERT_TRUE(DeleteCareRecord(id, msg)) << msg;
  // The second delete finds no record and still reports success, and nothing is undone twice.
  ASSERT_TRUE(DeleteCareRecord(id, msg)) << msg;
  EXPECT_EQ("", Diff(before, Snapshot(kept)));
  // The card is back to 0 uses.
  EXPECT_EQ("0|250.00|0.00|250.00", CardFigures(card));
  EXPECT_EQ("SERRECORD/D", ChangeKinds().back());
}

TEST_F(CareRecords, SaveAndDeletionLeaveNothingHalfDone) {
  const std::string card = IssueCard();
  CareRecordInput in = Treatment(card);
  in.discountPrice = 30;
  in.getAmount = 10;
  in.nextDate = "2024-03-20";
  // Each sweep repeats the action while making statements fail. The reset puts the clock back
  // before each run so that bill codes stay comparable.
  SweepFaults(*db_, {.action = [&] {
                       CareRecordResult r;
                       return SaveCareRecord(in, r);
                     },
                     .reset = FixClock});
  in.csRecordID = Str("select CSRecordID from T_CSRecords");
  // The second sweep covers an existing record leaving its card and being paid in full (30 of 30).
  in.cscid = "";
  in.getAmount = 30;
  SweepFaults(*db_, {.action = [&] {
                       CareRecordResult r;
                       return SaveCareRecord(in, r);
                     },
                     .reset = FixClock});
  SweepFaults(*db_, {.action = [&] {
                       std::string msg;
                       return DeleteCareRecord(in.csRecordID, msg);
                     },
                     .reset = FixClock,
                     .everyFaultFails = true});
}

TEST_F(CareRecords, CollectingARecordsDebt) {
  CareRecordInput in = Treatment("");
  in.getAmount = 20;
  // The default on-the-spot treatment has a discounted price of 80, so this record owes 80 - 20 =
  // 60.
  const std::string owing = Record(in);
  in.getAmount = 80;
  // 80 received means the record owes nothing.
  const std::string paid = Record(in);
  in.isFree = true;
  const std::string free = Record(in);
  in.isFree = false;
  in.getAmount = 0;
  const std::string sold = Record(in);
  // Marking the record with a sale bill code triggers the refusal for records sold on a sale bill.
  Exec("update T_CSRecords set SaleBillCode='XSD1' where CSRecordID=?", {sold});
  std::string msg;
  const std::pair<std::string, const char*> refused[] = {
      {free, "本次服务为免单，不用收款！"},
      {paid, "该单没有欠款，不用收款！"},
      {sold, "请修改关联销售单！"}};
  for (const auto& [id, text] : refused) {
    EXPECT_FALSE(CollectCareRecordDebt(id, 10, "", "2024-03-06", msg));
    EXPECT_EQ(text, msg);
  }
  EXPECT_EQ(0, Int("select OweAmount from T_CSRecords where CSRecordID=?", {free}));
  // 70 is above the 60 still owed, so the collection is refused.
  EXPECT_FALSE(CollectCareRecordDebt(owing, 70, "", "2024-03-06", msg));
  EXPECT_EQ("收款金额不能大于欠款金额！", msg);
  // Collecting all 60 moves the amount into LastPayAmount and clears OweAmount.
  ASSERT_TRUE(CollectCareRecordDebt(owing, 60, "银行卡", "2024-03-06", msg)) << msg;
  EXPECT_EQ("60.0|0.0", Row("select LastPayAmount,OweAmount from T_CSRecords where "
                            "CSRecordID=?",
                            {owing}));
}

TEST_F(CareRecords, ListFiltersAndTotals) {
  const std::string card = IssueCard();
  Record(Treatment(card));
  CareRecordInput in = Treatment("");
  in.getAmount = 30;
  in.doneDate = "2024-03-01";
  Record(in);
  in.isFree = true;
  in.doneDate = "2024-02-01";
  // Dated 2024-02-01, this free record falls outside the date range checked below.
  Record(in);
  CareListFilter f{.dateFrom = "2024-03-01", .dateTo = "2024-03-05"};
  CareListTotals t = GetCareRecordTotals(f);
  EXPECT_EQ(2, t.rows);
  // The card record adds 0 and the paid record adds 80. Received is 30 and owed is 80 - 30 = 50.
  EXPECT_DOUBLE_EQ(80, t.amount);
  EXPECT_DOUBLE_EQ(30, t.received);
  EXPECT_DOUBLE_EQ(50, t.owed);
  auto page = GetCareRecordPage(f, 0, 10);
  ASSERT_TRUE(page && !page->eof());
  // The newest record comes first. It is the one on the card, so its CardName is filled.
  EXPECT_EQ("2024-03-05|甲|洗脸|顾问A|技师B|美容疗程",
            page->getStringField("DoneDate") + "|" + page->getStringField("CustName") + "|" +
                page->getStringField("ServiceName") + "|" + page->getStringField("AdviserName") +
                "|" + page->getStringField("DoUserName") + "|" + page->getStringField("CardName"));
  f = {.owingOnly = true};
  // Only the paid record still owes; the card record and the free record owe 0.
  EXPECT_EQ(1, GetCareRecordTotals(f).rows);
  f = {.noCallbackOnly = true};
  // All three records lack a call-back, but the free one is excluded, leaving 2.
  EXPECT_EQ(2, GetCareRecordTotals(f).rows);
  f = {.typeName = "面部", .doUserName = "技师"};
  // The names are matched by containment, so "技师" also matches "技师B" and all three rows count.
  EXPECT_EQ(3, GetCareRecordTotals(f).rows);
  f = {.adviserName = "无此人"};
  EXPECT_EQ(0, GetCareRecordTotals(f).rows);
  f = {.cscid = card};
  EXPECT_EQ(1, GetCareRecordTotals(f).rows);
}

TEST_F(CareRecords, CustomerMemoFallsBackToTheTemplate) {
  Exec("insert into T_CustData(CustID,DataName,DataType) values('0','肤质','文本'),('0','过敏史',"
       "'文本')");
  std::vector<CustMemoField> fields;
  std::string msg;
  ASSERT_TRUE(GetCustMemo("C1", fields, msg));
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ("肤质", fields[0].name);
  fields[0].value = "干性";
  ASSERT_TRUE(SaveCustMemo("C1", {fields[0]}, msg)) << msg;
  ASSERT_TRUE(GetCustMemo("C1", fields, msg));
  ASSERT_EQ(1u, fields.size());
  EXPECT_EQ("干性", fields[0].value);
  // Saving the customer's own fields leaves the two template rows under CustID '0' untouched.
  EXPECT_EQ(2, Int("select count(*) from T_CustData where CustID='0'"));
}

}  // namespace

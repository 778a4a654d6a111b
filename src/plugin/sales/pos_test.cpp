// The till's logic: look-up and lines, line changes, suspended tickets, the receiving and card
// checks, and the checkout with every payment, swept for faults.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/settings.h"
#include "member/card_read.h"
#include "sales/pos_fixture.h"
#include "sales/sale_bill.h"
#include "testing/fault_sweep.h"
#include "vekcommon/json_helper.h"

using namespace CCustomerBLL;

namespace {

// An empty subclass, so the tests below share PosFixture's setup under their own suite name.
class PosTest : public PosFixture {};

TEST_F(PosTest, CodesFindProductsWithQuantities) {
  struct {
    const char* typed;
    const char* prod;  // "" refused
    double qty;
    const char* refusal;
  } cases[] = {
      {"6901", "P1", 1, ""},
      {" ６９０１\n", "P1", 1, ""},
      {"3*6901", "P1", 3, ""},
      {"0.5*69021", "P2", 0.5, ""},
      {"2000070012345", "P3", 1.234, ""},  // scale barcode: code 00007, 1.234 kg
      {"erp-01", "P1", 1, ""},             // ERP code, any case
      {"饮用", "P1", 1, ""},               // the remark's widened match
      {"矿泉", "P1", 1, ""},               // a name
      {"SN2", "P4", 1, ""},                // a serial number in stock
      {"999", "", 0, "名称或条码为【999】的数据不存在！"},
      {"x*6901", "", 0, "数量[x]不是有效的数字！"},
      {"-2*6901", "", 0, "数量[-2]不是有效的数字！"},
  };
  // Every case checks the refusal text; the product and quantity are checked only for accepted
  // codes, through the first hit.
  for (const auto& c : cases) {
    const PosLookup r = LookUpPosCode(c.typed);
    EXPECT_EQ(c.refusal, r.refusal) << c.typed;
    // A refused case may have no hits, so it stops before hits[0] is read.
    if (*c.prod == '\0') continue;
    ASSERT_FALSE(r.hits.empty()) << c.typed;
    EXPECT_EQ(c.prod, r.hits[0].prodId) << c.typed;
    // Compared with a tolerance because fractional quantities such as 0.5 and 1.234 are doubles.
    EXPECT_NEAR(c.qty, r.quantity, 1e-9) << c.typed;
  }
  // A serial-number code also reports the serial itself, so that the line can carry it.
  EXPECT_EQ("SN2", LookUpPosCode("SN2").serial);
  // With POSPRODSELMODE at "2", LookUpPosCode skips its name search, so the name found earlier in
  // this test is now refused.
  SetClientIni("SYSCONFIG", "POSPRODSELMODE", "2");  // codes only
  EXPECT_EQ("名称或条码为【矿泉】的数据不存在！", LookUpPosCode("矿泉").refusal);
}

TEST_F(PosTest, LinesArePricedForTheMemberAndSerialsAreNeeded) {
  PosTicket t = Ticket("张三", {{"6901", 1}, {"2000070012345", 1.234}});
  ASSERT_EQ(2u, t.lines.size());
  EXPECT_NEAR(1.80, t.lines[0].line.saleDiscountPrice, 1e-9);  // 90% member
  EXPECT_NEAR(0.9, t.lines[0].line.saleDiscountRate, 1e-9);
  EXPECT_NEAR(8.88, t.lines[1].line.saleAmount, 1e-9);  // 1.234 x 8 x 90%
  EXPECT_NEAR(10.7, PosTicketTotals(t).due, 1e-9);      // 10.68 to tenths, halves up

  // The same rules are passed to every AddPosLine below, as the till would pass them.
  const MemberDiscountRules rules = ReadMemberDiscountRules();
  std::string msg;
  struct {
    PosLineRequest r;
    const char* refusal;
  } refused[] = {
      {{"P4", "", 1, ""}, "串号不能为空！请重新扫描货品。"},
      {{"P4", "", 1, "SN1,SN1"}, "串号[SN1]已经在本单中！"},
      {{"NOPE", "", 1, ""}, "所选货品不存在！"},
  };
  // Each request is refused with its own text. The second one fails on its repeated SN1 within the
  // request, because nothing on the ticket has serials yet.
  for (const auto& c : refused) {
    EXPECT_FALSE(AddPosLine(t, c.r, rules, msg));
    EXPECT_EQ(c.refusal, msg);
  }
  // A full-width comma separates serials as well. The requested 5 is replaced by the two serial
  // numbers given.
  EXPECT_TRUE(AddPosLine(t, {"P4", "", 5, "SN1，SN3"}, rules, msg)) << msg;
  EXPECT_NEAR(2, t.lines.back().line.saleShowCount, 1e-9);  // one per serial number
  EXPECT_EQ("SN1,SN3", t.lines.back().line.prodSno);
  // Putting serials on a ticket writes nothing, so SN1 and SN3 are still listed as available.
  EXPECT_EQ((std::vector<std::string>{"SN1", "SN2", "SN3"}), AvailableSerials("P4", ""));
  // A product with TypeFlag 1024, which AddPosLine must treat as a card product and refuse to
  // sell.
  db_->ExecDML("insert into T_Prod(ProdID,ProdCode,ProdName,TypeFlag,Status) values('PC','PC','储值卡',1024,1)");
  EXPECT_FALSE(AddPosLine(t, {"PC", "", 1, ""}, rules, msg));
  EXPECT_EQ(kPosNoCardProducts, msg);
  // Two lines from Ticket plus the P4 line: none of the refused requests added a line.
  EXPECT_EQ(3u, t.lines.size());  // refusals add nothing
}

TEST_F(PosTest, LineChangesFollowTheirRules) {
  PosTicket t = Ticket("李四", {{"6901", 2}, {"SN1", 1}});
  struct {
    int index;
    PosChange what;
    const char* value;
    const char* password;
    const char* remark;
    bool byPassword;
    const char* refusal;  // "" accepted
  } cases[] = {
      {5, PosChange::kQuantity, "3", "", "", false, "没有可以修改的货品！"},
      {1, PosChange::kQuantity, "3", "", "", false, "该货品有串号，不能直接修改数量！"},
      {0, PosChange::kQuantity, "abc", "", "", false, "数量[abc]不是有效的数字！"},
      {0, PosChange::kQuantity, "0", "", "", false, "数量不能为零！"},
      {0, PosChange::kPrice, "-1", "", "", false, "价格不能为负数！"},
      {0, PosChange::kPrice, "1.5", "wrong", "熟客", true, "店长或老板密码不正确！"},
      {0, PosChange::kPrice, "1.5", "boss", " ", true, "修改价格备注必填！"},
      {0, PosChange::kQuantity, "-1", "", "", false, ""},  // a return
      {0, PosChange::kPrice, "1.5", "boss", "熟客", true, ""},
      {1, PosChange::kPrice, "900", "", "", false, ""},
  };
  // Set before each case, because PriceChangeNeedsPassword reads the INI on every call.
  for (const auto& c : cases) {
    SetClientIni("BILLSETTING", "SALEPRICECHANGEBYPSW", c.byPassword ? "1" : "0");
    const PosTicket before = t;
    std::string msg;
    // True exactly when no refusal is expected; on success msg must be empty, since ModifyPosLine
    // clears it.
    EXPECT_EQ(*c.refusal == '\0', ModifyPosLine(t, {c.index, c.what, c.value, c.password, c.remark}, msg))
        << c.value;
    EXPECT_EQ(c.refusal, msg) << c.value;
    if (*c.refusal != '\0') {
      EXPECT_EQ(before.lines[0].line.saleAmount, t.lines[0].line.saleAmount);
    }
  }
  EXPECT_NEAR(-1.5, t.lines[0].line.saleAmount, 1e-9);
  EXPECT_EQ("改价：熟客", t.lines[0].line.remark);
  // A new customer re-prices the lines the cashier did not price by hand.
  t.lines[1].line.remark.clear();
  // Changing the customer is what calls for re-pricing.
  t.custName = "张三";
  std::string msg;
  ASSERT_TRUE(RepricePosTicket(t, ReadMemberDiscountRules(), msg)) << msg;
  EXPECT_NEAR(-1.5, t.lines[0].line.saleAmount, 1e-9);
  EXPECT_NEAR(900, t.lines[1].line.saleAmount, 1e-9);  // 1000 at the member's 90%
}

// Each case checks who FindPosMember resolves the typed text to and which card comes with them.
TEST_F(PosTest, MembersAreFoundByCardTelephoneOrName) {
  db_->ExecDML("update T_Customer set Tel='13800000001' where CustCode='C1'");
  // FindPosMember matches a card by its InitPassWord as well as its number, so this value finds
  // the card too.
  db_->ExecDML("update T_VipCard set InitPassWord='13900000009' where CardID='CARD1'");
  struct {
    const char* typed;
    const char* cust;
    const char* card;
  } cases[] = {{"V001", "张三", "V001"},
               {"13900000009", "张三", "V001"},
               {"13800000001", "张三", "V001"},  // the customer's current card
               {"李四", "李四", ""}};
  // Card number, card InitPassWord, customer telephone and customer name, in that order; 李四 has no
  // card, so cardNo stays empty.
  for (const auto& c : cases) {
    PosMember m;
    std::string msg;
    ASSERT_TRUE(FindPosMember(c.typed, m, msg)) << c.typed;
    EXPECT_EQ(c.cust, m.custName) << c.typed;
    EXPECT_EQ(c.card, m.cardNo) << c.typed;
  }
  PosMember m;
  std::string msg;
  // An unknown name fails, and its message quotes the trimmed text.
  EXPECT_FALSE(FindPosMember("王二", m, msg));
  EXPECT_EQ("没有找到会员【王二】！", msg);
}

TEST_F(PosTest, BillItemKeepsTheLinesWithTheirMembers) {
  PosTicket t = Ticket("张三", {{"6901", 2}, {"69022", 1}, {"SN2", 1}});
  t.lines[0].line.remark = "少冰";
  // The third line is the SN2 serial line; the first carries a remark, to show that remarks
  // survive the round trip.
  const Json::Value items = PosLinesToBillItem(t.lines);
  ASSERT_EQ(3u, items.size());
  // jsoncpp returns member names in sorted order, so this compares the exact set of keys written
  // for each line.
  const std::vector<std::string> members = items[0].getMemberNames();
  EXPECT_EQ((std::vector<std::string>{"_ProdSNO", "_ProdSNOFlag", "_SaleAmount", "_SaleCoff",
                                      "_SaleDisPrice", "_SaleDiscount", "_SaleItemCount",
                                      "_SaleItemID", "_SaleItemShowCount", "_SalePrice",
                                      "_SaleProdID", "_SaleProduct", "_SaleProperty", "_SaleRemark",
                                      "_SaleShowPrice", "_SaleShowUnit", "_SaleUnit"}),
            members);
  // The member's 0.9 rate is stored as a percentage with two decimals.
  EXPECT_EQ("90.00", items[0]["_SaleDiscount"].asString());
  // Only the serial line is flagged.
  EXPECT_EQ("1", items[2]["_ProdSNOFlag"].asString());
  std::vector<SaleDraftLine> back;
  // Read back from JSON text, as a suspended ticket's BillItem is stored.
  ASSERT_TRUE(PosLinesFromBillItem(CJsonHelper::JsonValue2CString(items), back));
  ASSERT_EQ(3u, back.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(t.lines[i].line.saleCode, back[i].line.saleCode);
    EXPECT_EQ(t.lines[i].line.saleItemId, back[i].line.saleItemId);
    EXPECT_NEAR(t.lines[i].line.saleAmount, back[i].line.saleAmount, 1e-9);
    EXPECT_EQ(t.lines[i].prodCode, back[i].prodCode);
    EXPECT_EQ(t.lines[i].isImei, back[i].isImei);
  }
  EXPECT_EQ("少冰", back[0].line.remark);
  EXPECT_EQ("SN2", back[2].line.prodSno);
  // Empty text, an object, a non-object element, an empty product id and a non-numeric coefficient
  // must each be refused.
  for (const char* bad : {"", "{}", "[1]", "not json", R"([{"_SaleProdID":""}])",
                          R"([{"_SaleProdID":"P1","_SaleCoff":"x","_SaleItemShowCount":"1",)"
                          R"("_SaleShowPrice":"2","_SaleDiscount":"100"}])"})
    EXPECT_FALSE(PosLinesFromBillItem(bad, back)) << bad;
}

TEST_F(PosTest, SuspendedTicketsAreKeptListedRecalledAndDeleted) {
  std::string code, msg;
  // A ticket with no lines cannot be suspended.
  EXPECT_FALSE(SuspendPosTicket(PosTicket{}, code, msg));
  EXPECT_EQ("请录入一个货品！", msg);
  ASSERT_TRUE(SuspendPosTicket(Ticket("张三", {{"6901", 2}}), code, msg));
  // The code is "TIME " followed by the current time.
  EXPECT_EQ("TIME 2024-03-05 10:15:00", code);
  EXPECT_EQ("单据已经挂起, 请继续下一个单！时间：2024-03-05 10:15:00", msg);
  std::string second;
  // A second ticket suspended in the same second gets "-2" appended, so the two codes stay
  // distinct.
  ASSERT_TRUE(SuspendPosTicket(Ticket("", {{"69021", 1}}), second, msg));
  EXPECT_EQ("TIME 2024-03-05 10:15:00-2", second);  // the same second: its own code
  // The stored row keeps the customer, time, money amount (2 × 1.80) and user.
  EXPECT_EQ("张三|2024-03-05 10:15:00|3.60|admin",
            Str("select CustName||'|'||BillDate||'|'||Amount||'|'||UserName from T_TempPosBill "
                "where BillCode=?",
                {code}));

  std::vector<PosSuspended> rows;
  ASSERT_TRUE(ListSuspendedPosTickets(rows, msg));
  ASSERT_EQ(2u, rows.size());
  // rows[1] is the ticket with no customer, listed under the default name at the full price of
  // 50.00.
  EXPECT_EQ("默认客户", rows[1].custName);
  EXPECT_EQ("50.00", rows[1].amount);

  PosTicket t;
  ASSERT_TRUE(LoadSuspendedPosTicket(code, t, msg)) << msg;
  EXPECT_EQ(code, t.code);
  EXPECT_EQ("张三", t.custName);
  EXPECT_EQ("V001", t.cardNo);
  ASSERT_EQ(1u, t.lines.size());
  EXPECT_NEAR(3.6, t.lines[0].line.saleAmount, 1e-9);
  // Suspended again, the recalled ticket keeps its row.
  t.lines.push_back(t.lines[0]);
  ASSERT_TRUE(SuspendPosTicket(t, code, msg));
  EXPECT_EQ(2, Int("select count(1) from T_TempPosBill"));
  EXPECT_EQ("7.20", Str("select Amount from T_TempPosBill where BillCode=?", {code}));

  // A BillItem that cannot be parsed, to show what a failed recall does.
  db_->ExecDML("update T_TempPosBill set BillItem='[{broken' where BillCode=?", {second});
  // The failed load refuses, keeps the row and leaves t as the earlier recalled ticket.
  EXPECT_FALSE(LoadSuspendedPosTicket(second, t, msg));
  EXPECT_EQ("挂起单载入失败！", msg);
  EXPECT_EQ(2, Int("select count(1) from T_TempPosBill"));  // kept for a later look
  EXPECT_EQ(code, t.code);                                  // the ticket as it was

  // Deleting one ticket, then clearing the rest, leaves the table empty.
  ASSERT_TRUE(DeleteSuspendedPosTicket(second, msg));
  EXPECT_EQ("挂起单已删除！", msg);
  ASSERT_TRUE(ClearSuspendedPosTickets(msg));
  EXPECT_EQ(0, Int("select count(1) from T_TempPosBill"));
}

// Each sweep is handed an action to repeat; the reset pins the clock again so every attempt sees
// the same time and so builds the same ticket code.
TEST_F(PosTest, SuspendWritesAreWholeOrNothing) {
  const PosTicket t = Ticket("张三", {{"6901", 2}});
  std::string code, msg;
  SweepFaults(*db_, {.action = [&] { return SuspendPosTicket(t, code, msg); },
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); }});
  PosTicket again;
  ASSERT_TRUE(LoadSuspendedPosTicket(code, again, msg));
  again.lines.push_back(again.lines[0]);
  // The update of an existing suspended row and its deletion are swept too.
  SweepFaults(*db_, {.action = [&] { return SuspendPosTicket(again, code, msg); }});
  SweepFaults(*db_, {.action = [&] { return DeleteSuspendedPosTicket(code, msg); }});
}

// Cases go from a card paying part of the bill to bank-card, account and keep-change payments.
// With a card, cash plus card must equal due (60 + 40); cash alone may exceed due and give change
// (120 gives 20).
TEST_F(PosTest, ReceivingChecksInOrder) {
  struct {
    double due, cash, account, card, balance;
    bool bankCard, keepChange;
    const char* refusal;
    double change;
  } cases[] = {
      {100, 60, 0, 40, 300, false, false, "", 0},
      {100, 70, 0, 40, 300, false, false, "收款金额不等于折后金额！", 0},
      {100, 120, 0, 0, 0, false, false, "", 20},
      {100, 90, 0, 0, 0, false, false, "收款金额小于折后金额！", 0},
      {100, 0, 0, 100, 50, false, false, "扣余额大于卡余额！", 0},
      {100, 120, 0, 0, 0, true, false, "刷卡收款金额必须等于单据金额！", 0},
      {100, 100, 0, 0, 0, true, false, "", 0},
      {100, 50, 50, 0, 0, false, false, "", 0},
      {100, 10, 120, 0, 0, false, false, "账户收款金额[120.00]大于应收现金[100.00]！", 0},
      {100, 150, 0, 0, 0, false, true, "", 50},
  };
  for (const auto& c : cases) {
    PosPayment p = Cash(c.due, c.cash);
    p.bankCard = c.bankCard;
    p.keepChange = c.keepChange;
    p.cardAmount = c.card;
    p.cardBalance = c.balance;
    // A card id is set only when the card pays or keeps change, since keeping change without a
    // card is refused below.
    if (c.card > 0 || c.keepChange) p.cardID = "CARD1";
    if (c.account > 0) p.accounts.push_back({"银行", c.account});
    // The check only reports a refusal and the change; it writes nothing.
    const PosReceiveCheck r = CheckPosReceive(p);
    EXPECT_EQ(c.refusal, r.refusal) << c.cash << "/" << c.card;
    if (r.refusal.empty()) {
      EXPECT_NEAR(c.change, r.change, 1e-9) << c.cash;
    }
  }
  // Keeping 50 of change with no card read is refused before anything else.
  PosPayment p = Cash(100, 150);
  p.keepChange = true;
  EXPECT_EQ("请先读会员卡！", CheckPosReceive(p).refusal);
  // The change text names the card deposit and its amount.
  EXPECT_EQ("存卡：50.00", PosChangeText(p, 50));
  // An account line with no name is refused even though its amount is valid.
  p.accounts = {{"", 10}};
  p.keepChange = false;
  EXPECT_EQ("请选择收款账户！", CheckPosReceive(p).refusal);

  // 12.345 and empty text are accepted; exponent notation and values above the allowed range are
  // refused, each with its own tip.
  struct {
    const char* text;
    bool ok;
    const char* tip;
  } amounts[] = {{"12.345", true, ""},
                 {"", true, ""},
                 {"abc", false, "现金[abc]不是有效的金额！"},
                 {"-1", false, "现金[-1]不能为负数！"},
                 {"1e10", false, "现金[1e10]不是有效的金额！"},
                 {"1000000001", false, "现金[1000000001]超出允许范围！"}};
  for (const auto& a : amounts) {
    double v = 0;
    std::string tip;
    EXPECT_EQ(a.ok, ParsePosAmount(a.text, "现金", v, tip)) << a.text;
    EXPECT_EQ(a.tip, tip) << a.text;
  }
}

// Card types 1024 and 8192 pay, and so do types that include them, while 256, with or without 512,
// does not; status 1 and 6 are usable, and 0 to 5 each have their own refusal.
TEST_F(PosTest, OnlyUsableStoredValueCardsPay) {
  struct {
    int type, status;
    const char* refusal;
  } cases[] = {{1024, 1, ""},
               {8192, 1, ""},
               {256, 1, "会员卡不是储值卡，不能在收银台使用！"},
               {512 | 256, 1, "会员卡不是储值卡，不能在收银台使用！"},
               {1024, 0, "还没有开卡，不能使用！"},
               {1024, 2, "已经退卡，不能使用！"},
               {1024, 3, "会员卡已挂失，不能使用！"},
               {1024, 4, "会员卡已停用，不能使用！"},
               {1024, 5, "会员卡还没有激活，不能使用！"},
               {1024, 6, ""}};
  for (const auto& c : cases) {
    CVekDataCommon::MemberCard card;
    card.cardType = c.type;
    card.status = c.status;
    EXPECT_EQ(c.refusal, PosCardRefusal(card)) << c.type << "/" << c.status;
  }
  CVekDataCommon::MemberCard card;
  std::string msg;
  // A card number of only spaces counts as empty.
  EXPECT_FALSE(ReadPosCard(" ", "", card, msg));
  EXPECT_EQ("会员卡号不能为空！", msg);
  // The consumption password is checked before the card is used.
  EXPECT_FALSE(ReadPosCard("V001", "1234", card, msg));
  EXPECT_EQ("消费密码不正确！", msg);
  ASSERT_TRUE(ReadPosCard("V001", "8888", card, msg)) << msg;
  EXPECT_NEAR(300, card.leaveAmount, 1e-9);
  // A status change in the database shows up on the next read.
  db_->ExecDML("update T_VipCard set Status=3 where CardID='CARD1'");
  EXPECT_FALSE(ReadPosCard("V001", "8888", card, msg));
  EXPECT_EQ("会员卡已挂失，不能使用！", msg);
  // Online cards: a balance the service does not give is refused, shown and logged.
  SetRuntime("_NETCARD", "1");
  ClearLog();
  // The refusal is logged exactly once.
  EXPECT_FALSE(ReadPosCard("V001", "8888", card, msg));
  EXPECT_EQ("从服务器读卡余额失败！", msg);
  EXPECT_EQ(1, LogCount("CSalePosBillVipCard:Error +从服务器读卡余额失败！"));
}

// ---- Checkout ----

TEST_F(PosTest, CashCheckoutSavesTheTicketAndGivesChange) {
  // Cash sale to the default customer: three units of 6901 and the scale line.
  const PosTicket t = Ticket("", {{"6901", 3}, {"2000070012345", 1.234}});
  const double due = PosTicketTotals(t).due;  // 6 + 9.872 = 15.87, wiped to 15.90
  EXPECT_NEAR(15.9, due, 1e-9);
  // Twenty in cash against 15.90 due.
  const PosCheckoutResult r = Checkout(t, Cash(due, 20));
  ASSERT_FALSE(r.billCode.empty()) << r.msg;
  // The bill code is the sale prefix, the date and a running number.
  EXPECT_EQ("XSD20240305001", r.billCode);
  // 20 - 15.9 = 4.1.
  EXPECT_NEAR(4.1, r.change, 1e-9);
  // Paid in full in cash: nothing owed and a single cash payment type.
  EXPECT_EQ("默认客户|15.9|15.9|0.0|现金",
            Str("select CompanyName||'|'||DiscountAmount||'|'||GetAmount||'|'||OweAmount||'|'||"
                "PaymentType from T_Sale"));
  EXPECT_EQ("现金:15.9", Str("select group_concat(AccountName||':'||RecAmount) from T_Receipts"));
  // The three units sold come off P1's stock.
  EXPECT_NEAR(97, Num("select CurStock from T_Prod where ProdID='P1'"), 1e-9);
  EXPECT_EQ("单据号：XSD20240305001，单据金额15.90/默认客户",
            Str("select OperateRemark from T_Log where ModelName='收银台' and FuncName='客户' and "
                "OperateType='新增'"));
  // The last bill code is kept for RecallLastPosTicket.
  EXPECT_EQ("XSD20240305001", LastPosBillCode());
  // The checkout also leaves a file in the upload folder.
  EXPECT_FALSE(std::filesystem::is_empty(home_ + "/CSDataUp"));
}

// Ten of 6901 at 1.80 is 18 and two of 69021 at 45 is 90, so 108 is due.
TEST_F(PosTest, MemberCardPaysPartAndCashTheRest) {
  PosTicket t = Ticket("张三", {{"6901", 10}, {"69021", 2}}, "V001");  // 18 + 90
  const double due = PosTicketTotals(t).due;
  ASSERT_NEAR(108, due, 1e-9);
  // Cash pays 60 and the card pays 48.
  const PosCheckoutResult r = Checkout(t, ByCard(due, 60, 48));
  ASSERT_FALSE(r.billCode.empty()) << r.msg;
  EXPECT_NEAR(0, r.change, 1e-9);
  // 300 - 48 = 252.
  EXPECT_NEAR(252, Leave(), 1e-9);
  EXPECT_EQ("108.0|0.0|现金+会员卡",
            Str("select GetAmount||'|'||OweAmount||'|'||PaymentType from T_Sale"));
  // The card's part pays the bill without an account; the cash account takes the cash only.
  EXPECT_EQ("1:现金:60.0,20:会员卡:48.0",
            Str("select group_concat(BillType||':'||AccountName||':'||RecAmount) from (select * "
                "from T_Receipts where BillCode=? order by ID)",
                {r.billCode}));
  // The card's spending is written as one OptType 1 record of 48.
  EXPECT_EQ(1, Int("select count(1) from T_VipCardOptList where CardID='CARD1' and OptType=1 and "
                   "AddAmount=48"));
  // Score is earned only on the 60 paid in cash.
  EXPECT_EQ(60, Int("select CurScore from T_Customer where CustCode='C1'"));  // the cash part
  // Deleting the bill gives the card its money back.
  std::string msg;
  {
    // The delete runs inside a transaction that the test commits itself.
    DbTransaction tx(*db_);
    ASSERT_TRUE(DeleteSaleBill(r.saleId, true, msg)) << msg;
    tx.Commit();
  }
  // The card is back to 300 and no receipts are left.
  EXPECT_NEAR(300, Leave(), 1e-9);
  EXPECT_EQ(0, Int("select count(1) from T_Receipts"));
}

// A bank-card payment goes to the account bound for card payments.
TEST_F(PosTest, BankCardGoesToTheBoundAccountAndAccountsSplit) {
  PosTicket t = Ticket("李四", {{"69021", 2}});
  PosPayment p = Cash(100, 100);
  p.bankCard = true;
  PosCheckoutResult r = Checkout(t, p);
  ASSERT_FALSE(r.billCode.empty()) << r.msg;
  EXPECT_EQ("POS刷卡:100.0", Str("select group_concat(AccountName||':'||RecAmount) from T_Receipts"));

  // 20 in cash and 80 from two named accounts; the accounts are written before the cash.
  p = Cash(100, 20);
  p.accounts = {{"银行", 50}, {"微信", 30}};
  r = Checkout(t, p);
  ASSERT_FALSE(r.billCode.empty()) << r.msg;
  EXPECT_EQ("银行:50.0,微信:30.0,现金:20.0",
            Str("select group_concat(AccountName||':'||RecAmount) from (select * from T_Receipts "
                "where BillCode=? order by ID)",
                {r.billCode}));

  // With the bound account unbound, a bank-card checkout is refused.
  db_->ExecDML("update T_Account set IsPOS=0 where AccID=5");
  p = Cash(100, 100);
  p.bankCard = true;
  r = Checkout(t, p);
  EXPECT_EQ("您未设置刷卡绑定账户，请到资金->账户列表->详情设置！", r.msg);
}

TEST_F(PosTest, ChangeKeptOnTheCard) {
  PosTicket t = Ticket("张三", {{"6901", 10}}, "V001");  // 18.00
  // The card pays nothing; 50 in cash against 18 due.
  PosPayment p = ByCard(18, 50, 0);
  p.keepChange = true;
  const PosCheckoutResult r = Checkout(t, p);
  ASSERT_FALSE(r.billCode.empty()) << r.msg;
  EXPECT_NEAR(32, r.change, 1e-9);
  // 32 of change goes onto the card: 300 + 32.
  EXPECT_NEAR(332, Leave(), 1e-9);
  // The deposit is written as one OptType 2 record of 32.
  EXPECT_EQ(1, Int("select count(1) from T_VipCardOptList where CardID='CARD1' and OptType=2 and "
                   "AddAmount=32"));
  // The cash drawer holds the bill's 18 and the 32 put on the card.
  EXPECT_NEAR(50, Num("select sum(RecAmount) from T_Receipts where AccountName='现金'"), 1e-9);
}

// Each case must be refused with its own text and leave every table exactly as it was.
TEST_F(PosTest, CheckoutRefusalsLeaveEverythingAsItWas) {
  const PosTicket t = Ticket("张三", {{"6901", 10}}, "V001");
  PosTicket returned = Ticket("张三", {{"6901", 10}}, "V001");
  std::string m;
  ASSERT_TRUE(ModifyPosLine(returned, {0, PosChange::kQuantity, "-1", "", ""}, m));
  returned.lines.push_back(t.lines[0]);
  returned.lines.push_back(t.lines[0]);  // 36 - 1.8
  PosTicket big = Ticket("李四", {{"69021", 11}});
  struct Case {
    const char* name;
    PosTicket ticket;
    PosPayment pay;
    RightTest rights;
    std::function<void()> setUp;
    const char* refusal;
  };
  // The "stock" case sells 11 against 10 in stock with negative stock turned off. The "low price"
  // case sets a minimum price of 1.9 above the member's 1.80.
  std::vector<Case> cases = {
      {"right", t, Cash(18, 18), AllBut(kRightPosCheckout), nullptr, "您没有权限，请联系管理员！"},
      {"zero", PosTicket{}, Cash(0, 0), AllRights(), nullptr, "单据金额为零，不能结账！"},
      {"less", t, Cash(18, 10), AllRights(), nullptr, "收款金额小于折后金额！"},
      {"password", t, ByCard(18, 0, 18, "0000"), AllRights(), nullptr, "消费密码不正确！"},
      {"lost card", t, ByCard(18, 0, 18), AllRights(),
       [this] { db_->ExecDML("update T_VipCard set Status=3 where CardID='CARD1'"); },
       "会员卡已挂失，不能使用！"},
      {"balance", t, ByCard(18, 0, 18), AllRights(),
       [this] { db_->ExecDML("update T_VipCardOptList set AddAmount=10 where CardID='CARD1'"); },
       "剩余金额小于本次消费，请充值或者重新购买！"},
      {"return", returned, Cash(34.2, 34.2), AllBut(kRightReturn), nullptr,
       "您没有退货权限，请联系管理员！"},
      {"stock", big, Cash(550, 550), AllRights(),
       [] { SetRuntime("_NegativeStock", "0"); }, "第【1】行货品[T恤]库存不足，当前库存：10.00"},
      {"low price", t, Cash(18, 18), AllRights(),
       [this] {
         CVekDataCommon::SetSysSetting(*db_, "LowPrice", "1");
         db_->ExecDML("update T_Prod set LowSalePrice=1.9 where ProdID='P1'");
       },
       "第【1】行货品价格低于最低售价！"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set-up runs before the snapshot, so the comparison covers only what the checkout itself
    // might write.
    if (c.setUp) c.setUp();
    // The whole database is dumped before the checkout and compared with a second dump after it.
    const std::string before = DumpDatabase(*db_);
    PosCheckoutResult r;
    EXPECT_FALSE(PosCheckout({c.ticket, c.pay, c.rights}, r));
    EXPECT_EQ(c.refusal, r.msg);
    EXPECT_EQ(before, DumpDatabase(*db_));
    // Every set-up is undone after every case, so each case starts from the same card, stock and
    // price settings.
    db_->ExecDML("update T_VipCard set Status=1 where CardID='CARD1'");
    db_->ExecDML("update T_VipCardOptList set AddAmount=300 where CardID='CARD1'");
    SetRuntime("_NegativeStock", "1");
    CVekDataCommon::SetSysSetting(*db_, "LowPrice", "0");
  }
}

// A checkout of a recalled suspended ticket must also remove its suspended row.
TEST_F(PosTest, ASuspendedTicketGoesWithItsCheckout) {
  std::string code, msg;
  ASSERT_TRUE(SuspendPosTicket(Ticket("张三", {{"6901", 10}}, "V001"), code, msg));
  PosTicket t;
  ASSERT_TRUE(LoadSuspendedPosTicket(code, t, msg));
  const PosCheckoutResult r = Checkout(t, Cash(18, 20));
  ASSERT_FALSE(r.billCode.empty()) << r.msg;
  // The suspended row is gone once the sale is written.
  EXPECT_EQ(0, Int("select count(1) from T_TempPosBill"));
  // Recalled once more after its sale, it is gone: it cannot be sold twice.
  EXPECT_FALSE(LoadSuspendedPosTicket(code, t, msg));
}

// A checkout that fails at any statement leaves the database as it was, the suspended
// ticket with it (it is deleted inside the checkout's transaction).
TEST_F(PosTest, CheckoutIsWhollyWrittenOrNotAtAll) {
  // Ten of 6901 plus the SN1 serial line, suspended and recalled first, so the sweep also covers
  // deleting the suspended row.
  std::string code, msg;
  ASSERT_TRUE(SuspendPosTicket(Ticket("张三", {{"6901", 10}, {"SN1", 1}}, "V001"), code, msg));
  PosTicket t;
  ASSERT_TRUE(LoadSuspendedPosTicket(code, t, msg));
  const double due = PosTicketTotals(t).due;
  // The card pays 100; the cash is then set to the rest of the due amount.
  PosPayment p = ByCard(due, 900, 100);
  p.due = due;
  p.cash = RoundMoney(due - 100 + 0);
  // Counts the attempts that failed.
  int failures = 0;
  SweepFaults(*db_, {.action =
                         [&] {
                           PosCheckoutResult r;
                           return PosCheckout({t, p, AllRights()}, r);
                         },
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); },
                     .failures = &failures});
  // At least one injected fault must have made the checkout fail.
  EXPECT_GT(failures, 0);
  EXPECT_EQ(0, Int("select count(1) from T_TempPosBill"));  // the clean run sold it
  // Only one sale took 100 from the card: 300 - 100.
  EXPECT_NEAR(200, Leave(), 1e-9);

  // The change kept on the card, swept too.
  PosTicket cash = Ticket("张三", {{"6901", 10}}, "V001");
  // 50 in cash against 18, with the 32 of change kept on the card.
  PosPayment keep = ByCard(18, 50, 0);
  keep.keepChange = true;
  // The reset pins the clock again for every attempt, so all attempts share one time.
  SweepFaults(*db_, {.action =
                         [&] {
                           PosCheckoutResult r;
                           return PosCheckout({cash, keep, AllRights()}, r);
                         },
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:16:00"); }});
}

// Sale texts need SALESMS on and a shop signature; the customer needs a telephone number.
TEST_F(PosTest, AfterTheCommitTheSmsAndTheLastTicket) {
  SetClientIni("BILLSETTING", "SALESMS", "1");
  SetClientIni("SYSCONFIG", "APPACCOUNT", "shop");
  SetClientIni("SYSCONFIG", "SMSSIGN", "本店");
  db_->ExecDML("update T_Customer set Tel='13912345678' where CustName='张三'");
  // A card sale of 18 for 张三.
  const PosCheckoutResult r = Checkout(Ticket("张三", {{"6901", 10}}, "V001"), ByCard(18, 0, 18));
  ASSERT_FALSE(r.billCode.empty()) << r.msg;
  // The sale message is recorded with the checkout, to be sent once it has committed.
  EXPECT_EQ("尊敬的张三您好，您已于2024-03-05 10:15，消费18.00元。【本店】|会员交易|XSD20240305001",
            db_->ExecForScalarStr("select Message||'|'||Source||'|'||RefID from T_SMS_Send"));
  EXPECT_EQ("13912345678", db_->ExecForScalarStr("select Phone from T_SMS_SendItem"));
  // With false the text reads 购物 in place of the 消费 of the card sale above.
  EXPECT_EQ("尊敬的李四您好，您已于2024-03-05 10:16，购物5.00元。【本店】",
            PosSaleSmsText("李四", "2024-03-05 10:16", 5, false));

  PosTicket t;
  std::string msg;
  // PosRecallEnabled reports false here; RecallLastPosTicket is called directly all the same.
  EXPECT_TRUE(PosRecallEnabled() == false);
  ASSERT_TRUE(RecallLastPosTicket(t, msg)) << msg;
  EXPECT_EQ("已调出上一单[XSD20240305001]", msg);
  EXPECT_EQ("张三", t.custName);
  EXPECT_EQ("V001", t.cardNo);
  ASSERT_EQ(1u, t.lines.size());
  EXPECT_NEAR(18, t.lines[0].line.saleAmount, 1e-9);
  // A last-bill code with no bill behind it is refused as "no last ticket".
  SetClientIni("SYSCONFIG", "POSLASTBILL", "XSD-GONE");
  EXPECT_FALSE(RecallLastPosTicket(t, msg));
  EXPECT_EQ("没有上一单！", msg);
}

}  // namespace

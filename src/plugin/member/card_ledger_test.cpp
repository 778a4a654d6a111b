/*
 * Tests the offline card ledger against a test database, through the free functions that save
 * cards, save and delete card operations, and read figures back. The fixture's Issue creates a
 * card together with its issue operation, and Op saves any operation with its amounts passed as
 * two-decimal text. Assertions read the stored figures as "Add|Free|Used|Leave" and compare them
 * with what the steps should have moved. Several tests pin the fixture clock with
 * VekClock::SetFixed, because status and end-date rules count days from "now". Others inject
 * statement failures to show a failed operation leaves neither rows nor change files behind.
 */
#include "member/card_ledger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "data/settings.h"
#include "member/card_password.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

using namespace CVekDataCommon;

namespace {

// Every test starts with customer C1 and the shop-name setting. The cards each test issues all
// belong to C1.
class Ledger : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    AddCustomer("C1", "甲");
    SetClientIni("SYSCONFIG", "MOBDATASHOPNAME", "总店");
  }

  // Issues a card and records its issuing operation, as the issue window does.
  std::string Issue(const std::string& no, int type, double add, double free = 0,
                    const std::string& end = "2024-12-31", const std::string& pwd = "") {
    Json::Value extra;
    // Amounts are passed as two-decimal text, the same way for Issue and Op.
    extra["AddAmount"] = CUtil::GetFormatString(add, 2);
    extra["FreeAmount"] = CUtil::GetFormatString(free, 2);
    extra["EndDate"] = end;
    std::string cardID;
    // SaveVipCard fills cardID with the new card's key. Issue returns that key, not the number.
    EXPECT_TRUE(SaveVipCard(no, cardID, "C1", "", type, "13800000000", pwd, extra, "admin"));
    // The first card of a number has its issue row "I-<no>"; a later one a fresh key.
    std::string optID = "I-" + no;
    // Counted rather than assumed. After a return, I-A1 stays under the retired card, so the
    // second issue of A1 gets a millisecond-time key instead.
    if (Int("select count(*) from T_VipCardOptList where OptID=?", {optID}) > 0)
      optID = CUtil::GetMiliSecondTime();
    EXPECT_TRUE(Op(cardID, kVipOptIssue, add, free, 1, optID, end));
    return cardID;
  }
  // Saves an operation of the given type with add as both the amount and the total. isTongji 0
  // marks a consumption as free. An empty optID gets a fresh millisecond-time key, and passing an
  // existing optID re-saves that operation.
  bool Op(const std::string& cardID, int type, double add, double free = 0, int isTongji = 1,
          const std::string& optID = "", const std::string& end = "2024-12-31",
          const std::string& prodID = "", std::string* msg = nullptr) {
    Json::Value extra;
    extra["AddAmount"] = CUtil::GetFormatString(add, 2);
    extra["FreeAmount"] = CUtil::GetFormatString(free, 2);
    extra["EndDate"] = end;
    // Only package-item operations carry a product id.
    if (!prodID.empty()) extra["ProdID"] = prodID;
    return SaveVipCardOpt(optID.empty() ? CUtil::GetMiliSecondTime() : optID, "C1", cardID, type,
                          "", add, 0, add, isTongji, extra, false, false, msg);
  }
  // Number, status, end date and "Add|Free|Used|Leave" of the card.
  std::string CardState(const std::string& cardID) {
    // Rendered in SQL so the number, status and end date compare as one string next to the
    // two-decimal figures.
    return Row(
        "select CardNo||'|'||Status||'|'||EndDate||'|'||printf('%.2f|%.2f|%.2f|%.2f',AddAmount,"
        "FreeAmount,UsedAmount,LeaveAmount) from T_VipCard where CardID=?",
        {cardID});
  }
  int Status(const std::string& cardID) {
    return Int("select Status from T_VipCard where CardID=?", {cardID});
  }
  // "Add|Free|Used|Leave" as stored.
  std::string Figures(const std::string& cardID) {
    return Row(
        "select printf('%.2f|%.2f|%.2f|%.2f',AddAmount,FreeAmount,UsedAmount,LeaveAmount) from "
        "T_VipCard where CardID=?",
        {cardID});
  }
  // Change files land under home_/CSDataUp. Removing them first lets a test see only the files its
  // own steps wrote.
  void ClearChangeFiles() { std::filesystem::remove_all(home_ + "/CSDataUp"); }
};

// Issue 50, then recharge 100 with 20 free: Add 150, Free 20, Leave 170, and the end date follows
// the recharge. Deleting the recharge takes back exactly those amounts.
TEST_F(Ledger, StoredValueRechargeAndItsDeletionMoveTheSameAmounts) {
  const std::string card = Issue("V1", kStoredValueCard, 50);
  EXPECT_EQ("50.00|0.00|0.00|50.00", Figures(card));
  ASSERT_TRUE(Op(card, kVipOptRecharge, 100, 20, 1, "R1", "2025-06-30"));
  EXPECT_EQ("150.00|20.00|0.00|170.00", Figures(card));
  EXPECT_EQ("2025-06-30", Str("select EndDate from T_VipCard where CardID=?", {card}));
  ASSERT_TRUE(DeleteVipOpt("R1"));
  EXPECT_EQ("50.00|0.00|0.00|50.00", Figures(card));
  EXPECT_EQ(1, Int("select IsDelete from T_VipCardOptList where OptID='R1'"));
  EXPECT_FALSE(DeleteVipOpt("R1")) << "a deleted operation cannot be deleted again";
}

// A consumption saved with isTongji 0 is listed with the free-of-charge text but moves no figure.
// Deleting it moves nothing back either, for count and stored-value cards alike.
TEST_F(Ledger, FreeConsumptionIsListedButMovesNothing) {
  struct {
    int type;
    const char* before;
  } cases[] = {{kCountCard, "10.00|0.00|0.00|10.00"}, {kStoredValueCard, "10.00|0.00|0.00|10.00"}};
  for (auto& c : cases) {
    const std::string no = "F" + std::to_string(c.type);
    const std::string card = Issue(no, c.type, 10);
    const std::string opt = "FREE" + no;
    ASSERT_TRUE(Op(card, kVipOptConsume, 3, 0, 0, opt));
    EXPECT_EQ(c.before, Figures(card)) << c.type;
    // The date range spans the day the fixture clock reports, so the row just saved is included.
    auto his = GetVipOptHis(card, kVipOptConsume, "", false, "2024-01-01", "2024-03-05");
    ASSERT_TRUE(his && !his->eof());
    EXPECT_EQ("免单", his->getStringField("GetAmountTxt"));
    EXPECT_EQ("消费", his->getStringField("OptName"));
    his.reset();
    ASSERT_TRUE(DeleteVipOpt(opt));
    EXPECT_EQ(c.before, Figures(card)) << c.type;
  }
}

// A second save under key X replaces the first. Used is 12.5 and Leave 87.5, not 42.5 and 57.5.
TEST_F(Ledger, ResavingAnOperationReplacesItsEffect) {
  const std::string card = Issue("V1", kStoredValueCard, 100);
  ASSERT_TRUE(Op(card, kVipOptConsume, 30, 0, 1, "X"));
  ASSERT_TRUE(Op(card, kVipOptConsume, 12.5, 0, 1, "X"));
  EXPECT_EQ("100.00|0.00|12.50|87.50", Figures(card));
  EXPECT_EQ(1, Int("select count(*) from T_VipCardOptList where OptID='X'"));
  // Re-saving the issue row replaces the row but keeps the card.
  ASSERT_TRUE(Op(card, kVipOptIssue, 100, 0, 1, "I-V1"));
  EXPECT_EQ(1, Int("select count(*) from T_VipCard where CardID=?", {card}));
}

TEST_F(Ledger, ReturnRetiresTheNumberAndItsUndoRestoresTheCardExactly) {
  // The retired number's suffix is this clock's year, month, day, hour and minute run together.
  // The later second return uses another minute, so the two suffixes differ.
  VekClock::SetFixed("2026-03-05 14:07:00");
  // An IMEI row for the card number; the return removes it.
  Exec("insert into T_ProdIMEI(IMEINO) values('A1')");
  const std::string card = Issue("A1", kStoredValueCard, 80, 0, "2026-12-31");
  ASSERT_TRUE(Op(card, kVipOptConsume, 30));
  const std::string before = CardState(card);
  EXPECT_EQ("A1|1|2026-12-31|80.00|0.00|30.00|50.00", before);
  ASSERT_TRUE(Op(card, kVipOptReturn, 50, 0, 1, "RET", "2026-12-31"));
  // The return keeps Add, Free and Used. It zeroes Leave, sets status 2, resets the end date to
  // the epoch start, and renames the number.
  EXPECT_EQ("A1-退卡202603051407|2|1970-01-01|80.00|0.00|30.00|0.00", CardState(card));
  // The card's operations follow it to the retired number, so none remain under A1.
  EXPECT_EQ(0, Int("select count(*) from T_VipCardOptList where CardNo='A1'"));
  EXPECT_EQ(0, Int("select count(*) from T_ProdIMEI where IMEINO='A1'"));
  VipCardSums s;
  ASSERT_TRUE(GetVipCardSumInfo(card, &s));
  EXPECT_EQ(0.0, s.leaveAmount) << "a returned card keeps a balance of 0";
  // The number is free again.
  const std::string again = Issue("A1", kStoredValueCard, 10, 0, "2026-12-31");
  EXPECT_NE(again, card);
  EXPECT_EQ(2, Int("select count(*) from T_VipCard where CardNo like 'A1%'"));

  // While the new card holds the number, the return stays.
  std::string msg;
  // Undoing the return would need A1 back, so it is refused while another card holds it. The
  // message is the one ReturnedNumberInUseRefusal builds.
  EXPECT_FALSE(DeleteVipOpt("RET", false, &msg));
  EXPECT_EQ("卡号[A1]已被其他会员卡使用，不能撤销退卡！", msg);
  EXPECT_EQ(msg, ReturnedNumberInUseRefusal("A1"));
  // Deleting the new card's issue removes that card and frees the number again.
  ASSERT_TRUE(DeleteVipOpt(Str("select OptID from T_VipCardOptList where CardID=? And OptType=?",
                               {again, kVipOptIssue})));

  VekClock::SetFixed("2026-03-06 09:30:00");
  ASSERT_TRUE(DeleteVipOpt("RET"));
  // The undo restores number, status, end date and all four figures. It also puts both live
  // operations back under A1.
  EXPECT_EQ(before, CardState(card));
  EXPECT_EQ(2, Int("select count(*) from T_VipCardOptList where CardID=? And CardNo='A1' And "
                   "IsDelete=0",
                   {card}));
  // A second return retires the number once, and its undo restores the card as exactly.
  ASSERT_TRUE(Op(card, kVipOptReturn, 50, 0, 1, "RET2"));
  EXPECT_EQ("A1-退卡202603060930", Str("select CardNo from T_VipCard where CardID=?", {card}));
  ASSERT_TRUE(DeleteVipOpt("RET2"));
  EXPECT_EQ(before, CardState(card));
}

// A return undone gives back the status the card had (a lost card stays lost), and the
// package items their status.
TEST_F(Ledger, UndoingAReturnRestoresStatusAndItems) {
  // statusOpt -1 means no status operation before the return. Each state string is the card just
  // before its return, and again just after the return is undone.
  struct {
    const char* no;
    int type;
    int statusOpt;  // -1: none
    const char* state;
  } cases[] = {
      {"K1", kCountCard, kVipOptLoss, "K1|3|2024-12-31|5.00|1.00|0.00|6.00"},
      {"P1", kPeriodCard, kVipOptDisable, "P1|4|2024-12-31|0.00|0.00|0.00|0.00"},
      {"T1", kPackageCard, -1, "T1|1|2024-12-31|30.00|0.00|0.00|30.00"},
  };
  for (const auto& c : cases) {
    const std::string no = c.no;
    const bool count = c.type == kCountCard;
    // Count cards start with 5 plus 1 free; the period and package cards start at zero. The
    // package card gets its 30 from the item PA.
    const std::string card = Issue(no, c.type, count ? 5 : 0, count ? 1 : 0);
    if (c.type == kPackageCard) {
      ASSERT_TRUE(SaveVipCardItem(card, "PA", "", 30, 0));
    }
    if (c.statusOpt >= 0) {
      // The 10 is passed as the amount, and it moves none of the figures: for a disable it is the
      // days kept, as the status tests show.
      ASSERT_TRUE(Op(card, c.statusOpt, 10));
    }
    EXPECT_EQ(c.state, CardState(card)) << no;
    const std::string optID = "RET-" + no;
    ASSERT_TRUE(Op(card, kVipOptReturn, 0, 0, 1, optID));
    EXPECT_EQ(kCardReturned, Status(card)) << no;
    ASSERT_TRUE(DeleteVipOpt(optID)) << no;
    EXPECT_EQ(c.state, CardState(card)) << no;
    // The undo must also bring every package item back to the normal status.
    EXPECT_EQ(0, Int("select count(*) from T_VipCardItem where CardID=? And Status<>?",
                     {card, kCardNormal}))
        << no;
  }
}

// Every operation of a returned card is refused, its undo and its re-saving as well as a
// new one, and nothing changes; once the return is undone they go through.
TEST_F(Ledger, ReturnedCardOperationsWaitUntilTheReturnIsUndone) {
  const std::string card = Issue("V1", kStoredValueCard, 100);
  ASSERT_TRUE(Op(card, kVipOptConsume, 20, 0, 1, "C"));
  // Receipt SK1 is linked to consumption C through its last argument. Deleting C later removes the
  // receipt with it.
  const int64_t rec = AddReceiptMain("SK1", 4, "C1", 20);
  AddReceiptLine(rec, "SK1", 1, "", 20, "C1", 1, 0, "C");
  ASSERT_TRUE(Op(card, kVipOptRecharge, 50, 10, 1, "R"));
  ASSERT_TRUE(Op(card, kVipOptLoss, 0, 0, 1, "L"));
  ASSERT_TRUE(Op(card, kVipOptFound, 0, 0, 1, "F"));
  ASSERT_TRUE(Op(card, kVipOptDisable, 30, 0, 1, "D"));
  ASSERT_TRUE(Op(card, kVipOptEnable, 0, 0, 1, "E"));
  const std::string before = CardState(card);
  ASSERT_TRUE(Op(card, kVipOptReturn, 140, 0, 1, "RET"));
  const std::string returned = Snapshot();

  // Each operation made before the return, the issue row included, is refused both as a deletion
  // and as a re-save under its own key. Both get the undo refusal.
  for (const char* opt : {"C", "R", "L", "F", "D", "E", "I-V1"}) {
    std::string msg;
    EXPECT_FALSE(DeleteVipOpt(opt, false, &msg)) << opt;
    EXPECT_EQ(kReturnedCardUndoRefusal, msg) << opt;
    msg.clear();
    EXPECT_FALSE(Op(card, kVipOptConsume, 5, 0, 1, opt, "2024-12-31", "", &msg)) << opt;
    EXPECT_EQ(kReturnedCardUndoRefusal, msg) << opt;
  }
  // A new operation of any type gets the other refusal, the one for a returned card.
  for (int type : {kVipOptConsume, kVipOptRecharge, kVipOptLoss, kVipOptEnable, kVipOptReturn}) {
    std::string msg;
    EXPECT_FALSE(Op(card, type, 5, 0, 1, "", "2024-12-31", "", &msg)) << type;
    EXPECT_EQ(kReturnedCardRefusal, msg) << type;
  }
  EXPECT_EQ("", Diff(returned, Snapshot()));

  ASSERT_TRUE(DeleteVipOpt("RET"));
  // Before the return: Add 100+50, Free 10, Used 20, Leave 140. The end date then was the one the
  // enable set from the 30 kept days, and undoing the return does not bring that date back.
  EXPECT_EQ("V1|1|2024-04-04|150.00|10.00|20.00|140.00", before);
  // The end date is the latest of the remaining issue and recharge rows.
  EXPECT_EQ("V1|1|2024-12-31|150.00|10.00|20.00|140.00", CardState(card));
  ASSERT_TRUE(DeleteVipOpt("C"));
  EXPECT_EQ(0, Int("select count(*) from T_ReceiptsMain where RecCode='SK1'"));
  // Deleting the issue row deletes the card itself.
  ASSERT_TRUE(DeleteVipOpt("I-V1"));
  EXPECT_EQ(0, Int("select count(*) from T_VipCard where CardID=?", {card}));
}

TEST_F(Ledger, StatusOperationsAndTheirReversal) {
  const std::string card = Issue("V1", kCountCard, 5, 0, "2024-04-04");
  auto status = [&] { return Int("select Status from T_VipCard where CardID=?", {card}); };
  ASSERT_TRUE(Op(card, kVipOptLoss, 0, 0, 1, "L"));
  EXPECT_EQ(kCardLost, status());
  ASSERT_TRUE(Op(card, kVipOptFound, 0, 0, 1, "F"));
  EXPECT_EQ(kCardNormal, status());
  // Deleting the loss after the found report leaves the card normal.
  ASSERT_TRUE(DeleteVipOpt("L"));
  EXPECT_EQ(kCardNormal, status());
  // Disabled with 30 days left, enabled 10 days later: the 30 days come back.
  ASSERT_TRUE(Op(card, kVipOptDisable, 30, 0, 1, "D"));
  EXPECT_EQ(kCardDisabled, status());
  // Ten days after the disable. The enable sets the end date to this day plus the 30 days the
  // disable kept.
  VekClock::SetFixed("2024-03-15 09:00:00");
  ASSERT_TRUE(Op(card, kVipOptEnable, 0, 0, 1, "E"));
  EXPECT_EQ("1|2024-04-14", Row("select Status,EndDate from T_VipCard where CardID=?", {card}));
  ASSERT_TRUE(DeleteVipOpt("E"));
  EXPECT_EQ(kCardDisabled, status());
  // With both the disable and the enable gone, the card is normal and keeps the end date the
  // enable wrote.
  ASSERT_TRUE(DeleteVipOpt("D"));
  EXPECT_EQ("1|2024-04-14", Row("select Status,EndDate from T_VipCard where CardID=?", {card}));
  // A deposit puts the card in the inactive status.
  ASSERT_TRUE(Op(card, kVipOptDeposit, 0, 0, 1, "S"));
  EXPECT_EQ(kCardInactive, status());
}

// Undoing an operation leaves the card in the status its remaining operations decide: the
// latest live loss report, cancellation, disable, enable or deposit.
TEST_F(Ledger, UndoingAStatusOperationLeavesTheStatusTheOthersDecide) {
  // Each case applies ops in order, deletes the one at index undo, and expects the status the
  // remaining ops decide. In the case disable, enable, loss with the enable undone, the live loss
  // is the latest, so the card is lost. With the loss undone instead, the enable is the latest, so
  // the card is normal.
  struct {
    std::vector<int> ops;
    size_t undo;  // index into ops
    int status;
  } cases[] = {
      {{kVipOptLoss}, 0, kCardNormal},
      {{kVipOptLoss, kVipOptFound}, 1, kCardLost},
      {{kVipOptLoss, kVipOptFound}, 0, kCardNormal},
      {{kVipOptDisable, kVipOptEnable}, 1, kCardDisabled},
      {{kVipOptLoss, kVipOptDisable}, 0, kCardDisabled},
      {{kVipOptDisable, kVipOptEnable, kVipOptLoss}, 1, kCardLost},
      {{kVipOptDisable, kVipOptEnable, kVipOptLoss}, 2, kCardNormal},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own card S1, S2 and so on. Its operation keys are the card number, a dash
    // and the position.
    const std::string card = Issue("S" + std::to_string(++n), kStoredValueCard, 10);
    std::vector<std::string> ids;
    for (int type : c.ops) {
      ids.push_back("S" + std::to_string(n) + "-" + std::to_string(ids.size()));
      ASSERT_TRUE(Op(card, type, 5, 0, 1, ids.back()));
    }
    ASSERT_TRUE(DeleteVipOpt(ids[c.undo]));
    EXPECT_EQ(c.status, Status(card)) << "case " << n;
  }
}

// Undoing a disable gives back the days of the latest disable that remains (the card was
// disabled twice); undoing the only disable gives back its own days.
TEST_F(Ledger, UndoingADisableGivesBackTheDaysOfTheLatestRemainingDisable) {
  // D1 keeps 30 days, and E1 ten days later sets the end to E1's day plus 30. D2 then disables
  // again with 20 days and leaves the end alone. Deleting D2 five days after it gives that day
  // plus 30, from D1. Deleting E1 leaves the card disabled. Deleting D1 the next day gives that
  // day plus 30.
  const std::string card = Issue("K1", kCountCard, 5, 0, "2024-12-31");
  auto state = [&] { return Row("select Status,EndDate from T_VipCard where CardID=?", {card}); };
  ASSERT_TRUE(Op(card, kVipOptDisable, 30, 0, 1, "D1"));
  VekClock::SetFixed("2024-03-10 09:00:00");
  ASSERT_TRUE(Op(card, kVipOptEnable, 0, 0, 1, "E1"));
  EXPECT_EQ("1|2024-04-09", state());
  VekClock::SetFixed("2024-03-20 09:00:00");
  ASSERT_TRUE(Op(card, kVipOptDisable, 20, 0, 1, "D2"));
  EXPECT_EQ("4|2024-04-09", state());
  VekClock::SetFixed("2024-03-25 09:00:00");
  ASSERT_TRUE(DeleteVipOpt("D2"));
  EXPECT_EQ("1|2024-04-24", state()) << "the 30 days D1 kept, not the 20 of D2";
  ASSERT_TRUE(DeleteVipOpt("E1"));
  EXPECT_EQ("4|2024-04-24", state());
  VekClock::SetFixed("2024-03-26 09:00:00");
  ASSERT_TRUE(DeleteVipOpt("D1"));
  EXPECT_EQ("1|2024-04-25", state());
}

// Each renewal sets the end date. Deleting the latest renewal falls back to the latest one
// remaining. The consumption with isTongji 0 still counts 1 in UsedAmount on a period card.
TEST_F(Ledger, PeriodCardRenewalAndDeletionFallBackToTheLatestEndDate) {
  const std::string card = Issue("P1", kPeriodCard, 0, 0, "2024-06-30");
  ASSERT_TRUE(Op(card, kVipOptRecharge, 0, 0, 1, "R1", "2024-09-30"));
  ASSERT_TRUE(Op(card, kVipOptRecharge, 0, 0, 1, "R2", "2024-12-31"));
  ASSERT_TRUE(Op(card, kVipOptConsume, 1, 0, 0, "U1"));
  EXPECT_EQ("2024-12-31|1.0",
            Row("select EndDate,UsedAmount from T_VipCard where CardID=?", {card}));
  ASSERT_TRUE(DeleteVipOpt("R2"));
  ASSERT_TRUE(DeleteVipOpt("U1"));
  EXPECT_EQ("2024-09-30|0.0",
            Row("select EndDate,UsedAmount from T_VipCard where CardID=?", {card}));
}

// An empty message means validation passes. A count card with 3 left allows 3 and refuses 4. A
// stored-value card with 50 allows 50 and refuses 50.01. Zero is refused on every type.
TEST_F(Ledger, ValidationMessages) {
  const std::string count = Issue("K1", kCountCard, 3);
  const std::string money = Issue("M1", kStoredValueCard, 50, 0, "2024-03-05");
  const std::string period = Issue("P1", kPeriodCard, 0, 0, "2024-03-05");
  struct {
    std::string card;
    double request;
    const char* msg;
  } cases[] = {
      {count, 3, ""},
      {count, 0, "本次消费不能为0，请输入合适次数！"},
      {count, 4, "剩余次数小于本次次数，请充值或输入合适次数！"},
      {money, 50, ""},
      {money, 0, "本次消费不能为0，请输入合适的金额！"},
      {money, 50.01, "剩余金额小于本次消费，请充值或者重新购买！"},
      {period, 1, ""},
      {period, 0, "本次消费不能为0，请输入合适次数！"},
      {"NOPE", 1, "会员卡不存在！"},
  };
  for (auto& c : cases) {
    std::string msg;
    EXPECT_EQ(c.msg[0] == 0, VipCardValidate(c.card, c.request, msg)) << c.msg;
    EXPECT_EQ(c.msg, msg);
  }
  // The money and period cards end on the fixture's day. The next morning both are refused as
  // expired.
  VekClock::SetFixed("2024-03-06 08:00:00");
  std::string msg;
  EXPECT_FALSE(VipCardValidate(period, 1, msg));
  EXPECT_EQ("会员卡已到期，请续费或者重新购买！", msg);
  EXPECT_FALSE(VipCardValidate(money, 1, msg));
}

TEST_F(Ledger, ListsAndHistoriesLeaveOutTheDefaultCard) {
  // The default card created with the customer takes the customer code C1 as its number. Lists,
  // histories and lookups by that code leave it out.
  ASSERT_TRUE(SaveVipCardWhenSaveCustomer("", "C1", "C1", "", kStoredValueCard, "", "", 10, 0));
  const std::string defaultCard = Str("select CardID from T_VipCard where CardNo='C1'");
  ASSERT_TRUE(Op(defaultCard, kVipOptConsume, 1));
  const std::string card = Issue("V9", kStoredValueCard, 20);

  auto list = GetCustCardList("", "", false);
  ASSERT_TRUE(list);
  std::vector<std::string> numbers;
  for (; !list->eof(); list->nextRow()) numbers.push_back(list->getStringField("CardNo"));
  EXPECT_EQ(std::vector<std::string>{"V9"}, numbers);
  list.reset();
  auto his = GetVipOptHis(defaultCard, -1, "", false, "2024-01-01", "2024-12-31");
  ASSERT_TRUE(his);
  EXPECT_TRUE(his->eof());
  his.reset();
  auto info = GetVipCardInfo("C1");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->eof());
  info.reset();
  // A lookup by the phone number given at issue finds only V9.
  auto byPhone = GetVipCardInfo("13800000000");
  ASSERT_TRUE(byPhone && !byPhone->eof());
  EXPECT_EQ("V9", byPhone->getStringField("CardNo"));
  EXPECT_EQ("20.0", byPhone->getStringField("LeaveAmount"));
  byPhone.reset();
  EXPECT_EQ("V9", GetVIPCardNoByCustName("甲"));

  auto stat = GetVipOptStat("2024-03-01", "2024-03-05", -1, "", "", false, true);
  ASSERT_TRUE(stat && !stat->eof());
  EXPECT_EQ("充值卡|开卡|1", stat->getStringField("CardName") + "|" +
                                 stat->getStringField("OptName") + "|" +
                                 stat->getStringField("AddAmount"));
}

TEST_F(Ledger, HostileTextsAreBoundNotRun) {
  // Each hostile text is bound as a value. The query returns no row and the customer table still
  // holds C1.
  for (const std::string& name : HostileNames()) {
    auto list = GetCustCardList(name, name, true);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->eof());
  }
  EXPECT_EQ(1, Int("select count(*) from T_Customer where CustCode='C1'"));
}

TEST_F(Ledger, CardChangeCarriesTheNumberAndWritesOneFilePerChangedField) {
  Exec("insert into T_Prod(ProdID,ProdName,TypeFlag) values('P-GOLD','金卡',1024)");
  const std::string card = Issue("V1", kStoredValueCard, 10);
  Exec("insert into T_VipMemberScore(VipCardNo,CompanyCode,Score) values('V1','C1',5)");
  Issue("V2", kStoredValueCard, 10);
  ClearChangeFiles();
  // V2 is held by another card, so changing to it is refused before anything moves.
  EXPECT_FALSE(VipCardChange(card, "V2", kStoredValueCard, "P-GOLD", "", 1))
      << "V2 belongs to another card";
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(VipCardChange(card, "V7", kStoredValueCard, "P-GOLD", "", 1));
    tx.Commit();
  }
  EXPECT_EQ("V7|金卡|P-GOLD",
            Row("select CardNo,CardName,CardNameID from T_VipCard where CardID=?", {card}));
  EXPECT_EQ(0, Int("select count(*) from T_VipCardOptList where CardNo='V1'"));
  EXPECT_EQ("V7", Str("select VipCardNo from T_VipMemberScore"));
  // Change files in the order written: the number in four tables, then the product id and name of
  // the card.
  std::vector<std::string> fields;
  for (const auto& doc : ChangeFiles())
    fields.push_back(doc["Data"]["Table"].asString() + "." + doc["Data"]["Field"].asString());
  EXPECT_EQ((std::vector<std::string>{"T_VipCard.CardNo", "T_VipCardOptList.CardNo",
                                      "T_VipCardItem.CardNo", "T_VipMemberScore.VipCardNo",
                                      "T_VipCard.CardNameID", "T_VipCard.CardName"}),
            fields);

  // Renaming moves the score row and the operations to V8 as well.
  ASSERT_TRUE(RenameVipCardNo("V7", "V8", "P-GOLD", "金卡"));
  EXPECT_EQ("V8", Str("select VipCardNo from T_VipMemberScore"));
  EXPECT_EQ(0, Int("select count(*) from T_VipCardOptList where CardNo='V7'"));
}

TEST_F(Ledger, PackageItemsMoveWithTheCard) {
  const std::string card = Issue("T1", kPackageCard, 0);
  ASSERT_TRUE(SaveVipCardItem(card, "PA", "", 100, 10));
  // A second save of the same product adds to its item: PA holds Add 150 and Free 10.
  ASSERT_TRUE(SaveVipCardItem(card, "PA", "", 50, 0));  // merged into the same item
  ASSERT_TRUE(SaveVipCardItem(card, "PB", "", 30, 0));
  EXPECT_EQ(2, Int("select count(*) from T_VipCardItem where CardID=?", {card}));
  const std::string itemA = Str("select CardItemID from T_VipCardItem where ProdID='PA'");
  std::string msg;
  // Consuming 60 on PA leaves it at Used 60 and Leave 100. The card shows the items' sum: Add 180,
  // Free 10, Used 60, Leave 130.
  ASSERT_TRUE(UpdateVipCardItem(itemA, kVipOptConsume, 60, 0, 1, "C-A", &msg));
  EXPECT_EQ("150.0|10.0|60.0|100.0",
            Row("select AddAmount,FreeAmount,UsedAmount,LeaveAmount from T_VipCardItem where "
                "CardItemID=?",
                {itemA}));
  EXPECT_EQ("180.00|10.00|60.00|130.00", Figures(card));
  // PA has 100 left, so 100.01 is refused with the item-balance message.
  EXPECT_FALSE(UpdateVipCardItem(itemA, kVipOptConsume, 100.01, 0, 1, "", &msg));
  EXPECT_EQ("套餐项目余额不足！", msg);
  ASSERT_TRUE(DeleteVipOpt("C-A"));
  // Deleting the consumption gives PA back its 60: Leave 160. The card returns to Leave 190.
  EXPECT_EQ("0.0|160.0",
            Row("select UsedAmount,LeaveAmount from T_VipCardItem where CardItemID=?", {itemA}));
  VipCardSums s;
  ASSERT_TRUE(GetVipCardSumInfo(card, &s));
  EXPECT_EQ("180.00|10.00|0.00|190.00", Figures(card));
  auto detail = GetVipCardDetail("T1");
  int n = 0;
  // One detail row per item, PA and PB.
  for (; detail && !detail->eof(); detail->nextRow()) ++n;
  EXPECT_EQ(2, n);
}

TEST_F(Ledger, DeletingTheIssueDeletesTheCardWithItsReceipts) {
  const std::string card = Issue("V1", kStoredValueCard, 10);
  ASSERT_TRUE(Op(card, kVipOptRecharge, 40, 0, 1, "R1"));
  const int64_t rec = AddReceiptMain("SK1", 4, "C1", 40);
  AddReceiptLine(rec, "SK1", 1, "", 40, "C1", 1, 0, "R1");
  ASSERT_TRUE(SaveVipCardItem(card, "PA", "", 5, 0));
  // Deleting the issue removes the card, its items, its live operations and the receipt linked to
  // R1.
  ASSERT_TRUE(DeleteVipOpt("I-V1"));
  EXPECT_EQ(0, Int("select count(*) from T_VipCard where CardID=?", {card}));
  EXPECT_EQ(0, Int("select count(*) from T_VipCardItem where CardID=?", {card}));
  EXPECT_EQ(0, Int("select count(*) from T_VipCardOptList where CardID=? And IsDelete=0", {card}));
  EXPECT_EQ(0, Int("select count(*) from T_ReceiptsMain where RecCode='SK1'"));
}

// The balance invariant under a long random sequence of operations and deletions on several
// cards: after every step each card's LeaveAmount equals Add + Free - Used, and the figures
// recomputed from the operations equal the ones the steps moved.
TEST_F(Ledger, RandomOperationsKeepTheBalanceInvariant) {
  struct Card {
    std::string id;
    int type;
  };
  // One transaction that is never committed: the sequence needs no disk syncs.
  DbTransaction tx(*db_);
  std::vector<Card> cards = {{Issue("K1", kCountCard, 10, 2), kCountCard},
                             {Issue("K2", kCountCard, 0), kCountCard},
                             {Issue("M1", kStoredValueCard, 100, 5), kStoredValueCard},
                             {Issue("M2", kStoredValueCard, 0.01), kStoredValueCard},
                             {Issue("T1", kPackageCard, 0), kPackageCard}};
  std::vector<std::string> live;  // deletable operations
  // A fixed seed makes the 600 steps the same on every run, so a failing step number can be
  // reproduced.
  std::mt19937 rng(20240305);
  // pick(n) returns an index in [0, n).
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto amount = [&](const Card& c) {
    // Count cards get whole counts from 1 to 5; the other types get amounts from 0.01 to 200.00.
    return c.type == kCountCard ? double(1 + pick(5)) : (1 + pick(20000)) / 100.0;
  };
  int refused = 0;
  for (int step = 0; step < 600; ++step) {
    Card& c = cards[pick(static_cast<int>(cards.size()))];
    // Out of ten: 0–2 recharge, 3–6 consume, 7–8 delete a live operation, and 9 return. With no
    // live operation, a 7 or 8 falls through to the return branch.
    const int what = pick(10);
    const std::string optID = "S" + std::to_string(step);
    bool ok = true;
    std::string msg;
    if (what < 3) {  // recharge, sometimes on a package item
      if (c.type == kPackageCard && pick(2) == 0) {
        // Recharges one of three products. A new product creates an item; an existing one merges
        // into it.
        ok = SaveVipCardItem(c.id, "P" + std::to_string(pick(3)), "", amount(c),
                             pick(2) ? amount(c) : 0, kVipOptRecharge, optID);
      } else {
        ok = Op(c.id, kVipOptRecharge, amount(c), pick(2) ? amount(c) : 0, 1, optID);
      }
      live.push_back(optID);
    } else if (what < 7) {  // consumption, validated first as the windows do
      const double want = amount(c);
      // About one consumption in six is free (isTongji 0). Free consumptions skip validation
      // because they move nothing.
      const int free = pick(6) == 0 ? 0 : 1;
      if (c.type == kPackageCard && pick(2) == 0) {
        const std::string item =
            Str("select CardItemID from T_VipCardItem where CardID=? order by random() limit 1",
                {c.id});
        // A package card with no item yet has nothing to consume, so the step is skipped.
        if (item.empty()) continue;
        if (!UpdateVipCardItem(item, kVipOptConsume, want, 0, free, optID, &msg)) {
          ++refused;
          continue;
        }
      } else if (free == 1 && !VipCardValidate(c.id, want, msg)) {
        ++refused;
        continue;
      } else {
        ok = Op(c.id, kVipOptConsume, want, 0, free, optID);
      }
      live.push_back(optID);
    } else if (what < 9 && !live.empty()) {  // deletion of a random live operation
      const int i = pick(static_cast<int>(live.size()));
      ok = DeleteVipOpt(live[i]);
      // The deleted key leaves the list, so no operation is deleted twice.
      live.erase(live.begin() + i);
    } else {  // a return, then its deletion
      // A return zeroes the balance, and undoing it at once must restore the figures the invariant
      // checks next.
      ok = Op(c.id, kVipOptReturn, 0, 0, 1, optID);
      ASSERT_EQ("2|0.0", Row("select Status,LeaveAmount from T_VipCard where CardID=?", {c.id}));
      VipCardSums s;
      ASSERT_TRUE(GetVipCardSumInfo(c.id, &s));
      ASSERT_EQ(0.0, s.leaveAmount);
      ok = ok && DeleteVipOpt(optID);
    }
    ASSERT_TRUE(ok) << "step " << step << " " << msg;
    for (const Card& k : cards) {
      CDbQuery q = db_->ExecQuery(
          "select AddAmount,FreeAmount,UsedAmount,LeaveAmount from T_VipCard where CardID=?",
          {k.id});
      ASSERT_FALSE(q.eof());
      const double a = q.getFloatField(0), f = q.getFloatField(1), u = q.getFloatField(2),
                   l = q.getFloatField(3);
      q.finalize();
      // The stored Leave must equal Add + Free − Used, within rounding of the two-decimal amounts.
      ASSERT_NEAR(a + f - u, l, 0.001) << "step " << step << " card " << k.id;
      VipCardSums s;
      // The sums recomputed from the operations must match the stored figures, so no step moved a
      // figure without a matching row.
      ASSERT_TRUE(GetVipCardSumInfo(k.id, &s));
      ASSERT_NEAR(a, s.addAmount, 0.001) << "step " << step;
      ASSERT_NEAR(f, s.freeAmount, 0.001) << "step " << step;
      ASSERT_NEAR(u, s.usedAmount, 0.001) << "step " << step;
      ASSERT_NEAR(l, s.leaveAmount, 0.001) << "step " << step;
      if (k.type == kPackageCard) {
        EXPECT_EQ(0, Int("select count(*) from T_VipCardItem where CardID=? And "
                         "abs(AddAmount+FreeAmount-UsedAmount-LeaveAmount)>0.001",
                         {k.id}));
      }
    }
  }
  // With this seed, some consumptions exceed what is left. This proves the refusal paths ran too.
  EXPECT_GT(refused, 0) << "the sequence should also meet refusals";
}

// Every statement position of issue, consume, recharge, return and delete fails in turn:
// the database stays as it was and no change file appears.
TEST_F(Ledger, FailureAtAnyStatementLeavesTheDatabaseUnchanged) {
  const std::string card = Issue("V1", kStoredValueCard, 100);
  const std::string count = Issue("K1", kCountCard, 10);
  ASSERT_TRUE(Op(card, kVipOptRecharge, 40, 0, 1, "R1"));
  const int64_t rec = AddReceiptMain("SK1", 4, "C1", 40);
  AddReceiptLine(rec, "SK1", 1, "", 40, "C1", 1, 0, "R1");
  ClearChangeFiles();

  int n = 0;
  // Each attempt gets an unused key, so a run cannot re-save a row an earlier run left.
  auto fresh = [&] { return "F" + std::to_string(++n); };
  SCOPED_TRACE("issue");
  FailEveryStatement([&] {
    Json::Value extra;
    extra["AddAmount"] = "30";
    std::string id;
    return SaveVipCard("N1", id, "C1", "", kStoredValueCard, "", "", extra, "admin") &&
           Op(id, kVipOptIssue, 30, 0, 1, fresh());
  });
  // Cleared between blocks so each block starts with no change files.
  ClearChangeFiles();
  FailEveryStatement([&] { return Op(card, kVipOptConsume, 12.34, 0, 1, fresh()); });
  ClearChangeFiles();
  FailEveryStatement([&] { return Op(count, kVipOptRecharge, 3, 1, 1, fresh()); });
  ClearChangeFiles();
  FailEveryStatement([&] { return Op(count, kVipOptReturn, 0, 0, 1, fresh()); });
  ClearChangeFiles();
  FailEveryStatement([&] { return DeleteVipOpt("R1"); });
  ClearChangeFiles();
  FailEveryStatement([&] { return DeleteVipOpt("I-V1"); });
  ClearChangeFiles();
  // The return block left a live return on K1. Its undo, under failures at every position, must
  // still end with K1 normal.
  const std::string ret =
      Str("select OptID from T_VipCardOptList where CardID=? And OptType=? And IsDelete=0",
          {count, kVipOptReturn});
  ASSERT_FALSE(ret.empty());
  FailEveryStatement([&] { return DeleteVipOpt(ret); });
  EXPECT_EQ("K1|1", Row("select CardNo,Status from T_VipCard where CardID=?", {count}));
}

TEST_F(Ledger, CardPasswordNeverReachesTheLog) {
  const std::string secret = "Pw-731946";
  const std::string cipher = EncryptCardPassword(secret);
  ASSERT_FALSE(cipher.empty());
  ClearLog();
  const std::string card = Issue("V1", kStoredValueCard, 10, 0, "2024-12-31", cipher);
  EXPECT_TRUE(CCustomerBLL::CheckVipCardPassword("V1", secret));
  EXPECT_FALSE(CCustomerBLL::CheckVipCardPassword("V1", "wrong"));
  // Failed statements log their text, never the values bound to them.
  db_->FailStatementAfter(1);
  EXPECT_FALSE(CCustomerBLL::CheckVipCardPassword("V1", secret));
  // Fails a statement inside the card save; only the log matters here, so the result is not
  // checked.
  db_->FailStatementAfter(5);
  std::string id;
  SaveVipCard("V2", id, "C1", "", kStoredValueCard, "", cipher, Json::Value(), "admin");
  // Zero turns failure injection off.
  db_->FailStatementAfter(0);
  const std::string log = ReadLog();
  EXPECT_EQ(std::string::npos, log.find(secret));
  EXPECT_EQ(std::string::npos, log.find(cipher));
  // The stored password is the cipher as passed in.
  EXPECT_EQ(cipher, Str("select PassWord from T_VipCard where CardID=?", {card}));
}

// The schedule replaces the issue's money: the stored figures were those of the issue (1200)
// until something read the card again; and undoing a deposit left them unchanged.
TEST_F(Ledger, FinanceScheduleAndUndoneDepositsLeaveTheFiguresOfTheLedger) {
  // A finance rule: 1200 spread over a number of monthly deposits, with an extra 30 on the first.
  CVekDataCommon::SetSysSetting(
      *db_, "chuzhicardInfo",
      R"([{"cardType":"理财一年","money":"1200","youxiaoqi":"3","zengsong":"30"}])");
  const std::string card = Issue("L1", kFinanceCard, 1200, 0, "2100-01-01");
  ASSERT_TRUE(SaveFinanceCardDeposits(card, "理财一年"));
  // After the schedule, the card holds only the current period's 400, not the 1200 of the issue.
  EXPECT_EQ("400.00|0.00|0.00|400.00", Figures(card));
  const std::string current = Str(
      "select OptID from T_VipCardOptList where CardID=? And OptType=8 And StartDate<='2024-03-05' "
      "And IsDelete=0",
      {card});
  // The deposit whose period has started; deleting it leaves all four figures at zero.
  ASSERT_TRUE(DeleteVipOpt(current));
  EXPECT_EQ("0.00|0.00|0.00|0.00", Figures(card));
}

TEST_F(Ledger, FinanceDepositsFollowTheMonthlySchedule) {
  CVekDataCommon::SetSysSetting(
      *db_, "chuzhicardInfo",
      R"([{"cardType":"理财一年","money":"1200","youxiaoqi":"3","zengsong":"30"}])");
  const std::string card = Issue("L1", kFinanceCard, 1200, 0, "2100-01-01");
  ASSERT_TRUE(SaveFinanceCardDeposits(card, "理财一年"));
  std::vector<std::string> rows;
  CDbQuery q = db_->ExecQuery(
      "select OptType||':'||AddAmount||'+'||FreeAmount||' '||StartDate||'~'||EndDate from "
      "T_VipCardOptList where CardID=? And IsDelete=0 order by StartDate",
      {card});
  for (; !q.eof(); q.nextRow()) rows.push_back(q.getStringField(0));
  q.finalize();
  // Three deposits of 400, one per month, with the extra 30 on the first. The last runs to the
  // issue's end date.
  EXPECT_EQ((std::vector<std::string>{"8:400.0+30.0 2024-03-05~2024-04-04",
                                      "8:400.0+0.0 2024-04-05~2024-05-04",
                                      "8:400.0+0.0 2024-05-05~2100-01-01"}),
            rows);
  // The card takes the rule's name and status 5.
  EXPECT_EQ("理财一年|5", Row("select CardName,Status from T_VipCard where CardID=?", {card}));
  VipCardSums s;
  ASSERT_TRUE(GetVipCardSumInfo(card, &s));
  EXPECT_DOUBLE_EQ(400, s.addAmount) << "only the deposit of the current period counts";
  // A rule name not in the setting is refused.
  EXPECT_FALSE(SaveFinanceCardDeposits(card, "没有的规则"));
}

TEST_F(Ledger, GenericFieldOperationsCheckNamesAgainstTheSchema) {
  Issue("V1", kStoredValueCard, 10);
  // The table name is matched regardless of case.
  EXPECT_EQ("10.0", GetTableFieldStr("t_vipcard", "LeaveAmount", "CardNo", "V1"));
  EXPECT_TRUE(UpdateTableFieldFloat("T_VipCard", "DiscountRate", 0.85, "CardNo", "V1"));
  // The discount rate is read back as a percentage: 0.85 gives 85.
  EXPECT_DOUBLE_EQ(85, GetVipCardDiscount("V1"));
  // Each name not found in the schema is refused, and the stored value stays 10.0.
  EXPECT_EQ("", GetTableFieldStr("T_VipCard;drop table T_Customer", "CardNo", "CardNo", "V1"));
  EXPECT_FALSE(UpdateTableFieldFloat("T_VipCard", "LeaveAmount=0,AddAmount", 1, "CardNo", "V1"));
  EXPECT_FALSE(UpdateTableFieldFloat("T_VipCard", "LeaveAmount", 1, "1=1 or CardNo", "V1"));
  EXPECT_EQ("10.0", GetTableFieldStr("T_VipCard", "LeaveAmount", "CardNo", "V1"));
}

TEST_F(Ledger, LookUps) {
  const std::string card = Issue("V1", kStoredValueCard, 80, 20);
  Exec("insert into T_VipLevelSet(LevelName,Discount,LevelType) values('金卡会员',0.9,1)");
  // A level discount of 0.9 is read back as 90.
  EXPECT_DOUBLE_EQ(90, GetCustTypeDiscount("金卡会员"));
  EXPECT_DOUBLE_EQ(80, CCustomerBLL::GetVipCardDisRate(card));
  EXPECT_EQ(1, GetVipCardStatus("C1"));
  // An empty customer code gives -1.
  EXPECT_EQ(-1, GetVipCardStatus(""));
  Exec("insert into T_ProdIMEI(IMEINO,IMEIPwd,ProdID) values('V1','cipher','P-X')");
  EXPECT_EQ("cipher", VipCardIsHavePsw("V1"));
  // Two bills link to the card, and asking with bill B1 gives 1.
  Exec("insert into T_BillListExtend(BillID,BillListExID) values('B1',?),('B2',?)", {card, card});
  EXPECT_EQ(1, VipCardIsUsed("V1", "B1"));
  // Type 8 is the deposit type the finance rows carry; 9 gets a generic name.
  EXPECT_EQ("储值", VipOptName(8));
  EXPECT_EQ("操作", VipOptName(9));
}

}  // namespace

/*
 * Tests receipt deletion: whole receipts through DeleteReceipt, and single lines through
 * DeleteReceiptLines. The fixture gives customer C1 the running amounts 1000/500/300 and one
 * document of each kind a receipt line can pay. Each test adds receipt headers and lines, runs the
 * deletion inside a DbTransaction, and then reads back rows, the customer's amounts and the kinds
 * of change files. Cases that never commit rely on the rollback to undo the deletion, and so also
 * check that change files appear only at the commit.
 */
#include "ledger/receipt_delete.h"

#include <gtest/gtest.h>

#include "testing/records_test.h"

namespace {

class ReceiptDelete : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    AddCustomer("C1", "甲");
    // CurAmount, BalanceAmount and InitBalAmount start at 1000, 500 and 300, so each expected
    // Customer() string shows the change directly; for example, 1180.0 means 180 is owed again.
    Exec(
        "update T_Customer set CurAmount=1000,BalanceAmount=500,InitBalAmount=300 "
        "where CustCode='C1'");
    // One document of each kind a receipt line can pay.
    AddSale("XSD1", "C1", "甲", 100, 60, 30, 10);  // owes 10
    // K1/TH1 and R1/FW1 start alike (GetAmount 50, LastPayAmount 20, OweAmount 30), so the paid
    // and received line types of each show which column a line moves.
    Exec(
        "insert into T_CustSerCard(CSCID,BillCode,CustID,GetAmount,LastPayAmount,OweAmount) "
        "values('K1','TH1','C1',50,20,30)");
    Exec(
        "insert into T_CSRecords(CSRecordID,BillCode,CustID,GetAmount,LastPayAmount,OweAmount)"
        " values('R1','FW1','C1',50,20,30)");
    Exec(
        "insert into T_SaleOrderMain(BillCode,CompanyCode,GetAmount,OweAmount) "
        "values('XSDD1','C1',40,60)");
    // The card operation that a type-20 line names through OPT1; its IsDelete is read after the
    // deletion.
    Exec("insert into T_VipCardOptList(OptID,CardNo,CustCode,OptType) values('OPT1','V1','C1',2)");
  }
  // The three running amounts joined by '|', in the order CurAmount|BalanceAmount|InitBalAmount.
  std::string Customer() {
    return Row("select CurAmount,BalanceAmount,InitBalAmount from T_Customer where CustCode='C1'");
  }
};

// Each line type puts its amount back on the columns of the document it paid.
TEST_F(ReceiptDelete, ReversesEveryLineTypeOnItsDocument) {
  struct {
    int type, amountType;
    const char* billCode;
    const char* check;
    const char* expected;
  } cases[] = {
      {1, 1, "XSD1", "select GetAmount,RecBillGetAmount,BalAmount,OweAmount from T_Sale",
       "40.0|30.0|10.0|30.0"},
      {3, 1, "XSD1", "select GetAmount,RecBillGetAmount,BalAmount,OweAmount from T_Sale",
       "60.0|10.0|10.0|30.0"},
      {19, 2, "XSD1", "select GetAmount,RecBillGetAmount,BalAmount,OweAmount from T_Sale",
       "60.0|10.0|10.0|30.0"},
      {19, 1, "XSD1", "select GetAmount,RecBillGetAmount,BalAmount,OweAmount from T_Sale",
       "40.0|30.0|-10.0|30.0"},
      {11, 1, "TH1", "select GetAmount,LastPayAmount,OweAmount from T_CustSerCard",
       "30.0|20.0|50.0"},
      {12, 1, "TH1", "select GetAmount,LastPayAmount,OweAmount from T_CustSerCard",
       "50.0|0.0|50.0"},
      {9, 1, "FW1", "select GetAmount,LastPayAmount,OweAmount from T_CSRecords", "30.0|20.0|50.0"},
      {10, 1, "FW1", "select GetAmount,LastPayAmount,OweAmount from T_CSRecords", "50.0|0.0|50.0"},
      {17, 2, "XSDD1", "select GetAmount,OweAmount from T_SaleOrderMain", "20.0|80.0"},
      {20, 1, "XSD1", "select GetAmount,OweAmount from T_Sale", "40.0|30.0"},
  };
  // The expected values show that XSD1 starts at GetAmount 60, RecBillGetAmount 30, BalAmount 10
  // and OweAmount 10. Type 1 takes the line's 20 off GetAmount (60 to 40) and adds it to OweAmount
  // (10 to 30). Type 3, and type 19 with AmountType 2, take it off RecBillGetAmount (30 to 10).
  // Type 19 with AmountType 1 takes it off GetAmount and BalAmount (10 to -10).
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "line type " << c.type << "/" << c.amountType);
    DbTransaction tx(*db_);
    const int64_t main = AddReceiptMain("SK1", 4, "C1", 20);
    // Only type 20 names OPT1. Card types 11/12 and record types 9/10 move GetAmount (paid) or
    // LastPayAmount (received) down by 20 and OweAmount up from 30 to 50; type 17 with AmountType
    // 2 moves the order from 40/60 to 20/80.
    const int64_t line = AddReceiptLine(main, "SK1", c.type, c.billCode, 20, "C1", c.amountType, 0,
                                        c.type == 20 ? "OPT1" : "");
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(line));
    EXPECT_EQ(c.expected, Row(c.check));
    EXPECT_EQ(0, Int("select count(*) from T_Receipts"));
    EXPECT_EQ(0, Int("select count(*) from T_ReceiptsMain"));
    // Rolled back for the next case.
  }
}

TEST_F(ReceiptDelete, CardOperationPaidWithSaleIsCancelled) {
  const int64_t main = AddReceiptMain("SK1", 4, "C1", 20);
  // The type-20 line names OPT1 but no bill, so the sale's GetAmount/OweAmount stay at 60/10 while
  // the card operation gets IsDelete 1.
  const int64_t line = AddReceiptLine(main, "SK1", 20, "", 20, "C1", 1, 0, "OPT1");
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(line));
    EXPECT_TRUE(Files("CSDataUp").empty());  // not before the commit
    tx.Commit();
  }
  EXPECT_EQ("1|", Row("select IsDelete,UpdateDate from T_VipCardOptList where OptID='OPT1'"));
  EXPECT_EQ("60.0|10.0", Row("select GetAmount,OweAmount from T_Sale"));  // no bill named
  // One deletion file for the receipt and one update file for the card operation, both written at
  // the commit.
  EXPECT_EQ((std::vector<std::string>{"REC/D", "WEBVIPCARDOPTLIST/U"}), ChangeKinds());
}

TEST_F(ReceiptDelete, RestoresBalanceUsedOnTwoBills) {
  AddSale("XSD2", "C1", "甲", 200, 0, 0);
  // Deposit D (200) from which receipt R drew 30.
  const int64_t dep = AddReceiptMain("SKD1", 17, "C1", 200);
  AddReceiptLine(dep, "SKD1", 17, "", 200, "C1", 2, -200);
  AddReceiptLine(dep, "SKD1", 19, "SK9", 0, "C1", 2, 30);
  // R paid 100 on XSD2 (its receipt), 50 in money and 30 from the balance on XSD1.
  Exec(
      "update T_Sale set RecBillGetAmount=RecBillGetAmount+100,OweAmount=OweAmount-100 "
      "where BillCode='XSD2'");
  // XSD1 gets the 50 in money and the 30 from the balance, so its RecBillGetAmount goes from 30 to
  // 110 and its OweAmount from 10 to -70.
  Exec(
      "update T_Sale set RecBillGetAmount=RecBillGetAmount+80,OweAmount=OweAmount-80 "
      "where BillCode='XSD1'");
  // Header RecAmount 180 = 100 + 50 + 30; the type-19 line holds the whole 30 of balance used.
  const int64_t main = AddReceiptMain("SK9", 4, "C1", 180);
  const int64_t first = AddReceiptLine(main, "SK9", 3, "XSD2", 100, "C1");
  AddReceiptLine(main, "SK9", 3, "XSD1", 50, "C1");
  AddReceiptLine(main, "SK9", 19, "XSD1", 30, "C1", 2, -30);

  {
    DbTransaction tx(*db_);
    // Deleting by the first line removes all of SK9, including the lines that paid XSD1.
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(first));
    tx.Commit();
  }
  // XSD2 returns to 0/200, and XSD1 loses 50 + 30 to end at 30/10. The customer owes the 180 again
  // (1000 to 1180) and has the 30 prepaid again (500 to 530), while InitBalAmount is untouched.
  EXPECT_EQ("0.0|200.0",
            Row("select RecBillGetAmount,OweAmount from T_Sale where BillCode='XSD2'"));
  EXPECT_EQ("30.0|10.0",
            Row("select RecBillGetAmount,OweAmount from T_Sale where BillCode='XSD1'"));
  EXPECT_EQ("1180.0|530.0|300.0", Customer());
  // The deposit keeps its own line and loses the record of R's draw.
  EXPECT_EQ("17", Row("select group_concat(BillType) from T_Receipts"));
  EXPECT_EQ("SKD1", Row("select group_concat(RecCode) from T_ReceiptsMain"));
  // The sale bills whose amounts moved are described again.
  EXPECT_EQ((std::vector<std::string>{"REC/D", "SALEBILL/U", "SALEBILL/U"}), ChangeKinds());
}

TEST_F(ReceiptDelete, DepositLowersTheBalanceItRaised) {
  struct {
    const char* recCode;
    const char* customer;
  } cases[] = {{"QCSKD001", "1000.0|500.0|280.0"}, {"SKD001", "1000.0|480.0|300.0"}};
  // A code starting with QCSKD is an opening deposit and lowers InitBalAmount (300 to 280); any
  // other code lowers BalanceAmount (500 to 480). CurAmount stays at 1000 either way.
  for (auto& c : cases) {
    DbTransaction tx(*db_);
    const int64_t main = AddReceiptMain(c.recCode, 17, "C1", 20);
    const int64_t line = AddReceiptLine(main, c.recCode, 17, "", 20, "C1", 2, -20);
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(line)) << c.recCode;
    EXPECT_EQ(c.customer, Customer()) << c.recCode;
  }
}

// Another receipt of the same bill is a receipt of its own: deleting one keeps the other's
// lines, and a line without a document code leaves documents without one alone.
TEST_F(ReceiptDelete, KeepsOtherReceiptsOfTheSameBill) {
  // An order whose BillCode is empty; its 5/5 staying unchanged shows that SK2's type-17 line with
  // an empty code does not match it.
  Exec("insert into T_SaleOrderMain(BillCode,GetAmount,OweAmount) values('',5,5)");
  const int64_t paid = AddReceiptMain("SK1", 1, "C1", 60, "XSD1");
  AddReceiptLine(paid, "SK1", 1, "XSD1", 60, "C1");
  // SK2's header names XSD1, as SK1's does; only the receipt of the deleted line goes.
  const int64_t later = AddReceiptMain("SK2", 4, "C1", 30, "XSD1");
  const int64_t line = AddReceiptLine(later, "SK2", 3, "XSD1", 30, "C1");
  AddReceiptLine(later, "SK2", 17, "", 0, "C1");
  ASSERT_TRUE(CCustomerBLL::DeleteReceipt(line));
  EXPECT_EQ("SK1", Row("select group_concat(RecCode) from T_Receipts"));
  EXPECT_EQ("SK1", Row("select group_concat(RecCode) from T_ReceiptsMain"));
  // Only SK2's type-3 line is reversed: RecBillGetAmount goes from 30 to 0 and OweAmount from 10
  // to 40, while SK1's type-1 payment keeps GetAmount at 60.
  EXPECT_EQ("60.0|0.0|40.0", Row("select GetAmount,RecBillGetAmount,OweAmount from T_Sale"));
  EXPECT_EQ("5.0|5.0", Row("select GetAmount,OweAmount from T_SaleOrderMain where BillCode=''"));
}

TEST_F(ReceiptDelete, RollbackWritesNoChangeFile) {
  const int64_t main = AddReceiptMain("SK1", 4, "C1", 20);
  const int64_t line = AddReceiptLine(main, "SK1", 3, "XSD1", 20, "C1");
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(line));
  }
  EXPECT_TRUE(Files("CSDataUp").empty());
  EXPECT_EQ(1, Int("select count(*) from T_ReceiptsMain"));
}

TEST_F(ReceiptDelete, ChangeFilesFollowTheMachineAndUpdateFlags) {
  struct {
    const char* isClient;
    const char* clientUpdate;
    std::vector<std::string> kinds;
  } cases[] = {{"0", "", {"REC/D", "SALEBILL/U"}},
               {"0", "1", {"REC/D"}},
               {"1", "", {"REC/D", "SALEBILL/U"}},
               {"1", "1", {}}};
  // With _CLIENT_UPDATE empty, both the receipt deletion file and the sale bill update file are
  // written. With it set to 1, the sale bill file is dropped, and on a client (_ISCLIENT 1) the
  // receipt file is dropped too.
  for (auto& c : cases) {
    SetRuntime("_ISCLIENT", c.isClient);
    SetRuntime("_CLIENT_UPDATE", c.clientUpdate);
    // Cleared each round so that ChangeKinds shows only this round's files; the receipt is added
    // again because the previous round's deletion was committed.
    std::filesystem::remove_all(home_ + "/CSDataUp");
    const int64_t main = AddReceiptMain("SK1", 4, "C1", 20);
    const int64_t line = AddReceiptLine(main, "SK1", 3, "XSD1", 20, "C1");
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(line));
    tx.Commit();
    EXPECT_EQ(c.kinds, ChangeKinds()) << c.isClient << "/" << c.clientUpdate;
  }
}

// A receipt of owed bills (SK9, 190) that paid XSD2 110 and XSD1 80, 40 of it from the
// balance drawn on two deposits (25 and 15).
struct OwedBillsReceipt {
  // IDs of the header and of the four lines: a cash line and a balance line for each bill.
  int64_t main, xsd2Cash, xsd2Bal, xsd1Cash, xsd1Bal;
};

class ReceiptLines : public ReceiptDelete {
 protected:
  OwedBillsReceipt AddOwedBillsReceipt() {
    // XSD2 (200) starts with RecBillGetAmount 110 and OweAmount 90, and XSD1 is moved to 110/-70,
    // as if SK9 had paid both. Each deposit carries a draw line for SK9 (-25 and -15, 40 in all).
    AddSale("XSD2", "C1", "甲", 200, 0, 110);
    Exec("update T_Sale set RecBillGetAmount=110,OweAmount=-70 where BillCode='XSD1'");
    const int64_t dep1 = AddReceiptMain("SKD1", 17, "C1", 100);
    AddReceiptLine(dep1, "SKD1", 17, "", 100, "C1", 2, 100);
    AddReceiptLine(dep1, "SKD1", 19, "SK9", 0, "C1", 2, -25);
    const int64_t dep2 = AddReceiptMain("SKD2", 17, "C1", 50);
    AddReceiptLine(dep2, "SKD2", 17, "", 50, "C1", 2, 50);
    AddReceiptLine(dep2, "SKD2", 19, "SK9", 0, "C1", 2, -15);
    OwedBillsReceipt r;
    r.main = AddReceiptMain("SK9", 3, "C1", 190);
    // Header BillAmount 300 and OweAmount 20, so that the test can see how much taking out XSD2
    // removes from them.
    Exec("update T_ReceiptsMain set BillAmount=300,OweAmount=20 where ID=?", {r.main});
    r.xsd2Cash = AddReceiptLine(r.main, "SK9", 3, "XSD2", 100, "C1", 2);
    // The first type-19 line carries the whole 40 of balance used and the second carries 0. The
    // RecAmounts 100 + 10 + 50 + 30 make up the header's 190.
    r.xsd2Bal = AddReceiptLine(r.main, "SK9", 19, "XSD2", 10, "C1", 2, 40);
    r.xsd1Cash = AddReceiptLine(r.main, "SK9", 3, "XSD1", 50, "C1", 2);
    r.xsd1Bal = AddReceiptLine(r.main, "SK9", 19, "XSD1", 30, "C1", 2, 0);
    // Both XSD2 lines get BillAmount 200 and OweAmount 90, yet the header drops by 200 and 90 only
    // once.
    Exec("update T_Receipts set BillAmount=200,OweAmount=90 where BillCode='XSD2'");
    return r;
  }
};

// Taking XSD2's lines out gives back what they paid and the balance they used (from the
// latest draw), and leaves the receipt counting XSD1 alone; taking out the rest deletes it.
TEST_F(ReceiptLines, TakenOutOfAReceiptAreReversed) {
  const auto [main, xsd2Cash, xsd2Bal, xsd1Cash, xsd1Bal] = AddOwedBillsReceipt();
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::DeleteReceiptLines({xsd2Bal, xsd2Cash}));
    EXPECT_TRUE(Files("CSDataUp").empty());  // not before the commit
    tx.Commit();
  }
  // XSD2 gets back its 110 (to 0/200). The customer owes 110 again (1110) and regains the 10 of
  // balance that XSD2's type-19 line paid (510).
  EXPECT_EQ("0.0|200.0",
            Row("select RecBillGetAmount,OweAmount from T_Sale where BillCode='XSD2'"));
  EXPECT_EQ("110.0|-70.0",
            Row("select RecBillGetAmount,OweAmount from T_Sale where BillCode='XSD1'"));
  EXPECT_EQ("1110.0|510.0|300.0", Customer());
  // The header becomes 190-110 = 80, 300-200 = 100 and 20-90 = -70. The remaining type-19 line now
  // carries 30, the 40 used less the 10 given back.
  EXPECT_EQ("80.0|100.0|-70.0",
            Row("select RecAmount,BillAmount,OweAmount from T_ReceiptsMain where ID=?", {main}));
  EXPECT_EQ("3:50.0:0.0,19:30.0:30.0",
            Row("select group_concat(BillType||':'||RecAmount||':'||BalanceAmount) from "
                "(select * from T_Receipts where MainBillID=? order by ID)",
                {main}));
  // The latest draw gives back the 10 first.
  EXPECT_EQ("-25.0,-5.0", Row("select group_concat(BalanceAmount) from (select * from "
                              "T_Receipts where BillCode='SK9' order by ID)"));
  // SK9 survives, so there are update files for the sale bill and the receipt and no deletion
  // file.
  EXPECT_EQ((std::vector<std::string>{"SALEBILL/U", "RECBILL/U"}), ChangeKinds());

  {
    DbTransaction tx(*db_);
    // Naming every remaining line deletes SK9 whole. The customer owes 80 more (1190) and has 30
    // more prepaid (540), XSD1 ends at 110-80 = 30 and -70+80 = 10, and both draw lines go.
    ASSERT_TRUE(CCustomerBLL::DeleteReceiptLines({xsd1Cash, xsd1Bal}));
    tx.Commit();
  }
  EXPECT_EQ("1190.0|540.0|300.0", Customer());
  EXPECT_EQ(0, Int("select count(*) from T_ReceiptsMain where ID=?", {main}));
  EXPECT_EQ(0, Int("select count(*) from T_Receipts where RecCode='SK9' or BillCode='SK9'"));
  EXPECT_EQ("30.0|10.0",
            Row("select RecBillGetAmount,OweAmount from T_Sale where BillCode='XSD1'"));
}

TEST_F(ReceiptLines, FaultAnywhereLeavesTheDatabase) {
  const OwedBillsReceipt r = AddOwedBillsReceipt();
  // ownsTransaction is false because DeleteReceiptLines runs inside the caller's transaction and
  // never commits.
  SweepFaults(*db_, {.action =
                         [&] {
                           return CCustomerBLL::DeleteReceiptLines({r.xsd2Cash, r.xsd2Bal});
                         },
                     .ownsTransaction = false,
                     .everyFaultFails = true});
}

TEST_F(ReceiptLines, OfADepositAreNotTakenOutOneByOne) {
  const int64_t dep = AddReceiptMain("SKD1", 17, "C1", 100);
  const int64_t line = AddReceiptLine(dep, "SKD1", 17, "", 100, "C1", 2, 100);
  AddReceiptLine(dep, "SKD1", 19, "SK9", 0, "C1", 2, -25);
  const std::string before = Snapshot();
  // Naming only the deposit's own line is refused: one error is logged, and the snapshot shows no
  // row changed.
  EXPECT_FALSE(CCustomerBLL::DeleteReceiptLines({line}));
  EXPECT_EQ(1, LogCount("CCustomerBLL::DeleteReceiptLines:Error +"));
  EXPECT_EQ("", Diff(before, Snapshot()));
}

TEST_F(ReceiptDelete, UnknownLineIsAnError) {
  // No line has ID 999, so nothing is deleted and one error is logged.
  EXPECT_FALSE(CCustomerBLL::DeleteReceipt(999));
  EXPECT_EQ(1, LogCount("CCustomerBLL::DeleteReceipt:Error +"));
}

}  // namespace

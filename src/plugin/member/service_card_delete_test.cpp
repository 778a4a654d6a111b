/*
 * Fixture and cases for deleting service cards. Each case builds its own card and receipts on one
 * shared stock setup and compares the customer, the stock and the ledger before and after
 * DeleteCustCardItem. The setup has a purchase batch IN1 of 10 that OUT1 under bill TH1 drew 3
 * from, plus a bill-less adjustment ADJ, so every case can check both that stock comes back and
 * that unrelated rows are untouched.
 */
#include "member/service_card_delete.h"

#include <gtest/gtest.h>

#include "testing/records_test.h"

namespace {

class ServiceCardDelete : public RecordsTest {
 protected:
  // CurStock starts at 7 for both the product and its item, which is 10 purchased minus the 3
  // issued under TH1. Giving the 3 back should therefore show 10.
  void SetUp() override {
    RecordsTest::SetUp();
    AddCustomer("C1", "甲");
    Exec("insert into T_Prod(ProdID,ProdName,CurStock) values('P1','面膜套盒',7)");
    Exec("insert into T_ProdItem(ProdID,ProdItemID,CurStock) values('P1','P1-1',7)");
    // A purchase batch of 10 from which the card's bill took 3; a manual adjustment
    // without a bill code.
    Exec(
        "insert into T_ProdStock(FileKey,BillCode,ProdID,ProdItemID,Count,NewStock,SendCount)"
        " values('IN1','JHD1','P1','P1-1',10,10,3),('OUT1','TH1','P1','P1-1',-3,0,0),"
        "('ADJ','','P1','P1-1',1,0,0)");
    Exec("insert into T_ProdStockPc(OutFileKey,InFileKey,SendCount) values('OUT1','IN1',3)");
  }
};

// The customer owed 500 before the card; the card (300) was paid 100 at issue and 50
// later: deleting it leaves the customer and the stock as they were before it.
TEST_F(ServiceCardDelete, BoxSetGivesBackStockReceiptsAndDebt) {
  // Turns the mobile data status on so the stock return queues its S_DataSyncMob marker, which the
  // last assertion checks.
  SetRuntime("_MOBDATASTATUS", "1");
  // 650 is the customer's earlier 500 plus the 150 the card still owes (300 minus 100 and 50
  // paid).
  Exec("update T_Customer set CurAmount=650,BalanceAmount=40 where CustCode='C1'");
  Exec(
      "insert into T_CustSerCard(CSCID,SerCardType,CustID,BillCode,ProdID,ProdItemID,"
      "DiscountPrice,GetAmount,LastPayAmount,OweAmount) "
      "values('K1',0,'C1','TH1','P1','P1-1',300,100,50,150)");
  const int64_t issue = AddReceiptMain("SK1", 11, "C1", 100, "TH1");
  AddReceiptLine(issue, "SK1", 11, "TH1", 100, "C1");
  // The later payment has its own receipt header with no bill, and only its line carries TH1 (type
  // 12), so it is found through T_Receipts.BillCode.
  const int64_t later = AddReceiptMain("SK2", 4, "C1", 50);
  AddReceiptLine(later, "SK2", 12, "TH1", 50, "C1");

  // Deleting the two receipts puts their 150 back on the card, which then owes its full 300. That
  // 300 comes off the customer: 650 + 150 − 300 = 500, and the balance of 40 is unchanged.
  ASSERT_TRUE(CCustomerBLL::DeleteCustCardItem("K1"));
  EXPECT_EQ("500.0|40.0",
            Row("select CurAmount,BalanceAmount from T_Customer where CustCode='C1'"));
  EXPECT_EQ(0, Int("select count(*) from T_CustSerCard"));
  EXPECT_EQ(0, Int("select count(*) from T_Receipts"));
  EXPECT_EQ(0, Int("select count(*) from T_ReceiptsMain"));
  EXPECT_EQ("10.0|10.0", Row("select p.CurStock,i.CurStock from T_Prod p, T_ProdItem i"));
  // OUT1 is gone and IN1's SendCount drops from 3 to 0. ADJ has no bill code and stays.
  EXPECT_EQ("IN1:0.0,ADJ:0.0",
            Row("select group_concat(FileKey||':'||SendCount) from T_ProdStock"));
  EXPECT_EQ(0, Int("select count(*) from T_ProdStockPc"));
  EXPECT_EQ("MakeMobStockChangeFile|OUT1|1",
            Row("select DataType,BillCode,bIsDel from S_DataSyncMob"));
}

TEST_F(ServiceCardDelete, CourseCardKeepsStock) {
  Exec(
      "insert into T_CustSerCard(CSCID,SerCardType,CustID,BillCode,OweAmount) "
      "values('K2',1,'C1','TH1',0)");
  ASSERT_TRUE(CCustomerBLL::DeleteCustCardItem("K2"));
  // A course card (type 1) gives no stock back, so all three ledger rows remain even though its
  // bill is TH1.
  EXPECT_EQ(3, Int("select count(*) from T_ProdStock"));
  EXPECT_EQ(0, Int("select count(*) from T_CustSerCard"));
}

// A card without a bill code must not take the ledger rows and receipts that have none.
TEST_F(ServiceCardDelete, CardWithoutBillCodeTouchesNoOtherRows) {
  Exec(
      "insert into T_CustSerCard(CSCID,SerCardType,CustID,BillCode,OweAmount) "
      "values('K3',0,'C1','',20)");
  const int64_t main = AddReceiptMain("SK3", 4, "C1", 5);
  AddReceiptLine(main, "SK3", 17, "", 5, "C1");
  // The snapshot leaves out the card and customer tables, which are expected to change.
  const std::string before = Snapshot({"T_CustSerCard", "T_Customer"});
  ASSERT_TRUE(CCustomerBLL::DeleteCustCardItem("K3"));
  EXPECT_EQ("", Diff(before, Snapshot({"T_CustSerCard", "T_Customer"})));
  // The customer only loses the card's owed 20. The bill-less receipt SK3 and the ADJ row stay.
  EXPECT_EQ("-20.0", Str("select CurAmount from T_Customer where CustCode='C1'"));
}

TEST_F(ServiceCardDelete, UnknownCardChangesNothing) {
  const std::string before = Snapshot();
  EXPECT_TRUE(CCustomerBLL::DeleteCustCardItem("NOPE"));
  // An empty CSCID returns true before any query runs.
  EXPECT_TRUE(CCustomerBLL::DeleteCustCardItem(""));
  EXPECT_EQ("", Diff(before, Snapshot()));
}

}  // namespace

// The self-check over a small shop whose figures agree with their ledgers: it finds nothing;
// each figure, changed by hand, is found (record, both values, the rows behind it) and its
// repair puts it back, logged, with the record's change file owed. The randomized ledger
// sequence of the sale tests runs the same check after every step.
#include "ledger/self_check.h"

#include <gtest/gtest.h>

#include "data/db_read.h"
#include "testing/records_test.h"

namespace {

using CCustomerBLL::CheckLedgers;
using CCustomerBLL::LedgerCheckReport;
using CCustomerBLL::LedgerDifference;

class SelfCheckTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    AddShop();
  }

  // One record of every figure, each agreeing with its ledger.
  void AddShop() {
    AddCustomer("C1", "张三");
    // A bill of 100, 30 paid with it, 50 later (of which 20 from the balance), a deposit of
    // 80 (20 drawn), so 20 still owed and 60 prepaid; 12 points now, 5 opening points.
    AddSale("XSD1", "C1", "张三", 100, 30, 50);
    const int64_t m1 = AddReceiptMain("SKD1", 1, "C1", 30, "XSD1");
    AddReceiptLine(m1, "SKD1", 1, "XSD1", 30, "C1");
    const int64_t m2 = AddReceiptMain("SKD2", 3, "C1", 50);
    AddReceiptLine(m2, "SKD2", 3, "XSD1", 30, "C1");
    AddReceiptLine(m2, "SKD2", 19, "XSD1", 20, "C1", 2, 20);
    const int64_t m3 = AddReceiptMain("SKD3", 17, "C1", 80);
    AddReceiptLine(m3, "SKD3", 17, "", 80, "C1", 2, 80);
    AddReceiptLine(m3, "SKD3", 19, "SKD2", 0, "C1", 2, -20);
    Exec("insert into T_VipMemberScore(CompanyCode,Score,ScoreType,FileKey) values "
         "('C1',10,3,'S1'),('C1',2,5,'S2'),('C1',5,2,'S3')");
    // A service card of 300 (100 at issue, 50 later) used twice; a care record of 40, 10 paid.
    Exec("insert into T_CustSerCard(CSCID,CustID,BillCode,DiscountPrice,GetAmount,LastPayAmount,"
         "OweAmount,TotalTime,UsedTime) values('K1','C1','FWKK1',300,100,50,150,10,2)");
    Exec("insert into T_CSRecords(CSRecordID,CSCID,CustID,BillCode,DiscountPrice,GetAmount,"
         "OweAmount) values('R1','K1','C1','FWJL1',40,10,30),('R2','K1','C1','FWJL2',0,0,0)");
    const int64_t m4 = AddReceiptMain("SKD4", 11, "C1", 100, "FWKK1");
    AddReceiptLine(m4, "SKD4", 11, "FWKK1", 100, "C1");
    AddReceiptLine(m4, "SKD4", 12, "FWKK1", 50, "C1");
    AddReceiptLine(m4, "SKD4", 9, "FWJL1", 10, "C1");
    Exec("update T_Customer set CurAmount=200,BalanceAmount=60,CurScore=12,InitScore=5 where "
         "CustCode='C1'");  // 20 + 150 + 30 owed
    // A money card: issued 100 (+10 bonus), consumed 25; a period card used 3 times to its
    // renewal's end.
    Exec("insert into T_VipCard(CardID,CardNo,CustCode,CardType,Status,AddAmount,FreeAmount,"
         "UsedAmount,LeaveAmount,EndDate) values('V1','8001','C1',1024,1,100,10,25,85,"
         "'2030-01-01'),('V2','8002','C1',512,1,0,0,3,0,'2027-06-30')");
    Exec("insert into T_VipCardOptList(CardID,OptType,AddAmount,FreeAmount,StartDate,EndDate) "
         "values('V1',0,100,10,'2024-01-01','2030-01-01'),('V1',1,25,0,'2024-02-01',''),"
         "('V2',0,30,0,'2024-01-01','2026-12-31'),('V2',2,30,0,'2026-12-01','2027-06-30'),"
         "('V2',1,2,0,'2024-02-01',''),('V2',1,1,0,'2024-03-01','')");
    // Stock: an item received 10 and issued 4 of it from its batch.
    Exec("insert into T_Prod(ProdID,ProdCode,ProdName,CurStock) values('P1','A1','茶',6)");
    Exec("insert into T_ProdItem(ProdID,ProdItemID,ProdItemName,CurStock) values('P1','I1',"
         "'500g',6)");
    Exec("insert into T_ProdStock(ProdID,ProdItemID,Count,NewStock,SendCount,FileKey,BillCode) "
         "values('P1','I1',10,10,4,'F1','JHD1'),('P1','I1',-4,6,0,'F2','XSD1')");
    Exec("insert into T_ProdStockPc(ProdID,ProdItemID,InFileKey,OutFileKey,SendCount) values"
         "('P1','I1','F1','F2',4)");
    // An order line of 6 (coefficient 2: 12 base units) of which 8 units went out: 4 delivered.
    Exec("insert into T_SaleOrderMain(OrderID,BillCode,RecCount) values(7,'XSDD1',4)");
    Exec("insert into T_SaleOrderItem(OrderID,BillCode,RowID,OrderCount,Coefficient,RecCount) "
         "values(7,'XSDD1','ROW1',6,2,4)");
    Exec("insert into T_SaleList(SaleBillCode,RowID,SaleCount) values('XSD1','ROW1',8)");
  }

  LedgerCheckReport Check() { return CheckLedgers(db_->Db()); }
};

TEST_F(SelfCheckTest, AShopWhoseFiguresFollowTheirLedgersHasNoDifference) {
  const LedgerCheckReport r = Check();
  EXPECT_TRUE(r.differences.empty()) << CCustomerBLL::LedgerCheckText(r);
  EXPECT_GE(r.figuresChecked, 20);
  EXPECT_NE(CCustomerBLL::LedgerCheckText(r).find("都与账目一致"), std::string::npos);
}

struct Planted {
  const char* figure;  // the figure that must be found
  const char* plant;   // the stored figure changed by hand
  const char* record, *stored, *recomputed;
  const char* rowsTable;  // named in the rows behind it
  const char* change;     // the change file the repair owes ("" none)
};

class PlantedDifference : public SelfCheckTest, public testing::WithParamInterface<Planted> {};

TEST_P(PlantedDifference, IsFoundWithItsLedgerAndRepairedFromIt) {
  const Planted& p = GetParam();
  const std::string before = Snapshot({"T_Log", "S_Outbox", "S_SysSetting", "sqlite_sequence"});
  Exec(p.plant);
  const LedgerCheckReport r = Check();
  ASSERT_EQ(1u, r.differences.size()) << CCustomerBLL::LedgerCheckText(r);
  const LedgerDifference& d = r.differences.front();
  EXPECT_EQ(p.figure, d.figureId);
  EXPECT_EQ(p.record, d.record);
  EXPECT_EQ(p.stored, d.stored);
  EXPECT_EQ(p.recomputed, d.recomputed);
  EXPECT_EQ(0u, d.rows.find(p.rowsTable)) << d.rows;
  EXPECT_NE(CCustomerBLL::LedgerCheckText(r).find("发现 1 处不一致"), std::string::npos);

  std::string msg;
  ASSERT_TRUE(CCustomerBLL::RepairLedgerFigure(d, msg)) << msg;
  EXPECT_TRUE(Check().differences.empty());
  EXPECT_EQ(1, Int("select count(1) from T_Log where ModelName='账目自检'"));
  EXPECT_EQ("", Diff(before, Snapshot({"T_Log", "S_Outbox", "S_SysSetting", "sqlite_sequence"})));
  if (*p.change) EXPECT_EQ(std::vector<std::string>{p.change}, ChangeKinds());
  // Repaired once: a second repair finds nothing to do and writes nothing.
  EXPECT_FALSE(CCustomerBLL::RepairLedgerFigure(d, msg));
  EXPECT_NE(msg.find("无需修复"), std::string::npos) << msg;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFigure, PlantedDifference,
    testing::Values(
        Planted{"card.add", "update T_VipCard set AddAmount=90 where CardID='V1'", "8001", "90.00",
                "100.00", "T_VipCardOptList", "WEBVIPCARDINFO/U"},
        Planted{"card.free", "update T_VipCard set FreeAmount=0 where CardID='V1'", "8001", "0.00",
                "10.00", "T_VipCardOptList", "WEBVIPCARDINFO/U"},
        Planted{"card.used", "update T_VipCard set UsedAmount=20 where CardID='V1'", "8001",
                "20.00", "25.00", "T_VipCardOptList", "WEBVIPCARDINFO/U"},
        Planted{"card.leave", "update T_VipCard set LeaveAmount=85.5 where CardID='V1'", "8001",
                "85.50", "85.00", "T_VipCardOptList", "WEBVIPCARDINFO/U"},
        Planted{"period.used", "update T_VipCard set UsedAmount=2 where CardID='V2'", "8002", "2",
                "3", "T_VipCardOptList", "WEBVIPCARDINFO/U"},
        Planted{"period.end", "update T_VipCard set EndDate='2026-12-31' where CardID='V2'",
                "8002", "2026-12-31", "2027-06-30", "T_VipCardOptList", "WEBVIPCARDINFO/U"},
        Planted{"points.current", "update T_Customer set CurScore=13 where CustCode='C1'", "张三",
                "13.00", "12.00", "T_VipMemberScore", "CUST/U"},
        Planted{"points.opening", "update T_Customer set InitScore=0 where CustCode='C1'", "张三",
                "0.00", "5.00", "T_VipMemberScore", "CUST/U"},
        Planted{"customer.owed", "update T_Customer set CurAmount=180 where CustCode='C1'",
                "张三", "180.00", "200.00", "T_Sale", "CUST/U"},
        Planted{"customer.prepaid", "update T_Customer set BalanceAmount=65 where CustCode='C1'",
                "张三", "65.00", "60.00", "T_Sale", "CUST/U"},
        Planted{"sale.get", "update T_Sale set GetAmount=40 where BillCode='XSD1'", "XSD1",
                "40.00", "30.00", "T_Receipts", ""},
        Planted{"sale.later", "update T_Sale set RecBillGetAmount=0 where BillCode='XSD1'",
                "XSD1", "0.00", "50.00", "T_Receipts", ""},
        Planted{"sale.balance", "update T_Sale set BalAmount=20 where BillCode='XSD1'", "XSD1",
                "20.00", "0.00", "T_Receipts", ""},
        Planted{"sale.owe", "update T_Sale set OweAmount=0 where BillCode='XSD1'", "XSD1", "0.00",
                "20.00", "T_Receipts", ""},
        Planted{"stock.item", "update T_ProdItem set CurStock=7 where ProdItemID='I1'",
                "P1/I1 500g", "7.0000", "6.0000", "T_ProdStock", ""},
        Planted{"stock.product", "update T_Prod set CurStock=0 where ProdID='P1'", "A1 茶",
                "0.0000", "6.0000", "T_ProdStock", ""},
        Planted{"stock.batch", "update T_ProdStock set SendCount=3 where FileKey='F1'",
                "JHD1 P1/I1", "3.0000", "4.0000", "T_ProdStockPc", ""},
        Planted{"sercard.used", "update T_CustSerCard set UsedTime=1", "FWKK1", "1", "2",
                "T_CSRecords", "SERCARD/U"},
        Planted{"sercard.get", "update T_CustSerCard set GetAmount=90", "FWKK1",
                "90.00", "100.00", "T_Receipts", "SERCARD/U"},
        Planted{"sercard.later", "update T_CustSerCard set LastPayAmount=60",
                "FWKK1", "60.00", "50.00", "T_Receipts", "SERCARD/U"},
        Planted{"sercard.owe", "update T_CustSerCard set OweAmount=140", "FWKK1", "140.00",
                "150.00", "T_Receipts", "SERCARD/U"},
        Planted{"record.owe", "update T_CSRecords set OweAmount=30 where CSRecordID='R2'",
                "FWJL2", "30.00", "0.00", "T_Receipts", "SERRECORD/U"},
        Planted{"order.line", "update T_SaleOrderItem set RecCount=6", "XSDD1 ",
                "6.0000", "4.0000", "T_SaleList", ""},
        Planted{"order.total", "update T_SaleOrderMain set RecCount=0", "XSDD1", "0.0000",
                "4.0000", "T_SaleOrderItem", ""}),
    [](const testing::TestParamInfo<Planted>& i) {
      std::string name = i.param.figure;
      for (char& c : name)
        if (c == '.') c = '_';
      return name;
    });

}  // namespace

/*
 * Runs the sale bill writers against the VekTestHome test database. The first test inserts a
 * header and a line, reads both rows back and checks the rounding, the looked-up and run-time
 * columns, and the values the line copies from its header. The second test makes the header insert
 * fail and expects the exception to escape. The run-time values _ISCLIENT and MACHNO are set first
 * because the header insert reads them.
 */
#include "ledger/sale_bill_writer.h"

#include <gtest/gtest.h>

#include "testing/test_home.h"

class SaleBillWriterTest : public VekTestHome {};

TEST_F(SaleBillWriterTest, HeaderOwesWhatCopiesLeaveUnpaid) {
  SetRuntime("_ISCLIENT", "1");
  SetRuntime("MACHNO", "M07");
  CCustomerBLL::SaleBillHeader h;
  h.billCode = "XSD1";
  h.billDate = "2024-03-05";
  h.companyCode = "C1";
  h.companyName = "张三";
  h.billAmount = 120;
  h.discountAmount = 100.004;
  h.discountRate = 0.8333333;
  h.copies = 2;
  h.getAmount = 150;
  h.userName = "admin";
  h.fileKey = "FK1";
  // 100.004 counts as 100.00, so 100 × 2 − 150 = 50 is owed; for the same reason the stored
  // DiscountAmount is checked below as 100.
  EXPECT_DOUBLE_EQ(50, CCustomerBLL::SaleBillOweAmount(h));
  const int64_t id = CCustomerBLL::InsertSaleBillHeader(h);
  auto q = db_->ExecQuery("select * from T_Sale where SaleID=?", {id});
  ASSERT_FALSE(q.eof());
  EXPECT_EQ("XSD1", q.getStringField("BillCode"));
  EXPECT_DOUBLE_EQ(100, q.getFloatField("DiscountAmount"));
  // DiscountRate is written with six decimals, so 0.8333333 reads back as 0.833333.
  EXPECT_DOUBLE_EQ(0.833333, q.getFloatField("DiscountRate"));
  EXPECT_DOUBLE_EQ(50, q.getFloatField("OweAmount"));
  EXPECT_EQ(2, q.getIntField("Copies"));
  EXPECT_EQ(1, q.getIntField("UserID"));
  EXPECT_EQ(1, q.getIntField("IsClient"));
  EXPECT_EQ("M07", q.getStringField("ClientNo"));
  EXPECT_EQ("FK1", q.getStringField("FileKey"));
  EXPECT_EQ("2024-03-05 10:15:00", q.getStringField("CreateDate"));
  q.finalize();

  CCustomerBLL::SaleBillLine l;
  l.saleCode = "P1";
  l.saleCount = 1.123456789;
  l.saleAmount = 60;
  l.prodSnoFlag = 1024;
  const int64_t lineId = CCustomerBLL::InsertSaleBillLine(id, h, l);
  auto line = db_->ExecQuery("select * from T_SaleList where ID=?", {lineId});
  ASSERT_FALSE(line.eof());
  EXPECT_EQ(id, line.getInt64Field("SaleID"));
  EXPECT_EQ("XSD1", line.getStringField("SaleBillCode"));
  EXPECT_EQ("张三", line.getStringField("CompanyName"));
  // Line quantities keep eight decimals, so 1.123456789 rounds to 1.12345679.
  EXPECT_DOUBLE_EQ(1.12345679, line.getFloatField("SaleCount"));
  EXPECT_EQ(1024, line.getIntField("ProdSNOFlag"));
  EXPECT_EQ(0, line.getIntField("IsSystem"));
}

TEST_F(SaleBillWriterTest, FailedInsertThrows) {
  db_->FailStatementAfter(2);  // the user look-up runs, the insert fails
  // The exception passes through InsertSaleBillHeader uncaught, so a failed insert returns no row
  // ID.
  EXPECT_THROW(CCustomerBLL::InsertSaleBillHeader({}), SQLite::Exception);
}

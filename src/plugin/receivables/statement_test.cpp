/*
 * Tests the customer receivable statement and the deposit receipt list against a small ledger.
 * SetUp gives customer C1 a sale bill, a returned-goods bill, a bill paid at the sale, a service
 * card and a service record, plus one bill of C2 that the C1 filter must leave out. Pay books a
 * receipt of owed bills in a committed transaction, and Rows reduces the statement to
 * type-plus-code strings so whole orderings compare at once.
 */
#include "receivables/statement.h"

#include <gtest/gtest.h>

#include "receivables/receive.h"
#include "testing/receivable_rows.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"

using namespace recv_test;

class StatementTest : public VekTestHome {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    SetRuntime("_CURUSERNAME", "admin");
    AddCustomer(*db_, "C1", "张三", 0, 0);
    AddCustomer(*db_, "C2", "李四", 0, 0);
    sale_ = AddSaleBill(*db_, "XSD001", "C1", "张三", 100);
    AddSaleBill(*db_, "XSD002", "C1", "张三", -30);     // returned goods
    AddSaleBill(*db_, "XSD003", "C1", "张三", 40, 40);  // paid at the sale
    AddServiceCard(*db_, "FWKK001", "C1", 90);
    AddServiceRecord(*db_, "FWJL001", "C1", 20);
    AddSaleBill(*db_, "XSD009", "C2", "李四", 10);
    // 180 is what the rows owe: 100 - 30 + 40 on bills, less the 40 paid at the sale, plus the
    // card's 90 and the record's 20.
    db_->ExecDML("update T_Customer set CurAmount=180 where CustCode='C1'");
  }

  // The receipt is always for C1 on one fixed date. The amount travels as two-decimal text. A
  // failed ASSERT returns from Pay only, before the commit.
  void Pay(const std::string& fileKey, double amount) {
    Json::Value items(Json::arrayValue);
    Json::Value item(Json::objectValue);
    item["SrcBillFileKey"] = fileKey;
    item["GetAmount"] = CUtil::GetFormatString(amount, 2);
    items.append(item);
    std::string code, msg;
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::ReceiveOwedBills("张三", "", items, 0, "2024-03-05", "", code, msg));
    tx.Commit();
  }

  // "<type><code>" per row, e.g. "欠XSD001".
  std::vector<std::string> Rows(bool openOnly) {
    Json::Value rows;
    EXPECT_TRUE(CCustomerBLL::GetReceivableStatement(" And CompanyCode=?", {"C1"}, openOnly, rows));
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["BillType"].asString() + r["BillCode"].asString());
    return out;
  }

  // SaleID of XSD001, checked as a statement BillID and reused to make other documents share that
  // ID.
  int64_t sale_ = 0;
};

TEST_F(StatementTest, ReturnsFirstThenEachBillFollowedByItsPayments) {
  Pay("FK-XSD001", 30);
  Pay("FK-FWKK001", 90);
  // The returned-goods bill leads; each other document is followed directly by its receipts.
  const std::vector<std::string> expected = {"欠XSD002", "欠FWJL001", "欠FWKK001", "还FWKK001",
                                             "欠XSD001", "还XSD001",  "欠XSD003"};
  EXPECT_EQ(expected, Rows(false));

  Json::Value rows;
  ASSERT_TRUE(CCustomerBLL::GetReceivableStatement(" And CompanyCode=?", {"C1"}, false, rows));
  // Index 4 is XSD001 in the expected list: owed 100 - 30 paid = 70.
  const Json::Value& bill = rows[4];
  EXPECT_EQ(std::to_string(sale_), bill["BillID"].asString());
  EXPECT_EQ("3", bill["OweType"].asString());
  EXPECT_DOUBLE_EQ(100, std::stod(bill["BillAmount"].asString()));
  EXPECT_DOUBLE_EQ(30, std::stod(bill["RecAmount"].asString()));
  EXPECT_DOUBLE_EQ(70, std::stod(bill["OweAmount"].asString()));
  EXPECT_EQ("1", bill["OrderType"].asString());
  const Json::Value& paid = rows[5];
  EXPECT_DOUBLE_EQ(30, std::stod(paid["RecAmount"].asString()));
  EXPECT_DOUBLE_EQ(0, std::stod(paid["OweAmount"].asString()));
  EXPECT_EQ("admin", paid["UserName"].asString());
  EXPECT_FALSE(paid["RecCode"].asString().empty());
  EXPECT_EQ("0", rows[0]["OrderType"].asString());
  // Service cards and records carry prefixed IDs, "C-" with OweType 12 and "R-" with OweType 10.
  EXPECT_EQ("C-FWKK001", rows[2]["BillID"].asString());
  EXPECT_EQ("12", rows[2]["OweType"].asString());
  EXPECT_EQ("R-FWJL001", rows[1]["BillID"].asString());
  EXPECT_EQ("10", rows[1]["OweType"].asString());
}

TEST_F(StatementTest, OpenOnlyHidesPaidDocumentsWithTheirPayments) {
  // 33.33 + 66.67 = 100 clears XSD001, so open-only drops it with both receipt rows. XSD003, paid
  // at the sale, drops too.
  Pay("FK-XSD001", 33.33);
  Pay("FK-XSD001", 66.67);  // paid off in two parts
  // 50 of 90 leaves the card open, so it keeps its receipt row.
  Pay("FK-FWKK001", 50);
  const std::vector<std::string> open = {"欠XSD002", "欠FWJL001", "欠FWKK001", "还FWKK001"};
  EXPECT_EQ(open, Rows(true));
  const std::vector<std::string> full = {"欠XSD002", "欠FWJL001", "欠FWKK001", "还FWKK001",
                                         "欠XSD001", "还XSD001",  "还XSD001",  "欠XSD003"};
  EXPECT_EQ(full, Rows(false));
}

// A receipt line of a service card must not vanish because a paid-off sale bill happens to
// have the card's row ID as its SaleID.
TEST_F(StatementTest, OpenOnlyTellsDocumentsApartByKind) {
  // After both updates the card and its receipt share the sale's ID, leaving only the document
  // kind to tell them apart once XSD001 is paid off.
  db_->ExecDML("update T_CustSerCard set ID=? where CSCID='C-FWKK001'", {sale_});
  Pay("FK-FWKK001", 10);
  db_->ExecDML("update T_Receipts set BillID=? where BillCode='FWKK001'", {sale_});
  Pay("FK-XSD001", 100);
  const std::vector<std::string> open = {"欠XSD002", "欠FWJL001", "欠FWKK001", "还FWKK001"};
  EXPECT_EQ(open, Rows(true));
}

TEST_F(StatementTest, DepositReceiptsShowWhatIsLeft) {
  std::string msg;
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::ReceiveDeposit("张三", 60, 10, "", "2024-03-04", "", msg));
    ASSERT_TRUE(CCustomerBLL::ReceiveDeposit("李四", 25, 0, "", "2024-03-03", "", msg));
    tx.Commit();
  }
  Json::Value rows;
  ASSERT_TRUE(CCustomerBLL::GetDepositReceipts("", {}, rows));
  ASSERT_EQ(2u, rows.size());
  // Rows come by receipt date, so the 03-03 deposit comes before the 03-04 one.
  EXPECT_EQ("李四", rows[0]["CompanyName"].asString());  // by date
  EXPECT_EQ("张三", rows[1]["CompanyName"].asString());
  EXPECT_DOUBLE_EQ(60, std::stod(rows[1]["BalanceAmount"].asString()));
  EXPECT_DOUBLE_EQ(10, std::stod(rows[1]["FreeAmount"].asString()));
  EXPECT_EQ("17", rows[1]["BillType"].asString());
  // Nothing has drawn on the fresh deposit, so its use count is zero.
  EXPECT_EQ(0, CCustomerBLL::CountReceiptUses(CUtil::ToInt(rows[1]["ID"].asString())));
  ASSERT_TRUE(CCustomerBLL::GetDepositReceipts(" And CompanyCode=?", {"C2"}, rows));
  ASSERT_EQ(1u, rows.size());
  EXPECT_DOUBLE_EQ(25, std::stod(rows[0]["BalanceAmount"].asString()));
}

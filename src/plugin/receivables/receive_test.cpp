/*
 * Checks the receiving operations, and the ledger account and row helpers they rest on, against
 * the ReceiveTest fixture's database. In that database the clock reads 2024-03-05 10:15:00 and 张三
 * (C1) owes 390 at the start, as 250 + 140 and 320 + 70 below show. Direct calls run inside a
 * DbTransaction that is dropped without Commit. The fixture's Receive and Deposit helpers do leave
 * change files, so their calls reach a commit. Refusal and fault tests compare a dump of the whole
 * database to prove a failing call leaves nothing behind, and fault sweeps re-fix the clock before
 * each replay so codes and dates repeat.
 */
#include "receivables/receive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ledger/accounts.h"
#include "ledger/receipt_save.h"
#include "receivables/receive_test_fixture.h"
#include "receivables/statement.h"

using namespace recv_test;
namespace fs = std::filesystem;

// ---- Account choice ----

TEST_F(ReceiveTest, DefaultAccountIsTheMarkedOneElseTheFirst) {
  int64_t id = 0;
  std::string name;
  ASSERT_TRUE(CCustomerBLL::GetDefaultAccount(id, name));
  EXPECT_EQ(1, id);
  EXPECT_EQ("现金", name);
  // With no account marked IsDefault, ID 1 is still returned as the first account.
  db_->ExecDML("update T_Account set IsDefault=0");
  ASSERT_TRUE(CCustomerBLL::GetDefaultAccount(id, name));
  EXPECT_EQ(1, id);
  // An empty account table makes both the default lookup and the receipt-account lookup for ""
  // fail rather than return a blank account.
  db_->ExecDML("delete from T_Account");
  EXPECT_FALSE(CCustomerBLL::GetDefaultAccount(id, name));
  EXPECT_FALSE(CCustomerBLL::GetReceiptAccount("", id, name));
}

TEST_F(ReceiveTest, CustomerAccountFollowsItsCurrency) {
  // A customer whose CurID is usd gets the account of that currency, while 张三 keeps 现金; an unknown
  // account name yields ID 0 instead of failing.
  db_->ExecDML("insert into T_Account(AccID,AccName,CurID,Status) values(3,'美元户','usd',0)");
  db_->ExecDML("update T_Customer set CurID='usd' where CustCode='C2'");
  EXPECT_EQ("美元户", CCustomerBLL::GetCustAccount("李四"));
  EXPECT_EQ("现金", CCustomerBLL::GetCustAccount("张三"));
  EXPECT_EQ(2, CCustomerBLL::GetAccountID("银行"));
  EXPECT_EQ(0, CCustomerBLL::GetAccountID("没有"));
}

TEST_F(ReceiveTest, SelectableAccountsLeaveOutCashPosAndInactive) {
  // Only 银行 survives: the cash account 现金, the POS account and the account with Status 1 are all
  // left out.
  db_->ExecDML("insert into T_Account(AccID,AccName,IsPOS,Status) values(3,'POS',1,0)");
  db_->ExecDML("insert into T_Account(AccID,AccName,Status) values(4,'停用',1)");
  Json::Value rows;
  ASSERT_TRUE(CCustomerBLL::GetSelectableAccounts(rows));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("银行", rows[0]["AccName"].asString());
}

TEST_F(ReceiveTest, AccountListCountsUsesAndBindsTheFilterTwice) {
  // Two receipts on 银行 make its GroupID 2 while unused 现金 shows 0. Each filter below has one
  // placeholder and one value, which the query must bind wherever it uses the filter, as the
  // test's name says.
  ASSERT_TRUE(Receive(Items({Item("FK-XSD001", 10)}), 0, "银行"));
  ASSERT_TRUE(Receive(Items({Item("FK-XSD002", 10)}), 0, "银行"));
  Json::Value rows;
  ASSERT_TRUE(CCustomerBLL::GetAccounts("", {}, rows));
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("现金", rows[0]["AccName"].asString());
  EXPECT_EQ("0", rows[0]["GroupID"].asString());
  EXPECT_EQ("2", rows[1]["GroupID"].asString());
  ASSERT_TRUE(CCustomerBLL::GetAccounts(" and AccName like ?", {"%银%"}, rows));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("银行", rows[0]["AccName"].asString());
  ASSERT_TRUE(CCustomerBLL::GetAccounts(" and AccName like ?", {"%现%"}, rows));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("现金", rows[0]["AccName"].asString());
}

TEST_F(ReceiveTest, SaleBillAccountsAreThoseThatTookMoneyAtTheSale) {
  CCustomerBLL::ReceiptLineRow line;
  line.billId = sale1_;
  line.billCode = "XSD001";
  line.billType = 1;
  // Only the line with AmountType 1 counts as money taken at the sale, so 银行 appears once with 20,
  // not 40.
  line.amountType = 1;
  line.recAmount = 20;
  line.accountId = 2;
  line.accountName = "银行";
  ASSERT_GT(CCustomerBLL::SaveReceiptLine(line), 0);
  line.amountType = 2;  // not money taken at the sale
  ASSERT_GT(CCustomerBLL::SaveReceiptLine(line), 0);
  Json::Value rows;
  ASSERT_TRUE(CCustomerBLL::GetSaleBillAccounts(sale1_, rows));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("银行", rows[0]["AccName"].asString());
  EXPECT_DOUBLE_EQ(20, std::stod(rows[0]["RecAmount"].asString()));
}

// ---- Row writers ----

TEST_F(ReceiveTest, LineTakesTheKeyOfTheDocumentItsTypeNames) {
  // Types 3, 19 and 1 take the sale bill's FileKey, 10 and 9 the service record's, 12 and 11 the
  // service card's; type 6, type 17 or an unknown bill code keep the key given on the row.
  struct {
    int type;
    const char* billCode;
    const char* key;
  } cases[] = {{3, "XSD001", "FK-XSD001"},   {19, "XSD002", "FK-XSD002"},
               {1, "XSD001", "FK-XSD001"},   {10, "FWJL001", "R-FWJL001"},
               {9, "FWJL001", "R-FWJL001"},  {12, "FWKK001", "C-FWKK001"},
               {11, "FWKK001", "C-FWKK001"}, {6, "XSD001", "given"},
               {3, "NOSUCH", "given"},       {17, "", "given"}};
  for (const auto& c : cases) {
    CCustomerBLL::ReceiptLineRow line;
    line.billType = c.type;
    line.billCode = c.billCode;
    line.srcBillFileKey = "given";
    const int64_t id = CCustomerBLL::SaveReceiptLine(line);
    ASSERT_GT(id, 0);
    EXPECT_EQ(c.key, Str("select SrcBillFileKey from T_Receipts where ID=?", {id}))
        << c.type << " " << c.billCode;
  }
}

TEST_F(ReceiveTest, HeaderCarriesUserClientAndTimedDate) {
  // With _ISCLIENT "1" the header gets IsClient 1 and this machine's ClientNo M01, and user admin
  // resolves to UserID 1.
  SetRuntime("_ISCLIENT", "1");
  CCustomerBLL::ReceiptMainRow head;
  head.recCode = "SKD1";
  head.userName = "admin";
  head.recDate = "2024-03-01";
  head.recAmount = 12.345;
  head.oweAmount = 1.2345678;
  const int64_t id = CCustomerBLL::SaveReceiptMain(head);
  ASSERT_GT(id, 0);
  auto q = db_->ExecQuery("select * from T_ReceiptsMain where ID=?", {id});
  EXPECT_EQ(1, q.getIntField("UserID"));
  EXPECT_EQ(1, q.getIntField("IsClient"));
  EXPECT_EQ("M01", q.getStringField("ClientNo"));
  // A bare date takes the clock's time; RecAmount is kept to 2 places (12.345 becomes 12.35) and
  // OweAmount to 6 (1.2345678 becomes 1.234568).
  EXPECT_EQ("2024-03-01 10:15:00", q.getStringField("RecDate"));
  EXPECT_DOUBLE_EQ(12.35, q.getFloatField("RecAmount"));
  EXPECT_DOUBLE_EQ(1.234568, q.getFloatField("OweAmount"));
  EXPECT_FALSE(q.getStringField("FileKey").empty());
  // An unknown user does not fail the save; UserID is simply 0.
  head.userName = "nobody";
  const int64_t other = CCustomerBLL::SaveReceiptMain(head);
  EXPECT_EQ(0, Num("select UserID from T_ReceiptsMain where ID=?", {other}));

  // A given time is joined to the date, a full datetime is kept as it is, and an empty date takes
  // the fixed clock.
  EXPECT_EQ("2024-03-01 08:00:00", CCustomerBLL::ReceiptDateTime("2024-03-01", "08:00:00"));
  EXPECT_EQ("2024-03-01 09:30:00", CCustomerBLL::ReceiptDateTime("2024-03-01 09:30:00"));
  EXPECT_EQ("2024-03-05 10:15:00", CCustomerBLL::ReceiptDateTime(""));
}

// ---- Receiving owed bills ----

TEST_F(ReceiveTest, PaysSaleBillCardAndRecordInOneReceipt) {
  // One receipt of 140 pays three kinds of document, each keeping received + owed = amount: XSD001
  // receives 30 and still owes 50, so its amount is 80, and the card owes 150 after 50, so its
  // amount is 200. 张三 then owes 390 - 140 = 250.
  ASSERT_TRUE(
      Receive(Items({Item("FK-XSD001", 30), Item("FK-FWKK001", 50), Item("FK-FWJL001", 60)})));
  EXPECT_EQ("SKD20240305001", lastCode_);
  EXPECT_DOUBLE_EQ(30, Num("select RecBillGetAmount from T_Sale where SaleID=?", {sale1_}));
  EXPECT_DOUBLE_EQ(50, Num("select OweAmount from T_Sale where SaleID=?", {sale1_}));
  EXPECT_DOUBLE_EQ(50, Num("select LastPayAmount from T_CustSerCard where CSCID='C-FWKK001'"));
  EXPECT_DOUBLE_EQ(150, Num("select OweAmount from T_CustSerCard where CSCID='C-FWKK001'"));
  EXPECT_DOUBLE_EQ(0, Num("select OweAmount from T_CSRecords where CSRecordID='R-FWJL001'"));
  EXPECT_DOUBLE_EQ(250, Cust("CurAmount"));

  auto head = db_->ExecQuery("select * from T_ReceiptsMain where RecCode=?", {lastCode_});
  // The header has line type 3 and no BillCode, and its generated remark is the date, 收款 and the
  // total at two places.
  EXPECT_EQ(3, head.getIntField("BillType"));
  EXPECT_DOUBLE_EQ(140, head.getFloatField("RecAmount"));
  EXPECT_EQ("2024-03-05收款140.00", head.getStringField("Remark"));
  EXPECT_EQ("", head.getStringField("BillCode"));
  const int64_t mainId = head.getInt64Field("ID");
  head.finalize();

  struct {
    const char* billCode;
    int type;
    const char* key;
    double amount;
  } lines[] = {{"XSD001", 3, "FK-XSD001", 30},
               {"FWKK001", 12, "C-FWKK001", 50},
               {"FWJL001", 10, "R-FWJL001", 60}};
  // There is one line per document in the order given, each with its own type (3, 12, 10),
  // AmountType 2 and a remark naming the receipt's account.
  auto q = db_->ExecQuery("select * from T_Receipts where MainBillID=? order by ID", {mainId});
  for (const auto& l : lines) {
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(l.billCode, q.getStringField("BillCode"));
    EXPECT_EQ(l.type, q.getIntField("BillType"));
    EXPECT_EQ(2, q.getIntField("AmountType"));
    EXPECT_EQ(l.key, q.getStringField("SrcBillFileKey"));
    EXPECT_DOUBLE_EQ(l.amount, q.getFloatField("RecAmount"));
    EXPECT_EQ("销售收入", q.getStringField("ProjectName"));
    EXPECT_EQ("2024-03-05[现金]账户收款" + CUtil::GetFormatString(l.amount, 2),
              q.getStringField("Remark"));
    q.nextRow();
  }
  EXPECT_TRUE(q.eof());
  q.finalize();

  // Only the sale bill gets the per-account summary, while one log entry lists all three bill
  // codes with the total.
  EXPECT_EQ("现金:30.00 ", Text17("XSD001"));
  EXPECT_EQ(1, Num("select count(*) from T_Log where OperateType='收款' And OperateRemark=?",
                   {"销售单据号：XSD001,FWKK001,FWJL001，客户：张三，收款单号:SKD20240305001，"
                    "金额140.00"}));
  // The counter moved on: the next receipt gets the next number.
  ASSERT_TRUE(Receive(Items({Item("FK-XSD002", 5)})));
  // The second receipt pays XSD002 only, so XSD001's summary stays as it was.
  EXPECT_EQ("SKD20240305002", lastCode_);
  EXPECT_EQ("现金:30.00 ", Text17("XSD001"));
}

TEST_F(ReceiveTest, ItemsNamedByKeyAndTypeAndTheirOwnAccount) {
  Json::Value sale(Json::objectValue), card(Json::objectValue);
  // The sale is named by SaleID with no BillType, which falls back to 3; the card is named by
  // CSCID with type 12.
  sale["BillID"] = std::to_string(sale2_);
  sale["GetAmount"] = 10;  // a number is accepted too
  sale["AccountName"] = "银行";
  card["BillID"] = "C-FWKK001";
  card["BillType"] = "12";
  card["GetAmount"] = "15";
  card["Remark"] = "卡款";
  ASSERT_TRUE(Receive(Items({sale, card})));
  // XSD002 owed 50 and the card 200, so paying 10 and 15 leaves 40 and 185. The sale line uses its
  // own 银行, while the card line falls back to the receipt's 现金 and keeps its own remark.
  EXPECT_DOUBLE_EQ(40, Num("select OweAmount from T_Sale where SaleID=?", {sale2_}));
  EXPECT_DOUBLE_EQ(185, Num("select OweAmount from T_CustSerCard where CSCID='C-FWKK001'"));
  EXPECT_EQ("银行", Str("select AccountName from T_Receipts where BillCode='XSD002'"));
  EXPECT_EQ("现金", Str("select AccountName from T_Receipts where BillCode='FWKK001'"));
  EXPECT_EQ("卡款", Str("select Remark from T_Receipts where BillCode='FWKK001'"));
  EXPECT_EQ("银行:10.00 ", Text17("XSD002"));
}

TEST_F(ReceiveTest, BalancePaysSaleBillsAndDrawsOnDepositsOldestFirst) {
  ASSERT_TRUE(Deposit("张三", 50));
  ASSERT_TRUE(Deposit("张三", 40));
  ASSERT_DOUBLE_EQ(90, Cust("BalanceAmount"));
  // 30 + 40 applied, 60 of it from the balance: 30 on the first bill, 30 on the second.
  ASSERT_TRUE(Receive(Items({Item("FK-XSD001", 30), Item("FK-XSD002", 40)}), 60));
  // Deposits of 50 + 40 = 90 less the 60 used leave 30; the amount owed falls by 70 to 320, and
  // the bills owe 80 - 30 = 50 and 50 - 40 = 10.
  EXPECT_DOUBLE_EQ(30, Cust("BalanceAmount"));
  EXPECT_DOUBLE_EQ(320, Cust("CurAmount"));
  EXPECT_DOUBLE_EQ(50, Num("select OweAmount from T_Sale where SaleID=?", {sale1_}));
  EXPECT_DOUBLE_EQ(10, Num("select OweAmount from T_Sale where SaleID=?", {sale2_}));

  const int64_t mainId = Num("select ID from T_ReceiptsMain where RecCode=?", {lastCode_});
  auto q = db_->ExecQuery(
      "select BillCode,BillType,RecAmount,BalanceAmount from T_Receipts where MainBillID=? "
      "order by ID",
      {mainId});
  struct {
    const char* code;
    int type;
    double rec, bal;
  } expected[] = {{"XSD001", 19, 30, 60}, {"XSD002", 3, 10, 0}, {"XSD002", 19, 30, 0}};
  for (const auto& e : expected) {
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(e.code, q.getStringField(0));
    EXPECT_EQ(e.type, q.getIntField(1));
    EXPECT_DOUBLE_EQ(e.rec, q.getFloatField(2));
    EXPECT_DOUBLE_EQ(e.bal, q.getFloatField(3));
    q.nextRow();
  }
  EXPECT_TRUE(q.eof());
  q.finalize();

  Json::Value deposits;
  ASSERT_TRUE(CCustomerBLL::GetDepositReceipts(" And CompanyCode=?", {"C1"}, deposits));
  // Deposits are drawn oldest first: the 50 deposit is used up (0 left) and the 40 deposit gives
  // 10 (30 left), and each counts exactly one use.
  ASSERT_EQ(2u, deposits.size());
  EXPECT_DOUBLE_EQ(0, std::stod(deposits[0]["BalanceAmount"].asString()));
  EXPECT_DOUBLE_EQ(30, std::stod(deposits[1]["BalanceAmount"].asString()));
  EXPECT_EQ(1, CCustomerBLL::CountReceiptUses(CUtil::ToInt(deposits[0]["ID"].asString())));
  EXPECT_EQ(1, CCustomerBLL::CountReceiptUses(CUtil::ToInt(deposits[1]["ID"].asString())));
}

TEST_F(ReceiveTest, RefusalsWriteNothing) {
  ASSERT_TRUE(Deposit("张三", 20));
  Json::Value notObject(Json::arrayValue);
  notObject.append("x");
  // A balance of 25 against 20 prepaid names the 20.00 in the message. Balance on a card, a
  // negative balance, another customer's bill, unknown names and malformed input all get the
  // generic message.
  struct {
    const char* what;
    std::string cust;
    Json::Value items;
    double balance;
    std::string account;
    const char* msg;
  } cases[] = {
      {"zero", "张三", Items({Item("FK-XSD001", 0)}), 0, "", "收款金额不能为零！"},
      {"empty list", "张三", Items({}), 0, "", "收款金额不能为零！"},
      {"balance over prepaid", "张三", Items({Item("FK-XSD001", 30)}), 25, "",
       "本次使用的余额超出了客户现有余额20.00元！"},
      {"balance on a card", "张三", Items({Item("FK-FWKK001", 30)}), 10, "", "客户收款失败！"},
      {"negative balance", "张三", Items({Item("FK-XSD001", 30)}), -5, "", "客户收款失败！"},
      {"other customer's bill", "张三", Items({Item("FK-XSD003", 30)}), 0, "", "客户收款失败！"},
      {"unknown document", "张三", Items({Item("FK-NONE", 30)}), 0, "", "客户收款失败！"},
      {"unknown customer", "王五", Items({Item("FK-XSD001", 30)}), 0, "", "客户收款失败！"},
      {"unknown account", "张三", Items({Item("FK-XSD001", 30)}), 0, "没有", "客户收款失败！"},
      {"not an array", "张三", Item("FK-XSD001", 30), 0, "", "客户收款失败！"},
      {"item not an object", "张三", notObject, 0, "", "客户收款失败！"},
  };
  // The dump is compared while each case's transaction is still open, so every refusal must return
  // before writing anything, and the stale code must be cleared to "".
  const std::string before = DumpDatabase(*db_);
  for (const auto& c : cases) {
    std::string code = "stale", msg;
    DbTransaction tx(*db_);
    EXPECT_FALSE(CCustomerBLL::ReceiveOwedBills(c.cust, c.account, c.items, c.balance, "2024-03-05",
                                                "", code, msg))
        << c.what;
    EXPECT_EQ(c.msg, msg) << c.what;
    EXPECT_EQ("", code) << c.what;
    EXPECT_EQ(before, DumpDatabase(*db_)) << c.what;
  }
}

TEST_F(ReceiveTest, ChangeFilesFollowTheCommitOnly) {
  SetRuntime("ISMYSQLSERVER", "1");
  // Only change files whose names contain ZRECBILL are counted, in CSDataUp under the fixture's
  // home directory.
  const fs::path dir = fs::path(home_) / "CSDataUp";
  auto files = [&] {
    int n = 0;
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().find("ZRECBILL") != std::string::npos;
    return n;
  };
  {
    std::string code, msg;
    // A receipt left uncommitted leaves no file; the committed receipt and deposit leave one each,
    // and none follows once _CLIENT_UPDATE is "1".
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::ReceiveOwedBills("张三", "", Items({Item("FK-XSD001", 5)}), 0,
                                               "2024-03-05", "", code, msg));
  }
  EXPECT_EQ(0, files());
  ASSERT_TRUE(Receive(Items({Item("FK-XSD001", 5)})));
  EXPECT_EQ(1, files());
  ASSERT_TRUE(Deposit("张三", 5));
  EXPECT_EQ(2, files());
  SetRuntime("_CLIENT_UPDATE", "1");
  ASSERT_TRUE(Receive(Items({Item("FK-XSD001", 5)})));
  EXPECT_EQ(2, files());
}

TEST_F(ReceiveTest, FaultAnywhereInReceiveOwedBillsLeavesDatabase) {
  ASSERT_TRUE(Deposit("张三", 30));
  ASSERT_TRUE(Deposit("张三", 30));
  // The 45 from the balance pays 40 of XSD001 and 5 of XSD002, so it draws all of the first
  // deposit of 30 and 15 of the second; with four documents this must reach more than 20 fault
  // positions.
  const Json::Value items = Items({Item("FK-XSD001", 40), Item("FK-FWKK001", 20),
                                   Item("FK-FWJL001", 10), Item("FK-XSD002", 10)});
  const int positions =
      SweepFaults(*db_, {.action =
                             [&] {
                               std::string code, msg;
                               return CCustomerBLL::ReceiveOwedBills("张三", "", items, 45,
                                                                     "2024-03-05", "", code, msg);
                             },
                         .ownsTransaction = false,
                         .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); }});
  EXPECT_GT(positions, 20);
}

// ---- Deposits ----

TEST_F(ReceiveTest, DepositCreditsTheBalanceWithItsGiftRecorded) {
  // The gift is part of the 120, not added to it: the balance rises by 120 and FreeAmount records
  // 20. The deposit takes its code from the same SKD counter as receipts.
  ASSERT_TRUE(Deposit("张三", 120, 20));
  EXPECT_DOUBLE_EQ(120, Cust("BalanceAmount"));
  auto head = db_->ExecQuery("select * from T_ReceiptsMain where BillType=17");
  ASSERT_FALSE(head.eof());
  EXPECT_EQ("SKD20240305001", head.getStringField("RecCode"));
  EXPECT_DOUBLE_EQ(120, head.getFloatField("RecAmount"));
  EXPECT_DOUBLE_EQ(20, head.getFloatField("FreeAmount"));
  const int64_t mainId = head.getInt64Field("ID");
  head.finalize();
  auto line = db_->ExecQuery("select * from T_Receipts where MainBillID=?", {mainId});
  EXPECT_EQ(17, line.getIntField("BillType"));
  EXPECT_EQ(2, line.getIntField("AmountType"));
  EXPECT_EQ(3, line.getIntField("ProjectID"));
  EXPECT_EQ("收订金/欠款", line.getStringField("ProjectName"));
  EXPECT_DOUBLE_EQ(120, line.getFloatField("BalanceAmount"));
  EXPECT_EQ("2024-03-05 增加余额120.00,赠送20.00", line.getStringField("Remark"));
  line.finalize();
  EXPECT_EQ(1,
            Num("select count(*) from T_Log where OperateType='收定金' And ModelName='客户列表'"));

  std::string msg;
  // 0, a negative amount and 0.004 (under one cent) are all refused with 失败, and so is the unknown
  // customer below.
  for (double bad : {0.0, -10.0, 0.004}) {
    DbTransaction tx(*db_);
    EXPECT_FALSE(CCustomerBLL::ReceiveDeposit("张三", bad, 0, "", "2024-03-05", "", msg));
    EXPECT_EQ("失败", msg);
  }
  DbTransaction tx(*db_);
  EXPECT_FALSE(CCustomerBLL::ReceiveDeposit("王五", 10, 0, "", "2024-03-05", "", msg));
}

TEST_F(ReceiveTest, FaultAnywhereInReceiveDepositLeavesDatabase) {
  SweepFaults(*db_, {.action =
                         [] {
                           std::string msg;
                           return CCustomerBLL::ReceiveDeposit("张三", 80, 5, "银行", "2024-03-05",
                                                               "备注", msg);
                         },
                     .ownsTransaction = false,
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); }});
}

// ---- Opening amounts ----

TEST_F(ReceiveTest, OpeningOwedIsBookedAsSystemSaleBill) {
  std::string msg;
  {
    DbTransaction tx(*db_);
    // 李四's opening owed of 100 is booked as a system sale bill owing 100, with one system line.
    ASSERT_TRUE(CCustomerBLL::ModifyOpening("李四", CCustomerBLL::OpeningKind::kOwed, 100, msg));
    tx.Commit();
  }
  EXPECT_DOUBLE_EQ(100, Cust("InitAmount", "C2"));
  auto bill = db_->ExecQuery("select * from T_Sale where CompanyCode='C2' And IsSystem=1");
  ASSERT_FALSE(bill.eof());
  EXPECT_EQ("QCXSD20240305001", bill.getStringField("BillCode"));
  EXPECT_DOUBLE_EQ(100, bill.getFloatField("OweAmount"));
  EXPECT_EQ("修改客户期初欠款系统自动生成", bill.getStringField("Remark"));
  const int64_t saleId = bill.getInt64Field("SaleID");
  bill.finalize();
  EXPECT_EQ(1, Num("select count(*) from T_SaleList where SaleID=? And IsSystem=1", {saleId}));

  // A second change books only the difference, so the system bills add up to the value.
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::ModifyOpening("李四", CCustomerBLL::OpeningKind::kOwed, 60, msg));
    tx.Commit();
  }
  // Going from 100 to 60 books -40 on a second bill, QCXSD20240305002, so the two sum to 60; each
  // change writes one log entry.
  EXPECT_DOUBLE_EQ(60, Num("select sum(OweAmount) from T_Sale where CompanyCode='C2' And "
                           "IsSystem=1"));
  EXPECT_EQ("QCXSD20240305002",
            Str("select max(BillCode) from T_Sale where CompanyCode='C2' And IsSystem=1"));
  EXPECT_EQ(2, Num("select count(*) from T_Log where OperateType='期初欠款修改'"));

  // The statement lists the opening bills first.
  Json::Value rows;
  // 李四's statement lists both opening bills before the ordinary XSD003.
  ASSERT_TRUE(CCustomerBLL::GetReceivableStatement(" And CompanyCode=?", {"C2"}, false, rows));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ("1", rows[0]["IsSystem"].asString());
  EXPECT_EQ("1", rows[1]["IsSystem"].asString());
  EXPECT_EQ("XSD003", rows[2]["BillCode"].asString());
}

TEST_F(ReceiveTest, OpeningPrepaidIsAnOpeningDeposit) {
  std::string msg;
  {
    DbTransaction tx(*db_);
    // An opening prepaid of 70 sets InitBalAmount but leaves BalanceAmount at 0, and the opening
    // deposit QCSKD20240305001 holds the 70.
    ASSERT_TRUE(CCustomerBLL::ModifyOpening("张三", CCustomerBLL::OpeningKind::kPrepaid, 70, msg));
    tx.Commit();
  }
  EXPECT_DOUBLE_EQ(70, Cust("InitBalAmount"));
  EXPECT_DOUBLE_EQ(0, Cust("BalanceAmount"));
  EXPECT_EQ("QCSKD20240305001", Str("select RecCode from T_ReceiptsMain where BillType=17"));
  // It can pay bills like any deposit...
  ASSERT_TRUE(Receive(Items({Item("FK-XSD001", 30)}), 30));
  // The balance check lets 30 through although BalanceAmount is 0; BalanceAmount goes to -30 and
  // the opening deposit keeps 70 - 30 = 40.
  EXPECT_DOUBLE_EQ(-30, Cust("BalanceAmount"));
  Json::Value deposits;
  ASSERT_TRUE(CCustomerBLL::GetDepositReceipts(" And CompanyCode=?", {"C1"}, deposits));
  ASSERT_EQ(1u, deposits.size());
  EXPECT_DOUBLE_EQ(40, std::stod(deposits[0]["BalanceAmount"].asString()));
}

TEST_F(ReceiveTest, FaultAnywhereInModifyOpeningLeavesDatabase) {
  // Both kinds are swept with the same target value of 55 for 张三.
  for (auto kind : {CCustomerBLL::OpeningKind::kOwed, CCustomerBLL::OpeningKind::kPrepaid}) {
    SweepFaults(*db_, {.action =
                           [&] {
                             std::string msg;
                             return CCustomerBLL::ModifyOpening("张三", kind, 55, msg);
                           },
                       .ownsTransaction = false,
                       .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); }});
  }
}

TEST_F(ReceiveTest, OpeningRefusedOnBranchMachine) {
  SetRuntime("_ISCLIENT", "1");
  std::string msg;
  // On a branch machine the refusal comes before any write, even without a transaction; otherwise
  // an unknown customer gives 保存失败！.
  const std::string before = DumpDatabase(*db_);
  EXPECT_FALSE(CCustomerBLL::ModifyOpening("张三", CCustomerBLL::OpeningKind::kOwed, 10, msg));
  EXPECT_EQ("分机不允许修改期初数据！", msg);
  EXPECT_EQ(before, DumpDatabase(*db_));
  SetRuntime("_ISCLIENT", "0");
  EXPECT_FALSE(CCustomerBLL::ModifyOpening("王五", CCustomerBLL::OpeningKind::kOwed, 10, msg));
  EXPECT_EQ("保存失败！", msg);
}

// Receipts undone: receipt deletion against what ReceiveOwedBills and ReceiveDeposit wrote,
// and the amounts every document and customer keeps under a random sequence of receipts,
// deposits and deletions.
#include <gtest/gtest.h>

#include <random>

#include "ledger/receipt_delete.h"
#include "receivables/receive_test_fixture.h"
#include "receivables/statement.h"

using namespace recv_test;

// Two bills paid, 60 of it from the balance drawn on two deposits: deleting the receipt
// gives back both bills, the customer's owed amount and balance, and both deposits.
TEST_F(ReceiveTest, DeletingReceiptRestoresBillsBalanceAndDeposits) {
  // Two deposits, of 50 and 40, give a balance of 90 before the receipt draws on it.
  ASSERT_TRUE(Deposit("张三", 50));
  ASSERT_TRUE(Deposit("张三", 40));
  // Pays 30 and 40 on two bills, 70 in all, taking 60 of it from the balance.
  ASSERT_TRUE(Receive(Items({Item("FK-XSD001", 30), Item("FK-XSD002", 40)}), 60));
  const int64_t mainId = Num("select ID from T_ReceiptsMain where RecCode=?", {lastCode_});
  Json::Value deposits;
  ASSERT_TRUE(CCustomerBLL::GetDepositReceipts(" And CompanyCode=?", {"C1"}, deposits));
  ASSERT_EQ(2u, deposits.size());
  // The first listed deposit shows one use, by this receipt.
  EXPECT_EQ(1, CCustomerBLL::CountReceiptUses(CUtil::ToInt(deposits[0]["ID"].asString())));
  // Deleting the receipt gives everything back, the deposits included.
  {
    // The test opens the transaction and commits it only after DeleteReceipt succeeds.
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(
        Num("select min(ID) from T_Receipts where MainBillID=?", {mainId})));
    tx.Commit();
  }
  // The figures are back to those before the receipt: balance 50+40=90, owed 390, and the first
  // bill owing 80 again.
  EXPECT_DOUBLE_EQ(90, Cust("BalanceAmount"));
  EXPECT_DOUBLE_EQ(390, Cust("CurAmount"));
  EXPECT_DOUBLE_EQ(80, Num("select OweAmount from T_Sale where SaleID=?", {sale1_}));
  ASSERT_TRUE(CCustomerBLL::GetDepositReceipts(" And CompanyCode=?", {"C1"}, deposits));
  // The first deposit has its full 50 again and no remaining uses.
  EXPECT_DOUBLE_EQ(50, std::stod(deposits[0]["BalanceAmount"].asString()));
  EXPECT_EQ(0, CCustomerBLL::CountReceiptUses(CUtil::ToInt(deposits[0]["ID"].asString())));
}

TEST_F(ReceiveTest, DeletingOpeningDepositLowersInitBalAmount) {
  std::string msg;
  {
    DbTransaction tx(*db_);
    // Sets an opening prepaid amount of 70, which GetDepositReceipts then lists as the customer's
    // only deposit.
    ASSERT_TRUE(CCustomerBLL::ModifyOpening("张三", CCustomerBLL::OpeningKind::kPrepaid, 70, msg));
    tx.Commit();
  }
  // Paying 30 with 30 taken from the balance draws on that opening deposit, giving it one use.
  ASSERT_TRUE(Receive(Items({Item("FK-XSD001", 30)}), 30));
  Json::Value deposits;
  ASSERT_TRUE(CCustomerBLL::GetDepositReceipts(" And CompanyCode=?", {"C1"}, deposits));
  ASSERT_EQ(1u, deposits.size());
  EXPECT_EQ(1, CCustomerBLL::CountReceiptUses(CUtil::ToInt(deposits[0]["ID"].asString())));
  // ... and deleting the unused opening deposit lowers InitBalAmount.
  {
    DbTransaction tx(*db_);
    // The receipt is deleted first in the same transaction, so the opening deposit is no longer
    // used when it is deleted.
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(
        Num("select min(ID) from T_Receipts where MainBillID=?",
            {Num("select ID from T_ReceiptsMain where RecCode=?", {lastCode_})})));
    ASSERT_TRUE(CCustomerBLL::DeleteReceipt(CUtil::ToInt(deposits[0]["ID"].asString())));
    tx.Commit();
  }
  // With its only deposit gone, the customer's opening prepaid amount and balance both end at 0.
  EXPECT_DOUBLE_EQ(0, Cust("InitBalAmount"));
  EXPECT_DOUBLE_EQ(0, Cust("BalanceAmount"));
}

TEST_F(ReceiveTest, FaultAnywhereInDeleteReceiptLeavesDatabase) {
  ASSERT_TRUE(Deposit("张三", 50));
  ASSERT_TRUE(Receive(Items({Item("FK-XSD001", 30), Item("FK-FWKK001", 20)}), 25));
  const int64_t line = Num("select min(ID) from T_Receipts where RecCode=?", {lastCode_});
  // ownsTransaction is false, matching the other tests, where the caller rather than DeleteReceipt
  // opens and commits the transaction.
  SweepFaults(*db_, {.action = [&] { return CCustomerBLL::DeleteReceipt(line); },
                     .ownsTransaction = false});
}

TEST_F(ReceiveTest, RandomReceiptsDepositsAndDeletionsKeepEveryAmount) {
  // Doc models one owed document. fileKey is the item key ReceiveOwedBills takes; amountExpr and
  // receivedExpr are SQL for its total and its received part; cust indexes custs; owe is the
  // expected OweAmount.
  struct Doc {
    std::string fileKey, table, amountExpr, receivedExpr, keyCol, key;
    int cust;
    double owe;
  };
  // The expected CurAmount (cur) and BalanceAmount (bal) of each customer.
  struct Customer {
    std::string name, code;
    double cur, bal;
  };
  // Starting figures: 张三 owes 390 over its four documents (80+50+200+60), and 李四 owes 70 on
  // XSD003.
  std::vector<Customer> custs = {{"张三", "C1", 390, 0}, {"李四", "C2", 70, 0}};
  AddCustomer(*db_, "C3", "王五", 0, 0);
  custs.push_back({"王五", "C3", 0, 0});
  std::vector<Doc> docs = {{"FK-XSD001", "T_Sale", "DiscountAmount*Copies",
                            "GetAmount+RecBillGetAmount", "BillCode", "XSD001", 0, 80},
                           {"FK-XSD002", "T_Sale", "DiscountAmount*Copies",
                            "GetAmount+RecBillGetAmount", "BillCode", "XSD002", 0, 50},
                           {"FK-FWKK001", "T_CustSerCard", "DiscountPrice",
                            "GetAmount+LastPayAmount", "BillCode", "FWKK001", 0, 200},
                           {"FK-FWJL001", "T_CSRecords", "DiscountPrice", "GetAmount+LastPayAmount",
                            "BillCode", "FWJL001", 0, 60},
                           {"FK-XSD003", "T_Sale", "DiscountAmount*Copies",
                            "GetAmount+RecBillGetAmount", "BillCode", "XSD003", 1, 70}};
  const std::pair<const char*, int> more[] = {{"XSD101", 2}, {"XSD102", 2}, {"XSD103", 1}};
  for (const auto& [code, c] : more) {
    // Each extra sale bill of 150 with 25 received owes 125, which is added to its customer's
    // expected CurAmount.
    AddSaleBill(*db_, code, custs[c].code, custs[c].name, 150, 25);
    docs.push_back({std::string("FK-") + code, "T_Sale", "DiscountAmount*Copies",
                    "GetAmount+RecBillGetAmount", "BillCode", code, c, 125});
    custs[c].cur += 125;
  }
  AddServiceCard(*db_, "FWKK201", "C3", 90);
  docs.push_back({"FK-FWKK201", "T_CustSerCard", "DiscountPrice", "GetAmount+LastPayAmount",
                  "BillCode", "FWKK201", 2, 90});
  custs[2].cur += 90;
  // CurAmount is written from the model so that database and model start equal: C2 at 70+125=195
  // and C3 at 125+125+90=340.
  for (const auto& c : custs)
    db_->ExecDML("update T_Customer set CurAmount=? where CustCode=?", {c.cur, c.code});

  // A receipt still in the database. line is its lowest T_Receipts ID, balance is the part drawn
  // from the customer's balance, and paid holds the document indices with the amounts paid on
  // them.
  struct Receipt {
    int64_t line;
    int cust;
    bool deposit;
    double amount, balance;
    std::vector<std::pair<int, double>> paid;  // doc, amount
  };
  std::vector<Receipt> live;
  // A fixed seed makes every run take the same sequence of steps.
  std::mt19937 rng(20240305);
  // cents(lo, hi) draws whole cents, so cents(1, 2000) gives 0.01 to 20.00.
  auto cents = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng) / 100.0;
  };
  // Runs after each step. Every document's total must equal received plus OweAmount, with
  // OweAmount as modelled. Every customer's CurAmount and BalanceAmount must match the model,
  // CurAmount+InitAmount must equal the sum of its documents' owe, and its remaining deposit
  // balances must add up to BalanceAmount.
  auto check = [&](int step) {
    for (const Doc& d : docs) {
      auto q = db_->ExecQuery("select " + d.amountExpr + "," + d.receivedExpr + ",OweAmount from " +
                                  d.table + " where " + d.keyCol + "=?",
                              {d.key});
      ASSERT_FALSE(q.eof());
      EXPECT_NEAR(q.getFloatField(0), q.getFloatField(1) + q.getFloatField(2), 1e-6)
          << "step " << step << " " << d.key;
      EXPECT_NEAR(d.owe, q.getFloatField(2), 1e-6) << "step " << step << " " << d.key;
    }
    for (size_t c = 0; c < custs.size(); ++c) {
      double owed = 0;
      for (const Doc& d : docs)
        if (d.cust == static_cast<int>(c)) owed += d.owe;
      EXPECT_NEAR(custs[c].cur, Cust("CurAmount", custs[c].code), 1e-6) << "step " << step;
      EXPECT_NEAR(owed, Cust("CurAmount+InitAmount", custs[c].code), 1e-6) << "step " << step;
      EXPECT_NEAR(custs[c].bal, Cust("BalanceAmount", custs[c].code), 1e-6) << "step " << step;
      Json::Value deposits;
      ASSERT_TRUE(
          CCustomerBLL::GetDepositReceipts(" And CompanyCode=?", {custs[c].code}, deposits));
      double left = 0;
      for (const auto& row : deposits) left += std::stod(row["BalanceAmount"].asString());
      EXPECT_NEAR(custs[c].bal, left, 1e-6) << "step " << step;
    }
  };

  int receipts = 0, deposits = 0, deletions = 0;
  for (int step = 0; step < 120; ++step) {
    // kind 0 or 1 is a bill receipt (half the steps on average), 2 is a deposit and 3 is a
    // deletion.
    const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
    const int c = std::uniform_int_distribution<int>(0, 2)(rng);
    std::string code, msg;
    if (kind <= 1) {
      Receipt r{0, c, false, 0, 0, {}};
      Json::Value items(Json::arrayValue);
      double salePaid = 0;
      for (size_t i = 0; i < docs.size(); ++i) {
        // Each of the chosen customer's documents is ticked with probability one half.
        if (docs[i].cust != c || rng() % 2) continue;
        // Mostly within what is owed, sometimes beyond it (the bill then owes less than 0).
        const double pay = cents(1, static_cast<int>(std::max(docs[i].owe, 0.0) * 100) + 2000);
        items.append(Item(docs[i].fileKey, pay));
        r.paid.push_back({static_cast<int>(i), pay});
        r.amount = CUtil::RoundAs(r.amount + pay, 2);
        if (docs[i].table == "T_Sale") salePaid += pay;
      }
      // A step that ticked no document is skipped, and check is not run for it.
      if (items.empty()) continue;
      if (rng() % 2)
        r.balance = CUtil::RoundAs(std::min(custs[c].bal, salePaid) * (rng() % 101) / 100.0, 2);
      DbTransaction tx(*db_);
      // The account is left empty two times in three.
      ASSERT_TRUE(CCustomerBLL::ReceiveOwedBills(custs[c].name, rng() % 3 ? "" : "银行", items,
                                                 r.balance, "2024-03-05", "", code, msg))
          << "step " << step << " " << msg;
      tx.Commit();
      r.line = Num("select min(ID) from T_Receipts where RecCode=?", {code});
      for (const auto& [i, pay] : r.paid) docs[i].owe = CUtil::RoundAs(docs[i].owe - pay, 2);
      // CurAmount drops by the full receipt total, including any overpayment, and the balance by
      // the part drawn from it.
      custs[c].cur = CUtil::RoundAs(custs[c].cur - r.amount, 2);
      custs[c].bal = CUtil::RoundAs(custs[c].bal - r.balance, 2);
      live.push_back(r);
      ++receipts;
    } else if (kind == 2) {
      const double amount = cents(1, 20000);
      DbTransaction tx(*db_);
      ASSERT_TRUE(
          CCustomerBLL::ReceiveDeposit(custs[c].name, amount, 0, "", "2024-03-05", "", msg));
      tx.Commit();
      // The new deposit's code is taken as the highest RecCode among headers of that BillType.
      code = Str("select max(RecCode) from T_ReceiptsMain where BillType=17");
      live.push_back(
          {static_cast<int64_t>(Num("select min(ID) from T_Receipts where RecCode=?", {code})),
           c,
           true,
           amount,
           0,
           {}});
      custs[c].bal = CUtil::RoundAs(custs[c].bal + amount, 2);
      ++deposits;
    } else {
      if (live.empty()) continue;
      const size_t pick = rng() % live.size();
      const Receipt r = live[pick];
      // The customer list refuses to delete a deposit that other receipts drew on.
      if (r.deposit && CCustomerBLL::CountReceiptUses(r.line) != 0) continue;
      DbTransaction tx(*db_);
      ASSERT_TRUE(CCustomerBLL::DeleteReceipt(r.line)) << "step " << step;
      tx.Commit();
      // Deletion reverses the model. A deposit takes its amount off the balance. A bill receipt
      // gives each document its pay back, adds the receipt total to CurAmount and restores the
      // balance it used.
      if (r.deposit) {
        custs[r.cust].bal = CUtil::RoundAs(custs[r.cust].bal - r.amount, 2);
      } else {
        for (const auto& [i, pay] : r.paid) docs[i].owe = CUtil::RoundAs(docs[i].owe + pay, 2);
        custs[r.cust].cur = CUtil::RoundAs(custs[r.cust].cur + r.amount, 2);
        custs[r.cust].bal = CUtil::RoundAs(custs[r.cust].bal + r.balance, 2);
      }
      live.erase(live.begin() + pick);
      ++deletions;
    }
    check(step);
    // A fatal failure inside check ends the test instead of piling up failures on later steps.
    if (HasFatalFailure()) return;
  }
  // The 120 steps must have run each kind often enough for the checks to cover it.
  EXPECT_GT(receipts, 20);
  EXPECT_GT(deposits, 10);
  EXPECT_GT(deletions, 10);
}

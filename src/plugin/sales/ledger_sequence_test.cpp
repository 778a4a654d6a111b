// The ledger proves itself: a seeded random sequence of what a shop does all day — sale bills
// saved (cash, owed, paid from the prepaid balance, paid by a member card), re-saved under the
// same or another customer and deleted, owed bills collected (with balance used), deposits,
// opening amounts changed, receipts deleted, member cards issued, recharged, consumed, returned
// and their operations undone (a returned card refuses all but the undoing of its return, and
// so do the bills it paid) — and after every step each figure the shop stores is computed
// again from the rows it sums up and compared: every customer's owed and prepaid amounts, every
// sale bill's received and owed amounts, every receipt and its draws on deposits, every card's
// figures, the points, and stock against its ledger.
//
// A failure names the seed, the step and the operation. VEK_LEDGER_SEED=<n> (and
// VEK_LEDGER_STEPS=<n>) runs one seed alone to follow it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data/vocabulary.h"
#include "ledger/receipt_delete.h"
#include "ledger/self_check.h"
#include "member/card_ledger.h"
#include "member/member_points.h"
#include "member/vip_card_issue.h"
#include "receivables/receive.h"
#include "receivables/statement.h"
#include "sales/sale_bill.h"
#include "sales/sale_bill_fixture.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

const char* const kCustomers[] = {"张三", "李四", "王五"};
constexpr int kCustomerCount = 3;
// The retired number a return gives a card under the test clock.
constexpr const char* kRetiredSuffix = "-退卡202403051015";

struct LiveBill {
  int64_t saleId = 0;
  std::string code;
  int cust = 0;
  std::string cardId;  // the card it was paid with, "" none
};

// What a sequence went through, so that a seed is known to reach the paths it is for.
struct Reached {
  int steps = 0;
  int deletedPaidLater = 0;   // bills deleted after receipts of owed bills paid them
  int movedWithReceipts = 0;  // re-saved under another customer, receipts following
  int refused = 0;            // re-saves refused because a receipt could not follow
  int balanceCollected = 0;   // receipts of owed bills that used the balance
  int cardBills = 0, returns = 0, undone = 0;
  int returnsUndone = 0;  // a returned card restored
  int cardRefusals = 0;   // returned cards refusing operations, undos, and their bills' changes
};

struct LiveCard {
  std::string id, no;
  int cust = 0;
  bool returned = false;
};

// Rows of a query that must come back empty, one text line per row; "" when none.
std::string Offending(CDBAdapter& db, const std::string& sql, const DbParams& params = {}) {
  std::string out;
  CDbQuery q = db.ExecQuery(sql, params);
  for (; !q.eof(); q.nextRow()) {
    for (int c = 0; c < q.numFields(); ++c) out += (c ? "|" : "") + q.getStringField(c);
    out += "\n";
  }
  return out;
}

}  // namespace

class LedgerSequenceTest : public SaleBillFixture {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    SetUpShop("1");
    AddProduct("P1", "", 8);
    AddProduct("P2", "P2-A", 5);
    AddProduct("P2", "P2-B", 6);
    AddProduct("P3", "", 2);
    Receive("P1", "", 5000, 4, "2024-01-01");
    Receive("P2", "P2-A", 5000, 3, "2024-01-01");
    Receive("P2", "P2-B", 5000, 3, "2024-01-01");
    Receive("P3", "", 5000, 1, "2024-01-01");
    db_->ExecDML("insert into T_Account(AccID,AccName,IsDefault,Status) values(2,'银行',0,0)");
    for (int c = 0; c < kCustomerCount; ++c)
      db_->ExecDML(
          "insert into T_Customer(CustCode,CustName,CustType,SearchCode) values(?,?,1,?)",
          {"C" + std::to_string(c + 1), std::string(kCustomers[c]), std::string(kCustomers[c])});
  }

  // ---- Random values ----
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  double Cents(double lo, double hi) {  // a random amount in [lo, hi], to the cent
    const long a = std::lround(lo * 100), b = std::max(a, std::lround(hi * 100));
    return std::uniform_int_distribution<long>(a, b)(rng_) / 100.0;
  }

  double Num(const std::string& sql, const DbParams& p = {}) {
    return db_->ExecForScalarDouble(sql, p);
  }
  std::string Code(int cust) { return "C" + std::to_string(cust + 1); }
  double Prepaid(int cust) {
    return RoundMoney(
        Num("select BalanceAmount+InitBalAmount from T_Customer where CustCode=?", {Code(cust)}));
  }
  // A live card of the customer that can pay, else nullptr.
  const LiveCard* PayingCard(int cust) {
    std::vector<const LiveCard*> found;
    for (const LiveCard& c : cards_)
      if (c.cust == cust && !c.returned && Leave(c.id) >= 1) found.push_back(&c);
    return found.empty() ? nullptr : found[Pick(static_cast<int>(found.size()))];
  }
  double Leave(const std::string& cardId) {
    return Num("select LeaveAmount from T_VipCard where CardID=?", {cardId});
  }

  // Runs one step in a transaction as a window does: commit on success, else roll back.
  bool Run(const std::function<bool(std::string&)>& op, std::string& msg) {
    DbTransaction tx(*db_);
    msg.clear();
    if (!op(msg)) return false;
    tx.Commit();
    return true;
  }

  // ---- Sale bills ----

  // A bill of the customer with random lines and one of the four ways of paying. prepaidExtra:
  // balance a re-save gets back from the receipt it replaces.
  SaleBillSaveInput RandomBill(int cust, double prepaidExtra, std::string& cardId) {
    const char* const items[][2] = {{"P1", ""}, {"P2", "P2-A"}, {"P2", "P2-B"}, {"P3", ""}};
    SaleBillSaveInput in;
    in.header.billDate = "2024-03-05";
    in.header.companyName = kCustomers[cust];
    in.header.copies = Chance(20) ? 2 : 1;
    double amount = 0;
    for (int n = 1 + Pick(3); n > 0; --n) {
      const auto& it = items[Pick(4)];
      SaleBillLine l = sale_test::Line(it[0], it[1], 1 + Pick(4), Cents(1, 50));
      l.saleAmount = RoundMoney(l.saleAmount);
      amount += l.saleAmount;
      in.lines.push_back(l);
    }
    in.header.billAmount = in.header.discountAmount = RoundMoney(amount);
    const double total = RoundMoney(amount * in.header.copies);
    double get = 0;
    cardId.clear();
    switch (Pick(4)) {
      case 0:  // cash
        get = total;
        break;
      case 1:  // owed, in part or whole
        get = Chance(50) ? 0 : Cents(0, total);
        break;
      case 2: {  // paid from the prepaid balance
        const double bal = Cents(0, std::min(std::max(Prepaid(cust) + prepaidExtra, 0.0), total));
        in.header.balAmount = bal;
        get = bal + Cents(0, total - bal);
        break;
      }
      default:  // a member card pays part, the rest cash or owed
        if (const LiveCard* card = PayingCard(cust)) {
          const double use = Cents(1, std::min(Leave(card->id), total));
          Json::Value c(Json::objectValue);
          c["Line"] = "0";
          c["CardID"] = card->id;
          c["Amount"] = MoneyText(use);
          c["BillAmount"] = MoneyText(use);
          in.cardData["Cards"].append(c);
          cardId = card->id;
          get = use + Cents(0, total - use);
        }
        break;
    }
    in.header.getAmount = RoundMoney(get);
    const double cash = RoundMoney(get - in.header.balAmount);
    if (cash > 1 && Chance(30)) in.payments.push_back({"银行", Cents(0, cash)});
    return in;
  }

  // Saves the bill and books its points, as the sale window does in one transaction.
  bool SaveBill(const SaleBillSaveInput& in, int64_t& id, std::string& code, std::string& msg) {
    return Run(
        [&](std::string& m) {
          return SaveSaleBill(in, id, code, m) &&
                 AddBillScore(in.header.companyName, code, kScoreSale, in.header.getAmount, "");
        },
        msg);
  }

  // Lines of receipts of owed bills that paid the bill.
  int PaidLater(const std::string& code) {
    return db_->ExecForScalarInt(
        "select count(1) from T_Receipts a join T_ReceiptsMain m on a.MainBillID=m.ID where "
        "m.BillType=? And a.BillCode=?",
        {kRecMainBills, code});
  }

  void NewBill(std::ostream& what) {
    const int cust = Pick(kCustomerCount);
    LiveBill b;
    b.cust = cust;
    const SaleBillSaveInput in = RandomBill(cust, 0, b.cardId);
    std::string msg;
    ASSERT_TRUE(SaveBill(in, b.saleId, b.code, msg)) << msg;
    what << "new bill " << b.code << " of " << kCustomers[cust] << " get " << in.header.getAmount
         << " bal " << in.header.balAmount << " card " << b.cardId;
    if (!b.cardId.empty()) ++reached_.cardBills;
    bills_.push_back(b);
  }

  // A bill paid by a card that has since been returned is neither deleted nor re-saved:
  // that would undo an operation of the returned card.
  bool PaidByReturnedCard(const LiveBill& b) {
    for (const LiveCard& c : cards_)
      if (c.id == b.cardId && c.returned) return true;
    return false;
  }

  // A refusal the step expects leaves everything as it was (the checks after the step see
  // the rest); counted.
  void Refused(std::ostream& what, const std::string& msg, const char* expected) {
    EXPECT_EQ(expected, msg);
    what << " refused: " << msg;
    ++reached_.cardRefusals;
  }

  // A live bill; half of the time one that receipts of owed bills paid, when there is one.
  int PickBill() {
    if (bills_.empty()) return -1;
    std::vector<int> paidLater;
    for (size_t i = 0; i < bills_.size(); ++i)
      if (PaidLater(bills_[i].code) > 0) paidLater.push_back(static_cast<int>(i));
    if (!paidLater.empty() && Chance(50))
      return paidLater[Pick(static_cast<int>(paidLater.size()))];
    return Pick(static_cast<int>(bills_.size()));
  }

  void ReSaveBill(std::ostream& what) {
    const int pick = PickBill();
    if (pick < 0) return;
    LiveBill& b = bills_[pick];
    const int cust = Chance(40) ? (b.cust + 1 + Pick(kCustomerCount - 1)) % kCustomerCount : b.cust;
    const double oldBal = Num("select BalAmount from T_Sale where SaleID=?", {b.saleId});
    std::string cardId;
    SaleBillSaveInput in = RandomBill(cust, cust == b.cust ? oldBal : 0, cardId);
    in.saleId = b.saleId;
    in.header.billCode = b.code;
    what << "re-save " << b.code << " of " << kCustomers[b.cust] << " as " << kCustomers[cust]
         << " get " << in.header.getAmount << " bal " << in.header.balAmount << " card " << cardId;
    int64_t id = 0;
    std::string code, msg;
    while (!SaveBill(in, id, code, msg)) {
      // A receipt that cannot follow the bill to another customer refuses it; the shop then
      // deletes that receipt, as the refusal asks, mostly, and saves again. A bill paid by a
      // returned card is refused as it stands.
      if (msg.rfind("收款单[", 0) != 0 && PaidByReturnedCard(b))
        return Refused(what, msg, CVekDataCommon::kReturnedCardUndoRefusal);
      ASSERT_NE(cust, b.cust) << msg;
      ASSERT_EQ(0u, msg.rfind("收款单[", 0)) << msg;
      ++reached_.refused;
      const std::string rec = msg.substr(msg.find('[') + 1, msg.find(']') - msg.find('[') - 1);
      what << " refused for " << rec;
      if (Chance(25)) return;
      const int64_t line = db_->ExecForScalarInt(
          "select min(a.ID) from T_Receipts a join T_ReceiptsMain m on a.MainBillID=m.ID where "
          "m.RecCode=?",
          {rec});
      ASSERT_TRUE(Run([&](std::string&) { return DeleteReceipt(line); }, msg));
      what << ", deleted";
    }
    if (cust != b.cust && PaidLater(b.code) > 0) ++reached_.movedWithReceipts;
    if (!cardId.empty()) ++reached_.cardBills;
    b.saleId = id;
    b.cust = cust;
    b.cardId = cardId;
  }

  void DeleteBill(std::ostream& what) {
    const int pick = PickBill();
    if (pick < 0) return;
    const LiveBill b = bills_[pick];
    what << "delete " << b.code << " of " << kCustomers[b.cust];
    const bool paidLater = PaidLater(b.code) > 0;
    std::string msg;
    const bool ok = Run([&](std::string& m) { return DeleteSaleBill(b.saleId, true, m); }, msg);
    if (PaidByReturnedCard(b)) {
      ASSERT_FALSE(ok);
      return Refused(what, msg, CVekDataCommon::kReturnedCardUndoRefusal);
    }
    ASSERT_TRUE(ok) << msg;
    if (paidLater) ++reached_.deletedPaidLater;
    bills_.erase(bills_.begin() + pick);
    deleted_.push_back(b.code);
  }

  // ---- Receipts ----

  void Collect(std::ostream& what) {
    const int cust = Pick(kCustomerCount);
    Json::Value items(Json::arrayValue);
    double salePaid = 0;
    what << "collect from " << kCustomers[cust] << ":";
    CDbQuery q = db_->ExecQuery(
        "select SaleID,round(OweAmount,2),BillCode from T_Sale where CompanyCode=? And "
        "BillType<>-1 And round(OweAmount,2)>0 order by SaleID",
        {Code(cust)});
    // Mostly one bill, else any of them.
    const bool one = Chance(70);
    for (; !q.eof(); q.nextRow()) {
      if (one ? !items.empty() || Chance(50) : Chance(40)) continue;
      const double owe = q.getFloatField(1);
      // Mostly within what is owed, now and then beyond it.
      const double pay = Chance(90) ? Cents(0.01, owe) : Cents(owe, owe + 50);
      Json::Value item(Json::objectValue);
      item["BillID"] = q.getStringField(0);
      item["BillType"] = std::to_string(kRecLineSaleRec);
      item["GetAmount"] = MoneyText(pay);
      items.append(item);
      salePaid += pay;
      what << " " << q.getStringField(2) << " " << pay;
    }
    q.finalize();
    if (items.empty()) return;
    const double balance =
        Chance(35) ? Cents(0, std::min(std::max(Prepaid(cust), 0.0), salePaid)) : 0;
    what << " balance " << balance;
    if (balance > 0) ++reached_.balanceCollected;
    std::string rec, msg;
    ASSERT_TRUE(Run(
        [&](std::string& m) {
          return ReceiveOwedBills(kCustomers[cust], Chance(30) ? "银行" : "", items, balance,
                                  "2024-03-05", "", rec, m);
        },
        msg))
        << msg;
  }

  void Deposit(std::ostream& what) {
    const int cust = Pick(kCustomerCount);
    const double amount = Cents(1, 500);
    const double gift = Chance(20) ? Cents(0, amount / 5) : 0;
    what << "deposit " << amount << " gift " << gift << " by " << kCustomers[cust];
    std::string msg;
    ASSERT_TRUE(Run(
        [&](std::string& m) {
          return ReceiveDeposit(kCustomers[cust], amount, gift, "", "2024-03-05", "", m);
        },
        msg))
        << msg;
  }

  void Opening(std::ostream& what) {
    const int cust = Pick(kCustomerCount);
    const bool owed = Chance(50);
    const double value = Cents(0, 300);
    what << "opening " << (owed ? "owed " : "prepaid ") << value << " of " << kCustomers[cust];
    std::string msg;
    ASSERT_TRUE(Run(
        [&](std::string& m) {
          return ModifyOpening(kCustomers[cust], owed ? OpeningKind::kOwed : OpeningKind::kPrepaid,
                               value, m);
        },
        msg))
        << msg;
  }

  // Deletes a receipt of owed bills, a deposit nothing drew on (the customer list refuses the
  // others), or now and then the receipt taken with a sale bill.
  void DeleteOneReceipt(std::ostream& what) {
    std::vector<std::pair<int64_t, std::string>> candidates;
    {
      CDbQuery q = db_->ExecQuery(
          "select min(a.ID) as LineID,m.RecCode,m.BillType from T_ReceiptsMain m join T_Receipts a "
          "on "
          "a.MainBillID=m.ID group by m.ID order by m.ID");
      for (; !q.eof(); q.nextRow()) {
        const int type = q.getIntField(2);
        if (type == kRecLineSalePay && !Chance(15)) continue;
        candidates.push_back({q.getInt64Field("LineID"), q.getStringField(1)});
      }
    }
    if (candidates.empty()) return;
    const auto& [line, recCode] = candidates[Pick(static_cast<int>(candidates.size()))];
    if (CountReceiptUses(line) != 0) return;
    what << "delete receipt " << recCode;
    std::string msg;
    ASSERT_TRUE(Run([&](std::string&) { return DeleteReceipt(line); }, msg));
  }

  // ---- Member cards ----

  bool CardOp(const LiveCard& c, int type, double add, double free, const std::string& optID,
              std::string* msg = nullptr) {
    Json::Value extra(Json::objectValue);
    extra["AddAmount"] = MoneyText(add);
    extra["FreeAmount"] = MoneyText(free);
    extra["EndDate"] = "2099-12-31";
    return CVekDataCommon::SaveVipCardOpt(optID, Code(c.cust), c.id, type, "", add, 0, add, 1,
                                          extra, false, false, msg);
  }

  void IssueCard(std::ostream& what) {
    LiveCard c;
    c.cust = Pick(kCustomerCount);
    c.no = "V" + std::to_string(++cardSeq_);
    const double add = Cents(0, 300), free = Chance(30) ? Cents(0, 50) : 0;
    what << "issue card " << c.no << " to " << kCustomers[c.cust] << " " << add << "+" << free;
    std::string msg;
    ASSERT_TRUE(Run(
        [&](std::string&) {
          Json::Value extra(Json::objectValue);
          extra["AddAmount"] = MoneyText(add);
          extra["FreeAmount"] = MoneyText(free);
          extra["EndDate"] = "2099-12-31";
          return CVekDataCommon::SaveVipCard(c.no, c.id, Code(c.cust), "", kStoredValueCard, "", "",
                                             extra, "admin") &&
                 CardOp(c, kVipOptIssue, add, free, "I-" + c.no);
        },
        msg));
    cards_.push_back(c);
  }

  LiveCard* AnyCard() {
    return cards_.empty() ? nullptr : &cards_[Pick(static_cast<int>(cards_.size()))];
  }

  // A recharge, consumption or return; a returned card takes none.
  void CardStep(std::ostream& what, int type) {
    LiveCard* c = AnyCard();
    if (!c) return;
    double add = 0, free = 0;
    if (type == kVipOptRecharge) {
      add = Cents(1, 200);
      free = Chance(30) ? Cents(0, 40) : 0;
    } else if (type == kVipOptConsume) {
      if (Leave(c->id) < 0.01) return;
      add = Cents(0.01, Leave(c->id));
    }
    what << CVekDataCommon::VipOptName(type) << " card " << c->no << " " << add << "+" << free;
    std::string msg;
    const bool ok = Run(
        [&](std::string& m) {
          return CardOp(*c, type, add, free, "O" + std::to_string(++optSeq_), &m);
        },
        msg);
    if (c->returned) {
      ASSERT_FALSE(ok);
      return Refused(what, msg, CVekDataCommon::kReturnedCardRefusal);
    }
    ASSERT_TRUE(ok) << msg;
    if (type == kVipOptReturn) {
      c->returned = true;
      ++reached_.returns;
    }
  }

  // Undoes a live operation of a card: a recharge, a consumption (of the card window or a
  // sale's), the return, or the issue, which deletes the card. Of a returned card only the
  // return can be undone, which gives the card back its number, status and balance.
  void UndoCardOp(std::ostream& what) {
    LiveCard* c = AnyCard();
    if (!c) return;
    std::vector<std::pair<std::string, int>> opts;
    {
      CDbQuery q = db_->ExecQuery(
          "select OptID,OptType from T_VipCardOptList where CardID=? And IsDelete=0 order by ID",
          {c->id});
      for (; !q.eof(); q.nextRow()) opts.push_back({q.getStringField(0), q.getIntField(1)});
    }
    if (opts.empty()) return;
    // Of a returned card, mostly the return.
    auto [optID, type] = opts[Pick(static_cast<int>(opts.size()))];
    if (c->returned && Chance(60))
      for (const auto& [id, t] : opts)
        if (t == kVipOptReturn) std::tie(optID, type) = std::pair(id, t);
    what << "undo " << CVekDataCommon::VipOptName(type) << " " << optID << " of card " << c->no;
    std::string msg;
    const bool ok =
        Run([&](std::string& m) { return CVekDataCommon::DeleteVipOpt(optID, false, &m); }, msg);
    if (c->returned && type != kVipOptReturn) {
      ASSERT_FALSE(ok);
      return Refused(what, msg, CVekDataCommon::kReturnedCardUndoRefusal);
    }
    ASSERT_TRUE(ok) << msg;
    ++reached_.undone;
    if (type == kVipOptReturn) {
      c->returned = false;
      ++reached_.returnsUndone;
    }
    if (type == kVipOptIssue) cards_.erase(cards_.begin() + (c - cards_.data()));
  }

  // ---- The checks: every stored figure against the rows it sums up ----

  // Customers: owed = their bills less what their receipts paid on bills; prepaid = what
  // their deposits hold; points = their points rows.
  std::string CustomerFigures() {
    return Offending(
        *db_,
        "select CustName,Owed,OwedRows,Prepaid,PrepaidRows,Points,PointRows from (select "
        "c.CustName,round(c.CurAmount+c.InitAmount,2) as Owed,round((select "
        "ifnull(sum(s.DiscountAmount*s.Copies),0) from T_Sale s where s.CompanyCode=c.CustCode "
        "And s.BillType<>-1)-(select ifnull(sum(a.RecAmount),0) from T_Receipts a join "
        "T_ReceiptsMain m on a.MainBillID=m.ID where m.CompanyCode=c.CustCode And m.BillType<>17 "
        "And a.BillType in (1,3,19)),2) as OwedRows,round(c.BalanceAmount+c.InitBalAmount,2) as "
        "Prepaid,round((select ifnull(sum(a.BalanceAmount),0) from T_Receipts a join "
        "T_ReceiptsMain m on a.MainBillID=m.ID where m.CompanyCode=c.CustCode And "
        "m.BillType=17),2) as PrepaidRows,round(c.CurScore,2)||'/'||round(c.InitScore,2) as "
        "Points,round((select ifnull(sum(Score),0) from T_VipMemberScore v where "
        "v.CompanyCode=c.CustCode And v.ScoreType<>2),2)||'/'||round((select ifnull(sum(Score),0) "
        "from T_VipMemberScore v where v.CompanyCode=c.CustCode And v.ScoreType=2),2) as "
        "PointRows from T_Customer c where c.CustType=1) where abs(Owed-OwedRows)>0.004 Or "
        "abs(Prepaid-PrepaidRows)>0.004 Or Points<>PointRows");
  }

  // Sale bills: received with the bill, received later, paid from the balance and owed, each
  // against the receipt lines that name the bill; those lines' receipts belong to the bill's
  // customer.
  std::string BillFigures() {
    const std::string lines =
        " from T_Receipts a join T_ReceiptsMain m on a.MainBillID=m.ID where m.BillType<>17 And "
        "a.BillCode=s.BillCode";
    return Offending(
               *db_,
               "select BillCode,Get,GetRows,Rec,RecRows,Bal,BalRows,Owe,round(Amount-Get-Rec,2) "
               "from (select s.BillCode,s.DiscountAmount*s.Copies as Amount,round(s.GetAmount,2) "
               "as Get,round(s.RecBillGetAmount,2) as Rec,round(s.BalAmount,2) as Bal,"
               "round(s.OweAmount,2) as Owe,round((select ifnull(sum(a.RecAmount),0)" +
                   lines +
                   " And (a.BillType=1 Or a.BillType=19 And a.AmountType=1)),2) as GetRows,"
                   "round((select ifnull(sum(a.RecAmount),0)" +
                   lines +
                   " And (a.BillType=3 Or a.BillType=19 And a.AmountType=2)),2) as RecRows,"
                   "round((select ifnull(sum(a.RecAmount),0)" +
                   lines +
                   " And a.BillType=19 And a.AmountType=1),2) as BalRows from T_Sale s where "
                   "s.BillType<>-1) where abs(Get-GetRows)>0.004 Or abs(Rec-RecRows)>0.004 Or "
                   "abs(Bal-BalRows)>0.004 Or abs(Owe-(Amount-Get-Rec))>0.004") +
           Offending(*db_,
                     "select 'receipt of another customer',s.BillCode,m.RecCode from T_Sale s "
                     "join T_Receipts a on a.BillCode=s.BillCode join T_ReceiptsMain m on "
                     "a.MainBillID=m.ID where m.BillType<>17 And a.BillType in (1,3,19) And "
                     "m.CompanyCode<>s.CompanyCode");
  }

  // Receipts: no header without lines nor line without header; a header's amount is its
  // lines'; the balance a receipt used is what it drew from deposits; nothing pays a bill or
  // draws for a receipt that is gone.
  std::string ReceiptFigures() {
    return Offending(*db_,
                     "select 'empty',RecCode from T_ReceiptsMain m where not exists (select 1 "
                     "from T_Receipts a where a.MainBillID=m.ID)") +
           Offending(*db_,
                     "select 'no header',ID,RecCode from T_Receipts a where not exists (select 1 "
                     "from T_ReceiptsMain m where m.ID=a.MainBillID)") +
           Offending(*db_,
                     "select 'amount',RecCode,RecAmount,Lines from (select m.RecCode,"
                     "round(m.RecAmount,2) as RecAmount,round((select sum(a.RecAmount) from "
                     "T_Receipts a where a.MainBillID=m.ID),2) as Lines from T_ReceiptsMain m "
                     "where m.BillType in (1,3)) where abs(RecAmount-Lines)>0.004") +
           Offending(*db_,
                     "select 'draws',RecCode,Used,Drawn from (select m.RecCode,round((select "
                     "ifnull(sum(a.BalanceAmount+a.FreeAmount),0) from T_Receipts a where "
                     "a.MainBillID=m.ID And a.BillType=19),2) as Used,round(-(select "
                     "ifnull(sum(d.BalanceAmount),0) from T_Receipts d join T_ReceiptsMain dm on "
                     "d.MainBillID=dm.ID where dm.BillType=17 And d.BillCode=m.RecCode),2) as "
                     "Drawn from T_ReceiptsMain m where m.BillType in (1,3)) where "
                     "abs(Used-Drawn)>0.004") +
           Offending(*db_,
                     "select 'orphan draw',d.ID,d.BillCode from T_Receipts d join T_ReceiptsMain "
                     "dm on d.MainBillID=dm.ID where dm.BillType=17 And d.BillType=19 And "
                     "d.BillCode not in (select RecCode from T_ReceiptsMain)") +
           Offending(*db_,
                     "select 'pays no bill',a.ID,a.RecCode,a.BillCode from T_Receipts a join "
                     "T_ReceiptsMain m on a.MainBillID=m.ID where m.BillType<>17 And a.BillType "
                     "in (1,3,19) And a.BillCode not in (select BillCode from T_Sale)");
  }

  // Cards: the four figures against their live, counted operations (a returned card holds
  // 0), and the status and number the sequence gave them.
  std::string CardFigures() {
    std::string out = Offending(
        *db_,
        "select c.CardNo,printf('%.2f|%.2f|%.2f|%.2f',c.AddAmount,c.FreeAmount,c.UsedAmount,"
        "c.LeaveAmount),printf('%.2f|%.2f|%.2f|%.2f',o.A,o.F,o.U,o.L) from T_VipCard c join "
        "(select o.CardID,ifnull(sum(case when o.OptType in (0,2) then o.AddAmount end),0) as A,"
        "ifnull(sum(case when o.OptType in (0,2) then o.FreeAmount end),0) as F,ifnull(sum("
        "case when o.OptType=1 then o.AddAmount+o.FreeAmount end),0) as U,case when v.Status=2 "
        "then 0 else ifnull(sum(case when o.OptType in (0,2) then o.AddAmount+o.FreeAmount when "
        "o.OptType=1 then -o.AddAmount-o.FreeAmount end),0) end as L from T_VipCardOptList o "
        "join T_VipCard v on v.CardID=o.CardID where o.IsDelete=0 And o.IsTongji=1 group by "
        "o.CardID) o on "
        "o.CardID=c.CardID where c.CardNo<>c.CustCode And (abs(c.AddAmount-o.A)>0.004 Or "
        "abs(c.FreeAmount-o.F)>0.004 Or abs(c.UsedAmount-o.U)>0.004 Or "
        "abs(c.LeaveAmount-o.L)>0.004)");
    for (const LiveCard& c : cards_) {
      const std::string expected = c.returned ? c.no + kRetiredSuffix + "|2" : c.no + "|1";
      const std::string stored =
          Offending(*db_, "select CardNo||'|'||Status from T_VipCard where CardID=?", {c.id});
      if (stored != expected + "\n") out += "card " + c.no + ": " + stored + "\n";
    }
    return out;
  }

  // Stock: the current stock is the ledger's sum; every live bill's ledger rows are its lines,
  // a deleted bill has none, and no points.
  std::string StockAndPoints() {
    std::string out;
    if (StockDrift() != 0) out += "stock differs from its ledger\n";
    out += Offending(*db_,
                     "select 'ledger',s.BillCode from T_Sale s where s.IsSystem=0 And "
                     "abs(ifnull((select sum(Count) from T_ProdStock p where "
                     "p.BillCode=s.BillCode),0)+(select ifnull(sum(l.SaleCount*l.Copies),0) from "
                     "T_SaleList l where l.SaleID=s.SaleID))>1e-6");
    out += Offending(*db_,
                     "select 'points',s.BillCode,count(v.ID) from T_Sale s left join "
                     "T_VipMemberScore v on v.ScoreBillCode=s.BillCode And v.ScoreType=3 And "
                     "v.CompanyCode=s.CompanyCode where s.IsSystem=0 group by s.SaleID having "
                     "count(v.ID)<>1");
    for (const std::string& code : deleted_)
      out += Offending(*db_,
                       "select 'deleted bill left',?1,(select count(1) from T_ProdStock where "
                       "BillCode=?1),(select count(1) from T_VipMemberScore where "
                       "ScoreBillCode=?1) where exists (select 1 from T_ProdStock where "
                       "BillCode=?1) Or exists (select 1 from T_VipMemberScore where "
                       "ScoreBillCode=?1)",
                       {code});
    return out;
  }

  // The shop's own self-check over every stored figure.
  std::string SelfCheck() {
    const CCustomerBLL::LedgerCheckReport r = CCustomerBLL::CheckLedgers(db_->Db());
    return r.differences.empty() ? "" : CCustomerBLL::LedgerCheckText(r);
  }

  void Check() {
    EXPECT_EQ("", SelfCheck()) << "the self-check";
    EXPECT_EQ("", CustomerFigures()) << "customers: name|owed|from rows|prepaid|from rows|points";
    EXPECT_EQ("", BillFigures()) << "sale bills: code|get|rows|later|rows|balance|rows|owe|rows";
    EXPECT_EQ("", ReceiptFigures()) << "receipts";
    EXPECT_EQ("", CardFigures()) << "cards: number|stored|from operations";
    EXPECT_EQ("", StockAndPoints()) << "stock and points";
  }

  void Step(int kind, std::ostream& what) {
    switch (kind) {
      case 0:
        NewBill(what);
        break;
      case 1:
        ReSaveBill(what);
        break;
      case 2:
        DeleteBill(what);
        break;
      case 3:
        Collect(what);
        break;
      case 4:
        Deposit(what);
        break;
      case 5:
        Opening(what);
        break;
      case 6:
        DeleteOneReceipt(what);
        break;
      case 7:
        IssueCard(what);
        break;
      case 8:
        CardStep(what, kVipOptRecharge);
        break;
      case 9:
        CardStep(what, kVipOptConsume);
        break;
      case 10:
        CardStep(what, kVipOptReturn);
        break;
      default:
        UndoCardOp(what);
        break;
    }
  }

  // The sequence of one seed: steps drawn by weight, each checked.
  void RunSeed(unsigned seed, int steps) {
    rng_.seed(seed);
    //                         new re-save delete collect deposit opening rec. issue
    //                         recharge consume return undo
    std::discrete_distribution<int> kinds({20, 14, 7, 14, 8, 3, 8, 7, 5, 4, 4, 6});
    for (int step = 0; step < steps; ++step) {
      std::ostringstream what;
      const int kind = kinds(rng_);
      {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
        Step(kind, what);
      }
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step << ": " << what.str());
      if (HasFailure()) return;
      Check();
      if (HasFailure()) return;
      ++reached_.steps;
    }
    // Each seed must reach the paths the sequence is for.
    const Reached& r = reached_;
    EXPECT_EQ(steps, r.steps);
    EXPECT_GT(r.deletedPaidLater, 0) << "seed " << seed;
    EXPECT_GT(r.movedWithReceipts, 0) << "seed " << seed;
    EXPECT_GT(r.refused, 0) << "seed " << seed;
    EXPECT_GT(r.balanceCollected, 0) << "seed " << seed;
    EXPECT_GT(r.cardBills, 0) << "seed " << seed;
    EXPECT_GT(r.returns, 0) << "seed " << seed;
    EXPECT_GT(r.undone, 0) << "seed " << seed;
    EXPECT_GT(r.returnsUndone, 0) << "seed " << seed;
    EXPECT_GT(r.cardRefusals, 0) << "seed " << seed;
    std::cout << "seed " << seed << ": " << r.steps << " steps, " << r.deletedPaidLater
              << " bills deleted after later receipts, " << r.movedWithReceipts
              << " moved with their receipts, " << r.refused << " moves refused, "
              << r.balanceCollected << " collections using the balance, " << r.cardBills
              << " bills paid by card, " << r.returns << " returns, " << r.returnsUndone
              << " undone, " << r.cardRefusals << " refusals for returned cards, " << r.undone
              << " card operations undone\n";
  }

  std::mt19937 rng_;
  std::vector<LiveBill> bills_;
  std::vector<LiveCard> cards_;
  std::vector<std::string> deleted_;
  Reached reached_;
  int cardSeq_ = 0, optSeq_ = 0;
};

TEST_F(LedgerSequenceTest, EveryFigureEqualsItsRowsAfterEveryStep) {
  const char* one = std::getenv("VEK_LEDGER_SEED");
  const char* steps = std::getenv("VEK_LEDGER_STEPS");
  const int count = steps ? std::atoi(steps) : 200;
  if (one) {
    RunSeed(static_cast<unsigned>(std::strtoul(one, nullptr, 10)), count);
    return;
  }
  RunSeed(1, count);
}

// Each further seed starts from a fresh shop.
class LedgerSequenceSeeds : public LedgerSequenceTest,
                            public testing::WithParamInterface<unsigned> {};

TEST_P(LedgerSequenceSeeds, EveryFigureEqualsItsRowsAfterEveryStep) {
  if (std::getenv("VEK_LEDGER_SEED")) GTEST_SKIP() << "one seed asked for";
  RunSeed(GetParam(), 200);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LedgerSequenceSeeds, testing::Values(7u, 1009u, 2718u));

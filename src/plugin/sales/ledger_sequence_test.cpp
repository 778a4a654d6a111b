// The ledger proves itself: a seeded random sequence of what a shop does all day — sale bills
// saved (cash, owed, paid from the prepaid balance, paid by a member card), re-saved under the
// same or another customer and deleted, owed bills collected (with balance used), deposits,
// opening amounts changed, receipts deleted; member cards of every money kind (stored value,
// count, package with its items, finance with its monthly deposits) issued, recharged,
// consumed, returned and their operations undone (a returned card refuses all but the undoing
// of its return, and so do the bills it paid); points redeemed, given and opened by hand; sale
// orders saved with deposits, delivered by sale bills (which are re-saved, with fewer or none of
// the order's lines, and deleted) and deleted; service cards issued (course cards and box sets
// out of stock), paid later and deleted; care records saved (on a card, paid on the spot or
// free), collected and deleted; goods received into stock — each through the business call a
// window makes. After every step the shop's self-check (ledger/self_check.h) must find nothing,
// and each figure is computed again here from the rows it sums up and compared: every
// customer's owed and prepaid amounts, every sale bill's received and owed amounts, every
// receipt and its draws on deposits, every card's figures, the points, and stock against its
// ledger.
//
// A failure names the seed, the step and the operation. VEK_LEDGER_SEED=<n> (and
// VEK_LEDGER_STEPS=<n>) runs one seed alone to follow it, e.g. 10000 steps; a long run says
// every thousand steps how far it is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "customer/customer_entries.h"
#include "data/stock_ledger.h"
#include "data/vocabulary.h"
#include "ledger/receipt_delete.h"
#include "ledger/self_check.h"
#include "member/card_ledger.h"
#include "member/member_points.h"
#include "member/service_cards.h"
#include "member/vip_card_issue.h"
#include "receivables/receivable_actions.h"
#include "receivables/receive.h"
#include "receivables/statement.h"
#include "sales/sale_bill.h"
#include "sales/order_actions.h"
#include "sales/order_delivery.h"
#include "sales/sale_bill_fixture.h"
#include "services/care_records.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

const char* const kCustomers[] = {"张三", "李四", "王五"};
constexpr int kCustomerCount = 3;
// Steps of a seed in the default run; VEK_LEDGER_STEPS asks for more.
constexpr int kDefaultSteps = 600;
// The retired number a return gives a card under the test clock.
constexpr const char* kRetiredSuffix = "-退卡202403051015";

struct LiveBill {
  int64_t saleId = 0;
  std::string code;
  int cust = 0;
  std::string cardId;  // the card it was paid with, "" none
  std::vector<SaleBillLine> delivering;  // its lines when it delivers sale orders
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
  int points = 0;              // points redeemed, given or opened by hand
  int ordersWithDeposit = 0;   // orders saved with a deposit
  int deliveries = 0;          // sale bills delivering orders
  int deliveringDeleted = 0;   // such bills deleted
  int deliveriesDropped = 0;   // such bills re-saved without their order lines
  int ordersDeleted = 0;
  int depositRefusals = 0;     // orders whose deposit was drawn on refusing a change
  int serviceCards = 0, serviceCardsPaid = 0, serviceCardsDeleted = 0;
  int careRecords = 0, careRecordsDeleted = 0, careCollected = 0;
  int stockReceipts = 0;
  std::map<int, int> cardKinds;  // operations recorded per kind of card
};

struct LiveCard {
  std::string id, no;
  int cust = 0;
  bool returned = false;
  int type = kStoredValueCard;  // stored-value, count, package or finance card
  int status = kCardNormal;     // as issued (a return sets 2, its undoing gives this back)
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
    CVekDataCommon::SetSysSetting(
        *db_, "chuzhicardInfo",
        R"([{"cardType":"理财一年","money":"1200","youxiaoqi":"3","zengsong":"30"}])");
    AddProduct("P1", "", 8);
    AddProduct("P2", "P2-A", 5);
    AddProduct("P2", "P2-B", 6);
    AddProduct("P3", "", 2);
    Receive("P1", "", 5000, 4, "2024-01-01");
    Receive("P2", "P2-A", 5000, 3, "2024-01-01");
    Receive("P2", "P2-B", 5000, 3, "2024-01-01");
    Receive("P3", "", 5000, 1, "2024-01-01");
    db_->ExecDML("insert into T_Account(AccID,AccName,IsDefault,Status) values(2,'银行',0,0)");
    // Products in use (P3 is also sold as a box set); a course card and a treatment.
    db_->ExecDML("update T_Prod set Status=1");
    db_->ExecDML(
        "insert into T_Services(ServiceID,SerType,ServiceCode,ServiceName,SalePrice,Times,Status) "
        "values('S1',0,'X01','洗脸',80,1,0),('S2',1,'L01','美容疗程',500,0,0)");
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
      if (c.cust == cust && !c.returned && c.type == kStoredValueCard && Leave(c.id) >= 1)
        found.push_back(&c);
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
  // lines: the bill's lines (a delivery of orders), else random ones.
  SaleBillSaveInput RandomBill(int cust, double prepaidExtra, std::string& cardId,
                               const std::vector<SaleBillLine>* lines = nullptr) {
    const char* const items[][2] = {{"P1", ""}, {"P2", "P2-A"}, {"P2", "P2-B"}, {"P3", ""}};
    SaleBillSaveInput in;
    in.header.billDate = "2024-03-05";
    in.header.companyName = kCustomers[cust];
    in.header.copies = !lines && Chance(20) ? 2 : 1;
    double amount = 0;
    if (lines) in.lines = *lines;
    for (int n = 1 + Pick(3); !lines && n > 0; --n) {
      const auto& it = items[Pick(4)];
      SaleBillLine l = sale_test::Line(it[0], it[1], 1 + Pick(4), Cents(1, 50));
      l.saleAmount = RoundMoney(l.saleAmount);
      in.lines.push_back(l);
    }
    for (const SaleBillLine& l : in.lines) amount += l.saleAmount;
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
  // that would undo an operation of the returned card. A bill whose card operation was
  // undone before the return no longer holds the card.
  bool PaidByReturnedCard(const LiveBill& b) {
    for (const LiveCard& c : cards_)
      if (c.id == b.cardId && c.returned)
        return db_->ExecForScalarInt(
                   "select count(1) from T_VipCardOptList o join T_Sale s on o.OptID>s.FileKey||"
                   "'-V' And o.OptID<s.FileKey||'-V'||char(127) where s.SaleID=? And "
                   "o.CardID=? And o.IsDelete=0",
                   {b.saleId, c.id}) > 0;
    return false;
  }

  // A refusal the step expects leaves everything as it was (the checks after the step see
  // the rest); counted.
  void Refused(std::ostream& what, const std::string& msg, const char* expected) {
    EXPECT_EQ(expected, msg);
    what << " refused: " << msg;
    ++reached_.cardRefusals;
  }

  // A live bill; now and then one delivering orders, else half of the time one that receipts
  // of owed bills paid, when there are such.
  int PickBill() {
    if (bills_.empty()) return -1;
    std::vector<int> paidLater, delivering;
    for (size_t i = 0; i < bills_.size(); ++i) {
      if (PaidLater(bills_[i].code) > 0) paidLater.push_back(static_cast<int>(i));
      if (!bills_[i].delivering.empty()) delivering.push_back(static_cast<int>(i));
    }
    if (!delivering.empty() && Chance(20))
      return delivering[Pick(static_cast<int>(delivering.size()))];
    if (!paidLater.empty() && Chance(50))
      return paidLater[Pick(static_cast<int>(paidLater.size()))];
    return Pick(static_cast<int>(bills_.size()));
  }

  void ReSaveBill(std::ostream& what) {
    const int pick = PickBill();
    if (pick < 0) return;
    LiveBill& b = bills_[pick];
    // A bill paid later moves more often: its receipts must follow it.
    const bool move = Chance(PaidLater(b.code) > 0 ? 60 : 40);
    const int cust = move ? (b.cust + 1 + Pick(kCustomerCount - 1)) % kCustomerCount : b.cust;
    const double oldBal = Num("select BalAmount from T_Sale where SaleID=?", {b.saleId});
    std::string cardId;
    // A bill delivering orders mostly keeps delivering them, now and then less of them.
    std::vector<SaleBillLine> keep = b.delivering;
    const bool keepLines = !keep.empty() && Chance(60);
    for (SaleBillLine& l : keep)
      if (Chance(40)) {
        l.saleCount = l.saleShowCount = 1 + Pick(static_cast<int>(std::lround(l.saleCount)));
        l.saleAmount = RoundMoney(l.saleCount * l.salePrice);
      }
    SaleBillSaveInput in =
        RandomBill(cust, cust == b.cust ? oldBal : 0, cardId, keepLines ? &keep : nullptr);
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
    if (!b.delivering.empty() && !keepLines) ++reached_.deliveriesDropped;
    b.delivering = keepLines ? keep : std::vector<SaleBillLine>();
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
    if (!b.delivering.empty()) ++reached_.deliveringDeleted;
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

  // A card of any kind the counter sells: stored value (money), count (whole uses), package
  // (items of products, their money on the card) or finance (deposits scheduled by month).
  void IssueCard(std::ostream& what) {
    LiveCard c;
    c.cust = Pick(kCustomerCount);
    c.no = "V" + std::to_string(++cardSeq_);
    const int kinds[] = {kStoredValueCard, kStoredValueCard, kCountCard, kPackageCard,
                         kFinanceCard};
    c.type = kinds[Pick(5)];
    double add = Cents(0, 300), free = Chance(30) ? Cents(0, 50) : 0;
    if (c.type == kCountCard) add = 1 + Pick(20), free = Pick(3);
    if (c.type == kFinanceCard) add = 1200, free = 0;
    const double items = c.type == kPackageCard ? add : 0;
    if (c.type == kPackageCard) add = free = 0;
    what << "issue " << CVekDataCommon::VipCardKindName(c.type) << " " << c.no << " to "
         << kCustomers[c.cust] << " " << add << "+" << free << " items " << items;
    std::string msg;
    ASSERT_TRUE(Run(
        [&](std::string& m) {
          Json::Value extra(Json::objectValue);
          extra["AddAmount"] = MoneyText(add);
          extra["FreeAmount"] = MoneyText(free);
          extra["EndDate"] = "2099-12-31";
          return CVekDataCommon::SaveVipCard(c.no, c.id, Code(c.cust), "", c.type, "", "", extra,
                                             "admin") &&
                 CardOp(c, kVipOptIssue, add, free, "I-" + c.no) &&
                 (items == 0 || CVekDataCommon::SaveVipCardItem(c.id, "P1", "", items, 0,
                                                                kVipOptRecharge, "", &m)) &&
                 (c.type != kFinanceCard ||
                  CVekDataCommon::SaveFinanceCardDeposits(c.id, "理财一年", false, &m));
        },
        msg))
        << msg;
    c.status = db_->ExecForScalarInt("select Status from T_VipCard where CardID=?", {c.id});
    cards_.push_back(c);
  }

  // An item of the package card with something left, "" none.
  std::string OpenItem(const LiveCard& c) {
    return db_->ExecForScalarStr(
        "select CardItemID from T_VipCardItem where CardID=? and LeaveAmount>=1 order by ID "
        "limit 1",
        {c.id});
  }

  LiveCard* AnyCard() {
    return cards_.empty() ? nullptr : &cards_[Pick(static_cast<int>(cards_.size()))];
  }

  // A recharge, consumption or return; a returned card takes none. Count cards move whole
  // uses; a package card is recharged and consumed through its items; a finance card's
  // money comes from its deposits only.
  void CardStep(std::ostream& what, int type) {
    LiveCard* c = AnyCard();
    if (!c) return;
    if (type == kVipOptRecharge && c->type == kFinanceCard) return;
    const bool uses = c->type == kCountCard;
    const std::string item = c->type == kPackageCard ? OpenItem(*c) : "";
    double add = 0, free = 0;
    if (type == kVipOptRecharge) {
      add = uses ? 1 + Pick(10) : Cents(1, 200);
      free = Chance(30) ? (uses ? Pick(3) : Cents(0, 40)) : 0;
    } else if (type == kVipOptConsume) {
      const double leave = Leave(c->id);
      if (leave < (uses ? 1 : 0.01)) return;
      if (c->type == kPackageCard && item.empty()) return;
      add = uses ? 1 + Pick(static_cast<int>(leave)) : Cents(0.01, leave);
      if (!item.empty())
        add = std::min(add, Num("select LeaveAmount from T_VipCardItem where CardItemID=?",
                                {item}));
    }
    what << CVekDataCommon::VipOptName(type) << " " << CVekDataCommon::VipCardKindName(c->type)
         << " " << c->no << " " << add << "+" << free;
    std::string msg;
    const std::string optID = "O" + std::to_string(++optSeq_);
    const bool ok = Run(
        [&](std::string& m) {
          if (c->type == kPackageCard && type == kVipOptRecharge)
            return CVekDataCommon::SaveVipCardItem(c->id, Chance(50) ? "P1" : "P3", "", add, free,
                                                   kVipOptRecharge, optID, &m);
          if (c->type == kPackageCard && type == kVipOptConsume)
            return CVekDataCommon::UpdateVipCardItem(item, kVipOptConsume, add, 0, 1, optID, &m);
          return CardOp(*c, type, add, free, optID, &m);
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
    ++reached_.cardKinds[c->type];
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

  // ---- Points by hand ----

  // Points redeemed, given or opened by hand on the customer's default card.
  void PointsByHand(std::ostream& what) {
    const int cust = Pick(kCustomerCount);
    const int types[] = {kScoreRedeem, kScoreGiven, kScoreOpening};
    const int type = types[Pick(3)];
    const double points = 1 + Pick(200);
    what << ScoreTypeName(type) << " " << points << " points of " << kCustomers[cust];
    std::string msg;
    ASSERT_TRUE(BookScoreByHand(kCustomers[cust], type, type == kScoreRedeem ? -points : points,
                                Code(cust), ScoreTypeName(type), msg))
        << msg;
    ++reached_.points;
  }

  // ---- Sale orders, their deposits and their deliveries ----

  SaleDraftLine OrderLine() {
    const char* const items[][2] = {{"P1", ""}, {"P2", "P2-A"}, {"P3", ""}};
    const auto& it = items[Pick(3)];
    SaleDraftLine l;
    l.line = sale_test::Line(it[0], it[1], 1 + Pick(6), Cents(1, 30));
    l.line.saleAmount = RoundMoney(l.line.saleAmount);
    l.prodCode = it[0];
    return l;
  }

  // A new order with a deposit now and then; or a saved one again with another deposit and
  // now and then another line. A deposit later receipts drew on refuses to change.
  void SaveOrder(std::ostream& what) {
    SaleOrder o;
    std::string msg;
    if (!orders_.empty() && Chance(40)) {
      const int64_t id = orders_[Pick(static_cast<int>(orders_.size()))];
      ASSERT_TRUE(LoadSaleOrder(id, o, msg)) << msg;
      if (o.savedStatus == kOrderClosed) return;
      what << "re-save order " << o.billCode;
      if (Chance(30)) o.bill.lines.push_back(OrderLine());
    } else {
      o = NewSaleOrder();
      o.bill.billDate = "2024-03-05";
      o.bill.custName = kCustomers[Pick(kCustomerCount)];
      for (int n = 1 + Pick(2); n > 0; --n) o.bill.lines.push_back(OrderLine());
      what << "new order of " << o.bill.custName;
    }
    const double total = ComputeOrderTotals(o).discountAmount;
    if (Chance(60)) o.deposit = Chance(70) ? Cents(0, total) : 0;
    o.depositAccount = Chance(30) ? "银行" : "";
    what << " deposit " << o.deposit;
    OrderSaveResult r;
    if (!SaveSaleOrder(o, r)) {
      ASSERT_EQ("订单的订金已经使用，不能修改订金！", r.msg);
      what << " refused: " << r.msg;
      ++reached_.depositRefusals;
      return;
    }
    if (o.orderId == 0) orders_.push_back(r.orderId);
    if (o.deposit >= kHalfCent) ++reached_.ordersWithDeposit;
  }

  // A sale bill of the order's customer delivering some of what its lines still lack,
  // paid any of the ways a bill is paid.
  void DeliverOrder(std::ostream& what) {
    if (orders_.empty()) return;
    const int64_t id = orders_[Pick(static_cast<int>(orders_.size()))];
    std::vector<OrderLineToDeliver> open;
    std::string msg;
    ASSERT_TRUE(LinesToDeliver({id}, {}, open, msg)) << msg;
    std::vector<SaleBillLine> lines;
    for (const OrderLineToDeliver& o : open) {
      if (o.leaveCount < 1 || Chance(25)) continue;
      SaleBillLine l = sale_test::Line(o.stored.prodId, o.stored.prodItemId,
                                       1 + Pick(static_cast<int>(std::lround(o.leaveCount))),
                                       o.stored.showPrice);
      l.saleAmount = RoundMoney(l.saleAmount);
      l.rowId = o.stored.rowId;
      lines.push_back(l);
    }
    if (lines.empty()) return;
    int cust = 0;
    while (kCustomers[cust] != open.front().custName) ++cust;
    LiveBill b;
    b.cust = cust;
    b.delivering = lines;
    const SaleBillSaveInput in = RandomBill(cust, 0, b.cardId, &lines);
    ASSERT_TRUE(SaveBill(in, b.saleId, b.code, msg)) << msg;
    what << "deliver order " << open.front().billCode << " by " << b.code << " get "
         << in.header.getAmount << " bal " << in.header.balAmount;
    ++reached_.deliveries;
    bills_.push_back(b);
  }

  // Deletes an order with its deposit; a deposit later receipts drew on refuses it.
  void DeleteOrder(std::ostream& what) {
    if (orders_.empty()) return;
    const int pick = Pick(static_cast<int>(orders_.size()));
    what << "delete order " << orders_[pick];
    const OrderBatchOutcome out = DeleteSaleOrders({orders_[pick]});
    if (out.done != 1) {
      ASSERT_EQ(1u, out.refused.size()) << out.msg;
      EXPECT_NE(std::string::npos, out.refused[0].find("订单的订金已经使用")) << out.refused[0];
      what << " refused: " << out.refused[0];
      ++reached_.depositRefusals;
      return;
    }
    ++reached_.ordersDeleted;
    orders_.erase(orders_.begin() + pick);
  }

  // ---- Service cards and care records ----

  struct LiveSerCard {
    std::string cscid;
    int cust = 0;
  };
  struct LiveRecord {
    std::string id;
    int cust = 0;
  };

  // A course card or a box set (one unit of P3 out of stock), paid at issue in part or whole.
  void IssueSerCard(std::ostream& what) {
    ServiceCardIssue in;
    in.serCardType = Chance(50) ? kCourseCard : kBoxSetCard;
    const int cust = Pick(kCustomerCount);
    in.custName = kCustomers[cust];
    in.prodName = in.serCardType == kCourseCard ? "美容疗程" : "货品P3";
    in.times = std::to_string(1 + Pick(4));
    in.salePrice = in.discountPrice = Cents(10, 300);
    in.getAmount = Chance(30) ? in.discountPrice : Cents(0, in.discountPrice);
    in.account = Chance(30) ? "银行" : "现金";
    in.adviser = "admin";
    in.startDate = "2024-03-05";
    in.endDate = "2099-12-31";
    what << "issue service card " << in.prodName << " to " << in.custName << " price "
         << in.discountPrice << " paid " << in.getAmount;
    ServiceCardResult r;
    ASSERT_TRUE(IssueServiceCard(in, r)) << r.msg;
    serCards_.push_back({r.cscid, cust});
    ++reached_.serviceCards;
  }

  // Deletes a card; one that care records use refuses.
  void DeleteSerCard(std::ostream& what) {
    if (serCards_.empty()) return;
    const int pick = Pick(static_cast<int>(serCards_.size()));
    what << "delete service card " << serCards_[pick].cscid;
    std::string msg;
    if (!DeleteServiceCard(serCards_[pick].cscid, msg)) {
      ASSERT_EQ("该卡已有护理记录，请先删除护理记录！", msg);
      what << " refused";
      return;
    }
    serCards_.erase(serCards_.begin() + pick);
    ++reached_.serviceCardsDeleted;
  }

  // A care record against an open card of the customer, or paid on the spot (free now and
  // then); or a saved one again with other money, on the same customer.
  void SaveRecord(std::ostream& what) {
    CareRecordInput in;
    int cust = Pick(kCustomerCount);
    double later = 0;
    if (!records_.empty() && Chance(35)) {
      const LiveRecord& r = records_[Pick(static_cast<int>(records_.size()))];
      in.csRecordID = r.id;
      cust = r.cust;
      later = Num("select LastPayAmount from T_CSRecords where CSRecordID=?", {r.id});
    }
    in.custName = kCustomers[cust];
    std::vector<std::string> open;
    for (const LiveSerCard& c : serCards_)
      if (c.cust == cust &&
          db_->ExecForScalarInt("select TotalTime>UsedTime from T_CustSerCard where CSCID=?",
                                {c.cscid}) == 1)
        open.push_back(c.cscid);
    if (!in.csRecordID.empty())  // its own card, when it has one, stays usable
      in.cscid = db_->ExecForScalarStr("select CSCID from T_CSRecords where CSRecordID=?",
                                       {in.csRecordID});
    if (in.cscid.empty() && !open.empty() && Chance(50)) in.cscid = open[Pick(static_cast<int>(open.size()))];
    in.serviceName = "洗脸";
    in.times = "1";
    in.salePrice = in.discountPrice = std::max(later, Cents(0, 200));
    in.isFree = later == 0 && Chance(10);
    in.getAmount = in.isFree ? 0 : Cents(0, in.discountPrice - later);
    in.account = Chance(30) ? "银行" : "";
    in.doneDate = "2024-03-05";
    in.adviser = in.doUser = "admin";
    what << (in.csRecordID.empty() ? "new care record of " : "re-save care record of ")
         << in.custName << " card " << in.cscid << " price " << in.discountPrice << " paid "
         << in.getAmount << (in.isFree ? " free" : "");
    CareRecordResult out;
    ASSERT_TRUE(SaveCareRecord(in, out)) << out.msg;
    if (in.csRecordID.empty()) records_.push_back({out.csRecordID, cust});
    ++reached_.careRecords;
  }

  void DeleteRecord(std::ostream& what) {
    if (records_.empty()) return;
    const int pick = Pick(static_cast<int>(records_.size()));
    what << "delete care record " << records_[pick].id;
    std::string msg;
    ASSERT_TRUE(DeleteCareRecord(records_[pick].id, msg)) << msg;
    records_.erase(records_.begin() + pick);
    ++reached_.careRecordsDeleted;
  }

  // Collects what the customer's sale bills, service cards and care records owe, as the
  // statement window ticks them. The prepaid balance pays sale bills only: it is used now and
  // then up to what the ticked sale bills (listed first, so paid first) owe.
  void CollectServices(std::ostream& what) {
    const int cust = Pick(kCustomerCount);
    OwedBillsPayment pay{.custName = kCustomers[cust], .date = "2024-03-05"};
    double owed = 0;
    auto tick = [&](const std::string& sql, const char* type) {
      CDbQuery q = db_->ExecQuery(sql, {Code(cust)});
      for (; !q.eof(); q.nextRow())
        if (Chance(50)) {
          pay.bills.push_back({q.getStringField(0), type});
          owed += q.getFloatField(1);
        }
    };
    if (Chance(30))
      tick("select SaleID,round(OweAmount,2) from T_Sale where CompanyCode=? and BillType<>-1 "
           "and round(OweAmount,2)>0 order by SaleID",
           "3");
    const double saleOwed = RoundMoney(owed);
    tick("select CSCID,round(OweAmount,2) from T_CustSerCard where CustID=? and "
         "round(OweAmount,2)>0 order by CSCID",
         "12");
    tick("select CSRecordID,round(OweAmount,2) from T_CSRecords where CustID=? and IsFree<>1 "
         "and round(OweAmount,2)>0 order by CSRecordID",
         "10");
    if (pay.bills.empty() || saleOwed == RoundMoney(owed)) return;
    owed = RoundMoney(owed);
    pay.fromBalance =
        Chance(40) ? Cents(0, std::min(std::max(Prepaid(cust), 0.0), saleOwed)) : 0;
    pay.amount = Cents(0.01, std::max(0.01, owed - pay.fromBalance));
    pay.account = Chance(30) ? "银行" : "";
    what << "collect " << pay.bills.size() << " documents of " << pay.custName << " "
         << pay.amount << " balance " << pay.fromBalance << ":";
    for (const OwedBillKey& k : pay.bills) what << " " << k.oweType << "/" << k.billID;
    OwedBillsResult out;
    ASSERT_TRUE(CollectOwedBills(pay, out)) << out.msg;
    ++reached_.serviceCardsPaid;
  }

  // A care record's own debt collected from the record list.
  void CollectRecord(std::ostream& what) {
    if (records_.empty()) return;
    const std::string id = records_[Pick(static_cast<int>(records_.size()))].id;
    double owed = 0;
    if (!CareRecordDebtRefusal(id, owed).empty() || owed < 0.01) return;
    const double amount = Cents(0.01, owed);
    what << "collect care record " << id << " " << amount;
    std::string msg;
    ASSERT_TRUE(CollectCareRecordDebt(id, amount, "", "2024-03-05", msg)) << msg;
    ++reached_.careCollected;
  }

  // ---- Stock received ----

  // Goods received as a purchase writes them: the ledger's batch, then the current stock
  // counted again from the ledger.
  void ReceiveStock(std::ostream& what) {
    const char* const items[][2] = {{"P1", ""}, {"P2", "P2-A"}, {"P2", "P2-B"}, {"P3", ""}};
    const auto& it = items[Pick(4)];
    const double count = 1 + Pick(20), price = Cents(1, 10);
    what << "receive " << count << " of " << it[0] << "/" << it[1] << " at " << price;
    std::string msg;
    ASSERT_TRUE(Run(
        [&](std::string&) {
          return CVekDataCommon::ChangStock(*db_, {.prodID = it[0],
                                                   .prodItemID = it[1],
                                                   .changeType = "采购进货",
                                                   .billCode = "JHD" + std::to_string(++stockSeq_),
                                                   .changeDate = "2024-03-05",
                                                   .count = count,
                                                   .price = price,
                                                   .pcPrice = price}) &&
                 CVekDataCommon::RecountStock(*db_, {it[0]},
                                              it[1][0] ? std::vector<std::string>{it[1]}
                                                       : std::vector<std::string>{},
                                              0);
        },
        msg));
    ++reached_.stockReceipts;
  }

  // ---- The checks: every stored figure against the rows it sums up ----

  // Customers: owed = their bills less what their receipts paid on bills, and what their
  // service cards and care records (free ones cost nothing) still owe; prepaid = what
  // their deposits hold; points = their points rows.
  std::string CustomerFigures() {
    return Offending(
        *db_,
        "select CustName,Owed,OwedRows,Prepaid,PrepaidRows,Points,PointRows from (select "
        "c.CustName,round(c.CurAmount+c.InitAmount,2) as Owed,round((select "
        "ifnull(sum(s.DiscountAmount*s.Copies),0) from T_Sale s where s.CompanyCode=c.CustCode "
        "And s.BillType<>-1)-(select ifnull(sum(a.RecAmount),0) from T_Receipts a join "
        "T_ReceiptsMain m on a.MainBillID=m.ID where m.CompanyCode=c.CustCode And m.BillType<>17 "
        "And a.BillType in (1,3,19))+(select ifnull(sum(k.DiscountPrice-(select "
        "ifnull(sum(a.RecAmount),0) from T_Receipts a where a.BillCode=k.BillCode And "
        "a.BillType in (11,12))),0) from T_CustSerCard k where k.CustID=c.CustCode)+(select "
        "ifnull(sum(r.DiscountPrice-(select ifnull(sum(a.RecAmount),0) from T_Receipts a where "
        "a.BillCode=r.BillCode And a.BillType in (9,10))),0) from T_CSRecords r where "
        "r.CustID=c.CustCode And r.IsFree<>1),2) as OwedRows,"
        "round(c.BalanceAmount+c.InitBalAmount,2) as Prepaid,round((select ifnull(sum(a.BalanceAmount),0) from T_Receipts a join "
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
  // 0; a finance card's scheduled deposits are left to the self-check), and the status and
  // number the sequence gave them.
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
        "o.CardID=c.CardID where c.CardNo<>c.CustCode And c.CardType<>16384 And (abs(c.AddAmount-o.A)>0.004 Or "
        "abs(c.FreeAmount-o.F)>0.004 Or abs(c.UsedAmount-o.U)>0.004 Or "
        "abs(c.LeaveAmount-o.L)>0.004)");
    for (const LiveCard& c : cards_) {
      // A finance card's status follows its deposits' periods: the self-check has its figures.
      if (c.type == kFinanceCard && !c.returned) continue;
      const std::string expected = c.returned ? c.no + kRetiredSuffix + "|2"
                                              : c.no + "|" + std::to_string(c.status);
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
      case 11:
        UndoCardOp(what);
        break;
      case 12:
        PointsByHand(what);
        break;
      case 13:
        SaveOrder(what);
        break;
      case 14:
        DeliverOrder(what);
        break;
      case 15:
        DeleteOrder(what);
        break;
      case 16:
        IssueSerCard(what);
        break;
      case 17:
        DeleteSerCard(what);
        break;
      case 18:
        SaveRecord(what);
        break;
      case 19:
        DeleteRecord(what);
        break;
      case 20:
        CollectServices(what);
        break;
      case 21:
        CollectRecord(what);
        break;
      default:
        ReceiveStock(what);
        break;
    }
  }

  // The last lines of the log, where a failed step says why.
  static std::string LogTail() {
    const std::string log = ReadLog();
    size_t from = log.size();
    for (int n = 0; n < 8 && from > 0; ++n) from = log.rfind('\n', from - 1);
    return from == std::string::npos ? log : log.substr(from + 1);
  }

  // The sequence of one seed: steps drawn by weight, each checked.
  void RunSeed(unsigned seed, int steps) {
    rng_.seed(seed);
    // Weights of the kinds of step, in the order Step numbers them.
    std::discrete_distribution<int> kinds({
        20, 14, 7, 14, 8, 3, 8,  // bills: new, re-save, delete; collect, deposit, opening, receipt
        7, 5, 4, 5, 8,           // cards: issue, recharge, consume, return, undo
        4,                       // points by hand
        6, 7, 2,                 // orders: save, deliver, delete
        4, 2, 5, 2, 4, 2,        // service cards, care records: issue, delete, save, delete,
                                 // collect with others, collect one
        3});                     // stock received
    for (int step = 0; step < steps; ++step) {
      std::ostringstream what;
      const int kind = kinds(rng_);
      {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
        Step(kind, what);
      }
      if (HasFailure()) {
        ADD_FAILURE() << "seed " << seed << " step " << step << " failed: " << what.str()
                      << "\nthe log ends:\n" << LogTail();
        return;
      }
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step << ": " << what.str());
      Check();
      if (HasFailure()) return;
      ++reached_.steps;
      if (steps > 1000 && (step + 1) % 1000 == 0)
        std::cout << "seed " << seed << ": " << step + 1 << " steps" << std::endl;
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
    for (const auto& [count, what] : std::initializer_list<std::pair<int, const char*>>{
             {r.points, "points by hand"},
             {r.ordersWithDeposit, "orders with a deposit"},
             {r.deliveries, "deliveries"},
             {r.deliveringDeleted, "delivering bills deleted"},
             {r.deliveriesDropped, "delivering bills re-saved without their orders"},
             {r.ordersDeleted, "orders deleted"},
             {r.serviceCards, "service cards"},
             {r.serviceCardsPaid, "service documents collected"},
             {r.serviceCardsDeleted, "service cards deleted"},
             {r.careRecords, "care records"},
             {r.careRecordsDeleted, "care records deleted"},
             {r.careCollected, "care records collected"},
             {r.stockReceipts, "stock received"}})
      EXPECT_GT(count, 0) << "seed " << seed << ": " << what;
    for (int kind : {kStoredValueCard, kCountCard, kPackageCard, kFinanceCard})
      EXPECT_GT(r.cardKinds.count(kind), 0u)
          << "seed " << seed << ": operations on cards of kind " << kind;
    std::cout << "seed " << seed << ": " << r.steps << " steps, " << r.deletedPaidLater
              << " bills deleted after later receipts, " << r.movedWithReceipts
              << " moved with their receipts, " << r.refused << " moves refused, "
              << r.balanceCollected << " collections using the balance, " << r.cardBills
              << " bills paid by card, " << r.returns << " returns, " << r.returnsUndone
              << " undone, " << r.cardRefusals << " refusals for returned cards, " << r.undone
              << " card operations undone, " << r.points << " points by hand, "
              << r.ordersWithDeposit << " orders with deposits, " << r.deliveries
              << " deliveries (" << r.deliveringDeleted << " deleted, " << r.deliveriesDropped
              << " dropped), " << r.ordersDeleted << " orders deleted, " << r.depositRefusals
              << " deposits refusing, " << r.serviceCards << " service cards ("
              << r.serviceCardsDeleted << " deleted), " << r.serviceCardsPaid
              << " service collections, " << r.careRecords << " care records saved ("
              << r.careRecordsDeleted << " deleted, " << r.careCollected << " collected), "
              << r.stockReceipts << " stock receipts\n";
  }

  std::mt19937 rng_;
  std::vector<LiveBill> bills_;
  std::vector<LiveCard> cards_;
  std::vector<std::string> deleted_;
  std::vector<int64_t> orders_;
  std::vector<LiveSerCard> serCards_;
  std::vector<LiveRecord> records_;
  Reached reached_;
  int cardSeq_ = 0, optSeq_ = 0, stockSeq_ = 0;
};

TEST_F(LedgerSequenceTest, EveryFigureEqualsItsRowsAfterEveryStep) {
  const char* one = std::getenv("VEK_LEDGER_SEED");
  const char* steps = std::getenv("VEK_LEDGER_STEPS");
  const int count = steps ? std::atoi(steps) : kDefaultSteps;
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
  RunSeed(GetParam(), kDefaultSteps);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LedgerSequenceSeeds, testing::Values(7u, 1009u, 2718u));

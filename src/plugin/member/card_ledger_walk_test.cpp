// A seeded random walk over the member card ledger alone: issue, consumption, recharge,
// loss report, cancellation, disable, enable, return, re-saving and undoing any of them, on
// count, period, stored-value and package cards, with the clock moving on. After every step
// each card's stored figures, status, items, number and end date are compared with what
// its live operation rows say; refusals must leave the database exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "member/card_ledger.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

using namespace CVekDataCommon;

namespace {

// Rounds a money figure to whole cents so that sums compare exactly and not as floats; for example
// 12.3 becomes 1230.
long long Cents(double v) { return std::llround(v * 100); }

// Formats cents as a decimal with two places, putting the sign before the whole number so -5 gives
// "-0.05"; the layout matches the printf('%.2f') text that Stored reads, so the two strings
// compare directly.
std::string CentsText(long long c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", std::llabs(c) / 100,
                std::llabs(c) % 100);
  return buf;
}

// Each seed parameter drives rng_, so a failing run can be replayed; cards_ is what the walk
// expects of each card and live_ lists the operation rows it believes are not deleted, in the
// order they were saved.
class CardLedgerWalk : public RecordsTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  // Expected state of one card, kept beside the database; retired and returnOpt are empty unless
  // the card is returned, and beforeReturn is compared with Stored() when the return is undone.
  struct Card {
    std::string id;
    std::string no;  // the number it was issued with
    int type = 0;
    std::string end;      // the end date the rules give it
    std::string retired;  // its number while returned ("" when not)
    std::string returnOpt;
    std::string beforeReturn;  // number, figures and status just before the return
  };
  // One operation row the walk thinks is still live; Undo and Resave pick from these, and item
  // marks rows saved through the package-item calls so Resave skips them.
  struct Live {
    std::string optID;
    std::string cardID;
    int type = 0;
    bool item = false;  // names a package item
  };

  // Every card in the walk belongs to customer C1, and the ini value is set before any card is
  // saved.
  void SetUp() override {
    RecordsTest::SetUp();
    AddCustomer("C1", "甲");
    SetClientIni("SYSCONFIG", "MOBDATASHOPNAME", "总店");
  }

  // Uniform-ish draw in [0, n) from the seeded generator; n must be positive, so callers check for
  // empty lists first.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::string Today() { return CUtil::GetCurDateTimeString(0); }
  std::string DaysFromToday(int days) {
    return CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), days), 0);
  }
  // Ids W1, W2, … only grow and are never reused after an undo, so a deleted row's id never names
  // a new one.
  std::string NewID() { return "W" + std::to_string(++keys_); }
  // Returns nullptr for a card no longer in cards_; callers dereference it directly, relying on
  // live_ never naming a card that was dropped.
  Card* Find(const std::string& cardID) {
    for (Card& c : cards_)
      if (c.id == cardID) return &c;
    return nullptr;
  }

  // Saves one operation row of the given type for c under optID, passing add both as the amount
  // and the paid amount, with bonus and end date carried in extra; msg may be null on steps that
  // must succeed.
  bool Record(const Card& c, int type, double add, double free, int isTongji,
              const std::string& optID, const std::string& end, std::string* msg) {
    Json::Value extra;
    extra["AddAmount"] = CUtil::GetFormatString(add, 2);
    extra["FreeAmount"] = CUtil::GetFormatString(free, 2);
    extra["EndDate"] = end;
    return SaveVipCardOpt(optID, "C1", c.id, type, "", add, 0, add, isTongji, extra, false, false,
                          msg);
  }

  // ---- What the rows say ----

  // "Add|Free|Used|Leave|Status" as stored.
  std::string Stored(const Card& c) {
    return Row(
        "select printf('%.2f|%.2f|%.2f|%.2f|',AddAmount,FreeAmount,UsedAmount,LeaveAmount)"
        "||Status from T_VipCard where CardID=?",
        {c.id});
  }
  // The same, from the card's live operation rows alone: paid and bonus of the counted
  // issues and recharges, used of the counted consumptions (a period card counts every use
  // and keeps the figures it was issued with, here none), a balance of 0 once returned,
  // and the status of the latest live status operation.
  std::string FromRows(const Card& c) {
    const bool period = c.type == kPeriodCard;
    long long add = 0, free = 0, used = 0;
    int status = kCardNormal;
    CDbQuery q = db_->ExecQuery(
        "select OptType,AddAmount,FreeAmount,IsTongji from T_VipCardOptList where CardID=? And "
        "IsDelete=0 order by ID",
        {c.id});
    for (; !q.eof(); q.nextRow()) {
      const int type = q.getIntField(0);
      const long long a = Cents(q.getFloatField(1)), f = Cents(q.getFloatField(2));
      const bool counted = q.getIntField(3) == 1;
      // A counted consumption uses its paid plus bonus on ordinary cards; on a period card every
      // consumption, counted or not, adds only its amount.
      if (type == kVipOptConsume && (period || counted)) used += period ? a : a + f;
      if (!period && counted && (type == kVipOptIssue || type == kVipOptRecharge)) {
        add += a;
        free += f;
      }
      // Status follows the last status row in ID order, so a loss after an enable leaves the card
      // lost, and found and enable both bring it back to normal.
      if (type == kVipOptLoss) status = kCardLost;
      if (type == kVipOptFound || type == kVipOptEnable) status = kCardNormal;
      if (type == kVipOptDisable) status = kCardDisabled;
      if (type == kVipOptReturn) status = kCardReturned;
    }
    // A returned or period card has no balance; otherwise paid plus bonus minus used, e.g. a
    // stored-value card issued 10.00 with 2.00 bonus and a counted 3.00 use gives
    // "10.00|2.00|3.00|9.00|" followed by the normal status.
    const long long leave = period || status == kCardReturned ? 0 : add + free - used;
    return CentsText(add) + "|" + CentsText(free) + "|" + CentsText(used) + "|" + CentsText(leave) +
           "|" + std::to_string(status);
  }
  // Each package item "ProdID Add|Free|Used|Leave|Status", stored and from the rows.
  std::string StoredItems(const Card& c) {
    std::string out;
    CDbQuery q = db_->ExecQuery(
        "select ProdID||' '||printf('%.2f|%.2f|%.2f|%.2f|',AddAmount,FreeAmount,UsedAmount,"
        "LeaveAmount)||Status from T_VipCardItem where CardID=? order by ProdID",
        {c.id});
    // One line per item ordered by ProdID, the same order the std::map in ItemsFromRows gives.
    for (; !q.eof(); q.nextRow()) out += q.getStringField(0) + "\n";
    return out;
  }
  std::string ItemsFromRows(const Card& c) {
    std::map<std::string, std::vector<long long>> items;  // add, free, used
    CDbQuery q = db_->ExecQuery(
        "select ProdID,OptType,AddAmount,FreeAmount,IsDelete,IsTongji from T_VipCardOptList "
        "where CardID=? And ProdID<>'' order by ID",
        {c.id});
    for (; !q.eof(); q.nextRow()) {
      // The entry is created before deleted or uncounted rows are skipped, so an item whose rows
      // are all undone still appears with zero figures.
      std::vector<long long>& f = items[q.getStringField(0)];
      f.resize(3);
      if (q.getIntField(4) != 0 || q.getIntField(5) != 1) continue;
      const int type = q.getIntField(1);
      if (type == kVipOptRecharge || type == kVipOptIssue) {
        f[0] += Cents(q.getFloatField(2));
        f[1] += Cents(q.getFloatField(3));
      } else if (type == kVipOptConsume) {
        f[2] += Cents(q.getFloatField(2));
      }
    }
    std::string out;
    // Items share the card's state: returned while the card is returned, else normal; balance is
    // paid plus bonus minus used.
    for (const auto& [prod, f] : items) {
      out += prod + " " + CentsText(f[0]) + "|" + CentsText(f[1]) + "|" + CentsText(f[2]) + "|" +
             CentsText(f[0] + f[1] - f[2]) + "|" +
             std::to_string(c.retired.empty() ? kCardNormal : kCardReturned) + "\n";
    }
    return out;
  }
  // The end date of the latest remaining issue or recharge row; today when none.
  std::string RemainingEnd(const Card& c) {
    // Takes the greatest EndDate text among live issue and recharge rows; with none the query
    // yields an empty string and today is used instead.
    const std::string end =
        Str("select max(EndDate) from T_VipCardOptList where CardID=? And IsDelete=0 And OptType "
            "in(?,?)",
            {c.id, kVipOptIssue, kVipOptRecharge});
    return end.empty() ? Today() : end;
  }
  // The days the latest live disable kept, or fallback.
  int DisabledDays(const Card& c, int fallback) {
    // A disable row keeps its day count in AddAmount, since Status passes the days as the amount;
    // the latest live one wins.
    const std::string days =
        Str("select AddAmount from T_VipCardOptList where CardID=? And IsDelete=0 And OptType=? "
            "order by ID desc limit 1",
            {c.id, kVipOptDisable});
    return days.empty() ? fallback : static_cast<int>(CUtil::ToDouble(days));
  }

  // "" when every card agrees with its rows; else what differs.
  std::string Check() {
    std::string out;
    for (const Card& c : cards_) {
      const std::string where = "card " + c.no + " (" + std::to_string(c.type) + "): ";
      const std::string rows = FromRows(c);
      if (Stored(c) != rows) out += where + "stored " + Stored(c) + " rows " + rows + "\n";
      const std::string number = Str("select CardNo from T_VipCard where CardID=?", {c.id});
      const std::string want = c.retired.empty() ? c.no : c.retired;
      if (number != want) out += where + "number " + number + " expected " + want + "\n";
      const std::string end = Str("select EndDate from T_VipCard where CardID=?", {c.id});
      if (end != c.end) out += where + "end date " + end + " expected " + c.end + "\n";
      if (c.type == kPackageCard && StoredItems(c) != ItemsFromRows(c))
        out += where + "items\n" + StoredItems(c) + "rows\n" + ItemsFromRows(c);
      VipCardSums s;
      if (!GetVipCardSumInfo(c.id, &s)) out += where + "sums not read\n";
      if (Stored(c) != rows) out += where + "recomputed sums differ: " + Stored(c) + "\n";
    }
    return out;
  }

  // ---- Steps ----

  void Issue() {
    const int kinds[] = {kCountCard, kPeriodCard, kStoredValueCard, kPackageCard};
    Card c;
    c.type = kinds[Pick(4)];
    // Removed cards are counted so a number is never reused after an undone issue; with two cards
    // left and one removed the next is N4.
    c.no = "N" + std::to_string(cards_.size() + removed_ + 1);
    c.end = DaysFromToday(30 + Pick(400));
    // Count cards start with 1–10 paid and 0–2 bonus, stored-value cards with 0.01–500.00 paid and
    // 0–19 bonus, period and package cards with nothing.
    const double add = c.type == kCountCard         ? 1 + Pick(10)
                       : c.type == kStoredValueCard ? (1 + Pick(50000)) / 100.0
                                                    : 0;
    const double free = c.type == kCountCard ? Pick(3) : c.type == kStoredValueCard ? Pick(20) : 0;
    Json::Value extra;
    extra["AddAmount"] = CUtil::GetFormatString(add, 2);
    extra["FreeAmount"] = CUtil::GetFormatString(free, 2);
    extra["EndDate"] = c.end;
    ASSERT_TRUE(SaveVipCard(c.no, c.id, "C1", "", c.type, "", "", extra, "admin"));
    const std::string optID = NewID();
    // The card row and its issue operation are saved separately; the issue is counted so FromRows
    // includes its amounts.
    ASSERT_TRUE(Record(c, kVipOptIssue, add, free, 1, optID, c.end, nullptr));
    cards_.push_back(c);
    live_.push_back({optID, c.id, kVipOptIssue});
  }

  // Anything on a returned card is refused and changes nothing.
  void ExpectRefused(const std::function<bool(std::string*)>& action, const char* text) {
    // A refused call must return false, give exactly the expected message, and leave no difference
    // between the two snapshots.
    const std::string before = Snapshot();
    std::string msg;
    ASSERT_FALSE(action(&msg));
    ASSERT_EQ(text, msg);
    ASSERT_EQ("", Diff(before, Snapshot()));
    ++refusals_;
  }

  double Leave(const Card& c) {
    return Num("select LeaveAmount from T_VipCard where CardID=?", {c.id});
  }

  void Consume(Card& c) {
    const std::string optID = NewID();
    // About one consumption in six is uncounted, which FromRows ignores except on period cards.
    const int isTongji = Pick(6) == 0 ? 0 : 1;
    if (!c.retired.empty()) {
      return ExpectRefused(
          [&](std::string* m) { return Record(c, kVipOptConsume, 1, 0, 1, optID, "", m); },
          kReturnedCardRefusal);
    }
    // Half the package consumptions go to an item chosen by offset 0–2; a missing item skips the
    // step, and a failure is accepted only with the item-shortfall message.
    if (c.type == kPackageCard && Pick(2) == 0) {
      const std::string item =
          Str("select CardItemID from T_VipCardItem where CardID=? order by ID limit 1 offset ?",
              {c.id, Pick(3)});
      if (item.empty()) return;
      std::string msg;
      if (UpdateVipCardItem(item, kVipOptConsume, (1 + Pick(5000)) / 100.0, 0, isTongji, optID,
                            &msg)) {
        live_.push_back({optID, c.id, kVipOptConsume, true});
      } else {
        ASSERT_EQ("套餐项目余额不足！", msg);
      }
      return;
    }
    double want = 1;
    if (c.type == kCountCard) want = 1 + Pick(4);
    if (c.type == kStoredValueCard || c.type == kPackageCard) want = (1 + Pick(30000)) / 100.0;
    // A counted consumption above the stored balance is skipped rather than tried, with 0.001 of
    // slack for float rounding; period cards and uncounted uses are not limited.
    if (c.type != kPeriodCard && isTongji == 1 && want > Leave(c) + 0.001) return;
    ASSERT_TRUE(Record(c, kVipOptConsume, want, 0, isTongji, optID, "", nullptr));
    live_.push_back({optID, c.id, kVipOptConsume});
  }

  void Recharge(Card& c) {
    const std::string optID = NewID();
    // The end date is drawn before the returned-card branch, so the generator moves the same way
    // whichever branch runs.
    const std::string end = DaysFromToday(Pick(500));
    if (!c.retired.empty()) {
      return ExpectRefused(
          [&](std::string* m) { return Record(c, kVipOptRecharge, 5, 0, 1, optID, end, m); },
          kReturnedCardRefusal);
    }
    if (c.type == kPackageCard && Pick(2) == 0) {
      // Recharges product P0–P2 with 0.01–200.00 and, half the time, a bonus below 10.00.
      ASSERT_TRUE(SaveVipCardItem(c.id, "P" + std::to_string(Pick(3)), "",
                                  (1 + Pick(20000)) / 100.0, Pick(2) ? Pick(1000) / 100.0 : 0,
                                  kVipOptRecharge, optID));
      live_.push_back({optID, c.id, kVipOptRecharge, true});
      return;  // the item's operation carries the card's own end date
    }
    const double add = c.type == kCountCard ? 1 + Pick(10) : (1 + Pick(50000)) / 100.0;
    const double free = c.type == kCountCard ? Pick(3) : Pick(3000) / 100.0;
    ASSERT_TRUE(Record(c, kVipOptRecharge, add, free, 1, optID, end, nullptr));
    live_.push_back({optID, c.id, kVipOptRecharge});
    // The recharge's end date becomes the expected end even when it is earlier than the current
    // one, as Pick(500) may give today.
    c.end = end;
  }

  void Status(Card& c, int type) {
    const std::string optID = NewID();
    // For a disable, these 0–59 days are what a later enable or undo turns into the expected end
    // date.
    const int days = Pick(60);
    if (!c.retired.empty()) {
      return ExpectRefused(
          [&](std::string* m) { return Record(c, type, days, 0, 1, optID, "", m); },
          kReturnedCardRefusal);
    }
    ASSERT_TRUE(Record(c, type, days, 0, 1, optID, "", nullptr));
    live_.push_back({optID, c.id, type});
    // After an enable the expected end is today plus the latest live disable's days, or today when
    // none remains.
    if (type == kVipOptEnable) c.end = DaysFromToday(DisabledDays(c, 0));
  }

  void Return(Card& c) {
    if (!c.retired.empty()) return;
    const std::string optID = NewID();
    // Kept so that undoing this return can be checked to restore figures and status exactly.
    c.beforeReturn = Stored(c);
    ASSERT_TRUE(Record(c, kVipOptReturn, 0, 0, 1, optID, "", nullptr));
    const std::string now = CUtil::GetCurDateTimeString(1);
    // The expected number adds a fixed suffix and the current time's digits; for a time laid out
    // as YYYY-MM-DD HH:MM:SS the digits are YYYYMMDDHHMM.
    c.retired = c.no + "-退卡" + now.substr(0, 4) + now.substr(5, 2) + now.substr(8, 2) +
                now.substr(11, 2) + now.substr(14, 2);
    c.returnOpt = optID;
    // A returned card is expected to carry this fixed end date.
    c.end = "1970-01-01";
    live_.push_back({optID, c.id, kVipOptReturn});
  }

  void Undo() {
    if (live_.empty()) return;
    size_t i = static_cast<size_t>(Pick(static_cast<int>(live_.size())));
    // Returns are undone often enough for returned cards to come back to life.
    if (Pick(3) == 0) {
      for (size_t k = 0; k < live_.size(); ++k)
        if (live_[k].type == kVipOptReturn) i = k;
    }
    const Live o = live_[i];
    Card& c = *Find(o.cardID);
    // On a returned card only undoing the return itself is allowed; any other undo must be
    // refused.
    if (!c.retired.empty() && o.optID != c.returnOpt) {
      return ExpectRefused([&](std::string* m) { return DeleteVipOpt(o.optID, false, m); },
                           kReturnedCardUndoRefusal);
    }
    // Read before the delete: a disable's days, used when no other live disable remains.
    const int disabledDays =
        static_cast<int>(Num("select AddAmount from T_VipCardOptList where OptID=?", {o.optID}));
    std::string msg;
    ASSERT_TRUE(DeleteVipOpt(o.optID, false, &msg)) << msg;
    live_.erase(live_.begin() + static_cast<long>(i));
    switch (o.type) {
      // Undoing an issue must remove the card, its items and every live row, so the walk drops the
      // card and its live entries too; removed_ keeps card numbers unique.
      case kVipOptIssue: {
        ASSERT_EQ(0, Int("select count(*) from T_VipCard where CardID=?", {c.id}));
        ASSERT_EQ(0, Int("select count(*) from T_VipCardItem where CardID=?", {c.id}));
        ASSERT_EQ(
            0, Int("select count(*) from T_VipCardOptList where CardID=? And IsDelete=0", {c.id}));
        std::erase_if(live_, [&](const Live& l) { return l.cardID == c.id; });
        std::erase_if(cards_, [&](const Card& k) { return k.id == o.cardID; });
        ++removed_;
        return;
      }
      case kVipOptRecharge:
        // Only a period card takes its end date back from the remaining rows; other types keep the
        // expected end they had.
        if (c.type == kPeriodCard) c.end = RemainingEnd(c);
        break;
      case kVipOptReturn:
        c.retired.clear();
        c.returnOpt.clear();
        // Coming back from a return, the end date is again that of the remaining issue and
        // recharge rows.
        c.end = RemainingEnd(c);
        ASSERT_EQ(c.beforeReturn, Stored(c)) << "figures and status before the return";
        break;
      case kVipOptDisable:
        // The expected end follows the latest disable still live, or the undone one's days when
        // none is left.
        c.end = DaysFromToday(DisabledDays(c, disabledDays));
        break;
      default:
        break;
    }
  }

  // Saving a consumption or recharge again under its own id replaces it.
  void Resave() {
    std::vector<size_t> candidates;
    // Item operations are left out; only card-level consumptions and recharges are re-saved.
    for (size_t i = 0; i < live_.size(); ++i)
      if (!live_[i].item && (live_[i].type == kVipOptConsume || live_[i].type == kVipOptRecharge))
        candidates.push_back(i);
    if (candidates.empty()) return;
    const Live o =
        live_[candidates[static_cast<size_t>(Pick(static_cast<int>(candidates.size())))]];
    Card& c = *Find(o.cardID);
    const double add =
        c.type == kCountCard || c.type == kPeriodCard ? 1 + Pick(3) : (1 + Pick(5000)) / 100.0;
    const std::string end = DaysFromToday(Pick(500));
    if (!c.retired.empty()) {
      return ExpectRefused(
          [&](std::string* m) { return Record(c, o.type, add, 0, 1, o.optID, end, m); },
          kReturnedCardUndoRefusal);
    }
    ASSERT_TRUE(Record(c, o.type, add, 0, 1, o.optID, end, nullptr));
    // A re-saved recharge sets the expected end date just as a new recharge does.
    if (o.type == kVipOptRecharge) c.end = end;
    // Kept in the list: the id now names the new row (it was re-inserted, so it is the
    // newest of the card).
  }

  void MoveClock() {
    // Fixes the clock 0–2 days on from today at a time between 08:00 and 19:59.
    const std::string day = DaysFromToday(Pick(3));
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d:00", 8 + Pick(12), Pick(60));
    VekClock::SetFixed(day + time);
  }

  std::mt19937 rng_;
  std::vector<Card> cards_;
  std::vector<Live> live_;
  // keys_ numbers operation ids, removed_ counts cards dropped by undone issues, refusals_ counts
  // checked refusals.
  int keys_ = 0, removed_ = 0, refusals_ = 0;
};

TEST_P(CardLedgerWalk, FiguresStatusesAndDatesFollowTheLiveRows) {
  const unsigned seed = GetParam();
  SCOPED_TRACE("seed " + std::to_string(seed));
  rng_.seed(seed);
  // One transaction, never committed: the walk needs no disk syncs.
  DbTransaction tx(*db_);
  // Three cards exist before the first random step.
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Issue());
  int undone = 0;
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Of 16 outcomes: 0 issues, 1–3 consume, 4–5 recharge, 6 loss or found, 7 disable or enable, 8
    // return, 9–12 undo, 13 re-save, 14–15 move the clock.
    const int what = Pick(16);
    // A card is drawn even for steps that ignore it, so each step takes the same draws before its
    // action.
    Card* c = cards_.empty() ? nullptr
                             : &cards_[static_cast<size_t>(Pick(static_cast<int>(cards_.size())))];
    // Issues also when no card is left, but never beyond eight cards.
    if (what == 0 || c == nullptr) {
      if (cards_.size() < 8) {
        ASSERT_NO_FATAL_FAILURE(Issue());
      }
    } else if (what <= 3) {
      ASSERT_NO_FATAL_FAILURE(Consume(*c));
    } else if (what <= 5) {
      ASSERT_NO_FATAL_FAILURE(Recharge(*c));
    } else if (what == 6) {
      ASSERT_NO_FATAL_FAILURE(Status(*c, Pick(2) ? kVipOptLoss : kVipOptFound));
    } else if (what == 7) {
      ASSERT_NO_FATAL_FAILURE(Status(*c, Pick(2) ? kVipOptDisable : kVipOptEnable));
    } else if (what == 8) {
      ASSERT_NO_FATAL_FAILURE(Return(*c));
    } else if (what <= 12) {
      ASSERT_NO_FATAL_FAILURE(Undo());
      ++undone;
    } else if (what == 13) {
      ASSERT_NO_FATAL_FAILURE(Resave());
    } else {
      MoveClock();
    }
    // The whole ledger is checked after every step, including steps that changed nothing.
    const std::string wrong = Check();
    ASSERT_EQ("", wrong) << "seed " << seed << " step " << step;
  }
  EXPECT_GT(refusals_, 0) << "seed " << seed << ": the walk should meet returned cards";
  // With about a quarter of 600 steps drawing an undo, more than 50 undo steps are expected.
  EXPECT_GT(undone, 50);
}

// Each value is run as a separate walk with its own seed.
INSTANTIATE_TEST_SUITE_P(Seeds, CardLedgerWalk,
                         ::testing::Values(1u, 2u, 3u, 20240305u, 4242u, 90001u));

}  // namespace

/*
 * Moves a member card's row and its package items for one recorded operation, and moves them back
 * when that operation is undone. The operation type chooses the step, and the card kind, which
 * KindOf derives from the type bits, chooses the figures it touches. ApplyMove and ReverseMove
 * dispatch to the per-type helpers, which issue update statements through the shared adapter and
 * let failures throw so the caller's transaction rolls back. With figures false, amounts and dates
 * stay as they are. A return retires the card number with a time suffix that RestoreNumber later
 * strips, and change files are queued to be written after commit.
 */
#include "member/card_moves.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/vocabulary.h"
#include "ledger/receipt_delete.h"
#include "sync/change_files.h"
#include "vekcommon/util.h"

namespace CVekDataCommon::card_moves {

namespace {

using namespace vek;

// The end date of a returned card.
constexpr const char* kReturnedEnd = "1970-01-01";
// A retired number ends with this mark and the twelve digits yyyyMMddHHmm.
constexpr const char* kRetiredMark = "-退卡";
// The length of the yyyyMMddHHmm suffix that NumberBeforeReturn requires after the mark.
constexpr size_t kRetiredDigits = 12;

std::string Today() { return CUtil::GetCurDateTimeString(0); }

std::string AddDaysToToday(int days) {
  return CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), days), 0);
}

// Truncates toward zero, e.g. 2.9 gives 2 and -2.9 gives -2.
long long Whole(double v) { return static_cast<long long>(v); }

// Latest end date of the card's remaining issue and recharge rows; today when none.
std::string RemainingEndDate(const std::string& cardID) {
  // Counts only live issue and recharge rows, so once an undone recharge is marked deleted this
  // gives the end date the remaining rows grant. An empty result falls back to today.
  const std::string end = ReadText(
      "select Max(EndDate) as EndDate from T_VipCardOptList where CardID = ? And OptType "
      "in(?,?)  And IsDelete = 0 ",
      {cardID, kVipOptIssue, kVipOptRecharge});
  return end.empty() ? Today() : end;
}

// The days the card's latest live disable kept; fallback when none is live.
int DisabledDays(const std::string& cardID, int fallback) {
  // The newest live disable by ID; its AddAmount holds the days that were left, cast to int.
  CDbQuery q = Db().ExecQuery(
      "select AddAmount from T_VipCardOptList where CardID = ? And OptType=? And IsDelete=0 "
      "order by ID desc limit 1",
      {cardID, kVipOptDisable});
  return q.eof() ? fallback : static_cast<int>(q.getFloatField(0));
}

void SetStatus(const std::string& cardID, int status, bool markChanged) {
  // markChanged also clears UpdateDate, as the other card updates in this file do.
  Db().ExecDML(markChanged ? "Update T_VipCard set Status=?,UpdateDate='' where CardID=?"
                           : "Update T_VipCard set Status=? where CardID=?",
               {status, cardID});
}

// ---- Moving a card for a recorded operation ----

void ApplyConsume(const CardMove& m, Kind kind) {
  if (!m.figures) return;
  CDBAdapter& db = Db();
  if (kind == Kind::kPeriod) {  // counts the use whether or not it was free
    db.ExecDML("Update T_VipCard set UsedAmount=UsedAmount+? where CardID=?",
               {Whole(m.add), m.cardID});
  } else if (m.isTongji == 1) {
    // Count cards move whole uses and money cards move a Money value. The same value is bound
    // twice: added to UsedAmount and taken from LeaveAmount. A free use (IsTongji 0) of these
    // kinds moves nothing.
    const DbValue v = kind == Kind::kCount ? DbValue(Whole(m.add)) : Money(m.add);
    db.ExecDML(
        "Update T_VipCard set UsedAmount=UsedAmount+(?),LeaveAmount=LeaveAmount-(?) where "
        "CardID=?",
        {v, v, m.cardID});
  }
}

void ApplyRecharge(const CardMove& m, Kind kind) {
  if (!m.figures) return;
  CDBAdapter& db = Db();
  // Shared by count and money cards. LeaveAmount grows by add plus free, e.g. a recharge of 100
  // with a bonus of 20 adds 120.
  const char* sql =
      "Update T_VipCard set EndDate=?,AddAmount=AddAmount+?,FreeAmount=FreeAmount+?,"
      "LeaveAmount=LeaveAmount+? where CardID=?";
  if (kind == Kind::kPeriod) {
    // Period cards only take the new end date; their amounts stay as they are.
    db.ExecDML("Update T_VipCard set EndDate=? where CardID=?", {m.endDate, m.cardID});
  } else if (kind == Kind::kCount) {
    const long long n = Whole(m.add), f = Whole(m.free);
    db.ExecDML(sql, {m.endDate, n, f, n + f, m.cardID});
  } else {
    db.ExecDML(sql, {m.endDate, Money(m.add), Money(m.free), Money(m.add + m.free), m.cardID});
  }
}

// The card ends, its balance goes to 0 (period cards keep their figures) and its number is
// retired so that it can be issued again.
void ApplyReturn(const CardMove& m, Kind kind) {
  CDBAdapter& db = Db();
  // With figures false only the status is set here, but the number is still retired and the items
  // and IMEI rows still change below.
  if (!m.figures) {
    SetStatus(m.cardID, kCardReturned, false);
  } else if (kind == Kind::kPeriod) {
    db.ExecDML("Update T_VipCard set EndDate=?,Status=? where CardID=?",
               {kReturnedEnd, kCardReturned, m.cardID});
  } else {
    db.ExecDML("Update T_VipCard set EndDate=?,LeaveAmount=0,Status=? where CardID=?",
               {kReturnedEnd, kCardReturned, m.cardID});
  }
  // The number becomes the old number followed by the mark and twelve digits of the operation
  // time, which frees the old number for a new card.
  Renumber(m.cardID, RetiredNumber(m.cardNo, m.time));
  db.ExecDML("Update T_VipCardItem set Status=?,UpdateDate='' where CardID=?",
             {kCardReturned, m.cardID});
  // Uses m.cardNo, the number from before retiring, which is the key the IMEI rows were stored
  // under.
  db.ExecDML("Delete from T_ProdIMEI where IMEINO=?", {m.cardNo});
  // The card's change file is written only after commit, and only when change files are enabled.
  QueueCardFile(m.cardID);
}

void ApplyStatus(const CardMove& m) {
  // An enable with figures resets EndDate to today plus the days the latest live disable recorded.
  // With no live disable the fallback 0 makes EndDate today.
  if (m.optType == kVipOptEnable && m.figures) {
    // The days the card still had when it was disabled (the latest live disable).
    Db().ExecDML("Update T_VipCard set EndDate=?,Status=?,UpdateDate='' where CardID=?",
                 {AddDaysToToday(DisabledDays(m.cardID, 0)), kCardNormal, m.cardID});
    return;
  }
  // Every type that reaches here has its own case in StatusAfter, so the kCardNormal passed as
  // current is never returned for them.
  SetStatus(m.cardID, StatusAfter(m.optType, kCardNormal), true);
}

// ---- Moving a card back for an undone operation ----

// Package items are this shop's own records: they move back in online card mode too.
void ReverseItem(const CardMove& m, double add, double free, double used) {
  // Matched on card, product and product item. LeaveAmount drops by add+free-used. E.g. undoing a
  // consume of 30 passes (0, 0, 30), so UsedAmount falls by 30 and LeaveAmount rises by 30.
  Db().ExecDML(
      "Update T_VipCardItem set AddAmount=AddAmount-(?),FreeAmount=FreeAmount-(?),"
      "UsedAmount=UsedAmount-(?),LeaveAmount=LeaveAmount-(?) where CardID=? And ProdID=? And "
      "ProdItemID =?",
      {Money(add), Money(free), Money(used), Money(add + free - used), m.cardID, m.prodID,
       m.prodItemID});
}

void ReverseConsume(const CardMove& m, Kind kind) {
  CDBAdapter& db = Db();
  if (kind == Kind::kPeriod) {  // gives back the use the way it was counted
    if (m.figures)
      db.ExecDML("Update T_VipCard set UsedAmount=UsedAmount-? where CardID=?",
                 {Whole(m.add), m.cardID});
    return;
  }
  // A free use of a count or money card was never moved, so there is nothing to give back.
  if (m.isTongji == 0) return;
  // Package items move back before the figures check, so they move in online card mode too.
  if (kind == Kind::kMoney && !m.prodID.empty()) ReverseItem(m, 0, 0, m.add);
  if (!m.figures) return;
  const DbValue v = kind == Kind::kCount ? DbValue(Whole(m.add)) : Money(m.add);
  db.ExecDML(
      "Update T_VipCard set UsedAmount=UsedAmount-(?),LeaveAmount=LeaveAmount+(?) where "
      "CardID=?",
      {v, v, m.cardID});
}

void ReverseRecharge(const CardMove& m, Kind kind) {
  CDBAdapter& db = Db();
  // Undoing a money recharge of 100 with a bonus of 20 takes 100 from the item's AddAmount, 20
  // from its FreeAmount and 120 from its LeaveAmount.
  if (kind == Kind::kMoney && !m.prodID.empty()) ReverseItem(m, m.add, m.free, 0);
  if (!m.figures) return;
  const char* sql =
      "Update T_VipCard set AddAmount=AddAmount-(?),FreeAmount=FreeAmount-(?),"
      "LeaveAmount=LeaveAmount-(?) where CardID=?";
  if (kind == Kind::kPeriod) {
    // This relies on the undone row already being marked deleted; otherwise its own end date would
    // still be the maximum.
    db.ExecDML("Update T_VipCard set EndDate=? where CardID=?",
               {RemainingEndDate(m.cardID), m.cardID});
  } else if (kind == Kind::kCount) {
    const long long n = Whole(m.add), f = Whole(m.free);
    db.ExecDML(sql, {n, f, n + f, m.cardID});
  } else {
    db.ExecDML(sql, {Money(m.add), Money(m.free), Money(m.add + m.free), m.cardID});
  }
}

// The card gets back its number, the status its remaining operations decide, its balance
// and the end date of its remaining issue and recharge rows.
void ReverseReturn(const CardMove& m, Kind kind) {
  CDBAdapter& db = Db();
  // The status comes from the remaining live operations, so the undone return must already be
  // marked deleted or it would decide the status again.
  const int status = StatusFromOperations(m.cardID);
  if (!m.figures) {
    SetStatus(m.cardID, status, false);
  } else if (kind == Kind::kPeriod) {
    db.ExecDML("Update T_VipCard set EndDate=?,Status=? where CardID=?",
               {RemainingEndDate(m.cardID), status, m.cardID});
  } else {
    // The return set LeaveAmount to 0, so it is rebuilt from the card's own totals.
    db.ExecDML(
        "Update T_VipCard set LeaveAmount=AddAmount+FreeAmount-UsedAmount,EndDate=?,Status=? "
        "where CardID=?",
        {RemainingEndDate(m.cardID), status, m.cardID});
  }
  // Strips the retired suffix from the card and its operation rows; a number without the suffix is
  // left as it is.
  RestoreNumber(m.cardID);
  // Only items the return marked as returned go back to normal.
  db.ExecDML("Update T_VipCardItem set Status=?,UpdateDate='' where CardID=? And Status=?",
             {kCardNormal, m.cardID, kCardReturned});
  QueueCardFile(m.cardID);
}

void ReverseStatus(const CardMove& m) {
  const int status = StatusFromOperations(m.cardID);
  // Undoing a disable with figures: EndDate comes from the latest disable still live, or from this
  // disable's own days (m.add) when none remains.
  if (m.optType == kVipOptDisable && m.figures) {
    // The days of the latest disable that remains; undoing the only one gives its own back.
    Db().ExecDML(
        "Update T_VipCard set EndDate=?,Status=? where CardID=?",
        {AddDaysToToday(DisabledDays(m.cardID, static_cast<int>(m.add))), status, m.cardID});
    return;
  }
  SetStatus(m.cardID, status, false);
}

// The receipts of the card's recharges and returns (a deleted card takes them along).
void DeleteCardReceipts(const std::string& cardID) {
  // The IDs are collected inside a scope that ends the query before any receipt is deleted.
  std::vector<std::string> optIDs;
  {
    CDbQuery q = Db().ExecQuery(
        "select distinct o.OptID from T_VipCardOptList o inner join T_Receipts r "
        "on r.SrcBillFileKey=o.OptID where o.CardID=? And o.OptType in(?,?) And o.OptID<>''",
        {cardID, kVipOptRecharge, kVipOptReturn});
    for (; !q.eof(); q.nextRow()) optIDs.push_back(q.getStringField(0));
  }
  for (const std::string& optID : optIDs) DeleteOptReceipt(optID);
}

}  // namespace

Kind KindOf(int cardType) {
  // Bits are tested in this order, so a type carrying both the count and period bits is a count
  // card.
  if (cardType & kCountCard) return Kind::kCount;
  if (cardType & kPeriodCard) return Kind::kPeriod;
  return Kind::kMoney;  // stored-value, package, finance, and the plain default card
}

double Normalize(Kind kind, double amount) {
  // E.g. 12.7 is rounded as money for money cards but becomes 12 for count and period cards.
  return kind == Kind::kMoney ? RoundMoney(amount) : std::trunc(amount);
}

int StatusAfter(int optType, int current) {
  switch (optType) {
    case kVipOptReturn:
      return kCardReturned;
    case kVipOptLoss:
      return kCardLost;
    case kVipOptDisable:
      return kCardDisabled;
    case kVipOptDeposit:
      return kCardInactive;
    case kVipOptFound:
    case kVipOptEnable:
      return kCardNormal;
    default:
      return current;
  }
}

int StatusFromOperations(const std::string& cardID) {
  CDbQuery q = Db().ExecQuery(
      "select OptType from T_VipCardOptList where CardID=? And IsDelete=0 And OptType "
      "in(?,?,?,?,?,?) order by ID desc limit 1",
      {cardID, kVipOptReturn, kVipOptLoss, kVipOptFound, kVipOptDisable, kVipOptEnable,
       kVipOptDeposit});
  // The newest live status-setting operation decides, e.g. a found recorded after a loss gives
  // normal. With no such operation the card is normal.
  return q.eof() ? static_cast<int>(kCardNormal) : StatusAfter(q.getIntField(0), kCardNormal);
}

// Takes year, month, day, hour and minute at fixed offsets, dropping the separators and seconds. A
// time shorter than 14 characters makes substr throw std::out_of_range.
std::string RetiredNumber(const std::string& cardNo, const std::string& time) {
  // time is "yyyy-MM-dd HH:mm:ss"
  return cardNo + kRetiredMark + time.substr(0, 4) + time.substr(5, 2) + time.substr(8, 2) +
         time.substr(11, 2) + time.substr(14, 2);
}

std::string NumberBeforeReturn(const std::string& number) {
  const std::string mark = kRetiredMark;
  // The number must be longer than the mark plus twelve digits, so a bare suffix with nothing
  // before it is kept as it is.
  if (number.size() <= mark.size() + kRetiredDigits) return number;
  const size_t at = number.size() - kRetiredDigits - mark.size();
  if (number.compare(at, mark.size(), mark) != 0) return number;
  // All twelve trailing characters must be digits; otherwise the number is kept unchanged.
  for (size_t i = at + mark.size(); i < number.size(); ++i)
    if (number[i] < '0' || number[i] > '9') return number;
  return number.substr(0, at);
}

// The card and every one of its operation rows take the number, and UpdateDate is cleared on each.
void Renumber(const std::string& cardID, const std::string& number) {
  CDBAdapter& db = Db();
  db.ExecDML("Update T_VipCard set CardNo=?,UpdateDate='' where CardID=?", {number, cardID});
  db.ExecDML("Update T_VipCardOptList set CardNo=?,UpdateDate='' where CardID=?", {number, cardID});
}

std::string RestoreNumber(const std::string& cardID) {
  const std::string number = ReadText("select CardNo from T_VipCard where CardID=?", {cardID});
  const std::string before = NumberBeforeReturn(number);
  // Renumber runs only when a suffix was stripped. The number read from the card is returned
  // either way.
  if (before != number) Renumber(cardID, before);
  return number;
}

void ApplyMove(const CardMove& m) {
  const Kind kind = KindOf(m.cardType);
  switch (m.optType) {
    case kVipOptConsume:
      ApplyConsume(m, kind);
      break;
    case kVipOptRecharge:
      ApplyRecharge(m, kind);
      break;
    case kVipOptReturn:
      ApplyReturn(m, kind);
      break;
    case kVipOptLoss:
    case kVipOptFound:
    case kVipOptDisable:
    case kVipOptEnable:
    case kVipOptDeposit:
      ApplyStatus(m);
      break;
    default:  // the issue and unknown types move nothing: the card was written at issue
      break;
  }
}

void ReverseMove(const CardMove& m) {
  const Kind kind = KindOf(m.cardType);
  switch (m.optType) {
    case kVipOptConsume:
      ReverseConsume(m, kind);
      break;
    case kVipOptRecharge:
      ReverseRecharge(m, kind);
      break;
    case kVipOptReturn:
      ReverseReturn(m, kind);
      break;
    case kVipOptLoss:
    case kVipOptFound:
    case kVipOptDisable:
    case kVipOptEnable:
    case kVipOptDeposit:
      ReverseStatus(m);
      break;
    default:
      break;
  }
}

// Operation rows are only marked deleted, while the card row and its items are removed.
void DeleteCard(const std::string& cardID) {
  CDBAdapter& db = Db();
  DeleteCardReceipts(cardID);
  db.ExecDML("Update T_VipCardOptList Set IsDelete=1,UpdateDate='' where CardID=?;", {cardID});
  db.ExecDML("delete from T_VipCard where CardID=?", {cardID});
  db.ExecDML("delete from T_VipCardItem where CardID=?", {cardID});
}

void DeleteOptReceipt(const std::string& optID) {
  const int64_t lineID = ReadInt(
      "select ID from T_Receipts where SrcBillFileKey=? And SrcBillFileKey<>'' limit 1", {optID});
  // An ID of 0 means no receipt line pays the operation, and nothing is done. A failed deletion
  // throws so that the caller rolls back.
  if (lineID != 0 && !CCustomerBLL::DeleteReceipt(lineID))
    throw std::runtime_error("the receipt of operation " + optID + " was not deleted");
}

void QueueOptFile(const std::string& optID) {
  // optID is captured by value because the callback runs after commit, once this function has
  // returned.
  if (VekSync::WritesChangeFiles()) Db().AfterCommit([optID] { MakeVipOptLstFile(optID); });
}

void QueueCardFile(const std::string& cardID) {
  if (VekSync::WritesChangeFiles()) Db().AfterCommit([cardID] { MakeVipCardFile(cardID); });
}

}  // namespace CVekDataCommon::card_moves

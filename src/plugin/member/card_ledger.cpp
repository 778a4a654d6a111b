/*
 * Keeps the member-card ledger. SaveVipCardOpt records one operation row and applies its move
 * through card_moves, DeleteVipOpt soft-deletes a row and reverses its move, GetVipCardSumInfo
 * rebuilds a card's figures from its live counted rows, and VipCardValidate checks a consumption
 * against those figures. Inner helpers throw Refusal for a text the user reads and other
 * exceptions for failures; each public function catches them, logs, and returns false with a
 * message, and none of them commits. In online card mode the service is told first and owns
 * amounts and dates, so local figures move only offline. The rest builds list and history queries,
 * renames cards, moves package items, lays out finance-card deposit schedules and reads or writes
 * one checked table field.
 */
#include "member/card_ledger.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "member/card_moves.h"
#include "member/online_card.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

using card_moves::CardMove;
using card_moves::Kind;
using card_moves::KindOf;

// The end date given to the last deposit of a finance-card schedule, which leaves that deposit
// open-ended.
constexpr const char* kOpenEnd = "2100-01-01";

// Every failure is logged under "CVekDataCommon::<op>" together with the exception's text.
void LogError(const char* op, const std::exception& e) {
  CSuperLog::WriteLog(std::string("CVekDataCommon::") + op + ":Error +" + e.what(), 1, true);
}

// A refusal the user reads; thrown before anything is written and caught at the edge.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Logs the refusal and copies it into msg when a msg pointer is given. It always returns false, so
// callers can return its result directly.
bool Refuse(const char* op, const std::string& why, std::string* msg) {
  CSuperLog::WriteLog(std::string("CVekDataCommon::") + op + ": " + why, 1, true);
  if (msg) *msg = why;
  return false;
}

// Any extra that is not an object, such as a null value, yields "" for every key. Callers then
// fall back to their defaults.
std::string Member(const Json::Value& extra, const char* key) {
  return extra.isObject() ? CJsonHelper::AsText(extra, key) : std::string();
}

// Today's date in form 0. Dates are compared as text against it, for example a card's end date cut
// to 10 characters in VipCardValidate.
std::string Today() { return CUtil::GetCurDateTimeString(0); }

// ---- Recording an operation ----

// One operation row as SaveVipCardOpt writes it.
struct OptRow {
  // optID, custCode and cardID come from the caller. The rest of the context is filled in by
  // ReadOptContext.
  std::string optID, custCode, cardID;
  int optType = 0;
  std::string optDate;
  double billAmount = 0, discount = 0, getAmount = 0;
  // 1 means the row counts, since GetVipCardSumInfo sums only IsTongji=1 rows. 0 marks a free
  // consumption, which the history lists show as free.
  int isTongji = 1;
  // Read from the card, the customer, the operator and the optional fields:
  std::string cardNo, custName, userID, userName, shop;
  // These are the card's type and status before the operation. SendOptOnline derives the status
  // that follows the operation from them.
  int cardType = 0, cardStatus = 0;
  // The amounts are taken from extra's AddAmount and FreeAmount and then normalised with
  // card_moves::Normalize for the card's kind.
  double add = 0, free = 0;  // normalized to the card's unit
  std::string prodID, prodItemID, startDate, endDate, remark, billCode, now;

  // A card whose number equals the customer code is not treated as a real card. Its operations
  // neither set T_Customer.VipCard nor go to the online service, and the lists below exclude such
  // rows.
  bool RealCard() const { return !cardNo.empty() && cardNo != custCode; }
};

// The row of an operation id that already exists, if any.
struct OldOpt {
  // exists means a row with the id was found, deleted or not. live adds that it is not deleted,
  // and only a live row has an effect left to undo.
  bool exists = false, live = false;
  int optType = 0;
};

// Reads the earliest row with this id (order by ID). When none exists, exists stays false and
// optType stays 0.
OldOpt ReadOldOpt(const std::string& optID) {
  OldOpt old;
  int isDelete = 0;
  old.exists =
      ReadRowIf("select OptType,IsDelete from T_VipCardOptList where OptID=? order by ID limit 1",
                {optID}, {&old.optType, &isDelete});
  old.live = old.exists && isDelete == 0;
  return old;
}

// A returned card takes no new operation, and one of its operations is replaced only by
// undoing the return first; replacing the return itself undoes it.
void CheckCardTakesOpt(const std::string& cardID, const OldOpt& old) {
  // A missing card reads as -1 and passes this check; ReadOptContext then fails on it. Any card
  // that is not returned passes as well.
  if (ReadInt("select Status from T_VipCard where CardID=?", {cardID}, -1) != kCardReturned) return;
  // Replacing the live return itself is allowed, because RemoveOldOpt undoes the return before the
  // new row is written.
  if (old.live && old.optType == kVipOptReturn) return;
  // A live operation of a returned card gets the undo refusal. A new id, or an id whose row is
  // already deleted, gets the plain refusal for returned cards.
  throw Refusal(old.live ? kReturnedCardUndoRefusal : kReturnedCardRefusal);
}

// Declared ahead of its definition because RemoveOldOpt, defined before the undo helpers, replaces
// an operation by undoing it.
bool UndoOpt(const std::string& optID, bool sendOnline, std::string* msg);

// A scheduled deposit moves no money by itself: what it adds depends on the day (it counts from
// its start, a finance card's only within its period), so a deposit saved or undone rebuilds
// the card's figures from its operations as of today (offline; online the service sets them).
void RefigureAfterDeposit(int optType, const std::string& cardID, bool online) {
  // Only deposits need this, and only offline, where the figures are computed locally.
  if (optType != kVipOptDeposit || online) return;
  // A failed rebuild becomes an exception, so the caller's catch reports a failure instead of
  // leaving stale figures.
  if (!GetVipCardSumInfo(cardID)) throw std::runtime_error("figures of card " + cardID);
}

// Saving an existing operation replaces it: its effect is undone first. An issue row is
// only replaced (undoing it would delete the card it belongs to).
void RemoveOldOpt(const std::string& optID, const OldOpt& old) {
  // A fresh id has nothing to remove.
  if (!old.exists) return;
  // A deleted row has already had its effect reversed, so it is not undone again. The undo is not
  // sent online (sendOnline false), and a false return here is treated as a failure.
  if (old.live && old.optType != kVipOptIssue && !UndoOpt(optID, false, nullptr))
    throw std::runtime_error("old operation not undone");
  // Physically removes every row with the id, deleted ones included, so that the insert that
  // follows leaves a single row for the id.
  Db().ExecDML("delete from T_VipCardOptList where OptID=?", {optID});
}

// The card, the customer's name, the operator and the optional fields of the operation.
void ReadOptContext(OptRow& r, const Json::Value& extra) {
  // ReadRow throws "no card <id>" when the card is missing, which ends the save as a failure
  // before anything is written.
  ReadRow("select CardNo,CardType,Status from T_VipCard where CardID=?;", {r.cardID},
          "no card " + r.cardID, {&r.cardNo, &r.cardType, &r.cardStatus});
  r.custName = ReadText("select CustName from T_Customer where CustCode=?;", {r.custCode});
  // The operator is the current user's name from memory. The user's ID is looked up by that name.
  r.userName = CUtil::GetMemoryValue("_CURUSERNAME");
  r.userID = ReadText("select ID from T_User where UserName=?", {r.userName});
  r.shop = Member(extra, "ShopName");
  // The shop named in extra wins. Otherwise the shop configured in SYSCONFIG MOBDATASHOPNAME is
  // used.
  if (r.shop.empty()) r.shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
  const Kind kind = KindOf(r.cardType);
  r.add = card_moves::Normalize(kind, CUtil::ToDouble(Member(extra, "AddAmount")));
  r.free = card_moves::Normalize(kind, CUtil::ToDouble(Member(extra, "FreeAmount")));
  r.prodID = Member(extra, "ProdID");
  r.prodItemID = Member(extra, "ProdItemID");
  r.remark = Member(extra, "Remark");
  r.billCode = Member(extra, "BillCode");
  r.startDate = Member(extra, "StartDate");
  r.endDate = Member(extra, "EndDate");
  // Missing dates default to today. The finance-card schedule always passes its own dates.
  if (r.startDate.empty()) r.startDate = Today();
  if (r.endDate.empty()) r.endDate = Today();
  // now becomes the row's CreateDate and the move's time. It also stands in for an empty optDate.
  r.now = CUtil::GetCurDateTimeString(1);
  if (r.optDate.empty()) r.optDate = r.now;
}

// Sends the operation to the online card service; false with msg when it refuses.
bool SendOptOnline(const OptRow& r, std::string* msg) {
  OnlineCardOpt opt;
  opt.cardNo = r.cardNo;
  opt.cardID = r.cardID;
  opt.customerName = r.custName;
  opt.customerCode = r.custCode;
  opt.money = r.add;
  opt.gift = r.free;
  opt.orderNumb = r.billCode;
  opt.dataKey = r.optID;
  opt.startDate = r.startDate;
  opt.endDate = r.endDate;
  opt.cardType = r.cardType;
  opt.optType = r.optType;
  opt.isTongji = r.isTongji;
  // The service is sent the status the card will have after this operation, not the status it has
  // now.
  opt.cardStatus = card_moves::StatusAfter(r.optType, r.cardStatus);
  std::string why;
  if (SendVipCardOptOnline(opt, why)) return true;
  // A refusal from the service is logged and returned in msg. No row has been written at that
  // point.
  return Refuse("SaveVipCardOpt", why, msg);
}

// For a real card, the customer's VipCard is set to the card number before the row is inserted.
void InsertOptRow(const OptRow& r) {
  CDBAdapter& db = Db();
  if (r.RealCard())
    db.ExecDML("update T_Customer set VipCard=? where CustCode=?;", {r.cardNo, r.custCode});
  // The values follow the column list in order. The amounts pass through LineNum, and UpdateDate
  // is written empty, as the other writes in this file do.
  db.ExecDML(
      "Insert into T_VipCardOptList(OptID,ProdID,ProdItemID,CustCode,CustName,CardID,CardNo,"
      "CardType,OptType,OptDate,ShopName,AddAmount,FreeAmount,StartDate,EndDate,BillAmount,"
      "Discount,GetAmount,UserID,UserName,Remark,IsTongji,CreateDate,UpdateDate)values("
      "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'')",
      {r.optID,
       r.prodID,
       r.prodItemID,
       r.custCode,
       r.custName,
       r.cardID,
       r.cardNo,
       r.cardType,
       r.optType,
       r.optDate,
       r.shop,
       LineNum(r.add),
       LineNum(r.free),
       r.startDate,
       r.endDate,
       LineNum(r.billAmount),
       LineNum(r.discount),
       LineNum(r.getAmount),
       r.userID,
       r.userName,
       r.remark,
       r.isTongji,
       r.now});
}

// ---- Undoing an operation ----

// A live or deleted operation row with the state of its card.
struct OptRecord {
  // cardNo is the number recorded on the row. currentNo is the number the card carries now, which
  // differs once a return has retired it.
  std::string optID, custCode, cardID, cardNo, prodID, prodItemID;
  int optType = 0, cardType = 0, isTongji = 1, isDelete = 0;
  double add = 0, free = 0;
  // The left join with ifnull gives -1 when the card row no longer exists.
  int cardStatus = -1;    // -1: the card is gone
  std::string currentNo;  // the card's number now
};

// Reads the earliest row with this id even if it is deleted; the caller checks isDelete. A missing
// id throws "no operation".
OptRecord ReadOptRecord(const std::string& optID) {
  OptRecord o;
  o.optID = optID;
  ReadRow(
      "select a.CustCode,a.IsTongji,a.OptType,a.CardType,a.CardNo,a.CardID,a.AddAmount,"
      "a.FreeAmount,a.ProdID,a.ProdItemID,a.IsDelete,ifnull(b.Status,-1),ifnull(b.CardNo,'') "
      "from T_VipCardOptList a left join T_VipCard b on b.CardID=a.CardID where a.OptID=? "
      "order by a.ID limit 1",
      {optID}, "no operation " + optID,
      {&o.custCode, &o.isTongji, &o.optType, &o.cardType, &o.cardNo, &o.cardID, &o.add, &o.free,
       &o.prodID, &o.prodItemID, &o.isDelete, &o.cardStatus, &o.currentNo});
  return o;
}

// Refuses before anything is written or sent: a returned card's operations wait until its
// return is undone, and the return is not undone while another card holds its number.
void CheckUndo(const OptRecord& o) {
  // Undoing a return gives the card back the number it had before the return. When that number
  // differs from the current one, no other card may hold it.
  if (o.optType == kVipOptReturn) {
    const std::string number = card_moves::NumberBeforeReturn(o.currentNo);
    if (number != o.currentNo &&
        ReadInt("select count(1) from T_VipCard where CardNo=? And CardID<>?", {number, o.cardID}))
      throw Refusal(ReturnedNumberInUseRefusal(number));
  } else if (o.cardStatus == kCardReturned) {
    throw Refusal(kReturnedCardUndoRefusal);
  }
}

// The deletion is sent as the stored online record of the operation with isDelete set. A record
// that cannot be loaded counts as a failure, while a service refusal returns false.
bool SendDeletionOnline(const OptRecord& o, std::string* msg) {
  OnlineCardOpt opt;
  if (!LoadOnlineCardOpt(o.optID, opt)) throw std::runtime_error("operation not readable");
  opt.isDelete = true;
  std::string why;
  if (SendVipCardOptOnline(opt, why)) return true;
  return Refuse("DeleteVipOpt", why, msg);
}

// DeleteVipOpt without its error edge: false when the online service refused (msg says
// why), Refusal for a ledger refusal, other exceptions for failures.
bool UndoOpt(const std::string& optID, bool sendOnline, std::string* msg) {
  const OptRecord o = ReadOptRecord(optID);
  // Deleting a row twice is a failure, not a refusal.
  if (o.isDelete != 0) throw std::runtime_error("operation " + optID + " is already deleted");
  // All checks run before the service is asked or anything is written.
  CheckUndo(o);
  const bool online = IsOnlineCardMode();
  // Only real cards are sent, and only when online and when the caller asks for it.
  if (online && sendOnline && !o.cardNo.empty() && o.cardNo != o.custCode) {
    // The service knows a returned card by the number it had: that number comes back
    // first, so that the deletion names it and the service's reply lands on the card; a
    // refusal puts the retired number back.
    const std::string held =
        o.optType == kVipOptReturn ? card_moves::RestoreNumber(o.cardID) : std::string();
    // Only a number that RestoreNumber actually handed back, and that NumberBeforeReturn would
    // still change, is put back if the service refuses.
    const bool renumbered = !held.empty() && card_moves::NumberBeforeReturn(held) != held;
    if (!SendDeletionOnline(o, msg)) {
      if (renumbered) card_moves::Renumber(o.cardID, held);
      return false;
    }
  }

  // The row is only flagged IsDelete=1, not removed. ReadOptRecord and the history therefore still
  // find it, and a second delete is caught above.
  Db().ExecDML("Update T_VipCardOptList Set IsDelete=1,UpdateDate='' where OptID = ?", {optID});
  // Undoing the issue deletes the whole card instead of reversing the amounts.
  if (o.optType == kVipOptIssue) {
    card_moves::DeleteCard(o.cardID);
  } else {
    // In online card mode the service owns the card's amounts and dates (its reply to the
    // deletion has set them); package items, statuses and numbers are still moved here.
    card_moves::ReverseMove({.optID = optID,
                             .cardID = o.cardID,
                             .cardNo = o.cardNo,
                             .prodID = o.prodID,
                             .prodItemID = o.prodItemID,
                             .cardType = o.cardType,
                             .optType = o.optType,
                             .isTongji = o.isTongji,
                             .add = o.add,
                             .free = o.free,
                             .figures = !online});
    // A deposit's reversal is followed offline by a rebuild of the figures as of today.
    RefigureAfterDeposit(o.optType, o.cardID, online);
    // Only consumptions, recharges and returns book a receipt, so only their receipt is deleted
    // here.
    if (o.optType == kVipOptConsume || o.optType == kVipOptRecharge || o.optType == kVipOptReturn)
      card_moves::DeleteOptReceipt(optID);
  }
  // The change file for the operation is queued for both the issue and every other type.
  card_moves::QueueOptFile(optID);
  return true;
}

}  // namespace

// The refusal names the number that another card now holds.
std::string ReturnedNumberInUseRefusal(const std::string& cardNo) {
  return "卡号[" + cardNo + "]已被其他会员卡使用，不能撤销退卡！";
}

// Produces SQL CASE text with its parameters, labelling each card status. The caller chooses the
// label for inactive cards; GetCustCardList shows them as normal. Any other status gets "".
SqlPart CardStatusCase(const std::string& column, const std::string& inactiveLabel) {
  return LabelCase(column,
                   {{kCardNormal, "正常"},
                    {kCardExpired, "过期"},
                    {kCardReturned, "退卡"},
                    {kCardLost, "挂失"},
                    {kCardDisabled, "停用"},
                    {kCardInactive, inactiveLabel}},
                   "");
}

// Labels every integer type from kVipOptIssue to kVipOptDeposit with VipOptName. Any other value
// gets VipOptName(-1).
SqlPart OptNameCase(const std::string& column) {
  std::vector<std::pair<int, std::string>> labels;
  for (int type = kVipOptIssue; type <= kVipOptDeposit; ++type)
    labels.emplace_back(type, VipOptName(type));
  return LabelCase(column, labels, VipOptName(-1));
}

// The order of steps matters: check the card, undo any old row, read the context, ask the service,
// insert the row, then move the card.
bool SaveVipCardOpt(const std::string& optID, const std::string& custCode,
                    const std::string& cardID, int optType, const std::string& optDate,
                    double billAmount, double discount, double getAmount, int isTongji,
                    const Json::Value& extra, bool recordOnly, bool sendOnline, std::string* msg) {
  try {
    // An empty id is a failure, because every step is keyed by the id.
    if (optID.empty()) throw std::invalid_argument("operation id is empty");
    const OldOpt old = ReadOldOpt(optID);
    // The returned-card rule is checked before the old row is touched, so a refusal leaves it in
    // place.
    CheckCardTakesOpt(cardID, old);
    // Saving under an existing id replaces that row. Its effect is undone first so the card is not
    // moved twice.
    RemoveOldOpt(optID, old);

    OptRow r{.optID = optID,
             .custCode = custCode,
             .cardID = cardID,
             .optType = optType,
             .optDate = optDate,
             .billAmount = billAmount,
             .discount = discount,
             .getAmount = getAmount,
             .isTongji = isTongji};
    ReadOptContext(r, extra);
    // Checked again after the undo. Replacing a live return passes, because the undo restored the
    // card's status, while a new operation on a returned card is refused.
    if (r.cardStatus == kCardReturned) throw Refusal(kReturnedCardRefusal);
    const bool online = IsOnlineCardMode();
    // The row is written only once the online service (if asked) has accepted the
    // operation, so a refusal leaves nothing behind even before the caller rolls back.
    if (online && sendOnline && r.RealCard() && !SendOptOnline(r, msg)) return false;
    InsertOptRow(r);
    // recordOnly writes the row and queues its file without moving the card.
    if (!recordOnly) {
      card_moves::ApplyMove({.optID = optID,
                             .cardID = cardID,
                             .cardNo = r.cardNo,
                             .prodID = r.prodID,
                             .prodItemID = r.prodItemID,
                             .cardType = r.cardType,
                             .optType = optType,
                             .isTongji = isTongji,
                             .add = r.add,
                             .free = r.free,
                             .endDate = r.endDate,
                             .time = r.now,
                             .figures = !online});
      RefigureAfterDeposit(optType, cardID, online);
    }
    card_moves::QueueOptFile(optID);
    return true;
  } catch (const Refusal& e) {
    return Refuse("SaveVipCardOpt", e.what(), msg);
  } catch (const std::exception& e) {
    LogError("SaveVipCardOpt", e);
    if (msg && msg->empty()) *msg = "保存会员卡操作记录失败！";
    return false;
  }
}

// This is the error edge of UndoOpt: it returns false with the service's refusal, the ledger's
// refusal or a failure text.
bool DeleteVipOpt(const std::string& optID, bool sendOnline, std::string* msg) {
  try {
    return UndoOpt(optID, sendOnline, msg);
  } catch (const Refusal& e) {
    return Refuse("DeleteVipOpt", e.what(), msg);
  } catch (const std::exception& e) {
    LogError("DeleteVipOpt", e);
    if (msg && msg->empty()) *msg = "删除会员卡记录失败!";
    return false;
  }
}

// Accepts a card id or a card number and takes the newest matching card row. A missing card
// returns true with all sums zero.
bool GetVipCardSumInfo(const std::string& cardIdOrNo, VipCardSums* sums) {
  try {
    // Zeroed first, so a card that is not found yields zeros rather than the caller's old values.
    if (sums) *sums = VipCardSums();
    CDBAdapter& db = Db();
    std::string cardID;
    int cardType = 0, status = 0;
    {
      CDbQuery q = db.ExecQuery(
          "select CardID,CardType,Status,AddAmount,FreeAmount,UsedAmount,LeaveAmount from "
          "T_VipCard where CardID =? or CardNo=? order by ID desc limit 1",
          {cardIdOrNo, cardIdOrNo});
      if (q.eof()) return true;
      cardID = q.getStringField(0);
      cardType = q.getIntField(1);
      status = q.getIntField(2);
      // Starts from the stored figures. Period cards return with exactly these values.
      if (sums)
        *sums = {q.getFloatField(3), q.getFloatField(4), q.getFloatField(5), q.getFloatField(6)};
    }
    // Period cards keep their own figures (dates and counted uses).
    if (!(cardType & (kCountCard | kMoneyCardKinds))) return true;

    const std::string today = Today();
    const bool finance = (cardType & kFinanceCard) != 0;
    // A scheduled deposit (and a finance card's bonus) counts only inside its own period.
    const std::string dateCond =
        finance ? " A.StartDate<=? AND ?<= A.EndDate " : " A.StartDate<=? ";
    // The parameters must follow the placeholders in order: deposit type, today (twice for a
    // finance card), issue and recharge twice, today again, consume type, card id.
    DbParams p;
    auto dateParams = [&] {
      p.push_back(today);
      if (finance) p.push_back(today);
    };
    p.push_back(kVipOptDeposit);
    dateParams();
    p.insert(p.end(), {kVipOptIssue, kVipOptRecharge, kVipOptIssue, kVipOptRecharge});
    dateParams();
    p.insert(p.end(), {kVipOptConsume, cardID});
    CDbQuery q = db.ExecQuery(
        "select ifnull(sum(case when A.OptType=? and " + dateCond +
            " then A.AddAmount when A.OptType in(?,?) then A.AddAmount else 0 end),0),"
            "ifnull(sum(case when A.OptType in(?,?) and " +
            dateCond +
            " then A.FreeAmount else 0 end),0),"
            "ifnull(sum(case when A.OptType=? then A.AddAmount+A.FreeAmount else 0 end),0) "
            "from T_VipCardOptList A where A.CardID=? And A.IsDelete=0 And A.IsTongji=1",
        p);
    // For example, issue 100 plus 20 free with both started, and one consumption of 30, gives add
    // 100, free 20, used 30 and leave 90.
    const double add = RoundMoney(q.getFloatField(0));
    const double free = RoundMoney(q.getFloatField(1));
    const double used = RoundMoney(q.getFloatField(2));
    q.finalize();
    // A returned card keeps a balance of 0.
    const double leave = status == kCardReturned ? 0.0 : RoundMoney(add + free - used);
    db.ExecDML(
        "Update T_VipCard set AddAmount=?,FreeAmount=?,UsedAmount=?,LeaveAmount=? where "
        "CardID=?",
        {Money(add), Money(free), Money(used), Money(leave), cardID});
    // The caller receives exactly the rounded values that were stored.
    if (sums) *sums = {add, free, used, leave};
    return true;
  } catch (const std::exception& e) {
    LogError("GetVipCardSumInfo", e);
    return false;
  }
}

// Offline, the figures are rebuilt first. In online mode the stored LeaveAmount, as set by the
// service, is used as it stands.
bool VipCardValidate(const std::string& cardID, double request, std::string& msg) {
  try {
    msg.clear();
    if (!IsOnlineCardMode() && !GetVipCardSumInfo(cardID)) {
      msg = "读取会员卡余额失败！";
      return false;
    }
    CDbQuery q = Db().ExecQuery(
        "select CardType,LeaveAmount,StartDate,EndDate from T_VipCard where CardID=?;", {cardID});
    if (q.eof()) {
      msg = "会员卡不存在！";
      return false;
    }
    const int cardType = q.getIntField(0);
    const double leave = q.getFloatField(1);
    // The end date is cut to its first 10 characters and compared as text, so a card that ends
    // today is still current.
    const std::string endDate = q.getStringField(3).substr(0, 10);
    const bool current = endDate >= Today();
    switch (KindOf(cardType)) {
      case Kind::kCount: {
        // Uses are truncated toward zero and compared with leave rounded to the nearest whole. For
        // example, a request of 2.7 counts as 2, and a leave of 2.4 allows at most 2, so 3 is
        // refused.
        const long long n = static_cast<long long>(request);
        if (n <= 0) {
          msg = "本次消费不能为0，请输入合适次数！";
        } else if (n > std::llround(leave)) {
          msg = "剩余次数小于本次次数，请充值或输入合适次数！";
        }
        break;
      }
      // A period card is checked only for its end date and a positive request, not against its
      // leave.
      case Kind::kPeriod:
        if (!current) {
          msg = "会员卡已到期，请续费或者重新购买！";
        } else if (request <= 0) {
          msg = "本次消费不能为0，请输入合适次数！";
        }
        break;
      case Kind::kMoney: {
        // Both sides are rounded to cents, with a small tolerance, so spending the exact balance
        // passes. For example, leave 50.004 against a request of 50.00 passes. An expired money
        // card is given the low-balance text.
        const double cents = CUtil::RoundAs(request, 2);
        if (cents <= 0) {
          msg = "本次消费不能为0，请输入合适的金额！";
        } else if (!current || cents > CUtil::RoundAs(leave, 2) + 1e-9) {
          msg = "剩余金额小于本次消费，请充值或者重新购买！";
        }
        break;
      }
    }
    return msg.empty();
  } catch (const std::exception& e) {
    LogError("VipCardValidate", e);
    msg = "读取会员卡余额失败！";
    return false;
  }
}

// ---- Queries ----

namespace {

// A query that fails is logged and becomes nullopt. A query that matches nothing is still
// returned, positioned at eof.
std::optional<CDbQuery> Query(const char* op, const std::string& sql, const DbParams& params) {
  try {
    return Db().ExecQuery(sql, params);
  } catch (const std::exception& e) {
    LogError(op, e);
    return std::nullopt;
  }
}

}  // namespace

// Offline, a card number or InitPassWord is first resolved to the newest real card's id and that
// card's figures are rebuilt. A failed look-up or rebuild gives nullopt; no match skips the
// rebuild.
std::optional<CDbQuery> GetVipCardInfo(const std::string& key, bool byID) {
  if (!IsOnlineCardMode()) {
    std::string cardID = key;
    if (!byID) {
      std::optional<CDbQuery> q = Query(
          "GetVipCardInfo",
          "select CardID from T_VipCard where CardNo<>CustCode And (CardNo=? or InitPassWord=?) "
          "order by ID desc limit 1",
          {key, key});
      if (!q) return std::nullopt;
      cardID = q->eof() ? std::string() : q->getStringField(0);
    }
    if (!cardID.empty() && !GetVipCardSumInfo(cardID)) return std::nullopt;
  }
  // Online, the three sums show as '---' and only LeaveAmount is read from the table.
  const std::string amounts =
      IsOnlineCardMode() ? "'---' AS AddAmount,'---' AS FreeAmount,'---' AS UsedAmount,LeaveAmount"
                         : "AddAmount,FreeAmount,UsedAmount,LeaveAmount";
  const std::string cols =
      "select CardID,CustCode,CustName,CardNo,CardType,CardNameID,CardName,InitPassWord,PassWord,"
      "Remark,UserID,UserName,ShopName,StartDate,EndDate,Status,DiscountRate,CreateDate,"
      "UpdateDate," +
      amounts + " from T_VipCard ";
  if (byID) return Query("GetVipCardInfo", cols + "where CardNo<>CustCode And CardID=?", {key});
  // By number, every real card matching CardNo or InitPassWord is returned, newest first.
  return Query("GetVipCardInfo",
               cols + "where CardNo<>CustCode And (CardNo=? or InitPassWord=?) order by ID desc",
               {key, key});
}

// Lists a card's package items. extraCondition is SQL text placed in parentheses, and its
// placeholders are filled from extraParams after the two key values.
std::optional<CDbQuery> GetVipCardDetail(const std::string& cardIdOrNo,
                                         const std::string& extraCondition,
                                         const DbParams& extraParams) {
  DbParams p{cardIdOrNo, cardIdOrNo};
  p.insert(p.end(), extraParams.begin(), extraParams.end());
  return Query("GetVipCardDetail",
               "select b.*,ifnull(P.ProdName,'') AS ProdName,ifnull(P.SKUVal,'') AS SKUVal from "
               "T_VipCardItem b left join V_PRODLISTEX P on P.ProdID=b.ProdID And "
               "P.ProdItemID=b.ProdItemID where (b.CardID=? or b.CardNo=?) " +
                   (extraCondition.empty() ? std::string() : " And (" + extraCondition + ")") +
                   " order by b.ID",
               p);
}

std::optional<CDbQuery> GetCustCardList(const std::string& search, const std::string& prodType,
                                        bool onlyValid) {
  // Cards with an inactive status are labelled as normal in this list.
  const SqlPart status = CardStatusCase("A.Status", "正常");
  // The parameters follow the SQL order: two kStoredValueCard masks for the unit text of the used
  // and left amounts, then the status labels, then each filter in the order it is added.
  DbParams p{kStoredValueCard, kStoredValueCard};
  p.insert(p.end(), status.params.begin(), status.params.end());
  std::string cond = " 1=1 ";
  if (!search.empty()) {
    cond +=
        " AND (A.CardNo LIKE ? OR A.CustName LIKE ? OR A.CardName LIKE ? OR A.InitPassWord "
        "LIKE ?) ";
    // The search text matches anywhere in the card number, customer name, card name or
    // InitPassWord.
    const std::string like = "%" + search + "%";
    p.insert(p.end(), {like, like, like, like});
  }
  if (!prodType.empty()) {
    cond += " AND P.ProdTypeName=? ";
    p.push_back(prodType);
  }
  // Only normal cards whose EndDate is today or later are listed.
  if (onlyValid) {
    cond += " AND A.Status=?  AND A.EndDate >=?";
    p.insert(p.end(), {kCardNormal, Today()});
  }
  return Query(
      "GetCustCardList",
      "select A.*,A.InitPassWord AS Tel,ifnull(C.CustName,A.CustName) AS C_CustName,"
      "ifnull(C.CustCode,A.CustCode) AS C_CustCode,ifnull(P.ProdTypeName,'') AS ProdTypeName,"
      "printf('%.2f',A.UsedAmount)||CASE WHEN (A.CardType&?)>0 THEN '元' ELSE '次' END AS "
      "UsedAmountTxt,"
      "printf('%.2f',A.LeaveAmount)||CASE WHEN (A.CardType&?)>0 THEN '元' ELSE '次' END AS "
      "LeaveAmountTxt," +
          status.text +
          " AS CardStatus from T_VipCard A left join (select ProdID,max(ProdTypeName) AS "
          "ProdTypeName from V_PRODLISTEX group by ProdID) P on P.ProdID=A.CardNameID "
          "left join T_Customer C on C.CustCode=A.CustCode where A.CardNo<>A.CustCode AND " +
          cond + " ORDER BY A.EndDate DESC,A.Status ASC",
      p);
}

std::optional<CDbQuery> GetVipOptHis(const std::string& cardID, int optType,
                                     const std::string& shop, bool withProduct,
                                     const std::string& dateFrom, const std::string& dateTo) {
  // The parameters are the name labels, the money-kind mask for the AddAmount text, the card id
  // and the date range, then the optional filters. An optType below 0 and an empty shop both mean
  // no filter.
  const SqlPart name = OptNameCase("A.OptType");
  DbParams p = name.params;
  p.insert(p.end(), {kMoneyCardKinds, cardID, dateFrom, DayRangeEnd(dateTo)});
  std::string cond;
  if (optType >= 0) {
    cond += " And A.OptType=? ";
    p.push_back(optType);
  }
  if (!shop.empty()) {
    cond += " And A.ShopName=? ";
    p.push_back(shop);
  }
  // The product name and SKU are joined only when they are asked for.
  const std::string prodCols =
      withProduct ? ",ifnull(P.ProdName,'') AS ProdName,ifnull(P.SKUVal,'') AS SKUVal" : "";
  const std::string prodJoin = withProduct ? " left join V_PRODLISTEX P on P.ProdID=A.ProdID And "
                                             "P.ProdItemID=A.ProdItemID "
                                           : " ";
  return Query("GetVipOptHis",
               "select A.*," + name.text +
                   " AS OptName,CASE WHEN (A.CardType&?)>0 THEN printf('%.2f',A.AddAmount)||'元' "
                   "ELSE CAST(CAST(A.AddAmount AS INTEGER) AS TEXT)||'次' END AS AddAmountTxt,"
                   "CASE WHEN A.IsTongji=0 THEN '免单' ELSE A.GetAmount||'元' END AS GetAmountTxt,"
                   "CASE WHEN A.IsTongji=0 THEN 1 ELSE 0 END AS IsFree" +
                   prodCols + " from T_VipCardOptList A" + prodJoin +
                   "where A.CardID=? And A.IsDelete=0 And A.CardNo<>A.CustCode And A.OptDate "
                   "between ? and ? " +
                   cond + " order by A.OptDate desc,A.CardNo,A.CreateDate desc",
               p);
}

// RelGetAmount counts 0 for free rows and for consumptions, and GetAmount otherwise. The summary
// groups by card name and operation name, and its AddAmount column holds the row count.
std::optional<CDbQuery> GetVipOptStat(const std::string& dateFrom, const std::string& dateTo,
                                      int optType, const std::string& search,
                                      const std::string& prodType, bool otherShopOnly,
                                      bool summary) {
  const SqlPart name = OptNameCase("A.OptType");
  DbParams p = name.params;
  p.insert(p.end(), {kVipOptConsume, dateFrom, DayRangeEnd(dateTo)});
  std::string cond;
  if (optType >= 0) {
    cond += " And A.OptType=? ";
    p.push_back(optType);
  }
  if (!search.empty()) {
    const std::string like = "%" + search + "%";
    cond += " And (A.CardNo LIKE ? OR A.CustName LIKE ? OR D.InitPassWord LIKE ?) ";
    p.insert(p.end(), {like, like, like});
  }
  if (!prodType.empty()) {
    cond += " AND P.ProdTypeName=? ";
    p.push_back(prodType);
  }
  // Keeps operations where this shop is either the operation's shop or the card's shop, but not
  // both.
  if (otherShopOnly) {
    const std::string shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
    cond += " AND (A.ShopName =? OR D.ShopName=?) AND A.ShopName<> D.ShopName";
    p.insert(p.end(), {shop, shop});
  }
  const std::string rows =
      "select A.*," + name.text +
      " AS OptName,D.CardName AS CardName,D.ShopName AS CardShopName,D.InitPassWord AS "
      "Tel,A.OptDate||substr(A.CreateDate,11) AS OptDateTime,CASE WHEN A.IsTongji=0 THEN 0 "
      "WHEN A.OptType=? THEN 0 ELSE A.GetAmount END AS RelGetAmount from T_VipCardOptList A "
      "inner join T_VipCard D on D.CardID=A.CardID left join (select ProdID,max(ProdTypeName) "
      "AS ProdTypeName from V_PRODLISTEX group by ProdID) P on P.ProdID=D.CardNameID where "
      "A.IsDelete=0 And A.CardNo<>A.CustCode And A.OptDate between ? and ? " +
      cond;
  if (!summary) return Query("GetVipOptStat", rows + " order by A.OptDate desc,A.ID desc", p);
  return Query("GetVipOptStat",
               "select CardName,OptName,count(1) AS AddAmount,sum(RelGetAmount) AS RelGetAmount "
               "from (" +
                   rows + ") T group by CardName,OptName order by RelGetAmount desc,AddAmount desc",
               p);
}

// ---- Card edit ----

bool VipCardChange(const std::string& cardID, const std::string& newCardNo, int cardType,
                   const std::string& prodID, const std::string& remark, int status) {
  try {
    // An empty number is a failure. The new number may not belong to another card, and it is also
    // written to the card's operations, its items, and its score rows, which are matched by the
    // old number.
    if (newCardNo.empty()) throw std::invalid_argument("new card number is empty");
    CDBAdapter& db = Db();
    std::string oldNo, oldNameID, oldName, oldRemark;
    int oldType = 0, oldStatus = 0;
    ReadRow(
        "select CardNo,CardType,CardNameID,CardName,Remark,Status from T_VipCard  where "
        "CardID=?",
        {cardID}, "no card " + cardID,
        {&oldNo, &oldType, &oldNameID, &oldName, &oldRemark, &oldStatus});
    if (newCardNo != oldNo &&
        ReadInt("select count(1) from T_VipCard where CardNo=? And CardID<>?", {newCardNo, cardID}))
      throw std::runtime_error("card number " + newCardNo + " is in use");
    // CardName is taken from the product's name. A prodID with no product gives whatever ReadText
    // returns for no row.
    const std::string cardName = ReadText("select ProdName from T_Prod where ProdID=?", {prodID});
    db.ExecDML(
        "Update T_VipCard Set CardNo=?,CardType=?, CardNameID=?,CardName=?, UpdateDate='',"
        "Remark=?,Status=? where CardID=?",
        {newCardNo, cardType, prodID, cardName, remark, status, cardID});
    db.ExecDML("Update T_VipCardOptList Set CardNo=?,UpdateDate='' where CardID=?",
               {newCardNo, cardID});
    db.ExecDML("Update T_VipCardItem Set CardNo=?,UpdateDate='' where CardID=?",
               {newCardNo, cardID});
    // Score rows carry the card number rather than the card id, so they move by the old number.
    db.ExecDML("Update T_VipMemberScore Set VipCardNo=? where VipCardNo=?", {newCardNo, oldNo});

    // A change file is owed only when sync writes change files, and only for each field that
    // actually changed. The status column is named "nStatus" in its change.
    if (VekSync::WritesChangeFiles()) {
      struct Change {
        const char* table;
        const char* field;
        std::string value;
        const char* key;
        std::string keyVal;
      };
      std::vector<Change> changes;
      if (newCardNo != oldNo) {
        changes.push_back({"T_VipCard", "CardNo", newCardNo, "CardID", cardID});
        changes.push_back({"T_VipCardOptList", "CardNo", newCardNo, "CardID", cardID});
        changes.push_back({"T_VipCardItem", "CardNo", newCardNo, "CardID", cardID});
        changes.push_back({"T_VipMemberScore", "VipCardNo", newCardNo, "VipCardNo", oldNo});
      }
      if (cardType != oldType)
        changes.push_back({"T_VipCard", "CardType", std::to_string(cardType), "CardID", cardID});
      if (prodID != oldNameID)
        changes.push_back({"T_VipCard", "CardNameID", prodID, "CardID", cardID});
      if (cardName != oldName)
        changes.push_back({"T_VipCard", "CardName", cardName, "CardID", cardID});
      if (remark != oldRemark) changes.push_back({"T_VipCard", "Remark", remark, "CardID", cardID});
      if (status != oldStatus)
        changes.push_back({"T_VipCard", "nStatus", std::to_string(status), "CardID", cardID});
      for (const Change& c : changes) {
        VekSync::Owe("MakeUpdateTableFieldFile", {c.table, c.field, c.value, c.key, c.keyVal, "1"});
      }
    }
    return true;
  } catch (const std::exception& e) {
    LogError("VipCardChange", e);
    return false;
  }
}

// Works by number, not by card id: every card, item, operation and score row carrying oldNo is
// renamed. An unchanged number returns true without writing anything, and no change files are owed
// here.
bool RenameVipCardNo(const std::string& oldNo, const std::string& newNo,
                     const std::string& cardProdID, const std::string& cardProdName) {
  try {
    if (oldNo == newNo) return true;
    CDBAdapter& db = Db();
    db.ExecDML("update T_VipCard set CardNo=?,CardNameID=?,CardName=? where CardNo=?",
               {newNo, cardProdID, cardProdName, oldNo});
    db.ExecDML("update T_VipCardItem set CardNo=?,CardName=? where CardNo=?",
               {newNo, cardProdName, oldNo});
    db.ExecDML("update T_VipCardOptList set CardNo=? where CardNo=?", {newNo, oldNo});
    db.ExecDML("update T_VipMemberScore set VipCardNo=? where VipCardNo=?", {newNo, oldNo});
    return true;
  } catch (const std::exception& e) {
    LogError("RenameVipCardNo", e);
    return false;
  }
}

// ---- Package items ----

namespace {

// The package item an operation is recorded for: the item's product and the card's dates
// go into the operation row with the amounts.
struct ItemOpt {
  std::string cardID, custCode, prodID, prodItemID, startDate, endDate;
};

// Records the item's operation through SaveVipCardOpt (optID "" takes a fresh key).
bool SaveItemOpt(const ItemOpt& item, const std::string& optID, int optType, const std::string& now,
                 double add, double free, int isTongji, std::string* msg) {
  // The amounts go into extra formatted to two decimals. The row is saved with bill and get
  // amounts equal to add, a discount of 0, and is not sent online.
  Json::Value extra(Json::objectValue);
  extra["AddAmount"] = CUtil::GetFormatString(add, 2);
  extra["FreeAmount"] = CUtil::GetFormatString(free, 2);
  extra["ProdID"] = item.prodID;
  extra["ProdItemID"] = item.prodItemID;
  extra["StartDate"] = item.startDate;
  extra["EndDate"] = item.endDate;
  // An empty optID takes a fresh key from the millisecond clock.
  return SaveVipCardOpt(optID.empty() ? CUtil::GetMiliSecondTime() : optID, item.custCode,
                        item.cardID, optType, now, add, 0, add, isTongji, extra, false, false, msg);
}

}  // namespace

bool SaveVipCardItem(const std::string& cardID, const std::string& prodID,
                     const std::string& prodItemID, double addAmount, double freeAmount,
                     int optType, const std::string& optID, std::string* msg) {
  try {
    CDBAdapter& db = Db();
    const double add = RoundMoney(addAmount), free = RoundMoney(freeAmount);
    // The customer code and the dates are read from the card below; the product comes from the
    // caller.
    ItemOpt item{cardID, {}, prodID, prodItemID, {}, {}};  // custCode, dates: read below
    std::string cardNo, cardName, shop;
    std::optional<double> rate;
    ReadRow(
        "select CustCode,CardNo,CardName,StartDate,EndDate,ShopName,DiscountRate from "
        "T_VipCard where CardID=?",
        {cardID}, "no card " + cardID,
        {&item.custCode, &cardNo, &cardName, &item.startDate, &item.endDate, &shop, &rate});
    // Without a card shop, the configured shop is used.
    if (shop.empty()) shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
    const std::string now = CUtil::GetCurDateTimeString(1);
    // The operation first: a card that takes none (returned) is refused before the item moves.
    if (!SaveItemOpt(item, optID, optType, now, add, free, 1, msg)) return false;
    // An item of the same product is topped up (the window merges them).
    const std::string itemID = ReadText(
        "select CardItemID from T_VipCardItem where CardID=? And ProdID=? And ProdItemID=? "
        "order by ID limit 1",
        {cardID, prodID, prodItemID});
    if (!itemID.empty()) {
      // Topping up adds both amounts to the leave. For example, adding 5 with 1 free raises
      // LeaveAmount by 6.
      db.ExecDML(
          "Update T_VipCardItem set AddAmount=AddAmount+?,FreeAmount=FreeAmount+?,"
          "LeaveAmount=LeaveAmount+?,UpdateDate='' where CardItemID=?",
          {LineNum(add), LineNum(free), LineNum(add + free), itemID});
    } else {
      // A new item starts with nothing used. Its DiscountRate is the card's, or 1.0 when the
      // card's rate is null.
      db.ExecDML(
          "Insert into T_VipCardItem(CardItemID,CardID,CardNo,CardName,ProdID,ProdItemID,"
          "AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,DiscountRate,ShopName,"
          "Status,UserID,UserName,CreateDate,UpdateDate)values(?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,?,"
          "'')",
          {CUtil::GetMiliSecondTime(), cardID, cardNo, cardName, prodID, prodItemID, LineNum(add),
           LineNum(free), LineNum(add + free), item.startDate, item.endDate,
           LineNum(rate.value_or(1.0)), shop, kCardNormal, CUtil::GetMemoryValue("_CURUSERID"),
           CUtil::GetMemoryValue("_CURUSERNAME"), now});
    }
    return true;
  } catch (const std::exception& e) {
    LogError("SaveVipCardItem", e);
    if (msg && msg->empty()) *msg = "保存会员卡操作记录失败！";
    return false;
  }
}

bool UpdateVipCardItem(const std::string& cardItemID, int optType, double addAmount,
                       double freeAmount, int isTongji, const std::string& optID,
                       std::string* msg) {
  try {
    // Any other operation type is a failure.
    if (optType != kVipOptConsume && optType != kVipOptRecharge)
      throw std::invalid_argument("an item is only consumed or recharged");
    CDBAdapter& db = Db();
    const double add = RoundMoney(addAmount), free = RoundMoney(freeAmount);
    ItemOpt item;
    double itemLeave = 0;
    ReadRow(
        "select a.CardID,a.CustCode,a.StartDate,a.EndDate,b.ProdID as ProdID,b.ProdItemID as "
        "ProdItemID,b.LeaveAmount from T_VipCard a inner join T_VipCardItem b on "
        "a.CardID=b.CardID where b.CardItemID=?",
        {cardItemID}, "no card item " + cardItemID,
        {&item.cardID, &item.custCode, &item.startDate, &item.endDate, &item.prodID,
         &item.prodItemID, &itemLeave});
    // Only a counted consumption must fit within the item's leave, which is rounded to cents with
    // a small tolerance. A free consumption (isTongji 0) passes the check and does not move the
    // item.
    if (optType == kVipOptConsume && isTongji == 1 && add > CUtil::RoundAs(itemLeave, 2) + 1e-9) {
      if (msg) *msg = "套餐项目余额不足！";
      return false;
    }
    // The operation row is saved before the item moves, so a refusal there leaves the item
    // unchanged.
    if (!SaveItemOpt(item, optID, optType, CUtil::GetCurDateTimeString(1), add, free, isTongji,
                     msg))
      return false;
    // Items are this shop's own records: they move in online card mode too.
    if (optType == kVipOptConsume) {
      if (isTongji == 1) {
        // A consumption raises UsedAmount and lowers LeaveAmount by add. free plays no part in a
        // consumption.
        db.ExecDML(
            "Update T_VipCardItem set UsedAmount=UsedAmount+?,LeaveAmount=LeaveAmount-(?) where "
            "CardItemID=?",
            {LineNum(add), LineNum(add), cardItemID});
      }
    } else {
      // A recharge adds to the item the same way that SaveVipCardItem merges one.
      db.ExecDML(
          "Update T_VipCardItem set AddAmount=AddAmount+?,FreeAmount=FreeAmount+?,"
          "LeaveAmount=LeaveAmount+? where CardItemID=?",
          {LineNum(add), LineNum(free), LineNum(add + free), cardItemID});
    }
    return true;
  } catch (const std::exception& e) {
    LogError("UpdateVipCardItem", e);
    return false;
  }
}

// ---- Finance cards ----

bool SaveFinanceCardDeposits(const std::string& cardID, const std::string& ruleCardType,
                             bool sendOnline, std::string* msg) {
  try {
    CDBAdapter& db = Db();
    Json::Value rules;
    // The rules are a JSON array in the setting "chuzhicardInfo". The first object whose cardType
    // text equals ruleCardType is used.
    if (!CJsonHelper::ParseJsonData(CVekDataCommon::GetSysSetting(db, "chuzhicardInfo", ""),
                                    rules) ||
        !rules.isArray())
      throw std::runtime_error("no deposit rules");
    const Json::Value* rule = nullptr;
    for (const Json::Value& r : rules)
      if (r.isObject() && CJsonHelper::AsText(r, "cardType") == ruleCardType) {
        rule = &r;
        break;
      }
    if (!rule) throw std::runtime_error("no deposit rule for " + ruleCardType);
    // Money and bonus are rounded to cents. A period count below 1 becomes 1, and a count above
    // 1200 is a failure.
    const double money = CUtil::RoundAs(CUtil::ToDouble(CJsonHelper::AsText(*rule, "money")), 2);
    const double bonus = CUtil::RoundAs(CUtil::ToDouble(CJsonHelper::AsText(*rule, "zengsong")), 2);
    long long periods = CUtil::ToInt(CJsonHelper::AsText(*rule, "youxiaoqi"));
    if (periods < 1) periods = 1;
    if (periods > 1200) throw std::runtime_error("validity out of range");

    std::string custCode;
    ReadRow("select CustCode from T_VipCard where CardID=?", {cardID}, "no card " + cardID,
            {&custCode});
    // The schedule starts at the earliest StartDate of the card's live counted finance rows. When
    // that is empty or cannot be parsed, it starts today.
    std::string first = ReadText(
        "SELECT Min(StartDate) as StartDate from T_VipCardOptList Where IsDelete=0 And "
        "IsTongji=1 And (CardType & ?)>0 And CardID=?",
        {kFinanceCard, cardID});
    std::optional<VekDateTime> start = CUtil::CString2COleDateTime(first);
    if (!start) start = CUtil::CString2COleDateTime(Today());

    // The card's issue, recharge and deposit rows are removed outright, without undoing them, and
    // replaced by the new schedule. The figures are rebuilt at the end.
    db.ExecDML("Delete from T_VipCardOptList where CardID=? And OptType in(?,?,?)",
               {cardID, kVipOptIssue, kVipOptRecharge, kVipOptDeposit});

    // Month arithmetic on the calendar: deposit i starts i months after the first start.
    const std::chrono::year_month_day base{std::chrono::floor<std::chrono::days>(*start)};
    auto monthStart = [&](long long i) {
      std::chrono::year_month_day d = base + std::chrono::months(i);
      // A day the target month lacks is clamped to that month's last day. For example, a base of
      // Jan 31 gives Feb 28 or 29, while the base stays Jan 31, so March gives Mar 31.
      if (!d.ok()) d = d.year() / d.month() / std::chrono::last;
      return std::chrono::sys_days(d);
    };
    auto text = [](std::chrono::sys_days d) {
      return CUtil::COleDateTime2CString(std::chrono::time_point_cast<std::chrono::seconds>(d), 0);
    };
    // Each deposit but the last takes the rounded share, and the last takes the remainder. For
    // example, 100 over 3 gives 33.33, 33.33 and 33.34.
    const double share = CUtil::RoundAs(money / static_cast<double>(periods), 2);
    const std::string now = CUtil::GetCurDateTimeString(1);
    for (long long i = 0; i < periods; ++i) {
      const double amount =
          i + 1 < periods ? share : CUtil::RoundAs(money - share * static_cast<double>(i), 2);
      Json::Value extra(Json::objectValue);
      extra["AddAmount"] = CUtil::GetFormatString(amount, 2);
      // The bonus goes into the first deposit only.
      extra["FreeAmount"] = CUtil::GetFormatString(i == 0 ? bonus : 0.0, 2);
      extra["StartDate"] = text(monthStart(i));
      // Each deposit ends the day before the next one starts. The last ends at kOpenEnd.
      extra["EndDate"] =
          i + 1 < periods ? text(monthStart(i + 1) - std::chrono::days(1)) : std::string(kOpenEnd);
      std::string why;
      if (!SaveVipCardOpt(CUtil::GetMiliSecondTime(), custCode, cardID, kVipOptDeposit, now, amount,
                          0, amount, 1, extra, false, sendOnline, &why)) {
        // The service's refusal is logged and returned in msg. Deposits already saved stay for the
        // caller to roll back.
        if (IsOnlineCardMode()) CSuperLog::WriteLog("充值提交网络失败", 1, true);
        if (msg) *msg = why;
        return false;
      }
    }
    // The rows deleted above had moved the card: its figures are rebuilt from the schedule
    // (in online card mode the service's replies set them).
    if (!IsOnlineCardMode() && !GetVipCardSumInfo(cardID))
      throw std::runtime_error("figures of card " + cardID);
    // The card's name becomes the rule's card type text.
    db.ExecDML("Update T_VipCard set CardName=? where CardID=?", {ruleCardType, cardID});
    return true;
  } catch (const std::exception& e) {
    LogError("SaveFinanceCardDeposits", e);
    return false;
  }
}

// ---- Look-ups ----

double GetVipCardDiscount(const std::string& cardNo) {
  // Returns the stored rate times 100 as a percentage. For example, 0.9 gives 90.
  return Db().ExecForScalarDouble(
      "select DiscountRate*100 AS CustTypeDiscount from T_VipCard where CardNo=? ", {cardNo});
}

// The discount of the level named in T_VipLevelSet with LevelType 1, as a percentage.
double GetCustTypeDiscount(const std::string& levelName) {
  return Db().ExecForScalarDouble(
      "select Discount*100 AS CustTypeDiscount from T_VipLevelSet where LevelType=1 AND "
      "LevelName=? ",
      {levelName});
}

// Returns the newest real card whose customer name or number matches.
std::string GetVIPCardNoByCustName(const std::string& nameOrNo) {
  return Db().ExecForScalarStr(
      "select CardNo from T_VipCard where (CustName=? OR CardNo=?) And CardNo<>CustCode order "
      "by ID desc limit 1",
      {nameOrNo, nameOrNo});
}

// Counts bill extension rows in bills other than billID that are linked to the card through
// BillListExID = CardID.
int VipCardIsUsed(const std::string& cardNo, const std::string& billID) {
  return Db().ExecForScalarInt(
      "Select Count(1) as Use from T_BillListExtend a inner join  T_VipCard b on "
      "a.BillListExID = b.CardID where b.CardNo=? And a.BillID <>?;",
      {cardNo, billID});
}

// Reads IMEIPwd from the T_ProdIMEI record whose IMEINO equals the card number.
std::string VipCardIsHavePsw(const std::string& cardNo) {
  return Db().ExecForScalarStr("Select IMEIPwd from T_ProdIMEI where IMEINO=?;", {cardNo});
}

int GetVipCardStatus(const std::string& custCodeOrCardNo) {
  // An empty key and a failed query both give -1, as does no match. Otherwise the highest status
  // among the matching cards is returned.
  if (custCodeOrCardNo.empty()) return -1;
  try {
    CDbQuery q = Db().ExecQuery(
        "select Status from T_VipCard where (CustCode=? OR CardNo=?) order by Status DESC limit 1",
        {custCodeOrCardNo, custCodeOrCardNo});
    return q.eof() ? -1 : q.getIntField(0);
  } catch (const std::exception& e) {
    LogError("GetVipCardStatus", e);
    return -1;
  }
}

// Finds the product of the newest T_ProdIMEI record with this number. When there is none, the key
// itself is taken as the ProdID.
std::optional<CDbQuery> GetVipInfoByNo(const std::string& cardNoOrProdID) {
  return Query("GetVipInfoByNo",
               "select * from V_PRODLISTEX where ProdID=ifnull((select ProdID from T_ProdIMEI "
               "where IMEINO=? order by ID desc limit 1),?) limit 1",
               {cardNoOrProdID, cardNoOrProdID});
}

// ---- Generic single-field operations ----

namespace {

// "table"."column" names as the schema spells them; throws for a name it lacks.
std::string CheckedTable(const std::string& table) {
  // Table and column names go into the SQL text, where placeholders cannot stand for names. They
  // are therefore checked against the schema first, and unknown names throw.
  const std::string name = Db().SchemaTableName(table);
  if (name.empty()) throw std::invalid_argument("no table " + table);
  return name;
}
void CheckColumn(const std::string& table, const std::string& column) {
  if (!Db().HasColumn(table, column)) throw std::invalid_argument("no column " + column);
}
// Wraps a name in double quotes, as SQL quotes identifiers.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// Returns the field of the first row with the key value, or "" on any failure.
std::string GetTableFieldStr(const std::string& table, const std::string& field,
                             const std::string& keyField, const std::string& keyValue) {
  try {
    const std::string t = CheckedTable(table);
    CheckColumn(t, field);
    CheckColumn(t, keyField);
    return ReadText("Select " + Quoted(field) + " from " + Quoted(t) + " where " +
                        Quoted(keyField) + "=? limit 1;",
                    {keyValue});
  } catch (const std::exception& e) {
    LogError("GetTableFieldStr", e);
    return "";
  }
}

// Sets the field on every row with the key value. It returns false for an unknown name or a failed
// write.
bool UpdateTableFieldFloat(const std::string& table, const std::string& field, double value,
                           const std::string& keyField, const std::string& keyValue) {
  try {
    const std::string t = CheckedTable(table);
    CheckColumn(t, field);
    CheckColumn(t, keyField);
    Db().ExecDML(
        "Update " + Quoted(t) + " set " + Quoted(field) + "=? where " + Quoted(keyField) + "=?;",
        {value, keyValue});
    return true;
  } catch (const std::exception& e) {
    LogError("UpdateTableFieldFloat", e);
    return false;
  }
}

}  // namespace CVekDataCommon

// The percentage of money in the newest issue or recharge with a positive total. For example, 100
// added plus 25 free gives 80. With no such row, or on failure, it returns 100.
double CCustomerBLL::GetVipCardDisRate(const std::string& cardID) {
  try {
    CDbQuery q = CDBAdapter::GetInstance()->ExecQuery(
        "select AddAmount*100.0/((AddAmount+FreeAmount)*1.0) as DisRate from T_VipCardOptList "
        "where CardID=? And OptType in(?,?) And IsDelete=0 And (AddAmount+FreeAmount)>0 order by "
        "OptDate desc limit 1",
        {cardID, vek::kVipOptIssue, vek::kVipOptRecharge});
    return q.eof() ? 100.0 : q.getFloatField(0);
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustomerBLL::GetVipCardDisRate:Error +") + e.what(), 1, true);
    return 100.0;
  }
}

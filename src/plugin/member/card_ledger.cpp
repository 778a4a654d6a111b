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
#include "ledger/receipt_delete.h"
#include "member/online_card.h"
#include "sync/change_files.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

constexpr int kMoneyKinds = kStoredValueCard | kPackageCard | kFinanceCard;
constexpr const char* kOpenEnd = "2100-01-01";

void LogError(const char* op, const std::exception& e) {
  CSuperLog::WriteLog(std::string("CVekDataCommon::") + op + ":Error +" + e.what(), 1, true);
}

std::string Member(const Json::Value& extra, const char* key) {
  return extra.isObject() ? CJsonHelper::AsText(extra, key) : std::string();
}

enum class Kind { kCount, kPeriod, kMoney };
Kind KindOf(int cardType) {
  if (cardType & kCountCard) return Kind::kCount;
  if (cardType & kPeriodCard) return Kind::kPeriod;
  return Kind::kMoney;  // stored-value, package, finance, and the plain default card
}

// Count cards move whole uses; the row keeps the same whole number so that the recomputed
// totals equal the moved ones.
double Normalize(Kind kind, double v) {
  return kind == Kind::kMoney ? CUtil::RoundAs(v, 2) : std::trunc(v);
}

std::string Today() { return CUtil::GetCurDateTimeString(0); }

std::string AddDaysToToday(int days) {
  return CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), days), 0);
}

// The number a returned card gives up its own for: "<no>-退卡yyyyMMddHHmm".
std::string RetiredNumber(const std::string& cardNo) {
  const std::string now = CUtil::GetCurDateTimeString(1);  // yyyy-MM-dd HH:mm:ss
  return cardNo + "-退卡" + now.substr(0, 4) + now.substr(5, 2) + now.substr(8, 2) +
         now.substr(11, 2) + now.substr(14, 2);
}

// Deletes the whole receipt whose line pays the operation optID (if any).
void DeleteOptReceipt(const std::string& optID) {
  const int64_t lineID = ReadInt(
      "select ID from T_Receipts where SrcBillFileKey=? And SrcBillFileKey<>'' limit 1", {optID});
  if (lineID != 0 && !CCustomerBLL::DeleteReceipt(lineID))
    throw std::runtime_error("the receipt of operation " + optID + " was not deleted");
}

// The receipts of the card's recharges and returns (a deleted card takes them along).
void DeleteCardReceipts(const std::string& cardID) {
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

// Latest end date of the card's remaining issue and recharge rows; today when none.
std::string RemainingEndDate(const std::string& cardID) {
  std::string end = ReadText(
      "select Max(EndDate) as EndDate from T_VipCardOptList where CardID = ? And OptType "
      "in(0,2)  And IsDelete = 0 ",
      {cardID});
  return end.empty() ? Today() : end;
}

void QueueOptFile(const std::string& optID) {
  if (VekSync::WritesChangeFiles()) Db().AfterCommit([optID] { MakeVipOptLstFile(optID); });
}
void QueueCardFile(const std::string& cardID) {
  if (VekSync::WritesChangeFiles()) Db().AfterCommit([cardID] { MakeVipCardFile(cardID); });
}

// Moves the card for a recorded operation (never for a free consumption, which only lists).
// figures false (online card mode): the service's reply owns amounts and dates, so only the
// status and the number's retirement are applied here.
void MoveCard(const std::string& cardID, const std::string& cardNo, Kind kind, int optType,
              int isTongji, double add, double free, const std::string& endDate, bool figures) {
  CDBAdapter& db = Db();
  switch (optType) {
    case kVipOptConsume:
      if (!figures) break;
      if (kind == Kind::kPeriod) {
        db.ExecDML("Update T_VipCard set UsedAmount=UsedAmount+? where CardID=?",
                   {static_cast<long long>(add), cardID});
      } else if (isTongji == 1) {
        const DbValue v = kind == Kind::kCount ? DbValue(static_cast<long long>(add)) : Money(add);
        db.ExecDML(
            "Update T_VipCard set UsedAmount=UsedAmount+(?),LeaveAmount=LeaveAmount-(?) where "
            "CardID=?",
            {v, v, cardID});
      }
      break;
    case kVipOptRecharge:
      if (!figures) break;
      if (kind == Kind::kPeriod) {
        db.ExecDML("Update T_VipCard set EndDate=? where CardID=?", {endDate, cardID});
      } else if (kind == Kind::kCount) {
        const long long n = static_cast<long long>(add), f = static_cast<long long>(free);
        db.ExecDML(
            "Update T_VipCard set EndDate=?,AddAmount=AddAmount+?,FreeAmount=FreeAmount+?,"
            "LeaveAmount=LeaveAmount+? where CardID=?",
            {endDate, n, f, n + f, cardID});
      } else {
        db.ExecDML(
            "Update T_VipCard set EndDate=?,AddAmount=AddAmount+?,FreeAmount=FreeAmount+?,"
            "LeaveAmount=LeaveAmount+? where CardID=?",
            {endDate, Money(add), Money(free), Money(add + free), cardID});
      }
      break;
    case kVipOptReturn: {
      if (!figures) {
        db.ExecDML("Update T_VipCard set Status=2 where CardID=?", {cardID});
      } else if (kind == Kind::kPeriod) {
        db.ExecDML("Update T_VipCard set EndDate=?,Status=2 where CardID=?",
                   {"1970-01-01", cardID});
      } else {
        db.ExecDML("Update T_VipCard set EndDate=?,LeaveAmount=0,Status=2 where CardID=?",
                   {"1970-01-01", cardID});
      }
      // The number is retired so that it can be issued again.
      const std::string retired = RetiredNumber(cardNo);
      db.ExecDML("Update T_VipCard set CardNo=?,UpdateDate='' where CardID=?", {retired, cardID});
      db.ExecDML("Update T_VipCardItem set Status=2,UpdateDate='' where CardID=?", {cardID});
      db.ExecDML("Update T_VipCardOptList set CardNo=?,UpdateDate='' where CardID=?",
                 {retired, cardID});
      db.ExecDML("Delete from T_ProdIMEI where IMEINO=?", {cardNo});
      QueueCardFile(cardID);
      break;
    }
    case kVipOptLoss:
      db.ExecDML("Update T_VipCard set Status=3,UpdateDate='' where CardID=?", {cardID});
      break;
    case kVipOptFound:
      db.ExecDML("Update T_VipCard set Status=1,UpdateDate='' where CardID=?", {cardID});
      break;
    case kVipOptDisable:
      db.ExecDML("Update T_VipCard set Status=4,UpdateDate='' where CardID=?", {cardID});
      break;
    case kVipOptEnable: {
      if (!figures) {
        db.ExecDML("Update T_VipCard set Status=1,UpdateDate='' where CardID=?", {cardID});
        break;
      }
      // The days the card still had when it was disabled (the latest live disable).
      const int days = static_cast<int>(ReadDouble(
          "select AddAmount from T_VipCardOptList where CardID = ? And OptType in(6) And "
          "IsDelete=0 order by ID desc",
          {cardID}));
      db.ExecDML("Update T_VipCard set EndDate=?,Status=1,UpdateDate='' where CardID=?",
                 {AddDaysToToday(days), cardID});
      break;
    }
    case kVipOptDeposit:
      db.ExecDML("Update T_VipCard set Status=5,UpdateDate='' where CardID=?", {cardID});
      break;
    default:  // the issue and unknown types move nothing: the card was written at issue
      break;
  }
}

}  // namespace

std::string VipOptName(int optType) {
  static const char* const kNames[] = {"开卡", "消费", "充值", "退卡", "挂失",
                                       "解挂", "停用", "启用", "储值"};
  return optType >= 0 && optType <= 8 ? kNames[optType] : "操作";
}

bool SaveVipCardOpt(const std::string& optID, const std::string& custCode,
                    const std::string& cardID, int optType, const std::string& optDate,
                    double billAmount, double discount, double getAmount, int isTongji,
                    const Json::Value& extra, bool recordOnly, bool sendOnline, std::string* msg) {
  try {
    if (optID.empty()) throw std::invalid_argument("operation id is empty");
    CDBAdapter& db = Db();
    const std::string now = CUtil::GetCurDateTimeString(1);
    const std::string today = Today();

    // Saving an existing operation replaces it: its effect is undone first. An issue row is
    // only replaced (undoing it would delete the card it belongs to).
    {
      CDbQuery old = db.ExecQuery(
          "select OptType,IsDelete from T_VipCardOptList where OptID=? order by ID limit 1",
          {optID});
      if (!old.eof()) {
        const bool live = old.getIntField(1) == 0 && old.getIntField(0) != kVipOptIssue;
        old.finalize();
        if (live && !DeleteVipOpt(optID)) throw std::runtime_error("old operation not undone");
        db.ExecDML("delete from T_VipCardOptList where OptID=?", {optID});
      }
    }

    std::string cardNo, initPwd;
    int cardType = 0, status = 0;
    ReadRow("select CardNo,CardType,InitPassWord,Status from T_VipCard where CardID=?;", {cardID},
            "no card " + cardID, {&cardNo, &cardType, &initPwd, &status});
    const std::string custName =
        ReadText("select CustName from T_Customer where CustCode=?;", {custCode});
    const std::string userName = CUtil::GetMemoryValue("_CURUSERNAME");
    const std::string userID = ReadText("select ID from T_User where UserName=?", {userName});
    std::string shop = Member(extra, "ShopName");
    if (shop.empty()) shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
    const bool realCard = !cardNo.empty() && cardNo != custCode;

    const Kind kind = KindOf(cardType);
    const double add = Normalize(kind, CUtil::ToDouble(Member(extra, "AddAmount")));
    const double free = Normalize(kind, CUtil::ToDouble(Member(extra, "FreeAmount")));
    std::string startDate = Member(extra, "StartDate");
    std::string endDate = Member(extra, "EndDate");
    if (startDate.empty()) startDate = today;
    if (endDate.empty()) endDate = today;

    const bool online = IsOnlineCardMode();
    if (online && sendOnline && realCard) {
      OnlineCardOpt opt;
      opt.cardNo = cardNo;
      opt.cardID = cardID;
      opt.customerName = custName;
      opt.customerCode = custCode;
      opt.money = add;
      opt.gift = free;
      opt.orderNumb = Member(extra, "BillCode");
      opt.dataKey = optID;
      opt.startDate = startDate;
      opt.endDate = endDate;
      opt.cardType = cardType;
      opt.optType = optType;
      opt.isTongji = isTongji;
      switch (optType) {
        case kVipOptReturn:
          opt.cardStatus = 2;
          break;
        case kVipOptLoss:
          opt.cardStatus = 3;
          break;
        case kVipOptDisable:
          opt.cardStatus = 4;
          break;
        case kVipOptDeposit:
          opt.cardStatus = 5;
          break;
        case kVipOptFound:
        case kVipOptEnable:
          opt.cardStatus = 1;
          break;
        default:
          opt.cardStatus = status;
          break;
      }
      std::string why;
      if (!SendVipCardOptOnline(opt, why)) {
        if (msg) *msg = why;
        CSuperLog::WriteLog("CVekDataCommon::SaveVipCardOpt: " + why, 1, true);
        return false;
      }
    }

    // Written only once the online service (if asked) has accepted the operation, so a
    // refusal leaves nothing behind even before the caller rolls back.
    if (realCard) {
      db.ExecDML("update T_Customer set VipCard=? where CustCode=?;", {cardNo, custCode});
    }
    db.ExecDML(
        "Insert into T_VipCardOptList(OptID,ProdID,ProdItemID,CustCode,CustName,CardID,CardNo,"
        "CardType,OptType,OptDate,ShopName,AddAmount,FreeAmount,StartDate,EndDate,BillAmount,"
        "Discount,GetAmount,UserID,UserName,Remark,IsTongji,CreateDate,UpdateDate)values("
        "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'')",
        {optID,
         Member(extra, "ProdID"),
         Member(extra, "ProdItemID"),
         custCode,
         custName,
         cardID,
         cardNo,
         cardType,
         optType,
         optDate.empty() ? now : optDate,
         shop,
         LineNum(add),
         LineNum(free),
         startDate,
         endDate,
         LineNum(billAmount),
         LineNum(discount),
         LineNum(getAmount),
         userID,
         userName,
         Member(extra, "Remark"),
         isTongji,
         now});

    if (!recordOnly) MoveCard(cardID, cardNo, kind, optType, isTongji, add, free, endDate, !online);
    QueueOptFile(optID);
    return true;
  } catch (const std::exception& e) {
    LogError("SaveVipCardOpt", e);
    if (msg && msg->empty()) *msg = "保存会员卡操作记录失败！";
    return false;
  }
}

bool DeleteVipOpt(const std::string& optID, bool sendOnline, std::string* msg) {
  try {
    CDBAdapter& db = Db();
    std::string recCode, cardID, cardNo, prodID, prodItemID, custCode;
    int optType = 0, cardType = 0, isTongji = 1, isDelete = 0;
    double add = 0, free = 0;
    ReadRow(
        "select b.RecCode,a.CustCode,a.IsTongji,a.OptType,a.CardType,a.CardNo,a.CardID,"
        "a.AddAmount,a.FreeAmount,a.ProdID,a.ProdItemID,a.IsDelete from T_VipCardOptList a "
        "left join T_Receipts b on a.OptID = b.SrcBillFileKey where a.OptID=? limit 1",
        {optID}, "no operation " + optID,
        {&recCode, &custCode, &isTongji, &optType, &cardType, &cardNo, &cardID, &add, &free,
         &prodID, &prodItemID, &isDelete});
    if (isDelete != 0) throw std::runtime_error("operation " + optID + " is already deleted");

    if (IsOnlineCardMode() && sendOnline && !cardNo.empty() && cardNo != custCode) {
      OnlineCardOpt opt;
      std::string why;
      if (!LoadOnlineCardOpt(optID, opt)) throw std::runtime_error("operation not readable");
      opt.isDelete = true;
      if (!SendVipCardOptOnline(opt, why)) {
        if (msg) *msg = why;
        CSuperLog::WriteLog("CVekDataCommon::DeleteVipOpt: " + why, 1, true);
        return false;
      }
    }

    db.ExecDML("Update T_VipCardOptList Set IsDelete=1,UpdateDate='' where OptID = ?", {optID});

    // In online card mode the service owns the card's amounts and dates (its reply to the
    // deletion has set them); package items and statuses are still reversed here.
    const bool figures = !IsOnlineCardMode();
    const Kind kind = KindOf(cardType);
    const long long n = static_cast<long long>(add), f = static_cast<long long>(free);
    switch (optType) {
      case kVipOptIssue:
        DeleteCardReceipts(cardID);
        db.ExecDML("Update T_VipCardOptList Set IsDelete=1,UpdateDate='' where CardID=?;",
                   {cardID});
        db.ExecDML("delete from T_VipCard where CardID=?", {cardID});
        db.ExecDML("delete from T_VipCardItem where CardID=?", {cardID});
        break;
      case kVipOptConsume:
        // A period card counted the use whether or not it was free, so it gives it back
        // the same way.
        if (kind == Kind::kPeriod) {
          if (figures)
            db.ExecDML("Update T_VipCard set UsedAmount=UsedAmount-? where CardID=?", {n, cardID});
        } else if (isTongji != 0) {
          if (!figures) {
            if (!prodID.empty()) {
              db.ExecDML(
                  "Update T_VipCardItem set UsedAmount=UsedAmount-(?),LeaveAmount=LeaveAmount+? "
                  "where CardID=? And ProdID=? And ProdItemID =?",
                  {Money(add), Money(add), cardID, prodID, prodItemID});
            }
          } else if (kind == Kind::kCount) {
            db.ExecDML(
                "Update T_VipCard set UsedAmount=UsedAmount-?,LeaveAmount=LeaveAmount+? where "
                "CardID=?",
                {n, n, cardID});
          } else {
            if (!prodID.empty()) {
              db.ExecDML(
                  "Update T_VipCardItem set UsedAmount=UsedAmount-(?),LeaveAmount=LeaveAmount+? "
                  "where CardID=? And ProdID=? And ProdItemID =?",
                  {Money(add), Money(add), cardID, prodID, prodItemID});
            }
            db.ExecDML(
                "Update T_VipCard set UsedAmount=UsedAmount-(?),LeaveAmount=LeaveAmount+? where "
                "CardID=?",
                {Money(add), Money(add), cardID});
          }
        }
        DeleteOptReceipt(optID);
        break;
      case kVipOptRecharge:
        if (!figures) {
          if (!prodID.empty()) {
            db.ExecDML(
                "Update T_VipCardItem set AddAmount=AddAmount-(?),FreeAmount=FreeAmount-(?),"
                "LeaveAmount=LeaveAmount-(?) where CardID=? And ProdID=? And ProdItemID =?",
                {Money(add), Money(free), Money(add + free), cardID, prodID, prodItemID});
          }
        } else if (kind == Kind::kCount) {
          db.ExecDML(
              "Update T_VipCard set AddAmount=AddAmount-?,FreeAmount=FreeAmount-?,"
              "LeaveAmount=LeaveAmount-? where CardID=?",
              {n, f, n + f, cardID});
        } else if (kind == Kind::kPeriod) {
          db.ExecDML("Update T_VipCard set EndDate=? where CardID=?",
                     {RemainingEndDate(cardID), cardID});
        } else {
          if (!prodID.empty()) {
            db.ExecDML(
                "Update T_VipCardItem set AddAmount=AddAmount-(?),FreeAmount=FreeAmount-(?),"
                "LeaveAmount=LeaveAmount-(?) where CardID=? And ProdID=? And ProdItemID =?",
                {Money(add), Money(free), Money(add + free), cardID, prodID, prodItemID});
          }
          db.ExecDML(
              "Update T_VipCard set AddAmount=AddAmount-(?),FreeAmount=FreeAmount-(?),"
              "LeaveAmount=LeaveAmount-(?) where CardID=?",
              {Money(add), Money(free), Money(add + free), cardID});
        }
        DeleteOptReceipt(optID);
        break;
      case kVipOptReturn: {
        const std::string end = RemainingEndDate(cardID);
        if (!figures) {
          db.ExecDML("Update T_VipCard set Status=1 where CardID=?", {cardID});
        } else if (kind == Kind::kPeriod) {
          db.ExecDML("Update T_VipCard set EndDate=?,Status=1 where CardID=?", {end, cardID});
        } else {
          db.ExecDML(
              "Update T_VipCard set LeaveAmount=AddAmount+FreeAmount-UsedAmount,EndDate=?,"
              "Status=1 where CardID=?",
              {end, cardID});
        }
        DeleteOptReceipt(optID);
        break;
      }
      case kVipOptLoss:
      case kVipOptFound:
        db.ExecDML("Update T_VipCard set Status=1 where CardID=?", {cardID});
        break;
      case kVipOptDisable:
        // The card gets back the days this disable kept.
        if (!figures) {
          db.ExecDML("Update T_VipCard set Status=1 where CardID=?", {cardID});
          break;
        }
        db.ExecDML("Update T_VipCard set EndDate=?,Status=1 where CardID=?",
                   {AddDaysToToday(static_cast<int>(add)), cardID});
        break;
      case kVipOptEnable:
        db.ExecDML("Update T_VipCard set Status=4 where CardID=?", {cardID});
        break;
      default:
        break;
    }
    (void)recCode;
    QueueOptFile(optID);
    return true;
  } catch (const std::exception& e) {
    LogError("DeleteVipOpt", e);
    if (msg && msg->empty()) *msg = "删除会员卡记录失败!";
    return false;
  }
}

bool GetVipCardSumInfo(const std::string& cardIdOrNo, VipCardSums* sums) {
  try {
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
      if (sums)
        *sums = {q.getFloatField(3), q.getFloatField(4), q.getFloatField(5), q.getFloatField(6)};
    }
    // Period cards keep their own figures (dates and counted uses).
    if (!(cardType & (kCountCard | kMoneyKinds))) return true;

    const std::string today = Today();
    const bool finance = (cardType & kFinanceCard) != 0;
    // A scheduled deposit (and a finance card's bonus) counts only inside its own period.
    const std::string dateCond =
        finance ? " A.StartDate<=? AND ?<= A.EndDate " : " A.StartDate<=? ";
    auto dateParams = [&](DbParams& p) {
      p.push_back(today);
      if (finance) p.push_back(today);
    };
    DbParams p;
    dateParams(p);
    dateParams(p);
    p.push_back(cardID);
    CDbQuery q = db.ExecQuery(
        "select ifnull(sum(case when A.OptType=8 and " + dateCond +
            " then A.AddAmount when A.OptType in(0,2) then A.AddAmount else 0 end),0),"
            "ifnull(sum(case when A.OptType in(0,2) and " +
            dateCond +
            " then A.FreeAmount else 0 end),0),"
            "ifnull(sum(case when A.OptType=1 then A.AddAmount+A.FreeAmount else 0 end),0) "
            "from T_VipCardOptList A where A.CardID=? And A.IsDelete=0 And A.IsTongji=1",
        p);
    const double add = CUtil::RoundAs(q.getFloatField(0), 2);
    const double free = CUtil::RoundAs(q.getFloatField(1), 2);
    const double used = CUtil::RoundAs(q.getFloatField(2), 2);
    q.finalize();
    // A returned card keeps a balance of 0.
    const double leave = status == 2 ? 0.0 : CUtil::RoundAs(add + free - used, 2);
    db.ExecDML(
        "Update T_VipCard set AddAmount=?,FreeAmount=?,UsedAmount=?,LeaveAmount=? where "
        "CardID=?",
        {Money(add), Money(free), Money(used), Money(leave), cardID});
    if (sums) *sums = {add, free, used, leave};
    return true;
  } catch (const std::exception& e) {
    LogError("GetVipCardSumInfo", e);
    return false;
  }
}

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
    const std::string endDate = q.getStringField(3).substr(0, 10);
    const bool current = endDate >= Today();
    switch (KindOf(cardType)) {
      case Kind::kCount: {
        const long long n = static_cast<long long>(request);
        if (n <= 0) {
          msg = "本次消费不能为0，请输入合适次数！";
        } else if (n > std::llround(leave)) {
          msg = "剩余次数小于本次次数，请充值或输入合适次数！";
        }
        break;
      }
      case Kind::kPeriod:
        if (!current) {
          msg = "会员卡已到期，请续费或者重新购买！";
        } else if (request <= 0) {
          msg = "本次消费不能为0，请输入合适次数！";
        }
        break;
      case Kind::kMoney: {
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

std::optional<CDbQuery> Query(const char* op, const std::string& sql, const DbParams& params) {
  try {
    return Db().ExecQuery(sql, params);
  } catch (const std::exception& e) {
    LogError(op, e);
    return std::nullopt;
  }
}

const char* kCardStatusCase =
    "CASE A.Status WHEN 1 THEN '正常' WHEN 0 THEN '过期' WHEN 2 THEN '退卡' WHEN 3 THEN '挂失' "
    "WHEN 4 THEN '停用' WHEN 5 THEN '正常' ELSE '' END";
const char* kOptNameCase =
    "CASE A.OptType WHEN 0 THEN '开卡' WHEN 1 THEN '消费' WHEN 2 THEN '充值' WHEN 3 THEN '退卡' "
    "WHEN 4 THEN '挂失' WHEN 5 THEN '解挂' WHEN 6 THEN '停用' WHEN 7 THEN '启用' "
    "WHEN 8 THEN '储值' ELSE '操作' END";

// The end of a date range given as a bare date covers that whole day.
std::string RangeEnd(const std::string& dateTo) {
  return dateTo.size() == 10 ? dateTo + " 23:59:59" : dateTo;
}

}  // namespace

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
  const std::string amounts =
      IsOnlineCardMode() ? "'---' AS AddAmount,'---' AS FreeAmount,'---' AS UsedAmount,LeaveAmount"
                         : "AddAmount,FreeAmount,UsedAmount,LeaveAmount";
  const std::string cols =
      "select CardID,CustCode,CustName,CardNo,CardType,CardNameID,CardName,InitPassWord,PassWord,"
      "Remark,UserID,UserName,ShopName,StartDate,EndDate,Status,DiscountRate,CreateDate,"
      "UpdateDate," +
      amounts + " from T_VipCard ";
  if (byID) return Query("GetVipCardInfo", cols + "where CardNo<>CustCode And CardID=?", {key});
  return Query("GetVipCardInfo",
               cols + "where CardNo<>CustCode And (CardNo=? or InitPassWord=?) order by ID desc",
               {key, key});
}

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
  std::string cond = " 1=1 ";
  DbParams p;
  if (!search.empty()) {
    cond +=
        " AND (A.CardNo LIKE ? OR A.CustName LIKE ? OR A.CardName LIKE ? OR A.InitPassWord "
        "LIKE ?) ";
    const std::string like = "%" + search + "%";
    p.insert(p.end(), {like, like, like, like});
  }
  if (!prodType.empty()) {
    cond += " AND P.ProdTypeName=? ";
    p.push_back(prodType);
  }
  if (onlyValid) {
    cond += " AND A.Status=1  AND A.EndDate >=?";
    p.push_back(Today());
  }
  return Query(
      "GetCustCardList",
      std::string("select A.*,A.InitPassWord AS Tel,ifnull(C.CustName,A.CustName) AS C_CustName,"
                  "ifnull(C.CustCode,A.CustCode) AS C_CustCode,ifnull(P.ProdTypeName,'') AS "
                  "ProdTypeName,"
                  "printf('%.2f',A.UsedAmount)||CASE WHEN (A.CardType&1024)>0 THEN '元' ELSE "
                  "'次' END AS UsedAmountTxt,"
                  "printf('%.2f',A.LeaveAmount)||CASE WHEN (A.CardType&1024)>0 THEN '元' ELSE "
                  "'次' END AS LeaveAmountTxt,") +
          kCardStatusCase +
          " AS CardStatus from T_VipCard A left join (select ProdID,max(ProdTypeName) AS "
          "ProdTypeName from V_PRODLISTEX group by ProdID) P on P.ProdID=A.CardNameID "
          "left join T_Customer C on C.CustCode=A.CustCode where A.CardNo<>A.CustCode AND " +
          cond + " ORDER BY A.EndDate DESC,A.Status ASC",
      p);
}

std::optional<CDbQuery> GetVipOptHis(const std::string& cardID, int optType,
                                     const std::string& shop, bool withProduct,
                                     const std::string& dateFrom, const std::string& dateTo) {
  std::string cond;
  DbParams p{cardID, dateFrom, RangeEnd(dateTo)};
  if (optType >= 0) {
    cond += " And A.OptType=? ";
    p.push_back(optType);
  }
  if (!shop.empty()) {
    cond += " And A.ShopName=? ";
    p.push_back(shop);
  }
  const std::string prodCols =
      withProduct ? ",ifnull(P.ProdName,'') AS ProdName,ifnull(P.SKUVal,'') AS SKUVal" : "";
  const std::string prodJoin = withProduct ? " left join V_PRODLISTEX P on P.ProdID=A.ProdID And "
                                             "P.ProdItemID=A.ProdItemID "
                                           : " ";
  return Query("GetVipOptHis",
               std::string("select A.*,") + kOptNameCase +
                   " AS OptName,CASE WHEN (A.CardType&1024)>0 OR (A.CardType&8192)>0 OR "
                   "(A.CardType&16384)>0 THEN printf('%.2f',A.AddAmount)||'元' ELSE "
                   "CAST(CAST(A.AddAmount AS INTEGER) AS TEXT)||'次' END AS AddAmountTxt,"
                   "CASE WHEN A.IsTongji=0 THEN '免单' ELSE A.GetAmount||'元' END AS GetAmountTxt,"
                   "CASE WHEN A.IsTongji=0 THEN 1 ELSE 0 END AS IsFree" +
                   prodCols + " from T_VipCardOptList A" + prodJoin +
                   "where A.CardID=? And A.IsDelete=0 And A.CardNo<>A.CustCode And A.OptDate "
                   "between ? and ? " +
                   cond + " order by A.OptDate desc,A.CardNo,A.CreateDate desc",
               p);
}

std::optional<CDbQuery> GetVipOptStat(const std::string& dateFrom, const std::string& dateTo,
                                      int optType, const std::string& search,
                                      const std::string& prodType, bool otherShopOnly,
                                      bool summary) {
  std::string cond;
  DbParams p{dateFrom, RangeEnd(dateTo)};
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
  if (otherShopOnly) {
    const std::string shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
    cond += " AND (A.ShopName =? OR D.ShopName=?) AND A.ShopName<> D.ShopName";
    p.insert(p.end(), {shop, shop});
  }
  const std::string rows =
      std::string("select A.*,") + kOptNameCase +
      " AS OptName,D.CardName AS CardName,D.ShopName AS CardShopName,D.InitPassWord AS "
      "Tel,A.OptDate||substr(A."
      "CreateDate,11) AS OptDateTime,CASE WHEN A.IsTongji=0 THEN 0 WHEN A.OptType=1 THEN 0 "
      "ELSE A.GetAmount END AS RelGetAmount from T_VipCardOptList A inner join T_VipCard D on "
      "D.CardID=A.CardID left join (select ProdID,max(ProdTypeName) AS ProdTypeName from "
      "V_PRODLISTEX group by ProdID) P on P.ProdID=D.CardNameID where A.IsDelete=0 And "
      "A.CardNo<>A.CustCode And A.OptDate between ? and ? " +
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
    const std::string cardName = ReadText("select ProdName from T_Prod where ProdID=?", {prodID});
    db.ExecDML(
        "Update T_VipCard Set CardNo=?,CardType=?, CardNameID=?,CardName=?, UpdateDate='',"
        "Remark=?,Status=? where CardID=?",
        {newCardNo, cardType, prodID, cardName, remark, status, cardID});
    db.ExecDML("Update T_VipCardOptList Set CardNo=?,UpdateDate='' where CardID=?",
               {newCardNo, cardID});
    db.ExecDML("Update T_VipCardItem Set CardNo=?,UpdateDate='' where CardID=?",
               {newCardNo, cardID});
    db.ExecDML("Update T_VipMemberScore Set VipCardNo=? where VipCardNo=?", {newCardNo, oldNo});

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
        db.AfterCommit(
            [c] { MakeUpdateTableFieldFile(c.table, c.field, c.value, c.key, c.keyVal, 1); });
      }
    }
    return true;
  } catch (const std::exception& e) {
    LogError("VipCardChange", e);
    return false;
  }
}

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
  Json::Value extra(Json::objectValue);
  extra["AddAmount"] = CUtil::GetFormatString(add, 2);
  extra["FreeAmount"] = CUtil::GetFormatString(free, 2);
  extra["ProdID"] = item.prodID;
  extra["ProdItemID"] = item.prodItemID;
  extra["StartDate"] = item.startDate;
  extra["EndDate"] = item.endDate;
  return SaveVipCardOpt(optID.empty() ? CUtil::GetMiliSecondTime() : optID, item.custCode,
                        item.cardID, optType, now, add, 0, add, isTongji, extra, false, false, msg);
}

}  // namespace

bool SaveVipCardItem(const std::string& cardID, const std::string& prodID,
                     const std::string& prodItemID, double addAmount, double freeAmount,
                     int optType, const std::string& optID) {
  try {
    CDBAdapter& db = Db();
    const double add = CUtil::RoundAs(addAmount, 2), free = CUtil::RoundAs(freeAmount, 2);
    ItemOpt item{cardID, {}, prodID, prodItemID, {}, {}};  // custCode, dates: read below
    std::string cardNo, cardName, shop;
    std::optional<double> rate;
    ReadRow(
        "select CustCode,CardNo,CardName,StartDate,EndDate,ShopName,DiscountRate from "
        "T_VipCard where CardID=?",
        {cardID}, "no card " + cardID,
        {&item.custCode, &cardNo, &cardName, &item.startDate, &item.endDate, &shop, &rate});
    if (shop.empty()) shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
    const std::string now = CUtil::GetCurDateTimeString(1);
    // An item of the same product is topped up (the window merges them).
    const std::string itemID = ReadText(
        "select CardItemID from T_VipCardItem where CardID=? And ProdID=? And ProdItemID=? "
        "order by ID limit 1",
        {cardID, prodID, prodItemID});
    if (!itemID.empty()) {
      db.ExecDML(
          "Update T_VipCardItem set AddAmount=AddAmount+?,FreeAmount=FreeAmount+?,"
          "LeaveAmount=LeaveAmount+?,UpdateDate='' where CardItemID=?",
          {LineNum(add), LineNum(free), LineNum(add + free), itemID});
    } else {
      db.ExecDML(
          "Insert into T_VipCardItem(CardItemID,CardID,CardNo,CardName,ProdID,ProdItemID,"
          "AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,DiscountRate,ShopName,"
          "Status,UserID,UserName,CreateDate,UpdateDate)values(?,?,?,?,?,?,?,?,0,?,?,?,?,?,1,?,?,?,"
          "'')",
          {CUtil::GetMiliSecondTime(), cardID, cardNo, cardName, prodID, prodItemID, LineNum(add),
           LineNum(free), LineNum(add + free), item.startDate, item.endDate,
           LineNum(rate.value_or(1.0)), shop, CUtil::GetMemoryValue("_CURUSERID"),
           CUtil::GetMemoryValue("_CURUSERNAME"), now});
    }
    return SaveItemOpt(item, optID, optType, now, add, free, 1, nullptr);
  } catch (const std::exception& e) {
    LogError("SaveVipCardItem", e);
    return false;
  }
}

bool UpdateVipCardItem(const std::string& cardItemID, int optType, double addAmount,
                       double freeAmount, int isTongji, const std::string& optID,
                       std::string* msg) {
  try {
    if (optType != kVipOptConsume && optType != kVipOptRecharge)
      throw std::invalid_argument("an item is only consumed or recharged");
    CDBAdapter& db = Db();
    const double add = CUtil::RoundAs(addAmount, 2), free = CUtil::RoundAs(freeAmount, 2);
    ItemOpt item;
    double itemLeave = 0;
    ReadRow(
        "select a.CardID,a.CustCode,a.StartDate,a.EndDate,b.ProdID as ProdID,b.ProdItemID as "
        "ProdItemID,b.LeaveAmount from T_VipCard a inner join T_VipCardItem b on "
        "a.CardID=b.CardID where b.CardItemID=?",
        {cardItemID}, "no card item " + cardItemID,
        {&item.cardID, &item.custCode, &item.startDate, &item.endDate, &item.prodID,
         &item.prodItemID, &itemLeave});
    if (optType == kVipOptConsume && isTongji == 1 && add > CUtil::RoundAs(itemLeave, 2) + 1e-9) {
      if (msg) *msg = "套餐项目余额不足！";
      return false;
    }
    if (!SaveItemOpt(item, optID, optType, CUtil::GetCurDateTimeString(1), add, free, isTongji,
                     msg))
      return false;
    // Items are this shop's own records: they move in online card mode too.
    if (optType == kVipOptConsume) {
      if (isTongji == 1) {
        db.ExecDML(
            "Update T_VipCardItem set UsedAmount=UsedAmount+?,LeaveAmount=LeaveAmount-(?) where "
            "CardItemID=?",
            {LineNum(add), LineNum(add), cardItemID});
      }
    } else {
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
    const double money = CUtil::RoundAs(CUtil::ToDouble(CJsonHelper::AsText(*rule, "money")), 2);
    const double bonus = CUtil::RoundAs(CUtil::ToDouble(CJsonHelper::AsText(*rule, "zengsong")), 2);
    long long periods = CUtil::ToInt(CJsonHelper::AsText(*rule, "youxiaoqi"));
    if (periods < 1) periods = 1;
    if (periods > 1200) throw std::runtime_error("validity out of range");

    std::string custCode;
    ReadRow("select CustCode from T_VipCard where CardID=?", {cardID}, "no card " + cardID,
            {&custCode});
    std::string first = ReadText(
        "SELECT Min(StartDate) as StartDate from T_VipCardOptList Where IsDelete=0 And "
        "IsTongji=1 And (CardType & 16384)>0 And CardID=?",
        {cardID});
    std::optional<VekDateTime> start = CUtil::CString2COleDateTime(first);
    if (!start) start = CUtil::CString2COleDateTime(Today());

    db.ExecDML("Delete from T_VipCardOptList where CardID=? And OptType in(?,?,?)",
               {cardID, kVipOptIssue, kVipOptRecharge, kVipOptDeposit});

    // Month arithmetic on the calendar: deposit i starts i months after the first start.
    const std::chrono::year_month_day base{std::chrono::floor<std::chrono::days>(*start)};
    auto monthStart = [&](long long i) {
      std::chrono::year_month_day d = base + std::chrono::months(i);
      if (!d.ok()) d = d.year() / d.month() / std::chrono::last;
      return std::chrono::sys_days(d);
    };
    auto text = [](std::chrono::sys_days d) {
      return CUtil::COleDateTime2CString(std::chrono::time_point_cast<std::chrono::seconds>(d), 0);
    };
    const double share = CUtil::RoundAs(money / static_cast<double>(periods), 2);
    const std::string now = CUtil::GetCurDateTimeString(1);
    for (long long i = 0; i < periods; ++i) {
      const double amount =
          i + 1 < periods ? share : CUtil::RoundAs(money - share * static_cast<double>(i), 2);
      Json::Value extra(Json::objectValue);
      extra["AddAmount"] = CUtil::GetFormatString(amount, 2);
      extra["FreeAmount"] = CUtil::GetFormatString(i == 0 ? bonus : 0.0, 2);
      extra["StartDate"] = text(monthStart(i));
      extra["EndDate"] =
          i + 1 < periods ? text(monthStart(i + 1) - std::chrono::days(1)) : std::string(kOpenEnd);
      std::string why;
      if (!SaveVipCardOpt(CUtil::GetMiliSecondTime(), custCode, cardID, kVipOptDeposit, now, amount,
                          0, amount, 1, extra, false, sendOnline, &why)) {
        if (IsOnlineCardMode()) CSuperLog::WriteLog("充值提交网络失败", 1, true);
        if (msg) *msg = why;
        return false;
      }
    }
    db.ExecDML("Update T_VipCard set CardName=? where CardID=?", {ruleCardType, cardID});
    return true;
  } catch (const std::exception& e) {
    LogError("SaveFinanceCardDeposits", e);
    return false;
  }
}

// ---- Look-ups ----

double GetVipCardDiscount(const std::string& cardNo) {
  return Db().ExecForScalarDouble(
      "select DiscountRate*100 AS CustTypeDiscount from T_VipCard where CardNo=? ", {cardNo});
}

double GetCustTypeDiscount(const std::string& levelName) {
  return Db().ExecForScalarDouble(
      "select Discount*100 AS CustTypeDiscount from T_VipLevelSet where LevelType=1 AND "
      "LevelName=? ",
      {levelName});
}

std::string GetVIPCardNoByCustName(const std::string& nameOrNo) {
  return Db().ExecForScalarStr(
      "select CardNo from T_VipCard where (CustName=? OR CardNo=?) And CardNo<>CustCode order "
      "by ID desc limit 1",
      {nameOrNo, nameOrNo});
}

int VipCardIsUsed(const std::string& cardNo, const std::string& billID) {
  return Db().ExecForScalarInt(
      "Select Count(1) as Use from T_BillListExtend a inner join  T_VipCard b on "
      "a.BillListExID = b.CardID where b.CardNo=? And a.BillID <>?;",
      {cardNo, billID});
}

std::string VipCardIsHavePsw(const std::string& cardNo) {
  return Db().ExecForScalarStr("Select IMEIPwd from T_ProdIMEI where IMEINO=?;", {cardNo});
}

int GetVipCardStatus(const std::string& custCodeOrCardNo) {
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
  const std::string name = Db().SchemaTableName(table);
  if (name.empty()) throw std::invalid_argument("no table " + table);
  return name;
}
void CheckColumn(const std::string& table, const std::string& column) {
  if (!Db().HasColumn(table, column)) throw std::invalid_argument("no column " + column);
}
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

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

double CCustomerBLL::GetVipCardDisRate(const std::string& cardID) {
  try {
    CDbQuery q = CDBAdapter::GetInstance()->ExecQuery(
        "select AddAmount*100.0/((AddAmount+FreeAmount)*1.0) as DisRate from T_VipCardOptList "
        "where CardID=? And OptType in(0,2) And IsDelete=0 And (AddAmount+FreeAmount)>0 order by "
        "OptDate desc limit 1",
        {cardID});
    return q.eof() ? 100.0 : q.getFloatField(0);
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustomerBLL::GetVipCardDisRate:Error +") + e.what(), 1, true);
    return 100.0;
  }
}

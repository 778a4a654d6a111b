/*
 * Issues VIP cards. SaveVipCard builds the card row from its arguments, the optional fields of a
 * JSON object and look-ups of the customer, operator and card product. When SNOFlag asks, it
 * registers the number as a serial number, then removes any card of the same number with its
 * operations and the receipts of its recharges and returns, then inserts the new row.
 * SaveVipCardWhenSaveCustomer calls it for a customer's default card, sets the card's status from
 * a system setting, adds an issue operation for a finance card, and queues the change files with
 * AfterCommit. Neither function begins or commits a transaction; both log the error and return
 * false when any step throws.
 */
#include "member/vip_card_issue.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "ledger/receipt_delete.h"
#include "sync/change_files.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

using namespace vek;

// Lines read "CVekDataCommon::<op>:Error +<what>"; SaveVipCard's failure inside
// SaveVipCardWhenSaveCustomer logs under both names.
void LogError(const char* op, const std::exception& e) {
  CSuperLog::WriteLog(std::string("CVekDataCommon::") + op + ":Error +" + e.what(), 1, true);
}

// An extra that is not an object yields "" for every key, so each field falls back to its default.
std::string Member(const Json::Value& extra, const char* key) {
  return extra.isObject() ? CJsonHelper::AsText(extra, key) : std::string();
}

double Amount(const Json::Value& extra, const char* key) {
  return CUtil::ToDouble(Member(extra, key));
}

// The receipts of the card's recharges and returns, deleted with a replaced card.
void DeleteCardReceipts(const std::string& cardNo) {
  // The codes are all read first, and the query's scope closes before any receipt is deleted.
  std::vector<std::string> recCodes;
  {
    // distinct because one receipt can have several lines; only recharge and return operations of
    // this number count, and lines with no source key are left out.
    CDbQuery q = Db().ExecQuery(
        "select distinct r.RecCode from T_Receipts r inner join T_VipCardOptList o "
        "on r.SrcBillFileKey=o.OptID where o.CardNo=? And o.OptType in(?,?) "
        "And r.SrcBillFileKey<>''",
        {cardNo, kVipOptRecharge, kVipOptReturn});
    for (; !q.eof(); q.nextRow()) recCodes.push_back(q.getStringField(0));
  }
  for (const std::string& recCode : recCodes) {
    // An earlier deletion may already have taken this receipt's lines with it.
    const int64_t lineID = ReadInt("select ID from T_Receipts where RecCode=? limit 1", {recCode});
    // A receipt that is not deleted throws, so SaveVipCard fails and writes no new card.
    if (lineID != 0 && !CCustomerBLL::DeleteReceipt(lineID))
      throw std::runtime_error("receipt " + recCode + " of the replaced card was not deleted");
  }
}

// The card row as SaveVipCard inserts it.
struct CardRow {
  std::string cardID, cardNo, custCode, custName, cardNameID, cardName, phone, password;
  int cardType = 0;
  // A rate of 1 is the default when no DiscountRate is given.
  double rate = 1, add = 0, free = 0, used = 0;
  std::string shop, startDate, endDate, remark, userID, userName, now;
  bool serialNumber = false;  // SNOFlag: the number is also a serial number of the card product
};

// Fills the row from the arguments, the JSON object of optional fields and the look-ups of
// the customer, the operator and the card product.
CardRow ReadCardRow(const std::string& cardNo, const std::string& cardID,
                    const std::string& custCode, const std::string& cardName, int cardType,
                    const std::string& tel, const std::string& passwordCipher,
                    const Json::Value& extra, const std::string& operatorName) {
  CardRow c;
  c.cardID = cardID;
  c.cardNo = cardNo;
  c.custCode = custCode;
  c.cardType = cardType;
  c.password = passwordCipher;
  c.userName = operatorName;
  c.now = CUtil::GetCurDateTimeString(1);
  // With no name given, the name of the kind is taken from the type's flags; a type with no known
  // flag leaves it "" and cardNameID stays "".
  c.cardName = cardName.empty() ? CVekDataCommon::VipCardKindName(cardType) : cardName;
  c.custName = ReadText("select CustName from T_Customer where CustCode=?;", {custCode});
  // A phone given as "" is read from the customer.
  c.phone =
      tel.empty() ? ReadText("select Tel from T_Customer where CustCode=?;", {custCode}) : tel;
  c.userID = ReadText("select ID from T_User where UserName=?", {operatorName});
  if (!c.cardName.empty())
    c.cardNameID =
        ReadText("select ProdID from V_PRODLISTEX where ProdName=? limit 1", {c.cardName});

  const std::string today = CUtil::GetCurDateTimeString(0);
  c.add = Amount(extra, "AddAmount");
  c.free = Amount(extra, "FreeAmount");
  c.used = Amount(extra, "UsedAmount");
  c.remark = Member(extra, "Remark");
  c.startDate = Member(extra, "StartDate");
  c.endDate = Member(extra, "EndDate");
  if (c.startDate.empty()) c.startDate = today;
  if (c.endDate.empty()) c.endDate = today;
  const std::string rate = Member(extra, "DiscountRate");
  // An empty rate gives 1.0; any other text is parsed as a number.
  c.rate = rate.empty() ? 1.0 : CUtil::ToDouble(rate);
  c.shop = Member(extra, "ShopName");
  // With no ShopName given, the client's SYSCONFIG MOBDATASHOPNAME setting is used.
  if (c.shop.empty()) c.shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
  c.serialNumber = CUtil::ToInt(Member(extra, "SNOFlag")) != 0;
  return c;
}

void RegisterSerialNumber(const CardRow& c) {
  // Nothing is added when the flag is off or the number is already a serial number, so the number
  // is never registered twice.
  if (!c.serialNumber || ReadInt("select count(1) from T_ProdIMEI where IMEINO=?", {c.cardNo}) > 0)
    return;
  Db().ExecDML(
      "Insert into T_ProdIMEI(FileKey,ProdID,ProdItemID,IMEINO,IMEIPwd,CustID,CreateDate,"
      "UpdateDate)values(?,?,'',?,?,?,?,'')",
      {CUtil::GetMiliSecondTime(), c.cardNameID, c.cardNo, c.password, c.custCode, c.now});
}

// A card of the same number is replaced, with the receipts of its recharges and returns.
void RemoveCardOfNumber(const std::string& cardNo) {
  // With no card of this number, its receipts and operations are not touched.
  if (ReadInt("select count(1) from T_VipCard where CardNo=?", {cardNo}) == 0) return;
  CDBAdapter& db = Db();
  // The receipts go first, because finding them joins the operations of this number, which the
  // last delete removes.
  DeleteCardReceipts(cardNo);
  db.ExecDML("delete from T_VipCard where CardNo=?", {cardNo});
  db.ExecDML("delete from T_VipCardItem where CardNo=?", {cardNo});
  db.ExecDML("delete from T_VipCardOptList where CardNo = ?", {cardNo});
}

// The phone fills InitPassWord, and LeaveAmount is add + free - used, e.g. 100 + 20 - 0 = 120; the
// status starts as normal.
void InsertCard(const CardRow& c) {
  Db().ExecDML(
      "Insert into T_VipCard(CardID,CustCode,CustName,CardNo,CardNameID,CardName,DiscountRate,"
      "CardType,ShopName,InitPassWord,PassWord,AddAmount,FreeAmount,UsedAmount,LeaveAmount,"
      "StartDate,EndDate,Remark,UserID,UserName,Status,CreateDate,UpdateDate)values("
      "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {c.cardID,
       c.custCode,
       c.custName,
       c.cardNo,
       c.cardNameID,
       c.cardName,
       LineNum(c.rate),
       c.cardType,
       c.shop,
       c.phone,
       c.password,
       LineNum(c.add),
       LineNum(c.free),
       LineNum(c.used),
       LineNum(c.add + c.free - c.used),
       c.startDate,
       c.endDate,
       c.remark,
       c.userID,
       c.userName,
       kCardNormal,
       c.now,
       c.now});
}

}  // namespace

std::string CVekDataCommon::VipCardKindName(int cardType) {
  // The first matching flag in this order wins: a type with both the finance and count flags is
  // "理财卡".
  if (cardType & kFinanceCard) return "理财卡";
  if (cardType & kPackageCard) return "套餐卡";
  if (cardType & kStoredValueCard) return "充值卡";
  if (cardType & kPeriodCard) return "期限卡";
  if (cardType & kCountCard) return "次卡";
  return "";
}

bool CVekDataCommon::SaveVipCard(const std::string& cardNo, std::string& cardID,
                                 const std::string& custCode, const std::string& cardName,
                                 int cardType, const std::string& tel,
                                 const std::string& passwordCipher, const Json::Value& extra,
                                 const std::string& operatorName) {
  try {
    // An empty card number is refused before anything is read or written.
    if (cardNo.empty()) throw std::invalid_argument("card number is empty");
    // cardID is also an output: when empty, a key from the millisecond clock is drawn and handed
    // back to the caller.
    if (cardID.empty()) cardID = CUtil::GetMiliSecondTime();
    const CardRow card = ReadCardRow(cardNo, cardID, custCode, cardName, cardType, tel,
                                     passwordCipher, extra, operatorName);
    RegisterSerialNumber(card);
    // Replacement comes before the insert, so afterwards the new row is the only card with this
    // number.
    RemoveCardOfNumber(cardNo);
    InsertCard(card);
    return true;
  } catch (const std::exception& e) {
    LogError("SaveVipCard", e);
    return false;
  }
}

bool CVekDataCommon::SaveVipCardWhenSaveCustomer(
    const std::string& cardName, const std::string& cardNo, const std::string& custCode,
    const std::string& tel, int cardType, const std::string& startDate, const std::string& endDate,
    double addAmount, double freeAmount) {
  try {
    CDBAdapter& db = Db();
    Json::Value extra(Json::objectValue);
    extra["SNOFlag"] = "0";
    extra["AddAmount"] = CUtil::GetFormatString(addAmount, 2);
    extra["FreeAmount"] = CUtil::GetFormatString(freeAmount, 2);
    extra["UsedAmount"] = "0.00";
    extra["LeaveAmount"] = CUtil::GetFormatString(addAmount + freeAmount, 2);
    extra["StartDate"] = startDate.empty() ? CUtil::GetCurDateTimeString(0) : startDate;
    // A default card with no end date runs to 2100-12-30.
    extra["EndDate"] = endDate.empty() ? std::string("2100-12-30") : endDate;
    extra["Remark"] = "客户默认卡";

    const std::string operatorName = CUtil::GetMemoryValue("_CURUSERNAME");
    std::string cardID = CUtil::GetMiliSecondTime();
    // The default card has no password and is saved by the logged-in user (_CURUSERNAME).
    if (!SaveVipCard(cardNo, cardID, custCode, cardName, cardType, tel, "", extra, operatorName))
      throw std::runtime_error("the default card was not issued");

    // The setting's default is "1" only when _VEKCUSTVER is "TARNC"; the setting "1" leaves the
    // card normal, any other value marks it expired.
    const std::string scoreDefault = CUtil::GetMemoryValue("_VEKCUSTVER") == "TARNC" ? "1" : "0";
    const int status = CVekDataCommon::GetSysSetting(db, "VIPCARD_ISSCORECARD", scoreDefault) == "1"
                           ? kCardNormal
                           : kCardExpired;
    db.ExecDML("Update T_VipCard set Status=? where CardID=?;", {status, cardID});

    // A finance card's opening deposit is an operation of its own, counted at once.
    std::string optID;
    if (cardType & kFinanceCard) {
      optID = CUtil::GetMiliSecondTime();
      const std::string now = CUtil::GetCurDateTimeString(1);
      // The row just inserted is read back so the operation carries the same customer, shop, dates
      // and user.
      CDbQuery card = db.ExecQuery(
          "select CustName,CardName,ShopName,StartDate,EndDate,UserID,UserName from T_VipCard "
          "where CardID=?",
          {cardID});
      if (card.eof()) throw std::runtime_error("the default card is missing");
      // The whole deposit is both billed and received (BillAmount = GetAmount = addAmount, no
      // discount), and IsTongji is 1.
      db.ExecDML(
          "Insert into T_VipCardOptList(OptID,ProdID,ProdItemID,CustCode,CustName,CardID,CardNo,"
          "CardType,OptType,OptDate,ShopName,AddAmount,FreeAmount,StartDate,EndDate,BillAmount,"
          "Discount,GetAmount,UserID,UserName,Remark,IsTongji,CreateDate,UpdateDate)values("
          "?,'','',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'')",
          {optID,
           custCode,
           card.getStringField("CustName"),
           cardID,
           cardNo,
           cardType,
           kVipOptIssue,
           now,
           card.getStringField("ShopName"),
           LineNum(addAmount),
           LineNum(freeAmount),
           card.getStringField("StartDate"),
           card.getStringField("EndDate"),
           LineNum(addAmount),
           LineNum(0),
           LineNum(addAmount),
           card.getStringField("UserID"),
           card.getStringField("UserName"),
           "客户默认卡",
           1,
           now});
    }

    // Change files are written only when syncing writes them; the operation's file is queued only
    // for a finance card.
    if (VekSync::WritesChangeFiles()) {
      db.AfterCommit([cardID] { MakeVipCardFile(cardID); });
      if (!optID.empty()) db.AfterCommit([optID] { MakeVipOptLstFile(optID); });
    }
    return true;
  } catch (const std::exception& e) {
    LogError("SaveVipCardWhenSaveCustomer", e);
    return false;
  }
}

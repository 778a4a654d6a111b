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

constexpr int kOptIssue = 0;
constexpr int kOptRecharge = 2;
constexpr int kOptReturn = 3;

void LogError(const char* op, const std::exception& e) {
  CSuperLog::WriteLog(std::string("CVekDataCommon::") + op + ":Error +" + e.what(), 1, true);
}

std::string Member(const Json::Value& extra, const char* key) {
  return extra.isObject() ? CJsonHelper::AsText(extra, key) : std::string();
}

double Amount(const Json::Value& extra, const char* key) {
  return CUtil::ToDouble(Member(extra, key));
}

// The receipts of the card's recharges and returns, deleted with a replaced card.
void DeleteCardReceipts(const std::string& cardNo) {
  std::vector<std::string> recCodes;
  {
    CDbQuery q = Db().ExecQuery(
        "select distinct r.RecCode from T_Receipts r inner join T_VipCardOptList o "
        "on r.SrcBillFileKey=o.OptID where o.CardNo=? And o.OptType in(?,?) "
        "And r.SrcBillFileKey<>''",
        {cardNo, kOptRecharge, kOptReturn});
    for (; !q.eof(); q.nextRow()) recCodes.push_back(q.getStringField(0));
  }
  for (const std::string& recCode : recCodes) {
    // An earlier deletion may already have taken this receipt's lines with it.
    const int64_t lineID = ReadInt("select ID from T_Receipts where RecCode=? limit 1", {recCode});
    if (lineID != 0 && !CCustomerBLL::DeleteReceipt(lineID))
      throw std::runtime_error("receipt " + recCode + " of the replaced card was not deleted");
  }
}

}  // namespace

std::string CVekDataCommon::VipCardKindName(int cardType) {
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
    if (cardNo.empty()) throw std::invalid_argument("card number is empty");
    CDBAdapter& db = Db();
    const std::string now = CUtil::GetCurDateTimeString(1);
    const std::string today = CUtil::GetCurDateTimeString(0);
    if (cardID.empty()) cardID = CUtil::GetMiliSecondTime();

    const std::string name = cardName.empty() ? VipCardKindName(cardType) : cardName;
    const std::string custName =
        ReadText("select CustName from T_Customer where CustCode=?;", {custCode});
    std::string phone = tel;
    if (phone.empty()) phone = ReadText("select Tel from T_Customer where CustCode=?;", {custCode});
    const std::string userID = ReadText("select ID from T_User where UserName=?", {operatorName});
    const std::string cardNameID =
        name.empty() ? std::string()
                     : ReadText("select ProdID from V_PRODLISTEX where ProdName=? limit 1", {name});

    const double add = Amount(extra, "AddAmount");
    const double free = Amount(extra, "FreeAmount");
    const double used = Amount(extra, "UsedAmount");
    std::string startDate = Member(extra, "StartDate");
    std::string endDate = Member(extra, "EndDate");
    std::string rate = Member(extra, "DiscountRate");
    std::string shop = Member(extra, "ShopName");
    if (startDate.empty()) startDate = today;
    if (endDate.empty()) endDate = today;
    if (rate.empty()) rate = "1.00";
    if (shop.empty()) shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");

    if (CUtil::ToInt(Member(extra, "SNOFlag")) != 0 &&
        ReadInt("select count(1) from T_ProdIMEI where IMEINO=?", {cardNo}) == 0) {
      db.ExecDML(
          "Insert into T_ProdIMEI(FileKey,ProdID,ProdItemID,IMEINO,IMEIPwd,CustID,CreateDate,"
          "UpdateDate)values(?,?,'',?,?,?,?,'')",
          {CUtil::GetMiliSecondTime(), cardNameID, cardNo, passwordCipher, custCode, now});
    }

    if (ReadInt("select count(1) from T_VipCard where CardNo=?", {cardNo}) > 0) {
      DeleteCardReceipts(cardNo);
      db.ExecDML("delete from T_VipCard where CardNo=?", {cardNo});
      db.ExecDML("delete from T_VipCardItem where CardNo=?", {cardNo});
      db.ExecDML("delete from T_VipCardOptList where CardNo = ?", {cardNo});
    }

    db.ExecDML(
        "Insert into T_VipCard(CardID,CustCode,CustName,CardNo,CardNameID,CardName,DiscountRate,"
        "CardType,ShopName,InitPassWord,PassWord,AddAmount,FreeAmount,UsedAmount,LeaveAmount,"
        "StartDate,EndDate,Remark,UserID,UserName,Status,CreateDate,UpdateDate)values("
        "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {cardID,
         custCode,
         custName,
         cardNo,
         cardNameID,
         name,
         LineNum(CUtil::ToDouble(rate)),
         cardType,
         shop,
         phone,
         passwordCipher,
         LineNum(add),
         LineNum(free),
         LineNum(used),
         LineNum(add + free - used),
         startDate,
         endDate,
         Member(extra, "Remark"),
         userID,
         operatorName,
         1,
         now,
         now});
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
    extra["EndDate"] = endDate.empty() ? std::string("2100-12-30") : endDate;
    extra["Remark"] = "客户默认卡";

    const std::string operatorName = CUtil::GetMemoryValue("_CURUSERNAME");
    std::string cardID = CUtil::GetMiliSecondTime();
    if (!SaveVipCard(cardNo, cardID, custCode, cardName, cardType, tel, "", extra, operatorName))
      throw std::runtime_error("the default card was not issued");

    const std::string scoreDefault = CUtil::GetMemoryValue("_VEKCUSTVER") == "TARNC" ? "1" : "0";
    const int status =
        CVekDataCommon::GetSysSetting(db, "VIPCARD_ISSCORECARD", scoreDefault) == "1" ? 1 : 0;
    db.ExecDML("Update T_VipCard set Status=? where CardID=?;", {status, cardID});

    // A finance card's opening deposit is an operation of its own, counted at once.
    std::string optID;
    if (cardType & kFinanceCard) {
      optID = CUtil::GetMiliSecondTime();
      const std::string now = CUtil::GetCurDateTimeString(1);
      CDbQuery card = db.ExecQuery(
          "select CustName,CardName,ShopName,StartDate,EndDate,UserID,UserName from T_VipCard "
          "where CardID=?",
          {cardID});
      if (card.eof()) throw std::runtime_error("the default card is missing");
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
           kOptIssue,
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

/*
 * Writes receipt headers into T_ReceiptsMain and receipt lines into T_Receipts, stamping each row
 * with the user, the machine, the client flag and the creation times. Before inserting a line, the
 * line writer looks up the key of the document it pays, using the query for that line type. Both
 * writers return the new row ID, or 0 after logging a failed statement. SaveOneLineReceipt
 * combines them: it draws a code, writes a header and then a line under that header's ID, and
 * advances the numbering only after both rows exist, throwing on any failure.
 */
#include "ledger/receipt_save.h"

#include "data/bill_code.h"
#include "data/db_read.h"
#include "data/vocabulary.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// The _ISCLIENT run-time value as an int, stored in IsClient on both headers and lines.
int ClientFlag() { return static_cast<int>(CUtil::ToInt(CUtil::GetMemoryValue("_ISCLIENT"))); }

// The look-up of the paid document's key for a line type; nullptr for types that name none.
const char* SourceKeySql(int lineType) {
  // Types not listed here name no table, so their lines keep the srcBillFileKey given by the
  // caller.
  switch (lineType) {
    case kRecLineSalePay:
    case kRecLineSaleRec:
    case kRecLineBalance:
      return "Select FileKey from T_Sale where BillCode=? ";
    case kRecLinePurchasePay:
    case kRecLinePurchaseRec:
      return "Select FileKey from T_Purchase where BillCode=? ";
    case kRecLineDeposit:
      return "Select FileKey from T_SaleOrderMain where BillCode=? ";
    case kRecLineRecordPay:
    case kRecLineRecordRec:
      return "Select CSRecordID from T_CSRecords where BillCode=? ";
    case kRecLineCardPay:
    case kRecLineCardRec:
      return "Select CSCID from T_CustSerCard where BillCode=? ";
    default:
      return nullptr;
  }
}

}  // namespace

// An empty date gives the current date and time. Anything longer than ten characters is taken to
// carry its own time and is returned as is. Otherwise recTime is used only when it has exactly 8
// characters; a 7-character time such as 9:05:00 is ignored in favour of the last 8 characters of
// now.
std::string ReceiptDateTime(const std::string& recDate, const std::string& recTime) {
  const std::string now = CUtil::GetCurDateTimeString(1);
  if (recDate.empty()) return now;
  if (recDate.size() > 10) return recDate;
  const std::string time = recTime.size() == 8 ? recTime : now.substr(now.size() - 8);
  return recDate + " " + time;
}

int64_t SaveReceiptMain(const ReceiptMainRow& r) {
  try {
    const std::string now = CUtil::GetCurDateTimeString(1);
    // An unknown user name gives the ID 0, not an error.
    const int64_t userId = ReadInt("Select ID from T_User where UserName=? ", {r.userName});
    // The 22 values must stay in the order of the column list. Money rounds to two decimals and
    // Ledger to six; FileKey is the current millisecond time.
    Db().ExecDML(
        "Insert into T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
        "BillAmount,RecAmount,ProdPrice,ProdCount,OweAmount,Remark,UserID,UserName,RecDate,"
        "FreeAmount,CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo,FileKey)"
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {r.recCode,
         r.billId,
         r.billCode,
         r.billType,
         r.companyCode,
         r.companyName,
         Money(r.billAmount),
         Money(r.recAmount),
         Money(r.prodPrice),
         Ledger(r.prodCount),
         Ledger(r.oweAmount),
         r.remark,
         userId,
         r.userName,
         ReceiptDateTime(r.recDate, r.recTime),
         Money(r.freeAmount),
         now,
         now,
         ClientFlag(),
         r.clientBillCode,
         CUtil::GetMemoryValue("MACHNO"),
         CUtil::GetMiliSecondTime()});
    // Read straight after the insert on the same connection, so it is this header's ID.
    return Db().LastInsertRowId();
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SaveReceiptMain", e);
    return 0;
  }
}

int64_t SaveReceiptLine(const ReceiptLineRow& r) {
  try {
    // The caller's key is kept unless the line type names a table, the line names a document, and
    // that document is found with a non-empty key.
    std::string srcKey = r.srcBillFileKey;
    if (const char* sql = SourceKeySql(r.billType); sql && !r.billCode.empty()) {
      const std::string found = ReadText(sql, {r.billCode});
      if (!found.empty()) srcKey = found;
    }
    const std::string now = CUtil::GetCurDateTimeString(1);
    Db().ExecDML(
        "Insert into T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,"
        "CompanyName,AmountType,BillAmount,RecAmount,OweAmount,BalanceAmount,RecDate,Remark,"
        "AccountID,AccountName,ProjectID,ProjectName,FreeAmount,CreateDate,LastUpdateDate,"
        "IsClient,ClientBillCode,ClientNo,SrcBillFileKey)"
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {r.mainBillId,
         r.recCode,
         r.billId,
         r.billCode,
         r.billType,
         r.companyCode,
         r.companyName,
         r.amountType,
         Money(r.billAmount),
         Money(r.recAmount),
         Money(r.oweAmount),
         Money(r.balanceAmount),
         ReceiptDateTime(r.recDate, r.recTime),
         r.remark,
         r.accountId,
         r.accountName,
         r.projectId,
         r.projectName,
         Money(r.freeAmount),
         now,
         now,
         ClientFlag(),
         r.clientBillCode,
         CUtil::GetMemoryValue("MACHNO"),
         srcKey});
    // Read straight after the insert, so it is this line's ID.
    return Db().LastInsertRowId();
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SaveReceiptLine", e);
    return 0;
  }
}

std::string SaveOneLineReceipt(const OneLineReceipt& r) {
  // The same date is used to draw the code and to advance it, so both refer to the same numbering.
  const std::string date = r.recDate.empty() ? CUtil::GetCurDateTimeString(0) : r.recDate;
  // An empty code aborts before anything is written.
  const std::string recCode = CVekDataCommon::GetNewBillCode(Db(), kCodeReceipt, date);
  if (recCode.empty()) throw std::runtime_error("no receipt code");
  ReceiptMainRow head;
  head.recCode = recCode;
  head.billCode = r.billCode;
  head.billType = r.type;
  head.companyCode = r.headerCustCode;
  head.companyName = r.custName;
  head.recAmount = r.amount;
  // With the default of -1, the document's amount is the amount received.
  head.billAmount = r.billAmount < 0 ? r.amount : r.billAmount;
  head.oweAmount = r.oweAmount;
  head.remark = r.remark;
  head.userName = r.userName.empty() ? CUtil::GetMemoryValue("_CURUSERNAME") : r.userName;
  head.recDate = date;
  ReceiptLineRow line;
  // The line needs the header's ID; a 0 means SaveReceiptMain already logged the failure.
  line.mainBillId = SaveReceiptMain(head);
  if (line.mainBillId <= 0) throw std::runtime_error("receipt header " + recCode);
  line.recCode = recCode;
  line.billCode = r.billCode;
  line.billType = r.type;
  line.companyCode = r.custCode;
  line.companyName = r.custName;
  line.amountType = kAmountMoney;
  line.billAmount = head.billAmount;
  line.recAmount = r.amount;
  line.oweAmount = r.oweAmount;
  line.recDate = date;
  line.remark = r.lineRemark.empty() ? r.remark : r.lineRemark;
  line.accountId = r.accountId;
  line.accountName = r.accountName;
  line.projectName = r.projectName;
  // A projectId of 0 is resolved by looking up the income item by name.
  line.projectId = r.projectId != 0
                       ? r.projectId
                       : ReadInt("select ID from T_Project where ProjectName=?", {r.projectName});
  line.srcBillFileKey = r.srcBillFileKey;
  if (SaveReceiptLine(line) <= 0) throw std::runtime_error("receipt line " + recCode);
  // Advanced only after both rows were written, so a throw above leaves the numbering where it
  // was.
  CVekDataCommon::IncreaseBillCode(Db(), kCodeReceipt, date);
  return recCode;
}

}  // namespace CCustomerBLL

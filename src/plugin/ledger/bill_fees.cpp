/*
 * Saves and deletes a bill's extension fields together with the fee receipts derived from them.
 * SaveBillExtend writes the extension row through SaveBillExtendRow. ReplaceFeeReceipts then
 * removes the bill's earlier fee receipts and uses WriteFeeReceipt to write one single-line
 * receipt per fee field with a nonzero amount. A missing account throws out of WriteFeeReceipt,
 * and SaveBillExtend turns that into false with a message. DeleteBillExtend removes the extension
 * rows and every fee receipt recorded under the bill code.
 */
#include "ledger/bill_fees.h"

#include <stdexcept>

#include "data/bill_code.h"
#include "data/bill_extend.h"
#include "data/db_read.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "ledger/receipt_save.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

// The account is the fee's AccoutName when one is given, else the default. A missing account
// throws, so the whole save fails instead of dropping the fee. The receipt carries the caption as
// project name and a remark naming the bill.
void WriteFeeReceipt(const std::string& billId, const std::string& counterpart,
                     const std::string& custCode, const Json::Value& fee, double amount) {
  const std::string caption = CJsonHelper::AsText(fee, "Caption");
  int64_t accId = 0;
  std::string accName;
  if (!CCustomerBLL::GetReceiptAccount(CJsonHelper::AsText(fee, "AccoutName"), accId, accName))
    throw std::runtime_error("no account " + CJsonHelper::AsText(fee, "AccoutName"));
  CCustomerBLL::SaveOneLineReceipt({.type = kRecLineFee,
                                    .billCode = billId,
                                    .headerCustCode = custCode,
                                    .custCode = custCode,
                                    .custName = counterpart,
                                    .amount = amount,
                                    .remark = "单据[" + billId + "]费用生成",
                                    .accountId = accId,
                                    .accountName = accName,
                                    .projectName = caption});
}

// Fee receipts of the document's fee fields with a value, replacing the bill's earlier ones.
void ReplaceFeeReceipts(const std::string& billId, const std::string& counterpart,
                        const Json::Value& doc) {
  // Earlier fee receipts are deleted before new ones are written, so a second save replaces them
  // rather than adding to them; BillCode != '' keeps an empty bill code from matching anything.
  Db().ExecDML("DELETE FROM T_ReceiptsMain WHERE BillCode != '' AND BillCode=? AND BillType=? ",
               {billId, kRecMainFee});
  Db().ExecDML("DELETE FROM T_Receipts WHERE BillCode != '' AND BillCode=? AND BillType=? ",
               {billId, kRecLineFee});
  bool custLooked = false;
  std::string custCode;
  for (const Json::Value& fee : doc["Fee"]) {
    // Only decimal fields marked as fees produce receipts.
    if (CJsonHelper::AsText(fee, "DataType") != "小数" || CJsonHelper::AsText(fee, "IsFee") != "1")
      continue;
    // Rounding happens before the zero test, so an amount that rounds to zero writes nothing.
    const double amount = RoundMoney(CUtil::ToDouble(CJsonHelper::AsText(fee, "Value")));
    if (IsZeroMoney(amount)) continue;
    // The customer code is looked up once, and only when some fee has an amount; when several
    // customers share the name, the lowest CustType wins.
    if (!custLooked) {
      custCode =
          ReadText("select CustCode from T_Customer where CustName=? order by CustType limit 1",
                   {counterpart});
      custLooked = true;
    }
    WriteFeeReceipt(billId, counterpart, custCode, fee, amount);
  }
}

}  // namespace

bool SaveBillExtend(const std::string& billId, const std::string& counterpart,
                    const Json::Value& doc, std::string& msg) {
  constexpr const char* kOp = "CVekDataCommon::SaveBillExtend";
  msg.clear();
  // A null document writes nothing and leaves the existing extension rows and fee receipts as they
  // are.
  if (doc.isNull()) return true;
  try {
    // When SaveBillExtendRow returns false, its message is kept and no fee receipts are touched.
    if (!SaveBillExtendRow(billId, doc, msg)) return false;
    ReplaceFeeReceipts(billId, counterpart, doc);
    return true;
  } catch (const std::exception& e) {
    LogOpError(kOp, e);
    msg = "保存单据扩展字段失败！";
    return false;
  }
}

bool SaveBillExtend(const std::string& billId, const std::string& counterpart,
                    const std::string& docText, std::string& msg) {
  // Empty text is treated as no document, not as a parse error.
  if (docText.empty()) return SaveBillExtend(billId, counterpart, Json::Value(), msg);
  Json::Value doc;
  if (!CJsonHelper::ParseJsonData(docText, doc)) {
    msg = "扩展字段数据不是有效的JSON！";
    LogOpError("CVekDataCommon::SaveBillExtend", msg);
    return false;
  }
  return SaveBillExtend(billId, counterpart, doc, msg);
}

bool DeleteBillExtend(const std::string& billId) {
  if (billId.empty()) return true;  // an empty key would match unrelated rows
  try {
    DeleteBillExtendRows(billId);
    // The receipt codes are gathered first, and the block's end closes the query before any delete
    // runs on T_ReceiptsMain.
    std::vector<std::string> codes;
    {
      CDbQuery q =
          Db().ExecQuery("Select RecCode from T_ReceiptsMain where BillCode=? And BillType=?",
                         {billId, kRecMainFee});
      for (; !q.eof(); q.nextRow()) codes.push_back(q.getStringField(0));
    }
    // Fee receipts move no document and no customer amount: removing their rows is all
    // there is to undo.
    for (const std::string& code : codes) {
      // The RecCode<>'' guard keeps an empty code from removing every receipt line that has none.
      Db().ExecDML("Delete from T_Receipts where RecCode=? And RecCode<>''", {code});
      Db().ExecDML("Delete from T_ReceiptsMain where RecCode=? And BillType=?",
                   {code, kRecMainFee});
    }
    return true;
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::DeleteBillExtend", e);
    return false;
  }
}

}  // namespace CVekDataCommon

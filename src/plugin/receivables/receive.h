// Receiving money from customers: receipts against owed documents (sale bills, service
// cards, service records) with an optional part paid from the prepaid balance, deposits,
// the per-account summary of a sale bill's receipts, and changes of the opening amounts.
//
// Every operation runs inside the caller's transaction and never commits; on any failure
// it logs "<qualified name>:Error +<what>", returns false with the message, and the caller
// rolls back, so no half-applied receipt remains. Receipts keep, for every paid document,
// received + owed = its amount, and move the customer's CurAmount (owed) and
// BalanceAmount (prepaid) with it. Change files are queued to be written after the
// caller's commit (none while the run-time value _CLIENT_UPDATE is "1"). Row conventions:
// ledger/receipt_save.h. User-interface thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

namespace CCustomerBLL {

// Pays documents of one customer.
// bills: JSON array of objects, one per document, members as text (numbers accepted):
//   "SrcBillFileKey"  the document's FileKey; when not empty it names the document, looked
//                     up in T_Sale, T_CSRecords and T_CustSerCard in that order;
//   "BillID", "BillType"  otherwise: the key (SaleID, CSRecordID or CSCID) and the line
//                     type of a receipt against it (3 sale bill, 10 service record,
//                     12 service card; 3 when absent), as GetReceivableStatement's
//                     BillID and OweType give them;
//   "GetAmount"       amount applied to the document now, the balance part included;
//   "AccountName"     account of this document's money (else the receipt's account);
//   "Remark"          kept on the document's line instead of the generated remark.
// The document's code, amount and owed amount are read from the database ("DisAmount",
// "OweAmount" and "BillCode" of the item are not trusted).
// balanceToUse: the part of the total paid from the prepaid balance; it pays sale bills
// only, in the order given, and is drawn from the customer's deposits oldest first.
// accountName "" takes the default account; remark "" gives "<date>收款<total>".
// recCode: the new receipt's code. msg on failure: "客户收款失败！", or the refusal:
// "收款金额不能为零！", "本次使用的余额超出了客户现有余额%s元！".
bool ReceiveOwedBills(const std::string& custName, const std::string& accountName,
                      const Json::Value& bills, double balanceToUse, const std::string& recDate,
                      const std::string& remark, std::string& recCode, std::string& msg);

// Adds amount (> 0) to the customer's prepaid balance as a deposit receipt. gift is the
// part of amount that is given free, recorded in FreeAmount and the remark. msg "失败" on
// failure.
bool ReceiveDeposit(const std::string& custName, double amount, double gift,
                    const std::string& accountName, const std::string& recDate,
                    const std::string& remark, std::string& msg);

// Stores "<account>:<amount> " per account received by users' receipts (line type 3)
// against the sale bill in its extension field Text17 (the bill gets an extension row
// when it has none). False (logged) when a statement failed.
bool SaveSaleRecBillByAccount(const std::string& billCode);

// Which opening amount ModifyOpening changes.
enum class OpeningKind { kOwed, kPrepaid };

// Sets the customer's opening amount owed (InitAmount) or opening prepaid balance
// (InitBalAmount) to newValue and books the difference to the old value as a system
// document: an opening sale bill "QCXSD..." (IsSystem 1) with one line, or an opening
// deposit receipt "QCSKD...". Refused on a branch machine (_ISCLIENT "1") with
// "分机不允许修改期初数据！"; other failures "保存失败！".
bool ModifyOpening(const std::string& custName, OpeningKind kind, double newValue,
                   std::string& msg);

// Draws amount from the customer's deposits for the receipt (mainId, recCode), oldest
// deposit first: one type-19 line under each deposit's header (BalanceAmount = -taken,
// BillID/BillCode = the receipt). Returns what no deposit could cover. Runs in the
// caller's transaction; throws when a statement fails. The sale bill save uses it for the
// part of a sale paid from the balance.
double DrawOnDeposits(const std::string& custCode, const std::string& custName, double amount,
                      int64_t mainId, const std::string& recCode, const std::string& recDate);

}  // namespace CCustomerBLL

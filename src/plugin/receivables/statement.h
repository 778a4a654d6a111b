// What customers owe and have paid: the receivable statement, the deposit receipts with
// what is left of them, and how often a receipt's money was used by other receipts.
//
// condition: a fragment of this code's own making such as " And CompanyCode=?", with "?"
// for its values (never values in the text); it filters the rows by their output columns.
// Rows come back as a JSON array of objects keyed by column name, every value as text.
// Reads log "<qualified name>:Error +<what>" and return false when a statement fails.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

#include "data/db_adapter.h"
#include "data/vocabulary.h"

namespace CCustomerBLL {

// Rows with the columns ID, IsSystem, BillID, BillType ("欠" owed / "还" paid), BillCode,
// RecDate, CompanyCode, CompanyName, BillAmount, RecAmount, OweAmount, OweType, OrderType,
// Remark, UserName, RecCode:
//  - "欠" rows, one per sale bill (BillType != -1), service card and service record
//    (IsFree 0): BillAmount the document's amount, RecAmount what it has received so far,
//    OweAmount what it still owes; BillID and OweType are what ReceiveOwedBills takes
//    (SaleID/3, CSCID/12, CSRecordID/10); OrderType 0 for a negative OweAmount (returns);
//  - "还" rows, one per receipt line paying a document (line types 1, 3, 9, 10, 11, 12, 19,
//    20) with a RecAmount; IsSystem 1 for the payments of opening sale bills ("QCXSD...").
// openOnly keeps the documents that still owe and the payments of those documents.
// Order: system rows first, then returns, then by bill, each bill before its payments.
bool GetReceivableStatement(const std::string& condition, const DbParams& values, bool openOnly,
                            Json::Value& rows);

// One row per deposit receipt (header type 17, opening deposits included): ID (the deposit
// line's, for deleting), BillID, BillType, RecCode, BillCode, CompanyCode, CompanyName,
// BalanceAmount (what is left of it), RecAmount, FreeAmount, RecDate, Remark, UserName; by
// RecDate.
bool GetDepositReceipts(const std::string& condition, const DbParams& values, Json::Value& rows);

// The number of receipts that drew on the receipt of line lineId through lines of another
// type than lineType (17 for a deposit). -1 when the count failed: treat as used.
int CountReceiptUses(int64_t lineId, int lineType = vek::kRecLineDeposit);

}  // namespace CCustomerBLL

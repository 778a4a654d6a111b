// Receipt rows: the header (T_ReceiptsMain) and line (T_Receipts) writers that every part
// booking money goes through (receipts, sale bills, bill fees, member cards, service cards),
// and the conventions their rows follow.
//
// Line types (T_Receipts.BillType, named in data/vocabulary.h) and the paid document each
// one moves:
//    1 payment with a sale bill            T_Sale GetAmount/OweAmount
//    2, 4 supplier payments                T_Purchase (source key only)
//    3 receipt against a sale bill         T_Sale RecBillGetAmount/OweAmount
//    6 fee of a bill's extension fields    (none)
//    9, 10 service record paid / received  T_CSRecords GetAmount or LastPayAmount/OweAmount
//   11, 12 service card paid / received    T_CustSerCard GetAmount or LastPayAmount/OweAmount
//   17 deposit (an order's when BillCode names one)   T_SaleOrderMain GetAmount/OweAmount
//   19 prepaid balance used (AmountType 2: on a receipt against a sale bill)
//   20 member-card operation paid with a sale
//
// Prepaid balance bookkeeping (what ReceiveOwedBills writes and receipt deletion undoes):
//  - A deposit is a header of type 17 with one line of type 17 whose BalanceAmount is the
//    amount credited (opening deposits have codes "QCSKD..." and credit InitBalAmount).
//  - Using the balance on a receipt writes type-19 lines (AmountType 2) in that receipt, one
//    per sale bill the balance pays, RecAmount = the part paid on that bill. The first of
//    them carries the receipt's whole balance used in BalanceAmount, the others 0, so that
//    both the largest and the sum of BalanceAmount over a receipt's type-19 lines give it.
//  - The balance taken is drawn from the customer's deposits, oldest first: one line per
//    deposit drawn on, written under the deposit's header (MainBillID, RecCode of the
//    deposit) with BillType 19, AmountType 2, RecAmount 0, BalanceAmount = -amount drawn,
//    BillID/BillCode = the drawing receipt's header ID and RecCode. A deposit's remaining
//    balance is the sum of BalanceAmount over the lines under its header.
//  - Header BillType: 3 for receipts of owed bills, 17 for deposits, 6 for bill fees; the
//    header's BillCode is empty unless the whole receipt belongs to one bill.
//
// Both writers run inside the caller's transaction. They return the new row's ID, or 0
// after logging "CCustomerBLL::SaveReceiptMain:Error +..." (or ...SaveReceiptLine) when a
// statement failed; the caller then fails and rolls back.
#pragma once

#include <cstdint>
#include <string>

#include "data/vocabulary.h"

namespace CCustomerBLL {

struct ReceiptMainRow {
  std::string recCode;
  int64_t billId = 0;
  std::string billCode;
  int billType = 0;  // header type
  std::string companyCode, companyName;
  double billAmount = 0, recAmount = 0, prodPrice = 0, prodCount = 0, oweAmount = 0;
  std::string remark;
  std::string userName;  // its T_User ID is looked up (0 when unknown)
  std::string recDate;   // "yyyy-MM-dd", or with a time "yyyy-MM-dd HH:mm:ss"
  std::string recTime;   // "HH:mm:ss" to use when recDate has none; else the current time
  double freeAmount = 0;
  std::string clientBillCode;
};

struct ReceiptLineRow {
  int64_t mainBillId = 0;
  std::string recCode;
  int64_t billId = 0;
  std::string billCode;  // the paid document
  int billType = 0;      // line type
  std::string companyCode, companyName;
  int amountType = 0;
  double billAmount = 0, recAmount = 0, oweAmount = 0, balanceAmount = 0;
  std::string recDate, recTime;  // as in ReceiptMainRow
  std::string remark;
  int64_t accountId = 0;
  std::string accountName;
  int64_t projectId = 0;
  std::string projectName;
  double freeAmount = 0;
  std::string clientBillCode;
  // Kept for line types that name no document, and when the named document is not found;
  // otherwise replaced by the document's key (FileKey, CSRecordID or CSCID).
  std::string srcBillFileKey;
};

// IsClient/ClientNo from the run-time values _ISCLIENT and MACHNO, CreateDate and
// LastUpdateDate the current time, a new FileKey. Amounts with two decimals, ProdCount and
// OweAmount with six.
int64_t SaveReceiptMain(const ReceiptMainRow& row);
int64_t SaveReceiptLine(const ReceiptLineRow& row);

// A receipt of one line of money taken into one account under one income item (a bill's fee,
// card money, what a service card or a care record is paid): header and line have the same
// type.
struct OneLineReceipt {
  int type = 0;                // header and line type
  std::string billCode;        // the document it belongs to ("" for none)
  std::string headerCustCode;  // the customer the header names ("" for a name only)
  std::string custCode, custName;
  double amount = 0;
  std::string remark;      // of the header
  std::string lineRemark;  // of the line ("" for the header's)
  int64_t accountId = 0;
  std::string accountName;
  std::string projectName;  // the income item, looked up by name in T_Project unless projectId
  int64_t projectId = 0;
  std::string srcBillFileKey;
  std::string recDate;      // "yyyy-MM-dd"; "" today
  double billAmount = -1;   // the document's amount; below 0 the amount received
  double oweAmount = 0;     // what the document still owes
  std::string userName;     // "" the user logged in
};
// Draws a receipt code, writes the header and its line and advances the numbering. Returns the
// receipt's code. Throws (after the adapter logged a failed statement) on any failure, so the
// caller's transaction rolls back.
std::string SaveOneLineReceipt(const OneLineReceipt& r);

// "yyyy-MM-dd HH:mm:ss" of a receipt date: the date, a blank and the given time, else the
// time of day now; a date that already has a time keeps it.
std::string ReceiptDateTime(const std::string& recDate, const std::string& recTime = "");

}  // namespace CCustomerBLL

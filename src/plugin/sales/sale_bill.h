// The sale bill pipeline: saving a sale bill (T_Sale, T_SaleList) with all its effects —
// stock movements and batches, returnable packaging lent out, line extensions, member card
// use, the receipt of the money taken, the bill extension document, sale order deliveries,
// the customer's owed and prepaid amounts, numbering and change files — and deleting a bill
// with the reversal of every one of those effects. Also the audit and the consignment
// settlement of a bill.
//
// Transactions: every operation runs inside the caller's transaction and never begins,
// commits or rolls back. On false the message says why and the caller must roll back; a
// failed operation may already have written rows. Change files, the mall-till line and the
// SALEBILLNEEDSAVE list are handled after the caller's commit (CDBAdapter::AfterCommit), so
// a rolled-back bill leaves no trace outside the database. User-interface thread only.
//
// Invariants kept: the current stock of every product item a bill touches equals the sum of
// its ledger rows afterwards; re-saving bill A as B leaves stock, ledger, batches, receipts,
// card balances and the customer's CurAmount and BalanceAmount as saving B once would (the
// receipts received later against A stay, are carried into RecBillGetAmount and follow the
// bill, header and lines, when it moves to another customer); after a delete no receipt line
// pays the bill any more. So every customer's owed and prepaid amounts stay what its bills,
// receipts and deposits say.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/sale_bill_writer.h"

namespace CCustomerBLL {

inline constexpr const char* kSaleBizAudited = "已审核";
inline constexpr const char* kSaleConsignSettled = "已代销结算";

// One payment of the money taken with the bill into an account.
struct SaleBillPayment {
  std::string accountName;  // "" takes the default account
  double amount = 0;
};

// Everything the save takes. header.billCode "" draws a new code; header.fileKey of more
// than 10 characters is kept, else a fresh key is drawn; header.userName is ignored (the
// operator is the run-time value _CURUSERNAME); header.companyCode is resolved from
// header.companyName. Line unit codes may be unit names (turned into T_Unit ids).
struct SaleBillSaveInput {
  int64_t saleId = 0;  // 0: a new bill; else the bill re-saved
  SaleBillHeader header;
  std::vector<SaleBillLine> lines;
  // One per line (or fewer): the line's T_BillListExtend object (null: none).
  std::vector<Json::Value> lineExtends;
  // Member card use, an object with optional arrays:
  //  "Cards":          [{"Line": n (0-based line index), "CardID", "Amount" (money or uses
  //                     taken from the card), "BillAmount", "Discount", "Pays"}]
  //                    "Pays" "1": the card's stored value pays Amount of the money taken
  //                    (GetAmount): the receipt books it as a member card line (type 20)
  //                    instead of into an account, and in online card mode the consumption is
  //                    sent to the card service.
  //  "VipCardPackage": [{"Line": n, "CardItemID", "Count"}]   package card items consumed
  Json::Value cardData;
  // The bill extension document (bill_extend.h); Text5 is the warehouse, CurName the
  // customer's currency.
  Json::Value billExtend;
  // Accounts of the money taken (GetAmount - BalAmount); empty: all into the default account.
  std::vector<SaleBillPayment> payments;
};

// Saves (or re-saves) the bill. saleId receives the new SaleID, billCode the code used.
// Messages: "删除原单据失败！", "保存客户资料失败!", "币种不存在！", "保存销售主单数据失败!",
// "新增货品资料失败！", "更新货品当前库存失败！", "保存销售明细失败!", "保存销售单失败!"
// or "保存销售单失败！错误信息%s". A re-save under another customer is refused with
// "收款单[<code>]还收了其他单据或用了客户余额，单据不能改为其他客户，请先删除该收款单！" while a
// receipt of owed bills that paid the bill also paid other documents or used the prepaid
// balance (drawn on the first customer's deposits): such a receipt cannot move as a whole.
bool SaveSaleBill(const SaleBillSaveInput& in, int64_t& saleId, std::string& billCode,
                  std::string& msg);

// Deletes the bill and reverses all it did. allReceipts: delete every receipt whose header
// names the bill (except extension-fee receipts, which go with the extension); otherwise
// only the receipt taken with the bill (header BillType 1). Either way every line that paid
// the bill later (receipts of owed bills: line types 3 and 19 naming the bill by its key or
// code) is taken out of its receipt and reversed (ledger/receipt_delete.h,
// DeleteReceiptLines); a receipt left without lines goes. Refused: an audited bill
// ("已审核的单据不能删除！") and, unless _CLIENT_UPDATE is "1", a bill dated on or before
// the latest sales settlement ("单据锁定,删除失败！"). Unknown bill: "单据不存在！".
bool DeleteSaleBill(int64_t saleId, bool allReceipts, std::string& msg);

// Sets the audit state (bizStatus "已审核", or "" to undo) with the date and auditor, and
// the auditor texts of the bill's extension row. False with msg for an unknown bill or a
// failed statement.
struct SaleAuditTexts {
  std::string text11, user4, text3, text4, user5;
};
bool AuditSaleBill(int64_t saleId, const std::string& bizStatus, const std::string& auditDate,
                   int64_t auditUserId, const SaleAuditTexts& texts, std::string& msg);
// The current audit state of the bill ("" when none or unknown).
std::string GetSaleBizStatus(int64_t saleId);

// Consignment settlement of lines of a bill: each line (T_SaleList.ID) gets the remark
// mark "已代销结算" once, and its extension values SaleVal1..6.
struct ConsignSettleLine {
  int64_t lineId = 0;
  std::string saleVals[6];
};
bool SettleConsignment(const std::string& billCode, const std::vector<ConsignSettleLine>& lines,
                       std::string& msg);

}  // namespace CCustomerBLL

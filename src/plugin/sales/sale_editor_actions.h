// The business calls of the sale bill editor, its consignment mode and the sale list. Each
// call a window makes for one user action owns its transaction (DbTransaction, committed at
// the end) and queues its change files after the commit; nothing is written when it fails.
// Reads take no transaction. Rights the actions name are tested through the RightTest the
// window passes (CustWnd::HasRight), so the rules stay here and tests can grant them.
//
// Saving is two steps. PrepareSaleSave runs the checks of a save in their order and either
// passes (the prepared draft is what will be saved), refuses (text for the user, nothing
// written) or asks a question; the window asks it through the interaction object, records
// the answer in SaveAnswers and calls again. SaveSaleDraft then runs the same checks with
// the answers (refusing if any is still open), and in one transaction saves through the
// sale bill pipeline (SaveSaleBill), settles consigned lines, records serial numbers and the
// mobile order's state, writes the operation log and commits; after the commit it records
// the renewal reminder in the customer's communication log and forgets the kept draft.
//
// User-interface thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sales/price_rule.h"
#include "sales/sale_draft.h"

namespace CCustomerBLL {

using RightTest = std::function<bool(const std::string& privCode)>;

// ---- Rights the sale windows name ----
inline constexpr const char* kRightAudit = "010303";
inline constexpr const char* kRightUnaudit = "010304";
inline constexpr const char* kRightReturn = "010305";
inline constexpr const char* kRightSalesman = "010306";
inline constexpr const char* kRightFee = "010404";
inline constexpr const char* kRightAmounts = "010405";

// ---- Opening, new lines ----

// A new bill: today, the default customer, rate 100, one copy, the extension fields of
// "销售单" with their defaults (consignSettle: a consignment settlement bill).
SaleDraft NewSaleDraft(bool consignSettle = false);
// The saved bill with its lines, line extensions, extension document, accounts and what the
// checks need (origin, lock). False with msg ("单据不存在！") for an unknown bill.
bool LoadSaleDraft(int64_t saleId, SaleDraft& d, std::string& msg);
// The neighbour of a bill by code: next (BillCode greater) or previous; 0 when none.
int64_t NeighbourSaleBill(const std::string& billCode, bool next);

// A new line of the product in its unit: quantity, the customer price rule, cost preview.
struct NewLineRequest {
  ProdFacts prod;
  ProdUnit unit;          // unitId "" takes the base unit
  double quantity = 1;
  std::string custName;
  std::string cardNo;     // the bill's member card
  std::string billDate;   // for the cost preview
};
bool MakeSaleLine(const NewLineRequest& r, const MemberDiscountRules& rules, SaleDraftLine& line,
                  std::string& msg);
// The quantity a new line starts with: SYSCONFIG DEFAULTCOUNT ("1.00" when unset).
double DefaultLineCount();

// The checks of the line panel when a line is added or changed (index -1: a new line).
// "" when the line may stand, else the refusal text.
std::string CheckSaleLine(const SaleDraft& d, const SaleDraftLine& l, int index);

// ---- Saving ----

enum class SaveQuestion {
  kNone,
  kNewBillForCustomer,  // the customer of a saved bill changed: yes saves as a new bill
  kZeroRate,            // bill discount rate 0
  kOverReceived,        // received more than due
  kFarDate,             // bill date far from today
  kZeroAmountLine,      // a line of amount 0: yes goes back to change prices
};
struct SaveAnswers {
  // -1 not asked yet, 0 no, 1 yes, by SaveQuestion.
  int newBill = -1, zeroRate = -1, overReceived = -1, farDate = -1, zeroAmount = -1;
  void Record(SaveQuestion q, bool yes);
};
struct SaveCheck {
  enum Kind { kPass, kRefuse, kAsk } kind = kPass;
  SaveQuestion question = SaveQuestion::kNone;
  std::string text;
  int line = -1;  // the line a refusal is about
};
// The checks of a save, in order. On kPass, prepared is the bill as it will be saved
// (default customer, warehouse, zero lines dropped, a new bill when chosen, extension
// document completed from the header).
SaveCheck PrepareSaleSave(const SaleDraft& d, const SaveAnswers& answers, const RightTest& hasRight,
                          SaleDraft& prepared);

struct SaleSaveResult {
  int64_t saleId = 0;
  std::string billCode;
  std::string message;  // "单据保存成功！", "代销结算单 保存成功！" or why it failed
  std::string warning;  // after the commit: "沟通记录保存失败：..."
};
bool SaveSaleDraft(const SaleDraft& d, const SaveAnswers& answers, const RightTest& hasRight,
                   SaleSaveResult& result);

// ---- Audit, delete (the list and the editor) ----

struct BatchOutcome {
  int done = 0;
  std::vector<std::string> refused;  // "单号：原因" per bill refused
};
// Audits (audit true) or undoes the audit of the bills, each in its own transaction.
// Refused: unknown bills, bills already in that state.
BatchOutcome AuditSaleBills(const std::vector<int64_t>& saleIds, bool audit);
// Deletes the bills through the pipeline, each in its own transaction, with their serial
// numbers and consignment settlements. Refused: audited or locked bills (the pipeline's
// texts), bills with money received later ("该单据已有后续收款，请先删除收款记录！").
BatchOutcome DeleteSaleBills(const std::vector<int64_t>& saleIds);

// ---- Consignment ----

// Lines of the customer's consigned bills (BillType -1) not yet settled, oldest first, as
// settlement lines (DeductCount = the quantity: the goods left stock with the consignment).
std::vector<SaleDraftLine> GetConsignedLines(const std::string& custName);

// ---- Lines from elsewhere ----

// The lines of a mobile order (T_MobOrder by code; its lines are the T_CloudOrderItem rows
// of the order's FileKey), priced as taken. False with msg for an unknown order
// ("手机订单[%s]不存在！") or one without lines.
bool LoadMobileOrder(const std::string& code, const SaleDraft& d, std::vector<SaleDraftLine>& lines,
                     std::string& msg);

// Lines from a spreadsheet: the first sheet of an .xlsx workbook or a UTF-8 .csv file, with
// the columns 货品编码 (a code, or the ProdID), 规格编码 (the ProdItemID, may be empty),
// 数量, 单价 (empty: the price rule), 折扣率 (percent, empty: the rule's), 备注; a first row
// of titles is skipped. Every row must name one existing product item and hold valid
// numbers; otherwise nothing is imported and msg names the row
// ("第%d行：该ID[%s %s]不存在,请先添加到货品资料中！", "第%d行：数量[...]不是有效的数字！").
bool ImportSaleLines(const std::string& path, const SaleDraft& d, std::vector<SaleDraftLine>& lines,
                     std::string& msg);

// Refreshes the lines' prices to the distribution price (the item's wholesale price in the
// unit sold). "没有需要刷新的数据行！" without product lines; "配送价不能低于进货价！" (nothing
// changed) when a distribution price lies below the purchase price.
bool RefreshDistributionPrices(SaleDraft& d, std::string& msg);

// Serial numbers of a saved bill as CSV (bill code, product, serial number).
bool ExportSaleSerials(const std::string& billCode, const std::string& path, std::string& msg);

// ---- The interrupted edit (SYSCONFIG SALEBILLNEEDSAVE) ----

// Keeps the draft under its code ("NEW" for a bill not saved yet) in <home>/SaleBillDraft/ and
// lists the code in SALEBILLNEEDSAVE; a saved draft's code is removed by the pipeline's save.
bool KeepSaleDraft(const SaleDraft& d);
// The kept drafts' codes, in the order kept.
std::vector<std::string> KeptSaleDrafts();
bool TakeKeptSaleDraft(const std::string& code, SaleDraft& d);
void DropKeptSaleDraft(const std::string& code);

// ---- Extension field configuration (BILLEXTPROPSET) ----
// Which fields of the sale bill show: the bill kind gets its own rows (copied from
// "默认设置" the first time), then each listed FieldKey's IsShow is set. One transaction.
bool SetSaleExtendShown(const std::vector<std::pair<std::string, bool>>& fields, std::string& msg);

// ---- Reads for the windows ----
// The customer's prepaid balance (BalanceAmount + InitBalAmount); throws like db_read.h.
double CustomerPrepaid(const std::string& custName);

// ---- Settlement lock ----
// The end of the latest sales settlement ("" none).
std::string LatestSettlementDate();

}  // namespace CCustomerBLL

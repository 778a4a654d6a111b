// The sale bill as an editor holds it before it is saved: header, lines, payments and the
// extension document, with the arithmetic of lines and totals. Pure: nothing here reads
// or writes the database. Used by the sale bill editor (and its consignment mode) and by the
// business calls of sale_editor_actions.h.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/sale_bill_writer.h"
#include "sales/product_lookup.h"
#include "sales/sale_bill.h"

namespace CCustomerBLL {

// T_Sale.BillType values the editor writes (besides kSaleBillNoMoney, -1: consigned goods
// sent out, booking no money until they are settled).
inline constexpr int kSaleBillOrdinary = 0;
inline constexpr int kSaleBillConsignSettle = 2;  // "代销结算单"
inline constexpr const char* kDefaultCustName = "默认客户";
inline constexpr const char* kDefaultWarehouse = "默认仓库";
// Quantities, prices and rates a cell accepts.
inline constexpr double kMaxCellValue = 1e9;

struct SaleDraftLine {
  SaleBillLine line;         // product, quantities, prices, remark, serials, RowID, DeductCount
  std::string prodCode;      // shown in the grid
  std::string unitName;      // base unit
  std::string showUnitName;  // unit sold
  std::string batchKey;      // chosen batch (FileKeyIn)
  std::string cardNo, cardCode;  // card product: card sold and its verification code
  Json::Value extend;        // T_BillListExtend object of the line (null: none)
  int64_t sourceLineId = 0;  // consignment settlement: the consigned line (T_SaleList.ID)
  std::string sourceBillCode;
  double inPrice = 0;        // purchase price (distribution price check)
  double costPrice = 0;      // unit cost shown in the cost column (GetOutCostPrice)
  double lowSalePrice = 0;
  bool keepsNoStock = false;
  bool isCard = false;
  bool isImei = false;       // sold by serial number: the quantity is the count of serials
};

// What the bill was when it was opened (a saved bill), for the save checks.
struct SaleDraftOrigin {
  std::string billCode, custName, empName, bizStatus, billDate;
  double billAmount = 0, discountAmount = 0, getAmount = 0, balAmount = 0, oweAmount = 0;
  double recLater = 0;  // RecBillGetAmount
  bool locked = false;  // dated on or before the latest sales settlement
};

struct SaleDraft {
  int64_t saleId = 0;  // 0: new
  std::string billCode, fileKey;
  int billType = kSaleBillOrdinary;
  std::string billDate;  // "yyyy-MM-dd" (a time may follow)
  std::string custName;
  int64_t empId = 0;
  std::string empName;
  std::string warehouse;
  double discountRate = 100;  // percent
  int copies = 1;
  double received = 0;   // money taken now into accounts
  double balAmount = 0;  // taken from the customer's prepaid balance
  std::string account;   // the account when the money is not split ("" the default)
  std::vector<SaleBillPayment> payments;  // the money split over accounts (empty: not split)
  std::string remark, sendAddr, paymentType, logisticsName;
  std::string cardNo;           // member card of the bill (discounts)
  Json::Value extend;           // extension document {"Text","Date","Fee","User"}
  std::vector<SaleDraftLine> lines;
  std::string mobOrderCode;     // the mobile order the lines came from
  bool saved = false;           // loaded from T_Sale
  SaleDraftOrigin origin;

  bool IsConsignSettle() const { return billType == kSaleBillConsignSettle; }
  bool ReadOnly() const { return saved && (origin.locked || origin.bizStatus == kSaleBizAudited); }
};

// Sets the line's base figures and amount from what is shown: count in base units =
// shown count x coefficient, base price = shown price / coefficient, discounted price =
// shown price x rate / 100, amount = shown count x discounted price (to the cent).
void RecalcLine(SaleDraftLine& l);

struct SaleTotals {
  double quantity = 0;     // sum of the shown quantities
  int pieces = 0;          // serial numbers listed on the lines
  double lineSum = 0;      // sum of the line amounts
  double billAmount = 0;   // lineSum after wipe-to-zero
  double discountAmount = 0;  // billAmount x rate / 100, one copy
  double due = 0;          // discountAmount x copies
  double recLater = 0;     // received later against the bill
  double owe = 0;          // due - received - balance - recLater
};
// billAmount is the wiped amount (WipeToZero is the caller's: totals stay pure).
SaleTotals ComputeTotals(const SaleDraft& d, double wipedLineSum);
double SumLineAmounts(const SaleDraft& d);
// " 本次收现款：%.02lf  | 后续收款：%.02lf| 单据欠款：%.02lf"
std::string StatusLineText(const SaleDraft& d, const SaleTotals& t);
// "(单位:%s 数量:%s 价格:%s 金额:%s)", or for a card line "(卡:%s充:%s送:%s起:%s止:%s)".
std::string LineSummaryText(const SaleDraftLine& l);
// Serial numbers of a line ("," or "，" separated, blanks dropped).
std::vector<std::string> SerialsOf(const std::string& text);

// A typed number of a cell: false (with the tip naming the value) for text that is not a
// number or lies beyond +-1e9. "" reads as 0.
bool ParseCellNumber(const std::string& text, const std::string& what, double& value,
                     std::string& tip);

// The draft as JSON and back (the interrupted edit kept in the home folder).
Json::Value DraftToJson(const SaleDraft& d);
bool DraftFromJson(const Json::Value& v, SaleDraft& d);

}  // namespace CCustomerBLL

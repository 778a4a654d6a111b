// The till's ticket: the lines a cashier scans or types, their totals, and the changes a
// line takes at the till (quantity, price). Also the member look-up of the customer field,
// the serial numbers a product can still sell and the manager's password that a price
// change may need. Lines are the sale editor's lines (sale_draft.h), priced by the customer
// price rule (price_rule.h) and found by the shared look-up (product_lookup.h).
//
// Nothing here writes the database. Reads throw nothing: a failed read is logged and the
// call refuses with a text for the cashier. User-interface thread only.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "sales/price_rule.h"
#include "sales/product_lookup.h"
#include "sales/sale_draft.h"

namespace CCustomerBLL {

// The right to check out at the till.
inline constexpr const char* kRightPosCheckout = "011002";

struct PosTicket {
  std::string code;          // "" a new ticket; "TIME ..." once suspended (recalled keeps it)
  std::string custName;      // as typed; "" is the default customer
  std::string cardNo;        // the member's card (discounts, payment), "" none
  std::string mobOrderCode;  // the mobile order the lines came from, "" none
  std::vector<SaleDraftLine> lines;
};

struct PosTotals {
  double quantity = 0;  // sum of the shown quantities
  int pieces = 0;       // serial numbers on the lines
  double lineSum = 0;   // sum of the line amounts
  double due = 0;       // lineSum after wipe-to-zero: what the customer pays
};
// Totals with the wipe-to-zero rule the shop has configured.
PosTotals PosTicketTotals(const PosTicket& t);
// The same with the wiped amount given (pure).
PosTotals PosTicketTotals(const PosTicket& t, double wipedLineSum);
// The customer a ticket is sold to: the typed name, or "默认客户".
std::string PosCustomer(const PosTicket& t);

// ---- Adding a line ----

// What a typed or scanned text finds. "n*code" sells n of the code (n a positive number).
// Several hits: the cashier chooses one. A scale barcode brings its weight as the quantity; a
// serial number brings itself.
struct PosLookup {
  std::string refusal;          // "" when found
  std::vector<ProdFacts> hits;  // one or more when found
  double quantity = 1;
  bool quantityGiven = false;   // "n*code" or a scale's weight
  std::string serial;           // the serial number scanned ("" none)
};
// Refusals: "名称或条码为【%s】的数据不存在！", "该串号已经销售，不能重复销售！",
// "数量[%s]不是有效的数字！", "读取货品资料失败！". With SYSCONFIG POSPRODSELMODE "2" only codes
// find products; otherwise a text no code finds is also looked for in names and search codes.
PosLookup LookUpPosCode(const std::string& typed);

// A product is a member card: the till does not sell cards (the card window issues them).
inline constexpr const char* kPosNoCardProducts = "会员卡请在会员卡开卡中办理，收银台不能销售！";

struct PosLineRequest {
  std::string prodId, prodItemId;  // the product chosen (read again: it may have vanished)
  double quantity = 1;             // ignored for serial-numbered products
  std::string serials;             // serial numbers, "," separated
};
// Adds a line priced by the customer rule for the ticket's customer and card, quantity "1.00"
// unless given, discount "100.00" unless the rule gives one. Refusals: "所选货品不存在！",
// "串号不能为空！请重新扫描货品。", "该串号已经销售，不能重复销售！", kPosNoCardProducts, and the
// price rule's failure. On success the new line is the ticket's last.
bool AddPosLine(PosTicket& t, const PosLineRequest& r, const MemberDiscountRules& rules,
                std::string& msg);

// In-stock serial numbers of a product item not sold yet (the picker's list), at most max.
std::vector<std::string> AvailableSerials(const std::string& prodId, const std::string& prodItemId,
                                          int max = 500);

// ---- Changing a line (CSalePosBillItemModify) ----

enum class PosChange { kQuantity, kPrice };
struct PosLineChange {
  int index = -1;
  PosChange what = PosChange::kQuantity;
  std::string value;     // as typed
  std::string password;  // the manager's, for a price change under SALEPRICECHANGEBYPSW
  std::string remark;    // why the price changed (required with the password)
};
// True when BILLSETTING SALEPRICECHANGEBYPSW is "1".
bool PriceChangeNeedsPassword();
// Refusals, in order: "没有可以修改的货品！" (no line), "该货品有串号，不能直接修改数量！",
// the value ("数量[...]不是有效的数字！", "数量不能为零！", "价格不能为负数！"), then for a price
// under SALEPRICECHANGEBYPSW "店长或老板密码不正确！" and "修改价格备注必填！". A new price is the
// price the customer pays (discount 100.00); its remark is kept on the line. The ticket is
// unchanged on refusal.
bool ModifyPosLine(PosTicket& t, const PosLineChange& c, std::string& msg);
// True when the password is that of an active administrator or a user whose position is
// "店长" or "老板" (T_User, salted hashes). Never logs the password.
bool CheckManagerPassword(const std::string& password);

// ---- The customer field ----

// The member typed into the customer field: a card number or the member's telephone (a real
// card, "CardNo<>CustCode"), a customer's telephone or mobile, or a customer's name. False
// (msg "没有找到会员【%s】！") when none matches.
struct PosMember {
  std::string custName, cardNo;
};
bool FindPosMember(const std::string& typed, PosMember& m, std::string& msg);
// Re-prices every line for the ticket's (new) customer and card, keeping changed prices
// (lines whose remark records a price change). False (ticket unchanged) when a price fails.
bool RepricePosTicket(PosTicket& t, const MemberDiscountRules& rules, std::string& msg);
// The member typed at either till put on the ticket: found (FindPosMember), set as the ticket's
// customer and card (the default customer is no member) and the lines re-priced. False with msg
// and the ticket unchanged when no member matches or a price fails.
bool SetPosTicketMember(PosTicket& t, const std::string& typed, const MemberDiscountRules& rules,
                        std::string& msg);

// ---- Lines as a suspended ticket keeps them (T_TempPosBill.BillItem) ----

// A JSON array, one object per line with the members "_SaleProduct", "_SaleProperty",
// "_SaleUnit", "_SaleShowUnit", "_SaleCoff", "_SaleItemCount", "_SaleItemShowCount",
// "_SalePrice", "_SaleShowPrice", "_SaleDiscount" (percent), "_SaleDisPrice", "_SaleAmount",
// "_SaleRemark", "_ProdSNOFlag" ("1" sold by serial number), "_ProdSNO", "_SaleItemID",
// "_SaleProdID", every value a text.
Json::Value PosLinesToBillItem(const std::vector<SaleDraftLine>& lines);
// Reads lines back; the product's facts (code, units, lowest price) are read again. False for
// text that is not such an array, a line without a product, or a figure that is no number.
bool PosLinesFromBillItem(const std::string& text, std::vector<SaleDraftLine>& lines);

}  // namespace CCustomerBLL

/*
 * Works out the figures of a sale draft, renders them as status and line text, reads typed cell
 * numbers, and turns a draft into JSON and back. RecalcLine derives each line's base count, base
 * price, discounted price and amount from the shown figures. SumLineAmounts and ComputeTotals add
 * those up into bill totals. DraftToJson stores only the shown inputs, and DraftFromJson runs
 * RecalcLine on every line it reads, so the derived figures are rebuilt on load rather than read
 * back. Text and Dbl accept a value stored either as a string or as a number.
 */
#include "sales/sale_draft.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/vocabulary.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// The pattern must hold exactly three double conversions. Output longer than the 256-byte buffer
// is truncated by snprintf.
std::string Fmt(const char* pattern, double a, double b, double c) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, a, b, c);
  return buf;
}

std::string Num(double v, int decimals) { return CUtil::GetFormatString(v, decimals); }

// Strings come back as stored and numbers are formatted with 8 decimals. A missing, null, bool or
// object member gives "".
std::string Text(const Json::Value& v, const char* key) {
  const Json::Value& m = v[key];
  return m.isString() ? m.asString() : m.isNumeric() ? CUtil::GetFormatString(m.asDouble(), 8, 1)
                                                      : std::string();
}
double Dbl(const Json::Value& v, const char* key) {
  const Json::Value& m = v[key];
  return m.isNumeric() ? m.asDouble() : CUtil::ToDouble(m.isString() ? m.asString() : "");
}

}  // namespace

void RecalcLine(SaleDraftLine& l) {
  SaleBillLine& b = l.line;
  // A zero or negative coefficient is written back as 1, so the division below never divides by
  // zero.
  if (b.coefficient <= 0) b.coefficient = 1;
  b.saleCount = CUtil::RoundAs(b.saleShowCount * b.coefficient, 8);
  b.salePrice = CUtil::RoundAs(b.saleShowPrice / b.coefficient, 8);
  if (b.saleDiscountRate < 0) b.saleDiscountRate = 0;
  // The rate multiplies the price directly. For example, 2 boxes shown with coefficient 12, shown
  // price 24 and rate 0.9 give saleCount 24, salePrice 2, saleDiscountPrice 21.6 and saleAmount
  // 43.2.
  b.saleDiscountPrice = CUtil::RoundAs(b.saleShowPrice * b.saleDiscountRate, 8);
  b.saleAmount = RoundMoney(b.saleShowCount * b.saleDiscountPrice);
}

double SumLineAmounts(const SaleDraft& d) {
  double sum = 0;
  for (const SaleDraftLine& l : d.lines) sum += l.line.saleAmount;
  // Line amounts are added unrounded and the sum is rounded once, at the end.
  return RoundMoney(sum);
}

// wipedLineSum comes from the caller, while lineSum is recomputed here. For example, wiped 100,
// discountRate 90 and copies 2 give discountAmount 90 and due 180. With received 50, balance 20
// and recLater 0, owe is 110. Here the rate is a percent divided by 100.
SaleTotals ComputeTotals(const SaleDraft& d, double wipedLineSum) {
  SaleTotals t;
  for (const SaleDraftLine& l : d.lines) {
    t.quantity += l.line.saleShowCount;
    t.pieces += static_cast<int>(SerialsOf(l.line.prodSno).size());
  }
  t.quantity = CUtil::RoundAs(t.quantity, 8);
  t.lineSum = SumLineAmounts(d);
  t.billAmount = RoundMoney(wipedLineSum);
  t.discountAmount = RoundMoney(t.billAmount * d.discountRate / 100);
  t.due = RoundMoney(t.discountAmount * d.copies);
  // Money received later is counted only for a bill loaded from storage; a new draft owes against
  // 0.
  t.recLater = d.saved ? d.origin.recLater : 0;
  t.owe = RoundMoney(t.due - d.received - d.balAmount - t.recLater);
  return t;
}

std::string StatusLineText(const SaleDraft& d, const SaleTotals& t) {
  return Fmt(" 本次收现款：%.02lf  | 后续收款：%.02lf| 单据欠款：%.02lf", d.received, t.recLater,
             t.owe);
}

std::string LineSummaryText(const SaleDraftLine& l) {
  // A card line is summarised as a card only when it has a card number; otherwise it falls through
  // to the unit summary. substr(0, 10) keeps the first ten characters, so any time after the date
  // is dropped.
  if (l.isCard && !l.cardNo.empty()) {
    const Json::Value& e = l.extend;
    return "(卡:" + l.cardNo + "充:" + Num(Dbl(e, "AddAmount"), 2) + "送:" +
           Num(Dbl(e, "FreeAmount"), 2) + "起:" + Text(e, "StartDate").substr(0, 10) +
           "止:" + Text(e, "EndDate").substr(0, 10) + ")";
  }
  const SaleBillLine& b = l.line;
  // The sold unit name is preferred, with the base unit name used when it is empty. Count and
  // price decimals follow the CUtil settings, and the amount always shows 2 decimals.
  return "(单位:" + (l.showUnitName.empty() ? l.unitName : l.showUnitName) +
         " 数量:" + Num(b.saleShowCount, CUtil::GetCountDecimalDot()) +
         " 价格:" + Num(b.saleDiscountPrice, CUtil::GetPriceDecimalDot()) +
         " 金额:" + Num(b.saleAmount, 2) + ")";
}

std::vector<std::string> SerialsOf(const std::string& text) {
  std::string t = text;
  // The full-width comma is replaced over 3 bytes, which is its UTF-8 length.
  for (size_t p; (p = t.find("，")) != std::string::npos;) t.replace(p, 3, ",");
  std::vector<std::string> parts, out;
  CUtil::splitString(t, ',', parts);
  // Each part is trimmed and empty parts are dropped, so "a,,b " yields {"a","b"}.
  for (const std::string& p : parts)
    if (!CUtil::Trim(p).empty()) out.push_back(CUtil::Trim(p));
  return out;
}

bool ParseCellNumber(const std::string& text, const std::string& what, double& value,
                     std::string& tip) {
  // Text that is empty after NormalizeScanCode counts as a valid 0.
  const std::string t = NormalizeScanCode(text);
  if (t.empty()) {
    value = 0;
    return true;
  }
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // strtod must consume the whole string. Text containing x, p or n is refused, which rejects hex
  // forms such as "0x10" as well as "nan" and "inf", while "1e5" still passes.
  if (!end || *end != '\0' || !std::isfinite(v) || t.find_first_of("xXpPnN") != std::string::npos) {
    tip = what + "[" + text + "]不是有效的数字！";
    return false;
  }
  // The tip text repeats the bound of kMaxCellValue in digits.
  if (std::fabs(v) > kMaxCellValue) {
    tip = what + "[" + text + "]超出允许范围（±1000000000）！";
    return false;
  }
  // value is written only on success; a failed parse leaves the caller's value unchanged.
  value = v;
  return true;
}

// saleCount, salePrice, saleDiscountPrice and saleAmount are not written, since loading rebuilds
// them. paymentType, logisticsName, cardCode, saved and origin are not written either, so they
// come back at their defaults after a round trip.
Json::Value DraftToJson(const SaleDraft& d) {
  Json::Value v(Json::objectValue);
  v["SaleID"] = static_cast<Json::Int64>(d.saleId);
  v["BillCode"] = d.billCode;
  v["FileKey"] = d.fileKey;
  v["BillType"] = d.billType;
  v["BillDate"] = d.billDate;
  v["CustName"] = d.custName;
  v["EmpID"] = static_cast<Json::Int64>(d.empId);
  v["EmpName"] = d.empName;
  v["Warehouse"] = d.warehouse;
  v["DiscountRate"] = d.discountRate;
  v["Copies"] = d.copies;
  v["Received"] = d.received;
  v["BalAmount"] = d.balAmount;
  v["Account"] = d.account;
  v["Remark"] = d.remark;
  v["SendAddr"] = d.sendAddr;
  v["CardNo"] = d.cardNo;
  v["MobOrder"] = d.mobOrderCode;
  v["Extend"] = d.extend;
  Json::Value pays(Json::arrayValue);
  for (const SaleBillPayment& p : d.payments) {
    Json::Value e;
    e["Account"] = p.accountName;
    e["Amount"] = p.amount;
    pays.append(e);
  }
  v["Payments"] = pays;
  Json::Value lines(Json::arrayValue);
  for (const SaleDraftLine& l : d.lines) {
    const SaleBillLine& b = l.line;
    Json::Value e;
    e["ProdID"] = b.saleCode;
    e["ItemID"] = b.saleItemId;
    e["ProdCode"] = l.prodCode;
    e["Name"] = b.saleContent;
    e["Property"] = b.saleProperty;
    e["SearchCode"] = b.saleSearchCode;
    e["Unit"] = b.saleUnitCode;
    e["UnitName"] = l.unitName;
    e["ShowUnit"] = b.saleShowUnitCode;
    e["ShowUnitName"] = l.showUnitName;
    e["Coefficient"] = b.coefficient;
    e["ShowCount"] = b.saleShowCount;
    e["ShowPrice"] = b.saleShowPrice;
    e["Rate"] = b.saleDiscountRate;
    e["Remark"] = b.remark;
    e["Cost"] = b.saleCost;
    e["Bonus"] = b.bonus;
    e["Flag"] = static_cast<Json::Int64>(b.prodSnoFlag);
    e["Serials"] = b.prodSno;
    e["RowID"] = b.rowId;
    e["Deduct"] = b.deductCount;
    e["Batch"] = l.batchKey;
    e["CardNo"] = l.cardNo;
    e["Extend"] = l.extend;
    e["SourceLine"] = static_cast<Json::Int64>(l.sourceLineId);
    e["SourceBill"] = l.sourceBillCode;
    e["InPrice"] = l.inPrice;
    e["CostPrice"] = l.costPrice;
    e["LowPrice"] = l.lowSalePrice;
    e["NoStock"] = l.keepsNoStock;
    e["Card"] = l.isCard;
    e["Imei"] = l.isImei;
    lines.append(e);
  }
  v["Lines"] = lines;
  return v;
}

// d is reset before the header is read. A non-object line therefore returns false with d holding
// the header and the lines read before it.
bool DraftFromJson(const Json::Value& v, SaleDraft& d) {
  if (!v.isObject() || !v["Lines"].isArray()) return false;
  d = SaleDraft();
  d.saleId = static_cast<int64_t>(Dbl(v, "SaleID"));
  d.billCode = Text(v, "BillCode");
  d.fileKey = Text(v, "FileKey");
  d.billType = static_cast<int>(Dbl(v, "BillType"));
  d.billDate = Text(v, "BillDate");
  d.custName = Text(v, "CustName");
  d.empId = static_cast<int64_t>(Dbl(v, "EmpID"));
  d.empName = Text(v, "EmpName");
  d.warehouse = Text(v, "Warehouse");
  d.discountRate = Dbl(v, "DiscountRate");
  d.copies = static_cast<int>(Dbl(v, "Copies"));
  d.received = Dbl(v, "Received");
  d.balAmount = Dbl(v, "BalAmount");
  d.account = Text(v, "Account");
  d.remark = Text(v, "Remark");
  d.sendAddr = Text(v, "SendAddr");
  d.cardNo = Text(v, "CardNo");
  d.mobOrderCode = Text(v, "MobOrder");
  d.extend = v["Extend"];
  // Payment entries that are not objects are skipped, whereas a single bad entry in Lines fails
  // the whole read.
  for (const Json::Value& p : v["Payments"])
    if (p.isObject()) d.payments.push_back({Text(p, "Account"), Dbl(p, "Amount")});
  for (const Json::Value& e : v["Lines"]) {
    if (!e.isObject()) return false;
    SaleDraftLine l;
    SaleBillLine& b = l.line;
    b.saleCode = Text(e, "ProdID");
    b.saleItemId = Text(e, "ItemID");
    l.prodCode = Text(e, "ProdCode");
    b.saleContent = Text(e, "Name");
    b.saleProperty = Text(e, "Property");
    b.saleSearchCode = Text(e, "SearchCode");
    b.saleUnitCode = Text(e, "Unit");
    l.unitName = Text(e, "UnitName");
    b.saleShowUnitCode = Text(e, "ShowUnit");
    l.showUnitName = Text(e, "ShowUnitName");
    b.coefficient = Dbl(e, "Coefficient");
    b.saleShowCount = Dbl(e, "ShowCount");
    b.saleShowPrice = Dbl(e, "ShowPrice");
    b.saleDiscountRate = Dbl(e, "Rate");
    b.remark = Text(e, "Remark");
    b.saleCost = Dbl(e, "Cost");
    b.bonus = Dbl(e, "Bonus");
    b.prodSnoFlag = static_cast<int64_t>(Dbl(e, "Flag"));
    b.prodSno = Text(e, "Serials");
    b.rowId = Text(e, "RowID");
    b.deductCount = Dbl(e, "Deduct");
    l.batchKey = Text(e, "Batch");
    l.cardNo = Text(e, "CardNo");
    l.extend = e["Extend"];
    l.sourceLineId = static_cast<int64_t>(Dbl(e, "SourceLine"));
    l.sourceBillCode = Text(e, "SourceBill");
    l.inPrice = Dbl(e, "InPrice");
    l.costPrice = Dbl(e, "CostPrice");
    l.lowSalePrice = Dbl(e, "LowPrice");
    l.keepsNoStock = e["NoStock"].asBool();
    l.isCard = e["Card"].asBool();
    l.isImei = e["Imei"].asBool();
    // Recomputes the derived figures from the shown count, shown price, coefficient and rate just
    // read.
    RecalcLine(l);
    d.lines.push_back(std::move(l));
  }
  return true;
}

}  // namespace CCustomerBLL

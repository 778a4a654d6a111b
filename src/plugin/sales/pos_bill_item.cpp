/*
 * Turns a POS bill's items, given as a JSON array of objects, into sale draft lines. Every item
 * must be an object that carries _SaleProdID and readable figures. A single bad item fails the
 * whole read and leaves lines as it was.
 */
#include "sales/pos_bill_item.h"

#include <cmath>
#include <utility>

#include "vekcommon/json_helper.h"

namespace CCustomerBLL {

namespace {

// A figure given as a JSON number or as text; absent reads as 0.
bool ReadNumber(const Json::Value& e, const char* key, double& out) {
  // A JSON number counts only when it is finite; text goes through ParseCellNumber with its tip
  // dropped; any other type fails the read.
  const Json::Value& m = e[key];
  if (m.isNumeric()) {
    out = m.asDouble();
    return std::isfinite(out);
  }
  if (!m.isString()) return false;
  std::string tip;
  return ParseCellNumber(m.asString(), key, out, tip);
}

}  // namespace

bool ReadPosBillItems(const std::string& text, std::vector<SaleDraftLine>& lines) {
  Json::Value items;
  if (!CJsonHelper::ParseJsonData(text, items) || !items.isArray()) return false;
  std::vector<SaleDraftLine> out;
  for (const Json::Value& e : items) {
    if (!e.isObject()) return false;
    SaleDraftLine l;
    SaleBillLine& b = l.line;
    b.saleCode = CJsonHelper::AsText(e, "_SaleProdID");
    b.saleItemId = CJsonHelper::AsText(e, "_SaleItemID");
    if (b.saleCode.empty()) return false;
    double coff = 1, count = 0, price = 0, rate = 100;
    if (!ReadNumber(e, "_SaleCoff", coff) || !ReadNumber(e, "_SaleItemShowCount", count) ||
        !ReadNumber(e, "_SaleShowPrice", price) || !ReadNumber(e, "_SaleDiscount", rate))
      return false;
    // A coefficient of 0 or less is taken as 1.
    b.coefficient = coff > 0 ? coff : 1;
    b.saleShowCount = count;
    b.saleShowPrice = price;
    // The discount comes as a percent: 95 becomes 0.95.
    b.saleDiscountRate = rate / 100;
    b.saleContent = CJsonHelper::AsText(e, "_SaleProduct");
    b.saleProperty = CJsonHelper::AsText(e, "_SaleProperty");
    b.saleUnitCode = CJsonHelper::AsText(e, "_SaleUnit");
    b.saleShowUnitCode = CJsonHelper::AsText(e, "_SaleShowUnit");
    b.remark = CJsonHelper::AsText(e, "_SaleRemark");
    b.prodSno = CJsonHelper::AsText(e, "_ProdSNO");
    // Only the exact text "1" sets isImei.
    l.isImei = CJsonHelper::AsText(e, "_ProdSNOFlag") == "1";
    out.push_back(std::move(l));
  }
  // lines is replaced only after every item has been read.
  lines = std::move(out);
  return true;
}

}  // namespace CCustomerBLL

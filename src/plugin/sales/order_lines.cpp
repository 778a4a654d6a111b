/*
 * Converts stored sale order and offer lines into the editor's draft lines, and resolves unit ids
 * and names against T_Unit. It also finds or creates a customer or supplier by name, shapes an
 * extension JSON document for saving and totals line amounts. DraftLineOf copies the stored fields
 * and fills product facts from GetProdFacts when the product is found, falling back to the stored
 * unit otherwise. It then calls RecalcLine last.
 */
#include "sales/order_lines.h"

#include <stdexcept>

#include "customer/customer_records.h"
#include "data/bill_extend.h"
#include "data/db_read.h"
#include "data/vocabulary.h"
#include "sales/product_lookup.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

// An empty text returns at once with no query. A text that already is a UnitID is kept. Otherwise
// it is looked up as a UnitName, and the text itself comes back when neither matches.
std::string UnitIdOf(const std::string& unitCode) {
  if (unitCode.empty()) return unitCode;
  if (ReadInt("select count(1) from T_Unit where UnitID=?", {unitCode}) > 0) return unitCode;
  const std::string id = ReadText("Select UnitID from T_Unit where UnitName=?;", {unitCode});
  return id.empty() ? unitCode : id;
}

// Only the first matching row is read; an empty name or no row gives back the id unchanged.
std::string UnitNameOf(const std::string& unitId) {
  if (unitId.empty()) return unitId;
  const std::string name =
      ReadText("select UnitName from T_Unit where UnitID=? limit 1", {unitId});
  return name.empty() ? unitId : name;
}

SaleDraftLine DraftLineOf(const StoredLine& s) {
  SaleDraftLine l;
  SaleBillLine& b = l.line;
  b.saleCode = s.prodId;
  b.saleItemId = s.prodItemId;
  b.saleSearchCode = s.searchCode;
  b.saleContent = s.prodName;
  b.saleProperty = s.property;
  b.saleUnitCode = s.unitCode;
  // An empty shown unit falls back to the base unit, so the shown unit name below is never looked
  // up from an empty code unless both are empty.
  b.saleShowUnitCode = s.showUnitCode.empty() ? s.unitCode : s.showUnitCode;
  // A coefficient of zero or below becomes 1; for example a stored 0 makes shown and base-unit
  // figures equal.
  b.coefficient = s.coefficient > 0 ? s.coefficient : 1;
  b.saleShowCount = s.showCount;
  b.saleShowPrice = s.showPrice;
  b.saleDiscountRate = s.discountRate;
  b.remark = s.remark;
  b.rowId = s.rowId;
  b.salePicture = s.picture;
  ProdFacts f;
  // When the product is found, its item code is preferred over the product code, and its unit only
  // fills a stored unit code that is empty.
  if (GetProdFacts(s.prodId, s.prodItemId, f)) {
    l.prodCode = f.itemCode.empty() ? f.prodCode : f.itemCode;
    l.unitName = f.unitName;
    l.inPrice = f.inPrice;
    l.costPrice = f.costPrice;
    l.lowSalePrice = f.lowSalePrice;
    l.keepsNoStock = f.KeepsNoStock();
    l.isCard = f.IsCard();
    l.isImei = f.isImei;
    b.prodSnoFlag = f.typeFlag;
    if (b.saleUnitCode.empty()) b.saleUnitCode = f.unitId;
  } else {
    // When the product is missing, the name comes from the stored unit code, which UnitNameOf
    // returns as is when T_Unit does not know it.
    l.unitName = UnitNameOf(s.unitCode);
  }
  l.showUnitName = UnitNameOf(b.saleShowUnitCode);
  if (l.unitName.empty()) l.unitName = l.showUnitName;
  // RecalcLine runs after every field is set, so the figures follow the final unit, count, price
  // and rate.
  RecalcLine(l);
  return l;
}

// The lookup takes the first row with that exact name and type. created stays false on the lookup
// path and on every throw.
std::string FindOrAddCounterpart(const std::string& name, int custType, bool& created) {
  created = false;
  std::string code = ReadText(
      "select CustCode from T_Customer where CustName=? and CustType=? limit 1", {name, custType});
  if (!code.empty()) return code;
  // Only custType 1 goes through SaveCustomer; every other value is inserted directly as a bare
  // row.
  if (custType == 1) {
    // A customer is added as the customer windows add one (its own card, a contact).
    CustomerRecord r;
    r.name = name;
    r.birthday = "1900-01-01";
    std::string msg;
    // Success needs both a return of 1 and a filled code; otherwise the save's message is thrown.
    if (SaveCustomer(code, msg, r) != 1 || code.empty())
      throw std::runtime_error("customer " + name + ": " + msg);
  } else {
    // A supplier is only a name the bills refer to, in the base currency.
    code = CUtil::GetMiliSecondTime();
    const std::string now = CUtil::GetCurDateTimeString(1);
    Db().ExecDML(
        "insert into T_Customer(CustType,CustCode,CustName,SearchCode,CurID,CurName,CreateDate,"
        "UpdateDate) values(?,?,?,?,?,?,?,?)",
        {custType, code, name, CUtil::GetFirstLetter(name), CVekDataCommon::kBaseCurID,
         CVekDataCommon::kBaseCurName, now, now});
  }
  created = true;
  return code;
}

Json::Value ExtendDocOf(const Json::Value& doc) {
  // A non-object document is replaced by an empty object. Other members of an object are kept, and
  // only the four groups are forced to arrays.
  Json::Value out = doc.isObject() ? doc : Json::Value(Json::objectValue);
  for (const char* g : {"Text", "Date", "Fee", "User"})
    if (!out[g].isArray()) out[g] = Json::Value(Json::arrayValue);
  return out;
}

double LinesAmount(const std::vector<SaleDraftLine>& lines) {
  double sum = 0;
  for (const SaleDraftLine& l : lines) sum += l.line.saleAmount;
  // The sum is rounded once, after adding the raw line amounts, not line by line.
  return RoundMoney(sum);
}

}  // namespace CCustomerBLL

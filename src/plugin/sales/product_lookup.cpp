/*
 * Implements product lookup by typed or scanned text. FindProductsByCode normalises the text and
 * then tries, in turn, a scale barcode, exact item and product codes, case-insensitive codes and
 * ERP codes, a serial number, and the remarks; the first step with hits ends the search. Each step
 * collects (product, item) keys. FactsOf removes duplicates and reads each key through the one
 * facts query, dropping inactive items and, with oneClass, items lacking TypeFlag bit 4.
 * SearchProducts, GetProdFacts, GetProdUnits and SerialSold are further reads on the same tables
 * through Db().
 */
#include "sales/product_lookup.h"

#include <QString>

#include <algorithm>
#include <set>
#include <utility>

#include "data/db_read.h"
#include "vekcommon/util.h"
#include "vekcontrol/qt_text.h"

namespace CCustomerBLL {

namespace {

using Key = std::pair<std::string, std::string>;  // product, item

// Facts of items (and of products without items), by key. The product row is always read;
// the item's columns win where the product has items.
constexpr const char* kFactsSql =
    "select p.ProdID,ifnull(i.ProdItemID,''),p.ProdCode,ifnull(i.ProdItemCode,''),"
    "CASE WHEN ifnull(i.ERPCode,'')<>'' THEN i.ERPCode ELSE p.ERPCode END,p.ProdName,"
    "ifnull(i.SKUVal,''),CASE WHEN ifnull(i.SearchCode,'')<>'' THEN i.SearchCode ELSE "
    "p.SearchCode END,p.UnitID,(select u.UnitName from T_Unit u where u.UnitID=p.UnitID limit 1),"
    "p.TypeID,(select t.ProdTypeName from T_ProdType t where t.ProdTypeID=p.TypeID limit 1),"
    "(select s.BaseName from T_BaseData s where s.BaseType=13 and s.ID=p.ProdStyleID limit 1),"
    "p.TypeFlag,p.IsIMEI,"
    "CASE WHEN i.ID IS NULL THEN p.SalePrice ELSE i.SalePrice END,"
    "CASE WHEN i.ID IS NULL THEN p.WholeSalePrice ELSE i.WholeSalePrice END,"
    "CASE WHEN i.ID IS NULL THEN p.InPrice ELSE i.InPrice END,"
    "CASE WHEN i.ID IS NULL THEN p.CostPrice ELSE i.CostPrice END,"
    "CASE WHEN i.ID IS NULL THEN p.LowSalePrice ELSE i.LowSalePrice END,"
    "CASE WHEN i.ID IS NULL THEN p.CurStock ELSE i.CurStock END,"
    "CASE WHEN ifnull(i.Remark,'')<>'' THEN i.Remark ELSE p.Remark END,"
    "CASE WHEN p.Status=1 AND (i.ID IS NULL OR i.Status=1) THEN 1 ELSE 0 END "
    "from T_Prod p left join T_ProdItem i on i.ProdID=p.ProdID and i.ProdItemID=? "
    "where p.ProdID=? limit 1";

// The query binds itemId first, for the left join, and prodId second. Columns 0 to 12 are text and
// 13 is TypeFlag. Column 14 is IsIMEI, 15 to 20 are prices and stock, 21 is the remark, and 22 is
// the active flag. Column 22 is 1 only when the product is active and any joined item is active
// too.
bool ReadFacts(const std::string& prodId, const std::string& itemId, ProdFacts& f,
               bool activeOnly) {
  CDbQuery q = Db().ExecQuery(kFactsSql, {itemId, prodId});
  if (q.eof()) return false;
  // An item id that matches no item leaves the joined id as '', so the lookup fails rather than
  // returning the bare product. For example, P2 with P2-X returns false.
  if (!itemId.empty() && q.getStringField(1) != itemId) return false;
  if (activeOnly && q.getIntField(22) != 1) return false;
  int c = 0;
  for (std::string* s : {&f.prodId, &f.prodItemId, &f.prodCode, &f.itemCode, &f.erpCode,
                         &f.prodName, &f.skuVal, &f.searchCode, &f.unitId, &f.unitName, &f.typeId,
                         &f.typeName, &f.styleName})
    *s = q.getStringField(c++);
  f.typeFlag = q.getInt64Field("TypeFlag");
  f.isImei = q.getIntField(14) != 0;
  // Skips column 13, read by name above, and column 14, IsIMEI.
  c = 15;
  for (double* d : {&f.salePrice, &f.wholeSalePrice, &f.inPrice, &f.costPrice, &f.lowSalePrice,
                    &f.curStock})
    *d = q.getFloatField(c++);
  f.remark = q.getStringField(21);
  return true;
}

// The active items of a product (the product itself when it has none).
std::vector<Key> ItemsOf(const std::string& prodId) {
  // Returns active items in ID order. A product with no item rows at all becomes the key (prodId,
  // ""). A product whose items are all inactive gives no keys.
  std::vector<Key> keys;
  CDbQuery q = Db().ExecQuery(
      "select ProdItemID from T_ProdItem where ProdID=? and Status=1 order by ID", {prodId});
  for (; !q.eof(); q.nextRow()) keys.emplace_back(prodId, q.getStringField(0));
  if (keys.empty() &&
      ReadInt("select count(1) from T_ProdItem where ProdID=?", {prodId}) == 0)
    keys.emplace_back(prodId, "");
  return keys;
}

// Expects the query to return ProdID and ProdItemID in its first two columns.
void AddItems(std::vector<Key>& keys, CDbQuery q) {
  for (; !q.eof(); q.nextRow()) keys.emplace_back(q.getStringField(0), q.getStringField(1));
}
// Reads every product id before expanding any, so ItemsOf's own queries never run while this
// result set is still open.
void AddProducts(std::vector<Key>& keys, CDbQuery q) {
  std::vector<std::string> prods;
  for (; !q.eof(); q.nextRow()) prods.push_back(q.getStringField(0));
  for (const std::string& p : prods)
    for (const Key& k : ItemsOf(p)) keys.push_back(k);
}

// Exact matches come first, item codes before product codes. Only when both find nothing are codes
// and ERP codes compared in upper case, so "phone" and "erp-01" still find their products.
std::vector<Key> KeysByCode(const std::string& code) {
  std::vector<Key> keys;
  AddItems(keys, Db().ExecQuery("select ProdID,ProdItemID from T_ProdItem where ProdItemCode=?",
                                {code}));
  AddProducts(keys, Db().ExecQuery("select ProdID from T_Prod where ProdCode=?", {code}));
  if (!keys.empty()) return keys;
  const std::string upper = FromQ(ToQ(code).toUpper());
  AddItems(keys, Db().ExecQuery("select ProdID,ProdItemID from T_ProdItem where "
                                "upper(ProdItemCode)=? or upper(ERPCode)=?",
                                {upper, upper}));
  AddProducts(keys,
              Db().ExecQuery("select ProdID from T_Prod where upper(ProdCode)=? or upper(ERPCode)=?",
                             {upper, upper}));
  return keys;
}

// Keeps the first occurrence of each key in the order found, so an item matched both by its own
// code and through its product appears once.
std::vector<ProdFacts> FactsOf(const std::vector<Key>& keys, bool oneClass) {
  std::vector<ProdFacts> out;
  std::set<Key> seen;
  for (const Key& k : keys) {
    if (!seen.insert(k).second) continue;
    ProdFacts f;
    if (!ReadFacts(k.first, k.second, f, true)) continue;
    // With oneClass, an item whose TypeFlag lacks bit 4 is dropped.
    if (oneClass && (f.typeFlag & 4) == 0) continue;
    out.push_back(std::move(f));
  }
  return out;
}

// Escapes %, _ and backslash with a backslash to match the escape '\\' clauses, so "50%" becomes
// "50\%" and matches literally.
std::string Like(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

bool ProdFacts::IsCard() const { return (typeFlag & kProdCardBits) != 0; }
// True for card products and for services (bit 16).
bool ProdFacts::KeepsNoStock() const { return (typeFlag & (kProdCardBits | kProdServiceBit)) != 0; }
std::string ProdFacts::DisplayName() const {
  return skuVal.empty() ? prodName : prodName + " " + skuVal;
}

std::string NormalizeScanCode(const std::string& text) {
  const QString folded = ToQ(text).normalized(QString::NormalizationForm_KC);
  QString out;
  for (QChar c : folded)
    if (!c.isSpace()) out += c;
  return FromQ(out);
}

ProdLookup FindProductsByCode(const std::string& typed, bool oneClass) {
  ProdLookup r;
  r.code = NormalizeScanCode(typed);
  if (r.code.empty()) return r;
  // Only texts of 13 or more characters, counted by CUtil::CharCount, are tried as scale barcodes.
  if (CUtil::CharCount(r.code) >= 13) {
    std::string prodCode;
    double qty = 0;
    // When the barcode decodes but its product code finds nothing, the whole text is searched
    // again as an ordinary code. This is why "6901234567890" gives no hits rather than a scale
    // result.
    if (CUtil::DecodeScaleBarcode(r.code, prodCode, qty)) {
      r.hits = FactsOf(KeysByCode(prodCode), oneClass);
      if (!r.hits.empty()) {
        r.scale = true;
        r.scaleQuantity = qty;
        return r;
      }
    }
  }
  r.hits = FactsOf(KeysByCode(r.code), oneClass);
  if (!r.hits.empty()) return r;

  // Uses only the first recorded row of the serial, by ID. serialSold is worked out on every bill,
  // since no bill code is passed.
  std::vector<Key> keys;
  AddItems(keys, Db().ExecQuery(
                     "select ProdID,ProdItemID from T_ProdIMEI where IMEINO=? order by ID limit 1",
                     {r.code}));
  if (!keys.empty()) {
    r.hits = FactsOf(keys, oneClass);
    if (!r.hits.empty()) {
      r.serial = r.code;
      r.serialSold = SerialSold(r.code);
      return r;
    }
  }
  keys.clear();
  // The code is upper-cased and escaped, then matched against remarks that end with it or contain
  // it followed by a comma, a full-width comma or a space. At most 50 rows are read.
  const std::string u = Like(FromQ(ToQ(r.code).toUpper()));
  AddItems(keys, Db().ExecQuery(
                     "select ProdID,ProdItemID from V_PRODLISTEX where Status='1' and ("
                     "upper(Remark) like ? escape '\\' or upper(Remark) like ? escape '\\' or "
                     "upper(Remark) like ? escape '\\' or upper(Remark) like ? escape '\\') "
                     "limit 50",
                     {"%" + u, "%" + u + ",%", "%" + u + "，%", "%" + u + " %"}));
  r.hits = FactsOf(keys, oneClass);
  return r;
}

// Trims the text first, and blank text returns nothing without a query. Matches are substring
// matches on name, search code or product code, limited to max and ordered by code and item. No
// oneClass filter applies here.
std::vector<ProdFacts> SearchProducts(const std::string& text, int max) {
  const std::string t = CUtil::Trim(text);
  std::vector<Key> keys;
  if (t.empty()) return {};
  const std::string like = "%" + Like(t) + "%";
  AddItems(keys, Db().ExecQuery(
                     "select ProdID,ProdItemID from V_PRODLISTEX where Status='1' and (ProdName "
                     "like ? escape '\\' or SearchCode like ? escape '\\' or ProdCode like ? "
                     "escape '\\') order by ProdCode,ProdItemID limit ?",
                     {like, like, like, max}));
  return FactsOf(keys, false);
}

// Unlike the lookups, this reads inactive products and items as well.
bool GetProdFacts(const std::string& prodId, const std::string& prodItemId, ProdFacts& out) {
  return ReadFacts(prodId, prodItemId, out, false);
}

// The base unit always comes first with coefficient 1 and zero prices. Further units are taken by
// ExRate and skipped when their ExRate is 0 or below, or when their unit id repeats. A unit
// without a name shows its id.
std::vector<ProdUnit> GetProdUnits(const ProdFacts& prod) {
  std::vector<ProdUnit> units;
  units.push_back({prod.unitId, prod.unitName, 1, 0, 0});
  CDbQuery q = Db().ExecQuery(
      "select m.UnitID,(select u.UnitName from T_Unit u where u.UnitID=m.UnitID limit 1),"
      "m.ExRate,m.SalePrice,m.WholeSalePrice from T_MultiUnit m where m.ProdID=? and "
      "m.UnitID<>? order by m.ExRate,m.ID",
      {prod.prodId, prod.unitId});
  std::set<std::string> seen{prod.unitId};
  for (; !q.eof(); q.nextRow()) {
    ProdUnit u{q.getStringField(0), q.getStringField(1), q.getFloatField(2), q.getFloatField(3),
               q.getFloatField(4)};
    if (u.coefficient <= 0 || !seen.insert(u.unitId).second) continue;
    if (u.unitName.empty()) u.unitName = u.unitId;
    units.push_back(u);
  }
  return units;
}

// Only the latest sale or return row on another bill counts. A return after a sale makes the
// serial unsold again. Rows with an empty BillCode never match, because of BillCode<>''.
bool SerialSold(const std::string& serial, const std::string& billCode) {
  // The latest sale or return of the serial number on another bill decides.
  return ReadText("select BillType from T_ProdIMEI where IMEINO=? and BillCode<>? and BillType "
                  "in ('销售单','销售退货') order by ID desc limit 1",
                  {serial, billCode}) == "销售单";
}

}  // namespace CCustomerBLL

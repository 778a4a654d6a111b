/*
 * Computes a new sale line's unit price and starting discount. GetLinePrice reads the customer's
 * T_CustomerPriceSet row and takes a price from the last sale, the last offer or the price group,
 * as that row says, falling back to the list price. Unless the price was agreed with the customer,
 * it then builds a DiscountSubject from the customer, member type and card rows, and
 * ChooseDiscount walks the exclusion and rule lists. Names, ProductMatches and BuyerMatches do the
 * matching. Each price reader returns -1 for none, and GetLinePrice uses that to fall back.
 */
#include "sales/price_rule.h"

#include <exception>

#include "data/db_read.h"
#include "data/settings.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr const char* kAllProducts = "所有货品";
constexpr const char* kDefaultCustomer = "默认客户";

// Only the rule's side is trimmed, and the subject's value must equal it exactly: a rule "A "
// matches the subject "A", but a rule "A" does not match the subject "A ".
bool Names(const std::string& wanted, const std::string& actual) {
  const std::string w = CUtil::Trim(wanted);
  return w.empty() || w == kAllProducts || w == actual;
}

// keyValue may name the product by its ID, product code or item code; keyName1 and keyName2 take
// no part in matching.
bool ProductMatches(const DiscountRule& r, const DiscountSubject& s) {
  if (!Names(r.groupName, s.typeName) || !Names(r.prodpp, s.brand)) return false;
  const std::string key = CUtil::Trim(r.keyValue);
  return key.empty() || key == kAllProducts || key == s.prodId || key == s.prodCode ||
         (!s.itemCode.empty() && key == s.itemCode);
}

bool BuyerMatches(const DiscountRule& r, const DiscountSubject& s) {
  return Names(r.custCode, s.custCode) && Names(r.custName, s.custName) &&
         Names(r.customerType, s.vipTypeName) && Names(r.vipcardno, s.cardNo) &&
         Names(r.vipcardName, s.cardName);
}

enum class RuleKind { kRate, kPrice, kMember };
// Any type other than the price and member spellings is read as a rate, including "1", "", "折扣"
// and unknown text.
RuleKind KindOf(const std::string& type) {
  const std::string t = CUtil::Trim(type);
  if (t == "2" || t == "价格" || t == "特价") return RuleKind::kPrice;
  if (t == "3" || t == "会员折扣") return RuleKind::kMember;
  return RuleKind::kRate;
}

double MemberOwn(const DiscountSubject& s) {
  return s.cardNo.empty() ? s.typeDiscount : s.cardDiscount;
}

// The first rule of the list that applies; false when none does.
bool FirstRule(const std::vector<DiscountRule>& rules, const DiscountSubject& s,
               const char* source, DiscountChoice& out) {
  for (const DiscountRule& r : rules) {
    if (!ProductMatches(r, s) || !BuyerMatches(r, s)) continue;
    switch (KindOf(r.ruleType)) {
      case RuleKind::kPrice: {
        const double price = CUtil::ToDouble(r.ruleValue);
        // A negative fixed price skips this rule and the search goes on to the next rule, while
        // every other kind ends the search.
        if (price < 0) continue;
        out = {100, price, source};
        return true;
      }
      case RuleKind::kMember:
        out = {MemberOwn(s), -1, source};
        return true;
      case RuleKind::kRate:
        // The stored value is normalized: "0.85" gives 85, and "0" or "100" gives 100, which is no
        // discount.
        out = {DiscountPercent(CUtil::ToDouble(r.ruleValue)), -1, source};
        return true;
    }
  }
  return false;
}

std::string Member(const Json::Value& v, const char* name) {
  const Json::Value& m = v[name];
  if (m.isString()) return m.asString();
  // Numeric JSON members are formatted as text, so rules stored with numbers still compare as
  // strings; any other JSON type reads as "".
  if (m.isNumeric()) return CUtil::GetFormatString(m.asDouble(), 8, 1);
  return "";
}

double Scaled(double perBase, double coefficient) { return perBase * coefficient; }

// The list price in the unit sold at the customer's level.
double ListPrice(const PriceQuery& q, int saleType, std::string& source) {
  const bool retail = saleType == 1;
  source = retail ? "零售价" : "批发价";
  const double base = retail ? q.prod.salePrice : q.prod.wholeSalePrice;
  // The base unit, or a unit with coefficient 1, needs no query and takes the base price.
  if (q.unitId.empty() || q.unitId == q.prod.unitId || q.coefficient == 1) return base;
  const double unitPrice =
      ReadDouble(std::string("select ") + (retail ? "SalePrice" : "WholeSalePrice") +
                     " from T_MultiUnit where ProdID=? and UnitID=? order by ExRate,ID limit 1",
                 {q.prod.prodId, q.unitId});
  // A unit price of 0, or no price, falls back to scaling: base 2.50 at coefficient 12 gives 30.
  return unitPrice > 0 ? unitPrice : Scaled(base, q.coefficient);
}

double LastPrice(const PriceQuery& q, const std::string& custName) {
  const std::string item = q.prod.prodItemId;
  std::string sql =
      "select SaleDiscountPrice,Coefficient From T_SaleList where SaleCode=? And "
      "CompanyName=? And IsSystem=0";
  DbParams p{q.prod.prodId, custName};
  // Without an item ID, the last sale of any item of the product counts.
  if (!item.empty()) {
    sql += " And SaleItemID=?";
    p.emplace_back(item);
  }
  const std::string order = " Order by SaleDate Desc,ID Desc Limit 1;";
  DbParams inUnit = p;
  inUnit.emplace_back(q.unitId.empty() ? q.prod.unitId : q.unitId);
  // The latest sale in the same shown unit is taken as it is. Failing that, the latest base-unit
  // sale (Coefficient 1) is scaled: 2.00 at coefficient 6 gives 12.
  double price = ReadDouble(sql + " And SaleShowUnitCode=?" + order, inUnit, -1);
  if (price >= 0) return price;
  price = ReadDouble(sql + " And Coefficient=1" + order, p, -1);
  return price >= 0 ? Scaled(price, q.coefficient) : -1;
}

double OfferPrice(const PriceQuery& q, const std::string& custName) {
  const std::string sql =
      "select ProdShowPrice from T_SaleOfferItem where ProdID=? and ProdItemID=? and "
      "CompanyName=? and IsSystem=0";
  const std::string order = " order by BillDate desc,ID Desc Limit 1;";
  // Unlike LastPrice, the item ID is always matched, so an empty item only finds offers stored
  // with an empty item.
  double price = ReadDouble(sql + " and ProdShowUnitCode=?" + order,
                            {q.prod.prodId, q.prod.prodItemId, custName,
                             q.unitId.empty() ? q.prod.unitId : q.unitId},
                            -1);
  if (price >= 0) return price;
  price = ReadDouble(sql + " and Coefficient=1" + order,
                     {q.prod.prodId, q.prod.prodItemId, custName}, -1);
  return price >= 0 ? Scaled(price, q.coefficient) : -1;
}

double GroupPrice(const PriceQuery& q, int saleType) {
  const char* column = saleType == 1   ? "SalePrice"
                       : saleType == 3 ? "Fei1Sale"
                       : saleType == 4 ? "Fei2Sale"
                       : saleType == 5 ? "Fei3Sale"
                                       : "WholeSalePrice";
  // A product in no price group returns -1 at once, and the list price decides.
  if (ReadInt("select count(1) from  T_ProdPriceGroupRel where ProdID=? ; ", {q.prod.prodId}) == 0)
    return -1;
  // Sorting ProdItemID descending puts this item's row ahead of the product-wide row whose item is
  // empty.
  const double price = ReadDouble(
      std::string("select g.") + column +
          " from T_ProdPriceGroupRel r join T_ProdPriceGroup g on g.PriceGroupName="
          "r.PriceGroupName where r.ProdID=? and (r.ProdItemID=? or r.ProdItemID='') order by "
          "r.ProdItemID desc,r.ID limit 1",
      {q.prod.prodId, q.prod.prodItemId}, -1);
  return price > 0 ? Scaled(price, q.coefficient) : -1;
}

}  // namespace

double DiscountPercent(double stored) {
  // 0.85 becomes 85, and 1 becomes 100, which is no discount. 85 stays 85, while 0, -5 and 120 all
  // give 100. Results are rounded to 4 places.
  if (stored > 0 && stored <= 1) stored *= 100;
  if (stored <= 0 || stored >= 100) return 100;
  return CUtil::RoundAs(stored, 4);
}

std::vector<DiscountRule> ParseDiscountRules(const std::string& text) {
  std::vector<DiscountRule> rules;
  Json::Value doc;
  // Empty text, unparseable text and JSON that is not an array all give no rules. Entries that are
  // not objects are skipped and the rest keep their order, which matters because the first
  // matching rule wins.
  if (CUtil::Trim(text).empty() || !CJsonHelper::ParseJsonData(text, doc) || !doc.isArray())
    return rules;
  for (const Json::Value& v : doc) {
    if (!v.isObject()) continue;
    rules.push_back({Member(v, "groupName"), Member(v, "prodpp"), Member(v, "keyName1"),
                     Member(v, "keyName2"), Member(v, "keyValue"), Member(v, "custCode"),
                     Member(v, "custName"), Member(v, "customerType"), Member(v, "vipcardName"),
                     Member(v, "vipcardno"), Member(v, "ruleType"), Member(v, "ruleValue")});
  }
  return rules;
}

MemberDiscountRules ReadMemberDiscountRules() {
  auto read = [](const char* key) {
    return ParseDiscountRules(CVekDataCommon::GetSysSetting(Db(), key, ""));
  };
  // The order here must follow the members of MemberDiscountRules: byCard, byBrand, byType,
  // noTypes, noProducts. A throwing read is not caught here.
  return {read("vipCardzhekouInfo"), read("pinpaiInfo"), read("huiyuanZk"), read("huopinbuZk"),
          read("NODISCOUNTPRICE")};
}

DiscountChoice ChooseDiscount(const MemberDiscountRules& rules, const DiscountSubject& s) {
  // Excluded types compare only a non-empty groupName, so a groupName of "所有货品" excludes every
  // product.
  for (const DiscountRule& r : rules.noTypes)
    if (!CUtil::Trim(r.groupName).empty() && Names(r.groupName, s.typeName))
      return {100, -1, "不打折类别"};
  for (const DiscountRule& r : rules.noProducts)
    if (ProductMatches(r, s) && BuyerMatches(r, s)) return {100, -1, "不打折货品"};
  DiscountChoice c;
  if (!s.cardNo.empty() && FirstRule(rules.byCard, s, "会员卡折扣", c)) return c;
  if (FirstRule(rules.byBrand, s, "品牌折扣", c)) return c;
  if (FirstRule(rules.byType, s, "会员类别折扣", c)) return c;
  // The member's own rate is used only when it is below 100, and after it the price set's rate.
  // With neither, the default choice is rate 100 with source "".
  if (const double own = MemberOwn(s); own < 100)
    return {own, -1, s.cardNo.empty() ? "会员类别折扣" : "会员卡折扣"};
  if (s.priceSetDiscount < 100) return {s.priceSetDiscount, -1, "客户折扣"};
  return {};
}

bool GetLinePrice(const PriceQuery& q, LinePrice& out, std::string& msg) {
  MemberDiscountRules rules;
  try {
    // Rules are read again on every call; the overload below takes rules already read.
    rules = ReadMemberDiscountRules();
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetLinePrice", e);
    msg = "读取会员折扣设置失败！";
    return false;
  }
  return GetLinePrice(q, rules, out, msg);
}

bool GetLinePrice(const PriceQuery& q, const MemberDiscountRules& rules, LinePrice& out,
                  std::string& msg) {
  // Resetting first means a refusal leaves a default LinePrice rather than a previous line's
  // figures.
  out = LinePrice();
  msg.clear();
  try {
    const std::string custName = CUtil::Trim(q.custName).empty() ? kDefaultCustomer : q.custName;
    // These defaults stand when the customer has no price-set row: the retail list price, PriceSet
    // 1, and a rate of 1 that DiscountPercent turns into 100.
    int saleType = 1, priceSet = 1;
    double setRate = 1;
    ReadRowIf(
        "Select CompanySaleType,PriceSet,DiscountRate from T_CustomerPriceSet where "
        "CompanyName = ? And CompanyType = 1 order by ID limit 1;",
        {custName}, {&saleType, &priceSet, &setRate});

    std::string source;
    double price = -1;
    bool agreed = false;
    if (priceSet == 2) {
      price = LastPrice(q, custName);
      source = "上次售价";
      agreed = price >= 0;
    } else if (priceSet == 4) {
      price = OfferPrice(q, custName);
      source = "报价";
      agreed = price >= 0;
    } else if (priceSet == 3) {
      price = GroupPrice(q, saleType);
      source = "价格组价";
    }
    // A -1 from any source falls back to the list price, and that price is then discounted.
    if (price < 0) {
      price = ListPrice(q, saleType, source);
      agreed = false;
    }
    out.price = price;
    out.priceSource = source;
    if (!agreed) {
      DiscountSubject s{.prodId = q.prod.prodId,
                        .prodCode = q.prod.prodCode,
                        .itemCode = q.prod.itemCode,
                        .typeName = q.prod.typeName,
                        .brand = q.prod.styleName,
                        .custName = custName,
                        .cardNo = CUtil::Trim(q.cardNo),
                        .priceSetDiscount = DiscountPercent(setRate)};
      std::string typeName;
      ReadRowIf("select CustCode,VipTypeName from T_Customer where CustName=? and CustType=1 "
                "limit 1",
                {custName}, {&s.custCode, &typeName});
      s.vipTypeName = typeName;
      s.typeDiscount = DiscountPercent(ReadDouble(
          "select Discount from T_VipLevelSet where LevelType=1 AND LevelName=? limit 1",
          {typeName}, 100));
      if (!s.cardNo.empty()) {
        double cardRate = 1;
        // Without a card row, cardDiscount stays 100.
        if (ReadRowIf("select CardName,DiscountRate from T_VipCard where CardNo=? limit 1",
                      {s.cardNo}, {&s.cardName, &cardRate}))
          s.cardDiscount = DiscountPercent(cardRate);
      }
      const DiscountChoice c = ChooseDiscount(rules, s);
      out.discountRate = c.rate;
      out.discountSource = c.source;
      // A fixed price is per base unit: 3.00 at coefficient 12 sets 36.00, and the rate stays 100.
      if (c.fixedPrice >= 0) {
        out.price = c.fixedPrice * q.coefficient;
        out.priceSource = "特价";
      }
    }
    // Agreed prices keep the default rate of 100, so their discountPrice equals the price.
    // Otherwise, for example, 30 at 85 gives 25.5.
    out.discountPrice = CUtil::RoundAs(out.price * out.discountRate / 100, 8);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetLinePrice", e);
    msg = "读取货品价格失败！";
  }
  return false;
}

}  // namespace CCustomerBLL

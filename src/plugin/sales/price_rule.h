// The price of a new sale line: the customer price rule shared by the sale bill editor and
// the till. One call, GetLinePrice, gives the unit price in the unit sold and the line's
// starting discount rate.
//
// Price source, by the customer's row of T_CustomerPriceSet (CompanyName, CompanyType 1):
//   PriceSet 1, or no row: the product's list price at the customer's price level,
//       CompanySaleType 1 the retail price (SalePrice), any other value the wholesale price
//       (WholeSalePrice). No row counts as level 1.
//   PriceSet 2: the customer's last discounted price of the product item in the same unit
//       (T_SaleList, latest SaleDate then ID), else in the base unit scaled to the unit.
//   PriceSet 3: the price of the product's price group (T_ProdPriceGroupRel by item, else by
//       product) at the customer's level: 1 SalePrice, 2 WholeSalePrice, 3 Fei1Sale,
//       4 Fei2Sale, 5 Fei3Sale (any other level: WholeSalePrice), per base unit, scaled to
//       the unit sold.
//   PriceSet 4: the customer's last offer price (T_SaleOfferItem) in the unit, else in the
//       base unit scaled.
//   Whenever the chosen source has no price (no row, or 0), the list price decides.
// The list price in a further unit is that unit's own price in T_MultiUnit when set, else
// the base price times the unit's coefficient.
//
// Discount. A price agreed with the customer (last price, offer price) is not discounted
// again: rate 100. Otherwise the first of these that applies gives the rate:
//   0. excluded products get none: a product type listed in the setting "huopinbuZk", or a
//      product matched by a rule of "NODISCOUNTPRICE";
//   1. a rule of "vipCardzhekouInfo" (by member card; only when the bill names a card);
//   2. a rule of "pinpaiInfo" (by brand, the product's style name);
//   3. a rule of "huiyuanZk" (by member type);
//   4. the member's own discount: the card's DiscountRate when the bill names a card, else
//      the Discount of the customer's member type (T_VipLevelSet, LevelType 1);
//   5. the DiscountRate of the customer's T_CustomerPriceSet row.
// Rates never stack: the first that applies decides. A rate read as a fraction (1 or less,
// above 0) is taken as a fraction of 100; a rate of 100 or more, or 0, gives no discount.
//
// Rule lists are shop settings holding JSON arrays of objects with the text members
// "groupName", "prodpp", "keyName1", "keyName2", "keyValue", "custCode", "custName",
// "customerType", "vipcardName", "vipcardno", "ruleType", "ruleValue". A rule applies when
// every condition it names holds ("" or "所有货品" names none):
//   groupName the product type, prodpp the brand, keyValue the product (its ID, product
//   code or item code; keyName1 and keyName2 are its name and variant (规格), for reading
//   only), custCode/custName the customer, customerType the member type, vipcardno the
//   card number, vipcardName the card's name.
// ruleType "1", "" or "折扣": ruleValue is the discount rate; "2", "价格" or "特价": ruleValue
// is a fixed unit price (per base unit) at rate 100; "3" or "会员折扣": the member's own
// discount (step 4). Within one list the first rule that applies wins. Text that is not a
// JSON array is read as no rules.
//
// Reads throw nothing: GetLinePrice catches, logs "CCustomerBLL::GetLinePrice:Error +..."
// and returns false with msg. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "sales/product_lookup.h"

namespace CCustomerBLL {

struct DiscountRule {
  std::string groupName, prodpp, keyName1, keyName2, keyValue;
  std::string custCode, custName, customerType, vipcardName, vipcardno;
  std::string ruleType, ruleValue;
};
// The rules of a setting's text (no rules for text that is not a JSON array).
std::vector<DiscountRule> ParseDiscountRules(const std::string& text);

struct MemberDiscountRules {
  std::vector<DiscountRule> byCard;      // vipCardzhekouInfo
  std::vector<DiscountRule> byBrand;     // pinpaiInfo
  std::vector<DiscountRule> byType;      // huiyuanZk
  std::vector<DiscountRule> noTypes;     // huopinbuZk
  std::vector<DiscountRule> noProducts;  // NODISCOUNTPRICE
};
// The five settings of the shop.
MemberDiscountRules ReadMemberDiscountRules();

// Who buys what, as the rules look at it.
struct DiscountSubject {
  std::string prodId, prodCode, itemCode, typeName, brand;
  std::string custCode, custName, vipTypeName;
  std::string cardNo, cardName;  // "" without a card
  double typeDiscount = 100;     // member type's discount, percent
  double cardDiscount = 100;     // card's discount, percent
  double priceSetDiscount = 100; // T_CustomerPriceSet.DiscountRate, percent
};

struct DiscountChoice {
  double rate = 100;         // percent
  double fixedPrice = -1;    // per base unit; -1: none
  std::string source;        // which step decided ("" none)
};
// Steps 0 to 5 above (pure).
DiscountChoice ChooseDiscount(const MemberDiscountRules& rules, const DiscountSubject& s);
// A stored discount as a percentage: (0, 1] is a fraction; 0, negative or 100 and above: 100.
double DiscountPercent(double stored);

struct PriceQuery {
  std::string custName;  // "" is the default customer
  ProdFacts prod;
  std::string unitId;    // the unit sold ("" the base unit)
  double coefficient = 1;
  std::string cardNo;    // the member card of the bill, "" none
};

struct LinePrice {
  double price = 0;          // unit price in the unit sold, before the line discount
  double discountRate = 100; // percent
  double discountPrice = 0;  // price x rate / 100
  std::string priceSource;   // "零售价", "批发价", "上次售价", "报价", "价格组价", "特价"
  std::string discountSource;
};

bool GetLinePrice(const PriceQuery& q, LinePrice& out, std::string& msg);
// The same with the rules already read (a bill of many lines reads them once).
bool GetLinePrice(const PriceQuery& q, const MemberDiscountRules& rules, LinePrice& out,
                  std::string& msg);

}  // namespace CCustomerBLL

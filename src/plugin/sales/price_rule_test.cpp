/*
 * Tests how a sale line's discount and price are chosen. ChooseDiscount gets table cases built
 * from DiscountSubject and DiscountRule values, with one expected rate, fixed price and source
 * label per case. DiscountPercent and ParseDiscountRules are checked on stored values. The fixture
 * tests seed the SaleEditorFixture database with price sets, past sales, offers, price groups,
 * cards and settings, then read the result through GetLinePrice. Every table loop tags a failure
 * with its case name or key.
 */
#include "sales/price_rule.h"

#include <gtest/gtest.h>

#include "sales/sale_editor_fixture.h"

using namespace CCustomerBLL;

namespace {

// Builds a rule for the group given, "所有货品" by default, leaving every other field at its default.
// Each case then sets only the key field it tests: customerType, prodpp, vipcardName or keyValue.
DiscountRule Rule(std::string type, std::string value, std::string group = "所有货品") {
  DiscountRule r;
  r.groupName = std::move(group);
  r.ruleType = std::move(type);
  r.ruleValue = std::move(value);
  return r;
}

// The table fixes the order of precedence. Excluded products and types come first, then card rules
// (only for a subject with a card), then brand, then type, then the member's own card or type
// discount, and last the customer's price-set discount. Only one discount ever applies.
TEST(PriceRule, DiscountsApplyInTheirOrderAndNeverStack) {
  DiscountSubject member{.prodId = "P1", .prodCode = "6901", .typeName = "饮料", .brand = "牌A",
                         .custCode = "C1", .custName = "张三", .vipTypeName = "金卡",
                         .typeDiscount = 90};
  // The same member with a card of its own at 80, so the card's own discount can be set against
  // the type's 90.
  DiscountSubject withCard = member;
  withCard.cardNo = "V1";
  withCard.cardName = "储值卡";
  withCard.cardDiscount = 80;
  // A subject with nothing set: the expected result is rate 100 with an empty source.
  const DiscountSubject nobody{};
  DiscountSubject plain{.prodId = "P1", .typeName = "饮料", .custName = "李四"};
  // No member type and no card, only a price-set discount of 95.
  plain.priceSetDiscount = 95;

  DiscountRule goldOnly = Rule("1", "85");
  goldOnly.customerType = "金卡";
  DiscountRule silverOnly = Rule("1", "70");
  silverOnly.customerType = "银卡";
  // This value is stored as the fraction 0.75, yet the expected rate is 75, so rule values are
  // read as percentages.
  DiscountRule brandA = Rule("1", "0.75");
  brandA.prodpp = "牌A";
  DiscountRule cardRule = Rule("1", "60");
  cardRule.vipcardName = "储值卡";
  // A rule of type "特价" keyed by product code 6901: its value 1.5 comes back as fixedPrice while
  // the rate stays at 100.
  DiscountRule special = Rule("特价", "1.5");
  special.keyValue = "6901";
  // An empty value with type "会员折扣" defers to the member's own discount. The card holder gets 80,
  // yet the source is still the list the rule sits in ("品牌折扣").
  DiscountRule useOwn = Rule("会员折扣", "");
  // Excludes the product type "饮料" through the group name; noP1 below excludes product P1 through
  // keyValue instead.
  DiscountRule noTea = Rule("", "", "饮料");
  DiscountRule noP1 = Rule("", "");
  noP1.keyValue = "P1";

  // A case row: the expected rate in percent, the expected fixedPrice (-1 meaning none), and the
  // expected source label.
  struct {
    const char* name;
    MemberDiscountRules rules;
    const DiscountSubject* who;
    double rate, price;
    const char* source;
  } cases[] = {
      {"member type's own discount", {}, &member, 90, -1, "会员类别折扣"},
      {"card's own discount wins over the type's", {}, &withCard, 80, -1, "会员卡折扣"},
      {"type rule before the own discount", {.byType = {goldOnly}}, &member, 85, -1, "会员类别折扣"},
      {"a rule of another type does not apply", {.byType = {silverOnly}}, &member, 90, -1,
       "会员类别折扣"},
      {"brand before type", {.byBrand = {brandA}, .byType = {goldOnly}}, &member, 75, -1,
       "品牌折扣"},
      {"card rule first, only with a card", {.byCard = {cardRule}, .byBrand = {brandA}}, &withCard,
       60, -1, "会员卡折扣"},
      {"card rule skipped without a card", {.byCard = {cardRule}, .byBrand = {brandA}}, &member, 75,
       -1, "品牌折扣"},
      {"fixed price of a product", {.byType = {special}}, &member, 100, 1.5, "会员类别折扣"},
      {"rule that points at the member's own", {.byBrand = {useOwn}}, &withCard, 80, -1,
       "品牌折扣"},
      {"excluded product type", {.byType = {goldOnly}, .noTypes = {noTea}}, &member, 100, -1,
       "不打折类别"},
      {"excluded product", {.byCard = {cardRule}, .noProducts = {noP1}}, &withCard, 100, -1,
       "不打折货品"},
      {"customer price-set discount last", {}, &plain, 95, -1, "客户折扣"},
      {"nothing at all", {}, &nobody, 100, -1, ""},
  };
  for (auto& c : cases) {
    const DiscountChoice got = ChooseDiscount(c.rules, *c.who);
    EXPECT_DOUBLE_EQ(c.rate, got.rate) << c.name;
    EXPECT_DOUBLE_EQ(c.price, got.fixedPrice) << c.name;
    EXPECT_EQ(c.source, got.source) << c.name;
  }
}

// Fractions up to 1 are scaled by 100 (0.9 gives 90). Values above 1 up to 100 stand as
// percentages. Zero, negatives and anything above 100 mean no discount (100).
TEST(PriceRule, StoredRatesReadAsPercentages) {
  struct {
    double stored, want;
  } cases[] = {{0.9, 90}, {1, 100}, {90, 90}, {100, 100}, {0, 100}, {-3, 100}, {120, 100}};
  for (auto& c : cases) EXPECT_DOUBLE_EQ(c.want, DiscountPercent(c.stored)) << c.stored;
  // Text that is not JSON gives an empty list rather than an error.
  EXPECT_TRUE(ParseDiscountRules("not json").empty());
  // A numeric ruleValue such as 85 is kept as the text "85".
  const auto rules = ParseDiscountRules(R"([{"groupName":"饮料","ruleValue":85,"ruleType":"1"}])");
  ASSERT_EQ(1u, rules.size());
  EXPECT_EQ("85", rules[0].ruleValue);
}

// Price looks the code up, takes the first hit, and prices it for the customer, unit, coefficient
// and card given; an empty unit means the base unit. PriceSet adds a T_CustomerPriceSet row with
// CompanyType 1.
class PriceRuleTest : public SaleEditorFixture {
 protected:
  LinePrice Price(const std::string& cust, const std::string& code, const std::string& unit = "",
                  double coefficient = 1, const std::string& card = "") {
    ProdLookup found = FindProductsByCode(code);
    EXPECT_FALSE(found.hits.empty());
    LinePrice p;
    std::string msg;
    EXPECT_TRUE(GetLinePrice({cust, found.hits[0], unit, coefficient, card}, p, msg)) << msg;
    return p;
  }
  void PriceSet(const std::string& cust, int saleType, int priceSet, double rate = 1) {
    db_->ExecDML(
        "insert into T_CustomerPriceSet(CompanyName,CompanyType,CompanySaleType,PriceSet,"
        "DiscountRate) values(?,1,?,?,?)",
        {cust, saleType, priceSet, rate});
  }
};

TEST_F(PriceRuleTest, PriceSetChoosesTheSource) {
  // 李四 has no member discount, so the price source shows alone.
  db_->ExecDML(
      "insert into T_SaleList(SaleCode,SaleItemID,SaleShowUnitCode,Coefficient,CompanyName,"
      "SaleDiscountPrice,SaleDate,IsSystem) values('P1','','U1',1,'李四',1.55,'2024-02-01',0),"
      "('P1','','U1',1,'李四',1.65,'2024-01-01',0)");
  db_->ExecDML(
      "insert into T_SaleOfferItem(ProdID,ProdItemID,ProdShowUnitCode,Coefficient,CompanyName,"
      "ProdShowPrice,BillDate) values('P1','','U1',1,'李四',1.7,'2024-02-01')");
  db_->ExecDML(
      "insert into T_ProdPriceGroup(PriceGroupName,SalePrice,WholeSalePrice,Fei1Sale) "
      "values('团购',1.9,1.6,1.4)");
  db_->ExecDML("insert into T_ProdPriceGroupRel(PriceGroupName,ProdID,ProdItemID) values('团购','P1','')");
  struct {
    int saleType, priceSet;
    double price;
    const char* source;
  } cases[] = {
      {0, 0, 2, "零售价"},        // no row: retail
      {1, 1, 2, "零售价"},       {2, 1, 1.8, "批发价"},
      {1, 2, 1.55, "上次售价"},   // latest sale of the customer
      {1, 4, 1.7, "报价"},
      {1, 3, 1.9, "价格组价"},   {2, 3, 1.6, "价格组价"},  {3, 3, 1.4, "价格组价"},
  };
  for (auto& c : cases) {
    // Each case starts with no price set, so exactly one row, or none for 0/0, decides.
    db_->ExecDML("delete from T_CustomerPriceSet");
    if (c.priceSet) PriceSet("李四", c.saleType, c.priceSet);
    const LinePrice p = Price("李四", "6901");
    EXPECT_DOUBLE_EQ(c.price, p.price) << c.saleType << "/" << c.priceSet;
    EXPECT_EQ(c.source, p.priceSource) << c.saleType << "/" << c.priceSet;
    EXPECT_DOUBLE_EQ(100, p.discountRate) << c.saleType << "/" << c.priceSet;
  }
  // A source without a price falls back to the list price.
  db_->ExecDML("delete from T_CustomerPriceSet");
  // A customer with "last sale price" but no sales of the product falls back to the list price.
  PriceSet("王五", 1, 2);
  EXPECT_EQ("零售价", Price("王五", "6901").priceSource);
}

// The member's list price 2 at rate 90 gives a discountPrice of 1.8. A unit with its own price
// keeps it (40 for 24). A unit without one is 2 × 12 = 24. Card rate 0.8 reads as 80 and price-set
// rate 0.95 as 95. The "huopinbuZk" setting then excludes the type "饮料" for both customers.
TEST_F(PriceRuleTest, MemberPriceAndUnits) {
  // 张三 is a 金卡 member (90%): the list price is discounted, an agreed price is not.
  LinePrice p = Price("张三", "6901");
  EXPECT_DOUBLE_EQ(2, p.price);
  EXPECT_DOUBLE_EQ(90, p.discountRate);
  EXPECT_DOUBLE_EQ(1.8, p.discountPrice);
  // The box of 24 has its own price; a unit without one is the base price times the rate.
  EXPECT_DOUBLE_EQ(40, Price("李四", "6901", "U2", 24).price);
  EXPECT_DOUBLE_EQ(24, Price("李四", "6901", "U9", 12).price);
  // The bill's card decides over the member type.
  db_->ExecDML(
      "insert into T_VipCard(CardID,CardNo,CardName,CustName,DiscountRate,Status) "
      "values('K1','V1','储值卡','张三',0.8,1)");
  EXPECT_DOUBLE_EQ(80, Price("张三", "6901", "", 1, "V1").discountRate);
  // The customer's own price-set discount, as a fraction.
  PriceSet("李四", 1, 1, 0.95);
  EXPECT_DOUBLE_EQ(95, Price("李四", "6901").discountRate);
  // Excluded by the shop's setting.
  CVekDataCommon::SetSysSetting(*db_, "huopinbuZk", R"([{"groupName":"饮料"}])");
  EXPECT_DOUBLE_EQ(100, Price("张三", "6901").discountRate);
  EXPECT_DOUBLE_EQ(100, Price("李四", "6901").discountRate);
}

}  // namespace

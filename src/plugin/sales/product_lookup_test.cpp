/*
 * Tests product lookup: text normalisation and scale barcode decoding as pure functions, and on
 * the SaleEditorFixture database the order of lookup steps, inactive products, the sold state of
 * serials, single-item facts and units. Hits are compared as ordered "prod/item" lists.
 */
#include "sales/product_lookup.h"

#include <gtest/gtest.h>

#include "sales/sale_editor_fixture.h"

using namespace CCustomerBLL;

namespace {

TEST(ProductLookup, ScannedTextIsNormalised) {
  struct {
    const char* typed;
    const char* want;
  } cases[] = {
      {"６９０１", "6901"},           // full-width digits
      {" 69 01 ", "6901"},            // spaces anywhere
      {"６９\u3000０１\t", "6901"},   // ideographic space and a tab
      {"ＡＢｃ-1", "ABc-1"},          // full-width letters keep their case
      {"苹果", "苹果"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(c.want, NormalizeScanCode(c.typed)) << c.typed;
}

// A layout marks code places with C and weight places with W, and the weight has three decimals.
// With the default layout, "2000070012345" gives code "00007" from places 1 to 5 and weight
// "01234" from places 7 to 11, that is 1.234.
TEST(ProductLookup, ScaleBarcodeByLayout) {
  struct {
    const char* layout;
    const char* code;
    bool ok;
    const char* prod;
    double qty;
  } cases[] = {
      {"", "2000070012345", true, "00007", 1.234},          // default 0CCCCC0WWWWWE
      {"0CCCCC0WWWWWE", "2000070005009", true, "00007", 0.5},
      {"00CCCCCCWWWWE", "2100012301505", true, "000123", 0.15},
      {"0000000000000", "2123450012345", true, "12345", 1.234},  // no marks: fixed places
      {"", "200007001234", false, "", 0},                   // 12 characters
      {"", "20000700A2345", false, "", 0},                  // weight not digits
  };
  for (auto& c : cases) {
    std::string prod;
    double qty = 0;
    // The layout is passed explicitly here, and an empty layout means the default.
    EXPECT_EQ(c.ok, CUtil::DecodeScaleBarcode(c.code, c.layout, prod, qty)) << c.code;
    if (!c.ok) continue;
    EXPECT_EQ(c.prod, prod) << c.code;
    EXPECT_DOUBLE_EQ(c.qty, qty) << c.code;
  }
}

class ProductLookupTest : public SaleEditorFixture {};

// A serial recorded only by a purchase is found by number without being sold. The cases cover
// every lookup step: full-width and spaced input, item and product codes, case-insensitive and ERP
// codes, a weighed item, a serial number and a remark match.
TEST_F(ProductLookupTest, CodesFindTheirItemsInOrder) {
  db_->ExecDML(
      "insert into T_ProdIMEI(ProdID,ProdItemID,IMEINO,BillType) values('P4','','SN001','采购')");
  struct {
    const char* typed;
    std::vector<std::string> items;  // "prod/item" of the hits
    bool scale;
    double qty;
    const char* serial;
  } cases[] = {
      {"6901", {"P1/"}, false, 0, ""},
      {"６９０１", {"P1/"}, false, 0, ""},          // full width
      {" 6901\u3000", {"P1/"}, false, 0, ""},
      {"69021", {"P2/P2-A"}, false, 0, ""},         // item code
      {"6902", {"P2/P2-A", "P2/P2-B"}, false, 0, ""},  // product code: every item
      {"phone", {"P4/"}, false, 0, ""},             // without regard to case
      {"erp-01", {"P1/"}, false, 0, ""},            // ERP code
      {"2000070012345", {"P3/"}, true, 1.234, ""},  // weighed item
      {"6901234567890", {}, false, 0, ""},          // 13 digits, no such scale product
      {"SN001", {"P4/"}, false, 0, "SN001"},        // serial number
      {"饮用", {"P1/"}, false, 0, ""},              // remark widening
      {"NOPE", {}, false, 0, ""},
  };
  for (auto& c : cases) {
    const ProdLookup r = FindProductsByCode(c.typed);
    std::vector<std::string> got;
    for (const ProdFacts& f : r.hits) got.push_back(f.prodId + "/" + f.prodItemId);
    EXPECT_EQ(c.items, got) << c.typed;
    EXPECT_EQ(c.scale, r.scale) << c.typed;
    EXPECT_DOUBLE_EQ(c.qty, r.scaleQuantity) << c.typed;
    EXPECT_EQ(c.serial, r.serial) << c.typed;
  }
}

// Setting P1's Status to 0 hides it from lookup.
TEST_F(ProductLookupTest, InactiveProductsAndSoldSerials) {
  db_->ExecDML("update T_Prod set Status=0 where ProdID='P1'");
  EXPECT_TRUE(FindProductsByCode("6901").hits.empty());
  db_->ExecDML(
      "insert into T_ProdIMEI(ProdID,IMEINO,BillType,BillCode) values('P4','SN9','销售单','XSD1')");
  EXPECT_TRUE(SerialSold("SN9"));
  // The bill passed in is left out, so its own sale does not count.
  EXPECT_FALSE(SerialSold("SN9", "XSD1"));  // its own bill
  db_->ExecDML(
      "insert into T_ProdIMEI(ProdID,IMEINO,BillType,BillCode) values('P4','SN9','销售退货','XSD2')");
  EXPECT_FALSE(SerialSold("SN9"));  // returned since
  ProdFacts f;
  ASSERT_TRUE(GetProdFacts("P2", "P2-B", f));
  EXPECT_EQ("T恤 蓝", f.DisplayName());
  EXPECT_EQ("饮料", f.typeName);
  EXPECT_EQ("69022", f.itemCode);
  // An item id the product does not have reads as not found.
  EXPECT_FALSE(GetProdFacts("P2", "P2-X", f));
  ASSERT_TRUE(GetProdFacts("P1", "", f));
  // P1 has the base unit "个" and one further unit "箱" of 24.
  const std::vector<ProdUnit> units = GetProdUnits(f);
  ASSERT_EQ(2u, units.size());
  EXPECT_EQ("个", units[0].unitName);
  EXPECT_EQ("箱", units[1].unitName);
  EXPECT_DOUBLE_EQ(24, units[1].coefficient);
}

}  // namespace

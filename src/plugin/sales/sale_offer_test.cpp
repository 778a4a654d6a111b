/*
 * Tests offer bills against the shared order fixture: saving and re-saving, refused saves, price
 * lookup, turning a quotation into a sale draft, the list queries and export, deletion, and fault
 * sweeps over the writing calls. Offer builds an unsaved offer with one fixture line per code and
 * quantity. SaveOffer records a failed save as a test failure but still returns the result. The
 * bill codes and dates the tests expect come from the fixture's data.
 */
#include "sales/sale_offer_actions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "sales/order_list.h"
#include "sales/order_test_fixture.h"
#include "sales/sale_offer_list.h"
#include "testing/fault_sweep.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

class OfferTest : public OrderFixture {
 protected:
  // Each pair is a product code and a quantity, and each becomes a line priced by the fixture's
  // Line.
  SaleOffer Offer(int mode, const std::string& who,
                  const std::vector<std::pair<std::string, double>>& lines) {
    SaleOffer o = NewSaleOffer(mode);
    o.bill.custName = who;
    for (const auto& [code, qty] : lines) o.bill.lines.push_back(Line(o.bill, code, qty));
    return o;
  }
  OfferSaveResult SaveOffer(const SaleOffer& o) {
    OfferSaveResult r;
    EXPECT_TRUE(SaveSaleOffer(o, r)) << r.msg;
    return r;
  }
};

// Each mode numbers its bills with its own code prefix and stores its own bill type. A name not
// yet known as a customer is added as a new record.
TEST_F(OfferTest, EachModeDrawsItsOwnCodeAndCounterpart) {
  const OfferSaveResult q = SaveOffer(Offer(kOfferQuotation, "张三", {{"6901", 2}}));
  const OfferSaveResult i = SaveOffer(Offer(kOfferInquiry, "华东供应商", {{"6901", 100}}));
  EXPECT_EQ("BJD20240305001", q.billCode);
  EXPECT_EQ("XJD20240305001", i.billCode);  // bill type 19, never 18
  EXPECT_EQ("报价单保存成功！", q.msg);
  EXPECT_EQ("询价单保存成功！", i.msg);
  EXPECT_EQ("1|张三|C1", Row("select BillType,CompanyName,CompanyCode from T_SaleOfferMain where "
                           "SaleID=?",
                           {q.saleId}));
  // The unknown supplier is added as a supplier in the base currency.
  EXPECT_EQ("2|人民币", Row("select CustType,CurName from T_Customer where CustName='华东供应商'"));
  // The saved inquiry carries the fixture's ClientNo and an IsClient of 0.
  EXPECT_EQ("M01|0", Row("select ClientNo,IsClient from T_SaleOfferMain where SaleID=?", {i.saleId}));
  // The change files.
  EXPECT_EQ(2u, FilesLike("SALEOFFER").size());
}

// Re-saving keeps the SaleID and bill code, replaces the item rows so only the edited line
// remains, and keeps ClientBillCode from the stored row.
TEST_F(OfferTest, ResavingKeepsTheCodeAndReplacesEveryLine) {
  const OfferSaveResult first = SaveOffer(Offer(kOfferQuotation, "张三", {{"6901", 2}, {"00007", 1}}));
  db_->ExecDML("update T_SaleOfferMain set ClientBillCode='LBJD-9'");
  SaleOffer o;
  std::string msg;
  ASSERT_TRUE(LoadSaleOffer(first.saleId, o, msg)) << msg;
  ASSERT_EQ(2u, o.bill.lines.size());
  EXPECT_EQ("1.80", CUtil::GetFormatString(o.bill.lines[0].line.saleShowPrice, 2));  // as quoted
  o.bill.lines.erase(o.bill.lines.begin());
  o.bill.lines[0].line.saleShowCount = 3;
  RecalcLine(o.bill.lines[0]);
  const OfferSaveResult again = SaveOffer(o);
  EXPECT_EQ(first.billCode, again.billCode);
  EXPECT_EQ(first.saleId, again.saleId);
  EXPECT_EQ("苹果:3.0", Str("select group_concat(ProdName||':'||ProdShowCount) from T_SaleOfferItem"));
  // 21.6 is the new amount for 3 units of the remaining line.
  EXPECT_EQ("LBJD-9|21.6", Row("select ClientBillCode,BillAmount from T_SaleOfferMain"));
  EXPECT_EQ(1, Int("select count(1) from T_SaleOfferMain"));
}

// Each refusal returns false with its own message and writes no bill. An empty lines list also
// points the result at kLines.
TEST_F(OfferTest, RefusalsOfTheSave) {
  OfferSaveResult r;
  EXPECT_FALSE(SaveSaleOffer(Offer(kOfferInquiry, "", {{"6901", 1}}), r));
  EXPECT_EQ("请输入供应商名称！", r.msg);
  EXPECT_FALSE(SaveSaleOffer(Offer(kOfferQuotation, "张三", {}), r));
  EXPECT_EQ("报价单没有货品明细，不能保存！", r.msg);
  EXPECT_EQ(OfferSaveResult::kLines, r.field);
  EXPECT_EQ(0, Int("select count(1) from T_SaleOfferMain"));
}

// With no earlier quotation there is no quoted price, so the unit's sale price applies. After the
// multi-unit prices are zeroed, the box price becomes 48, which is 2 times the coefficient of 24.
TEST_F(OfferTest, UnquotedProductsArePricedAtTheirUnitsSalePrice) {
  double price = 0;
  EXPECT_FALSE(LatestOfferPrice("C1", "P1", "", "U1", price));
  EXPECT_DOUBLE_EQ(2, UnitSalePrice("P1", "", "U1", 1));
  EXPECT_DOUBLE_EQ(40, UnitSalePrice("P1", "", "U2", 24));  // the box's own price
  EXPECT_DOUBLE_EQ(50, UnitSalePrice("P2", "P2-A", "U1", 1));
  db_->ExecDML("update T_MultiUnit set SalePrice=0");
  EXPECT_DOUBLE_EQ(48, UnitSalePrice("P1", "", "U2", 24));
  SaveOffer(Offer(kOfferQuotation, "张三", {{"6901", 2}}));
  SaleOffer later = Offer(kOfferQuotation, "张三", {{"6901", 2}});
  later.bill.lines[0].line.saleShowPrice = 1.7;
  later.bill.lines[0].line.saleDiscountRate = 1;
  RecalcLine(later.bill.lines[0]);
  SaveOffer(later);
  ASSERT_TRUE(LatestOfferPrice("C1", "P1", "", "U1", price));
  // The most recent quotation for customer C1 sets the price. Customer C2 has none, so the cache
  // falls back to the unit price of 2.
  EXPECT_DOUBLE_EQ(1.7, price);  // the latest quotation
  OfferPriceCache cache;
  EXPECT_DOUBLE_EQ(1.7, cache.Price("C1", "P1", "", "U1", 1));
  EXPECT_DOUBLE_EQ(2, cache.Price("C2", "P1", "", "U1", 1));
}

// The draft keeps the quoted price with a discount rate of 1 and can itself be saved as a sale
// bill. An inquiry is refused with kNoPurchaseSide.
TEST_F(OfferTest, AQuotationTurnsIntoASaleBillAnInquiryDoesNot) {
  const OfferSaveResult q = SaveOffer(Offer(kOfferQuotation, "张三", {{"6901", 2}, {"6902", 1}}));
  SaleDraft d = NewSaleDraft();
  std::string msg;
  ASSERT_TRUE(OfferToSaleDraft(q.saleId, d, msg)) << msg;
  EXPECT_EQ("张三", d.custName);
  ASSERT_EQ(2u, d.lines.size());
  EXPECT_DOUBLE_EQ(1.8, d.lines[0].line.saleShowPrice);  // the quoted price, not discounted again
  EXPECT_DOUBLE_EQ(1, d.lines[0].line.saleDiscountRate);
  EXPECT_EQ("6901", d.lines[0].prodCode);
  EXPECT_EQ("69021", d.lines[1].prodCode);
  EXPECT_FALSE(Save(d).billCode.empty());

  const OfferSaveResult i = SaveOffer(Offer(kOfferInquiry, "华东供应商", {{"6901", 1}}));
  EXPECT_FALSE(OfferToSaleDraft(i.saleId, d, msg));
  EXPECT_EQ(kNoPurchaseSide, msg);
}

TEST_F(OfferTest, ListsByModeWithoutDisabledCustomers) {
  SaleOffer a = Offer(kOfferQuotation, "张三", {{"6901", 2}});
  a.bill.remark = "春季";
  SaveOffer(a);
  SaveOffer(Offer(kOfferQuotation, "李四", {{"6902", 1}}));
  SaveOffer(Offer(kOfferInquiry, "华东供应商", {{"6901", 1}}));
  // Disabling this customer removes its bill from the quotation list.
  db_->ExecDML("update T_Customer set IsDisable=1 where CustName='李四'");
  OfferListFilter f;
  f.fromDate = f.toDate = "2024-03-05";
  std::vector<OfferListRow> rows;
  std::string msg;
  ASSERT_TRUE(QueryOfferList(f, 0, 50, rows, msg)) << msg;
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("张三", rows[0].custName);
  f.mode = kOfferInquiry;
  ASSERT_TRUE(QueryOfferList(f, 0, 50, rows, msg));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("XJD20240305001", rows[0].billCode);
  // Lines, found by the product's code.
  f.mode = kOfferQuotation;
  f.lines = true;
  // In lines mode the text matches product code 6901, so only that line comes back, with its count
  // of 2.
  f.text = "6901";
  ASSERT_TRUE(QueryOfferList(f, 0, 50, rows, msg));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("矿泉水", rows[0].prodName);
  EXPECT_DOUBLE_EQ(2, rows[0].count);
  f.lines = false;
  f.text = "春季";
  int64_t count = 0;
  double amount = 0;
  ASSERT_TRUE(QueryOfferListTotals(f, count, amount, msg));
  EXPECT_EQ(1, count);
  // Only the bill with the remark 春季 matches; its amount is 2 × 1.8.
  EXPECT_DOUBLE_EQ(3.6, amount);
  const std::string path = home_ + "/offers.xlsx";
  std::atomic<bool> cancel{false};
  // The export gets the database path rather than the open connection, and an empty progress
  // callback.
  ASSERT_TRUE(ExportOfferListXlsx(db_->m_strDBPath, f, path, {}, cancel, msg)) << msg;
  EXPECT_TRUE(std::filesystem::exists(path));
}

// A missing id does not stop the other deletions. The refusal text starts with the id, and the
// deleted bill's lines are gone.
TEST_F(OfferTest, DeleteOwesTheDeletion) {
  const OfferSaveResult q = SaveOffer(Offer(kOfferQuotation, "张三", {{"6901", 2}}));
  const OfferDeleteOutcome out = DeleteSaleOffers({q.saleId, 999});
  EXPECT_EQ(1, out.done);
  ASSERT_EQ(1u, out.refused.size());
  EXPECT_EQ("999：单据不存在！", out.refused[0]);
  EXPECT_EQ(0, Int("select count(1) from T_SaleOfferItem"));
}

// Runs each writer under SweepFaults with the fixture's Reset between runs. The first sweep covers
// a new inquiry, the second a re-save with an added line, and the third a deletion, where
// everyFaultFails is set.
TEST_F(OfferTest, FaultSweepOfTheWriters) {
  auto reset = [] { Reset(); };
  const SaleOffer fresh = Offer(kOfferInquiry, "新供应商", {{"6901", 3}});
  SweepFaults(*db_, {.action =
                         [&] {
                           OfferSaveResult r;
                           return SaveSaleOffer(fresh, r);
                         },
                     .reset = reset});
  const int64_t id = Int("select SaleID from T_SaleOfferMain");
  SaleOffer changed;
  std::string msg;
  ASSERT_TRUE(LoadSaleOffer(id, changed, msg));
  changed.bill.lines.push_back(Line(changed.bill, "00007", 2));
  SweepFaults(*db_, {.action =
                         [&] {
                           OfferSaveResult r;
                           return SaveSaleOffer(changed, r);
                         },
                     .reset = reset});
  SweepFaults(*db_, {.action = [&] { return DeleteSaleOffers({id}).done == 1; },
                     .reset = reset,
                     .everyFaultFails = true});
}

}  // namespace

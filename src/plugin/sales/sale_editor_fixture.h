// SaleEditorFixture: what the sale editor's logic and window tests share. A shop with the
// administrator as operator (machine M01, change files on), units, products (a plain one,
// one with two items, a weighed one, a serial-numbered one and a service), customers with a
// member type, a second account, and drafts built the way the editor builds them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/settings.h"
#include "data/stock_ledger.h"
#include "sales/price_rule.h"
#include "sales/product_lookup.h"
#include "sales/sale_draft.h"
#include "sales/sale_editor_actions.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"

// A product row to insert. sale, whole and in go in as the sale, wholesale and purchase prices,
// and in is also stored as the cost price. stock is the opening quantity. A non-empty items list
// makes a product with item rows, and each item gets the full stock.
struct TestProduct {
  std::string id, code, name;
  double sale = 0, whole = 0, in = 0, stock = 0;
  std::vector<std::pair<std::string, std::string>> items;  // item id, item code
  // These are stored as TypeFlag and IsIMEI. P4 is the only product here with isImei set.
  int64_t typeFlag = 0;
  int isImei = 0;
  // The default is U1, the first unit inserted. Only P3 uses another unit, U3.
  std::string erp, remark, unit = "U1";
};

class SaleEditorFixture : public VekTestHome {
 protected:
  // The base setup runs first because db_, used by every insert below, belongs to VekTestHome.
  void SetUp() override {
    VekTestHome::SetUp();
    SetRuntime("_CURUSERNAME", "admin");
    SetRuntime("_CURUSERID", "1");
    SetRuntime("MACHNO", "M01");
    SetRuntime("ISMYSQLSERVER", "1");
    SetRuntime("_ISCLIENT", "0");
    // CheckSaleLine reads a memory value of this name and skips its stock test when it is "1".
    // Draft lines can then ask for more than the stock given below.
    SetRuntime("_NegativeStock", "1");
    db_->ExecDML("insert into T_Unit(UnitID,UnitName) values('U1','个'),('U2','箱'),('U3','公斤')");
    db_->ExecDML(
        "insert into T_ProdType(ProdTypeID,ProdTypeName) values('T1','饮料'),('T2','服务')");
    // P1 also carries an ERP code and a comma-separated remark, and below it gets the second unit
    // U2.
    AddProduct({.id = "P1", .code = "6901", .name = "矿泉水", .sale = 2, .whole = 1.8, .in = 1.2,
                .stock = 100, .erp = "ERP-01", .remark = "水,饮用"});
    AddProduct({.id = "P2", .code = "6902", .name = "T恤", .sale = 50, .whole = 40, .in = 20,
                .stock = 10, .items = {{"P2-A", "69021"}, {"P2-B", "69022"}}});
    // The code has leading zeros, and the product is sold in U3.
    AddProduct({.id = "P3", .code = "00007", .name = "苹果", .sale = 8, .whole = 7, .in = 4,
                .stock = 50, .unit = "U3"});
    AddProduct({.id = "P4", .code = "PHONE", .name = "手机", .sale = 1000, .whole = 900,
                .in = 800, .stock = 5, .isImei = 1});
    // Only P1 and P2 get type T1; no product is given T2 here.
    db_->ExecDML("update T_Prod set TypeID='T1' where ProdID in ('P1','P2')");
    // One U2 box of P1 holds 24 base units and sells for 40. The same 24 units bought singly at 2
    // come to 48.
    db_->ExecDML(
        "insert into T_MultiUnit(ProdID,UnitID,ExRate,SalePrice,WholeSalePrice) "
        "values('P1','U2',24,40,36)");
    // C1's VipTypeName names this level. C2's type has no row in T_VipLevelSet, so only C1 matches
    // a member level.
    db_->ExecDML(
        "insert into T_VipLevelSet(LevelName,Discount,LevelType) values('金卡',90,1)");
    AddCustomer("C1", "张三", "金卡", 100);
    AddCustomer("C2", "李四", "普通客户", 0);
    // A second account, id 2, with Status 0.
    db_->ExecDML("insert into T_Account(AccID,AccName,Status) values(2,'银行',0)");
  }

  // With no items, the product row carries the stock and Stock records it once. With items, the
  // product row starts at 0. Each item then gets its own row holding the full stock and its own
  // Stock call. The search code comes from GetFirstLetter of the name.
  void AddProduct(const TestProduct& p) {
    db_->ExecDML(
        "insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SalePrice,WholeSalePrice,"
        "InPrice,CostPrice,CurStock,Status,TypeFlag,IsIMEI,ERPCode,Remark) "
        "values(?,?,?,?,?,?,?,?,?,?,1,?,?,?,?)",
        {p.id, p.code, p.name, CUtil::GetFirstLetter(p.name), p.unit, p.sale, p.whole, p.in, p.in,
         p.items.empty() ? p.stock : 0.0, p.typeFlag, p.isImei, p.erp, p.remark});
    if (p.items.empty()) {
      Stock(p.id, "", p.stock, p.in);
      return;
    }
    for (const auto& [item, code] : p.items) {
      // The SKU value depends only on the last character of the item id: "A" gets the first value
      // and anything else the second.
      db_->ExecDML(
          "insert into T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUVal,SalePrice,"
          "WholeSalePrice,InPrice,CostPrice,CurStock,Status) values(?,?,?,?,?,?,?,?,?,?,1)",
          {p.id, item, code, p.name, item.substr(item.size() - 1) == "A" ? "红" : "蓝", p.sale,
           p.whole, p.in, p.in, p.stock});
      Stock(p.id, item, p.stock, p.in);
    }
  }
  // A zero count records nothing. The ASSERT fails the test and returns from Stock when ChangStock
  // reports failure. Each item of one product shares the bill code "JHD-" plus the product id.
  void Stock(const std::string& prod, const std::string& item, double count, double price) {
    if (count == 0) return;
    ASSERT_TRUE(CVekDataCommon::ChangStock(*db_, {.prodID = prod,
                                                  .prodItemID = item,
                                                  .changeType = "采购进货",
                                                  .billCode = "JHD-" + prod,
                                                  .changeDate = "2024-01-01",
                                                  .count = count,
                                                  .price = price,
                                                  .pcPrice = price}));
    // For items, the product row was inserted with CurStock 0. This update adds each item's count
    // to it, so P2 gains 10 + 10 = 20 there, on top of whatever ChangStock records.
    if (!item.empty()) db_->ExecDML("update T_Prod set CurStock=CurStock+? where ProdID=?", {count, prod});
  }
  // CustType 1 is the type that CustCodeOf, CustomerPrepaid and CustomerOwed filter on. prepaid
  // goes into BalanceAmount, so C1 reads a prepaid of 100 plus any InitBalAmount.
  void AddCustomer(const std::string& code, const std::string& name, const std::string& type,
                   double prepaid) {
    db_->ExecDML(
        "insert into T_Customer(CustType,CustCode,CustName,SearchCode,VipTypeName,BalanceAmount) "
        "values(1,?,?,?,?,?)",
        {code, name, CUtil::GetFirstLetter(name), type, prepaid});
  }

  // A line of the product found by code, priced by the customer rule.
  CCustomerBLL::SaleDraftLine Line(const CCustomerBLL::SaleDraft& d, const std::string& code,
                                   double qty, int hit = 0) {
    // hit picks among several lookup hits. When there are too few hits, the EXPECT has already
    // failed and an empty line is returned.
    CCustomerBLL::ProdLookup found = CCustomerBLL::FindProductsByCode(code);
    EXPECT_GT(found.hits.size(), static_cast<size_t>(hit)) << code;
    CCustomerBLL::SaleDraftLine l;
    std::string msg;
    if (found.hits.size() <= static_cast<size_t>(hit)) return l;
    // The empty unit makes MakeSaleLine use the product's own unit with coefficient 1. The
    // discount rules are read again on every call.
    EXPECT_TRUE(CCustomerBLL::MakeSaleLine({found.hits[hit], {}, qty, d.custName, d.cardNo, d.billDate},
                                           CCustomerBLL::ReadMemberDiscountRules(), l, msg))
        << msg;
    return l;
  }
  // A new bill of the customer with lines (code, quantity).
  CCustomerBLL::SaleDraft Draft(const std::string& cust,
                                const std::vector<std::pair<std::string, double>>& lines) {
    // The customer is set before the lines are made because Line passes d.custName to the price
    // rule. Lines keep the given order.
    CCustomerBLL::SaleDraft d = CCustomerBLL::NewSaleDraft();
    d.custName = cust;
    for (const auto& [code, qty] : lines) d.lines.push_back(Line(d, code, qty));
    return d;
  }
  static CCustomerBLL::RightTest AllRights() {
    return [](const std::string&) { return true; };
  }
  // The returned test fails only for the one right code passed in.
  static CCustomerBLL::RightTest AllBut(const std::string& denied) {
    return [denied](const std::string& code) { return code != denied; };
  }
  // Saves with every question answered yes.
  CCustomerBLL::SaleSaveResult Save(const CCustomerBLL::SaleDraft& d,
                                    const CCustomerBLL::RightTest& rights = AllRights()) {
    // Every question is answered yes except zeroAmount, which is 0. On failure the EXPECT reports
    // the message, and the result is still returned.
    CCustomerBLL::SaveAnswers yes;
    yes.newBill = yes.zeroRate = yes.overReceived = yes.farDate = 1;
    yes.zeroAmount = 0;
    CCustomerBLL::SaleSaveResult r;
    EXPECT_TRUE(CCustomerBLL::SaveSaleDraft(d, yes, rights, r)) << r.message;
    return r;
  }

  // Scalar reads for assertions against the test database.
  std::string Str(const std::string& sql, const DbParams& p = {}) { return db_->ExecForScalarStr(sql, p); }
  int Int(const std::string& sql, const DbParams& p = {}) { return db_->ExecForScalarInt(sql, p); }
  double Num(const std::string& sql, const DbParams& p = {}) {
    return db_->ExecForScalarDouble(sql, p);
  }
};

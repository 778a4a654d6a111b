// SaleBillFixture: what the sale bill tests share. A shop with the operator set, products
// added and received in batches, bill lines built in one call, and the database read back
// as text for comparing what a save or delete left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "data/settings.h"
#include "data/stock_ledger.h"
#include "sales/sale_bill.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"

namespace sale_test {

constexpr const char* kCust = "张三";

// A line of count × price of the product item, dated with the test bills.
inline CCustomerBLL::SaleBillLine Line(const std::string& prod, const std::string& item,
                                       double count, double price, double deduct = 0) {
  CCustomerBLL::SaleBillLine l;
  l.saleCode = prod;
  l.saleItemId = item;
  l.saleContent = "货品" + prod;
  l.saleCount = l.saleShowCount = count;
  l.salePrice = l.saleShowPrice = l.saleDiscountPrice = price;
  l.saleAmount = count * price;
  l.deductCount = deduct;
  l.saleDate = "2024-03-05";
  return l;
}

}  // namespace sale_test

class SaleBillFixture : public VekTestHome {
 protected:
  // The operator admin with the given user id, machine M01, batches drawn first in, first
  // out.
  void SetUpShop(const std::string& userId) {
    SetRuntime("_CURUSERNAME", "admin");
    SetRuntime("_CURUSERID", userId);
    SetRuntime("MACHNO", "M01");
    CVekDataCommon::SetSysSetting(*db_, "USEPICI", "1");
  }

  // The product (once) and its item, at the given cost, of the given product type.
  void AddProduct(const std::string& prod, const std::string& item, double cost,
                  const std::string& typeId = "") {
    if (db_->ExecForScalarInt("select count(1) from T_Prod where ProdID=?", {prod}) == 0)
      db_->ExecDML(
          "insert into T_Prod(ProdID,ProdCode,ProdName,TypeID,CostPrice,InPrice) "
          "values(?,?,?,?,?,?)",
          {prod, prod, "货品" + prod, typeId, cost, cost});
    if (!item.empty())
      db_->ExecDML(
          "insert into T_ProdItem(ProdID,ProdItemID,ProdItemCode,CostPrice,InPrice) "
          "values(?,?,?,?,?)",
          {prod, item, item, cost, cost});
  }

  // A purchase of count at price on the date: the current stock, then the ledger's batch.
  void Receive(const std::string& prod, const std::string& item, double count, double price,
               const std::string& date) {
    db_->ExecDML("update T_Prod set CurStock=CurStock+? where ProdID=?", {count, prod});
    if (!item.empty())
      db_->ExecDML("update T_ProdItem set CurStock=CurStock+? where ProdItemID=?", {count, item});
    ASSERT_TRUE(CVekDataCommon::ChangStock(*db_, {.prodID = prod,
                                                  .prodItemID = item,
                                                  .changeType = "采购进货",
                                                  .billCode = "JHD" + date,
                                                  .changeDate = date,
                                                  .count = count,
                                                  .price = price,
                                                  .pcPrice = price}));
  }

  std::string CustCode(const std::string& name = sale_test::kCust) {
    return db_->ExecForScalarStr("select CustCode from T_Customer where CustName=?", {name});
  }

  // Rows of a query as text, one line per row; numbers compare at the ledger's precision.
  std::string Rows(const std::string& sql, const DbParams& params = {}) {
    std::string out;
    CDbQuery q = db_->ExecQuery(sql, params);
    for (; !q.eof(); q.nextRow()) {
      for (int c = 0; c < q.numFields(); ++c) {
        const std::string v = q.getStringField(c);
        const double d = CUtil::ToDouble(v);
        out += (d != 0 || v == "0" ? CUtil::GetFormatString(d, 6) : v) + "|";
      }
      out += "\n";
    }
    return out;
  }

  // Products and items whose current stock is not the sum of their ledger rows.
  int StockDrift() {
    return db_->ExecForScalarInt(
               "select count(1) from T_ProdItem i where abs(CurStock-(select ifnull(sum(Count),0) "
               "from T_ProdStock s where s.ProdID=i.ProdID AND s.ProdItemID=i.ProdItemID))>1e-6") +
           db_->ExecForScalarInt(
               "select count(1) from T_Prod p where abs(CurStock-(select ifnull(sum(Count),0) "
               "from T_ProdStock s where s.ProdID=p.ProdID))>1e-6");
  }
};

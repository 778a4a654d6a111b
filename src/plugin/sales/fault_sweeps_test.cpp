// Every writer of the sale bill pipeline that the sweeps of sale_bill_test.cpp do not reach,
// failed at each of its statements in turn (testing/fault_sweep.h): a failed run leaves the
// database and the change folders as they were, a run that succeeds anyway leaves what the
// clean run left.
//
// Writers swept here:
//   SaveSaleBill     with an extension document carrying a fee (new, and again with another
//                    fee), with line extensions, delivering sale order lines (new, and again
//                    delivering less);
//   DeleteSaleBill   of a bill delivering sale order lines;
//   RecomputeSaleOrderDelivery  of an order whose delivered figures are stale;
//   AuditSaleBill    audit and its undoing;
//   SettleConsignment;
//   SaveSaleRecBillByAccount  (receipts by account on a sale bill).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "receivables/receive.h"
#include "sales/order_actions.h"
#include "sales/sale_bill.h"
#include "sales/sale_bill_fixture.h"
#include "sales/sale_order_delivery.h"
#include "testing/fault_sweep.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;

namespace {

Json::Value Field(const char* key, const char* dataType, const char* value, const char* caption,
                  const char* isFee = "0", const char* account = "") {
  Json::Value e(Json::objectValue);
  e["FieldKey"] = key;
  e["DataType"] = dataType;
  e["Value"] = value;
  e["Caption"] = caption;
  e["IsFee"] = isFee;
  e["AccoutName"] = account;
  return e;
}

// An extension document with a text and a fee paid into 银行.
Json::Value Extension(const char* fee) {
  Json::Value doc(Json::objectValue);
  for (const char* g : {"Text", "Date", "Fee", "User"}) doc[g] = Json::Value(Json::arrayValue);
  doc["Text"].append(Field("Text1", "文本", "送货上门", "备注一"));
  doc["Fee"].append(Field("Num1", "小数", fee, "运费", "1", "银行"));
  return doc;
}

// One writer of the table: its name and the call, run inside the sweep's transaction.
struct Writer {
  const char* name;
  std::function<bool(std::string&)> action;
};

class SaleFaultSweeps : public SaleBillFixture {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    SetUpShop("1");
    AddProduct("P1", "", 8);
    AddProduct("P2", "P2-A", 5);
    Receive("P1", "", 100, 4, "2024-01-01");
    Receive("P2", "P2-A", 100, 3, "2024-01-01");
    db_->ExecDML("insert into T_Account(AccID,AccName,IsDefault,Status) values(2,'银行',0,0)");
    db_->ExecDML("insert into T_Customer(CustCode,CustName,CustType) values('C1',?,1)",
                 {std::string(sale_test::kCust)});
    Fixed();
  }

  static void Fixed() { VekClock::SetFixed("2024-03-05 10:15:00"); }

  SaleBillSaveInput Bill(std::vector<SaleBillLine> lines, double get, int64_t saleId = 0,
                         const std::string& code = "") {
    SaleBillSaveInput in;
    in.saleId = saleId;
    in.header.billCode = code;
    in.header.billDate = "2024-03-05";
    in.header.companyName = sale_test::kCust;
    double amount = 0;
    for (const SaleBillLine& l : lines) amount += l.saleAmount;
    in.header.billAmount = in.header.discountAmount = amount;
    in.header.getAmount = get;
    in.lines = std::move(lines);
    return in;
  }

  // Saves in a transaction of the test's own; the bill's id.
  int64_t Save(const SaleBillSaveInput& in, std::string* code = nullptr) {
    int64_t id = 0;
    std::string c, msg;
    DbTransaction tx(*db_);
    EXPECT_TRUE(SaveSaleBill(in, id, c, msg)) << msg;
    tx.Commit();
    if (code) *code = c;
    return id;
  }

  // An order of 张三 for 10 of P1 and 4 of P2-A; its id.
  int64_t Order() {
    SaleOrder o = NewSaleOrder();
    o.bill.billDate = "2024-03-05";
    o.bill.custName = sale_test::kCust;
    for (auto [prod, item, qty] : {std::tuple{"P1", "", 10}, std::tuple{"P2", "P2-A", 4}}) {
      SaleDraftLine l;
      l.line = sale_test::Line(prod, item, qty, 10);
      l.prodCode = prod;
      o.bill.lines.push_back(l);
    }
    o.deposit = 20;
    OrderSaveResult r;
    EXPECT_TRUE(SaveSaleOrder(o, r)) << r.msg;
    return r.orderId;
  }

  // Lines delivering count of each line of the order.
  std::vector<SaleBillLine> Delivering(int64_t orderId, double count) {
    std::vector<SaleBillLine> lines;
    CDbQuery q = db_->ExecQuery(
        "select ProdID,ProdItemID,RowID from T_SaleOrderItem where OrderID=? order by ID",
        {orderId});
    for (; !q.eof(); q.nextRow()) {
      SaleBillLine l = sale_test::Line(q.getStringField(0), q.getStringField(1), count, 10);
      l.rowId = q.getStringField(2);
      lines.push_back(l);
    }
    return lines;
  }

  // The bill of that code as it stood before the run (a re-save gives it a new id); read
  // before the fault is armed.
  int64_t SaleId(const std::string& code) { return ids_[code]; }
  void ReadIds() {
    ids_.clear();
    CDbQuery q = db_->ExecQuery("select BillCode,SaleID from T_Sale");
    for (; !q.eof(); q.nextRow()) ids_[q.getStringField(0)] = q.getInt64Field("SaleID");
  }

  void SweepAll(const std::vector<Writer>& writers) {
    for (const Writer& w : writers) {
      SCOPED_TRACE(w.name);
      SweepFaults(*db_, {.action =
                             [&] {
                               std::string msg;
                               const bool ok = w.action(msg);
                               EXPECT_TRUE(ok || !msg.empty()) << "failed without a message";
                               return ok;
                             },
                         .ownsTransaction = false,
                         .reset =
                             [&] {
                               Fixed();
                               ReadIds();
                             }});
    }
  }

  std::map<std::string, int64_t> ids_;
};

TEST_F(SaleFaultSweeps, ExtensionsAndLineExtensionsOfASave) {
  int64_t id = 0;
  std::string code;
  SaleBillSaveInput withFee = Bill({sale_test::Line("P1", "", 2, 30)}, 60, 0, "XSD-E");
  withFee.billExtend = Extension("15");
  SaleBillSaveInput withLines = Bill({sale_test::Line("P2", "P2-A", 1, 9)}, 9, 0, "XSD-L");
  Json::Value lineExtend(Json::objectValue);
  lineExtend["Text1"] = "颜色:红";
  lineExtend["Num1"] = 2;
  withLines.lineExtends.push_back(lineExtend);
  SweepAll({
      {"a new bill with a fee",
       [&](std::string& m) { return SaveSaleBill(withFee, id, code, m); }},
      {"the bill again with another fee",
       [&](std::string& m) {
         SaleBillSaveInput again = withFee;
         again.saleId = SaleId("XSD-E");
         again.billExtend = Extension("25.5");
         return SaveSaleBill(again, id, code, m);
       }},
      {"a bill with line extensions",
       [&](std::string& m) { return SaveSaleBill(withLines, id, code, m); }},
      {"the bill with a fee deleted",
       [&](std::string& m) { return DeleteSaleBill(SaleId("XSD-E"), true, m); }},
      {"the bill with line extensions deleted",
       [&](std::string& m) { return DeleteSaleBill(SaleId("XSD-L"), true, m); }},
  });
}

TEST_F(SaleFaultSweeps, DeliveriesOfSaleOrders) {
  const int64_t order = Order();
  int64_t id = 0;
  std::string code;
  SweepAll({
      {"a bill delivering the order",
       [&](std::string& m) {
         return SaveSaleBill(Bill(Delivering(order, 3), 0, 0, "XSD-D"), id, code, m);
       }},
      {"the bill again delivering less",
       [&](std::string& m) {
         return SaveSaleBill(Bill(Delivering(order, 1), 20, SaleId("XSD-D"), "XSD-D"), id, code,
                             m);
       }},
      {"the delivering bill deleted",
       [&](std::string& m) { return DeleteSaleBill(SaleId("XSD-D"), true, m); }},
  });
  EXPECT_DOUBLE_EQ(0, db_->ExecForScalarDouble("select RecCount from T_SaleOrderMain"));
}

// The recomputation of an order whose stored delivered figures went stale (a save that
// stopped halfway elsewhere): it writes them from the sale lines again.
TEST_F(SaleFaultSweeps, StaleOrderIsRecomputedWhole) {
  const int64_t order = Order();
  Save(Bill(Delivering(order, 4), 0, 0, "XSD-D"));
  db_->ExecDML("update T_SaleOrderItem set RecCount=0,OrderStatus=1");
  db_->ExecDML("update T_SaleOrderMain set RecCount=0,OrderStatus=1");
  SweepAll({{"the order recomputed", [&](std::string&) {
               RecomputeSaleOrderDelivery(order);
               return true;
             }}});
  EXPECT_EQ("8.0|1", db_->ExecForScalarStr(
                          "select RecCount||'|'||OrderStatus from T_SaleOrderMain"));
}

TEST_F(SaleFaultSweeps, AuditSettlementAndReceiptsByAccount) {
  std::string code;
  const int64_t id =
      Save(Bill({sale_test::Line("P1", "", 2, 30), sale_test::Line("P2", "P2-A", 1, 9)}, 10, 0,
                "XSD-A"),
           &code);
  {  // Two receipts of owed bills into two accounts.
    DbTransaction tx(*db_);
    for (const char* account : {"银行", ""}) {
      Json::Value item(Json::objectValue);
      item["BillID"] = std::to_string(id);
      item["GetAmount"] = "12.00";
      Json::Value items(Json::arrayValue);
      items.append(item);
      std::string rec, msg;
      ASSERT_TRUE(ReceiveOwedBills(sale_test::kCust, account, items, 0, "2024-03-05", "", rec, msg))
          << msg;
    }
    tx.Commit();
  }
  const std::vector<int64_t> lines = [&] {
    std::vector<int64_t> out;
    CDbQuery q = db_->ExecQuery("select ID from T_SaleList where SaleID=? order by ID", {id});
    for (; !q.eof(); q.nextRow()) out.push_back(q.getInt64Field("ID"));
    return out;
  }();
  SweepAll({
      {"audit",
       [&](std::string& m) {
         return AuditSaleBill(id, kSaleBizAudited, "2024-03-06", 1,
                              {.text11 = "审核", .user4 = "admin"}, m);
       }},
      {"audit undone",
       [&](std::string& m) { return AuditSaleBill(id, "", "", 0, {}, m); }},
      {"consignment settled",
       [&](std::string& m) {
         return SettleConsignment(code,
                                  {{.lineId = lines[0], .saleVals = {"1", "2", "", "", "", ""}},
                                   {.lineId = lines[1], .saleVals = {"3"}}},
                                  m);
       }},
  });
  // The receipts by account are written again from the receipts (here over a text that lost
  // them).
  db_->ExecDML("update T_BillExtend set Text17='' where BillID=?", {code});
  SweepAll({{"receipts by account", [&](std::string& m) {
               const bool ok = SaveSaleRecBillByAccount(code);
               if (!ok) m = "failed";
               return ok;
             }}});
  EXPECT_EQ("现金:12.00 银行:12.00",
            db_->ExecForScalarStr("select Text17 from T_BillExtend where BillID=?", {code}));
}

}  // namespace

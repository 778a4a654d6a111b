// Every writer of the data layer whose own tests do not sweep it, failed at each of its
// statements in turn inside the caller's transaction (testing/fault_sweep.h): a failed run
// leaves the database and the change folders as they were, a run that succeeds anyway (a read
// that swallows its failure let it through) leaves what the clean run left.
//
// Writers swept here (the transfer out of stock is swept in stock_ledger_test.cpp):
//   stock ledger   ChangStock of every other kind: the resets ("初始库存", "自动同步",
//                  "手动调整", "库存盘盈", "库存盘亏"), a purchase ("采购进货", its tax rate
//                  looked up), another receipt ("销售退货"), an issue drawn from batches first in
//                  first out, an issue from one chosen batch, an issue without batch tracking;
//                  RecountStock;
//   costs          UpdateProdCost (a purchase averaged, a direct cost), RefreshCostPrice (the
//                  products built from the item follow), UpdateMultiUnitPrice;
//   extensions     SaveBillExtendRow, DeleteBillExtendRows, SaveBillListEx, DeleteBillListEx;
//   fields         UpdateTableFieldStr.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/bill_extend.h"
#include "data/settings.h"
#include "data/stock_ledger.h"
#include "data/table_field.h"
#include "testing/fault_sweep.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"

using namespace CVekDataCommon;

namespace {

struct Writer {
  std::string name;
  std::function<bool()> action;
};

class DataFaultSweeps : public VekTestHome {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    SetRuntime("_CURUSERNAME", "admin");
    SetRuntime("_MOBDATASTATUS", "1");
    SetRuntime("_COMPRODCOST", "1");
    SetSysSetting(*db_, "USEPICI", "1");
    // P1 without items, P2 with one; KIT is built from two P2-A and one P1.
    for (const char* p : {"P1", "P2", "KIT"})
      db_->ExecDML("insert into T_Prod(ProdID,ProdCode,ProdName,InPrice,CostPrice,SalePrice) "
                   "values(?,?,?,10,10,20)",
                   {std::string(p), std::string(p), std::string("货品") + p});
    db_->ExecDML("insert into T_ProdItem(ProdID,ProdItemID,ProdItemCode,InPrice,CostPrice) "
                 "values('P2','P2-A','P2-A',10,10),('KIT','KIT-1','KIT-1',0,0)");
    db_->ExecDML("insert into T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,"
                 "NumCount) values('KIT','KIT-1','P2','P2-A',2),('KIT','KIT-1','P1','',1)");
    db_->ExecDML("insert into T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate) values('P1','U1','U2',"
                 "12),('P1','U1','U3',6)");
    Fixed();
    EXPECT_TRUE(Move("B1", "P2", "P2-A", "采购进货", "JHD1", "2024-03-01", 5, 10));
    EXPECT_TRUE(Move("B2", "P2", "P2-A", "采购进货", "JHD2", "2024-03-02", 5, 12));
    EXPECT_TRUE(Move("B3", "P1", "", "采购进货", "JHD2", "2024-03-02", 8, 7));
  }

  static void Fixed() { VekClock::SetFixed("2024-03-05 10:15:00"); }

  bool Move(const std::string& key, const std::string& prod, const std::string& item,
            const std::string& kind, const std::string& bill, const std::string& date,
            double count, double price = 0, const std::string& batch = "") {
    return ChangStock(*db_, {.fileKey = key,
                             .prodID = prod,
                             .prodItemID = item,
                             .changeType = kind,
                             .billCode = bill,
                             .changeDate = date,
                             .batchFileKey = batch,
                             .count = count,
                             .price = price});
  }

  void SweepAll(const std::vector<Writer>& writers) {
    for (const Writer& w : writers) {
      SCOPED_TRACE(w.name);
      SweepFaults(*db_, {.action = w.action, .ownsTransaction = false, .reset = [] { Fixed(); }});
    }
  }
};

// The resets share one key, so from the second on the mobile queue already holds it: a failed
// look-up of the queue must fail the movement, not queue the key twice.
TEST_F(DataFaultSweeps, EveryKindOfStockMovement) {
  std::vector<Writer> writers;
  for (const char* reset : {"初始库存", "自动同步", "手动调整", "库存盘盈", "库存盘亏"})
    writers.push_back({reset, [this, reset] {
                         return Move("R", "P2", "P2-A", reset, "PD1", "2024-03-03", 9);
                       }});
  writers.push_back({"a purchase", [this] {
                       return Move("IN", "P2", "P2-A", "采购进货", "JHD3", "2024-03-04", 4, 11);
                     }});
  writers.push_back({"a return received", [this] {
                       return Move("RT", "P1", "", "销售退货", "XSD9", "2024-03-04", 2);
                     }});
  writers.push_back({"an issue from the batches", [this] {
                       return Move("O1", "P2", "P2-A", "销售出货", "XSD1", "2024-03-05", -7, 20);
                     }});
  writers.push_back({"an issue from a chosen batch", [this] {
                       return Move("O2", "P2", "P2-A", "销售出货", "XSD2", "2024-03-05", -2, 20,
                                   "B2");
                     }});
  writers.push_back({"the stock counted again",
                     [this] { return RecountStock(*db_, {"P1", "P2"}, {"P2-A"}, 0); }});
  SweepAll(writers);
  SetSysSetting(*db_, "USEPICI", "0");
  SweepAll({{"an issue without batches", [this] {
               return Move("O3", "P1", "", "销售出货", "XSD3", "2024-03-05", -3, 20);
             }}});
}

TEST_F(DataFaultSweeps, CostsAndUnitPrices) {
  SweepAll({
      {"a purchase's moving average",
       [this] {
         return UpdateProdCost(*db_, "2024-03-04", "采购进货", "JHD3", "P2", "P2-A", 4, 16, 1,
                               "进货");
       }},
      {"a cost set directly",
       [this] {
         return UpdateProdCost(*db_, "2024-03-05", "成本调整", "TZ1", "P1", "", 0, 9, 0, "调整");
       }},
      {"the cost and what is built from the item",
       [this] { return RefreshCostPrice(*db_, "P2", "P2-A"); }},
      {"the further units' prices",
       [this] { return UpdateMultiUnitPrice(*db_, "零售价", 25, "P1"); }},
  });
}

TEST_F(DataFaultSweeps, ExtensionRowsAndFields) {
  Json::Value doc(Json::objectValue);
  for (const char* g : {"Text", "Date", "Fee", "User"}) doc[g] = Json::Value(Json::arrayValue);
  Json::Value text(Json::objectValue);
  text["FieldKey"] = "Text1";
  text["DataType"] = "文本";
  text["Value"] = "加急";
  doc["Text"].append(text);
  Json::Value line(Json::objectValue);
  line["Text1"] = "红";
  line["AddAmount"] = 3;
  line["SecUnitName"] = "箱";
  std::string msg;
  SweepAll({
      {"a bill's extension row", [&] { return SaveBillExtendRow("XSD1", doc, msg); }},
      {"a line's extension row", [&] { return SaveBillListEx("XSD1", 7, line); }},
      {"the lines' rows deleted", [] { return DeleteBillListEx("XSD1"); }},
      {"a line's extension row again", [&] { return SaveBillListEx("XSD1", 8, line); }},
      {"the bill's rows deleted",
       [] {
         DeleteBillExtendRows("XSD1");
         return true;
       }},
      {"one field", [] { return UpdateTableFieldStr("T_Prod", "Remark", "停产", "ProdID", "P1"); }},
  });
}

}  // namespace

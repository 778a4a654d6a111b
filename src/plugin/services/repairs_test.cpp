/*
 * Tests the repair functions on a database prepared by ServicesTest, which holds three T_ProdIMEI
 * rows: a purchase and a sale of SN100A, and a sale of SN200B. Each test saves through SaveRepair
 * with input from Repair. It then checks the stored row, the change kinds, the history given by
 * History, or that the database is untouched. The last test hands save and delete to SweepFaults.
 */
#include "services/repairs.h"

#include <gtest/gtest.h>

#include "services/services_test_support.h"

namespace {

using namespace CCustomerBLL;

class Repairs : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The purchase row has BillType 采购单, so it never counts as a sale; only the two 销售单 rows feed
    // the lookups and the history.
    Exec("insert into T_ProdIMEI(FileKey,ProdID,BillType,BillCode,BillDate,CustID,IMEINO) values"
         "('I1','P1','采购单','JHD1','2024-01-02','','SN100A'),"
         "('I2','P1','销售单','XSD20240110001','2024-01-10','C1','SN100A'),"
         "('I3','P1','销售单','XSD20240111001','2024-01-11','C2','SN200B')");
  }
  // All repairs fall on 2024-03-05, so the first drawn reference is FXD20240305001.
  RepairInput Repair(const std::string& serial) {
    return {.serial = serial, .repBillDate = "2024-03-05", .amount = 35, .state = "维修中",
            .remark = "屏幕不亮"};
  }
  std::vector<std::string> History(const std::string& serial, const std::string& cust = "") {
    std::vector<std::string> out;
    // The range covers every inserted row and the repair day; each entry joins type, date,
    // reference and serial with '|'.
    auto q = GetRepairHistory(serial, "2024-01-01", "2024-03-31", cust);
    for (; q && !q->eof(); q->nextRow())
      out.push_back(q->getStringField("BizType") + "|" + q->getStringField("BizDate") + "|" +
                    q->getStringField("BizCode") + "|" + q->getStringField("IMEINO"));
    return out;
  }
};

TEST_F(Repairs, SerialNumbersAreNormalised) {
  for (const auto& [typed, stored] : std::vector<std::pair<std::string, std::string>>{
           {" sn 100a ", "SN100A"}, {"sn\t200b", "SN200B"}, {"　ab１", "AB１"}, {"", ""}})
    EXPECT_EQ(stored, NormalizeSerial(typed)) << typed;
  std::string state, remark;
  SplitRepairRemark(RepairRemark("已修好", "换屏"), state, remark);
  EXPECT_EQ("已修好|换屏", state + "|" + remark);
  SplitRepairRemark("【其他】换屏", state, remark);
  EXPECT_EQ("|【其他】换屏", state + "|" + remark);
}

// A repair takes the customer and the sale of the unit from its serial number, however it was
// typed; saving it again replaces its row.
TEST_F(Repairs, ARepairOfASoldUnit) {
  RepairResult r;
  // The leading blank and lower case are normalized away, so the unit matches the sale
  // XSD20240110001 to C1.
  ASSERT_TRUE(SaveRepair(Repair(" sn100a"), r)) << r.msg;
  EXPECT_EQ("保存成功！", r.msg);
  EXPECT_EQ("FXD20240305001", r.repBillCode);
  EXPECT_EQ("SN100A|C1|XSD20240110001|2024-01-10|35.0|【维修中】屏幕不亮",
            Row("select IMEINO,CustID,BillCode,BillDate,Amount,Remark from T_ProdRepBill"));
  Json::Value row;
  ASSERT_TRUE(GetRepairRow(r.fileKey, row));
  EXPECT_EQ("甲", row["CustName"].asString());

  RepairInput again = Repair("SN100A");
  again.fileKey = r.fileKey;
  again.repBillCode = r.repBillCode;
  again.state = "已修好";
  again.amount = 50;
  ASSERT_TRUE(SaveRepair(again, r)) << r.msg;
  // Saving with the same key replaces rather than adds, and each save owes one update change file.
  EXPECT_EQ(1, Int("select count(*) from T_ProdRepBill where FileKey=?", {r.fileKey}));
  EXPECT_EQ("50.0|【已修好】屏幕不亮", Row("select Amount,Remark from T_ProdRepBill"));
  EXPECT_EQ((std::vector<std::string>{"REPAIRBILL/U", "REPAIRBILL/U"}), ChangeKinds());

  EXPECT_EQ((std::vector<std::string>{"维修|2024-03-05|FXD20240305001|SN100A",
                                      "销售|2024-01-10|XSD20240110001|SN100A"}),
            History("sn100"));
  // The result holds two sales and one repair; the purchase is left out by its bill type.
  EXPECT_EQ(3u, History("").size());
  // The repair copied customer C1 from its sale, so filtering on C2 leaves only the SN200B sale.
  EXPECT_EQ((std::vector<std::string>{"销售|2024-01-11|XSD20240111001|SN200B"}),
            History("", "C2"));

  std::string msg;
  ASSERT_TRUE(DeleteRepair(r.fileKey, msg));
  EXPECT_EQ("删除成功！", msg);
  EXPECT_EQ(0, Int("select count(*) from T_ProdRepBill"));
  EXPECT_EQ("REPAIRBILL/D", ChangeKinds().back());
}

TEST_F(Repairs, AUnitNeverSoldShowsOnlyItsRepairs) {
  RepairResult r;
  ASSERT_TRUE(SaveRepair(Repair("NEW1"), r)) << r.msg;
  // With no sale, the three copied columns are stored empty.
  EXPECT_EQ("||", Row("select CustID,BillCode,BillDate from T_ProdRepBill"));
  EXPECT_EQ((std::vector<std::string>{"维修|2024-03-05|FXD20240305001|NEW1"}), History("NEW1"));
  SerialSale sale;
  EXPECT_FALSE(GetSerialSale("NEW1", sale));
  ASSERT_TRUE(GetSerialSale("SN200B", sale));
  EXPECT_EQ("乙|XSD20240111001", sale.custName + "|" + sale.billCode);
}

TEST_F(Repairs, Refusals) {
  RepairResult first;
  ASSERT_TRUE(SaveRepair(Repair("SN100A"), first));
  auto with = [&](auto change) {
    RepairInput in = Repair("SN100A");
    change(in);
    return in;
  };
  const std::pair<RepairInput, const char*> cases[] = {
      {with([](auto& in) { in.serial = "  "; }), "请输入串号！"},
      {with([](auto& in) { in.repBillDate = "2024-3-5"; }), "日期[2024-3-5]不正确！"},
      {with([](auto& in) { in.amount = -2; }), "金额不正确，请输入0到1000000000之间的数字！"},
      {with([](auto& in) { in.state = "报废"; }), "维修状态[报废]不正确！"},
      {with([&](auto& in) { in.repBillCode = first.repBillCode; }),
       "返修单号[FXD20240305001]已存在！"},
  };
  const std::string before = Snapshot();
  for (const auto& [in, msg] : cases) {
    RepairResult r;
    EXPECT_FALSE(SaveRepair(in, r));
    EXPECT_EQ(msg, r.msg);
  }
  // An empty diff shows that no refused save left any trace in the database.
  EXPECT_EQ("", Diff(before, Snapshot()));
}

TEST_F(Repairs, SaveAndDeletionLeaveNothingHalfDone) {
  SweepFaults(*db_, {.action = [&] {
                       RepairResult r;
                       return SaveRepair(Repair("SN100A"), r);
                     },
                     .reset = FixClock});
  // The key is read after the first sweep, so the deletion sweep works on the row the save left.
  const std::string key = Str("select FileKey from T_ProdRepBill");
  SweepFaults(*db_, {.action = [&] {
                       std::string msg;
                       return DeleteRepair(key, msg);
                     },
                     .reset = FixClock,
                     .everyFaultFails = true});
}

}  // namespace

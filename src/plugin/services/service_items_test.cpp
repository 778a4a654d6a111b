/*
 * Exercises the catalogue actions against the ServicesTest fixture database, which already holds
 * items such as S1 "洗脸" and the type ST1 "面部护理". The Save helper expects each save to succeed and
 * returns the new ID. Listed flattens list rows to "name/TypeName/ProdTypeName". The tests check
 * the stored columns, the change files queued, the refusal fields, the rename-on-delete rule, the
 * service types, and that injected statement faults leave no partial changes.
 */
#include "services/service_items.h"

#include <gtest/gtest.h>

#include "services/services_test_support.h"

namespace {

using namespace CCustomerBLL;

class ServiceItems : public ServicesTest {
 protected:
  std::string Save(ServiceItemInput in) {
    ServiceItemResult r;
    // EXPECT rather than ASSERT, so a refused save reports its message and the test carries on
    // with an empty ID.
    EXPECT_TRUE(SaveServiceItemAction(in, r)) << r.msg;
    return r.serviceID;
  }
  std::vector<std::string> Listed(const std::string& text) {
    std::vector<std::string> names;
    auto q = ListServiceItems(text);
    for (; q && !q->eof(); q->nextRow())
      names.push_back(q->getStringField("ServiceName") + "/" + q->getStringField("TypeName") + "/" +
                      q->getStringField("ProdTypeName"));
    return names;
  }
};

TEST_F(ServiceItems, SaveInsertsThenUpdatesWithTheSearchCode) {
  const std::string id = Save({.serType = 1, .typeName = "面部护理", .serviceCode = "L02",
                               .serviceName = "补水疗程", .salePrice = 800, .costPrice = 200,
                               .times = 1.5, .remark = "十次"});
  // SearchCode "BSLC" is the name's first letters, Status 0 comes from the insert, and UserID 1 is
  // the fixture's current user.
  EXPECT_EQ("1|ST1|L02|补水疗程|BSLC|800.0|200.0|1.5|0|1", Row(
      "select SerType,TypeID,ServiceCode,ServiceName,SearchCode,SalePrice,CostPrice,Times,Status,"
      "UserID from T_Services where ServiceID=?", {id}));
  EXPECT_EQ(id, FindServiceByName("补水疗程"));
  // Fields left out overwrite the stored ones, so SerType becomes 0 and TypeID and the code become
  // "".
  Save({.serviceID = id, .serviceName = "补水", .salePrice = 90});
  EXPECT_EQ("0||补水|BS|90.0", Row("select SerType,TypeID,ServiceName,SearchCode,SalePrice from "
                                   "T_Services where ServiceID=?", {id}));
  // Both the insert and the update queue an update-kind file.
  EXPECT_EQ((std::vector<std::string>{"SERITEM/U", "SERITEM/U"}), ChangeKinds());
  // Rows are ordered by name, and "补水" lists with an empty ProdTypeName because it no longer has a
  // type.
  EXPECT_EQ((std::vector<std::string>{"洗脸/服务项目/面部护理", "美容疗程/服务疗程卡/面部护理",
                                      "补水/服务项目/"}),
            Listed(""));
  // The second save cleared 补水's code, so only 美容疗程 matches "L0".
  EXPECT_EQ((std::vector<std::string>{"美容疗程/服务疗程卡/面部护理"}), Listed("L0"));
  // Lower-case "bs" matches 补水's SearchCode "BS".
  EXPECT_EQ((std::vector<std::string>{"补水/服务项目/"}), Listed("bs"));
}

TEST_F(ServiceItems, RefusalsNameTheField) {
  struct Case {
    ServiceItemInput in;
    const char* msg;
    ServiceItemResult::Field field;
  } cases[] = {
      {{.serviceName = "  "}, "请输入服务项目名称！", ServiceItemResult::kName},
      {{.serviceName = "洗脸"}, "服务项目[洗脸]已存在！", ServiceItemResult::kName},
      {{.typeName = "身体", .serviceName = "按摩"}, "服务类别[身体]不存在，请重新选择！",
       ServiceItemResult::kType},
      {{.serviceName = "按摩", .salePrice = -1}, "金额不正确，请输入0到1000000000之间的数字！",
       ServiceItemResult::kPrice},
  };
  for (const Case& c : cases) {
    ServiceItemResult r;
    EXPECT_FALSE(SaveServiceItemAction(c.in, r));
    EXPECT_EQ(c.msg, r.msg);
    EXPECT_EQ(c.field, r.field);
  }
  // The item itself may keep its name.
  Save({.serviceID = "S1", .serviceName = "洗脸", .salePrice = 85});
}

// An item that care records name stays, renamed and marked deleted, so old records still show
// a name; an item without records goes.
TEST_F(ServiceItems, DeletionRenamesAnItemInUse) {
  Record(Treatment(""));
  // The record made above gives S1 records, while S2 has none.
  EXPECT_EQ("该服务项目已经发生了交易业务，是否确认要删除？", DeleteServiceItemQuestion("S1"));
  EXPECT_EQ("是否确认要删除该服务项目？", DeleteServiceItemQuestion("S2"));
  std::string msg;
  ASSERT_TRUE(DeleteServiceItemAction("S1", msg)) << msg;
  ASSERT_TRUE(DeleteServiceItemAction("S2", msg)) << msg;
  // The suffix carries the fixture's fixed clock.
  EXPECT_EQ("洗脸-删除2024-03-05 10:15:00|1",
            Row("select ServiceName,Status from T_Services where ServiceID='S1'"));
  EXPECT_EQ(0, Int("select count(*) from T_Services where ServiceID='S2'"));
  EXPECT_TRUE(Listed("").empty());
  const auto kinds = ChangeKinds();
  ASSERT_GE(kinds.size(), 2u);
  // S1's rename queues an update file and S2's removal a delete file, in that order.
  EXPECT_EQ("SERITEM/U", kinds[kinds.size() - 2]);
  EXPECT_EQ("SERITEM/D", kinds.back());
  // Deleting S2 again succeeds because the item is already gone.
  EXPECT_TRUE(DeleteServiceItemAction("S2", msg));
}

TEST_F(ServiceItems, ServiceTypes) {
  std::string id, msg;
  ASSERT_TRUE(SaveServiceTypeAction("", "身体护理", "", id, msg)) << msg;
  // The new type sorts after ST1 because its SortID is the previous maximum plus one.
  EXPECT_EQ((std::vector<std::string>{"ST1|面部护理", id + "|身体护理"}), ServiceTypes());
  std::string unused;
  EXPECT_FALSE(SaveServiceTypeAction("", "面部护理", "", unused, msg));
  EXPECT_EQ("服务类别[面部护理]已存在！", msg);
  EXPECT_FALSE(SaveServiceTypeAction("", " ", "", unused, msg));
  EXPECT_EQ("请输入服务类别名称！", msg);
  ASSERT_TRUE(SaveServiceTypeAction(id, "身体", "", unused, msg)) << msg;
  // Editing a type hands back its existing ID.
  EXPECT_EQ(id, unused);
  // ST1 is still used by active items.
  EXPECT_FALSE(DeleteServiceTypeAction("ST1", msg));
  EXPECT_EQ("该服务类别下还有服务项目，不能删除！", msg);
  ASSERT_TRUE(DeleteServiceTypeAction(id, msg)) << msg;
  EXPECT_EQ((std::vector<std::string>{"ST1|面部护理"}), ServiceTypes());
}

TEST_F(ServiceItems, SaveAndDeletionLeaveNothingHalfDone) {
  // Runs the save under SweepFaults with everyFaultFails set, and FixClock as the reset between
  // runs.
  SweepFaults(*db_, {.action = [&] {
                       ServiceItemResult r;
                       return SaveServiceItemAction({.serviceName = "按摩", .salePrice = 60}, r);
                     },
                     .reset = FixClock,
                     .everyFaultFails = true});
  // A care record on S1 makes the second sweep take the rename path of the deletion.
  Record(Treatment(""));
  SweepFaults(*db_, {.action = [&] {
                       std::string msg;
                       return DeleteServiceItemAction("S1", msg);
                     },
                     .reset = FixClock,
                     .everyFaultFails = true});
}

}  // namespace

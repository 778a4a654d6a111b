// Every writer of the customer area whose own tests do not sweep it, failed at each of its
// statements in turn (testing/fault_sweep.h): a failed run leaves the database and the change
// folders as they were, a run that succeeds anyway leaves what the clean run left.
//
// Writers swept here (the customer save, delete and rename, the customer services, the import,
// contact and communication saves and the category rename are swept beside their own tests):
//   base data      SaveBaseEntry, DeleteBaseEntry, SaveSizeEntry, DeleteSizeEntry,
//                  SaveCommTypeEntry, DeleteCommTypeEntry, SaveCategoryEntry (a new category),
//                  SetLevelCardStatus, DeleteCategoryEntry, SaveTouchRemark, DeleteTouchRemark;
//   contacts       DeleteContactEntry, SetContactField, SetContactChecked, SetGroupChecked,
//                  ClearContactChecks;
//   communication  SetCommEntryStatus, SaveCommunicateFromBill, DeleteBillCommunicates;
//   customers      SetCustParent (one child by name, several by code), SetCustSaleType,
//                  SetCustAmountField, UpdateTableFieldStr, SaveCustMemo.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "customer/base_data.h"
#include "customer/communication.h"
#include "customer/contacts.h"
#include "customer/contacts_test_support.h"
#include "customer/customer_entries.h"
#include "customer/customer_records.h"
#include "data/table_field.h"
#include "ledger/customer_amounts.h"
#include "services/care_records.h"

using namespace CCustomerBLL;

namespace {

// One writer of the table: its name, the call, whether it owns its transaction, and what to
// read before each run (before the fault is armed).
struct Writer {
  const char* name;
  std::function<bool()> action;
  bool ownsTransaction = false;
  std::function<void()> prepare;
};

class CustomerFaultSweeps : public CustDataTest {
 protected:
  void SetUp() override {
    CustDataTest::SetUp();
    SetRuntime("_CURUSERNAME", "admin");
    SetRuntime("_CURUSERID", "1");
    AddCustomer("C1", "甲");
    AddCustomer("C2", "乙");
    AddCustomer("C3", "丙");
    AddCard("C1", "C1");
    manager_ = AddContactRow("王经理", "C1", "甲", "13800000001", "客户");
    AddContactRow("李会计", "C2", "乙", "13800000002", "客户");
    Exec("insert into T_BaseData(BaseName,SearchCode,BaseType,BaseTypeName) values('S',"
         "'S',14,'尺码')");
    Fixed();
  }

  static void Fixed() { VekClock::SetFixed("2024-03-05 10:15:00"); }

  void SweepAll(const std::vector<Writer>& writers) {
    for (const Writer& w : writers) {
      SCOPED_TRACE(w.name);
      SweepFaults(*db_, {.action = w.action,
                         .ownsTransaction = w.ownsTransaction,
                         .reset =
                             [&] {
                               Fixed();
                               if (w.prepare) w.prepare();
                             }});
    }
  }

  // Reads the ID of the base-data entry of that name into key_, before a run.
  std::function<void()> KeyOf(const char* sql, const std::string& name) {
    return [this, sql, name] { key_ = Str(sql, {name}); };
  }
  std::function<void()> EntryKey(const std::string& name) {
    return KeyOf("select ID from T_BaseData where BaseName=?", name);
  }
  int KeyNumber() const { return static_cast<int>(CUtil::ToInt(key_)); }

  std::string key_;

  int64_t manager_ = 0;
  std::string msg_;
};

TEST_F(CustomerFaultSweeps, BaseDataWriters) {
  Json::Value item(Json::objectValue);
  item["BaseName"] = "老客介绍";
  item["SearchCode"] = "LKJS";
  item["BaseType"] = "6";
  item["BaseTypeName"] = "客户来源";
  SweepAll({
      {"an entry", [&] { return SaveBaseEntry(item, msg_); }, true},
      {"an entry deleted", [&] { return DeleteBaseEntry(key_, msg_); }, true,
       EntryKey("老客介绍")},
      {"a size", [&] { return SaveSizeEntry("", "XL", "", msg_); }, true},
      {"a size renamed", [&] { return SaveSizeEntry(key_, "XXL", "XXL", msg_); }, true,
       EntryKey("XL")},
      {"a size deleted", [&] { return DeleteSizeEntry("XXL", msg_); }, true},
      {"a communication type", [&] { return SaveCommTypeEntry("", "邮件", msg_); }, true},
      {"a communication type deleted", [&] { return DeleteCommTypeEntry("邮件", msg_); }, true},
      {"a new category", [&] { return SaveCategoryEntry("", "银卡", "95", "0", msg_); }, true},
      {"a category's points status on its cards",
       [] { return SetLevelCardStatus("-1", "普通客户"); }},
      {"a category deleted", [&] { return DeleteCategoryEntry(key_, msg_); }, true,
       KeyOf("select ID from T_VipLevelSet where LevelName=?", "银卡")},
      {"a touch-screen remark", [] { return SaveTouchRemark(0, "口味", "少辣", "SL"); }},
      {"a touch-screen remark changed",
       [&] { return SaveTouchRemark(KeyNumber(), "口味", "微辣", "WL"); }, false,
       EntryKey("少辣")},
      {"a touch-screen remark deleted", [&] { return DeleteTouchRemark(KeyNumber()); }, false,
       EntryKey("微辣")},
  });
}

TEST_F(CustomerFaultSweeps, ContactAndCommunicationWriters) {
  std::vector<std::string> comm(kCommFieldCount);
  comm[kCommContent] = "送货时联系";
  comm[kCommCustName] = "甲";
  comm[kCommContactName] = "张秘书";
  comm[kCommContactTel] = "13900000009";
  comm[kCommNextDate] = "2024-03-12";
  comm[kCommType] = "电话";
  comm[kCommBillCode] = "XSD001";
  comm[kCommContactQQ] = "12345";
  SweepAll({
      {"a tick of one contact", [&] { return SetContactChecked(1, manager_); }},
      {"a column of one contact", [&] { return SetContactField("IsSendMsg", 1, manager_); }},
      {"the ticks of a group", [] { return SetGroupChecked(1, "客户"); }},
      {"every tick cleared", [] { return ClearContactChecks(); }},
      {"a communication from a bill", [&] { return SaveCommunicateFromBill(comm, msg_); }},
      {"its status", [&] { return SetCommEntryStatus(1, key_, msg_); }, true,
       KeyOf("select FileKey from T_Communicate where BillCode=?", "XSD001")},
      {"a bill's communications deleted",
       [] { return DeleteBillCommunicates("XSD001", "电话"); }},
      {"a contact deleted", [&] { return DeleteContactEntry("甲", "王经理", msg_); }, true},
  });
}

TEST_F(CustomerFaultSweeps, CustomerFieldWriters) {
  SweepAll({
      {"a parent by name", [] { return SetCustParent("甲", "C2", ""); }},
      {"a parent of several", [] { return SetCustParent("", "C3", "'C1','C2'"); }},
      {"the price type", [] { return SetCustSaleType(2, "甲"); }},
      {"an opening amount", [] { return SetCustAmountField("InitBalAmount", 50, "甲"); }},
      {"one column", [] { return CVekDataCommon::UpdateTableFieldStr("T_Customer", "Remark",
                                                                     "老客户", "CustCode", "C2"); }},
      {"the memo",
       [&] { return SaveCustMemo("C1", {{"爱好", "文本", "游泳"}, {"忌口", "文本", "辣"}}, msg_); },
       true},
  });
}

}  // namespace

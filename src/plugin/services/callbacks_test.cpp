/*
 * Tests the call-back service against the database that ServicesTest sets up.
 * Record(Treatment(...)) makes the care records the calls point to, and Call and Waiting wrap the
 * inputs and the waiting list. The tests cover the wait-log-delete cycle, each refusal and its
 * order, the list filters, and fault sweeps over save and delete. The refusal test compares a
 * Snapshot taken before and after, so a refused save must leave no change at all.
 */
#include "services/callbacks.h"

#include <gtest/gtest.h>

#include "services/services_test_support.h"

namespace {

using namespace CCustomerBLL;

class Callbacks : public ServicesTest {
 protected:
  // A valid call for customer 甲 by 顾问A that also agrees a next treatment, so a save moves the
  // record's NextDate; tests change single fields of it.
  CallbackInput Call(const std::string& record) {
    return {.custName = "甲", .csRecordID = record, .callbackDate = "2024-03-06",
            .caller = "顾问A", .content = "效果很好", .nextDate = "2024-03-19"};
  }
  // Flattens each waiting row to "CustName|WarningDate|Due" so order, day and due flag are checked
  // in one vector compare; "" asks for every customer.
  std::vector<std::string> Waiting(const std::string& cust = "") {
    std::vector<std::string> out;
    for (const auto& r : GetWaitingCallbacks(cust))
      out.push_back(r["CustName"].asString() + "|" + r["WarningDate"].asString() + "|" +
                    r["Due"].asString());
    return out;
  }
};

// The call-back reminder of a treatment falls on the next day and waits there until the call
// is logged; deleting the call makes the record wait again, due at once.
TEST_F(Callbacks, LoggingACallEndsTheWaitAndDeletingItStartsItAgain) {
  // With no call-back day chosen, the reminder falls on the day after the done date 2024-03-05,
  // i.e. 2024-03-06, which is not yet due under the test clock ("0").
  const std::string rec = Record(Treatment(""));
  CareRecordInput other = Treatment("", "乙");
  // A chosen earlier day puts 乙 first (earliest reminder first) and makes it due ("1").
  other.callbackDate = "2024-03-01";
  Record(other);
  EXPECT_EQ((std::vector<std::string>{"乙|2024-03-01|1", "甲|2024-03-06|0"}), Waiting());
  EXPECT_EQ((std::vector<std::string>{rec + "|洗脸 2024-03-05"}), RecordsWithoutCallback("甲"));

  CallbackResult r;
  ASSERT_TRUE(SaveCallback(Call(rec), r)) << r.msg;
  EXPECT_EQ("保存回访记录成功！", r.msg);
  // The save links the record to the new call through T_CSRecords.CallBackID.
  EXPECT_EQ(r.callbackID, Str("select CallBackID from T_CSRecords where CSRecordID=?", {rec}));
  EXPECT_EQ("C1|2024-03-06|效果很好|5", Row("select CustID,CallbackDate,CallbackContent,"
                                          "CallBackUserID from T_Callback"));
  // Only 甲's reminder goes; 乙 still waits.
  EXPECT_EQ((std::vector<std::string>{"乙|2024-03-01|1"}), Waiting());
  EXPECT_TRUE(RecordsWithoutCallback("甲").empty());
  // The next treatment agreed on the call.
  EXPECT_EQ("2024-03-19|2024-03-19", Row("select r.NextDate,w.WarningDate from T_CSRecords r,"
                                         "T_Warning w where w.FrmCode=r.CSRecordID and "
                                         "w.FrmType=1 and r.CSRecordID=?",
                                         {rec}));
  Json::Value row;
  ASSERT_TRUE(GetCallback(r.callbackID, row));
  EXPECT_EQ("甲|顾问A|洗脸|2024-03-05", row["CustName"].asString() + "|" +
                                          row["CallerName"].asString() + "|" +
                                          row["ServiceName"].asString() + "|" +
                                          row["DoneDate"].asString());

  // Editing keeps the link.
  CallbackInput edit = Call(rec);
  // A set callbackID edits the call; the row count staying 1 shows no second call was inserted,
  // and the cleared nextDate leaves the record's NextDate alone.
  edit.callbackID = r.callbackID;
  edit.content = "约了下周";
  edit.nextDate.clear();
  ASSERT_TRUE(SaveCallback(edit, r)) << r.msg;
  EXPECT_EQ(1, Int("select count(*) from T_Callback"));

  std::string msg;
  ASSERT_TRUE(DeleteCallback(r.callbackID, msg)) << msg;
  // Deleting clears the link, and the record waits again with a reminder dated 2024-03-05 that is
  // already due.
  EXPECT_EQ("", Str("select CallBackID from T_CSRecords where CSRecordID=?", {rec}));
  EXPECT_EQ((std::vector<std::string>{"甲|2024-03-05|1"}), Waiting("甲"));
  // A second delete of the same call still succeeds.
  ASSERT_TRUE(DeleteCallback(r.callbackID, msg));
}

// rec already has a call, so the unchanged input hits "已经回访过了". The date and caller cases edit
// that existing call instead, to get past the duplicate check and reach the later checks.
TEST_F(Callbacks, Refusals) {
  const std::string rec = Record(Treatment(""));
  const std::string theirs = Record(Treatment("", "乙"));
  CallbackResult done;
  ASSERT_TRUE(SaveCallback(Call(rec), done));
  auto with = [&](auto change) {
    CallbackInput in = Call(rec);
    change(in);
    return in;
  };
  const std::pair<CallbackInput, const char*> cases[] = {
      {with([](auto& in) { in.custName = ""; }), "客户不能为空，请选择！"},
      {with([](auto& in) { in.custName = "丙"; }), "客户[丙]不存在，请重新选择！"},
      {with([](auto& in) { in.csRecordID = ""; }), "请选择护理记录！"},
      {with([&](auto& in) { in.csRecordID = theirs; }), "该护理记录不属于当前客户！"},
      {with([](auto&) {}), "该护理记录已经回访过了！"},
      {with([&](auto& in) { in.callbackID = done.callbackID; in.callbackDate = "昨天"; }),
       "日期[昨天]不正确！"},
      {with([&](auto& in) { in.callbackID = done.callbackID; in.caller = "小张"; }),
       "回访人[小张]不存在，请重新选择！"},
  };
  const std::string before = Snapshot();
  for (const auto& [in, msg] : cases) {
    CallbackResult r;
    EXPECT_FALSE(SaveCallback(in, r));
    EXPECT_EQ(msg, r.msg);
  }
  // An empty Diff means no refused save changed any table.
  EXPECT_EQ("", Diff(before, Snapshot()));
}

TEST_F(Callbacks, ListFiltersByNamesAndDays) {
  const std::string a = Record(Treatment(""));
  const std::string b = Record(Treatment("", "乙"));
  CallbackResult r;
  ASSERT_TRUE(SaveCallback(Call(a), r));
  CallbackInput other = Call(b);
  other.custName = "乙";
  // A date with a time still matches the one-day range 2024-03-01..2024-03-01, because the range's
  // upper end covers the whole day.
  other.callbackDate = "2024-03-01 09:00:00";
  other.caller = "技师B";
  ASSERT_TRUE(SaveCallback(other, r));
  EXPECT_EQ(2, CountCallbacks({}));
  EXPECT_EQ(1, CountCallbacks({.dateFrom = "2024-03-01", .dateTo = "2024-03-01"}));
  // Names match by containment: "顾问" matches only 顾问A, while "洗" and "技师" match both calls.
  EXPECT_EQ(1, CountCallbacks({.callerName = "顾问"}));
  EXPECT_EQ(2, CountCallbacks({.serviceName = "洗", .doUserName = "技师"}));
  auto page = GetCallbackPage({}, 0, 10);
  ASSERT_TRUE(page && !page->eof());
  // Newest first: 甲's call of 2024-03-06 comes before 乙's of 2024-03-01.
  EXPECT_EQ("甲", page->getStringField("CustName"));
}

// A reminder's row number is read leniently after its insert (AddWarning), so a fault there
// lets the action succeed as the clean run did.
TEST_F(Callbacks, SaveAndDeletionLeaveNothingHalfDone) {
  const std::string rec = Record(Treatment(""));
  SweepFaults(*db_, {.action = [&] {
                       CallbackResult r;
                       return SaveCallback(Call(rec), r);
                     },
                     .reset = FixClock});
  // The delete sweep works on the call left by the save sweep.
  const std::string id = Str("select CallbackID from T_Callback");
  SweepFaults(*db_, {.action = [&] {
                       std::string msg;
                       return DeleteCallback(id, msg);
                     },
                     .reset = FixClock});
}

}  // namespace

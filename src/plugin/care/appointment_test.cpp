// Appointments: slots, the day's list, saving with its checks and overlaps, deleting, and the
// reminder through the suite server.
#include "care/appointment.h"

#include <gtest/gtest.h>

#include "care/care_test_support.h"
#include "data/settings.h"

// Builds the single Qt application of the test program on first use. argc and argv are static
// because QCoreApplication keeps references to them, and the object is never destroyed.
QCoreApplication& CareTestApp() {
  static int argc = 1;
  static char name[] = "care_appointment_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

namespace {

using namespace CCustomerBLL;

// Fixture with one customer holding two mobiles, one holding a landline with a mobile in Email, a
// supplier of type 2, user 小李 and the message signature.
class AppointmentTest : public CareTest {
 protected:
  void SetUp() override {
    CareTest::SetUp();
    AddCustomer("C1", "张三");
    Exec("update T_Customer set Tel='13800000001；13900000002' where CustCode='C1'");
    AddCustomer("C2", "李四");
    // C2's telephone cell holds a landline; the reminder test shows the number is then taken from
    // Email.
    Exec("update T_Customer set Tel='0571-8888',Email='13700000003' where CustCode='C2'");
    AddCustomer("S1", "供货商", 2);
    Exec("insert into T_User(ID,UserName,IsUser) values(7,'小李',1)");
    CVekDataCommon::SetSysSetting(*db_, "SMSSign", "好运来");
  }
  // Saves one booking with the remark 护理 and returns its ID, or 0 when the save is refused. The
  // full result is copied out when a pointer is given.
  int64_t Book(const char* cust, const char* emp, const char* from, const char* to,
               const char* day = "2024-03-06", bool confirmed = false,
               AppointmentSaveResult* result = nullptr) {
    AppointmentSaveResult out;
    Appointment a;
    a.custName = cust;
    a.empName = emp;
    a.day = day;
    a.timeFrom = from;
    a.timeTo = to;
    a.remark = "护理";
    const bool ok = SaveAppointment(a, confirmed, out);
    if (result) *result = out;
    return ok ? out.id : 0;
  }
};

TEST(AppointmentSlotTexts, HalfHoursWithTheFullWidthColon) {
  const auto& all = AppointmentSlots();
  // Half hours from 9：00 to 23：00 inclusive: (23 - 9) × 2 + 1 = 29.
  ASSERT_EQ(all.size(), 29u);
  EXPECT_EQ(all.front(), "9：00");
  EXPECT_EQ(all[1], "9：30");
  EXPECT_EQ(all.back(), "23：00");
  EXPECT_EQ(AppointmentSlotIndex("9:00"), -1);  // ASCII colon
  // The index counts half hours from 9：00, so 10：30 is 3.
  EXPECT_EQ(AppointmentSlotIndex("10：30"), 3);
}

// Each case leaves out or spoils exactly one field and expects the message naming that field.
// Together they fix the check order: customer, employee, start, end, date, time order, then
// whether the customer exists.
TEST_F(AppointmentTest, SaveChecksInOrderAndReturnsTheBooking) {
  struct {
    Appointment a;
    std::string msg;
  } cases[] = {
      {{.empName = "小李", .day = "2024-03-06", .timeFrom = "9：00", .timeTo = "9：30"},
       "请选择客户！"},
      {{.custName = "张三", .day = "2024-03-06", .timeFrom = "9：00", .timeTo = "9：30"},
       "请选择员工！"},
      {{.custName = "张三", .empName = "小李", .day = "2024-03-06", .timeTo = "9：30"},
       "请选择开始时间！"},
      {{.custName = "张三", .empName = "小李", .day = "2024-03-06", .timeFrom = "9：00"},
       "请选择结束时间！"},
      {{.custName = "张三", .empName = "小李", .day = "明天", .timeFrom = "9：00", .timeTo = "9：30"},
       "请选择预约日期！"},
      {{.custName = "张三", .empName = "小李", .day = "2024-03-06", .timeFrom = "10：00",
        .timeTo = "9：30"},
       "结束时间必须晚于开始时间！"},
      {{.custName = "供货商", .empName = "小李", .day = "2024-03-06", .timeFrom = "9：00",
        .timeTo = "9：30"},
       "客户[供货商]不存在！"},
  };
  // Every refusal returns false, and none of them writes a row.
  for (const auto& c : cases) {
    AppointmentSaveResult out;
    EXPECT_FALSE(SaveAppointment(c.a, false, out)) << c.msg;
    EXPECT_EQ(out.msg, c.msg);
  }
  EXPECT_EQ(Int("select count(1) from T_CustAppointment"), 0);

  const int64_t first = Book("张三", "小李", "9：00", "10：00");
  const int64_t second = Book("李四", "小李", "10：00", "11：00");
  // IDs grow with each insert, which lets the edit below tell its own ID from the newest one.
  ASSERT_GT(second, first);
  // An edit keeps its own ID (not the newest booking's).
  Appointment a;
  ASSERT_TRUE(ReadAppointment(first, a));
  a.remark = "改约";
  AppointmentSaveResult out;
  ASSERT_TRUE(SaveAppointment(a, false, out)) << out.msg;
  // Saving a booking read back by ID updates that row in place and stamps UpdateDate.
  EXPECT_EQ(out.id, first);
  EXPECT_EQ(out.msg, "预约记录保存成功！");
  EXPECT_EQ(Row("select Remark,UpdateDate<>'' from T_CustAppointment where ID=?", {first}),
            "改约|1");
}

TEST_F(AppointmentTest, OverlapOfOneEmployeeNeedsConfirmation) {
  // 小李 is booked 9：00 - 10：30, so the next booking at 10：00 - 11：00 overlaps it by half an hour.
  ASSERT_GT(Book("张三", "小李", "9：00", "10：30"), 0);
  AppointmentSaveResult out;
  EXPECT_EQ(Book("李四", "小李", "10：00", "11：00", "2024-03-06", false, &out), 0);
  EXPECT_EQ(out.overlapQuestion, "小李在2024-03-06该时段已有预约：张三 9：00 - 10：30。是否仍要保存？");
  EXPECT_EQ(Int("select count(1) from T_CustAppointment"), 1);
  // Back to back, another employee or another day: no overlap.
  EXPECT_GT(Book("李四", "小李", "10：30", "11：00"), 0);
  EXPECT_GT(Book("李四", "admin", "9：00", "10：00"), 0);
  EXPECT_GT(Book("李四", "小李", "9：00", "10：00", "2024-03-07"), 0);
  // Passing confirmed as true saves despite the same clash that was refused above.
  EXPECT_GT(Book("李四", "小李", "10：00", "11：00", "2024-03-06", true), 0);
}

TEST_F(AppointmentTest, DayListShowsOnlyCustomersOfTypeOne) {
  Book("张三", "小李", "9：00", "10：00");
  Book("李四", "admin", "9：00", "10：00");
  // The supplier's booking is inserted straight into the table, bypassing the save checks, so only
  // the listing's customer-type filter can hide it.
  Exec("insert into T_CustAppointment(CustName,EmpName,AppointmentDate,TimeFrom,TimeTo) "
       "values('供货商','小李','2024-03-06','11：00','12：00')");
  const auto list = ListAppointments("小李", "2024-03-06");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].custName, "张三");
  EXPECT_EQ(list[0].custTel, "13800000001；13900000002");
  // An empty employee lists every employee's bookings for the day: 张三 with 小李 and 李四 with admin.
  EXPECT_EQ(ListAppointments("", "2024-03-06").size(), 2u);
  EXPECT_EQ(ListAppointments("小李'", "").size(), 0u);  // a quote is a value, not SQL
}

// A delete writes one log row naming the ID; a second delete of the same ID finds nothing and
// fails.
TEST_F(AppointmentTest, DeleteIsLogged) {
  const int64_t id = Book("张三", "小李", "9：00", "10：00");
  std::string msg;
  ASSERT_TRUE(DeleteAppointment(id, msg));
  EXPECT_EQ(msg, "删除成功！");
  EXPECT_EQ(Row("select ModelName,FuncName,OperateType,OperateRemark from T_Log"),
            "客户|客户预约|删除|ID：" + std::to_string(id));
  EXPECT_FALSE(DeleteAppointment(id, msg));
  EXPECT_EQ(msg, "删除失败，请重试。");
}

// The reminder goes to both numbers of the telephone cell, costs by the message with its
// signature, and marks the booking reminded once sent.
TEST_F(AppointmentTest, ReminderIsSentAndMarksTheBooking) {
  const int64_t id = Book("张三", "小李", "9：00", "10：00");
  SmsPlan plan;
  std::string msg;
  ASSERT_TRUE(PlanAppointmentReminder(id, plan, msg)) << msg;
  EXPECT_EQ(plan.message,
            "尊敬的会员张三：您的预约时间是2024-03-06,9：00至10：00，小李负责接待您，谢谢光临！"
            "【好运来】");
  // The telephone cell is split at the full-width semicolon into two numbers.
  EXPECT_EQ(plan.numbers, (std::vector<std::string>{"13800000001", "13900000002"}));
  // One message to each of two numbers costs 2.
  EXPECT_EQ(plan.Cost(), 2);
  // The balance reply is a string compared with the cost: 1 is short and 2 is enough.
  EXPECT_FALSE(CheckReminderBalance(plan, "1", msg));
  EXPECT_EQ(msg, "短信余额不足，请点应用超市->短信充值！请联系客服。");
  EXPECT_TRUE(CheckReminderBalance(plan, "2", msg));
  std::string sendId;
  // Recording the send yields the ID whose unsent batches the runner then sends to the suite
  // server.
  ASSERT_TRUE(RecordSmsSend(plan, sendId, msg));
  CSmsBatchRunner runner;
  ASSERT_TRUE(runner.Start(SmsAccount(), UnsentSmsBatches(sendId)));
  ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }));
  // Once the runner finishes, the booking's status is 1, which the window shows as 已发送.
  EXPECT_EQ(Int("select Status from T_CustAppointment where ID=?", {id}), 1);
  ASSERT_EQ(server_.SentMessages().size(), 1u);
  EXPECT_EQ(server_.SentMessages()[0].kind, CareSms::kKindNotice);

  // A landline in the telephone cell: the customer's mobile instead.
  const int64_t other = Book("李四", "小李", "10：00", "11：00");
  ASSERT_TRUE(PlanAppointmentReminder(other, plan, msg)) << msg;
  EXPECT_EQ(plan.numbers, std::vector<std::string>{"13700000003"});
  Exec("update T_Customer set Email='' where CustCode='C2'");
  // With no mobile in either cell, planning fails on the empty number.
  EXPECT_FALSE(PlanAppointmentReminder(other, plan, msg));
  EXPECT_EQ(msg, "接收短信的手机号码为空！");
  // An ID with no booking yields no message text.
  EXPECT_FALSE(PlanAppointmentReminder(9999, plan, msg));
  EXPECT_EQ(msg, "预约提醒短信内容为空！");
  // With no account set and no cloud user, planning asks for registration.
  SetRuntime("APPACCOUNT", "");
  Exec("delete from T_CloudUser");
  EXPECT_FALSE(PlanAppointmentReminder(id, plan, msg));
  EXPECT_EQ(msg, "请先注册云账号，注册即送5条体验短信！");
}

TEST(AppointmentReminderSize, SixtyCharactersAndASignatureMakeOneMessage) {
  // 60 characters of text and "【好运来】" (5) make 65: one message; 61 make two.
  EXPECT_EQ(CareSms::MessageSize(std::string(60, 'x') + CareSms::SignSuffix("好运来")), 1);
  EXPECT_EQ(CareSms::MessageSize(std::string(61, 'x') + CareSms::SignSuffix("好运来")), 2);
}

TEST_F(AppointmentTest, EveryWriterLeavesNothingWhenAStatementFails) {
  const int64_t id = Book("张三", "小李", "9：00", "10：00");
  auto fixClock = [] { VekClock::SetFixed("2024-03-05 10:15:00"); };
  // Each sweep is given the writer as its action, a reset that re-fixes the clock, and
  // everyFaultFails set to true.
  SweepFaults(*db_, {.action = [&] { return Book("李四", "小李", "11：00", "12：00") > 0; },
                     .reset = fixClock,
                     .everyFaultFails = true});
  Appointment a;
  ASSERT_TRUE(ReadAppointment(id, a));
  a.timeTo = "11：00";
  // The edit widens the existing booking to end at 11：00 and is saved confirmed, so the overlap
  // question cannot stop it.
  SweepFaults(*db_, {.action =
                         [&] {
                           AppointmentSaveResult out;
                           return SaveAppointment(a, true, out);
                         },
                     .reset = fixClock,
                     .everyFaultFails = true});
  // The delete is swept the same way, so each of the three writers is covered.
  SweepFaults(*db_, {.action =
                         [&] {
                           std::string msg;
                           return DeleteAppointment(id, msg);
                         },
                     .reset = fixClock,
                     .everyFaultFails = true});
}

}  // namespace

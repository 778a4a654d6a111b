// The appointments window ("FKHYY"): the day view per employee with the bookings as blocks,
// booking through the editor (overlaps asked about with No as the default), the reminder over
// a real socket, deleting.
#include <QDialog>

#include "care/appointment_day_view.h"
#include "care/care_windows_test_support.h"
#include "care/cust_appointment_dlg.h"
#include "care/cust_appointment_item_dlg.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

namespace {

// Fixture for the appointments window with the clock fixed to 2024-03-05 10:15, two customers and
// the shop's message signature.
class AppointmentWindow : public CareWindowTest {
 protected:
  void SetUp() override {
    CareWindowTest::SetUp();
    VekClock::SetFixed("2024-03-05 10:15:00");
    AddCustomer("C1", "张三", "13800000001");
    // The second customer holds two mobile numbers separated by a full-width semicolon; the
    // reminder test expects both to receive the message.
    AddCustomer("C2", "李四", "13800000002；13900000002");
    db_->ExecDML("insert into S_SysSetting(SetType,SetVal) values('SMSSign','好运来')");
  }
  // Scripts the editor: customer, start and end; accepted.
  void NextBooking(const char* cust, const char* from, const char* to) {
    // The callback answers the next modal dialog, so it must be queued before the call that opens
    // the editor.
    ui_.OnNextDialog([=](QDialog& d) {
      auto& item = dynamic_cast<CCustAppointmentItemDlg&>(d);
      item.Customer()->SetSelItemByVal(cust);
      item.From()->SetSelItemByVal(from);
      item.To()->SetSelItemByVal(to);
      item.Remark()->SetWindowTextW("面部护理");
      return static_cast<int>(QDialog::Accepted);
    });
  }
  CCustAppointmentDlg* OpenWithEmployee() {
    auto* dlg = Open<CCustAppointmentDlg>("FKHYY");
    EXPECT_NE(dlg, nullptr);
    // The date is set before the employee is chosen, because SelectEmployee reloads for whatever
    // day is in the date field.
    dlg->Day()->SetTimeText("2024-03-06");
    dlg->SelectEmployee("小王");
    return dlg;
  }
};

TEST_F(AppointmentWindow, BooksTwoCustomersAndShowsTheDay) {
  auto* dlg = Open<CCustAppointmentDlg>("FKHYY");
  ASSERT_NE(dlg, nullptr);
  // Before an employee is chosen, the window shows only the hint and an empty list.
  EXPECT_EQ(dlg->Hint()->GetWindowTextW(), "请在左边员工列表中选择一个员工！");
  EXPECT_EQ(dlg->List()->GetItemCount(), 0);
  dlg->Day()->SetTimeText("2024-03-06");
  dlg->SelectEmployee("小王");

  NextBooking("张三", "9：00", "10：00");
  // ID 0 opens the editor for a new booking. It returns true once the scripted editor accepts and
  // the save succeeds.
  ASSERT_TRUE(dlg->EditBooking(0));
  NextBooking("李四", "10：00", "11：30");
  ASSERT_TRUE(dlg->EditBooking(0));
  ASSERT_EQ(dlg->List()->GetItemCount(), 2);
  EXPECT_EQ(dlg->List()->GetItemText(0, 1), "9：00 - 10：00");
  EXPECT_EQ(dlg->List()->GetItemText(1, 2), "李四");
  EXPECT_EQ(dlg->List()->GetItemText(1, 3), "13800000002；13900000002");
  EXPECT_EQ(dlg->List()->GetItemText(1, 5), "未发");
  EXPECT_TRUE(dlg->List()->IsLinkItem(0, 6));
  EXPECT_EQ(dlg->List()->GetItemText(0, 7), "修改");
  const auto& blocks = dlg->DayView()->Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(dlg->DayView()->Employees()[blocks[1].column], "小王");
  // 10：00 and 11：30 are slots 2 and 5 in the half-hour list that starts at 9：00.
  EXPECT_EQ(blocks[1].fromSlot, 2);
  EXPECT_EQ(blocks[1].toSlot, 5);
  EXPECT_FALSE(dlg->DayView()->BlockRect(blocks[0].id).isEmpty());

  // An overlapping booking is asked about, No by default, and not saved.
  NextBooking("张三", "11：00", "12：00");
  // Answers No to the overlap question, so the save is dropped and EditBooking returns false.
  ui_.AnswerNext(0);
  EXPECT_FALSE(dlg->EditBooking(0));
  const auto boxes = ui_.Log();
  bool asked = false;
  // The question must be a yes/no box that defaults to No and names the clashing booking.
  for (const auto& b : boxes)
    asked |= b.kind == "box" && b.buttons == VEK_BTN_YESNO_DEFNO &&
             b.text == "小王在2024-03-06该时段已有预约：李四 10：00 - 11：30。是否仍要保存？";
  EXPECT_TRUE(asked);
  EXPECT_EQ(dlg->List()->GetItemCount(), 2);
  // The window is sized to its own default before the picture is taken.
  dlg->resize(1040, 680);
  Shot(*dlg, "appointments_day.png");
}

TEST_F(AppointmentWindow, SendsTheReminderAndMarksTheBooking) {
  auto* dlg = OpenWithEmployee();
  NextBooking("李四", "14：00", "15：00");
  ASSERT_TRUE(dlg->EditBooking(0));
  ui_.Clear();
  // Answers Yes to the cost question that follows the balance check.
  ui_.AnswerNext(1);
  dlg->List()->ClickCell(0, 6);  // "发短信"
  // The balance call and the send run off this thread; waiting on Busy lets their replies reach
  // the window.
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  const std::string question = ui_.Texts("box").empty() ? "" : ui_.Texts("box")[0];
  // Two numbers each getting one message make two messages in all.
  EXPECT_EQ(question, "短信长度为56个字符，号码2个，\r\n约消耗2条短信，是否继续发送？");
  EXPECT_TRUE(ui_.Saw("短信已发送！"));
  EXPECT_EQ(dlg->List()->GetItemText(0, 5), "已发送");
  ASSERT_EQ(server_.SentMessages().size(), 1u);
  // Both numbers from the telephone cell go out in one request, joined by commas.
  EXPECT_EQ(server_.SentMessages()[0].numbers, "13800000002,13900000002");
  EXPECT_EQ(server_.SentMessages()[0].message,
            "尊敬的会员李四：您的预约时间是2024-03-06,14：00至15：00，小王负责接待您，谢谢光临！"
            "【好运来】");

  // A balance of 1 is below the cost of 2, so the second attempt stops before any question is
  // asked.
  server_.SetSmsBalance(1);
  ui_.Clear();
  dlg->List()->ClickCell(0, 6);
  ASSERT_TRUE(WaitUntil([&] { return !dlg->Busy(); }));
  EXPECT_EQ(ui_.LastText(), "短信余额不足，请点应用超市->短信充值！请联系客服。");
}

TEST_F(AppointmentWindow, DeletesAfterAQuestionWithNoAsDefault) {
  auto* dlg = OpenWithEmployee();
  NextBooking("张三", "9：00", "10：00");
  ASSERT_TRUE(dlg->EditBooking(0));
  ui_.Clear();
  // The first delete is answered No: exactly one question is logged and the row stays.
  ui_.AnswerNext(0);
  // Column 8 is the delete link, and column 6 is the message link.
  dlg->List()->ClickCell(0, 8);
  ASSERT_EQ(ui_.Log().size(), 1u);
  EXPECT_EQ(ui_.Log()[0].text, "确认删除预约记录吗？");
  EXPECT_EQ(ui_.Log()[0].buttons, VEK_BTN_YESNO_DEFNO);
  EXPECT_EQ(dlg->List()->GetItemCount(), 1);
  ui_.AnswerNext(1);
  dlg->List()->ClickCell(0, 8);
  EXPECT_EQ(ui_.LastText(), "删除成功！");
  EXPECT_EQ(dlg->List()->GetItemCount(), 0);
  EXPECT_TRUE(dlg->DayView()->Blocks().empty());
}

// An editor accepted with only a start time is refused on the customer field and writes nothing.
TEST_F(AppointmentWindow, EditorRefusesAtTheField) {
  auto* dlg = OpenWithEmployee();
  ui_.OnNextDialog([](QDialog& d) {
    auto& item = dynamic_cast<CCustAppointmentItemDlg&>(d);
    item.From()->SetSelItemByVal("9：00");
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_FALSE(dlg->EditBooking(0));
  EXPECT_EQ(ui_.LastText(), "请选择客户！");
  EXPECT_EQ(Int("select count(1) from T_CustAppointment"), 0);
}

}  // namespace

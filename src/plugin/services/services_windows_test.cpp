// The service card, service item, care record, call-back and repair windows driven through the
// scripted interaction: the front-desk journey of a beauty shop (a course card sold half paid,
// three treatments, the call-back reminder, the call, the rest collected, a repair of a sold
// unit), the refusals at their fields, the right and the "否" of each deletion, the host's
// customer hand-over, the lists' paging and export, and every window drawing. With
// VEK_SERVICE_SHOTS set to a folder the journey leaves a picture of each window there.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>

#include <cstdlib>
#include <fstream>

#include "customer/cust_edit_dlg.h"
#include "customer/cust_tabs_dlg.h"
#include "customer/cust_windows_test_support.h"
#include "frame/customer_main_dlg.h"
#include "frame/placeholder_dlg.h"
#include "member/service_cards.h"
#include "services/callback_edit_dlg.h"
#include "services/callback_list_dlg.h"
#include "services/care_records.h"
#include "services/cs_record_edit_dlg.h"
#include "services/cs_record_list_dlg.h"
#include "services/cust_new_card.h"
#include "services/cust_new_card_detail.h"
#include "services/cust_new_card_list.h"
#include "services/prod_repair_dlg.h"
#include "services/prod_repair_edit_dlg.h"
#include "services/service_edit_dlg.h"
#include "services/service_items.h"
#include "services/services_list_dlg.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

// One QApplication serves every test. It is created on the first call and never deleted. argc and
// argv are static because QApplication keeps references to them for its whole life.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "services_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

using namespace CCustomerBLL;

class ServiceWindows : public CustWindowTest {
 protected:
  // 小美 has IsUser 1, which makes her selectable as the technician in the journey. SVT01 is the
  // category that service items are put in. The T_ProdIMEI row is the sale of serial SN20240001 to
  // C2, which the repair tests look up.
  void SetUp() override {
    CustWindowTest::SetUp();
    AddCustomer("C1", "张三", "13800000001");
    AddCustomer("C2", "李四", "13800000002");
    db_->ExecDML("insert into T_User(ID,UserName,IsAdmin,IsUser) values(8,'小美',0,1)");
    db_->ExecDML("insert into T_ProdType(ProdTypeID,ProdTypeName,TypeType) values('SVT01',"
                 "'美容护理',1)");
    db_->ExecDML("insert into T_ProdIMEI(FileKey,ProdID,BillType,BillCode,BillDate,CustID,IMEINO)"
                 " values('I1','P5','销售单','XSD20240102003','2024-01-02','C2','SN20240001')");
    // When the variable is unset, shots_ stays empty and Shot does nothing.
    shots_ = std::getenv("VEK_SERVICE_SHOTS") ? std::getenv("VEK_SERVICE_SHOTS") : "";
  }
  // The next modal dialog of class T is filled by fill and accepted.
  template <class T>
  void Next(std::function<void(T&)> fill) {
    // The handler answers the next modal dialog. The reference dynamic_cast throws std::bad_cast
    // when a dialog of another class opens, so a wrong dialog order fails the test. Returning
    // result() after accept() reports Accepted to the code that opened the dialog.
    ui_.OnNextDialog([fill](QDialog& d) {
      fill(dynamic_cast<T&>(d));
      d.accept();
      return d.result();
    });
  }
  // The window is enlarged to at least 1100x640 and shown, and pending events are processed, so
  // the layout is drawn before the grab.
  void Shot(QWidget* w, const std::string& name) {
    if (shots_.empty() || !w) return;
    QDir().mkpath(QString::fromStdString(shots_));
    w->resize(w->size().expandedTo(QSize(1100, 640)));
    w->show();
    QApplication::processEvents();
    w->grab().save(QString::fromStdString(shots_ + "/" + name + ".png"));
  }
  void Item(const ServiceItemInput& in) {
    ServiceItemResult r;
    EXPECT_TRUE(SaveServiceItemAction(in, r)) << r.msg;
  }
  // A ten-use course card of 1000 sold to 张三 with 500 paid, through the actions.
  std::string CourseCard() {
    // The item is created only once, so the tests that sell two cards do not add a second item of
    // the same name.
    if (Int("select count(*) from T_Services where ServiceName='美容十次卡'") == 0)
      Item({.serType = 1, .serviceName = "美容十次卡", .salePrice = 1000});
    ServiceCardIssue in;
    in.custName = "张三";
    in.prodName = "美容十次卡";
    in.times = "10";
    // Discount 1000 with 500 paid leaves 500 owed, which becomes the customer's CurAmount.
    in.salePrice = in.discountPrice = 1000;
    in.getAmount = 500;
    in.account = "现金";
    in.adviser = "admin";
    in.startDate = "2024-03-05";
    in.endDate = "2025-03-04";
    ServiceCardResult r;
    EXPECT_TRUE(IssueServiceCard(in, r)) << r.msg;
    return r.cscid;
  }
  std::string shots_;
};

// What a new user does in the shop: a service item and a ten-use course card; the card sold to
// 张三 with half paid; three treatments, one paid on the spot; tomorrow's call-back reminder and
// the call; the rest of the card collected; a repair of the earphones sold to 李四.
TEST_F(ServiceWindows, TheFrontDeskJourney) {
  auto* items = Open<CServicesListDlg>("FFWXM");
  ASSERT_NE(items, nullptr);
  // The first item is a single service in 美容护理 at 120 with one standard hour. The second, with
  // Kind "1", is a course card at 1000.
  Next<CServiceEditDlg>([](CServiceEditDlg& d) {
    d.Type()->SetSelItemByVal("美容护理", 1);
    d.NameEdit()->SetWindowTextW("面部护理");
    d.PriceEdit()->SetWindowTextW("120");
    d.TimesEdit()->SetWindowTextW("1");
  });
  ASSERT_TRUE(items->NewItem());
  Next<CServiceEditDlg>([](CServiceEditDlg& d) {
    d.Kind()->SetSelItemByVal("1");
    d.Type()->SetSelItemByVal("美容护理", 1);
    d.NameEdit()->SetWindowTextW("美容十次卡");
    d.PriceEdit()->SetWindowTextW("1000");
  });
  ASSERT_TRUE(items->NewItem());
  // Column 2 is the name and column 3 the type text, which reads 服务疗程卡 for kind 1.
  EXPECT_EQ((std::vector<std::string>{"美容十次卡", "面部护理"}), Column(items->List(), 2));
  EXPECT_EQ("服务疗程卡|美容护理", items->List()->GetItemText(0, 3) + "|" +
                                     items->List()->GetItemText(0, 4));
  Shot(items, "01_service_items");

  auto* cards = Open<CCustNewCardList>("FKKJL");
  ASSERT_NE(cards, nullptr);
  Next<CCustNewCard>([](CCustNewCard& d) {
    d.Customer()->SetSelItemByVal("张三", 1);
    d.Product()->SetSelItemByVal("美容十次卡", 1);
    d.ContentEdit()->SetWindowTextW("面部护理十次");
    d.TimesEdit()->SetWindowTextW("10");
    d.PriceEdit()->SetWindowTextW("1000");
    d.DiscountEdit()->SetWindowTextW("1000");
    d.PaidEdit()->SetWindowTextW("500");
  });
  ASSERT_TRUE(cards->IssueCard(kCourseCard));
  // Row columns 11, 12 and 13 are the amount owed, the number of uses and the uses made. 1000
  // discounted with 500 paid gives 500 owed, 10 uses and 0 used.
  EXPECT_EQ("总金额：1000.00    欠款：500.00", cards->Footer()->GetWindowTextW());
  EXPECT_EQ("张三|美容十次卡|500.00|10|0",
            cards->List()->GetItemText(0, 1) + "|" + cards->List()->GetItemText(0, 3) + "|" +
                cards->List()->GetItemText(0, 11) + "|" + cards->List()->GetItemText(0, 12) +
                "|" + cards->List()->GetItemText(0, 13));
  EXPECT_EQ(500, Num("select CurAmount from T_Customer where CustCode='C1'"));
  Shot(cards, "02_service_cards");
  const std::string card = Str("select CSCID from T_CustSerCard");

  auto* records = Open<CCSRecordListDlg>("FFWJL");
  ASSERT_NE(records, nullptr);
  // The first two treatments are charged to the card that LoadCards offers at index 0.
  for (int i = 0; i < 2; ++i) {
    Next<CCSRecordEditDlg>([&](CCSRecordEditDlg& d) {
      d.Customer()->SetSelItemByVal("张三", 1);
      d.LoadCards();  // the new card is chosen
      EXPECT_EQ(card, d.Card()->GetSelValByIndex(0));
      d.Service()->SetSelItemByVal("面部护理", 1);
      d.DoUser()->SetSelItemByVal("小美", 1);
    });
    ASSERT_TRUE(records->NewRecord()) << ui_.LastText();
  }
  // The third treatment is paid on the spot.
  Next<CCSRecordEditDlg>([&](CCSRecordEditDlg& d) {
    d.Customer()->SetSelItemByVal("张三", 1);
    d.LoadCards();
    d.Card()->SetCurSel(0);
    d.Service()->SetSelItemByVal("面部护理", 1);
    d.PriceEdit()->SetWindowTextW("120");
    d.DiscountEdit()->SetWindowTextW("100");
    d.ReceivedEdit()->SetWindowTextW("100");
    d.NextEdit()->SetWindowTextW("2024-03-12");
  });
  ASSERT_TRUE(records->NewRecord()) << ui_.LastText();
  EXPECT_EQ(3, records->List()->GetItemCount());
  EXPECT_EQ("2", Str("select UsedTime from T_CustSerCard"));
  // Column 8 sums to 100.00, the one payment received in the three records.
  EXPECT_EQ("100.00", records->List()->GetSumText(8));
  Shot(records, "03_care_records");

  // Tomorrow's call-back reminders wait in the call-back list.
  auto* calls = Open<CCallBackListDlg>("FHFJL");
  ASSERT_NE(calls, nullptr);
  // Each of the three records left a reminder dated 2024-03-06 with the state 未到期 for 张三.
  ASSERT_EQ(3, calls->Waiting()->GetItemCount());
  EXPECT_EQ("2024-03-06|未到期|张三", calls->Waiting()->GetItemText(0, 0) + "|" +
                                        calls->Waiting()->GetItemText(0, 1) + "|" +
                                        calls->Waiting()->GetItemText(0, 2));
  Shot(calls, "04_callbacks_waiting");
  calls->Waiting()->SelectRow(0);
  Next<CCallBackEditDlg>([](CCallBackEditDlg& d) {
    EXPECT_FALSE(d.Record()->GetSelValByIndex(0).empty());
    d.ContentEdit()->setPlainText(QString::fromUtf8("皮肤状态好转，约下周再来"));
    d.NextEdit()->SetWindowTextW("2024-03-13");
  });
  // Logging the call moves the chosen reminder from the waiting grid (3 to 2) to the logged list,
  // along with the content text.
  ASSERT_TRUE(calls->LogCall()) << ui_.LastText();
  EXPECT_EQ(2, calls->Waiting()->GetItemCount());
  EXPECT_EQ(1, calls->List()->GetItemCount());
  EXPECT_EQ("皮肤状态好转，约下周再来", calls->List()->GetItemText(0, 8));
  Shot(calls, "05_callback_logged");

  // The rest of the card is collected from the card list.
  cards->Search();
  cards->List()->SelectRow(0);
  // The collection form is accepted unchanged with the proposed 500, which brings both the footer
  // and CurAmount to zero owed.
  Next<CustWnd::CFormDialog>([](CustWnd::CFormDialog&) {});  // the amount owed is proposed
  ASSERT_TRUE(cards->CollectSelected()) << ui_.LastText();
  EXPECT_EQ("总金额：1000.00    欠款：0.00", cards->Footer()->GetWindowTextW());
  EXPECT_EQ(0, Num("select CurAmount from T_Customer where CustCode='C1'"));
  // The detail window lists two rows and no note, and it is rejected, so nothing changes.
  ui_.OnNextDialog([&](QDialog& d) {
    auto& detail = dynamic_cast<CCustNewCardDetail&>(d);
    EXPECT_EQ(2, detail.List()->GetItemCount());
    EXPECT_EQ("", detail.Note()->GetWindowTextW());
    Shot(&detail, "06_card_detail");
    return static_cast<int>(QDialog::Rejected);
  });
  cards->List()->SelectRow(0);
  EXPECT_TRUE(cards->ShowDetail());

  // A repair of the earphones sold to 李四, the serial number scanned in lower case.
  auto* repairs = Open<CProdRepairDlg>("FFXGL");
  ASSERT_NE(repairs, nullptr);
  Next<CProdRepairEditDlg>([](CProdRepairEditDlg& d) {
    // The serial is typed in lower case with a space, and LookUp still finds the sale of
    // SN20240001 to 李四.
    d.SerialEdit()->SetWindowTextW("sn2024 0001");
    ASSERT_TRUE(d.LookUp());
    EXPECT_EQ("客户：李四  销售单：XSD20240102003  销售日期：2024-01-02",
              d.SaleText()->GetWindowTextW());
    d.AmountEdit()->SetWindowTextW("30");
    d.State()->SetSelItemByVal("维修中");
    d.RemarkEdit()->SetWindowTextW("左耳无声");
  });
  ASSERT_TRUE(repairs->NewRepair()) << ui_.LastText();
  repairs->SerialEdit()->SetWindowTextW("SN2024");
  repairs->Search();
  // Searching "SN2024" returns the new repair row and the sale row, which column 0 labels 维修 and
  // 销售.
  EXPECT_EQ((std::vector<std::string>{"维修", "销售"}), Column(repairs->List(), 0));
  EXPECT_EQ("【维修中】左耳无声", repairs->List()->GetItemText(0, 5));
  Shot(repairs, "07_repairs");
  EXPECT_EQ("C2|XSD20240102003", Str("select CustID||'|'||BillCode from T_ProdRepBill"));
  // Every queued dialog handler was used.
  EXPECT_EQ(0, ui_.Unanswered());
}

// Each failing Issue stops at the first bad field and shows its tip, in this order: customer,
// card, zero uses, non-integer uses, paid above discount, paid out of range, then adviser.
TEST_F(ServiceWindows, IssueRefusalsStandAtTheirFields) {
  Item({.serType = 1, .serviceName = "美容十次卡", .salePrice = 1000});
  CCustNewCard dlg(nullptr, "", kCourseCard);
  EXPECT_FALSE(dlg.Issue());
  EXPECT_EQ("请输入客户名称!", ui_.LastText());
  dlg.Customer()->SetSelItemByVal("张三", 1);
  EXPECT_FALSE(dlg.Issue());
  EXPECT_EQ("请选择疗程卡！", ui_.LastText());
  dlg.Product()->SetSelItemByVal("美容十次卡", 1);
  dlg.TimesEdit()->SetWindowTextW("0");
  EXPECT_FALSE(dlg.Issue());
  EXPECT_EQ("服务次数不能为零!", ui_.LastText());
  dlg.TimesEdit()->SetWindowTextW("十");
  EXPECT_FALSE(dlg.Issue());
  EXPECT_EQ("服务次数[十]不正确，请输入整数！", ui_.LastText());
  dlg.TimesEdit()->SetWindowTextW("10");
  dlg.DiscountEdit()->SetWindowTextW("800");
  dlg.PaidEdit()->SetWindowTextW("900");
  EXPECT_FALSE(dlg.Issue());
  EXPECT_EQ("开卡收款不能大于优惠价！", ui_.LastText());
  dlg.PaidEdit()->SetWindowTextW("1e99");
  EXPECT_FALSE(dlg.Issue());
  EXPECT_EQ("开卡收款[1e99]不正确，请输入0到1000000000之间的数字！", ui_.LastText());
  dlg.PaidEdit()->SetWindowTextW("400");
  dlg.Adviser()->SetCurSel(0);
  EXPECT_FALSE(dlg.Issue());
  EXPECT_EQ("顾问不能为空，请选择！", ui_.LastText());
  dlg.Adviser()->SetSelItemByVal("admin", 1);
  EXPECT_TRUE(dlg.Issue());
  EXPECT_EQ("客户开卡成功！", ui_.LastText());
  // A discount of 800 with 400 paid leaves 400 owed.
  EXPECT_EQ(0, Int("select count(*) from T_CustSerCard where OweAmount<>400"));
}

// Deleting a card needs the right 010122 and a "是" to a question whose default is "否".
TEST_F(ServiceWindows, CardDeletionRightQuestionAndCollection) {
  CourseCard();
  auto* cards = Open<CCustNewCardList>("FKKJL");
  ASSERT_NE(cards, nullptr);
  cards->List()->SelectRow(0);
  // User id 7 is refused for want of the right, while user 1 passes.
  SetRuntime("_CURUSERID", "7");
  EXPECT_FALSE(cards->DeleteSelected());
  EXPECT_EQ("您没有权限，请联系管理员！", ui_.LastText());
  SetRuntime("_CURUSERID", "1");
  // Answer 0 is the "否" that keeps the card, and answer 1 confirms the deletion.
  ui_.AnswerNext(0);
  EXPECT_FALSE(cards->DeleteSelected());
  EXPECT_EQ("确认删除开卡记录？", ui_.Log().back().text);
  EXPECT_EQ(VEK_BTN_YESNO_DEFNO, ui_.Log().back().buttons);
  EXPECT_EQ(1, Int("select count(*) from T_CustSerCard"));
  ui_.AnswerNext(1);
  EXPECT_TRUE(cards->DeleteSelected());
  EXPECT_EQ("删除开卡记录成功！", ui_.LastText());
  EXPECT_EQ(0, cards->List()->GetItemCount());
  // Deleting the card also removes the 500 it added to 张三's CurAmount.
  EXPECT_EQ(0, Num("select CurAmount from T_Customer where CustCode='C1'"));

  // A card paid in full owes nothing to collect.
  ServiceCardIssue in;
  in.custName = "李四";
  in.prodName = "美容十次卡";
  in.times = "5";
  // Price, discount and paid amount are all 300, so nothing is owed and collection is refused.
  in.salePrice = in.discountPrice = in.getAmount = 300;
  in.account = "现金";
  in.adviser = "admin";
  in.startDate = "2024-03-05";
  in.endDate = "2024-12-31";
  ServiceCardResult r;
  ASSERT_TRUE(IssueServiceCard(in, r)) << r.msg;
  cards->Search();
  cards->List()->SelectRow(0);
  EXPECT_FALSE(cards->CollectSelected());
  EXPECT_EQ("当前单据客户欠款为零，不能收款！", ui_.LastText());
}

TEST_F(ServiceWindows, CardListFiltersRememberedExportAndHostCommands) {
  CourseCard();
  CourseCard();
  auto* cards = Open<CCustNewCardList>("FKKJL");
  ASSERT_NE(cards, nullptr);
  EXPECT_EQ(2, cards->List()->GetItemCount());
  // The owing filter is stored in the client INI under CUSTNEWCARDLIST/CHECKOWE. Both cards owe,
  // so they stay in the list.
  cards->OwingCheck()->click();
  EXPECT_EQ("1", CUtil::GetVekClientINIVal("CUSTNEWCARDLIST", "CHECKOWE", "0"));
  // Command 101 with a name fills the customer field and searches. 李四 has no cards.
  cards->OnCommand(101, "李四");
  EXPECT_EQ("李四", cards->Customer()->GetWindowTextW());
  EXPECT_EQ(0, cards->List()->GetItemCount());
  cards->OnCommand(101, "张三");
  EXPECT_EQ(2, cards->List()->GetItemCount());
  EXPECT_EQ("张三从2024-03-01到2024-03-05的开卡记录", cards->ExportTitle());
  const std::string file = home_ + "/cards.xlsx";
  // The file dialog is answered by selecting the target file.
  ui_.OnNextDialog([&](QDialog& d) {
    static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(file));
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(cards->Export());
  // The export runs as a job of the bar, so the test waits for it. An .xlsx file is a zip archive
  // and starts with "PK".
  cards->ExportBar()->WaitFinished();
  EXPECT_EQ("导出成功！", cards->ExportBar()->LastOutcome());
  std::ifstream in(file, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  EXPECT_EQ(std::string("PK"), std::string(magic, 2));

  // A second window remembers the check boxes.
  auto* again = Open<CCustNewCardList>("FKKJL");
  EXPECT_EQ(1, again->OwingCheck()->GetCheck());
}

TEST_F(ServiceWindows, CareRecordRefusalsAndDeletion) {
  const std::string card = CourseCard();
  Item({.serviceName = "面部护理", .salePrice = 120});
  CCSRecordEditDlg dlg(nullptr, "张三");
  dlg.Card()->SetCurSel(0);
  dlg.Service()->SetSelItemByVal("面部护理", 1);
  dlg.DiscountEdit()->SetWindowTextW("100");
  // Receiving 150 against a discounted 100 is refused.
  dlg.ReceivedEdit()->SetWindowTextW("150");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("收款金额不能大于折后金额！", ui_.LastText());
  dlg.ReceivedEdit()->SetWindowTextW("100");
  // 2024-02-30 is not a real day, and "明天" fails ReadDay on length.
  dlg.NextEdit()->SetWindowTextW("2024-02-30");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("日期[2024-02-30]不正确！", ui_.LastText());
  dlg.NextEdit()->SetWindowTextW("");
  dlg.CallbackEdit()->SetWindowTextW("明天");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("日期[明天]不正确！", ui_.LastText());
  dlg.CallbackEdit()->SetWindowTextW("");
  // A card given to another customer is no longer offered.
  db_->ExecDML("update T_CustSerCard set CustID='C2' where CSCID=?", {card});
  dlg.LoadCards();
  EXPECT_EQ(1, dlg.Card()->GetCount());
  EXPECT_EQ(0, Int("select count(*) from T_CSRecords"));
  ASSERT_TRUE(dlg.Save()) << ui_.LastText();
  EXPECT_EQ("客户护理记录保存成功！", ui_.LastText());

  auto* records = Open<CCSRecordListDlg>("FFWJL");
  ASSERT_EQ(1, records->List()->GetItemCount());
  records->List()->SelectRow(0);
  // Collecting a record paid in full.
  EXPECT_FALSE(records->CollectSelected());
  EXPECT_EQ("该单没有欠款，不用收款！", ui_.LastText());
  ui_.AnswerNext(0);
  EXPECT_FALSE(records->DeleteSelected());
  EXPECT_EQ("是否确认要删除该条护理记录？", ui_.Log().back().text);
  EXPECT_EQ(VEK_BTN_YESNO_DEFNO, ui_.Log().back().buttons);
  ui_.AnswerNext(1);
  EXPECT_TRUE(records->DeleteSelected());
  EXPECT_EQ(0, records->List()->GetItemCount());
  EXPECT_EQ(0, Int("select count(*) from T_Receipts where BillType=9"));
}

TEST_F(ServiceWindows, CardDetailSaysWhenThereIsNoOpenCard) {
  // A customer with no open card gets the note and no rows.
  CCustNewCardDetail none(nullptr, "李四");
  EXPECT_EQ("您还没有开卡或已消耗完，请点上方操作区开卡！", none.Note()->GetWindowTextW());
  const std::string card = CourseCard();
  Item({.serviceName = "面部护理", .salePrice = 120});
  CareRecordInput in;
  in.custName = "张三";
  in.cscid = card;
  in.serviceName = "面部护理";
  in.doneDate = "2024-03-05";
  CareRecordResult r;
  ASSERT_TRUE(SaveCareRecord(in, r)) << r.msg;
  CCustNewCardDetail detail(nullptr, "张三", card);
  ASSERT_EQ(1, detail.List()->GetItemCount());
  // Column 3 shows the service day and a 0. Column 7 is a link that deletes the record after a
  // "是".
  EXPECT_EQ("2024-03-05 / 0", detail.List()->GetItemText(0, 3));
  EXPECT_TRUE(detail.List()->IsLinkItem(0, 7));
  ui_.AnswerNext(1);
  detail.List()->ClickCell(0, 7);
  EXPECT_EQ("是否确认要删除该条护理记录？", ui_.Texts("box").back());
  EXPECT_EQ(0, detail.List()->GetItemCount());
  // The deletion gives the card's use back, so UsedTime returns to 0 and the window reports a
  // change.
  EXPECT_TRUE(detail.Changed());
  EXPECT_EQ("0", Str("select UsedTime from T_CustSerCard"));
}

TEST_F(ServiceWindows, ServiceItemDeletionAsksByWhetherItWasUsed) {
  auto* items = Open<CServicesListDlg>("FFWXM");
  // The item is added after the window opened, so Search is needed to show it.
  Item({.serviceName = "面部护理", .salePrice = 120});
  items->Search();
  items->List()->SelectRow(0);
  ui_.AnswerNext(0);
  EXPECT_FALSE(items->DeleteSelected());
  EXPECT_EQ("是否确认要删除该服务项目？", ui_.Log().back().text);
  EXPECT_EQ(VEK_BTN_YESNO_DEFNO, ui_.Log().back().buttons);
  // Clearing the name makes the edit fail with its tip, and the list stays as it was.
  Next<CServiceEditDlg>([](CServiceEditDlg& d) { d.NameEdit()->SetWindowTextW(""); });
  EXPECT_FALSE(items->EditSelected());
  EXPECT_EQ("请输入服务项目名称！", ui_.LastText());
  ui_.AnswerNext(1);
  EXPECT_TRUE(items->DeleteSelected());
  EXPECT_EQ(0, items->List()->GetItemCount());
}

TEST_F(ServiceWindows, RepairRefusalsAndDeletion) {
  // An empty serial is refused in a popup, and a negative fee is refused by the amount reader.
  CProdRepairEditDlg dlg(nullptr, "");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("请输入串号！", ui_.Texts("popup").back());
  dlg.SerialEdit()->SetWindowTextW("NEW-1");
  dlg.AmountEdit()->SetWindowTextW("-3");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("维修费用[-3]不正确，请输入0到1000000000之间的数字！", ui_.LastText());
  dlg.AmountEdit()->SetWindowTextW("12");
  // An unknown serial still saves, and the sale text says that no sale was found.
  ASSERT_TRUE(dlg.Save());
  EXPECT_EQ("该串号没有销售记录", dlg.SaleText()->GetWindowTextW());
  auto* repairs = Open<CProdRepairDlg>("FFXGL");
  EXPECT_EQ(2, repairs->List()->GetItemCount());  // with the sale of SN20240001
  // The search matches "new-1" to NEW-1 despite the case.
  repairs->SerialEdit()->SetWindowTextW("new-1");
  repairs->Search();
  ASSERT_EQ(1, repairs->List()->GetItemCount());
  repairs->List()->SelectRow(0);
  ui_.AnswerNext(0);
  EXPECT_FALSE(repairs->DeleteSelected());
  EXPECT_EQ("您确认要删除这个返修记录吗？", ui_.Log().back().text);
  EXPECT_EQ(VEK_BTN_YESNO_DEFNO, ui_.Log().back().buttons);
  ui_.AnswerNext(1);
  EXPECT_TRUE(repairs->DeleteSelected());
  EXPECT_EQ("删除成功！", ui_.LastText());
  EXPECT_EQ(0, repairs->List()->GetItemCount());
}

// The customer editor's service tab and repair tab open the windows with the customer filled
// in; the start page hands the customer typed in its search box to the service windows.
TEST_F(ServiceWindows, CustomerWindowsOpenTheServiceWindowsForTheCustomer) {
  CourseCard();
  auto* editor = Open<CCustEditDlg>("FKHGLXZ01");
  ASSERT_NE(editor, nullptr);
  // Command 101 "Modify" loads C1 into the editor, and its service page lists the card.
  editor->OnCommand(101, "Modify", "C1");
  ASSERT_EQ(1, editor->ServicePage()->List()->GetItemCount());
  for (const char* code : {"FKKJL", "FFWJL", "FHFJL", "FFXGL"}) {
    std::string shown;
    // Whichever list window opens, its customer text is captured and the window is rejected.
    ui_.OnNextDialog([&](QDialog& d) {
      if (auto* w = dynamic_cast<CCustNewCardList*>(&d)) shown = w->Customer()->GetWindowTextW();
      if (auto* w = dynamic_cast<CCSRecordListDlg*>(&d)) shown = w->Customer()->GetWindowTextW();
      if (auto* w = dynamic_cast<CCallBackListDlg*>(&d)) shown = w->Customer()->GetWindowTextW();
      if (auto* w = dynamic_cast<CProdRepairDlg*>(&d)) shown = w->CustomerName();
      return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_TRUE(OpenFuncForCustomer(code, "张三", editor)) << code;
    EXPECT_EQ("张三", shown) << code;
  }

  auto* home = Open<CCustomerMainDlg>("FKHGL01");
  ASSERT_NE(home, nullptr);
  // With a name in the start page's search box, a function click is handed to the host as command
  // 101 with the name. With the box empty, it is handed over as command 100 without a name.
  home->OnCommand(101, "张三");
  host_.calls.clear();
  home->OnFuncItemClick("FFWJL", {});
  home->OnCommand(101, "");
  home->OnFuncItemClick("FFXGL", {});
  ASSERT_EQ(2u, host_.calls.size());
  EXPECT_EQ("101|FFWJL|张三", std::to_string(host_.calls[0].cmd) + "|" + host_.calls[0].funcCode +
                                 "|" + host_.calls[0].text);
  EXPECT_EQ("100|FFXGL", std::to_string(host_.calls[1].cmd) + "|" + host_.calls[1].funcCode);
}

TEST_F(ServiceWindows, EveryWindowDraws) {
  CourseCard();
  // Each function code is loaded through the host, resized and grabbed. It must draw something and
  // must not be the placeholder window.
  for (const char* code : {"FKKJL", "FFWXM", "FFWJL", "FHFJL", "FFXGL"}) {
    CPluginItem* item = LoadPluginItem(&host_, code);
    ASSERT_NE(item, nullptr) << code;
    QWidget* w = WidgetFromHwnd(item->m_hWnd);
    w->resize(1100, 640);
    EXPECT_TRUE(Drawn(w->grab().toImage())) << code;
    EXPECT_EQ(nullptr, dynamic_cast<CFuncPlaceholderDlg*>(w)) << code;
  }
}

}  // namespace

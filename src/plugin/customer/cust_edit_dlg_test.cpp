/*
 * Drives the customer editor the way a user would and checks what it leaves behind: rows in the
 * test database, the messages and questions the scripted interaction logged, the calls the host
 * recorded, and files under the home folder. SetUp gives every test one customer, K1 张三, with a
 * contact, a log entry and a sale bill, so renames and clashes have something to collide with.
 * Questions are answered in advance with AnswerNext, 1 for "是" and 0 for "否". When Unanswered() is
 * 0 at the end, every queued answer was used, so a question that never came would fail the test.
 */
#include "customer/cust_edit_dlg.h"

#include <QImage>
#include <QPlainTextEdit>
#include <filesystem>

#include "customer/cust_comm_dlg.h"
#include "customer/cust_contact_dlg.h"
#include "customer/cust_windows_test_support.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

namespace {

namespace fs = std::filesystem;

class CustEditTest : public CustWindowTest {
 protected:
  void SetUp() override {
    CustWindowTest::SetUp();
    // 张三 with a contact, a log entry and a sale bill under his name.
    AddCustomer("K1", "张三", "13800001111");
    db_->ExecDML(
        "insert into T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone) "
        "values('小张','K1','张三','139')");
    db_->ExecDML(
        "insert into T_Communicate(FileKey,CompanyCode,CompanyName,ComContent) "
        "values('F1','K1','张三','初次拜访')");
    db_->ExecDML("insert into T_Sale(BillCode,CompanyCode,CompanyName) values('XSD1','K1','张三')");
  }
  // Opens the window registered under that function code; "FKHGLXZ02" gives the merchant variant.
  CCustEditDlg* OpenEditor(const char* code = "FKHGLXZ01") {
    CCustEditDlg* dlg = Open<CCustEditDlg>(code);
    EXPECT_NE(dlg, nullptr);
    return dlg;
  }
  // Counts only rows of CustType 1 with exactly that name, so proposed names such as 张三1 are
  // counted apart from 张三.
  int Customers(const std::string& name) {
    return Int("select count(*) from T_Customer where CustName=? and CustType=1", {name});
  }
};

// A freshly opened editor is a new customer: it has no code, holds the defaults NewCustomer sets,
// and has shown nothing to the user.
TEST_F(CustEditTest, NewCustomerStartsWithTheFirstCategoryAndDefaults) {
  CCustEditDlg* dlg = OpenEditor();
  EXPECT_EQ(dlg->Category()->GetWindowTextW(), "普通客户");
  EXPECT_EQ(dlg->Birthday()->GetTimeText(), "1980-01-01");
  EXPECT_EQ(dlg->InitAmountEdit()->GetWindowTextW(), "0.00");
  EXPECT_TRUE(dlg->CustCode().empty());
  EXPECT_TRUE(ui_.Log().empty());
}

// The telephone "0571-8888" comes back as "05718888", so the dash is dropped on saving. An emptied
// opening amount is stored as 0.0 and the discount as 100.0. After the save, the code is the
// stored one, the contacts tab has it, and the opening amount is locked. Both change-file folders
// hold something because ISMYSQLSERVER is "1", and the last host call is 105.
TEST_F(CustEditTest, NewCustomerIsSavedWithItsFilesAndTheTabsFollow) {
  SetRuntime("ISMYSQLSERVER", "1");  // server change files on
  CCustEditDlg* dlg = OpenEditor();
  dlg->NameEdit()->SetWindowTextW("李四");
  dlg->TelEdit()->SetWindowTextW("0571-8888");
  dlg->InitAmountEdit()->SetWindowTextW("");
  ASSERT_TRUE(dlg->Save());
  EXPECT_EQ(ui_.Texts("tip").back(), "客户资料保存成功");
  EXPECT_EQ(Str("select Tel||'|'||InitAmount||'|'||Discount||'|'||BirthDay from T_Customer where "
                "CustName='李四'"),
            "05718888|0.0|100.0|1980-01-01");
  EXPECT_EQ(dlg->CustCode(), Str("select CustCode from T_Customer where CustName='李四'"));
  EXPECT_EQ(dlg->ContactsPage()->CustCode(), dlg->CustCode());
  EXPECT_FALSE(dlg->InitAmountEdit()->isEnabled());
  EXPECT_FALSE(fs::is_empty(home_ + "/CSDataUp"));
  EXPECT_FALSE(fs::is_empty(home_ + "/MobData"));
  ASSERT_FALSE(host_.calls.empty());
  EXPECT_EQ(host_.calls.back().cmd, 105);
}

TEST_F(CustEditTest, SaveRefusalsComeInOrderAndWriteNothing) {
  CCustEditDlg* dlg = OpenEditor();
  // Each refusal below must leave T_Customer untouched; this count is compared at the end.
  const int before = Int("select count(*) from T_Customer");
  // A name of one space counts as no name, so the check trims before it tests.
  dlg->NameEdit()->SetWindowTextW(" ");
  EXPECT_FALSE(dlg->Save());
  EXPECT_EQ(ui_.Texts("popup"), std::vector<std::string>{"请输入会员姓名！"});

  // A telephone inside another customer's number.
  dlg->NameEdit()->SetWindowTextW("王五");
  // With the dash dropped this is "800001", which lies inside K1's "13800001111". A partial match
  // is enough for the clash, and the queued 0 answers the open-that-customer question with "否".
  dlg->TelEdit()->SetWindowTextW("800-001");
  ui_.AnswerNext(0);
  EXPECT_FALSE(dlg->Save());
  EXPECT_EQ(ui_.Texts("tip").back(), "客户电话或手机已存在！");
  dlg->TelEdit()->SetWindowTextW("");
  // The mobile is checked the same way: "38000011" also lies inside "13800001111".
  dlg->MobileEdit()->SetWindowTextW("38000011");
  ui_.AnswerNext(0);
  EXPECT_FALSE(dlg->Save());
  EXPECT_EQ(ui_.Texts("tip").back(), "客户电话或手机已存在！");
  EXPECT_EQ(Int("select count(*) from T_Customer"), before);
  EXPECT_EQ(ui_.Unanswered(), 0);
}

TEST_F(CustEditTest, ClosingWithUnsavedInputAsksAndNoKeepsTheInput) {
  CCustEditDlg* dlg = OpenEditor();
  ASSERT_TRUE(dlg->LoadCustomer("K1"));
  EXPECT_FALSE(dlg->IsModified());
  dlg->AddrEdit()->SetWindowTextW("杭州市");
  ui_.AnswerNext(0);
  // close() returns false because closeEvent ignored the close after the "否" answer.
  EXPECT_FALSE(dlg->close());
  ASSERT_FALSE(ui_.Log().empty());
  EXPECT_EQ(ui_.Log().back().text, "客户资料已修改，尚未保存，是否放弃修改？");
  EXPECT_EQ(ui_.Log().back().buttons, VEK_BTN_YESNO_DEFNO);
  EXPECT_EQ(dlg->AddrEdit()->GetWindowTextW(), "杭州市");

  // Saved input goes without a question; so does a window nobody typed into.
  ui_.Clear();
  // The name is the loaded one, so no rename question comes, and after the save IsModified is
  // false.
  ASSERT_TRUE(dlg->Save());
  EXPECT_FALSE(dlg->IsModified());
  // NewCustomer resets the baseline as well, so an empty form does not count as modified.
  dlg->NewCustomer();
  EXPECT_FALSE(dlg->IsModified());
  EXPECT_TRUE(dlg->close());
  EXPECT_TRUE(ui_.Texts("box").empty());

  // "是" drops the input.
  CCustEditDlg* other = OpenEditor();
  other->NameEdit()->SetWindowTextW("赵六");
  // "是" lets the close go through, and 赵六 is never written.
  ui_.AnswerNext(1);
  EXPECT_TRUE(other->close());
  EXPECT_EQ(Customers("赵六"), 0);
  EXPECT_EQ(ui_.Unanswered(), 0);
}

TEST_F(CustEditTest, ClashingNumberOffersToOpenTheCustomerHoldingIt) {
  CCustEditDlg* dlg = OpenEditor();
  dlg->NameEdit()->SetWindowTextW("王五");
  dlg->MobileEdit()->SetWindowTextW("13800001111");
  const size_t calls = host_.calls.size();
  ui_.AnswerNext(0);  // "否": stay with the input
  EXPECT_FALSE(dlg->Save());
  const CScriptedInteraction::Shown& asked = ui_.Log().back();
  EXPECT_EQ(asked.text,
            "客户电话或手机已存在！\r\n\r\n该号码已是客户[张三]的号码，是否打开该客户？");
  EXPECT_EQ(asked.buttons, VEK_BTN_YESNO_DEFNO);
  // With "否" nothing is sent to the host.
  EXPECT_EQ(host_.calls.size(), calls);

  // With "是" the host gets command 101 "Modify" under the editor's own function code with K1, the
  // holder of the number, while this save still fails.
  ui_.AnswerNext(1);
  EXPECT_FALSE(dlg->Save());
  ASSERT_EQ(host_.calls.size(), calls + 1);
  EXPECT_EQ(host_.calls.back().cmd, 101);
  const HostCall& call = host_.calls.back();
  EXPECT_EQ(call.funcCode + "|" + call.text + "|" + call.value1Text, "FKHGLXZ01|Modify|K1");
  EXPECT_EQ(Customers("王五"), 0);
}

TEST_F(CustEditTest, TakenNameIsProposedFreeAndSavedOnlyOnYes) {
  CCustEditDlg* dlg = OpenEditor();
  dlg->NameEdit()->SetWindowTextW("张三");
  // The queued 0 declines the proposal of 张三1, the taken name with 1 appended; nothing is written.
  ui_.AnswerNext(0);
  EXPECT_FALSE(dlg->Save());
  EXPECT_EQ(ui_.Texts("box").back(),
            "客户名称【张三】已存在！系统将新增一个客户【张三1】，是否新增？");
  EXPECT_EQ(Customers("张三1"), 0);
  // With "是" the customer is saved under the proposed name, that name is written back into the
  // name field, and the original 张三 stays.
  ui_.AnswerNext(1);
  EXPECT_TRUE(dlg->Save());
  EXPECT_EQ(Customers("张三1"), 1);
  EXPECT_EQ(dlg->NameEdit()->GetWindowTextW(), "张三1");
  EXPECT_EQ(Customers("张三"), 1);
}

TEST_F(CustEditTest, RenameAnsweredYesAddsACustomerAndKeepsTheOld) {
  CCustEditDlg* dlg = OpenEditor();
  dlg->OnCommand(101, "Modify", "K1");
  ASSERT_EQ(dlg->CustCode(), "K1");
  dlg->NameEdit()->SetWindowTextW("张三丰");
  dlg->TelEdit()->SetWindowTextW("13700002222");
  // "是" to the rename question makes a new customer from the form. K1 keeps its name and
  // telephone, its contact and sale keep 张三, and the editor moves to the new code.
  ui_.AnswerNext(1);
  ASSERT_TRUE(dlg->Save());
  EXPECT_EQ(ui_.Texts("box").front(),
            "该客户原名称为[张三],现名称已改变，您是否要新增客户？\r\n\r\n[新增]请点“是”，["
            "确认修改]请点“否”");
  EXPECT_EQ(Str("select CustName||'|'||Tel from T_Customer where CustCode='K1'"),
            "张三|13800001111");
  EXPECT_EQ(Customers("张三丰"), 1);
  EXPECT_NE(dlg->CustCode(), "K1");
  EXPECT_EQ(Str("select CompanyName from T_Contact where CompanyCode='K1'"), "张三");
  EXPECT_EQ(Str("select CompanyName from T_Sale where BillCode='XSD1'"), "张三");
}

TEST_F(CustEditTest, RenameAnsweredNoRenamesEverywhere) {
  CCustEditDlg* dlg = OpenEditor();
  dlg->OnCommand(101, "Modify", "张三");
  dlg->NameEdit()->SetWindowTextW("张三丰");
  // "否" renames K1 in place. The new name is carried into the T_Contact, T_Communicate and T_Sale
  // rows of CompanyCode K1, and LoadedName follows it.
  ui_.AnswerNext(0);
  ASSERT_TRUE(dlg->Save());
  EXPECT_EQ(dlg->CustCode(), "K1");
  EXPECT_EQ(dlg->LoadedName(), "张三丰");
  EXPECT_EQ(Customers("张三"), 0);
  EXPECT_EQ(Str("select CustName from T_Customer where CustCode='K1'"), "张三丰");
  for (const char* table : {"T_Contact", "T_Communicate", "T_Sale"})
    EXPECT_EQ(Str(std::string("select CompanyName from ") + table + " where CompanyCode='K1'"),
              "张三丰")
        << table;
  // Saving again asks nothing: the loaded name is the new one.
  ui_.Clear();
  EXPECT_TRUE(dlg->Save());
  EXPECT_TRUE(ui_.Texts("box").empty());
}

TEST_F(CustEditTest, ExistingCustomerNeedsTheModifyRight) {
  // User 7 starts with no row in T_User_Privilege, so saving an existing customer is refused and
  // the remark stays empty. Granting 010204 is enough for the same call to succeed.
  SetRuntime("_CURUSERID", "7");
  CCustEditDlg* dlg = OpenEditor();
  dlg->OnCommand(101, "Modify", "K1");
  dlg->RemarkEdit()->SetWindowTextW("改过");
  EXPECT_FALSE(dlg->Save());
  EXPECT_EQ(ui_.LastText(), "您没有权限，请联系管理员！");
  EXPECT_EQ(Str("select Remark from T_Customer where CustCode='K1'"), "");
  db_->ExecDML("insert into T_User_Privilege(UserID,PrivCode) values(7,'010204')");
  EXPECT_TRUE(dlg->Save());
  EXPECT_EQ(Str("select Remark from T_Customer where CustCode='K1'"), "改过");
}

TEST_F(CustEditTest, PhotoIsStoredUnderTheCustomerCodeForUseAndUpload) {
  const std::string picture = home_ + "/pick.png";
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(picture)));
  CCustEditDlg* dlg = OpenEditor();
  dlg->OnCommand(101, "Modify", "K1");
  // The next capture returns this picture file instead of a camera shot.
  ui_.CaptureNext(picture);
  ASSERT_TRUE(dlg->TakePhoto());
  // The photo is written only on saving: K1.jpg goes to both the folder for use and the folder for
  // upload, and CustPhotoName becomes the code.
  ASSERT_TRUE(dlg->Save());
  for (const char* folder : {"/userPicFolder/K1.jpg", "/userPicFolderUp/K1.jpg"})
    EXPECT_FALSE(QImage(QString::fromStdString(home_ + folder)).isNull()) << folder;
  EXPECT_EQ(Str("select CustPhotoName from T_Customer where CustCode='K1'"), "K1");
}

// The card issue itself is SaveCustomerWithCard's (customer_service_test).
TEST_F(CustEditTest, MemberCardIsIssuedWhenTheSettingAsks) {
  SetClientIni("SYSCONFIG", "CUSTSAVEVIP", "1");
  CCustEditDlg* dlg = OpenEditor();
  dlg->NameEdit()->SetWindowTextW("李四");
  dlg->CardEdit()->SetWindowTextW("V001");
  // With CUSTSAVEVIP set to "1", the card number in the form is issued to the customer just saved.
  ASSERT_TRUE(dlg->Save());
  EXPECT_EQ(Str("select CustCode from T_VipCard where CardNo='V001'"), dlg->CustCode());
  // Another customer cannot take the card; nothing of that save remains.
  dlg->NewCustomer();
  dlg->NameEdit()->SetWindowTextW("王五");
  dlg->CardEdit()->SetWindowTextW("V001");
  // The second save fails as a whole: the card message is shown and 王五 is not left in T_Customer.
  EXPECT_FALSE(dlg->Save());
  EXPECT_EQ(ui_.LastText(), "该卡号已使用，不能重复开卡！");
  EXPECT_EQ(Customers("王五"), 0);
}

TEST_F(CustEditTest, TabsNeedASavedCustomerAndHostCommandsChooseThem) {
  CCustEditDlg* dlg = OpenEditor();
  // Without a saved customer ShowTab refuses and the main data stays in front.
  EXPECT_FALSE(dlg->ShowTab(CCustEditDlg::kTabContacts));
  EXPECT_EQ(ui_.LastText(), "请先保存客户资料！");
  EXPECT_EQ(dlg->Tabs()->GetCurPage(), CCustEditDlg::kTabMain);
  dlg->Tabs()->SetCurPageByCaption("记沟通");  // a click on the tab
  EXPECT_EQ(dlg->Tabs()->GetCurPage(), CCustEditDlg::kTabMain);

  // SetSSTab loads K1 first and then shows the tab with that caption; 会员积分 is the points tab.
  dlg->OnCommand(101, "SetSSTab", "K1", "会员积分");
  EXPECT_EQ(dlg->CustCode(), "K1");
  EXPECT_EQ(dlg->Tabs()->GetCurPage(), CCustEditDlg::kTabScore);
  // An unknown code or name loads nothing, and K1 stays in the editor.
  dlg->OnCommand(101, "Modify", "nobody");
  EXPECT_EQ(dlg->CustCode(), "K1");

  // Merchant variant: its buttons go to the host.
  CCustEditDlg* mer = OpenEditor("FKHGLXZ02");
  ASSERT_NE(dynamic_cast<CCustEditDlgMer*>(mer), nullptr);
  mer->OnCommand(101, "Modify", "K1");
  // Calls made while loading are cleared, so only the button's own call is counted.
  host_.calls.clear();
  // The finance button sends command 106 with the six-digit code 010112.
  mer->ToolBar()->ClickItem(CCustEditDlgMer::kCmdMerFinance);
  ASSERT_EQ(host_.calls.size(), 1u);
  EXPECT_EQ(host_.calls[0].cmd, 106);
  EXPECT_EQ(host_.calls[0].funcCode, "010112");
}

TEST_F(CustEditTest, PreviousAndNextWalkTheCustomers) {
  // With only K1 and K2 present, next from K1 reaches K2, a further next finds none and says 没有了！,
  // and previous returns to K1.
  AddCustomer("K2", "李四");
  CCustEditDlg* dlg = OpenEditor();
  dlg->OnCommand(101, "Modify", "K1");
  EXPECT_TRUE(dlg->Move(true));
  EXPECT_EQ(dlg->CustCode(), "K2");
  EXPECT_FALSE(dlg->Move(true));
  EXPECT_EQ(ui_.LastText(), "没有了！");
  EXPECT_TRUE(dlg->Move(false));
  EXPECT_EQ(dlg->CustCode(), "K1");
}

TEST_F(CustEditTest, ContactsTabChecksAndSaves) {
  CCustEditDlg* dlg = OpenEditor();
  CCustContactPage* page = dlg->ContactsPage();
  // The contacts page refuses before any customer is loaded; once K1 is loaded it shows the one
  // contact from SetUp and checks the name before the telephone.
  EXPECT_FALSE(page->Save());
  EXPECT_EQ(ui_.LastText(), "请先保存客户资料！");
  dlg->OnCommand(101, "Modify", "K1");
  ASSERT_EQ(page->List()->GetItemCount(), 1);
  page->NewContact();
  EXPECT_FALSE(page->Save());
  EXPECT_EQ(ui_.LastText(), "请输入联系人！");
  page->NameEdit()->SetWindowTextW("小李");
  EXPECT_FALSE(page->Save());
  EXPECT_EQ(ui_.LastText(), "请输入联系人电话！");
  page->PhoneEdit()->SetWindowTextW("135");
  page->BirthEdit()->SetWindowTextW("1990-05-06");
  ASSERT_TRUE(page->Save());
  EXPECT_EQ(page->List()->GetItemCount(), 2);
  EXPECT_EQ(Str("select ContactBirth from T_Contact where ContactName='小李'"), "1990-05-06");

  // RowOf finds the row whose column 0 is 小李. The queued "是" confirms the delete question, and the
  // list drops back to one row.
  page->SelectRow(RowOf(page->List(), 0, "小李"));
  ui_.AnswerNext(1);
  EXPECT_TRUE(page->DeleteSelected());
  EXPECT_EQ(ui_.Texts("box").back(), "确认删除该联系人？");
  EXPECT_EQ(page->List()->GetItemCount(), 1);
}

TEST_F(CustEditTest, CommunicationTabAddsEntriesThroughItsDialog) {
  CCustEditDlg* dlg = OpenEditor();
  dlg->OnCommand(101, "Modify", "K1");
  CCustCommPage* page = dlg->CommPage();
  ASSERT_EQ(page->List()->GetItemCount(), 1);
  ui_.OnNextDialog([](QDialog& d) {  // no content: refused, the dialog stays
    d.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_FALSE(page->NewEntry());
  EXPECT_EQ(ui_.LastText(), "请输入内容！");
  // The second dialog fills in content, picks 小张 and sets a next date. The stored entry carries
  // 小张's telephone 139 from SetUp, and the next date is also written to the customer as
  // NextCommDate.
  ui_.OnNextDialog([](QDialog& d) {
    auto& edit = static_cast<CCustCommEditDlg&>(d);
    edit.ContentEdit()->setPlainText(QString::fromUtf8("电话回访"));
    edit.Contact()->SetSelItemByVal("小张");
    edit.NextDate()->SetTimeText("2024-03-09");
    d.accept();
    return d.result();
  });
  ASSERT_TRUE(page->NewEntry());
  EXPECT_EQ(page->List()->GetItemCount(), 2);
  EXPECT_EQ(Str("select ContactName||'|'||ContactTel||'|'||ComDate from T_Communicate where "
                "ComContent='电话回访'"),
            "小张|139|2024-03-09");
  EXPECT_EQ(Str("select NextCommDate from T_Customer where CustCode='K1'"), "2024-03-09");
}

}  // namespace

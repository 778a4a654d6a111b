/*
 * Tests drive the customer list window through its tool bar, menu commands and public accessors
 * against a test database, then check the rows shown, the tips and boxes recorded by ui_, and the
 * table contents. Each test seeds customers with AddCustomer or direct SQL before OpenList,
 * because opening the window runs its first query. Answers to questions and dialogs are queued
 * with AnswerNext or OnNextDialog before the click that raises them. Row counts include the
 * default customer "默认客户" that the fixture's database already holds.
 */
#include "customer/cust_list_dlg.h"

#include <QFileDialog>
#include <filesystem>
#include <fstream>

#include "customer/cust_windows_test_support.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

namespace {

namespace fs = std::filesystem;

// Column indices in the list; rows are looked up by the name in column 1.
constexpr int kCodeCol = 0, kNameCol = 1;

class CustListTest : public CustWindowTest {
 protected:
  // EXPECT_NE rather than ASSERT_NE, because gtest's ASSERT macros can only be used in functions
  // returning void.
  CCustListDlg* OpenList() {
    CCustListDlg* dlg = Open<CCustListDlg>("FKHGLLB01");
    EXPECT_NE(dlg, nullptr);
    return dlg;
  }
  // ASSERT stops at the first name not in the list and reports that name, so no later checkbox is
  // set on a wrong row.
  void Tick(CCustListDlg* dlg, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const int row = RowOf(dlg->List(), kNameCol, name);
      ASSERT_GE(row, 0) << name;
      dlg->List()->SetCheckbox(row, true);
    }
  }
  std::vector<std::string> Names(CCustListDlg* dlg) { return Column(dlg->List(), kNameCol); }
};

// 1004 added customers plus the default one make 1005, so the first query must drop 5 and show the
// tip; the search click lists all of them and adds no second tip.
TEST_F(CustListTest, FirstListIsCappedAtAThousandAndTheNextSearchIsNot) {
  {
    // One transaction commits all 1004 inserts at once before the window opens.
    DbTransaction tx(*db_);
    for (int i = 0; i < 1004; ++i)
      AddCustomer("K" + std::to_string(10000 + i), "客户" + std::to_string(10000 + i));
    tx.Commit();
  }
  CCustListDlg* dlg = OpenList();
  EXPECT_EQ(dlg->List()->GetItemCount(), 1000);
  EXPECT_EQ(ui_.Texts("tip"),
            std::vector<std::string>{"默认只显示部分客户，要显示全部请再点一次查询。"});
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdSearch);
  EXPECT_EQ(dlg->List()->GetItemCount(), 1005);  // with the walk-in customer
  EXPECT_EQ(ui_.Texts("tip").size(), 1u);
}

// Two rows are the default customer and 张三; an empty log proves the first-query tip only appears
// when rows were dropped.
TEST_F(CustListTest, SmallShopSeesEveryCustomerWithoutTheTip) {
  AddCustomer("K1", "张三");
  CCustListDlg* dlg = OpenList();
  EXPECT_EQ(dlg->List()->GetItemCount(), 2);
  EXPECT_TRUE(ui_.Log().empty());
}

// Each case changes the filters, reloads, and compares the sorted names, so the order set by the
// sort setting does not matter. The apostrophe and the "' or 1=1 --" text check that search text
// is bound as a value: the first finds O'Brien and the second finds nobody.
TEST_F(CustListTest, FiltersNarrowTheListWithBoundValues) {
  AddCustomer("K1", "张三", "13800001111");
  AddCustomer("K2", "O'Brien", "", "13900002222");
  AddCustomer("K3", "李四");
  db_->ExecDML("insert into T_VipLevelSet(ID,LevelName,LevelType) values(2,'金卡',1)");
  db_->ExecDML("update T_Customer set VipTypeName='金卡',Area='杭州' where CustCode='K3'");
  db_->ExecDML("update T_Customer set LastCommDate='2024-01-02',Area='杭州' where CustCode='K1'");
  db_->ExecDML("update T_Customer set LastCommDate='2024-03-01' where CustCode='K2'");
  db_->ExecDML("insert into T_BaseData(BaseName,BaseType,BaseTypeName) values('杭州',8,'地域')");
  CCustListDlg* dlg = OpenList();

  struct Case {
    std::function<void()> set;
    std::vector<std::string> names;
  } cases[] = {
      {[&] { dlg->SearchEdit()->SetWindowTextW("O'Br"); }, {"O'Brien"}},
      {[&] { dlg->SearchEdit()->SetWindowTextW("0000222"); }, {"O'Brien"}},
      {[&] { dlg->SearchEdit()->SetWindowTextW("' or 1=1 --"); }, {}},
      {[&] {
         // The search is emptied first because the filters stack; only K3 has VipTypeName 金卡,
         // chosen by the value in field 1.
         dlg->SearchEdit()->SetWindowTextW("");
         dlg->Categories()->SetSelItemByVal("金卡", 1);
       },
       {"李四"}},
      {[&] {
         // The region menu lists base data of type 8, so 8000 is 杭州, the Area of K1 and K3.
         dlg->ClearFilters();
         dlg->OnMenuCommand(8000);  // the first region
       },
       {"张三", "李四"}},
      // Not contacted for 30 days (seed preset "30天未联系"): only customers with a date.
      {[&] {
         // Clearing the region leaves the preset as the only filter; K1 is the only remaining row
         // with a LastCommDate old enough to match.
         dlg->OnMenuCommand(CCustListDlg::kRegionClear);
         dlg->OnMenuCommand(8100);
       },
       {"张三"}},
      {[&] { dlg->OnMenuCommand(8199); }, {"默认客户", "李四", "O'Brien", "张三"}},
  };
  for (auto& c : cases) {
    c.set();
    dlg->LoadList();
    // Printing c.names identifies which case failed.
    std::vector<std::string> got = Names(dlg), want = c.names;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << testing::PrintToString(c.names);
  }
}

// Which customers go and what is logged is DeleteCustomers' (customer_service_test); the
// window asks first, shows the report and takes the deleted rows out of the list.
TEST_F(CustListTest, MixedDeletionDeletesOnlyCustomersWithoutSalesAndReportsBothCounts) {
  // The sale line makes K2 undeletable, so the ticked set mixes deletable and undeletable
  // customers.
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  AddCustomer("K3", "王五");
  AddSaleLine("K2", "李四");
  CCustListDlg* dlg = OpenList();

  Tick(dlg, {"张三", "李四", "王五"});
  ui_.AnswerNext(0);  // "no" deletes nothing
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdDelete);
  // 4 is the three added customers plus the default one: answering no removed nothing.
  EXPECT_EQ(Int("select count(*) from T_Customer where CustType=1"), 4);
  ASSERT_FALSE(ui_.Log().empty());
  EXPECT_EQ(ui_.Log().back().buttons, VEK_BTN_YESNO_DEFNO);  // Enter must not delete

  // With yes, K1 and K3 go and K2 stays, so the report gives both counts.
  ui_.AnswerNext(1);
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdDelete);
  EXPECT_EQ(ui_.Texts("box").back(),
            "共删除了2个客户。1个客户已发生销售业务，请先删除该客户销售单。");
  EXPECT_EQ(Int("select count(*) from T_Customer where CustCode in ('K1','K3')"), 0);
  // 李 sorts before 默 by first letters, so the kept customer comes before the default one.
  EXPECT_EQ(Names(dlg), (std::vector<std::string>{"李四", "默认客户"}));  // by first letters
  // No queued answer is left over, so exactly the two questions were asked.
  EXPECT_EQ(ui_.Unanswered(), 0);

  // Only deletable customers: the short report.
  AddCustomer("K4", "赵六");
  // A reload brings in 赵六, added after the window opened, so it can be ticked.
  dlg->LoadList();
  Tick(dlg, {"赵六"});
  ui_.AnswerNext(1);
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdDelete);
  EXPECT_EQ(ui_.Texts("box").back(), "共删除了1个客户！");
}

// Ticking the default customer refuses the whole deletion: 张三 stays too, in the list and in the
// table.
TEST_F(CustListTest, TickedDefaultCustomerRefusesTheDeletionWithItsName) {
  AddCustomer("K1", "张三");
  CCustListDlg* dlg = OpenList();
  Tick(dlg, {"张三", "默认客户"});
  ui_.AnswerNext(1);
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdDelete);
  EXPECT_NE(ui_.Texts("box").back().find("“默认客户”是系统默认客户"), std::string::npos);
  EXPECT_EQ(dlg->List()->GetItemCount(), 2);
  EXPECT_EQ(Int("select count(*) from T_Customer where CustName in ('默认客户','张三')"), 2);
}

TEST_F(CustListTest, FailedDeletionLeavesEveryCustomer) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "王五");
  CCustListDlg* dlg = OpenList();
  Tick(dlg, {"张三", "王五"});
  ui_.AnswerNext(1);
  // Making a statement fail partway through the deletion checks that nothing is left half done;
  // the failure is switched off again before the checks query the database.
  db_->FailStatementAfter(12);
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdDelete);
  db_->FailStatementAfter(0);
  EXPECT_EQ(ui_.Texts("box").back(), "删除客户失败！");
  EXPECT_EQ(Int("select count(*) from T_Customer where CustCode in ('K1','K2')"), 2);
  // Three rows: the default customer and both ticked ones, none taken out.
  EXPECT_EQ(dlg->List()->GetItemCount(), 3);
}

TEST_F(CustListTest, RefusedRightShowsItsTipAndDoesNothing) {
  AddCustomer("K1", "张三");
  // User 7 holds no rights, so each command must stop at its right check.
  SetRuntime("_CURUSERID", "7");
  CCustListDlg* dlg = OpenList();
  struct {
    int cmd;
    const char* right;
  } cases[] = {{CCustListDlg::kCmdNew, "010102"},    {CCustListDlg::kCmdSearch, "010201"},
               {CCustListDlg::kCmdExport, "010202"}, {CCustListDlg::kCmdComm, "010205"},
               {CCustListDlg::kCmdDelete, "010203"}, {CCustListDlg::kCmdReceive, "010117"}};
  // A ticked customer makes sure deletion and receiving are stopped by the right check and not by
  // an empty selection.
  Tick(dlg, {"张三"});
  for (const auto& c : cases) {
    ui_.Clear();
    dlg->ToolBar()->ClickItem(c.cmd);
    // The right code is streamed so a failure names the command's right.
    EXPECT_EQ(ui_.Texts("tip"), std::vector<std::string>{"您没有权限，请联系管理员！"}) << c.right;
    EXPECT_EQ(ui_.Log().size(), 1u) << c.right;
  }
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(Int("select count(*) from T_Customer where CustCode='K1'"), 1);

  // With the right the command goes on: the deletion asks its question.
  db_->ExecDML("insert into T_User_Privilege(UserID,PrivCode) values(7,'010203'),(7,'010102')");
  // Once the rights exist, the deletion's first log entry is its question, not the tip, and the
  // new-customer command calls the host with the editor's function code.
  ui_.Clear();
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdDelete);
  EXPECT_EQ(ui_.Log().at(0).kind, "box");
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdNew);
  ASSERT_EQ(host_.calls.size(), 1u);
  EXPECT_EQ(host_.calls[0].funcCode, "FKHGLXZ01");
}

TEST_F(CustListTest, SalespersonAndRegionGoToTheTickedCustomersOnly) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  AddCustomer("K3", "王五");
  db_->ExecDML("insert into T_BaseData(BaseName,BaseType,BaseTypeName) values('杭州',8,'地域')");
  SetRuntime("ISMYSQLSERVER", "1");  // server change files on
  CCustListDlg* dlg = OpenList();
  Tick(dlg, {"张三", "王五"});
  // Returns a dialog handler that selects the value in the given field of the dialog's select
  // window and accepts.
  auto choose = [](const std::string& value, int field) {
    return [value, field](QDialog& d) {
      FindChild<CVekSelectWnd>(d)->SetSelItemByVal(value, field);
      d.accept();
      return d.result();
    };
  };
  // Only the ticked K1 and K3 get UserID 7; K2 is left as it was.
  ui_.OnNextDialog(choose("7", 0));
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdSalesperson);
  EXPECT_EQ(ui_.Texts("tip").back(), "修改客户跟踪业务员成功！");
  EXPECT_EQ(Str("select group_concat(CustCode) from T_Customer where UserID=7"), "K1,K3");

  // After the reload only 李四 is ticked, as K1's still empty Area shows.
  dlg->LoadList();
  Tick(dlg, {"李四"});
  ui_.OnNextDialog(choose("杭州", 0));
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdRegion);
  EXPECT_EQ(ui_.Texts("tip").back(), "修改客户地域成功！");
  EXPECT_EQ(Str("select Area from T_Customer where CustCode='K2'"), "杭州");
  EXPECT_EQ(Str("select Area from T_Customer where CustCode='K1'"), "");

  // Without a ticked customer nothing is asked.
  dlg->LoadList();
  // The log is cleared so the tick prompt is its only entry and no dialog is opened.
  ui_.Clear();
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdRegion);
  EXPECT_EQ(ui_.Texts("tip"), std::vector<std::string>{"请先勾选客户！"});
}

// 16.50 is K1's 10 + 5.5 plus K2's 1; 5.00 is K1's 3 plus K2's 2. 李四's card counts only the Status
// 0 record as pending and shows the later date first.
TEST_F(CustListTest, SummaryAndCardDescribeTheListedCustomers) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  db_->ExecDML(
      "update T_Customer set InitAmount=10,CurAmount=5.5,BalanceAmount=3 where CustCode='K1'");
  db_->ExecDML("update T_Customer set CurAmount=1,InitBalAmount=2,CurScore=12 where CustCode='K2'");
  db_->ExecDML(
      "insert into T_Communicate(FileKey,CompanyCode,CompanyName,ComContent,ComDate,Status) "
      "values('F1','K2','李四','回访','2024-03-06',0),('F2','K2','李四','报价','2024-03-01',1)");
  CCustListDlg* dlg = OpenList();
  // The default customer, 张三 and 李四.
  EXPECT_EQ(dlg->SummaryText(), "共3位客户，总欠款：16.50元，总余额：5.00元");
  // Clicking a cell of 李四's row selects it, which fills the card.
  dlg->List()->ClickCell(RowOf(dlg->List(), kNameCol, "李四"), 1);
  const std::string card = dlg->CardText();
  for (const char* part :
       {"当前积分：12", "待处理的沟通记录1条", "2024-03-06 回访", "销售记录（无）", "总欠款：1.00"})
    EXPECT_NE(card.find(part), std::string::npos) << part << "\n" << card;
}

TEST_F(CustListTest, SortMenuStoresTheOrderAndCommand105ClearsTheFilter) {
  AddCustomer("K1", "阿里");
  AddCustomer("K2", "张三");
  db_->ExecDML("update T_Customer set CurAmount=50 where CustCode='K2'");
  CCustListDlg* dlg = OpenList();
  // 8403 stores CUSTORDER "2" and puts 张三, who owes 50, first; 8401 stores "0".
  dlg->OnMenuCommand(8403);
  EXPECT_EQ(CUtil::GetVekClientINIVal("SYSCONFIG", "CUSTORDER", ""), "2");
  EXPECT_EQ(dlg->List()->GetItemText(0, kNameCol), "张三");
  dlg->OnMenuCommand(8401);
  EXPECT_EQ(CUtil::GetVekClientINIVal("SYSCONFIG", "CUSTORDER", ""), "0");

  dlg->SearchEdit()->SetWindowTextW("张");
  dlg->LoadList();
  EXPECT_EQ(dlg->List()->GetItemCount(), 1);
  dlg->List()->SelectRow(0);
  // Command 105 drops the search text and lists all three rows again, with 张三 still selected.
  dlg->OnCommand(105);
  EXPECT_EQ(dlg->List()->GetItemCount(), 3);
  EXPECT_EQ(dlg->List()->GetItemText(dlg->List()->GetSelectedRow(), kNameCol), "张三");
  EXPECT_EQ(dlg->SearchEdit()->GetWindowTextW(), "");
}

// The rules of the import are ImportCustomers' (customer_files_test); the window picks the
// files and reports the outcome line by line.
TEST_F(CustListTest, ExportWritesTheListedColumnsAndImportReportsRefusedRows) {
  AddCustomer("K1", "张三", "13800001111");
  CCustListDlg* dlg = OpenList();
  const std::string xlsx = home_ + "/out/客户.xlsx";
  fs::create_directories(home_ + "/out");
  // The file dialog is answered by selecting the target path; an .xlsx is a zip archive, so the
  // file must start with "PK".
  ui_.OnNextDialog([&](QDialog& d) {
    static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(xlsx));
    return static_cast<int>(QDialog::Accepted);
  });
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdExport);
  EXPECT_EQ(ui_.Texts("tip").back(), "导出成功！");
  std::ifstream zip(xlsx, std::ios::binary);
  char magic[2] = {};
  zip.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "PK");

  const std::string csv = home_ + "/in.csv";
  std::ofstream(csv, std::ios::binary)
      << "\xEF\xBB\xBF"
         "客户名称,客户类别,卡号,联系人,联系电话,手机,传真号码,QQ号码,联系地址,邮政编码,备注,"
         "初始欠款,"
         "初始积分,当前欠款,预收款,当前积分,业务员\r\n"
         "王五,普通客户,,王五,0571-1234,,,,\"杭州,西湖\",,备注,12.5,0,0,0,0,admin\r\n"
         ",普通客户,,,,,,,,,,,,,,,\r\n"
         "张三,,,,,,,,,,,,,,,,\r\n"
         "赵六,钻石卡,,,,,,,,,,,,,,,\r\n"
         "钱七,,,,,13800001111,,,,,,,,,,,\r\n"
         "孙八,,,,,,,,,,,,,,,,nobody\r\n";
  ui_.OnNextDialog([&](QDialog& d) {
    static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(csv));
    return static_cast<int>(QDialog::Accepted);
  });
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdImport);
  EXPECT_EQ(
      ui_.Texts("box").back(),
      "共导入1个客户。\r\n未导入5行：\r\n第3行：客户名称为空\r\n第4行：客户名称：张三 已存在！"
      "\r\n第5行：客户类别[钻石卡]不存在\r\n第6行：客户电话或手机已存在！\r\n第7行：业务员[nobody]"
      "不存在");
  // The imported customer appears in the list without a manual reload.
  EXPECT_NE(RowOf(dlg->List(), kNameCol, "王五"), -1);

  // A file that cannot be read: the failure, nothing imported.
  ui_.OnNextDialog([&](QDialog& d) {
    // A path that does not exist reports the read failure.
    static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(home_ + "/none.csv"));
    return static_cast<int>(QDialog::Accepted);
  });
  dlg->ToolBar()->ClickItem(CCustListDlg::kCmdImport);
  EXPECT_EQ(ui_.Texts("box").back(), "无法读取文件！");
}

}  // namespace

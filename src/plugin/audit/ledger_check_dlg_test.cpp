// The self-check window: a clean shop, a drifted card balance found on the worker thread,
// the repair refused to a non-administrator and on "否", done on "是" and checked again, the
// export, and the warning about the built-in card key.
#include "audit/ledger_check_dlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTableWidget>

#include <filesystem>

#include "customer/cust_windows_test_support.h"
#include "frame/export_bar.h"

QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "audit_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

class LedgerCheckWindow : public CustWindowTest {
 protected:
  void SetUp() override {
    CustWindowTest::SetUp();
    AddCustomer("C1", "张三");
    db_->ExecDML(
        "insert into T_VipCard(CardID,CardNo,CustCode,CardType,Status,AddAmount,LeaveAmount) "
        "values('V1','8001','C1',1024,1,100,100)");
    db_->ExecDML(
        "insert into T_VipCardOptList(CardID,OptType,AddAmount,StartDate) values('V1',0,100,"
        "'2024-01-01')");
  }
  CLedgerCheckDlg* Window() {
    auto* w = Open<CLedgerCheckDlg>("FZMZJ");
    EXPECT_NE(w, nullptr);
    return w;
  }
  static void Check(CLedgerCheckDlg* w) {
    ASSERT_TRUE(w->StartCheck());
    w->WaitChecked();
  }
};

TEST_F(LedgerCheckWindow, FindsADriftedBalanceAndRepairsItForAnAdministratorOnly) {
  CLedgerCheckDlg* w = Window();
  ASSERT_NE(w, nullptr);
  Check(w);
  EXPECT_EQ(0, w->List()->GetItemCount());
  EXPECT_NE(w->Summary().find("都与账目一致"), std::string::npos) << w->Summary();
  // The built-in card key is in use: the window says so.
  bool warned = false;
  for (QLabel* l : w->findChildren<QLabel*>())
    warned |= !l->isHidden() && l->text().contains(QString::fromUtf8("默认密钥"));
  EXPECT_TRUE(warned);

  db_->ExecDML("update T_VipCard set LeaveAmount=150 where CardID='V1'");
  Check(w);
  ASSERT_EQ(1, w->List()->GetItemCount());
  EXPECT_EQ("8001", w->List()->GetItemText(0, 2));
  EXPECT_EQ("150.00", w->List()->GetItemText(0, 4));
  EXPECT_EQ("100.00", w->List()->GetItemText(0, 5));

  // Nothing chosen: a tip, no question.
  EXPECT_FALSE(w->RepairSelected());
  EXPECT_TRUE(ui_.Saw("请先选择要修复的一行！"));
  w->List()->Table()->selectRow(0);
  // "否" keeps the figure.
  ui_.AnswerNext(0);  // 否
  EXPECT_FALSE(w->RepairSelected());
  EXPECT_EQ(150, Num("select LeaveAmount from T_VipCard"));
  // Another operator may look, not repair.
  SetRuntime("_CURUSERID", "7");
  ui_.AnswerNext(1);
  EXPECT_FALSE(w->RepairSelected());
  EXPECT_TRUE(ui_.Saw("只有管理员可以按账目修复！"));
  w->WaitChecked();
  EXPECT_EQ(150, Num("select LeaveAmount from T_VipCard"));

  SetRuntime("_CURUSERID", "1");
  w->List()->Table()->selectRow(0);
  ui_.AnswerNext(1);
  EXPECT_TRUE(w->RepairSelected());
  w->WaitChecked();
  EXPECT_EQ(100, Num("select LeaveAmount from T_VipCard"));
  EXPECT_EQ(0, w->List()->GetItemCount());
  EXPECT_EQ(1, Int("select count(1) from T_Log where ModelName='账目自检'"));
}

TEST_F(LedgerCheckWindow, ExportsTheDifferencesToAWorkbook) {
  db_->ExecDML("update T_VipCard set LeaveAmount=150 where CardID='V1'");
  CLedgerCheckDlg* w = Window();
  ASSERT_NE(w, nullptr);
  Check(w);
  const std::string file = home_ + "/自检.xlsx";
  ui_.OnNextDialog([&](QDialog& d) {
    static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(file));
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(w->Export());
  auto* bar = FindChild<CExportBar>(*w);
  ASSERT_NE(bar, nullptr);
  bar->WaitFinished();
  EXPECT_EQ("导出成功！", bar->LastOutcome());
  EXPECT_EQ(file, bar->WrittenPath());  // shown with a button to its folder
  EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace

// The receivables windows: receiving owed bills, deposits, opening amounts, the receipts
// list and the editor's finance tab.
#include <QDialog>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "customer/cust_list_dlg.h"
#include "customer/cust_windows_test_support.h"
#include "frame/modal_dialogs.h"
#include "receivables/cust_finance_dlg.h"
#include "receivables/cust_owe_money_dlg.h"
#include "receivables/deposit_dlg.h"
#include "receivables/opening_dlg.h"
#include "receivables/rec_list_dlg.h"
#include "receivables/receive.h"
#include "testing/receivable_rows.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

// Creates one QApplication on first call and never deletes it. argc and argv are static because Qt
// needs them to stay valid for the application's whole lifetime.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "receivables_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

// 张三 owes 80 on XSD001 and 50 on XSD002 and has a deposit of 100.
class RecvWindows : public CustWindowTest {
 protected:
  // The deposit of 100 is booked through ReceiveDeposit and committed, so later tests start from a
  // balance of 100. CurAmount 130 is the sum of the two bills' debts, 80 + 50.
  void SetUp() override {
    CustWindowTest::SetUp();
    recv_test::AddCustomer(*db_, "C1", "张三");
    recv_test::AddSaleBill(*db_, "XSD001", "C1", "张三", 100, 20);
    recv_test::AddSaleBill(*db_, "XSD002", "C1", "张三", 50);
    db_->ExecDML("update T_Customer set CurAmount=130 where CustCode='C1'");
    std::string msg;
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::ReceiveDeposit("张三", 100, 0, "", "2024-03-02", "", msg)) << msg;
    tx.Commit();
  }
  // The dialog is kept in owe_ so it lives until the fixture ends. Calling OpenOwe again replaces
  // the earlier dialog.
  CCustOweMoneyDlg* OpenOwe() {
    owe_ = std::make_unique<CCustOweMoneyDlg>();
    owe_->m_pHost = &host_;
    owe_->Create(&host_.main);
    owe_->SetCustomer("张三");
    return owe_.get();
  }
  double Cust(const char* column) {
    return Num(std::string("select ") + column + " from T_Customer where CustCode='C1'");
  }
  double Owes(const char* bill) {
    return Num("select OweAmount from T_Sale where BillCode=?", {bill});
  }
  std::unique_ptr<CCustOweMoneyDlg> owe_;
};

// Worked case: the ticked bills owe 80 + 50 = 130, and 30 comes from the balance, so the proposed
// amount is 100. The deposit drops from 100 to 70. After the receipt the owed list is empty.
TEST_F(RecvWindows, PaysTwoBillsAndPartOfThePrepaidBalance) {
  CCustOweMoneyDlg* dlg = OpenOwe();
  ASSERT_EQ(Column(dlg->Bills(), 0), (std::vector<std::string>{"XSD001", "XSD002"}));
  dlg->BalanceEdit()->SetDouble(30, 2);
  dlg->TickBill(0, true);
  dlg->TickBill(1, true);
  EXPECT_EQ(dlg->AmountEdit()->GetWindowTextW(), "100.00");  // 130 owed less 30 from the balance
  ui_.AnswerNext(0);                                         // no receipt printed
  ASSERT_TRUE(dlg->Receive());
  EXPECT_EQ(ui_.Texts("box"), std::vector<std::string>{"是否打印收据？"});
  EXPECT_FALSE(dlg->LastRecCode().empty());
  EXPECT_DOUBLE_EQ(Owes("XSD001"), 0);
  EXPECT_DOUBLE_EQ(Owes("XSD002"), 0);
  EXPECT_DOUBLE_EQ(Cust("CurAmount"), 0);
  EXPECT_DOUBLE_EQ(Cust("BalanceAmount"), 70);
  EXPECT_EQ(Str("select Remark from T_ReceiptsMain where RecCode=?", {dlg->LastRecCode()}),
            "2024-03-05收款100.00，扣余额30.00");
  EXPECT_EQ(dlg->Bills()->GetItemCount(), 0);
  EXPECT_EQ(host_.calls.back().cmd, 105);
}

// Once the user types an amount, ticking more bills keeps it and only reports the owed total in a
// tip. Emptying the field lets proposals resume: with bill 1 unticked, bill 0 alone proposes
// 80.00. SetCustomer clears both the typed amount and the ticks, so ticking bill 1 alone then
// proposes 50.00.
TEST_F(RecvWindows, TickingABillKeepsTheAmountTheUserTyped) {
  CCustOweMoneyDlg* dlg = OpenOwe();
  dlg->TickBill(0, true);
  EXPECT_EQ(dlg->AmountEdit()->GetWindowTextW(), "80.00");  // proposed while nothing is typed
  dlg->AmountEdit()->selectAll();
  QTest::keyClicks(dlg->AmountEdit(), "60");
  dlg->TickBill(1, true);
  EXPECT_EQ(dlg->AmountEdit()->GetWindowTextW(), "60");
  EXPECT_EQ(ui_.Texts("tip").back(), "收款金额保留您输入的60.00元，勾选单据应收130.00元");

  // An emptied field takes proposals again; another customer starts afresh.
  dlg->AmountEdit()->selectAll();
  QTest::keyClick(dlg->AmountEdit(), Qt::Key_Backspace);
  dlg->TickBill(1, false);
  EXPECT_EQ(dlg->AmountEdit()->GetWindowTextW(), "80.00");
  QTest::keyClicks(dlg->AmountEdit(), "1");
  dlg->SetCustomer("张三");
  dlg->TickBill(1, true);
  EXPECT_EQ(dlg->AmountEdit()->GetWindowTextW(), "50.00");
}

TEST_F(RecvWindows, ReceiptRefusalsComeBeforeAnythingIsWritten) {
  const std::string before = DumpDatabase(*db_);
  CCustOweMoneyDlg* dlg = OpenOwe();
  struct {
    std::function<void()> set;
    std::string tip;
  } cases[] = {
      {[&] { dlg->AmountEdit()->SetDouble(0, 2); }, "收款金额不能为零！"},
      {[&] { dlg->AmountEdit()->SetDouble(10, 2); }, "请选择收款的单据！"},
      {[&] {
         dlg->TickBill(0, true);
         dlg->BalanceEdit()->SetDouble(100.01, 2);
       },
       "本次使用的余额超出了客户现有余额100.00元！"},
      {[&] {
         dlg->BalanceEdit()->SetDouble(0, 2);
         dlg->AmountEdit()->SetDouble(80.01, 2);
       },
       "收款金额不能大于欠款金额！"},
  };
  for (auto& c : cases) {
    c.set();
    EXPECT_FALSE(dlg->Receive());
    EXPECT_EQ(ui_.LastText(), c.tip);
  }
  dlg->SetCustomer("");
  EXPECT_FALSE(dlg->Receive());
  EXPECT_EQ(ui_.LastText(), "请选择收款的客户！");
  EXPECT_EQ(DumpDatabase(*db_), before);
}

// Another area opens the receivables windows through the frame: the owe-money window is a
// function window handed its customer, the deposit and opening dialogs are registered by
// name.
TEST_F(RecvWindows, OtherAreasOpenTheseWindowsThroughTheFrame) {
  auto* list = Open<CCustListDlg>("FKHGLLB01");
  ASSERT_NE(list, nullptr);
  list->List()->SelectRow(RowOf(list->List(), 1, "张三"));
  std::string shown;
  // The handler answers the modal owe-money window with Rejected after recording its customer and
  // bill count. The test therefore checks what the list handed over without receiving anything.
  ui_.OnNextDialog([&](QDialog& d) {
    auto& owe = dynamic_cast<CCustOweMoneyDlg&>(d);
    shown = owe.Customer() + ":" + std::to_string(owe.Bills()->GetItemCount());
    return static_cast<int>(QDialog::Rejected);
  });
  list->ToolBar()->ClickItem(CCustListDlg::kCmdReceive);
  EXPECT_EQ(shown, "张三:2");

  EXPECT_TRUE(IsModalDialogRegistered("CCustDepositDlg"));
  EXPECT_TRUE(IsModalDialogRegistered("CCustOpeningDlg"));
  EXPECT_FALSE(RunRegisteredDialog("CNoSuchDlg", nullptr, "张三"));
  // The finance page books a deposit of 20, so the balance becomes 100 + 20 = 120 and the page
  // lists two deposits. Entering an opening debt of 15 then raises the receivable total to 130 +
  // 15 = 145.
  CCustFinancePage page(nullptr);
  page.SetCustomer("C1", "张三");
  ui_.OnNextDialog([](QDialog& d) {
    auto& deposit = static_cast<CCustDepositDlg&>(d);
    EXPECT_EQ(deposit.Customer()->GetSelValByIndex(1), "张三");
    deposit.AmountEdit()->SetDouble(20, 2);
    d.accept();
    return d.result();
  });
  ui_.AnswerNext(0);  // no receipt printed
  EXPECT_TRUE(page.ReceiveDeposit());
  EXPECT_DOUBLE_EQ(Cust("BalanceAmount"), 120);
  EXPECT_EQ(page.Deposits()->GetItemCount(), 2);
  ui_.OnNextDialog([](QDialog& d) {
    static_cast<CCustOpeningDlg&>(d).OwedEdit()->SetDouble(15, 2);
    d.accept();
    return d.result();
  });
  EXPECT_TRUE(page.EditOpening());
  EXPECT_DOUBLE_EQ(Cust("InitAmount"), 15);
  EXPECT_EQ(page.TotalText(), "应收：145.00");
}

// An amount of zero is refused before booking. A deposit of 50 with a gift of 5 raises the balance
// from 100 to 150, so the gift is not added to BalanceAmount here and appears only as the
// receipt's FreeAmount. Saving an opening debt of 40 creates one system sale bill. With _ISCLIENT
// set to "1", saving opening data is refused and nothing changes.
TEST_F(RecvWindows, DepositAndOpeningWindowsBookThroughTheOperations) {
  CCustDepositDlg deposit(nullptr, "张三");
  EXPECT_FALSE(deposit.Book());
  EXPECT_EQ(ui_.LastText(), "收款金额不能为零！");
  deposit.AmountEdit()->SetDouble(50, 2);
  deposit.GiftEdit()->SetDouble(5, 2);
  ui_.AnswerNext(0);
  ASSERT_TRUE(deposit.Book());
  EXPECT_DOUBLE_EQ(Cust("BalanceAmount"), 150);
  EXPECT_DOUBLE_EQ(Num("select FreeAmount from T_ReceiptsMain order by ID desc limit 1"), 5);

  CCustOpeningDlg opening(nullptr, "张三");
  opening.OwedEdit()->SetDouble(40, 2);
  ASSERT_TRUE(opening.Save());
  EXPECT_DOUBLE_EQ(Cust("InitAmount"), 40);
  EXPECT_EQ(Int("select count(*) from T_Sale where IsSystem=1 and CompanyCode='C1'"), 1);

  SetRuntime("_ISCLIENT", "1");
  CCustOpeningDlg branch(nullptr, "张三");
  branch.PrepaidEdit()->SetDouble(10, 2);
  EXPECT_FALSE(branch.Save());
  EXPECT_EQ(ui_.LastText(), "分机不允许修改期初数据！");
  EXPECT_DOUBLE_EQ(Cust("InitBalAmount"), 0);
}

// Only the fixture's deposit is listed at first. The receipt below pays XSD002 entirely from the
// balance (50), so the deposit counts as used. AnswerNext(1) confirms each delete prompt.
TEST_F(RecvWindows, ReceiptsListDeletesOnlyDepositsNothingDrewOn) {
  auto* list = Open<CVekRecListDlg>("FYSK01");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->List()->GetItemCount(), 1);
  list->List()->SelectRow(0);

  // The deposit pays part of a bill: it can no longer be deleted.
  Json::Value items(Json::arrayValue);
  Json::Value item(Json::objectValue);
  item["SrcBillFileKey"] = "FK-XSD002";
  item["GetAmount"] = "50.00";
  items.append(item);
  std::string code, msg;
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::ReceiveOwedBills("张三", "", items, 50, "2024-03-05", "", code, msg));
    tx.Commit();
  }
  list->Search();
  list->List()->SelectRow(RowOf(list->List(), 1, "预收款"));
  ui_.AnswerNext(1);
  EXPECT_FALSE(list->DeleteSelected());
  EXPECT_EQ(ui_.LastText(), "预收款已经使用,请删除使用记录再删除预收款！");

  // Deleting the receipt that drew on it, then the deposit.
  list->List()->SelectRow(RowOf(list->List(), 0, code));
  ui_.AnswerNext(1);
  ASSERT_TRUE(list->DeleteSelected());
  EXPECT_DOUBLE_EQ(Owes("XSD002"), 50);
  list->List()->SelectRow(RowOf(list->List(), 1, "预收款"));
  ui_.AnswerNext(1);
  ASSERT_TRUE(list->DeleteSelected());
  EXPECT_DOUBLE_EQ(Cust("BalanceAmount"), 0);
  EXPECT_EQ(list->List()->GetItemCount(), 0);
  EXPECT_EQ(Int("select count(*) from T_Log where OperateType='删除预收款'"), 1);
}

// Setting an opening debt of 25 makes the total 130 + 25 = 155. The opening bill is a system row,
// so the statement's IsSystem-first order puts it at row 0, and opening it is refused. Clearing
// the opening data brings the total back to 130. With _CURUSERID set to 7, the page refuses to
// take a deposit.
TEST_F(RecvWindows, FinanceTabShowsTheStatementAndClearsOpeningData) {
  CCustFinancePage page(nullptr);
  EXPECT_FALSE(page.ClearOpening());
  EXPECT_EQ(ui_.LastText(), "请先选择一个客户，再清零初始数据！");
  {
    std::string msg;
    DbTransaction tx(*db_);
    ASSERT_TRUE(CCustomerBLL::ModifyOpening("张三", CCustomerBLL::OpeningKind::kOwed, 25, msg));
    tx.Commit();
  }
  page.SetCustomer("C1", "张三");
  EXPECT_EQ(page.TotalText(), "应收：155.00");
  EXPECT_EQ(page.Deposits()->GetItemCount(), 1);
  page.OpenStatementRow(0);  // the opening bill comes first
  EXPECT_EQ(ui_.LastText(), "修改客户期初欠款自动产生，不能查看！");

  ui_.AnswerNext(1);
  ASSERT_TRUE(page.ClearOpening());
  EXPECT_EQ(ui_.Texts("box").back(),
            "清零初始数据将删除客户初始欠款数据、初始预收款数据！\r\n\r\n确认是否清除？");
  EXPECT_DOUBLE_EQ(Cust("InitAmount"), 0);
  EXPECT_EQ(page.TotalText(), "应收：130.00");

  SetRuntime("_CURUSERID", "7");
  EXPECT_FALSE(page.ReceiveDeposit());
  EXPECT_EQ(ui_.LastText(), "您没有权限，请联系管理员！");
}

// Each window must produce a non-blank image. Screenshots are saved only when VEK_SCREENSHOT_DIR
// is set.
TEST_F(RecvWindows, EveryWindowDraws) {
  const char* dir = std::getenv("VEK_SCREENSHOT_DIR");
  auto check = [&](QWidget* w, const std::string& name) {
    ASSERT_NE(w, nullptr) << name;
    const QImage shot = w->grab().toImage();
    EXPECT_TRUE(Drawn(shot)) << name;
    if (dir) shot.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  };
  check(Open<CVekRecListDlg>("FYSK01"), "FYSK01");
  check(OpenOwe(), "CCustOweMoneyDlg");
  CCustDepositDlg deposit(nullptr, "张三");
  check(&deposit, "CCustDepositDlg");
  CCustOpeningDlg opening(nullptr, "张三");
  check(&opening, "CCustOpeningDlg");
}

}  // namespace

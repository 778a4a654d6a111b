// The settlement windows: the list with lock, unlock and petty cash, and the detail with its
// charts, print and preview.
#include <QDialog>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "customer/cust_windows_test_support.h"
#include "frame/cust_base_dlg.h"
#include "frame/modal_dialogs.h"
#include "receivables/month_bal_amt_dlg.h"
#include "receivables/month_bal_dlg.h"
#include "vekcontrol/vek_edits.h"

// Creates one QApplication for the whole test binary and never frees it. argc and argv are static
// because QApplication keeps references to them for its lifetime.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "receivables_month_bal_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

// The text of a PDF file (poppler's pdftotext).
std::string PdfText(const std::string& pdf) {
  std::string out;
  // Runs pdftotext and reads its standard output into a string. If the command cannot be started,
  // the result is empty. Errors are discarded.
  if (FILE* p = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Saves a picture of the widget under $VEK_SHOT_DIR (when set), for looking at.
void Shot(QWidget& w, const char* name) {
  // Saves a picture only when VEK_SHOT_DIR is set, so normal runs write no files.
  if (const char* dir = std::getenv("VEK_SHOT_DIR")) w.grab().save(QString(dir) + "/" + name);
}

class MonthBalWindows : public CustWindowTest {
 protected:
  // Adds a second account and three bills on one day. Cash receives 120 + 20 = 140 and the card
  // receives 88. Sales total 243.50, and 15.50 of the last bill is owed.
  void SetUp() override {
    CustWindowTest::SetUp();
    db_->ExecDML("insert into T_Account(AccID,AccName) values(2,'银行卡')");
    AddCustomer("C1", "张三", "13800000001");
    Bill("XSD001", 120, "2024-03-05 09:20:00", 1, "现金", 120);
    Bill("XSD002", 88, "2024-03-05 14:05:00", 2, "银行卡", 88);
    Bill("XSD003", 35.5, "2024-03-05 14:40:00", 1, "现金", 20);
  }
  void Bill(const char* code, double amount, const char* at, int accId, const char* acc,
            double paid) {
    // OweAmount is stored as amount minus paid, for example 35.5 - 20 = 15.5 for XSD003.
    db_->ExecDML(
        "insert into T_Sale(BillCode,BillType,BillDate,CreateDate,CompanyCode,CompanyName,"
        "DiscountAmount,Copies,GetAmount,OweAmount,UserName) values(?,1,?,?,'C1','张三',?,1,?,?,"
        "'admin')",
        {code, at, at, amount, paid, amount - paid});
    db_->ExecDML("insert into T_ReceiptsMain(RecCode,BillType,UserName,RecDate,CreateDate) "
                 "values(?,1,'admin',?,?)",
                 {std::string("SK") + code, at, at});
    // The receipt line points at the header that was just inserted through LastInsertRowId, so it
    // must follow the header insert directly.
    db_->ExecDML(
        "insert into T_Receipts(MainBillID,BillType,AccountID,AccountName,RecAmount,RecDate,"
        "CreateDate) values(?,1,?,?,?,?,?)",
        {db_->LastInsertRowId(), accId, acc, paid, at, at});
  }
  // Sets the lock moment and the counted cash, then locks through the dialog, as a user would.
  bool LockAt(CVekMonthBalanceDlg& dlg, const char* at, double counted = 0) {
    dlg.LockTime()->SetTimeText(at);
    dlg.CashCounted()->SetDouble(counted, 2);
    return dlg.Lock();
  }
};

TEST_F(MonthBalWindows, LocksAndListsTheSettlement) {
  EXPECT_TRUE(IsModalDialogRegistered("CVekMonthBalanceDlg"));
  CVekMonthBalanceDlg dlg(&host_.main);
  EXPECT_EQ(dlg.List()->GetItemCount(), 0);
  ASSERT_TRUE(LockAt(dlg, "2024-03-05 20:00:00", 150));
  EXPECT_EQ(ui_.LastText(), "设置锁定成功！");
  EXPECT_TRUE(dlg.Changed());
  ASSERT_EQ(dlg.List()->GetItemCount(), 1);
  EXPECT_EQ(dlg.List()->GetItemText(0, 0), "2024-03-05 20:00:00");
  EXPECT_EQ(dlg.List()->GetItemText(0, 2), "最后单号:XSD003 现金:140.00 银行卡:88.00 ");
  EXPECT_EQ(dlg.List()->GetItemText(0, 3), "243.50");
  EXPECT_EQ(dlg.List()->GetItemText(0, 4), "15.50");
  EXPECT_EQ(dlg.List()->GetItemText(0, 10), "10.00");  // 150 counted - 140 cash
  // Locking at the same moment again is refused, and the list keeps its one row.
  EXPECT_FALSE(LockAt(dlg, "2024-03-05 20:00:00"));
  EXPECT_EQ(ui_.LastText(), "该期间已锁定！");
  Shot(dlg, "month_balance_list.png");
}

TEST_F(MonthBalWindows, UnlockNeedsTheRightAndAsksWithNoAsDefault) {
  CVekMonthBalanceDlg dlg(&host_.main);
  ASSERT_TRUE(LockAt(dlg, "2024-03-05 10:00:00"));
  ASSERT_TRUE(LockAt(dlg, "2024-03-05 20:00:00"));
  // The list is latest first, so row 1 is the 10:00 lock.
  dlg.List()->SelectRow(1);  // the earlier one

  SetRuntime("_CURUSERID", "7");  // no right 010411
  // User 7 lacks the unlock right, so the refusal comes before any question is asked.
  EXPECT_FALSE(dlg.UnlockSelected());
  EXPECT_EQ(ui_.LastText(), CustWnd::kNoRight);
  SetRuntime("_CURUSERID", "1");

  ui_.Clear();
  // Answering 0 (No) leaves both settlements. Because the chosen one is not the latest, the longer
  // question is shown, with No as the default.
  ui_.AnswerNext(0);
  EXPECT_FALSE(dlg.UnlockSelected());
  ASSERT_EQ(ui_.Log().size(), 1u);
  EXPECT_EQ(ui_.Log()[0].text,
            "你解除锁定的日期不是最后一次锁定日期，如果你继续解除锁定，该日期之后的锁定也将解除，"
            "是否继续");
  EXPECT_EQ(ui_.Log()[0].buttons, VEK_BTN_YESNO_DEFNO);
  EXPECT_EQ(dlg.List()->GetItemCount(), 2);

  ui_.AnswerNext(1);
  ASSERT_TRUE(dlg.UnlockSelected());
  EXPECT_EQ(ui_.LastText(), "解除锁定成功！");
  // Answering Yes removes the chosen settlement and the later one, so the list is empty.
  EXPECT_EQ(dlg.List()->GetItemCount(), 0);

  dlg.List()->SelectRow(-1);
  EXPECT_FALSE(dlg.UnlockSelected());
  EXPECT_EQ(ui_.LastText(), "请选择要解除锁定的记录！");
}

TEST_F(MonthBalWindows, PettyCashIsAskedForAndStored) {
  CVekMonthBalanceDlg dlg(&host_.main);
  dlg.PettyCashEdit()->SetWindowTextW("");
  EXPECT_FALSE(dlg.PayPettyCash());
  EXPECT_EQ(ui_.LastText(), "请输入零钱！");
  dlg.PettyCashEdit()->SetDouble(300, 2);
  EXPECT_TRUE(dlg.PayPettyCash());
  EXPECT_EQ(ui_.LastText(), "付零钱成功！");
  // With 300 petty cash and 140 cash received, counting 440 leaves a difference of 440 - 300 - 140
  // = 0.
  ASSERT_TRUE(LockAt(dlg, "2024-03-05 20:00:00", 440));
  EXPECT_EQ(dlg.List()->GetItemText(0, 6), "300.00");
  EXPECT_EQ(dlg.List()->GetItemText(0, 10), "0.00");
}

TEST_F(MonthBalWindows, DetailShowsAccountsAndChartsAndPrints) {
  CVekMonthBalanceDlg list(&host_.main);
  ASSERT_TRUE(LockAt(list, "2024-03-05 20:00:00", 140));
  const std::string balId = list.Rows().front().balId;
  CVekMonthBalAmt dlg(&host_.main, balId);
  ASSERT_TRUE(dlg.Loaded());
  ASSERT_EQ(dlg.AccountList()->GetItemCount(), 2);
  // Cash comes first in the account list with 120 + 20 = 140, and the card has 88. The user list
  // ends with the total row "合计".
  EXPECT_EQ(dlg.AccountList()->GetItemText(0, 0), "现金");
  EXPECT_EQ(dlg.AccountList()->GetItemText(0, 1), "140.00");
  EXPECT_EQ(dlg.AccountList()->GetItemText(1, 1), "88.00");
  EXPECT_EQ(Column(dlg.UserList(), 0), (std::vector<std::string>{"admin", "合计"}));
  // The two bills created in hour 14 add up to 88 + 35.5 = 123.5.
  EXPECT_DOUBLE_EQ(dlg.HourlySales()[14], 123.5);
  ASSERT_NE(dlg.HourChart()->chart(), nullptr);
  EXPECT_EQ(dlg.HourChart()->chart()->series().size(), 1);
  EXPECT_EQ(dlg.AccountChart()->chart()->series().size(), 1);
  dlg.resize(1000, 640);
  const QImage picture = dlg.grab().toImage();
  EXPECT_TRUE(Drawn(picture));
  Shot(dlg, "month_balance_detail.png");

  const std::string pdf = home_ + "/settlement.pdf";
  // Printing to a PDF path needs no printer, and the file's text shows the document title and the
  // sales total.
  ASSERT_TRUE(dlg.Print(pdf));
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("销售结算单"), std::string::npos) << text;
  EXPECT_NE(text.find("243.50"), std::string::npos) << text;

  bool previewed = false;
  // The next dialog shown is answered with 0; this only records whether it was the print preview.
  ui_.OnNextDialog([&](QDialog& d) {
    previewed = dynamic_cast<QPrintPreviewDialog*>(&d) != nullptr;
    return 0;
  });
  EXPECT_TRUE(dlg.Preview());
  EXPECT_TRUE(previewed);

  // An id that matches no settlement leaves the window unloaded. Print and Preview then each show
  // their own data-error tip.
  CVekMonthBalAmt missing(&host_.main, "nope");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_FALSE(missing.Print(pdf));
  EXPECT_EQ(ui_.LastText(), "数据错误，无法打印！");
  EXPECT_FALSE(missing.Preview());
  EXPECT_EQ(ui_.LastText(), "数据错误，无法预览！");
}

}  // namespace

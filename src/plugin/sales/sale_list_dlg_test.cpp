/*
 * Tests the sale list window on a fixture database: the paging and footer totals of a filter, the
 * audit and deletion of ticked bills with rights and refusals, the reload after a settlement lock,
 * opening a bill through the host, and the worker export with its cancel. Bills come either
 * straight from SQL through AddBills, which bypasses the business rules, or through Draft and
 * Save, which go through them.
 */
#include "sales/sale_list_dlg.h"

#include <QProgressBar>

#include <filesystem>

#include "receivables/month_bal_dlg.h"
#include "sales/sale_windows_fixture.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CCustomerBLL;

namespace {

class SaleListDlgTest : public SaleWindowTest {
 protected:
  // Bills written straight into the tables: n bills of the customer on the day, each with
  // two lines of quantity 1.5 and an amount of 10, 4 received.
  void AddBills(int n, const std::string& day, const std::string& cust = "张三",
                const std::string& status = "") {
    for (int i = 0; i < n; ++i) {
      // Codes are XSD, the day without dashes, 1000+i and the customer, e.g. XSD202403051249张三 for
      // i 249; each bill has quantity 3 (two lines of 1.5), amount 10, 4 received and 6 owed.
      const std::string code = "XSD" + day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) +
                               std::to_string(1000 + i) + cust;
      db_->ExecDML(
          "insert into T_Sale(BillCode,BillDate,CompanyName,CompanyCode,BillAmount,DiscountAmount,"
          "Copies,GetAmount,OweAmount,BizStatus,EmpName) values(?,?,?,'',10,10,1,4,6,?,'小李')",
          {code, day, cust, status});
      const int64_t id = db_->LastInsertRowId();
      db_->ExecDML(
          "insert into T_SaleList(SaleID,SaleBillCode,SaleCode,SaleContent,SaleCount) "
          "values(?,?,'P1','矿泉水',1.5),(?,?,'P2','T恤',1.5)",
          {id, code, id, code});
    }
  }
  CSaleListDlg* OpenList() {
    // The window opens through its function code FKHXSL01.
    CSaleListDlg* dlg = Open<CSaleListDlg>("FKHXSL01");
    EXPECT_NE(nullptr, dlg);
    return dlg;
  }
};

TEST_F(SaleListDlgTest, TodayPagesOnDemandWithTheTotalsOfTheFilter) {
  // The first filter leaves the 3 bills of 03-04 out, so 250 bills give 750 quantity, 2500 amount,
  // 1000 received and 1500 owed, while the first page holds 100 rows.
  AddBills(250, "2024-03-05");
  AddBills(3, "2024-03-04", "李四");
  CSaleListDlg* dlg = OpenList();
  EXPECT_EQ(CSaleListDlg::kPageSize, dlg->List()->GetItemCount());
  EXPECT_EQ("共250单    数量：750.00    金额：2500.00    已收：1000.00    欠款：1500.00",
            dlg->FooterText());
  // Pages of 100, 100 and 50 make 250; the last was short, so a fourth call returns false.
  EXPECT_TRUE(dlg->LoadMore());
  EXPECT_TRUE(dlg->LoadMore());
  EXPECT_EQ(250, dlg->List()->GetItemCount());
  EXPECT_FALSE(dlg->LoadMore());
  // Newest first: the bill added last opens the list.
  EXPECT_EQ("XSD202403051249张三", dlg->List()->GetItemText(0, CSaleListDlg::kColCode));

  dlg->FromDate()->SetTimeText("2024-03-01");
  dlg->Customer()->SetWindowTextW("李四");
  dlg->Search();
  EXPECT_EQ(3, dlg->List()->GetItemCount());
  EXPECT_EQ("2024-03-04", dlg->List()->GetItemText(0, CSaleListDlg::kColDate));
  dlg->Customer()->SetWindowTextW("");
  // With the customer cleared, this part of a code matches only 李四's bill XSD202403041001李四.
  dlg->TextEdit()->SetWindowTextW("XSD202403041001");
  dlg->Search();
  EXPECT_EQ(1, dlg->List()->GetItemCount());
  // T恤 is on a line of every bill, so all 253 bills since 03-01 match: one page of 100 rows, while
  // the footer counts them all.
  dlg->TextEdit()->SetWindowTextW("T恤");
  dlg->Search();
  EXPECT_EQ(100, dlg->List()->GetItemCount());
  EXPECT_NE(std::string::npos, dlg->FooterText().find("共253单"));
  // A start after the end date refuses the search with a tip.
  dlg->FromDate()->SetTimeText("2024-03-06");
  dlg->Search();
  EXPECT_EQ("开始日期不能大于结束日期！", ui_.LastText());
}

TEST_F(SaleListDlgTest, DeletesAndAuditsTheTickedBillsAndSaysWhatItDid) {
  SaleDraft a = Draft("张三", {{"6901", 1}}), b = Draft("张三", {{"6901", 2}});
  a.received = 1.8;
  b.received = 3.6;
  const SaleSaveResult ra = Save(a), rb = Save(b);
  CSaleListDlg* dlg = OpenList();
  ASSERT_EQ(2, dlg->List()->GetItemCount());
  dlg->List()->SetAllCheckbox(true);

  // The expected message shows user 7 lacks the audit right, and user 1 has it.
  SetRuntime("_CURUSERID", "7");
  dlg->OnToolCommand(CSaleListDlg::kCmdAudit);
  EXPECT_EQ("您没有权限，请联系管理员！", ui_.LastText());
  SetRuntime("_CURUSERID", "1");
  dlg->OnToolCommand(CSaleListDlg::kCmdAudit);
  EXPECT_EQ("共审核了2张销售单。", ui_.LastText());
  dlg->AuditSel()->SetCurSel(1);
  dlg->Search();
  EXPECT_EQ(2, dlg->List()->GetItemCount());
  EXPECT_EQ("已审核", dlg->List()->GetItemText(0, CSaleListDlg::kColState));

  // Undo the audit of one; then delete both: one goes, the audited one stays.
  dlg->AuditSel()->SetCurSel(0);
  dlg->Search();
  // Row 0 is the newer bill, rb, so un-auditing it leaves ra audited.
  dlg->List()->SetCheckbox(0, true);  // the newer bill, rb
  dlg->OnToolCommand(CSaleListDlg::kCmdUnaudit);
  EXPECT_EQ("共反审核了1张销售单。", ui_.LastText());
  dlg->List()->SetAllCheckbox(true);
  // Answer 0 declines the delete question, so both bills remain; answer 1 then accepts, and ra is
  // refused because it is audited.
  ui_.AnswerNext(0);
  dlg->OnToolCommand(CSaleListDlg::kCmdDelete);
  EXPECT_EQ(2, Int("select count(1) from T_Sale"));
  ui_.AnswerNext(1);
  dlg->OnToolCommand(CSaleListDlg::kCmdDelete);
  EXPECT_EQ("共删除了1张销售单。\r\n" + ra.billCode + "：已审核的单据不能删除！", ui_.LastText());
  EXPECT_EQ(1, Int("select count(1) from T_Sale"));
  EXPECT_EQ(1, dlg->List()->GetItemCount());
  EXPECT_EQ(ra.billCode, dlg->List()->GetItemText(0, CSaleListDlg::kColCode));
  (void)rb;
}

// 销售结算 of the list opens the settlement; a lock there makes the list show its bills afresh.
TEST_F(SaleListDlgTest, TheSettlementOpensFromTheListAndTheListReloadsAfterALock) {
  AddBills(1, "2024-03-05");
  CSaleListDlg* dlg = OpenList();
  ASSERT_EQ(1, dlg->List()->GetItemCount());
  AddBills(1, "2024-03-05", "李四");
  // This handler drives the settlement: it locks through 2024-03-05 23:59:59 and closes with
  // Rejected; the second bill, added after the list opened, shows only because the list searched
  // again.
  ui_.OnNextDialog([](QDialog& d) {
    auto& settle = dynamic_cast<CVekMonthBalanceDlg&>(d);
    settle.LockTime()->SetTimeText("2024-03-05 23:59:59");
    EXPECT_TRUE(settle.Lock());
    return static_cast<int>(QDialog::Rejected);
  });
  dlg->OnToolCommand(CSaleListDlg::kCmdSettle);
  EXPECT_EQ("1", db_->ExecForScalarStr("select count(1) from T_MonthBalance where BillType=1"));
  EXPECT_EQ(2, dlg->List()->GetItemCount());
}

TEST_F(SaleListDlgTest, OpensABillInTheEditorThroughTheHost) {
  SaleDraft a = Draft("张三", {{"6901", 1}});
  a.received = 1.8;
  const SaleSaveResult r = Save(a);
  CSaleListDlg* dlg = OpenList();
  // A double click sends command 101 to FKHXSD02 with the SaleID as text.
  dlg->List()->onDblClick(0, 0);
  ASSERT_FALSE(host_.calls.empty());
  EXPECT_EQ(101, host_.calls.back().cmd);
  EXPECT_EQ("FKHXSD02", host_.calls.back().funcCode);
  EXPECT_EQ(std::to_string(r.saleId), host_.calls.back().text);
  // Command 101 puts 李四 in the customer field and searches; no bill of 李四 exists here, so the list
  // empties.
  dlg->OnCommand(101, "李四");
  EXPECT_EQ(0, dlg->List()->GetItemCount());
}

TEST_F(SaleListDlgTest, ExportsOffTheWindowAndACancelLeavesNoFile) {
  AddBills(30, "2024-03-05");
  CSaleListDlg* dlg = OpenList();
  const std::string path = home_ + "/sales.xlsx";
  ASSERT_TRUE(dlg->StartExport(path));
  EXPECT_FALSE(dlg->Progress()->isHidden());
  EXPECT_FALSE(dlg->StartExport(path));  // one at a time
  dlg->FinishExport();
  EXPECT_EQ("共导出30张销售单！", ui_.LastText());
  EXPECT_TRUE(dlg->Progress()->isHidden());
  ASSERT_TRUE(std::filesystem::exists(path));
  // A file over 1000 bytes shows that rows were written and not merely a file created.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);

  // An export called with the flag already set fails with the cancel message and leaves no file.
  std::atomic<bool> cancel{true};
  std::string msg;
  const std::string stopped = home_ + "/stopped.xlsx";
  EXPECT_FALSE(ExportSaleListXlsx(db_->Db().getFilename(), dlg->Filter(), stopped, {}, cancel, msg));
  EXPECT_EQ("已取消导出！", msg);
  EXPECT_FALSE(std::filesystem::exists(stopped));
}

}  // namespace

/*
 * Drives the sale bill window end to end as a shop assistant would, through a fixture that
 * supplies a test database, a host that records commands, and a scripted user interface. Each test
 * opens the editor by function code, types into its fields, presses keys or buttons, and answers
 * queued questions and dialogs. It then checks the grid cells, the totals and status texts, the
 * messages shown, and the rows written to the database. Questions are answered in the order they
 * are asked, so each AnswerNext or OnNextDialog must be queued before the call that raises it.
 */
#include "sales/sale_bill_dlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

#include "docs/template_install.h"
#include "platform/message.h"
#include "sales/sale_windows_fixture.h"
#include "sales/vek_bill_edit_dlg.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CCustomerBLL;

// Returns one QApplication, made on the first call and reused by every later one; argc and argv
// are static because QApplication keeps references to them for its whole life.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "sales_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

class SaleBillDlgTest : public SaleWindowTest {
 protected:
  // Opens the window through the fixture under the given function code; "FDXD01" yields the
  // consignment mode.
  CSaleBillDlg* OpenEditor(const char* code = "FKHXSD02") {
    CSaleBillDlg* dlg = Open<CSaleBillDlg>(code);
    EXPECT_NE(nullptr, dlg);
    return dlg;
  }
  static void Customer(CSaleBillDlg* dlg, const std::string& name) {
    // Picks the customer from the list when an entry matches the name, and otherwise just types
    // the name into the field.
    if (!dlg->Customer()->SetSelItemByVal(name, 1)) dlg->Customer()->SetWindowTextW(name);
  }
  static std::string Cell(CSaleBillDlg* dlg, int row, int col) {
    return BILLEDIT_GetCtrlVal(dlg->Grid(), row, col);
  }
  // Types a code into the panel and presses Enter, then F5.
  static void AddLine(CSaleBillDlg* dlg, const std::string& code, const std::string& count = "") {
    // The code is put in the field and also passed to EnterCode, so the panel sees the same text
    // in both places.
    CVekBillEditDLg* p = dlg->LinePanel();
    p->CodeEdit()->SetWindowTextW(code);
    // An ASSERT inside this helper returns only from the helper, so a failed lookup stops the F5
    // but not the calling test.
    ASSERT_TRUE(p->EnterCode(code)) << code;
    if (!count.empty()) p->CountEdit()->SetWindowTextW(count);
    MSG f5;
    f5.message = WM_KEYDOWN;
    // The function keys are consecutive, so VK_F1 + 4 is F5, the key that adds or saves the line;
    // true means the window handled it.
    f5.wParam = VK_F1 + 4;
    EXPECT_TRUE(dlg->PreTranslateMessage(&f5));
  }
};

TEST_F(SaleBillDlgTest, ShopAssistantSellsScannedAndWeighedGoodsAndPrintsThePdf) {
  ASSERT_TRUE(CVekPrint::InstallDefaultTemplates(home_, *new std::string));
  CSaleBillDlg* dlg = OpenEditor();
  ASSERT_NE(nullptr, dlg);
  EXPECT_EQ("（保存时生成）", dlg->BillCodeText());
  Customer(dlg, "张三");
  // Typed: Enter looks the code up and fills the line with the member price; F5 adds it.
  AddLine(dlg, " ６９０１ ", "10");
  ASSERT_EQ(1, BILLEDIT_GetRowCount(dlg->Grid()));
  EXPECT_EQ("6901 矿泉水", Cell(dlg, 0, CSaleBillDlg::kColProduct));
  // The customer's price 1.80 against the base price 2.00 gives the 90.00% rate, and 10 × 1.80
  // gives the 18.00 amount.
  EXPECT_EQ("折：1.80 原：2.00", Cell(dlg, 0, CSaleBillDlg::kColDiscPrice));
  EXPECT_EQ("90.00%", Cell(dlg, 0, CSaleBillDlg::kColRate));
  EXPECT_EQ("18.00", Cell(dlg, 0, CSaleBillDlg::kColAmount));
  // Scanned in scan mode: the weighed item's barcode adds its line at once.
  dlg->OnToolCommand(CSaleBillDlg::kCmdScan);
  EXPECT_EQ("扫条码(开)", dlg->ToolBar()->GetItemText(CSaleBillDlg::kCmdScan));
  ASSERT_TRUE(dlg->LinePanel()->EnterCode("2000070012345"));
  ASSERT_EQ(2, BILLEDIT_GetRowCount(dlg->Grid()));
  EXPECT_EQ("1.234", Cell(dlg, 1, CSaleBillDlg::kColCount));  // the weight to the gram
  EXPECT_EQ("8.88", Cell(dlg, 1, CSaleBillDlg::kColAmount));  // 1.234 x 8 x 90%
  // The two lines make 18.00 + 8.88 = 26.88, which the bill total shows as 26.90.
  EXPECT_NE(std::string::npos, dlg->TotalsText().find("单据金额：26.90"));  // wiped to tenths

  // Paid with cash and the bank account.
  dlg->ReceivedEdit()->SetWindowTextW("26.90");
  // Answers the split-payment dialog that the "多账户" button opens: its two edits get 20 and 6.9,
  // which together make the 26.90 received.
  ui_.OnNextDialog([](QDialog& d) {
    std::vector<CVekEdit*> edits = FindChildren<CVekEdit>(d);
    EXPECT_EQ(2u, edits.size());
    if (edits.size() == 2) {
      edits[0]->SetWindowTextW("20");
      edits[1]->SetWindowTextW("6.9");
    }
    d.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  // The button has no accessor, so it is found by its text among all the window's children.
  for (QObject* o : dlg->findChildren<QObject*>())
    if (auto* b = dynamic_cast<QPushButton*>(o); b && b->text() == QString::fromUtf8("多账户")) b->click();
  ASSERT_TRUE(dlg->SaveBill()) << ui_.LastText();
  EXPECT_TRUE(ui_.Saw("单据保存成功！"));
  EXPECT_EQ("XSD20240305001", dlg->BillCodeText());
  // Receipts are ordered by ID, so the accounts appear in the order the split dialog listed them.
  EXPECT_EQ("现金:20.0,银行:6.9",
            Str("select group_concat(AccountName||':'||RecAmount) from (select * from T_Receipts "
                "where BillCode='XSD20240305001' and AmountType=1 order by ID)"));
  EXPECT_FALSE(dlg->Dirty());
  // A successful save ends with host command 105, which reloads the customer list and the bill
  // shown.
  EXPECT_EQ(105, host_.calls.back().cmd);

  const std::string pdf = home_ + "/bill.pdf";
  // The PDF item is chosen from the print menu and the file dialog is given its path, both before
  // the print command asks for them.
  ui_.MenuNext(CSaleBillDlg::kPrintPdf);
  PickFileNext(pdf);
  dlg->OnToolCommand(CSaleBillDlg::kCmdPrint);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << ui_.LastText();
  const std::string text = PdfText(pdf);
  EXPECT_NE(std::string::npos, text.find("XSD20240305001")) << text;
  EXPECT_NE(std::string::npos, text.find("矿泉水")) << text;
  EXPECT_NE(std::string::npos, text.find("张三")) << text;
}

TEST_F(SaleBillDlgTest, RefusalsAndQuestionsComeThroughTheInteraction) {
  CSaleBillDlg* dlg = OpenEditor();
  AddLine(dlg, "6901", "2");
  dlg->ReceivedEdit()->SetWindowTextW("0");
  // Nothing is received on a 4.00 bill, which is 2 × 2.00 with no customer chosen, so the bill
  // would owe money without a named customer, and the save is refused before anything is written.
  EXPECT_FALSE(dlg->SaveBill());
  EXPECT_EQ("单据有欠款,请输入客户名称！", ui_.LastText());
  EXPECT_EQ(0, Int("select count(1) from T_Sale"));
  // Received more than due: "no" saves nothing, "yes" saves.
  dlg->ReceivedEdit()->SetWindowTextW("10");
  // Answer 0 is "no" and answer 1 is "yes" to the overpayment question.
  ui_.AnswerNext(0);
  EXPECT_FALSE(dlg->SaveBill());
  EXPECT_EQ("收款总金额[10.00]大于单据金额[4.00]，是否继续？", ui_.LastText());
  EXPECT_EQ(0, Int("select count(1) from T_Sale"));
  ui_.AnswerNext(1);
  EXPECT_TRUE(dlg->SaveBill());
  EXPECT_EQ(1, Int("select count(1) from T_Sale"));
  // Checks that every queued answer was used up, so no question was skipped or asked twice.
  EXPECT_EQ(0, ui_.Unanswered());
}

TEST_F(SaleBillDlgTest, BadInputIsRefusedAtItsField) {
  CSaleBillDlg* dlg = OpenEditor();
  CVekBillEditDLg* panel = dlg->LinePanel();
  EXPECT_FALSE(panel->EnterCode("NOPE-1"));
  EXPECT_EQ("没有该条码或串号[NOPE-1]的货品记录", ui_.LastText());
  ASSERT_TRUE(panel->EnterCode("6901"));
  panel->CountEdit()->SetWindowTextW("abc");
  EXPECT_FALSE(panel->Commit());
  EXPECT_EQ("数量[abc]不是有效的数字！", ui_.LastText());
  panel->CountEdit()->SetWindowTextW("2000000000");
  EXPECT_FALSE(panel->Commit());
  // The quantity must lie within ±1000000000, so 2000000000 is refused with the limit named.
  EXPECT_EQ("数量[2000000000]超出允许范围（±1000000000）！", ui_.LastText());
  panel->CountEdit()->SetWindowTextW("3");
  ASSERT_TRUE(panel->Commit());
  // In the grid: a bad value is refused and the cell shows the line's value again.
  BILLEDIT_SetCtrlVal(dlg->Grid(), 0, CSaleBillDlg::kColCount, "x1");
  dlg->OnCellChanged(0, CSaleBillDlg::kColCount);
  EXPECT_EQ("数量[x1]不是有效的数字！", ui_.LastText());
  // A refused cell is not left holding the typed text but shows the line's stored value again.
  EXPECT_EQ("3.00", Cell(dlg, 0, CSaleBillDlg::kColCount));
  BILLEDIT_SetCtrlVal(dlg->Grid(), 0, CSaleBillDlg::kColRate, "50%");
  dlg->OnCellChanged(0, CSaleBillDlg::kColRate);
  // At 50% the amount becomes 3 × 2.00 × 0.5 = 3.00.
  EXPECT_EQ("3.00", Cell(dlg, 0, CSaleBillDlg::kColAmount));
  // A serial-numbered line's quantity is changed through its serial numbers only.
  ASSERT_TRUE(panel->EnterCode("PHONE"));
  panel->SerialEdit()->SetWindowTextW("SN1,SN2");
  ASSERT_TRUE(panel->Commit());
  // The two serial numbers give the line its count of 2.
  EXPECT_EQ("2.00", Cell(dlg, 1, CSaleBillDlg::kColCount));
  BILLEDIT_SetCtrlVal(dlg->Grid(), 1, CSaleBillDlg::kColCount, "5");
  dlg->OnCellChanged(1, CSaleBillDlg::kColCount);
  EXPECT_EQ("该行货品有串号，不能直接修改数量，请点“修改”操作！", ui_.LastText());
  EXPECT_EQ("2.00", Cell(dlg, 1, CSaleBillDlg::kColCount));
  // A bad header number.
  dlg->RateEdit()->SetWindowTextW("九十");
  EXPECT_FALSE(dlg->SaveBill());
  EXPECT_EQ("折扣率[九十]不是有效的数字！", ui_.LastText());
}

TEST_F(SaleBillDlgTest, PanelPicksSteppingAndTheLineMenu) {
  CSaleBillDlg* dlg = OpenEditor();
  CVekBillEditDLg* panel = dlg->LinePanel();
  // A product code with two items: the picker chooses the second.
  ui_.OnNextDialog([](QDialog& d) {
    CVekListCtrl* list = FindChild<CVekListCtrl>(d);
    if (list) list->SelectRow(1);
    d.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(panel->EnterCode("6902"));
  // Row 1 of the picker is the code's second item.
  EXPECT_EQ("P2-B", panel->Line().line.saleItemId);
  ASSERT_TRUE(panel->Commit());
  AddLine(dlg, "6901", "1");
  ASSERT_EQ(2, BILLEDIT_GetRowCount(dlg->Grid()));
  // From a new line, stepping back opens the last row (index 1), and the commit button turns into
  // the save-changes label.
  panel->Step(-1);
  EXPECT_EQ(1, panel->EditingIndex());
  EXPECT_EQ("保存修改 F5", panel->CommitButton()->GetWindowTextW());
  panel->Step(1);
  EXPECT_EQ("已经是最后一行！", ui_.LastText());
  panel->Step(-1);
  // The failed step forward leaves index 1, so the first step back reaches row 0 and the second is
  // refused.
  panel->Step(-1);
  EXPECT_EQ("已经是第一行！", ui_.LastText());
  panel->CountEdit()->SetWindowTextW("4");
  ASSERT_TRUE(panel->Commit());
  EXPECT_EQ("4.00", Cell(dlg, 0, CSaleBillDlg::kColCount));
  ui_.AnswerNext(0);
  dlg->OnLineMenu(CSaleBillDlg::kLineDelete, 0);
  EXPECT_EQ("您确认要删除该行数据吗？", ui_.LastText());
  EXPECT_EQ(2, BILLEDIT_GetRowCount(dlg->Grid()));
  ui_.AnswerNext(1);
  // Deleting row 0 only after "yes" leaves the 6901 line as the sole row.
  dlg->OnLineMenu(CSaleBillDlg::kLineDelete, 0);
  ASSERT_EQ(1, BILLEDIT_GetRowCount(dlg->Grid()));
  EXPECT_EQ("6901 矿泉水", Cell(dlg, 0, CSaleBillDlg::kColProduct));
  EXPECT_EQ("(单位:个 数量:1.00 价格:2.00 金额:2.00)", LineSummaryText(dlg->Draft().lines[0]));
}

TEST_F(SaleBillDlgTest, SavedBillOpensByHostCommandAndAuditLocksIt) {
  SaleDraft d = Draft("张三", {{"6901", 5}});
  d.received = 9;
  const SaleSaveResult saved = Save(d);
  CSaleBillDlg* dlg = OpenEditor();
  dlg->OnCommand(101, std::to_string(saved.saleId));
  EXPECT_EQ(saved.billCode, dlg->BillCodeText());
  ASSERT_EQ(1, BILLEDIT_GetRowCount(dlg->Grid()));
  // Five units at the customer's 1.80 make 9.00, so the 9 received leaves nothing to collect later
  // and no debt.
  EXPECT_EQ(" 本次收现款：9.00  | 后续收款：0.00| 单据欠款：0.00", dlg->StatusText());

  // User 7 lacks the audit right; user 1 has it.
  SetRuntime("_CURUSERID", "7");  // no right to audit
  dlg->OnToolCommand(CSaleBillDlg::kCmdAudit);
  EXPECT_EQ("您没有权限，请联系管理员！", ui_.LastText());
  SetRuntime("_CURUSERID", "1");
  dlg->OnToolCommand(CSaleBillDlg::kCmdAudit);
  EXPECT_TRUE(ui_.Saw("销售单已审核！"));
  EXPECT_EQ("销售单(锁定)", FromQ(dlg->windowTitle()));
  EXPECT_FALSE(dlg->ReceivedEdit()->isEnabled());
  // An audited bill is locked, so the title, the disabled fields and the refused save all follow
  // from the audit until it is undone.
  EXPECT_FALSE(dlg->SaveBill());
  EXPECT_EQ("单据已锁定不能修改!", ui_.LastText());
  dlg->OnToolCommand(CSaleBillDlg::kCmdUnaudit);
  EXPECT_TRUE(ui_.Saw("销售单已反审核！"));
  EXPECT_EQ("销售单", FromQ(dlg->windowTitle()));

  dlg->OnToolCommand(CSaleBillDlg::kCmdNext);
  // The saved bill is the only one, so there is no next bill.
  EXPECT_EQ("没有了！", ui_.LastText());
  for (QObject* o : dlg->findChildren<QObject*>())
    if (auto* b = dynamic_cast<QPushButton*>(o); b && b->text() == QString::fromUtf8("资料")) b->click();
  // "资料" asks the host to open the customer's record in the customer editor, in modify mode.
  EXPECT_EQ(101, host_.calls.back().cmd);
  EXPECT_EQ("FKHGLXZ01", host_.calls.back().funcCode);
  EXPECT_EQ("Modify", host_.calls.back().text);
  dlg->NewBill();
  // Stepping back from a new bill reaches the saved bill.
  dlg->OnToolCommand(CSaleBillDlg::kCmdPrev);
  EXPECT_EQ(saved.billCode, dlg->BillCodeText());
}

TEST_F(SaleBillDlgTest, InterruptedEditIsOfferedBackAtTheNextOpen) {
  CSaleBillDlg* dlg = OpenEditor();
  Customer(dlg, "李四");
  AddLine(dlg, "6901", "7");
  EXPECT_TRUE(dlg->Dirty());
  // Closing the window with unsaved changes keeps the draft, which the next opening offers back.
  delete dlg;
  // Answer 1 takes up the kept draft; it restores both the line and the customer.
  ui_.AnswerNext(1);
  CSaleBillDlg* again = OpenEditor();
  EXPECT_EQ("单据[新单据]上次修改后未保存，是否继续编辑？", ui_.LastText());
  ASSERT_EQ(1, BILLEDIT_GetRowCount(again->Grid()));
  EXPECT_EQ("7.00", Cell(again, 0, CSaleBillDlg::kColCount));
  EXPECT_EQ("李四", again->Draft().custName);
  again->ReceivedEdit()->SetWindowTextW("14");
  ASSERT_TRUE(again->SaveBill());
  // A successful save removes the kept draft, so the setting reads empty.
  EXPECT_EQ("", CUtil::GetVekClientINIVal("SYSCONFIG", "SALEBILLNEEDSAVE", ""));
}

TEST_F(SaleBillDlgTest, ConsignmentWindowSettlesConsignedLines) {
  SaleDraft out = Draft("张三", {{"6901", 6}});
  // billType -1 saves a consignment shipment, which becomes the consigned lines that the
  // settlement chooses from.
  out.billType = -1;
  Save(out);
  CSaleBillDlg* dlg = OpenEditor("FDXD01");
  ASSERT_TRUE(dlg->IsConsignMode());
  EXPECT_EQ("代销结算单", FromQ(dlg->windowTitle()));
  // In consignment mode the part taken from the customer's prepaid balance cannot be entered.
  EXPECT_FALSE(dlg->BalanceEdit()->isEnabled());
  dlg->OnToolCommand(CSaleBillDlg::kCmdConsigned);
  EXPECT_EQ("请先选择客户！", ui_.LastText());
  Customer(dlg, "张三");
  // Accepting the selection dialog unchanged takes all of the customer's consigned lines, here the
  // single one.
  ui_.OnNextDialog([](QDialog& d) {
    d.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  dlg->OnToolCommand(CSaleBillDlg::kCmdConsigned);
  ASSERT_EQ(1, BILLEDIT_GetRowCount(dlg->Grid()));
  // 6 × 1.80 = 10.8, the whole amount owed for the consigned goods.
  dlg->ReceivedEdit()->SetWindowTextW("10.8");
  ASSERT_TRUE(dlg->SaveBill()) << ui_.LastText();
  EXPECT_TRUE(ui_.Saw("代销结算单 保存成功！"));
  // Stock stays at the level left by the shipment of six, since settling does not move stock
  // again, and no consigned lines remain to settle.
  EXPECT_DOUBLE_EQ(94, Num("select CurStock from T_Prod where ProdID='P1'"));
  EXPECT_TRUE(GetConsignedLines("张三").empty());
}

}  // namespace

namespace {

TEST_F(SaleBillDlgTest, PrintHooksRefuseWhatTheyCannotPrint) {
  CSaleBillDlg* dlg = OpenEditor();
  for (QObject* o : dlg->findChildren<QObject*>())
    if (auto* b = dynamic_cast<QPushButton*>(o); b && b->text() == QString::fromUtf8("资料")) b->click();
  // The window starts on the system default customer, whose record cannot be opened for editing.
  EXPECT_EQ("系统默认客户不能修改！", ui_.LastText());
  dlg->OnToolCommand(CSaleBillDlg::kCmdLabels);
  EXPECT_EQ("请先保存单据后，再进行条码打印！", ui_.LastText());
  dlg->OnToolCommand(CSaleBillDlg::kCmdExpress);
  EXPECT_EQ("请先保存单据后，再进行打印快递单！", ui_.LastText());
  dlg->OnToolCommand(CSaleBillDlg::kCmdSerials);
  EXPECT_EQ("请先保存单据后，再导出串号！", ui_.LastText());
  AddLine(dlg, "6901", "1");
  dlg->ReceivedEdit()->SetWindowTextW("2");
  ASSERT_TRUE(dlg->SaveBill());
  // A chosen template that is gone: the print names it and writes nothing.
  ASSERT_TRUE(CVekPrint::SetDefaultTemplate(CVekPrint::kKindSaleBill, "已删除的模板"));
  EXPECT_FALSE(dlg->PrintBill(CVekPrint::PrintTarget::Pdf(home_ + "/none.pdf")));
  EXPECT_EQ("您选择的默认打印模板[已删除的模板]不存在，请重新选择打印模板！", ui_.LastText());
  EXPECT_FALSE(std::filesystem::exists(home_ + "/none.pdf"));
}

}  // namespace

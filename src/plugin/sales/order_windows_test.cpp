// The order and offer windows and the statement window driven as a user drives them, through
// the scripted interaction object, with a host that opens the windows the plug-in asks for.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QProgressBar>
#include <QTextBrowser>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "docs/bill_documents.h"
#include "docs/cust_owe_money_send_bill_dlg.h"
#include "docs/doc_delivery.h"
#include "docs/template_install.h"
#include "frame/frame_test_support.h"
#include "frame/func_table.h"
#include "frame/modal_dialogs.h"
#include "frame/plugin_exports.h"
#include "frame/vek_customer_app.h"
#include "platform/message.h"
#include "receivables/cust_owe_money_dlg.h"
#include "sales/order_edit_dlg.h"
#include "sales/order_list_dlg.h"
#include "sales/order_test_fixture.h"
#include "sales/order_windows.h"
#include "sales/sale_bill_dlg.h"
#include "sales/sale_offer_bill_dlg.h"
#include "sales/sale_offer_bill_list_dlg.h"
#include "sales/vek_bill_edit_dlg.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/scripted_interaction.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CCustomerBLL;

// One QApplication serves the whole test binary; it is created on the first call and never
// destroyed. argc and argv are static because QApplication keeps referring to them after
// construction.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "sales_orders_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

// A host that opens what the windows ask it to open (100) and forwards 101 to the newest
// window of the code, as the real host does; every call is recorded.
class OpeningHost : public RecordingHost {
 public:
  // Command 100 loads the asked code and stores it, replacing any earlier item under that code.
  // Command 101 loads the code only if it is not open yet and then forwards the text and values to
  // it, so tests see both what was asked and what opened.
  int OnCommand(int nCmd, const VekCmdArg& funcCode, const VekCmdArg& text, const VekCmdArg& value1,
                const VekCmdArg& value2) override {
    RecordingHost::OnCommand(nCmd, funcCode, text, value1, value2);
    const std::string code = funcCode.Text();
    if (nCmd == 100) opened[code] = LoadPluginItem(this, code.c_str());
    if (nCmd == 101) {
      if (!opened[code]) opened[code] = LoadPluginItem(this, code.c_str());
      if (opened[code]) opened[code]->OnCommand(101, text, value1, value2);
    }
    return 0;
  }
  template <class T>
  T* Window(const std::string& code) {
    auto it = opened.find(code);
    return it == opened.end() || !it->second ? nullptr
                                             : dynamic_cast<T*>(WidgetFromHwnd(it->second->m_hWnd));
  }
  std::map<std::string, CPluginItem*> opened;
};

class OrderWindowTest : public OrderFixture {
 protected:
  void SetUp() override {
    // FrameTestApp comes first so the fixture can create widgets; the print templates and the
    // current company row are set up before each test.
    FrameTestApp();
    OrderFixture::SetUp();
    std::string msg;
    ASSERT_TRUE(CVekPrint::InstallDefaultTemplates(home_, msg)) << msg;
    db_->ExecDML("insert into T_CloudUser(CompanyName,Address,Tel,IsCurrent) values('好运商行',"
                 "'中山路8号','0571-8888',1)");
  }
  void TearDown() override {
    // Launchers set by a test are cleared so they do not reach the next test.
    SetDocLaunchers(nullptr, nullptr);
    AfxGetCustomerApp().ExitInstance();
    OrderFixture::TearDown();
  }
  template <class T>
  T* Open(const char* code) {
    CPluginItem* item = LoadPluginItem(&host_, code);
    return item ? dynamic_cast<T*>(WidgetFromHwnd(item->m_hWnd)) : nullptr;
  }
  static void Choose(CVekSelectWnd* sel, const std::string& name) {
    // Selects the row whose column 1 equals name; when no row does, the name is typed as free
    // text.
    if (!sel->SetSelItemByVal(name, 1)) sel->SetWindowTextW(name);
  }
  // Types a code into the line panel, Enter, the quantity, and F5.
  static void AddLine(CVekBillEditDLg* panel, const std::string& code, const std::string& count) {
    panel->CodeEdit()->SetWindowTextW(code);
    ASSERT_TRUE(panel->EnterCode(code)) << code;
    panel->CountEdit()->SetWindowTextW(count);
    ASSERT_TRUE(panel->Commit());
  }
  static void TypeCell(HBILLEDIT grid, int row, int col, const std::string& text) {
    BILLEDIT_SetCtrlVal(grid, row, col, text);
  }
  // With VEK_SHOTS set, a picture of the window for a person to look at.
  void Shot(QWidget* w, const std::string& name) {
    if (const char* dir = std::getenv("VEK_SHOTS")) {
      std::filesystem::create_directories(dir);
      w->resize(1180, 700);
      w->grab().save(ToQ(std::string(dir) + "/" + name + ".png"));
    }
  }
  void PickFileNext(const std::string& path) {
    // The next dialog the scripted interaction meets is given path and accepted; this is how a
    // file dialog run through the interaction object, such as PickSaveFile's, gets its file.
    ui_.OnNextDialog([path](QDialog& d) {
      if (auto* f = dynamic_cast<QFileDialog*>(&d)) f->selectFile(ToQ(path));
      d.accept();
      return static_cast<int>(QDialog::Accepted);
    });
  }
  int64_t SavedOrder(const std::string& cust, double qty, int status = kOrderDelivering) {
    // Saved straight through the business call, by default as 发货中, so it can be delivered without
    // being submitted; a failure message shows in the test log.
    SaleOrder o = NewSaleOrder();
    o.bill.custName = cust;
    o.bill.lines.push_back(Line(o.bill, "6901", qty));
    o.status = status;
    OrderSaveResult r;
    EXPECT_TRUE(SaveSaleOrder(o, r)) << r.msg;
    return r.orderId;
  }

  OpeningHost host_;
  CScriptedInteraction ui_;
};

// The journey of a new user: an order with a deposit, half of it delivered into a sale bill,
// the order closed and reopened; a quotation turned into a sale bill; the statement.
TEST_F(OrderWindowTest, NewUserTakesAnOrderDeliversHalfAndSendsTheStatement) {
  COrderEditDlg* order = Open<COrderEditDlg>("FKHDD01");
  ASSERT_NE(nullptr, order);
  EXPECT_EQ("（保存时生成）", order->BillCodeText());
  Choose(order->CustomerSel(), "张三");
  AddLine(order->LinePanel(), "6901", "10");
  ASSERT_EQ(1, BILLEDIT_GetRowCount(order->Grid()));
  // 10 units give an amount of 18.00; with a deposit of 5 the totals later show 13.00 owed (18.00
  // − 5.00).
  EXPECT_EQ("18.00", BILLEDIT_GetCtrlVal(order->Grid(), 0, CSaleBillDlg::kColAmount));
  order->DepositEdit()->SetWindowTextW("5");
  Choose(order->AccountSel(), "银行");
  MSG f8;
  f8.message = WM_KEYDOWN;
  // VK_F1 + 7 is F8; the editor handles it as a save, so PreTranslateMessage returns true.
  f8.wParam = VK_F1 + 7;
  EXPECT_TRUE(order->PreTranslateMessage(&f8));
  EXPECT_TRUE(ui_.Saw("订单保存成功！")) << ui_.LastText();
  EXPECT_EQ("XSDD20240305001", order->BillCodeText());
  EXPECT_EQ("发货中", order->StateText());
  EXPECT_NE(std::string::npos, order->TotalsText().find("订金：5.00    欠款：13.00"));
  Shot(order, "order_edit");

  // 发货: a new sale bill with the order's open line; half of it is delivered.
  ASSERT_TRUE(order->Deliver()) << ui_.LastText();
  auto* sale = host_.Window<CSaleBillDlg>("FKHXSD02");
  ASSERT_NE(nullptr, sale);
  ASSERT_EQ(1, BILLEDIT_GetRowCount(sale->Grid()));
  // Only 5 of the 10 are delivered; OnCellChanged runs the editor's reaction to the edit, as
  // typing would.
  TypeCell(sale->Grid(), 0, CSaleBillDlg::kColCount, "5");
  sale->OnCellChanged(0, CSaleBillDlg::kColCount);
  ASSERT_TRUE(sale->SaveBill()) << ui_.LastText();
  Shot(sale, "order_delivery_sale");

  COrderListDlg* list = Open<COrderListDlg>("FKHDDLB01");
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(1, list->List()->GetItemCount());
  EXPECT_EQ("发货中", list->List()->GetItemText(0, 3));
  EXPECT_EQ("5.00", list->List()->GetItemText(0, 5));
  // Clicking a row fills the line list below it; column 5 there is what remains to deliver, 10 − 5
  // = 5.00.
  list->List()->ClickCell(0, 1);
  ASSERT_EQ(1, list->Items()->GetItemCount());
  EXPECT_EQ("5.00", list->Items()->GetItemText(0, 5));  // still to deliver
  Shot(list, "order_list");
  // AnswerNext queues the answer 1 for the next question, so the confirmation is accepted.
  ui_.AnswerNext(1);  // 您确认要关闭选中的订单吗？
  list->OnToolCommand(COrderListDlg::kCmdClose);
  EXPECT_TRUE(ui_.Saw("您确认要关闭选中的订单吗？"));
  EXPECT_EQ("已关闭", list->List()->GetItemText(0, 3));
  ui_.AnswerNext(1);
  list->OnToolCommand(COrderListDlg::kCmdReopen);
  EXPECT_TRUE(ui_.Saw("您确认要 反关闭 选中的订单吗？"));
  // Reopening puts the partly delivered order back to 发货中, with its figures unchanged.
  EXPECT_EQ("发货中", list->List()->GetItemText(0, 3));
  EXPECT_EQ("5.00", list->List()->GetItemText(0, 5));

  // A quotation, turned into a sale bill.
  CSaleOfferBill* quote = Open<CSaleOfferBill>("FKHBJ01");
  ASSERT_NE(nullptr, quote);
  Choose(quote->CustomerSel(), "张三");
  AddLine(quote->LinePanel(), "00007", "3");
  ASSERT_TRUE(quote->SaveOffer()) << ui_.LastText();
  EXPECT_EQ("BJD20240305001", quote->BillCodeText());
  Shot(quote, "quotation");
  // Convert opens a new sale editor through host command 100, so host_.Window now returns the bill
  // made from the quotation.
  ASSERT_TRUE(quote->Convert()) << ui_.LastText();
  sale = host_.Window<CSaleBillDlg>("FKHXSD02");
  ASSERT_NE(nullptr, sale);
  EXPECT_EQ("张三", sale->Customer()->GetWindowTextW());
  ASSERT_EQ(1, BILLEDIT_GetRowCount(sale->Grid()));
  EXPECT_NE(std::string::npos, BILLEDIT_GetCtrlVal(sale->Grid(), 0, CSaleBillDlg::kColProduct).find("苹果"));
  // Nothing is received, so the whole sale is owed and belongs on the statement.
  sale->ReceivedEdit()->SetWindowTextW("0");
  ASSERT_TRUE(sale->SaveBill()) << ui_.LastText();

  // The statement of what 张三 owes, from 催欠款 of the owe-money window, as HTML and PDF.
  const std::string pdf = home_ + "/对账单.pdf";
  // Hooks are used in order. The first answers the owe-money window that DoModal runs below, and
  // its SendStatement opens the send-bill dialog, which the second hook takes. PickFileNext inside
  // that hook queues a third hook for SavePdf's file dialog.
  ui_.OnNextDialog([&](QDialog& d) {
    auto& owe = dynamic_cast<CCustOweMoneyDlg&>(d);
    owe.SetCustomer("张三");
    owe.SendStatement();
    return static_cast<int>(QDialog::Rejected);
  });
  ui_.OnNextDialog([&](QDialog& d) {
    auto& dlg = dynamic_cast<CCustOweMoneySendBillDlg&>(d);
    EXPECT_NE(std::string::npos, dlg.CoverText().find("张三，您在我司的当前欠款为："));
    EXPECT_NE(std::string::npos, dlg.PreviewHtml().find("销售 XSD20240305002"));
    Shot(&dlg, "statement");
    PickFileNext(pdf);
    EXPECT_TRUE(dlg.SavePdf());
    return static_cast<int>(QDialog::Rejected);
  });
  std::unique_ptr<CPluginDlg> owe(MakeFuncWindow("CCustOweMoneyDlg", 2079, 0, "收客户欠款"));
  owe->DoModal(nullptr);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << ui_.LastText();
  // Every queued answer, input and dialog hook was used.
  EXPECT_EQ(0, ui_.Unanswered());
}

TEST_F(OrderWindowTest, EditorRefusesBadInputAtTheField) {
  COrderEditDlg* order = Open<COrderEditDlg>("FKHDD01");
  ASSERT_NE(nullptr, order);
  AddLine(order->LinePanel(), "6901", "2");
  // The customer is checked before the deposit and the lines.
  EXPECT_FALSE(order->SaveOrder());
  EXPECT_EQ("请输入客户名称！", ui_.LastText());
  Choose(order->CustomerSel(), "张三");
  // Text that is not a number and the figure 2e9 are both refused, and the message quotes what was
  // typed.
  for (const char* bad : {"abc", "2e9"}) {
    order->DepositEdit()->SetWindowTextW(bad);
    EXPECT_FALSE(order->SaveOrder());
    EXPECT_NE(std::string::npos, ui_.LastText().find(bad)) << ui_.LastText();
  }
  order->DepositEdit()->SetWindowTextW("99");
  // 99 is more than the amount of the two units.
  EXPECT_FALSE(order->SaveOrder());
  EXPECT_EQ("订金不能大于订单金额！", ui_.LastText());
  // A grid cell refuses what is no number, naming it.
  TypeCell(order->Grid(), 0, CSaleBillDlg::kColCount, "两箱");
  order->OnCellChanged(0, CSaleBillDlg::kColCount);
  EXPECT_NE(std::string::npos, ui_.LastText().find("两箱"));
  // The refused cell keeps its former value.
  EXPECT_EQ("2.00", BILLEDIT_GetCtrlVal(order->Grid(), 0, CSaleBillDlg::kColCount));
  // None of the refused saves wrote an order.
  EXPECT_EQ(0, Int("select count(1) from T_SaleOrderMain"));
  // Kept as a draft, it cannot be delivered until submitted.
  order->DepositEdit()->SetWindowTextW("0");
  // SaveOrder(true) keeps the order as a draft (草案).
  ASSERT_TRUE(order->SaveOrder(true)) << ui_.LastText();
  EXPECT_EQ("草案", order->StateText());
  EXPECT_FALSE(order->Deliver());
  EXPECT_EQ("您选择的订单有【草案】状态的，需要先提交为发货状态才能进行发货！", ui_.LastText());
}

TEST_F(OrderWindowTest, AClosedOrderIsReadOnly) {
  const int64_t id = SavedOrder("张三", 4);
  // The order is closed through the business call, then loaded into the editor by host command 101
  // with the order id as text.
  CloseSaleOrders({id});
  COrderEditDlg* order = Open<COrderEditDlg>("FKHDD01");
  order->OnCommand(101, std::to_string(id));
  EXPECT_EQ("已关闭", order->StateText());
  EXPECT_FALSE(order->ToolBar()->IsItemEnable(COrderEditDlg::kCmdSave));
  EXPECT_FALSE(order->SaveOrder());
  EXPECT_EQ("订单已关闭，不能修改！", ui_.LastText());
}

TEST_F(OrderWindowTest, ListAsksBeforeWhatCannotBeUndoneAndRefusesMixedCustomers) {
  const int64_t a = SavedOrder("张三", 4);
  SavedOrder("李四", 2);
  COrderListDlg* list = Open<COrderListDlg>("FKHDDLB01");
  ASSERT_EQ(2, list->List()->GetItemCount());
  // Both orders are ticked, and they belong to different customers, which 发货 refuses before asking
  // anything.
  list->List()->SetAllCheckbox(true);
  list->OnToolCommand(COrderListDlg::kCmdDeliver);
  EXPECT_EQ("系统不允许同时处理不同客户的订单，请选择同一个客户的订单！", ui_.LastText());
  // Deleting asks with "否" as the default; no keeps everything.
  ui_.AnswerNext(0);
  list->OnToolCommand(COrderListDlg::kCmdDelete);
  ASSERT_FALSE(ui_.Log().empty());
  bool asked = false;
  for (const auto& s : ui_.Log())
    if (s.text == "您确认要删除选中的订单吗？") asked = s.buttons == VEK_BTN_YESNO_DEFNO;
  EXPECT_TRUE(asked);
  EXPECT_EQ(2, Int("select count(1) from T_SaleOrderMain"));
  // Price refresh with its question and report.
  ui_.AnswerNext(1);
  list->OnToolCommand(COrderListDlg::kCmdRefreshPrice);
  EXPECT_TRUE(ui_.Saw("已批量刷新 2条订单价格！"));
  // Batch delivery: one sale bill per customer.
  list->List()->SetAllCheckbox(true);
  ui_.AnswerNext(1);
  // Every open quantity is delivered, one sale bill per customer, which makes 2 bills and closes
  // the orders.
  list->OnToolCommand(COrderListDlg::kCmdBatchDeliver);
  EXPECT_TRUE(ui_.Saw("已批量发货 2条订单！")) << ui_.LastText();
  EXPECT_EQ(2, Int("select count(1) from T_Sale"));
  EXPECT_EQ("已关闭", list->List()->GetItemText(0, 3));
  // Deleting by date.
  ui_.OnNextDialog([](QDialog& d) {
    auto* day = d.findChild<CVekDateTime*>();
    if (day) day->SetTimeText("2024-03-06");
    d.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  ui_.AnswerNext(1);
  list->OnToolCommand(COrderListDlg::kCmdDeleteBefore);
  EXPECT_TRUE(ui_.Saw("您确认要删除 2024-03-06之前的订单吗？"));
  // Order a, saved before that day, is gone.
  EXPECT_EQ(0, Int("select count(1) from T_SaleOrderMain where OrderID=?", {a}));

  // Export on a worker thread.
  SavedOrder("张三", 1);
  list->Search();
  const std::string path = home_ + "/orders.xlsx";
  PickFileNext(path);
  list->OnToolCommand(COrderListDlg::kCmdExport);
  ASSERT_TRUE(list->ExportBar()->Running());
  // Finish waits for the worker instead of leaving it to the timer, so the result can be checked
  // at once.
  list->ExportBar()->Finish();
  EXPECT_TRUE(list->ExportBar()->LastSucceeded()) << list->ExportBar()->LastMessage();
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(OrderWindowTest, InquiriesSayThePurchaseSideIsMissingAndUnsavedBillsAreNotSent) {
  CSaleOfferBill* inquiry = Open<CSaleOfferBill>("FKHBJ02");
  ASSERT_NE(nullptr, inquiry);
  // FKHBJ02 opens the offer window in inquiry mode, whose convert button turns it into a purchase
  // bill; the conversion is refused here with kNoPurchaseSide.
  EXPECT_EQ(kOfferInquiry, inquiry->Mode());
  EXPECT_EQ("转为进货单", inquiry->ToolBar()->GetItemText(CSaleOfferBill::kCmdConvert));
  EXPECT_FALSE(inquiry->Convert());
  EXPECT_EQ(kNoPurchaseSide, ui_.LastText());
  Choose(inquiry->CustomerSel(), "华东供应商");
  AddLine(inquiry->LinePanel(), "6901", "100");
  // Sending needs a saved bill.
  EXPECT_FALSE(inquiry->Send(CSaleOfferBill::kSendPdf));
  EXPECT_EQ("请先保存报价单！", ui_.LastText());
  ASSERT_TRUE(inquiry->SaveOffer());
  EXPECT_EQ("XJD20240305001", inquiry->BillCodeText());
  // The quotation sheet by mail: the added message, the address asked for, the PDF attached.
  std::vector<std::string> args;
  // The first launcher records the arguments it gets and reports success; the second always
  // reports failure.
  SetDocLaunchers(
      [&](const std::string&, const std::vector<std::string>& a) {
        args = a;
        return true;
      },
      [](const std::string&) { return false; });
  // Queued in the order the send asks for them: the added message, then the address; MenuNext
  // picks mail from the send menu.
  ui_.InputNext("请尽快回复");
  ui_.InputNext("buyer@example.com");
  ui_.MenuNext(CSaleOfferBill::kSendMail);
  inquiry->OnToolCommand(CSaleOfferBill::kCmdSend);
  ASSERT_FALSE(args.empty()) << ui_.LastText();
  // The address is the last argument, and the fifth argument, the body, holds the customer's name
  // and the added message after a CRLF.
  EXPECT_EQ("buyer@example.com", args.back());
  EXPECT_NE(std::string::npos, args[4].find("华东供应商，附件是报价单，请您审阅：\r\n请尽快回复"));
  // The attached PDF was written beside the last document.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(inquiry->LastDocument()).replace_extension(".pdf")));

  CSaleOfferBillList* list = Open<CSaleOfferBillList>("FKHBJLB02");
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(1, list->List()->GetItemCount());
  EXPECT_EQ("XJD20240305001", list->List()->GetItemText(0, 0));
  // Line mode lists one row per line, with the product in column 3.
  list->SetShowLines(true);
  ASSERT_EQ(1, list->List()->GetItemCount());
  EXPECT_EQ("矿泉水", list->List()->GetItemText(0, 3));
  Shot(list, "inquiry_list");
  list->List()->SelectRow(0);
  // Opening goes to the host as command 101 with the inquiry's code.
  list->OnToolCommand(CSaleOfferBillList::kCmdOpen);
  EXPECT_EQ(101, host_.calls.back().cmd);
  EXPECT_EQ("FKHBJ02", host_.calls.back().funcCode);
}

}  // namespace

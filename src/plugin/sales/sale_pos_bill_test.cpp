// The till's windows driven as a cashier drives them, keys and scans, through the scripted
// interaction: the journey of a shift, every refusal of its dialogs, each way to pay, and the
// pole display and cash drawer on a pseudo-terminal.
#include "sales/sale_pos_bill.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileDialog>

#include <filesystem>
#include <functional>

#include "docs/template_install.h"
#include "frame/frame_test_support.h"
#include "frame/plugin_exports.h"
#include "frame/vek_customer_app.h"
#include "platform/message.h"
#include "sales/pos_fixture.h"
#include "sales/pos_item_modify_dlg.h"
#include "sales/pos_receive_dlg.h"
#include "sales/pos_vip_card_dlg.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/scripted_interaction.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CCustomerBLL;

// One QApplication is created on first use and kept for the whole test run; argc and argv are
// static because QApplication keeps references to them.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "sales_pos_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

class PosWindowTest : public PosFixture {
 protected:
  void SetUp() override {
    // The application must exist before the fixture and any widget are set up.
    FrameTestApp();
    PosFixture::SetUp();
    // "FKHXSD03" opens the keyboard till where the shop has switched the touch screen off.
    SetClientIni("SYSCONFIG", "USETOUCHSCPOS", "0");
    // User 7 is not an administrator and has no rights of its own; the rights tests switch to it.
    db_->ExecDML("insert into T_User(ID,UserName,IsAdmin,IsUser) values(7,'小王',0,1)");
    std::string why;
    // The default print templates are installed into the test home so checkout printing and the
    // PDF reprint have a template.
    ASSERT_TRUE(CVekPrint::InstallDefaultTemplates(home_, why)) << why;
  }
  void TearDown() override {
    // The customer app is shut down before the fixture tears down the database it uses.
    AfxGetCustomerApp().ExitInstance();
    PosFixture::TearDown();
  }

  CSalePosBill* OpenTill() {
    CPluginItem* item = LoadPluginItem(&host_, "FKHXSD03");
    // The till is opened through the host by its function code, as the shell opens it, and found
    // from the window handle; EXPECT is used so the caller decides whether to stop.
    auto* till = item ? dynamic_cast<CSalePosBill*>(WidgetFromHwnd(item->m_hWnd)) : nullptr;
    EXPECT_NE(nullptr, till);
    return till;
  }
  static void Key(CSalePosBill* till, int vk) {
    MSG m;
    m.message = WM_KEYDOWN;
    m.wParam = static_cast<WPARAM>(vk);
    // Every key sent by the tests must be consumed by the till.
    EXPECT_TRUE(till->PreTranslateMessage(&m)) << vk;
  }
  // F(7) is VK_F1 + 6, the key the till maps to suspend.
  static int F(int n) { return VK_F1 + n - 1; }
  // A scanner types the code and Enter.
  static void Scan(CSalePosBill* till, const std::string& code) {
    till->CodeEdit()->SetWindowTextW(code);
    // returnPressed is emitted as the Enter key would emit it.
    emit till->CodeEdit()->returnPressed();
  }
  static void Member(CSalePosBill* till, const std::string& typed) {
    till->MemberEdit()->SetWindowTextW(typed);
    emit till->MemberEdit()->returnPressed();
  }
  // The next receiving dialog: fill it, then Enter.
  void PayNext(std::function<void(CSalePosReceiveDlg&)> fill) {
    // The handler answers the next modal dialog only; any other dialog type is rejected.
    ui_.OnNextDialog([fill](QDialog& d) {
      auto* r = dynamic_cast<CSalePosReceiveDlg*>(&d);
      if (!r) return static_cast<int>(QDialog::Rejected);
      fill(*r);
      emit r->CashEdit()->returnPressed();
      // Enter in the cash field runs the dialog's own checks, so its result tells whether they
      // passed.
      return d.result();
    });
  }
  // The next member card dialog: the card, Enter, the password, Enter.
  void CardNext(const std::string& cardNo, const std::string& password) {
    // The member card dialog is given the card number and Enter, then the password and Enter, and
    // its result decides whether it was accepted.
    ui_.OnNextDialog([cardNo, password](QDialog& d) {
      auto* c = dynamic_cast<CSalePosBillVipCard*>(&d);
      if (!c) return static_cast<int>(QDialog::Rejected);
      c->CardEdit()->SetWindowTextW(cardNo);
      emit c->CardEdit()->returnPressed();
      c->PasswordEdit()->SetWindowTextW(password);
      emit c->PasswordEdit()->returnPressed();
      return d.result();
    });
  }
  // The next dialog of that type: set it up, run the check that must refuse, give up.
  template <class T>
  void RefuseNext(std::function<void(T&)> fill, std::function<bool(T&)> check,
                  std::vector<std::string>& seen) {
    // seen is captured by reference; it outlives the handler because the dialog runs inside the
    // Key call that follows.
    ui_.OnNextDialog([fill, check, &seen, this](QDialog& d) {
      auto* t = dynamic_cast<T*>(&d);
      if (!t) return static_cast<int>(QDialog::Rejected);
      fill(*t);
      EXPECT_FALSE(check(*t));
      // The refusal shown by the failed check is recorded, and the dialog is then rejected as if
      // given up.
      seen.push_back(ui_.LastText());
      return static_cast<int>(QDialog::Rejected);
    });
  }
  void PickFileNext(const std::string& path) {
    ui_.OnNextDialog([path](QDialog& d) {
      // Any dialog is accepted; a file dialog first gets the path selected.
      if (auto* f = dynamic_cast<QFileDialog*>(&d)) f->selectFile(ToQ(path));
      d.accept();
      return static_cast<int>(QDialog::Accepted);
    });
  }
  static std::string Cell(CSalePosBill* till, int row, int col) {
    return till->Grid()->GetItemText(row, col);
  }
  static int Rows(CSalePosBill* till) { return till->Grid()->GetItemCount(); }
  static std::string PdfText(const std::string& pdf) {
    std::string out;
    // The PDF's text is read with pdftotext in layout mode; when the command cannot run the text
    // is empty.
    if (FILE* p = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      pclose(p);
    }
    // NFKC normalisation folds compatibility forms so the extracted text can be searched for plain
    // strings.
    return FromQ(QString::fromUtf8(out).normalized(QString::NormalizationForm_KC));
  }

  RecordingHost host_;
  CScriptedInteraction ui_;
};

TEST_F(PosWindowTest, ACashierSellsSuspendsRecallsAndPaysByCardAndCash) {
  CSalePosBill* till = OpenTill();
  ASSERT_NE(nullptr, till);
  EXPECT_EQ("CSalePosBill", till->ClassName());  // the touch screen is switched off
  EXPECT_EQ("新单 F2", till->ToolBar()->GetItemText(CSalePosBill::kCmdNew));
  EXPECT_EQ("结账 F9", till->ToolBar()->GetItemText(CSalePosBill::kCmdCheckout));

  // Five products scanned, one of them weighed, one by its serial number.
  for (const char* code : {"6901", "69021", "2000070012345", "2*69022", "SN1"}) Scan(till, code);
  // Five rows: the weighed scan gives one line and "2*69022" one line of two.
  ASSERT_EQ(5, Rows(till)) << ui_.LastText();
  EXPECT_EQ("", till->CodeEdit()->GetWindowTextW());
  EXPECT_EQ("1.234", Cell(till, 2, CSalePosBill::kColCount));
  EXPECT_EQ("9.87", Cell(till, 2, CSalePosBill::kColAmount));
  EXPECT_EQ("2.00", Cell(till, 3, CSalePosBill::kColCount));
  EXPECT_EQ("SN1", Cell(till, 4, CSalePosBill::kColRemark));
  EXPECT_EQ("总计", till->Grid()->GetSumText(CSalePosBill::kColNo));
  EXPECT_EQ("1161.87", till->Grid()->GetSumText(CSalePosBill::kColAmount));  // 2+50+9.87+100+1000
  // The due is the line sum 1161.87 taken to tenths.
  EXPECT_EQ("1161.90", till->DueText());

  // F7 suspends it; the till is free for the next customer.
  Key(till, F(7));
  EXPECT_EQ(0, Rows(till));
  // The suspended ticket is stored as one row.
  EXPECT_EQ(1, Int("select count(1) from T_TempPosBill"));
  EXPECT_NE(std::string::npos, ui_.LastText().find("单据已经挂起, 请继续下一个单！时间：2024-03-05 10:15:00"));

  // Another customer: one bottle, paid 10 in cash; Enter on the empty field checks out.
  Scan(till, "6901");
  PayNext([](CSalePosReceiveDlg& r) {
    // One bottle at 2.00 is due.
    EXPECT_EQ("应收：2.00", r.DueText());
    r.CashEdit()->SetWindowTextW("10");
  });
  // Enter on the empty field is the checkout key.
  Scan(till, "");
  // 10 handed over for 2.00 leaves 8.00 change.
  EXPECT_EQ("找零：8.00", till->ChangeText()) << ui_.LastText();
  EXPECT_EQ("XSD20240305001", till->LastBillCode());
  EXPECT_EQ(0, Rows(till));

  // F8 recalls the suspended ticket; the member's card brings the member's prices.
  ui_.OnNextDialog([](QDialog& d) {
    // The suspended-ticket picker is accepted with its first choice, the one stored ticket.
    d.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  Key(till, F(8));
  ASSERT_EQ(5, Rows(till)) << ui_.LastText();
  Member(till, "V001");
  EXPECT_EQ("张三  会员卡：V001", till->MemberText());
  EXPECT_EQ("1.80", Cell(till, 0, CSalePosBill::kColPrice));  // the card's 90%
  const std::string due = till->DueText();
  // With the card's prices the exact due, 1045.683, is taken to tenths.
  EXPECT_EQ("1045.70", due);  // 1045.683 to tenths

  // F9: the card pays 300 (password asked), cash the rest; 1000 handed over.
  PayNext([](CSalePosReceiveDlg& r) {
    // Reading the card fills 300 from the card and the remaining 745.70 as cash; the cashier then
    // splits it as 800 cash and 245.70 from the card, 1045.70 in all.
    ASSERT_TRUE(r.ReadCard());
    EXPECT_EQ("300.00", r.CardAmountEdit()->GetWindowTextW());
    EXPECT_EQ("745.70", r.CashEdit()->GetWindowTextW());
    r.CashEdit()->SetWindowTextW("800");
    r.CardAmountEdit()->SetWindowTextW("245.70");
  });
  CardNext("V001", "8888");
  Key(till, F(9));
  EXPECT_EQ(0, Rows(till)) << ui_.LastText();
  EXPECT_EQ("找零：0.00", till->ChangeText());  // paying from the card gives no change
  ui_.Clear();
  // The card keeps 300 - 245.70 = 54.30.
  EXPECT_NEAR(54.3, Leave(), 1e-9);
  // The recalled ticket's stored copy is gone once it is paid.
  EXPECT_EQ(0, Int("select count(1) from T_TempPosBill"));
  EXPECT_EQ("XSD20240305002", till->LastBillCode());
  EXPECT_EQ("现金+会员卡", Str("select PaymentType from T_Sale where BillCode='XSD20240305002'"));

  // F11 reprints the last ticket as a PDF.
  const std::string pdf = home_ + "/ticket.pdf";
  // The reprint menu answers PDF and the file dialog answers the path.
  ui_.MenuNext(CSalePosBill::kPrintPdf);
  PickFileNext(pdf);
  Key(till, F(11));
  ASSERT_TRUE(std::filesystem::exists(pdf)) << ui_.LastText();
  const std::string text = PdfText(pdf);
  // The PDF carries the bill code, the member and a product name.
  EXPECT_NE(std::string::npos, text.find("XSD20240305002")) << text;
  EXPECT_NE(std::string::npos, text.find("张三")) << text;
  EXPECT_NE(std::string::npos, text.find("矿泉水")) << text;
}

TEST_F(PosWindowTest, TheTillRefusesWithItsTexts) {
  CSalePosBill* till = OpenTill();
  // An unknown code is refused and stays in the field.
  Scan(till, "12345");
  EXPECT_EQ("名称或条码为【12345】的数据不存在！", ui_.LastText());
  EXPECT_EQ("12345", till->CodeEdit()->GetWindowTextW());  // kept for correcting
  // F9 on an empty ticket stops at the zero-due check.
  Key(till, F(9));
  EXPECT_EQ("单据金额为零，不能结账！", ui_.LastText());
  Key(till, F(7));
  EXPECT_EQ("请录入一个货品！", ui_.LastText());
  Key(till, F(4));
  EXPECT_EQ("没有可以修改的货品！", ui_.LastText());
  Member(till, "无此人");
  EXPECT_EQ("没有找到会员【无此人】！", ui_.LastText());

  // A serial-numbered product: an empty choice, then its quantity cannot change.
  ui_.OnNextDialog([](QDialog& d) {
    d.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  Scan(till, "PHONE");
  EXPECT_EQ("串号不能为空！请重新扫描货品。", ui_.LastText());
  // Scanning a serial number adds its product with that serial, so the next F4 is refused.
  Scan(till, "SN2");
  Key(till, F(4));
  EXPECT_EQ("该货品有串号，不能直接修改数量！", ui_.LastText());

  // The price needs the manager's password and a remark.
  SetClientIni("BILLSETTING", "SALEPRICECHANGEBYPSW", "1");
  std::vector<std::string> seen;
  auto price = [](const char* value, const char* password, const char* remark) {
    return [=](CSalePosBillItemModify& m) {
      EXPECT_TRUE(m.AsksPassword());
      m.ValueEdit()->SetWindowTextW(value);
      m.PasswordEdit()->SetWindowTextW(password);
      m.RemarkEdit()->SetWindowTextW(remark);
    };
  };
  auto confirm = [](CSalePosBillItemModify& m) { return m.Confirm(); };
  RefuseNext<CSalePosBillItemModify>(price("800", "guess", "熟客"), confirm, seen);
  Key(till, F(5));
  RefuseNext<CSalePosBillItemModify>(price("800", "boss", ""), confirm, seen);
  Key(till, F(5));
  RefuseNext<CSalePosBillItemModify>(price("八百", "boss", "熟客"), confirm, seen);
  Key(till, F(5));
  EXPECT_EQ((std::vector<std::string>{"店长或老板密码不正确！", "修改价格备注必填！",
                                      "价格[八百]不是有效的数字！"}),
            seen);
  // None of the refused changes reached the line.
  EXPECT_EQ("1000.00", Cell(till, 0, CSalePosBill::kColAmount));  // unchanged

  // The right to check out.
  SetRuntime("_CURUSERID", "7");
  // User 7 lacks the checkout right.
  Key(till, F(9));
  EXPECT_EQ("您没有权限，请联系管理员！", ui_.LastText());
  SetRuntime("_CURUSERID", "1");

  // A suspended ticket that cannot be read stays for a later look.
  Key(till, F(7));
  db_->ExecDML("update T_TempPosBill set BillItem='{'");
  ui_.OnNextDialog([](QDialog& d) {
    d.accept();
    return static_cast<int>(QDialog::Accepted);
  });
  Key(till, F(8));
  EXPECT_EQ("挂起单载入失败！", ui_.LastText());
  // The unreadable ticket is kept.
  EXPECT_EQ(1, Int("select count(1) from T_TempPosBill"));
}

TEST_F(PosWindowTest, EveryCheckOfTheReceivingAndCardDialogsRefuses) {
  CSalePosBill* till = OpenTill();
  Member(till, "张三");
  // Ten at the member's 1.80 is 18.00.
  Scan(till, "10*6901");  // 18.00
  ASSERT_EQ("18.00", till->DueText());
  struct Case {
    const char* cash;
    const char* card;  // "" none; the card V001 is read first when set
    bool bankCard;
    const char* account;
    const char* refusal;
  } cases[] = {
      {"abc", "", false, "", "现金[abc]不是有效的金额！"},
      {"-5", "", false, "", "现金[-5]不能为负数！"},
      {"2000000000", "", false, "", "现金[2000000000]超出允许范围！"},
      {"10", "", false, "", "收款金额小于折后金额！"},
      {"10", "5", false, "", "收款金额不等于折后金额！"},
      {"0", "18", false, "", ""},  // a balance of 10 is set below
      {"20", "", true, "", "刷卡收款金额必须等于单据金额！"},
      {"0", "", false, "x", "账户金额[x]不是有效的金额！"},
      {"0", "", false, "30", "账户收款金额[30.00]大于应收现金[18.00]！"},
  };
  // The card balance is set to 10, so paying 18 from it is refused; the refusal text is filled in
  // after the table.
  db_->ExecDML("update T_VipCardOptList set AddAmount=10 where CardID='CARD1'");
  cases[5].refusal = "扣余额大于卡余额！";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    std::vector<std::string> seen;
    RefuseNext<CSalePosReceiveDlg>(
        [&c](CSalePosReceiveDlg& r) {
          if (*c.card) {
            ASSERT_TRUE(r.ReadCard());
          }
          r.CashEdit()->SetWindowTextW(c.cash);
          r.CardAmountEdit()->SetWindowTextW(c.card);
          r.BankCardCheck()->SetCheck(c.bankCard ? 1 : 0);
          if (*c.account) {
            r.AccountSel(0)->SetSelItemByVal("银行", 1);
            r.AccountEdit(0)->SetWindowTextW(c.account);
          }
        },
        [](CSalePosReceiveDlg& r) { return r.Confirm(); }, seen);
    // Only the cases that read the card need the card dialog answered.
    if (*c.card) CardNext("V001", "8888");
    Key(till, F(9));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(c.refusal, seen[0]);
    // Every refusal keeps the single line and saves no sale.
    EXPECT_EQ(1, Rows(till));  // the ticket stays
  }
  EXPECT_EQ(0, Int("select count(1) from T_Sale"));

  // The card dialog's checks: number, password, kind and status.
  struct CardCase {
    const char* number;
    const char* password;
    std::function<void()> setUp;
    const char* refusal;
  } cards[] = {
      {" ", "", nullptr, "会员卡号不能为空！"},
      {"V001", "1111", nullptr, "消费密码不正确！"},
      {"V001", "8888", [this] { db_->ExecDML("update T_VipCard set Status=4"); },
       "会员卡已停用，不能使用！"},
      {"V001", "8888", [this] { db_->ExecDML("update T_VipCard set Status=1,CardType=256"); },
       "会员卡不是储值卡，不能在收银台使用！"},
  };
  for (const CardCase& c : cards) {
    // The set-ups change the card in the database and are not undone, so the later cases run on
    // the earlier changes.
    if (c.setUp) c.setUp();
    std::vector<std::string> seen;
    // Each card refusal makes the receiving dialog's ReadCard fail, and that dialog is then
    // rejected.
    ui_.OnNextDialog([](QDialog& d) {
      if (auto* r = dynamic_cast<CSalePosReceiveDlg*>(&d)) {
        EXPECT_FALSE(r->ReadCard());
      }
      return static_cast<int>(QDialog::Rejected);
    });
    RefuseNext<CSalePosBillVipCard>(
        [&c](CSalePosBillVipCard& v) {
          v.CardEdit()->SetWindowTextW(c.number);
          v.PasswordEdit()->SetWindowTextW(c.password);
        },
        [](CSalePosBillVipCard& v) { return v.Confirm(); }, seen);
    Key(till, F(9));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(c.refusal, seen[0]);
  }
}

TEST_F(PosWindowTest, EachWayToPay) {
  struct Case {
    const char* name;
    std::function<void(CSalePosReceiveDlg&)> fill;
    bool readsCard;
    const char* change;
    const char* receipts;  // account:amount of the bill's receipt lines
  } cases[] = {
      {"cash", [](CSalePosReceiveDlg& r) { r.CashEdit()->SetWindowTextW("50"); }, false,
       "找零：32.00", "现金:18.0"},
      {"bank card",
       [](CSalePosReceiveDlg& r) {
         r.CashEdit()->SetWindowTextW("18");
         r.BankCardCheck()->SetCheck(1);
       },
       false, "找零：0.00", "POS刷卡:18.0"},
      {"accounts",
       [](CSalePosReceiveDlg& r) {
         r.CashEdit()->SetWindowTextW("10");
         r.AccountSel(0)->SetSelItemByVal("银行", 1);
         r.AccountEdit(0)->SetWindowTextW("5");
         r.AccountSel(1)->SetSelItemByVal("微信", 1);
         r.AccountEdit(1)->SetWindowTextW("3");
       },
       false, "找零：0.00", "银行:5.0,微信:3.0,现金:10.0"},
      {"member card", [](CSalePosReceiveDlg& r) { ASSERT_TRUE(r.ReadCard()); }, true,
       "找零：0.00", "会员卡:18.0"},
      {"change on the card",
       [](CSalePosReceiveDlg& r) {
         ASSERT_TRUE(r.ReadCard());
         r.CardAmountEdit()->SetWindowTextW("0");
         r.CashEdit()->SetWindowTextW("20");
         r.KeepChangeCheck()->SetCheck(1);
       },
       true, "存卡：2.00", "现金:18.0"},
  };
  CSalePosBill* till = OpenTill();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A checkout clears the member, so each case sets the member and the 18.00 ticket again.
    Member(till, "V001");
    Scan(till, "10*6901");
    PayNext(c.fill);
    if (c.readsCard) CardNext("V001", "8888");
    Key(till, F(9));
    EXPECT_EQ(0, Rows(till)) << ui_.LastText();
    EXPECT_EQ(c.change, till->ChangeText());
    EXPECT_EQ(c.receipts,
              Str("select group_concat(AccountName||':'||RecAmount) from (select * from T_Receipts "
                  "where BillCode=? order by ID)",
                  {till->LastBillCode()}));
  }
  // The card paid 18 in one case and kept 20 - 18 = 2 change in another.
  EXPECT_NEAR(284, Leave(), 1e-9);  // 300 - 18 + 2
  EXPECT_EQ(5, Int("select count(1) from T_Sale"));

  // The account bound to card payments is missing: the checkout stops after the dialog.
  db_->ExecDML("update T_Account set IsPOS=0");
  Member(till, "V001");
  Scan(till, "10*6901");
  PayNext(cases[1].fill);
  Key(till, F(9));
  EXPECT_EQ("您未设置刷卡绑定账户，请到资金->账户列表->详情设置！", ui_.LastText());
  EXPECT_EQ(1, Rows(till));
}

TEST_F(PosWindowTest, SaveChecksRefuseAfterTheDialog) {
  struct Case {
    const char* name;
    std::function<void(CSalePosBill*)> setUp;
    const char* refusal;
  } cases[] = {
      {"return",
       [this](CSalePosBill* till) {
         // User 7 gets the checkout right but no return right.
         SetRuntime("_CURUSERID", "7");
         db_->ExecDML("insert into T_User_Privilege(UserID,PrivCode) values(7,?)",
                      {std::string(kRightPosCheckout)});
         Scan(till, "6901");
         ui_.OnNextDialog([](QDialog& d) {  // F4: a quantity of -1 takes one back
           // The line's quantity becomes -1, a return, so the save needs the return right.
           if (auto* m = dynamic_cast<CSalePosBillItemModify*>(&d)) m->ValueEdit()->SetWindowTextW("-1");
           d.accept();
           return d.result();
         });
         Key(till, F(4));
         Scan(till, "2*6901");
       },
       "您没有退货权限，请联系管理员！"},
      {"stock",
       [](CSalePosBill* till) {
         SetRuntime("_NegativeStock", "0");
         // With negative stock off, 11 are sold where the stock is 10.
         Scan(till, "11*69021");
       },
       "第【1】行货品[T恤]库存不足，当前库存：10.00"},
      {"lowest price",
       [this](CSalePosBill* till) {
         CVekDataCommon::SetSysSetting(*db_, "LowPrice", "1");
         // The lowest price is set above the product's price of 2.
         db_->ExecDML("update T_Prod set LowSalePrice=2.5 where ProdID='P1'");
         Scan(till, "6901");
       },
       "第【1】行货品价格低于最低售价！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens its own till.
    CSalePosBill* till = OpenTill();
    c.setUp(till);
    const std::string due = till->DueText();
    // The cash entered equals the due, so the dialog passes and the save itself refuses.
    PayNext([due](CSalePosReceiveDlg& r) { r.CashEdit()->SetWindowTextW(due); });
    Key(till, F(9));
    EXPECT_EQ(c.refusal, ui_.LastText());
    EXPECT_FALSE(till->Ticket().lines.empty());
    EXPECT_EQ(0, Int("select count(1) from T_Sale"));
    // The settings changed by the cases are put back after each one.
    SetRuntime("_CURUSERID", "1");
    SetRuntime("_NegativeStock", "1");
    CVekDataCommon::SetSysSetting(*db_, "LowPrice", "0");
  }
}

TEST_F(PosWindowTest, LinesChangeAndTheLastTicketComesBack) {
  SetClientIni("SYSCONFIG", "POSRECALL", "1");
  CSalePosBill* till = OpenTill();
  Scan(till, "6901");
  Scan(till, "69021");
  Key(till, VK_UP);
  EXPECT_EQ(0, till->CurrentLine());
  ui_.OnNextDialog([](QDialog& d) {
    auto* m = dynamic_cast<CSalePosBillItemModify*>(&d);
    EXPECT_NE(nullptr, m);
    EXPECT_EQ("修改数量", FromQ(d.windowTitle()));
    if (m) m->ValueEdit()->SetWindowTextW("6");
    d.accept();
    return d.result();
  });
  Key(till, F(4));
  EXPECT_EQ("6.00", Cell(till, 0, CSalePosBill::kColCount));
  ui_.OnNextDialog([](QDialog& d) {
    auto* m = dynamic_cast<CSalePosBillItemModify*>(&d);
    // Without the password setting the price dialog does not ask for one.
    EXPECT_FALSE(m && m->AsksPassword());
    if (m) m->ValueEdit()->SetWindowTextW("45");
    d.accept();
    return d.result();
  });
  Key(till, VK_DOWN);
  Key(till, F(5));
  // One item at 45 makes the second line's amount 45.00.
  EXPECT_EQ("45.00", Cell(till, 1, CSalePosBill::kColAmount));
  // F6 deletes the chosen second line.
  Key(till, F(6));
  ASSERT_EQ(1, Rows(till));
  // Six at 2.00 makes 12, paid exactly.
  PayNext([](CSalePosReceiveDlg& r) { r.CashEdit()->SetWindowTextW("12"); });
  Key(till, F(9));
  // F10 brings the last ticket back to sell again; F2 clears it after a question (default No).
  Key(till, F(10));
  ASSERT_EQ(1, Rows(till));
  EXPECT_EQ("6.00", Cell(till, 0, CSalePosBill::kColCount));
  // The first F2 is answered No and the ticket stays; the second is answered Yes and clears it.
  ui_.AnswerNext(0);
  Key(till, F(2));
  EXPECT_EQ(1, Rows(till));
  EXPECT_EQ(VEK_BTN_YESNO_DEFNO, ui_.Log().back().buttons);
  ui_.AnswerNext(1);
  Key(till, F(2));
  EXPECT_EQ(0, Rows(till));
}

// ---- Devices ----

class PosDeviceTest : public PosWindowTest {
 protected:
  void SetUp() override {
    PosWindowTest::SetUp();
    // A pseudo-terminal stands in for the serial device: the till writes to the slave path and the
    // test reads the master.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(0, grantpt(master_));
    ASSERT_EQ(0, unlockpt(master_));
    slavePath_ = ptsname(master_);
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    PosWindowTest::TearDown();
  }
  // What reached the device so far.
  std::string Received() {
    std::string got;
    char buf[256];
    pollfd p{master_, POLLIN, 0};
    // Reading stops once nothing arrives for 300 ms, so each call returns what was sent since the
    // last one.
    while (poll(&p, 1, 300) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  std::string slavePath_;
  int master_ = -1, slave_ = -1;
};

TEST_F(PosDeviceTest, PoleDisplayShowsPriceTotalAndChangeAndTheDrawerOpens) {
  SetClientIni("SYSCONFIG", "USECUSTOMERDISPLAY", "1");
  SetClientIni("SYSCONFIG", "CUSTOMERDISPLAYPORT", slavePath_);
  SetClientIni("SYSCONFIG", "CASHBOXPORT", slavePath_);
  CSalePosBill* till = OpenTill();
  Scan(till, "6901");
  // The scan sends one sequence carrying the unit price 2.00.
  EXPECT_EQ("\x1bs1\x1bQA2.00\r", Received());
  PayNext([](CSalePosReceiveDlg& r) { r.CashEdit()->SetWindowTextW("5"); });
  Key(till, F(9));
  // The checkout sends the total 2.00, the change 3.00 (5 - 2) and then the same five bytes F12
  // sends, all in one 27-byte read.
  EXPECT_EQ(std::string("\x1bs2\x1bQA2.00\r\x1bs4\x1bQA3.00\r\x1bp\x00\x19\xfa", 27), Received());
  Key(till, F(12));
  EXPECT_EQ(std::string("\x1bp\x00\x19\xfa", 5), Received());
}

TEST_F(PosDeviceTest, TheTicketPrinterKicksTheDrawer) {
  const std::string fifo = home_ + "/lp0";
  // A FIFO stands in for a printer port used as the drawer port.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // The reader is opened first, without blocking, so the till's write to the FIFO finds a reader.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  SetClientIni("SYSCONFIG", "CASHBOXPORT", fifo);
  CSalePosBill* till = OpenTill();
  Key(till, F(12));
  char buf[16] = {};
  // F12 writes exactly the five-byte drawer sequence.
  EXPECT_EQ(5, read(reader, buf, sizeof buf));
  EXPECT_EQ(std::string("\x1bp\x00\x19\xfa", 5), std::string(buf, 5));
  close(reader);
}

TEST_F(PosDeviceTest, AMissingDisplayNeverHoldsUpTheTill) {
  SetClientIni("SYSCONFIG", "USECUSTOMERDISPLAY", "1");
  // The display port names a path that does not exist.
  SetClientIni("SYSCONFIG", "CUSTOMERDISPLAYPORT", home_ + "/ttyUSB9");
  ClearLog();
  CSalePosBill* till = OpenTill();
  Scan(till, "6901");
  Scan(till, "6901");
  PayNext([](CSalePosReceiveDlg& r) { r.CashEdit()->SetWindowTextW("5"); });
  Key(till, F(9));
  // Two bottles, 4.00, paid with 5 give 1.00 change; the sale is saved.
  EXPECT_EQ("找零：1.00", till->ChangeText());
  EXPECT_EQ(1, Int("select count(1) from T_Sale"));
  // The connection failure is logged once and shown once as a tip across both scans and the
  // checkout.
  EXPECT_EQ(1, LogCount("CSalePosBill:客显连接失败"));
  int shown = 0;
  for (const std::string& t : ui_.Texts("tip")) shown += t.find("客显连接失败") != std::string::npos;
  EXPECT_EQ(1, shown);
}

}  // namespace

// The member card windows driven through the scripted interaction: the front-desk journey
// (issue, recharge, consume, history, loss, return, the two lists), every right of the card
// windows, the checks before an operation, each confirmation's "否", the password prompt, the
// field refusals, the lists' paging, totals and export, and the web history.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QTableWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cards/card_issue_action.h"
#include "cards/cust_card_list_dlg.h"
#include "cards/cust_card_used_list_dlg.h"
#include "cards/vip_card_ck_consume_dlg.h"
#include "cards/vip_card_cz.h"
#include "cards/vip_card_detail_dlg.h"
#include "cards/vip_card_dlg.h"
#include "cards/vip_card_his_dlg.h"
#include "cards/vip_card_new_dlg.h"
#include "cards/vip_card_opt_dlg.h"
#include "cards/vip_card_pk_consume_dlg.h"
#include "cards/vip_card_psw_dlg.h"
#include "cards/web_vip_his_dlg.h"
#include "customer/cust_windows_test_support.h"
#include "frame/export_bar.h"
#include "frame/func_table.h"
#include "member/card_actions.h"
#include "member/card_password.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

// QApplication keeps references to argc and argv, so both are static. The application is made once
// and never deleted, so every test shares it.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "member_card_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

using namespace CVekDataCommon;

// The fixture has member C1 (张三), three card products and one plain product for package items,
// five imported card numbers, and the recharge bonus table.
class CardWindows : public CustWindowTest {
 protected:
  void SetUp() override {
    CustWindowTest::SetUp();
    SetClientIni("SYSCONFIG", "MOBDATASHOPNAME", "总店");
    AddCustomer("C1", "张三", "13800000001");
    // Each card product has its own TypeFlag. PX1, with 0, is the plain product used as a package
    // item.
    db_->ExecDML(
        "insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeFlag,Status) values"
        "('PSV','PSV','储值卡','CZK',1024,1),('PCT','PCT','十次卡','SCK',256,1),"
        "('PPK','PPK','套餐卡','TCK',8192,1),('PX1','PX1','洗发','XF',0,1)");
    // Only these numbers can be issued: 9999 is refused with "卡号不存在，请联系管理员导入卡信息！".
    for (const char* no : {"8800002", "8800003", "8800004", "8800005", "8800006"})
      db_->ExecDML("insert into T_ProdIMEI(ProdID,IMEINO,BillType) values('PSV',?,'导入')", {no});
    // Recharges of 500 or more earn 80, of 100 or more 10.
    db_->ExecDML(
        "insert into S_SysSetting(SetType,SetVal) values('chongzhizengsongInfo',"
        "'[{\"chongzhi\":\"100\",\"zengsong\":\"10\"},{\"chongzhi\":\"500\",\"zengsong\":\"80\"}]'"
        ")");
    // Screenshots are taken only when VEK_CARD_SHOTS names a folder; otherwise Shot returns at
    // once.
    shots_ = std::getenv("VEK_CARD_SHOTS") ? std::getenv("VEK_CARD_SHOTS") : "";
  }

  // A stored-value card issued through the action (password 123456, 100 + 20 bonus).
  std::string Issue(const std::string& no, const std::string& name = "李四",
                    const std::string& tel = "13900000002", const std::string& prod = "PSV") {
    // Called with no answers, so the input must raise no question: price equals collected money,
    // and amount and discount are not zero. Afterwards the card reads
    // "100.00|20.00|0.00|120.00|1".
    CardIssueInput in;
    in.member.name = name;
    in.member.tel = tel;
    in.cardNo = no;
    in.prodID = prod;
    in.amount = in.price = in.collected = 100;
    in.bonus = 20;
    in.endDate = "2025-03-04";
    in.password = in.password2 = "123456";
    CardIssueResult r;
    EXPECT_TRUE(IssueMemberCard(in, {}, r)) << r.msg;
    return r.cardID;
  }
  // All figures and the status come back as one text, so one comparison checks them all. After
  // issuing 500 with a bonus of 80 the text is "500.00|80.00|0.00|580.00|1".
  std::string Figures(const std::string& cardNo) {
    return Str(
        "select printf('%.2f|%.2f|%.2f|%.2f|%d',AddAmount,FreeAmount,UsedAmount,LeaveAmount,"
        "Status) from T_VipCard where CardNo=?",
        {cardNo});
  }
  CVipCardDlg* OpenCardWindow(const std::string& no = "") {
    auto* dlg = Open<CVipCardDlg>("FHYK01");
    if (dlg && !no.empty()) dlg->ReadCard(no);
    return dlg;
  }
  // The next card password prompt gets this password (accepted).
  void PasswordNext(const std::string& password) {
    // Only the issue prompt has a repeat field, so the repeat is filled only when it exists.
    // Accepting returns the accepted result to the caller.
    ui_.OnNextDialog([password](QDialog& d) {
      auto& p = dynamic_cast<CVipCardPswDlg&>(d);
      p.PasswordEdit()->SetWindowTextW(password);
      if (p.RepeatEdit()) p.RepeatEdit()->SetWindowTextW(password);
      d.accept();
      return d.result();
    });
  }
  // The next operation window runs fill, then its save flow.
  void OptNext(std::function<void(CVipCardOptDlg&)> fill) {
    // Save runs the window's own confirmation and password prompt, so AnswerNext and PasswordNext
    // must be queued before the command that opens the window.
    ui_.OnNextDialog([fill](QDialog& d) {
      auto& dlg = dynamic_cast<CVipCardOptDlg&>(d);
      fill(dlg);
      dlg.Save();
      return d.result();
    });
  }
  void Shot(QWidget* w, const std::string& name) {
    if (shots_.empty() || !w) return;
    QDir().mkpath(QString::fromStdString(shots_));
    // expandedTo only grows the window, so every picture is at least 980 by 640.
    w->resize(w->size().expandedTo(QSize(980, 640)));
    w->show();
    QApplication::processEvents();
    w->grab().save(QString::fromStdString(shots_ + "/" + name + ".png"));
  }
  void UseClerkWithoutRights() { SetRuntime("_CURUSERID", "7"); }

  std::string shots_;
};

// The front desk's day: issue a stored-value card with a password and a bonus to a demo
// member, recharge it, consume with the password, see the history and delete its last row,
// report it lost and try to use it, cancel the loss, return it with the computed refund, and
// find all of it in the two lists.
TEST_F(CardWindows, FrontDeskJourney) {
  // Issue ("FHYKK" runs modally): the member is picked, the bonus proposed.
  ui_.OnNextDialog([&](QDialog& d) {
    auto& dlg = dynamic_cast<CVipCardNewDlg&>(d);
    // Typing the name finds one member, and the member's name is put into the window.
    EXPECT_EQ(1, dlg.Members()->TypeAhead("张三"));
    EXPECT_EQ("张三", dlg.NameEdit()->GetWindowTextW());
    // The "\r\n" a card reader sends is removed when the number is normalised.
    dlg.CardEdit()->SetWindowTextW("8800002\r\n");
    dlg.Kind()->SetSelItemByVal("PSV");
    dlg.AmountEdit()->setText("500");
    // setText does not emit textEdited, so the signal is sent by hand. The bonus proposal is then
    // made: 500 reaches the 500 tier and proposes 80, and the collected money follows at 500.
    emit dlg.AmountEdit()->textEdited("500");
    EXPECT_EQ(80, dlg.BonusEdit()->GetDouble());
    EXPECT_EQ(500, dlg.CollectedEdit()->GetDouble());
    dlg.EndDate()->SetTimeText("2025-03-04");
    Shot(&dlg, "01_issue");
    dlg.Save();
    return d.result();
  });
  // The password is set during the issue window's save. The card then checks against 8888, not the
  // fixture's 123456.
  PasswordNext("8888");
  // FHYKK runs modally and leaves no window behind, so no plugin item is returned.
  EXPECT_EQ(nullptr, LoadPluginItem(&host_, "FHYKK"));
  EXPECT_EQ("500.00|80.00|0.00|580.00|1", Figures("8800002"));
  EXPECT_TRUE(ui_.Saw("会员开卡成功！"));
  EXPECT_TRUE(CCustomerBLL::CheckVipCardPassword("8800002", "8888"));

  // Full-width digits are normalised, so this reads card 8800002.
  auto* card = OpenCardWindow("８８０００02");  // typed with full-width digits
  ASSERT_NE(card, nullptr);
  EXPECT_EQ("8800002", card->Card().cardNo);
  EXPECT_NE(std::string::npos, card->InfoText().find("余额：580.00元"));
  Shot(card, "02_card");

  // Recharge 100 (bonus 10 proposed), a minute later.
  VekClock::SetFixed(std::string("2024-03-05 10:16:00"));
  // 100 reaches only the 100 tier, so the proposed bonus is 10.
  OptNext([](CVipCardOptDlg& o) {
    o.AmountEdit()->setText("100");
    emit o.AmountEdit()->textEdited("100");
    EXPECT_EQ(10, o.BonusEdit()->GetDouble());
  });
  // The confirmation comes before the password prompt, so the answer is queued first.
  ui_.AnswerNext(1);  // the confirmation with the figures
  PasswordNext("8888");
  card->RunCommand(CVipCardDlg::kCmdRecharge);
  EXPECT_TRUE(ui_.Saw("卡号[8800002] \r\n本次充值[100.00]元，赠送[10.00]元，确定吗？"));
  // Paid 500 + 100 = 600, free 80 + 10 = 90, balance 580 + 110 = 690.
  EXPECT_EQ("600.00|90.00|0.00|690.00|1", Figures("8800002"));

  // Consume 50 with the password.
  VekClock::SetFixed(std::string("2024-03-05 10:17:00"));
  OptNext([](CVipCardOptDlg& o) { o.AmountEdit()->setText("50"); });
  ui_.AnswerNext(1);
  PasswordNext("8888");
  card->RunCommand(CVipCardDlg::kCmdConsume);
  EXPECT_EQ("600.00|90.00|50.00|640.00|1", Figures("8800002"));

  // The history shows the three rows; the newest (the consumption) is deleted.
  CVipCardHisDlg* his = card->HistoryPage();
  // Issue, recharge and consumption, newest first, so row 0 is the consumption.
  ASSERT_EQ(3, his->List()->GetItemCount());
  EXPECT_EQ("消费", his->List()->GetItemText(0, 2));
  EXPECT_EQ("50.00", his->List()->GetItemText(0, 5));
  EXPECT_EQ("充:100.00", his->List()->GetItemText(1, 5));
  EXPECT_EQ("赠:10.00", his->List()->GetItemText(1, 6));
  card->Tabs()->SetCurPage(CVipCardDlg::kTabHistory);
  Shot(card, "03_history");
  ui_.AnswerNext(1);
  EXPECT_TRUE(his->DeleteRow(0));
  // The last log entry is the message after the deletion, so the one before it is the question,
  // which defaults to "否".
  EXPECT_EQ(VEK_BTN_YESNO_DEFNO, ui_.Log()[ui_.Log().size() - 2].buttons);
  // Deleting the consumption returns the 50 to the balance: 640 becomes 690 and the used amount
  // goes back to 0.
  EXPECT_EQ("600.00|90.00|0.00|690.00|1", Figures("8800002"));
  EXPECT_EQ(2, his->List()->GetItemCount());

  // Lost: the card is refused until the loss is cancelled.
  VekClock::SetFixed(std::string("2024-03-05 10:18:00"));
  OptNext([](CVipCardOptDlg&) {});
  ui_.AnswerNext(1);
  PasswordNext("8888");
  card->RunCommand(CVipCardDlg::kCmdLoss);
  // Status 3 marks the loss here; 1 is the normal status restored below.
  EXPECT_EQ(3, Int("select Status from T_VipCard where CardNo='8800002'"));
  EXPECT_NE(std::string::npos, card->InfoText().find("(挂失)"));
  ui_.Clear();
  // The lost card is refused before any window opens, so nothing is queued for this command.
  card->RunCommand(CVipCardDlg::kCmdConsume);
  EXPECT_EQ("会员卡已经挂失，请解挂后使用！", ui_.LastText());
  OptNext([](CVipCardOptDlg&) {});
  ui_.AnswerNext(1);
  PasswordNext("8888");
  VekClock::SetFixed(std::string("2024-03-05 10:19:00"));
  card->RunCommand(CVipCardDlg::kCmdFound);
  EXPECT_EQ(1, Int("select Status from T_VipCard where CardNo='8800002'"));

  // Return with the computed refund: 600 paid, nothing consumed (the latest recharge paid
  // 100 of 110: consumption would count at 90.91 %).
  VekClock::SetFixed(std::string("2024-03-05 10:20:00"));
  OptNext([](CVipCardOptDlg& o) {
    // 600 × 100% − 0 × 90.91% = 600. The 90.91% is 100 paid out of 110 credited by the latest
    // recharge.
    EXPECT_EQ("应退金额600.00 = (充值600.00 * 退卡折扣100.00%)-(消费0.00 * 消费折扣90.91%)",
              o.DueText());
    EXPECT_EQ(600, o.RefundEdit()->GetDouble());
    // The typed refund overrides the proposal. The confirmation and the negative receipt both use
    // 580.
    o.RefundEdit()->setText("580");
  });
  ui_.AnswerNext(1);
  PasswordNext("8888");
  card->RunCommand(CVipCardDlg::kCmdReturn);
  EXPECT_TRUE(ui_.Saw("卡号[8800002] \r\n本次退卡[580.00]元，确定吗？"));
  // The returned card's number gets a "-退卡" suffix and status 2.
  EXPECT_EQ(2, Int("select Status from T_VipCard where CardNo like '8800002-退卡%'"));
  EXPECT_DOUBLE_EQ(-580, Num("select RecAmount from T_ReceiptsMain where RecAmount<0"));

  // Both lists find it all.
  auto* issued = Open<CCustCardListDlg>("FHYKKJL");
  ASSERT_NE(issued, nullptr);
  EXPECT_EQ(1, issued->List()->GetItemCount());
  EXPECT_EQ("退卡", issued->List()->GetItemText(0, 13));
  Shot(issued, "04_issue_list");
  auto* used = Open<CCustCardUsedListDlg>("FHYXFJL");
  ASSERT_NE(used, nullptr);
  // The used list is newest first. The deleted consumption no longer appears.
  EXPECT_EQ((std::vector<std::string>{"退卡", "解挂", "挂失", "充值", "开卡"}),
            Column(used->List(), 6));
  // The collected money sums to 500 at issue plus 100 at recharge.
  EXPECT_EQ("600.00", used->List()->GetSumText(9));  // money collected
  Shot(used, "05_used_list");
  // A double click on a list row asks the host to open the card window with command 101.
  used->List()->onDblClick(0, 1);
  EXPECT_EQ(101, host_.calls.back().cmd);
  EXPECT_EQ("FHYK01", host_.calls.back().funcCode);
}

// Every right of the card windows: a clerk without it is refused and nothing changes.
TEST_F(CardWindows, EveryRightIsChecked) {
  Issue("8800002");
  CardIssueInput pk;
  pk.member.name = "王五";
  pk.member.tel = "13700000003";
  pk.cardNo = "8800003";
  pk.prodID = "PPK";
  pk.items = {{"PX1", "", "洗发", 100, 0}};
  pk.price = pk.collected = 100;
  CardIssueResult pr;
  ASSERT_TRUE(IssueMemberCard(pk, {}, pr)) << pr.msg;
  auto* card = OpenCardWindow("8800002");
  ASSERT_NE(card, nullptr);
  // The database is dumped before switching user, and compared at the end to show that no refusal
  // wrote anything.
  const std::string before = DumpDatabase(*db_);
  UseClerkWithoutRights();
  // Return and change share right 012003, and loss and disable share 012004.
  const std::pair<int, const char*> buttons[] = {
      {CVipCardDlg::kCmdConsume, "012001"}, {CVipCardDlg::kCmdRecharge, "012002"},
      {CVipCardDlg::kCmdReturn, "012003"},  {CVipCardDlg::kCmdChange, "012003"},
      {CVipCardDlg::kCmdLoss, "012004"},    {CVipCardDlg::kCmdDisable, "012004"},
      {CVipCardDlg::kCmdEndDate, "012007"}, {CVipCardDlg::kCmdPassword, "012011"},
  };
  for (const auto& [id, right] : buttons) {
    ui_.Clear();
    card->RunCommand(id);
    EXPECT_EQ(CustWnd::kNoRight, ui_.LastText()) << right;
    // No answer is used up, so the refusal comes before any question.
    EXPECT_EQ(0, ui_.Unanswered()) << right;
  }
  ui_.Clear();
  card->HistoryPage()->DeleteRow(0);
  EXPECT_EQ(CustWnd::kNoRight, ui_.LastText()) << "012005";
  ui_.Clear();
  EXPECT_FALSE(card->HistoryPage()->Export());
  EXPECT_EQ(CustWnd::kNoRight, ui_.LastText()) << "012006";
  // Quick recharge (012002) and swipe consumption (012001) in their own windows.
  {
    CVipCardCZ cz(nullptr, "8800002");
    cz.AmountEdit()->setText("100");
    EXPECT_FALSE(cz.Save());
    EXPECT_EQ(CustWnd::kNoRight, ui_.LastText());
  }
  // Package items: 012008 new, 012009 change, 012010 delete; package consumption 012001.
  card->ReadCard("8800003");
  CVipCardDetailDlg* items = card->ItemsPage();
  items->Products()->SetSelItemByVal("PX1");
  items->AddEdit()->setText("5");
  ui_.Clear();
  EXPECT_FALSE(items->Save());
  EXPECT_EQ(CustWnd::kNoRight, ui_.LastText()) << "012008";
  // With a row selected, Save becomes a change, which needs 012009 instead of 012008.
  items->SelectRow(0);
  ui_.Clear();
  EXPECT_FALSE(items->Save());
  EXPECT_EQ(CustWnd::kNoRight, ui_.LastText()) << "012009";
  ui_.Clear();
  EXPECT_FALSE(items->DeleteRow(0));
  EXPECT_EQ(CustWnd::kNoRight, ui_.LastText()) << "012010";
  {
    CVipCardPKConsumeDlg pkc(nullptr, "8800003");
    // Choosing a use needs no right; the refusal comes only at Save.
    ASSERT_TRUE(pkc.SetUse(0, 10));
    EXPECT_FALSE(pkc.Save());
    EXPECT_EQ(CustWnd::kNoRight, ui_.LastText());
  }
  // The issue window (010120): not opened from the card window, and refused when saving.
  ui_.Clear();
  card->RunCommand(CVipCardDlg::kCmdIssue);
  EXPECT_EQ(CustWnd::kNoRight, ui_.LastText()) << "010120";
  // No dialog opened: the right is checked before the issue window is built.
  EXPECT_TRUE(ui_.Texts("dialog").empty());
  ui_.OnNextDialog([](QDialog& d) {
    auto& dlg = dynamic_cast<CVipCardNewDlg&>(d);
    dlg.NameEdit()->SetWindowTextW("赵六");
    dlg.TelEdit()->SetWindowTextW("13600000004");
    dlg.CardEdit()->SetWindowTextW("8800004");
    // The issue window opened by the host refuses too, at Save.
    EXPECT_FALSE(dlg.Save());
    return d.result();
  });
  EXPECT_EQ(nullptr, LoadPluginItem(&host_, "FHYKK"));
  EXPECT_EQ(CustWnd::kNoRight, ui_.LastText()) << "010120";
  EXPECT_EQ("", DumpDifferences(before, DumpDatabase(*db_)));
}

// Checks 1 to 3 before an operating window opens, in their order.
TEST_F(CardWindows, ChecksBeforeAnOperation) {
  auto* card = OpenCardWindow();
  ASSERT_NE(card, nullptr);
  card->RunCommand(CVipCardDlg::kCmdRecharge);
  EXPECT_EQ("请先读卡！", ui_.LastText());
  // An unknown number fails the read, with the import message.
  EXPECT_FALSE(card->ReadCard("NOPE"));
  EXPECT_EQ("卡信息不存在，请先导入！", ui_.LastText());
  // A blank imported card: it is read, but must be issued first.
  db_->ExecDML(
      "insert into T_VipCard(CardID,CardNo,CardType,Status,CustCode) values('B','8800009',"
      "1024,0,'X')");
  EXPECT_FALSE(card->ReadCard("8800009"));
  EXPECT_EQ("空白卡，请先开卡！", ui_.LastText());
  card->RunCommand(CVipCardDlg::kCmdConsume);
  // After the blank card fails to read, the window still holds it, so the refusal is "请先开卡！" and
  // not "请先读卡！".
  EXPECT_EQ("请先开卡！", ui_.LastText());
  // A disabled card: every operation but the enable is refused.
  Issue("8800002");
  ASSERT_TRUE(card->ReadCard("8800002"));
  db_->ExecDML("update T_VipCard set Status=4 where CardNo='8800002'");
  // Read again so the window sees status 4.
  card->ReadCard("8800002");
  card->RunCommand(CVipCardDlg::kCmdRecharge);
  EXPECT_EQ("会员卡已经停用，请启用后使用！", ui_.LastText());
  // Cancelling a loss is refused as well; only enabling is left for a disabled card.
  card->RunCommand(CVipCardDlg::kCmdFound);
  EXPECT_EQ("会员卡已经停用，请启用后使用！", ui_.LastText());
  EXPECT_TRUE(ui_.Texts("dialog").empty());
  // The swipe window refuses a card of the wrong kind.
  db_->ExecDML("update T_VipCard set Status=1 where CardNo='8800002'");
  CVipCardCKConsumeDlg ck(nullptr);
  EXPECT_FALSE(ck.Save());
  EXPECT_EQ("请输入卡号！", ui_.LastText());
  ck.CardEdit()->SetWindowTextW("8800002");
  EXPECT_FALSE(ck.Save());
  // The swipe window takes count or term cards, so a stored-value card is refused.
  EXPECT_EQ("会员卡不是次卡或期限卡！", ui_.LastText());
  // The quick recharge takes stored-value cards only.
  Issue("8800003", "王五", "13700000003", "PCT");
  CVipCardCZ cz(nullptr, "8800003");
  // The quick recharge refuses the count card as soon as it is built.
  EXPECT_EQ("会员卡不是储值卡，不能在收银台使用！", ui_.LastText());
}

// Each confirmation answered "否" changes nothing and keeps the window open.
TEST_F(CardWindows, NoToEachConfirmationChangesNothing) {
  Issue("8800002");
  CardIssueInput ck;
  ck.member.name = "王五";
  ck.member.tel = "13700000003";
  ck.cardNo = "8800003";
  ck.prodID = "PCT";
  ck.amount = 10;
  // A count card with 10 uses, sold for 200 and paid in full.
  ck.price = ck.collected = 200;
  CardIssueResult cr;
  ASSERT_TRUE(IssueMemberCard(ck, {}, cr)) << cr.msg;
  MemberCard card;
  std::string msg;
  ASSERT_EQ(CardReadResult::kOk, ReadMemberCard("8800002", card, msg));
  const std::string before = DumpDatabase(*db_);
  struct Case {
    CVipCardOptDlg::Mode mode;
    std::function<void(CVipCardOptDlg&)> fill;
    const char* question;
  } cases[] = {
      {CVipCardOptDlg::kConsume, [](CVipCardOptDlg& o) { o.AmountEdit()->setText("10"); },
       "卡号[8800002] \r\n本次消费[10.00]元，确定吗？"},
      {CVipCardOptDlg::kConsume,
       [](CVipCardOptDlg& o) {
         o.AmountEdit()->setText("10");
         o.FreeCheck()->SetCheck(1);
       },
       "卡号[8800002] \r\n本次消费[10.00]元，本次免单，确定吗？"},
      {CVipCardOptDlg::kRecharge,
       [](CVipCardOptDlg& o) {
         o.AmountEdit()->setText("50");
         o.CollectedEdit()->setText("50");
       },
       "卡号[8800002] \r\n本次充值[50.00]元，赠送[0.00]元，确定吗？"},
      {CVipCardOptDlg::kReturn, [](CVipCardOptDlg&) {},
       "卡号[8800002] \r\n本次退卡[100.00]元，确定吗？"},
      {CVipCardOptDlg::kChange,
       [](CVipCardOptDlg& o) { o.NewCardEdit()->SetWindowTextW("8800004"); },
       "卡号[8800002] \r\n换卡为[8800004]，确定吗？"},
      {CVipCardOptDlg::kLoss, [](CVipCardOptDlg&) {}, "卡号[8800002] \r\n挂失，确定吗？"},
      {CVipCardOptDlg::kDisable, [](CVipCardOptDlg&) {}, "卡号[8800002] \r\n停用，确定吗？"},
  };
  // Each case uses a new window. "否" makes Save fail, leaves its question as the last box, leaves
  // no answer unused, and keeps the window from being accepted.
  for (const Case& c : cases) {
    ui_.Clear();
    CVipCardOptDlg dlg(nullptr, c.mode, card);
    c.fill(dlg);
    ui_.AnswerNext(0);
    EXPECT_FALSE(dlg.Save()) << c.question;
    EXPECT_EQ(c.question, ui_.Texts("box").back());
    EXPECT_EQ(0, ui_.Unanswered()) << c.question;
    EXPECT_NE(QDialog::Accepted, dlg.result());
  }
  // A recharge that takes no money asks first.
  {
    ui_.Clear();
    CVipCardOptDlg dlg(nullptr, CVipCardOptDlg::kRecharge, card);
    dlg.AmountEdit()->setText("50");
    ui_.AnswerNext(0);
    EXPECT_FALSE(dlg.Save());
    EXPECT_EQ("本次收款为零，确认要继续？", ui_.Texts("box").back());
  }
  // Count cards: uses in the texts.
  MemberCard count;
  ASSERT_EQ(CardReadResult::kOk, ReadMemberCard("8800003", count, msg));
  {
    CVipCardCKConsumeDlg dlg(nullptr, "8800003");
    dlg.CountEdit()->setText("2");
    ui_.AnswerNext(0);
    EXPECT_FALSE(dlg.Save());
    // Count cards show whole uses ("2次") rather than money with two decimals.
    EXPECT_EQ("卡号[8800003] \r\n本次消费[2]次，确定吗？", ui_.Texts("box").back());
  }
  {
    CVipCardOptDlg dlg(nullptr, CVipCardOptDlg::kRecharge, count);
    dlg.AmountEdit()->setText("5");
    dlg.BonusEdit()->setText("1");
    dlg.CollectedEdit()->setText("100");
    ui_.AnswerNext(0);
    EXPECT_FALSE(dlg.Save());
    EXPECT_EQ("卡号[8800003] \r\n本次充值[5]次，赠送[1]次，确定吗？", ui_.Texts("box").back());
  }
  {
    CVipCardCZ cz(nullptr, "8800002");
    cz.AmountEdit()->setText("100");
    cz.ProposeBonus();
    ui_.AnswerNext(0);
    EXPECT_FALSE(cz.Save());
    // The quick recharge's text ends in "!" rather than "确定吗？". 100 reaches the 100 tier, so the
    // bonus is 10.
    EXPECT_EQ("卡号[8800002] \r\n本次充值[100.00]元，赠送[10.00]元!", ui_.Texts("box").back());
  }
  // The history row's deletion and the issue row's warning.
  CVipCardHisDlg his(nullptr);
  his.SetCard(card);
  ASSERT_EQ(1, his.List()->GetItemCount());
  ui_.AnswerNext(0);
  EXPECT_FALSE(his.DeleteRow(0));
  // Deleting the issue row asks its own question, which defaults to "否".
  EXPECT_EQ(DeleteOptQuestion("8800002", kVipOptIssue), ui_.Texts("box").back());
  EXPECT_EQ(VEK_BTN_YESNO_DEFNO, ui_.Log().back().buttons);
  EXPECT_EQ("", DumpDifferences(before, DumpDatabase(*db_)));
}

// The password prompt: three wrong passwords close the operation.
TEST_F(CardWindows, ThreeWrongPasswordsEndTheOperation) {
  Issue("8800002");
  MemberCard card;
  std::string msg;
  ReadMemberCard("8800002", card, msg);
  const std::string before = DumpDatabase(*db_);
  CVipCardOptDlg dlg(nullptr, CVipCardOptDlg::kConsume, card);
  dlg.AmountEdit()->setText("10");
  ui_.AnswerNext(1);
  int tries = 0;
  ui_.OnNextDialog([&](QDialog& d) {
    auto& p = dynamic_cast<CVipCardPswDlg&>(d);
    // Each wrong accept shows kWrongCardPassword and asks again. After the third, the prompt
    // closes and the operation ends.
    for (const char* wrong : {"1", "2", "3"}) {
      p.PasswordEdit()->SetWindowTextW(wrong);
      d.accept();
    }
    tries = p.Tries();
    return d.result();
  });
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ(3, tries);
  const std::vector<std::string> tips = ui_.Texts("tip");
  EXPECT_EQ(
      3, static_cast<int>(std::count(tips.begin(), tips.end(), std::string(kWrongCardPassword))));
  EXPECT_EQ("", DumpDifferences(before, DumpDatabase(*db_)));
  // The right one on the second try goes through.
  ui_.AnswerNext(1);
  ui_.OnNextDialog([](QDialog& d) {
    auto& p = dynamic_cast<CVipCardPswDlg&>(d);
    p.PasswordEdit()->SetWindowTextW("bad");
    d.accept();
    p.PasswordEdit()->SetWindowTextW("123456");
    d.accept();
    return d.result();
  });
  EXPECT_TRUE(dlg.Save());
  // The balance of 120 drops by 10 to 110.
  EXPECT_EQ("100.00|20.00|10.00|110.00|1", Figures("8800002"));
}

// Amounts that are no amounts are refused at their field, naming the text.
TEST_F(CardWindows, BadAmountsAreRefusedAtTheField) {
  Issue("8800002");
  MemberCard card;
  std::string msg;
  ReadMemberCard("8800002", card, msg);
  // An exponent, letters, a negative number and a value above 1000000000 are each refused at the
  // field, before any question.
  for (const char* text : {"1e10", "abc", "-5", "2000000000"}) {
    ui_.Clear();
    CVipCardOptDlg dlg(nullptr, CVipCardOptDlg::kRecharge, card);
    dlg.AmountEdit()->setText(text);
    EXPECT_FALSE(dlg.Save()) << text;
    EXPECT_EQ(std::string("充值[") + text + "]不正确，请输入0到1000000000之间的数字！",
              ui_.LastText());
    EXPECT_TRUE(ui_.Texts("box").empty()) << text;  // nothing asked
  }
}

// The issue window: its refusals and questions in order, the member questions.
TEST_F(CardWindows, IssueWindowAsksInOrder) {
  CVipCardNewDlg dlg;
  // DoModal builds the widgets. The scripted interaction cancels the run, so the window stays
  // usable for direct calls.
  dlg.DoModal(nullptr);  // built (the scripted interaction cancels the run)
  ui_.Clear();
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("请输入会员名称！", ui_.LastText());
  dlg.NameEdit()->SetWindowTextW("赵六");
  dlg.TelEdit()->SetWindowTextW("13600000004");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("请先读卡！", ui_.LastText());
  dlg.CardEdit()->SetWindowTextW("9999");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("卡号不存在，请联系管理员导入卡信息！", ui_.LastText());
  dlg.CardEdit()->SetWindowTextW("8800002");
  dlg.Kind()->SetSelItemByVal("PSV");
  dlg.AmountEdit()->setText("100");
  dlg.PriceEdit()->setText("100");
  // Price 100 with 50 collected leaves 50 owed, which is refused by default.
  dlg.CollectedEdit()->setText("50");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("开卡不允许有欠款！", ui_.LastText());
  // With nothing sold and nothing taken nothing is owed, so the zero-collection question comes
  // next, and "否" stops the save.
  dlg.PriceEdit()->setText("0");
  dlg.CollectedEdit()->setText("0");
  ui_.AnswerNext(0);
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("本次收款为零，确认要继续？", ui_.LastText());
  // Yes, then the passwords typed twice differ.
  ui_.AnswerNext(1);
  ui_.OnNextDialog([](QDialog& d) {
    auto& p = dynamic_cast<CVipCardPswDlg&>(d);
    p.PasswordEdit()->SetWindowTextW("1");
    p.RepeatEdit()->SetWindowTextW("2");
    d.accept();
    return d.result();
  });
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ("验证码不正确！", ui_.LastText());
  EXPECT_EQ(0, Int("select count(*) from T_VipCard where CardNo='8800002'"));
  // A loaded member renamed: a new member (yes) or a rename (no).
  ASSERT_TRUE(dlg.LoadMember("C1"));
  ui_.Clear();
  dlg.NameEdit()->SetWindowTextW("张三丰");
  dlg.CollectedEdit()->setText("100");
  dlg.PriceEdit()->setText("100");
  // "否" renames C1 instead of creating a member.
  ui_.AnswerNext(0);  // rename
  // An empty password typed twice is accepted.
  PasswordNext("");
  ASSERT_TRUE(dlg.Save()) << ui_.LastText();
  EXPECT_EQ(
      "该会员原姓名为[张三],现姓名已改为[张三丰]，您是否要新增会员？\r\n\r\n[新增]请点“是”，"
      "[修改]请点“否”",
      ui_.Texts("box").front());
  // The rename is stored, and the card belongs to C1 rather than a new member.
  EXPECT_EQ("张三丰", Str("select CustName from T_Customer where CustCode='C1'"));
  EXPECT_EQ("C1", Str("select CustCode from T_VipCard where CardNo='8800002'"));
}

TEST_F(CardWindows, PackageItemsAndTheirConsumption) {
  CardIssueInput pk;
  pk.member.name = "王五";
  pk.member.tel = "13700000003";
  pk.cardNo = "8800003";
  pk.prodID = "PPK";
  // The package has 100 uses of PX1. The card amount is the items' sum, so amount is left at 0.
  pk.items = {{"PX1", "", "洗发", 100, 0}};
  pk.price = pk.collected = 100;
  pk.password = pk.password2 = "1";
  CardIssueResult pr;
  ASSERT_TRUE(IssueMemberCard(pk, {}, pr)) << pr.msg;
  auto* card = OpenCardWindow("8800003");
  CVipCardDetailDlg* items = card->ItemsPage();
  ASSERT_EQ(1, items->List()->GetItemCount());
  EXPECT_EQ("洗发", items->List()->GetItemText(0, 2));
  // The same product again: merged after the question.
  items->Products()->SetSelItemByVal("PX1");
  items->AddEdit()->setText("50");
  // Two answers: the merge question, then the confirmation.
  ui_.AnswerNext(1);
  ui_.AnswerNext(1);
  ASSERT_TRUE(items->Save());
  EXPECT_EQ("已经存在相同的套餐项目,系统将自动合并，是否继续？", ui_.Texts("box").at(0));
  EXPECT_EQ("卡[8800003] 新增项目[洗发];增加50.00,赠送 0.00，确定吗？ ", ui_.Texts("box").at(1));
  // The merged item holds 100 + 50 = 150.
  EXPECT_EQ("150.00", items->List()->GetItemText(0, 3));
  // Consumed from the package window.
  ui_.Clear();
  CVipCardPKConsumeDlg pkc(nullptr, "8800003");
  // 151 is more than the 150 left, so SetUse refuses it.
  EXPECT_FALSE(pkc.SetUse(0, 151));
  ASSERT_TRUE(pkc.SetUse(0, 30));
  ui_.AnswerNext(1);
  PasswordNext("1");
  ASSERT_TRUE(pkc.Save());
  EXPECT_EQ("卡号[8800003] \r\n本次消费[30.00]元，确定吗？", ui_.Texts("box").back());
  // Added 150, used 30, left 120.
  EXPECT_EQ("150.00|0.00|30.00|120.00|1", Figures("8800003"));
}

TEST_F(CardWindows, ListsPageTotalAndExport) {
  // 150 cards: the issue list shows a page, the next on demand, the totals of all.
  for (int i = 0; i < 150; ++i) {
    // Card numbers run from 771000 to 771149.
    const std::string no = "77" + std::to_string(1000 + i);
    db_->ExecDML(
        "insert into T_VipCard(CardID,CardNo,CustCode,CustName,CardName,CardType,Status,"
        "AddAmount,FreeAmount,UsedAmount,LeaveAmount,CreateDate,ShopName,UserName) "
        "values(?,?,'C1','张三','储值卡',1024,1,100,10,5,105,'2024-03-01 09:00:00','总店',"
        "'admin')",
        {"ID" + no, no});
  }
  auto* list = Open<CCustCardListDlg>("FHYKKJL");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CCardListBase::kPageRows, list->List()->GetItemCount());
  // 150 cards × 100 = 15000, × 10 free = 1500, × 5 used = 750. The totals cover every row, not
  // only the page.
  EXPECT_EQ("15000.00", list->List()->GetSumText(9));
  EXPECT_EQ("1500.00", list->List()->GetSumText(10));
  EXPECT_EQ("750.00", list->List()->GetSumText(11));
  EXPECT_TRUE(list->LoadMore());
  EXPECT_EQ(150, list->List()->GetItemCount());
  // The second page had 50 rows, short of 100, so there is nothing more.
  EXPECT_FALSE(list->LoadMore());
  list->SearchEdit()->SetWindowTextW("771149");
  list->Search();
  EXPECT_EQ(1, list->List()->GetItemCount());
  // Searching again with no text restores all 150 rows, since the export reads the filter of the
  // last search.
  list->SearchEdit()->SetWindowTextW("");
  list->Search();
  // Export: every row of the filter, on a worker thread.
  const std::string file = home_ + "/cards.xlsx";
  ui_.OnNextDialog([&](QDialog& d) {
    // The export's file dialog is answered with the target path.
    static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(file));
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(list->Export());
  // The file is written on a worker thread, so the test waits before reading it.
  list->ExportBar()->WaitFinished();
  EXPECT_EQ("导出成功！", list->ExportBar()->LastOutcome());
  std::ifstream in(file, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  EXPECT_EQ(std::string("PK"), std::string(magic, 2));  // an .xlsx is a zip
}

TEST_F(CardWindows, HostCommandsReadTheCard) {
  Issue("8800002");
  auto* card = OpenCardWindow();
  // With command 101, a member's name instead of a card number reads that member's newest card.
  card->OnCommand(101, "李四");  // a member's name: its newest card
  EXPECT_EQ("8800002", card->Card().cardNo);
  db_->ExecDML("update T_VipCard set Remark='新备注' where CardNo='8800002'");
  // Command 105 reads the card again and picks up the changed remark.
  card->OnCommand(105);
  EXPECT_EQ("新备注", card->Card().remark);
  EXPECT_NE(std::string::npos, card->InfoText().find("开卡备注：新备注 消费折扣100%"));
}

TEST_F(CardWindows, WebHistoryOpensInTheBrowser) {
  std::string opened;
  // The opener is replaced so no browser starts; the last line leaves one that opens nothing.
  CWebVipHisDlg::Opener() = [&](const std::string& url) {
    opened = url;
    return true;
  };
  {
    CWebVipHisDlg dlg(nullptr, "8800002");
    // Without SUITESERVERURL, Run refuses and shows the message.
    EXPECT_FALSE(dlg.Run());
    EXPECT_EQ("未设置会员卡服务地址，无法查看网页消费记录！", dlg.StatusText());
  }
  SetClientIni("SYSCONFIG", "SUITESERVERURL", "http://127.0.0.1:9");
  CWebVipHisDlg dlg(nullptr, "8800002");
  EXPECT_EQ("正在加载中。。。", dlg.StatusText());
  EXPECT_TRUE(dlg.Run());
  // rfind at position 0 is 0 only when the URL starts with this prefix.
  EXPECT_EQ(0u, opened.rfind("http://127.0.0.1:9/zadezOri/intf_vipCardHis?param=", 0));
  EXPECT_EQ(std::string::npos, opened.find("8800002"));  // the parameter is encrypted
  CWebVipHisDlg::Opener() = [](const std::string&) { return false; };
}

TEST_F(CardWindows, EveryWindowDraws) {
  Issue("8800002");
  // The card window and the two lists, each loaded through the host and drawn at 980 by 640.
  for (const char* code : {"FHYK01", "FHYKKJL", "FHYXFJL"}) {
    CPluginItem* item = LoadPluginItem(&host_, code);
    ASSERT_NE(item, nullptr) << code;
    QWidget* w = WidgetFromHwnd(item->m_hWnd);
    w->resize(980, 640);
    EXPECT_TRUE(Drawn(w->grab().toImage())) << code;
    Shot(w, std::string("window_") + code);
  }
}

}  // namespace

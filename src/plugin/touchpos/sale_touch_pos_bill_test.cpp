/*
 * Tests the touch till end to end. Each test loads the window by its function code through the
 * plugin loader, drives it through its public methods and buttons, and answers each dialog it
 * opens with scripted handlers queued on `ui_`. Results are checked in the widgets and in the
 * database. The fixture adds a user, kitchen printing to PDF for the 饮料 type, the default print
 * templates and three tables. The tests cover a quick sale, a table's full life, the plan's
 * refusals, table upkeep and the choice between touch and keyboard till.
 */
#include "touchpos/sale_touch_pos_bill.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>

#include "docs/template_install.h"
#include "frame/frame_test_support.h"
#include "frame/plugin_exports.h"
#include "frame/vek_customer_app.h"
#include "platform/window.h"
#include "sales/pos_fixture.h"
#include "sales/pos_receive_dlg.h"
#include "sales/pos_vip_card_dlg.h"
#include "touchpos/sale_tables.h"
#include "touchpos/sale_touch_pos_table.h"
#include "touchpos/touch_keypad_dlg.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/scripted_interaction.h"
#include "vekcontrol/vek_edits.h"

using namespace CCustomerBLL;
namespace fs = std::filesystem;

// QApplication keeps references to argc and argv, so they are static. The app is created once per
// process and is never deleted, so every test shares it.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "touchpos_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

using Plan = CSaleTouchScPosTable;

// The till's shop (pos_fixture.h) with tables A1, B2 (hall) and B3 (upstairs), drinks printed
// in the kitchen (PDF files under kitchen/), the acting user 小王.
class TouchTillTest : public PosFixture {
 protected:
  void SetUp() override {
    // Created before the fixture so that widgets can be built.
    FrameTestApp();
    PosFixture::SetUp();
    db_->ExecDML("insert into T_User(ID,UserName,IsAdmin,IsUser) values(7,'小王',0,1)");
    SetClientIni("SYSCONFIG", "LASTLOGINUSER", "小王");
    SetClientIni("SYSCONFIG", "LASTLOGINUSERID", "7");
    SetClientIni("SYSCONFIG", "USEKITCHENPRINTER", "1");
    SetClientIni("SYSCONFIG", "KITCHENPDFDIR", home_ + "/kitchen");
    // Kitchen tickets are printed per product type. This maps 饮料 to a kitchen template so that
    // rounds of those products produce PDF files.
    db_->ExecDML("insert into T_ProdTypeRemotePrintSet(ProdTypeName,PrintTmplName) "
                 "values('饮料','厨房小票80')");
    std::string why;
    ASSERT_TRUE(CVekPrint::InstallDefaultTemplates(home_, why)) << why;
    for (const auto& [no, type] : {std::pair{"A1", ""}, {"B2", ""}, {"B3", "二楼"}})
      ASSERT_TRUE(AddSaleTable({no, type, "4"}, why)) << why;
  }
  void TearDown() override {
    // Shuts the application instance down before the fixture tears down the database.
    AfxGetCustomerApp().ExitInstance();
    PosFixture::TearDown();
  }

  CSaleTouchScPosBill* OpenTill() {
    CPluginItem* item = LoadPluginItem(&host_, "FKHXSD03");
    // Yields null when the code loads some other window class. TheKeyboardTillStaysReachable
    // relies on that.
    auto* till = item ? dynamic_cast<CSaleTouchScPosBill*>(WidgetFromHwnd(item->m_hWnd)) : nullptr;
    EXPECT_NE(nullptr, till);
    return till;
  }
  void Exec(const std::string& sql, const DbParams& p = {}) { db_->ExecDML(sql, p); }
  std::string Row(const std::string& sql, const DbParams& p = {}) {
    CDbQuery q = db_->ExecQuery(sql, p);
    if (q.eof()) return "<none>";
    std::string out;
    for (int i = 0; i < q.numFields(); ++i) out += (i ? "|" : "") + q.getStringField(i);
    return out;
  }
  std::string State(const std::string& no) {
    return Str("select TableStatus from T_SaleTable where TableNo=?", {no});
  }
  // The next keypad: its keys pressed one by one, then 确定.
  void KeysNext(const std::vector<std::string>& keys) {
    ui_.OnNextDialog([keys](QDialog& d) {
      auto* pad = dynamic_cast<CTouchKeypadDlg*>(&d);
      // Any dialog other than a keypad is rejected, so an unexpected dialog makes the test fail
      // instead of hanging.
      if (!pad) return static_cast<int>(QDialog::Rejected);
      for (const std::string& k : keys) pad->Press(k);
      d.accept();
      return d.result();
    });
  }
  void PayNext(std::function<void(CSalePosReceiveDlg&)> fill) {
    ui_.OnNextDialog([fill](QDialog& d) {
      auto* r = dynamic_cast<CSalePosReceiveDlg*>(&d);
      if (!r) return static_cast<int>(QDialog::Rejected);
      fill(*r);
      // Pressing Return in the cash field is how payment is confirmed. The dialog's own result is
      // passed back.
      emit r->CashEdit()->returnPressed();
      return d.result();
    });
  }
  void CancelNext() {
    ui_.OnNextDialog([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  }
  void CardNext(const std::string& cardNo, const std::string& password) {
    ui_.OnNextDialog([cardNo, password](QDialog& d) {
      auto* c = dynamic_cast<CSalePosBillVipCard*>(&d);
      if (!c) return static_cast<int>(QDialog::Rejected);
      // The card number is confirmed first and then the password, each with Return.
      c->CardEdit()->SetWindowTextW(cardNo);
      emit c->CardEdit()->returnPressed();
      c->PasswordEdit()->SetWindowTextW(password);
      emit c->PasswordEdit()->returnPressed();
      return d.result();
    });
  }
  // The tile of a product by its name's start.
  static int TileOf(CSaleTouchScPosBill* till, const std::string& name) {
    const auto& tiles = till->Tiles();
    for (size_t i = 0; i < tiles.size(); ++i)
      if (tiles[i].name.rfind(name, 0) == 0) return static_cast<int>(i);
    // Returns -1 on failure, which TapTile refuses, so Tap's assertion fails as well.
    ADD_FAILURE() << "no tile " << name;
    return -1;
  }
  static void Tap(CSaleTouchScPosBill* till, const std::string& name) {
    ASSERT_TRUE(till->TapTile(TileOf(till, name)));
  }
  static void Click(CSaleTouchScPosBill* till, const char* button) { till->Button(button)->click(); }
  static void Act(CSaleTouchScPosBill* till, const std::string& table, Plan::Action a) {
    // The table is selected on the plan first, because actions apply to the selected table.
    EXPECT_TRUE(till->Plan()->Select(table)) << table;
    till->Plan()->ActionButton(a)->click();
  }
  static std::string Cell(CSaleTouchScPosBill* till, int row, int col) {
    auto* item = till->Lines()->item(row, col);
    // Returns "" for an empty cell instead of dereferencing null.
    return item ? FromQ(item->text()) : "";
  }

  RecordingHost host_;
  CScriptedInteraction ui_;
  std::vector<std::string> seen_;
};

TEST_F(TouchTillTest, OpensByDefaultWithBigControlsAndSellsAQuickTicket) {
  // Two common remarks separated by CRLF. They become the 备注 choice buttons.
  SetClientIni("SYSCONFIG", "TOUCHPOSREMARK", "少冰\r\n打包\r\n");
  CSaleTouchScPosBill* till = OpenTill();
  ASSERT_NE(nullptr, till);
  EXPECT_EQ("CSaleTouchScPosBill", till->ClassName());
  EXPECT_EQ(2095, till->ResourceId());
  EXPECT_FALSE(till->PlanShown());
  EXPECT_EQ((std::vector<std::string>{"全部", "饮料"}), till->CategoryNames());
  EXPECT_EQ("矿泉水\n¥2.00", FromQ(till->Tile(TileOf(till, "矿泉水"))->text()));
  // Usable at 1024×768 with fingers: nothing that can be touched is below 40 px.
  host_.main.resize(1024, 768);
  till->resize(1024, 768);
  till->show();
  QApplication::processEvents();
  // Only visible buttons are checked. Hidden leftover tiles are skipped.
  for (QAbstractButton* b : till->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(till)) continue;
    EXPECT_GE(b->height(), 40) << FromQ(b->text());
    EXPECT_GE(b->width(), 40) << FromQ(b->text());
  }
  EXPECT_LE(till->minimumSizeHint().width(), 1024);

  Tap(till, "矿泉水");
  Tap(till, "T恤");
  // The second tap merges into the line just added, so there are two lines, with 2 of the T-shirt
  // on row 1.
  Tap(till, "T恤");  // a second tap on the line just added counts one more
  ASSERT_EQ(2u, till->Ticket().lines.size());
  EXPECT_EQ("2.00", Cell(till, 1, 1));
  Click(till, "minus");
  Click(till, "plus");
  EXPECT_EQ("2.00", Cell(till, 1, 1));
  KeysNext({"3"});
  Click(till, "quantity");
  EXPECT_EQ("3.00", Cell(till, 1, 1));
  KeysNext({"4", "0"});
  // The price 40 on a quantity of 3 gives an amount of 120.00.
  Click(till, "price");
  EXPECT_EQ("120.00", Cell(till, 1, 2));
  till->SelectLine(0);
  ui_.OnNextDialog([](QDialog& d) {
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>("remarkChoice"))
      if (FromQ(b->text()) == "打包") b->click();
    d.accept();
    return d.result();
  });
  Click(till, "remark");
  EXPECT_EQ("打包", till->Ticket().lines[0].line.remark);
  EXPECT_EQ("矿泉水（打包）", Cell(till, 0, 0));
  // A quantity the keypad refuses keeps it open; the line stays.
  ui_.OnNextDialog([this](QDialog& d) {
    auto* pad = dynamic_cast<CTouchKeypadDlg*>(&d);
    pad->Press("0");
    EXPECT_FALSE(pad->Confirm());
    EXPECT_EQ("数量不能为零！", ui_.LastText());
    return static_cast<int>(QDialog::Rejected);
  });
  Click(till, "quantity");
  EXPECT_EQ("1.00", Cell(till, 0, 1));

  // 下单 belongs to tables.
  Click(till, "order");
  EXPECT_EQ(kOrderWithoutTable, ui_.LastText());
  // 2.00 for the water plus 120.00 for the T-shirts gives 122.00, paid with 200 in cash.
  EXPECT_EQ("应收 ¥122.00", till->DueText());
  PayNext([](CSalePosReceiveDlg& r) { r.CashEdit()->SetWindowTextW("200"); });
  Click(till, "checkout");
  EXPECT_EQ("XSD20240305001", till->LastBillCode()) << ui_.LastText();
  EXPECT_TRUE(till->Ticket().lines.empty());
  EXPECT_EQ(0, till->Lines()->rowCount());
  EXPECT_EQ("122.00|现金", Row("select printf('%.2f',DiscountAmount)||'|'||PaymentType from T_Sale"));
}

TEST_F(TouchTillTest, ATableFromOpeningToSettling) {
  CSaleTouchScPosBill* till = OpenTill();
  ASSERT_NE(nullptr, till);
  till->ShowPlan();
  ASSERT_TRUE(till->PlanShown());
  EXPECT_EQ(3, till->Plan()->TileCount());
  EXPECT_EQ("free", till->Plan()->TileState("A1"));

  // A1 opened for two guests: the till takes its ticket.
  KeysNext({"2"});
  Act(till, "A1", Plan::kOpen);
  EXPECT_EQ(kTableOpen, State("A1"));
  EXPECT_FALSE(till->PlanShown());
  EXPECT_EQ("A1", till->TableNo());
  // Round one: two waters; round two: a T-shirt (both are drinks' type, so the kitchen
  // prints each round).
  Tap(till, "矿泉水");
  // Two waters make round one and the T-shirt makes round two. Each round writes one kitchen PDF,
  // which gives the two files checked below.
  Click(till, "plus");
  Click(till, "order");
  Tap(till, "T恤");
  Click(till, "order");
  ASSERT_EQ(2u, till->Ordered().lines.size()) << ui_.LastText();
  EXPECT_TRUE(till->Ticket().lines.empty());
  EXPECT_EQ("桌号：A1（已下单2项）", till->HeaderText());
  EXPECT_EQ(2u, fs::exists(home_ + "/kitchen") ? std::distance(fs::directory_iterator(home_ + "/kitchen"),
                                                               fs::directory_iterator{})
                                                 : 0);
  // Lines already ordered cannot be changed at the till.
  Click(till, "delete");
  EXPECT_EQ("已下单的货品不能删除！", ui_.LastText());

  // Moved to B2, then B3 (opened with an order of its own) merged into it.
  till->ShowPlan();
  // The move target is typed on the keypad. A1 becomes free and B2 takes its ticket.
  KeysNext({"B", "2"});
  Act(till, "A1", Plan::kMove);
  EXPECT_EQ(kTableFree, State("A1"));
  EXPECT_EQ(kTableOpen, State("B2"));
  EXPECT_EQ("B2", till->Plan()->Selected());
  KeysNext({"4"});
  Act(till, "B3", Plan::kOpen);
  Tap(till, "矿泉水");
  Click(till, "order");
  till->ShowPlan();
  KeysNext({"B", "3"});
  // Merging B3 into B2 frees B3, and B2's total now includes B3's water.
  Act(till, "B2", Plan::kMerge);
  EXPECT_EQ(kTableFree, State("B3"));
  EXPECT_EQ("open", till->Plan()->TileState("B2"));
  EXPECT_NE(std::string::npos, till->Plan()->TileText("B2").find("¥56.00"))
      << till->Plan()->TileText("B2");

  // Settled with cash and the member's card; the table is free again.
  Act(till, "B2", Plan::kOrder);
  ASSERT_EQ("B2", till->TableNo());
  // The member is found by card number before settling, so the receiving dialog can read that
  // card.
  ui_.InputNext("V001");
  Click(till, "member");
  PayNext([](CSalePosReceiveDlg& r) {
    ASSERT_TRUE(r.ReadCard());
    r.CardAmountEdit()->SetWindowTextW("20");
    r.CashEdit()->SetWindowTextW("36");
  });
  // Answers the card dialog that ReadCard opens within the receiving dialog: 20 on the card and 36
  // in cash pay the 56.00.
  CardNext("V001", "8888");
  till->ShowPlan();
  Act(till, "B2", Plan::kSettle);
  EXPECT_EQ(kTableFree, State("B2")) << ui_.LastText();
  EXPECT_EQ("free", till->Plan()->TileState("B2"));
  // The sale is recorded with the table number as its remark, and it has three lines: A1's two
  // rounds and B3's water.
  EXPECT_EQ("B2|56.00|3", Row("select Remark,printf('%.2f',DiscountAmount),"
                              "(select count(*) from T_SaleList) from T_Sale"));
  EXPECT_NEAR(280, Leave(), 1e-9);
  // No temporary bill is left behind once the table is settled.
  EXPECT_EQ(0, Int("select count(*) from T_TempPosBill"));
  EXPECT_TRUE(till->TableNo().empty());
}

TEST_F(TouchTillTest, ThePlanRefusesWithClearTexts) {
  CSaleTouchScPosBill* till = OpenTill();
  ASSERT_NE(nullptr, till);
  std::string code, msg;
  ASSERT_TRUE(OpenSaleTable({.tableNo = "A1", .guests = 2}, code, msg));
  int round = 0;
  ASSERT_TRUE(OrderOnSaleTable("A1", Ticket("", {{"6901", 1}}), round, msg));
  ASSERT_TRUE(OpenSaleTable({.tableNo = "B3", .guests = 2}, code, msg));
  till->ShowPlan();
  // Each case gives a table, an action, keypad input if the action asks for it, the answer to its
  // yes/no question (-1 when none is asked), and the exact refusal text.
  struct {
    const char* table;
    Plan::Action action;
    std::vector<std::string> keys;  // the keypad, when the action asks
    int answer;                     // the question, when it asks (-1 none)
    const char* text;
  } cases[] = {
      {"A1", Plan::kMerge, {"A", "1"}, -1, "不能把桌台拼到自己！"},
      {"A1", Plan::kMove, {"B", "3"}, -1, "桌号【B3】不是空闲的，不能转台！"},
      {"A1", Plan::kFree, {}, 1, "桌号【A1】还有未结账的单据，请先结账！"},
      {"A1", Plan::kDelete, {}, 1, "桌号【A1】已开台，请先结账或清台再删除！"},
      {"B2", Plan::kCancelSettle, {}, -1, "桌号【B2】现在是[空闲]，不能取消结账！"},
      {"B2", Plan::kMerge, {"A", "1"}, -1, "桌号【B2】没有开台，不能并台！"},
      {"A1", Plan::kOpen, {"3"}, -1, "桌号【A1】现在是[已开台]，不能开台！"},
  };
  for (const auto& c : cases) {
    // The whole database is compared before and after, so a refused action must change nothing.
    const std::string before = DumpDatabase(*db_);
    if (!c.keys.empty()) KeysNext(c.keys);
    if (c.answer >= 0) ui_.AnswerNext(c.answer);
    Act(till, c.table, c.action);
    EXPECT_EQ(c.text, ui_.LastText()) << c.text;
    EXPECT_EQ("", DumpDifferences(before, DumpDatabase(*db_))) << c.text;
  }
  // Freeing asks first; "否" leaves the table.
  ui_.AnswerNext(0);
  Act(till, "B3", Plan::kFree);
  EXPECT_EQ(kTableOpen, State("B3"));

  // A table being settled takes no order; the receiving dialog cancelled takes it back.
  Act(till, "A1", Plan::kOrder);
  // Cancelling the receiving dialog must undo the settling state, leaving A1 open.
  CancelNext();
  Click(till, "checkout");
  EXPECT_EQ(kTableOpen, State("A1"));
  // The table is set to settling directly in the database to test how ordering is refused.
  Exec("update T_SaleTable set TableStatus=? where TableNo='A1'", {kTableSettling});
  Tap(till, "矿泉水");
  Click(till, "order");
  EXPECT_EQ("此桌号在结账中，不能下单！请取消结账中再下单。", ui_.LastText());
  EXPECT_EQ(1u, till->Ticket().lines.size());  // kept for when the table is open again
}

TEST_F(TouchTillTest, TablesAreAddedReservedAndDeletedOnThePlan) {
  CSaleTouchScPosBill* till = OpenTill();
  ASSERT_NE(nullptr, till);
  till->ShowPlan();
  // The helper records the dialog's last text whenever the add dialog does not accept, so refusals
  // can be checked.
  auto addNext = [this](const char* no, const char* seats) {
    ui_.OnNextDialog([this, no, seats](QDialog& d) {
      d.findChild<CVekEdit*>("tableNo")->SetWindowTextW(no);
      d.findChild<CVekEdit*>("seats")->SetWindowTextW(seats);
      d.accept();
      const int result = d.result();
      if (result != QDialog::Accepted) seen_.push_back(ui_.LastText());
      return result == QDialog::Accepted ? result : static_cast<int>(QDialog::Rejected);
    });
  };
  // " c 5" is stored as "C5" with the default type 大厅. "a1" then clashes with A1, so the table
  // count stays at 4.
  addNext(" c 5", "6");
  till->Plan()->ActionButton(Plan::kAdd)->click();
  EXPECT_EQ("C5", till->Plan()->Selected());
  EXPECT_EQ("C5|大厅|6", Row("select TableNo,TableType,Seats from T_SaleTable where TableNo='C5'"));
  addNext("a1", "");
  till->Plan()->ActionButton(Plan::kAdd)->click();
  EXPECT_EQ(std::vector<std::string>{"桌号【A1】已存在！"}, seen_);
  EXPECT_EQ(4, CountSaleTables());

  ui_.OnNextDialog([](QDialog& d) {
    d.findChild<CVekEdit*>("guest")->SetWindowTextW("钱先生");
    d.findChild<CVekEdit*>("tel")->SetWindowTextW("13800000000");
    d.accept();
    return d.result();
  });
  Act(till, "C5", Plan::kReserve);
  EXPECT_EQ("reserved", till->Plan()->TileState("C5"));
  EXPECT_EQ("C5\n已预订\n钱先生", till->Plan()->TileText("C5"));
  // Deleting asks first, and answer 1 confirms it.
  ui_.AnswerNext(1);
  Act(till, "C5", Plan::kDelete);
  EXPECT_EQ(3, CountSaleTables());
  EXPECT_EQ(3, till->Plan()->TileCount());
  // The areas: 全部, 二楼, 大厅; 二楼 shows its one table.
  till->Plan()->ShowArea("二楼");
  EXPECT_EQ(1, till->Plan()->TileCount());
}

TEST_F(TouchTillTest, TheKeyboardTillStaysReachable) {
  // With USETOUCHSCPOS at "0" the same function code loads another window, so the cast yields
  // null.
  SetClientIni("SYSCONFIG", "USETOUCHSCPOS", "0");
  CPluginItem* item = LoadPluginItem(&host_, "FKHXSD03");
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(nullptr, dynamic_cast<CSaleTouchScPosBill*>(WidgetFromHwnd(item->m_hWnd)));
  SetClientIni("SYSCONFIG", "USETOUCHSCPOS", "1");
  // USEKAITAI at "1" makes the till open on the table plan.
  SetClientIni("SYSCONFIG", "USEKAITAI", "1");
  CSaleTouchScPosBill* till = OpenTill();
  ASSERT_NE(nullptr, till);
  EXPECT_TRUE(till->PlanShown());  // a restaurant starts on its tables
}

}  // namespace

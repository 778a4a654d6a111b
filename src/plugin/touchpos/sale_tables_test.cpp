// The table plan of the touch-screen till. Every writer is swept for faults
// (testing/fault_sweep.h): AddSaleTable, DeleteSaleTable, SetSaleTableState, ReserveSaleTable,
// OpenSaleTable, OrderOnSaleTable, FreeSaleTable, BeginSaleTableSettle, CancelSaleTableSettle,
// MoveSaleTable, MergeSaleTables and SettleSaleTable.
#include "touchpos/sale_tables.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "docs/template_install.h"
#include "frame/frame_test_support.h"
#include "sales/pos_fixture.h"
#include "testing/fault_sweep.h"
#include "touchpos/table_kitchen.h"
#include "vekcontrol/qt_text.h"

using namespace CCustomerBLL;

// Creates one QApplication for the whole process on first call and never destroys it; argc and
// argv are static because QApplication keeps referring to them for as long as it lives, and the
// kitchen-printing test needs Qt's printing.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "touchpos_tables_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

// The till's shop (pos_fixture.h) with tables A1 and B2 in the hall and B3 upstairs; the
// acting user is 小王 (id 7).
class SaleTablesTest : public PosFixture {
 protected:
  // Records the acting user that each state change writes into UserID and UserName. A1 and B2 are
  // added with an empty type, so they land in the default hall, and B3 goes upstairs. The ASSERT
  // stops SetUp at the first refused table.
  void SetUp() override {
    PosFixture::SetUp();
    SetClientIni("SYSCONFIG", "LASTLOGINUSER", "小王");
    SetClientIni("SYSCONFIG", "LASTLOGINUSERID", "7");
    for (const auto& [no, type] : {std::pair{"A1", ""}, {"B2", ""}, {"B3", "二楼"}}) {
      std::string msg;
      ASSERT_TRUE(AddSaleTable({no, type, "4"}, msg)) << msg;
    }
  }

  // Writes straight to the database, past every table function, so a test can force a state such
  // as "being settled" that no earlier user action reached.
  void Exec(const std::string& sql, const DbParams& p = {}) { db_->ExecDML(sql, p); }
  // The columns of the first row joined with "|".
  std::string Row(const std::string& sql, const DbParams& p = {}) {
    CDbQuery q = db_->ExecQuery(sql, p);
    if (q.eof()) return "<none>";
    std::string out;
    // Empty columns leave adjacent separators, for example "空闲|||" for four columns of which the
    // last three are empty.
    for (int i = 0; i < q.numFields(); ++i) out += (i ? "|" : "") + q.getStringField(i);
    return out;
  }
  std::string State(const std::string& no) {
    // Returns the stored text as it is, so it can be compared directly with kTableFree and the
    // other state constants.
    return Str("select TableStatus from T_SaleTable where TableNo=?", {no});
  }
  // Opens the table and orders the rounds (codes and quantities), each one round.
  void OpenWith(const std::string& no,
                const std::vector<std::vector<std::pair<std::string, double>>>& rounds,
                const std::string& member = "") {
    std::string code, msg;
    // Every table is opened for two guests, which is why a moved table's remark reads "2人". An
    // empty list of rounds leaves an open table with an empty ticket. The ASSERTs only leave this
    // helper, so the calling test keeps running after a failure here.
    ASSERT_TRUE(OpenSaleTable({.tableNo = no, .guests = 2}, code, msg)) << msg;
    for (const auto& lines : rounds) {
      int round = 0;
      // Each inner list is one OrderOnSaleTable call, so the first list is round 1, the second
      // round 2, and so on; member goes into every round's ticket.
      ASSERT_TRUE(OrderOnSaleTable(no, Ticket(member, lines), round, msg)) << msg;
    }
  }
  PosTicket TicketOf(const std::string& no) {
    PosTicket t;
    std::string msg;
    // Uses EXPECT because the helper returns a value. A failed load gives a default ticket whose
    // empty lines then fail the caller's size checks.
    EXPECT_TRUE(LoadSaleTableTicket(no, t, msg)) << msg;
    return t;
  }
  static std::string Shell(const std::string& cmd) {
    std::string out;
    // Reads all of the command's standard output in 4096-byte chunks; if popen fails, the result
    // is empty.
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      pclose(p);
    }
    // NFKC folds compatibility forms of characters, so the searched texts match whichever code
    // points the extractor produced.
    return FromQ(QString::fromUtf8(out).normalized(QString::NormalizationForm_KC));
  }
};

// The counts that follow include the two accepted additions, C1 and C3, so five tables exist: A1,
// B2 and B3 from SetUp plus those two. The full-width "Ａ１" is normalised to A1 and refused as a
// duplicate, and C3 is accepted with empty seats.
TEST_F(SaleTablesTest, AddingNormalisesTheNumberAndAddsNoDuplicate) {
  struct {
    const char* no;
    const char* type;
    const char* seats;
    const char* refusal;
  } cases[] = {
      {" c 1 ", "", "6", ""},        {"a1", "", "4", "桌号【A1】已存在！"},
      {"Ａ１", "", "", "桌号【A1】已存在！"}, {"  ", "", "", "请输入桌号！"},
      {"C2", "包间", "x", "座位数[x]不是有效的数字！"}, {"C3", " 包间 ", "", ""},
  };
  for (const auto& c : cases) {
    std::string msg;
    // Success is expected exactly when the case has no refusal text.
    EXPECT_EQ(c.refusal[0] == '\0', AddSaleTable({c.no, c.type, c.seats}, msg)) << c.no;
    // The message is only checked when a refusal is expected; on success the refusal is compared
    // with itself, so the text left in msg then is not checked.
    EXPECT_EQ(c.refusal, c.refusal[0] ? msg : std::string(c.refusal)) << c.no;
  }
  EXPECT_EQ("C1|大厅|6|空闲", Row("select TableNo,TableType,Seats,TableStatus from T_SaleTable "
                                  "where TableNo='C1'"));
  // The area " 包间 " was stored without its spaces.
  EXPECT_EQ("包间", Str("select TableType from T_SaleTable where TableNo='C3'"));
  EXPECT_EQ(5, CountSaleTables());
  EXPECT_EQ(1, CountSaleTable(" a1"));
  EXPECT_EQ((std::vector<std::string>{"二楼", "包间", "大厅"}), SaleTableTypes());
  std::vector<SaleTable> hall;
  std::string msg;
  ASSERT_TRUE(ListSaleTables("大厅", hall, msg));
  // The hall holds A1, B2 and C1. C3 is in the private-room area and B3 is upstairs, so neither is
  // listed.
  ASSERT_EQ(3u, hall.size());
  EXPECT_EQ("A1", hall[0].tableNo);
  EXPECT_EQ("C1", hall[2].tableNo);
}

// Each case first puts A1 in its starting state, with a bill code and a guest, by a raw update, so
// the cases do not depend on one another. The lower-case "a1" checks that the number is
// normalised.
TEST_F(SaleTablesTest, EachStateChangeExpectsItsState) {
  struct {
    const char* from;
    const char* action;
    const char* to;  // the state afterwards
    const char* refusal;
  } cases[] = {
      {kTableFree, kTableReserved, kTableReserved, ""},
      {kTableReserved, kTableOpen, kTableOpen, ""},
      {kTableFree, kTableOpen, kTableOpen, ""},
      {kTableOpen, kTableSettling, kTableSettling, ""},
      {kTableSettling, kTableCancelSettle, kTableOpen, ""},
      {kTableSettling, kTableFree, kTableFree, ""},
      {kTableReserved, kTableFree, kTableFree, ""},
      {kTableFree, kTableSettling, kTableFree, "桌号【A1】现在是[空闲]，不能结账！"},
      {kTableOpen, kTableCancelSettle, kTableOpen, "桌号【A1】现在是[已开台]，不能取消结账！"},
      {kTableOpen, kTableOpen, kTableOpen, "桌号【A1】现在是[已开台]，不能开台！"},
      {kTableOpen, kTableReserved, kTableOpen, "桌号【A1】现在是[已开台]，不能预订！"},
      {kTableSettling, kTableOpen, kTableSettling, "桌号【A1】现在是[结账中]，不能开台！"},
  };
  for (const auto& c : cases) {
    const std::string trace = std::string(c.from) + " + " + c.action;
    Exec("update T_SaleTable set TableStatus=?,BillCode='X',CustomerName='王' where TableNo='A1'",
         {c.from});
    std::string msg;
    const bool ok = SetSaleTableState(
        {.tableNo = "a1", .action = c.action, .guestName = "赵", .guestTel = "139"}, msg);
    EXPECT_EQ(c.refusal[0] == '\0', ok) << trace;
    EXPECT_EQ(c.refusal, ok ? std::string() : msg) << trace;
    EXPECT_EQ(c.to, State("A1")) << trace;
    if (ok) {
      // Freeing clears the user to 0 and an empty name; every other accepted action records the
      // acting user from SetUp.
      EXPECT_EQ(std::string(c.action) == kTableFree ? "0|" : "7|小王",
                Row("select UserID,UserName from T_SaleTable where TableNo='A1'"))
          << trace;
    }
  }
  std::string msg;
  // A table that does not exist is refused with the "does not exist" text, whatever the action.
  EXPECT_FALSE(SetSaleTableState({.tableNo = "Z9", .action = kTableOpen}, msg));
  EXPECT_EQ("桌号【Z9】不存在！", msg);
}

TEST_F(SaleTablesTest, TwoTillsOpeningOneFreeTableOnlyOneWins) {
  std::string first, second, msg;
  ASSERT_TRUE(OpenSaleTable({.tableNo = "A1", .guests = 2, .guestName = "赵"}, first, msg)) << msg;
  // " a1" normalises to the table already opened, so the second till is refused and no second
  // ticket row is written; the count of 1 proves it.
  EXPECT_FALSE(OpenSaleTable({.tableNo = " a1", .guests = 3}, second, msg));
  EXPECT_EQ("桌号【A1】现在是[已开台]，不能开台！", msg);
  EXPECT_EQ(1, Int("select count(*) from T_TempPosBill"));
  EXPECT_EQ(first, Str("select BillCode from T_SaleTable where TableNo='A1'"));
  EXPECT_EQ("2人|赵", Row("select Remark,CustomerName from T_SaleTable where TableNo='A1'"));
  // A reservation's guest stays when the table is opened for them.
  ASSERT_TRUE(ReserveSaleTable({.tableNo = "B2", .guestName = "钱", .guestTel = "138"}, msg));
  // An empty guest name on opening keeps the reservation's guest and telephone.
  ASSERT_TRUE(OpenSaleTable({.tableNo = "B2", .guests = 4}, second, msg)) << msg;
  EXPECT_EQ("已开台|钱|138", Row("select TableStatus,CustomerName,CustomerTel from T_SaleTable "
                                 "where TableNo='B2'"));
  EXPECT_FALSE(OpenSaleTable({.tableNo = "B3", .guests = 0}, second, msg));
  EXPECT_EQ("人数[0]不正确！", msg);
  EXPECT_FALSE(ReserveSaleTable({.tableNo = "B3"}, msg));
  EXPECT_EQ("请输入预订人！", msg);
}

TEST_F(SaleTablesTest, RoundsAddToTheTicketAndRefuseWhereTheyCannotGo) {
  OpenWith("A1", {});
  // Prices implied by the amounts in these tests: 6901 costs 2 and 69021 costs 50, so these rounds
  // give 2×2 + 50 + 2 = 56.
  PosTicket round = Ticket("", {{"6901", 2}});
  int no = 0;
  std::string msg;
  ASSERT_TRUE(OrderOnSaleTable("a1", round, no, msg)) << msg;
  EXPECT_EQ(1, no);
  ASSERT_TRUE(OrderOnSaleTable("A1", Ticket("", {{"69021", 1}, {"6901", 1}}), no, msg)) << msg;
  EXPECT_EQ(2, no);
  PosTicket t = TicketOf("A1");
  // The two rounds are appended as three separate lines; the two 6901 lines are not combined.
  ASSERT_EQ(3u, t.lines.size());
  EXPECT_EQ("56.00", Str("select Amount from T_TempPosBill"));
  // The till's suspended tickets are not the tables'.
  std::vector<PosSuspended> suspended;
  // Tickets kept for tables are not listed among the till's suspended tickets, and clearing the
  // suspended tickets leaves them in place.
  ASSERT_TRUE(ListSuspendedPosTickets(suspended, msg));
  EXPECT_TRUE(suspended.empty());
  ASSERT_TRUE(ClearSuspendedPosTickets(msg));
  EXPECT_EQ(3u, TicketOf("A1").lines.size());

  // B3 is forced to "being settled" so that the second case meets that refusal.
  Exec("update T_SaleTable set TableStatus=? where TableNo='B3'", {kTableSettling});
  struct {
    const char* table;
    bool lines;
    const char* refusal;
  } cases[] = {
      {"", true, kOrderWithoutTable},
      {"B3", true, kOrderWhileSettling},
      {"B2", true, "桌号【B2】还没有开台，请先开台！"},
      {"A1", false, "请录入一个货品！"},
      {"Q7", true, "桌号【Q7】不存在！"},
  };
  for (const auto& c : cases) {
    // An empty PosTicket carries no line, which gives the "no goods entered" refusal on the open
    // table A1.
    EXPECT_FALSE(OrderOnSaleTable(c.table, c.lines ? round : PosTicket(), no, msg)) << c.table;
    EXPECT_EQ(c.refusal, msg) << c.table;
  }
  // Pins the exact text of the constant, including the CRLF between its two sentences.
  EXPECT_EQ("请先选择一个桌号再下单！\r\n或直接点击【收款】！", std::string(kOrderWithoutTable));
  EXPECT_EQ(3u, TicketOf("A1").lines.size());
}

// The next round was the latest mark plus one in an int, so a damaged mark of 2147483647
// overflowed it.
TEST_F(SaleTablesTest, DamagedRoundMarkDoesNotOverflowTheNextRound) {
  OpenWith("A1", {});
  int no = 0;
  std::string msg;
  ASSERT_TRUE(OrderOnSaleTable("A1", Ticket("", {{"6901", 1}}), no, msg)) << msg;
  ASSERT_EQ(1, no);
  // The round mark is stored in the ticket row's BillItem text as "_TableRound":"<n>", which the
  // LIKE pattern matches.
  EXPECT_EQ(1, Int("select count(*) from T_TempPosBill where BillItem like ?",
                   {"%\"_TableRound\":\"1\"%"}));
  // Rewrites the stored mark of the first round to the largest int value, directly in the row.
  Exec("update T_TempPosBill set BillItem=replace(BillItem,?,?)",
       {"\"_TableRound\":\"1\"", "\"_TableRound\":\"2147483647\""});
  ASSERT_TRUE(OrderOnSaleTable("A1", Ticket("", {{"6901", 1}}), no, msg)) << msg;
  // With that mark in place, the next round is expected to be numbered 1, and its line is still
  // added to the ticket.
  EXPECT_EQ(1, no);
  EXPECT_EQ(2u, TicketOf("A1").lines.size());
}

TEST_F(SaleTablesTest, MoveNeedsAFreeTargetAndChangesNothingOtherwise) {
  OpenWith("A1", {{{"6901", 2}}});
  // B3 is opened so that it is not free and can be a refused target.
  OpenWith("B3", {{{"6901", 1}}});
  std::string msg;
  struct {
    const char* from;
    const char* to;
    const char* refusal;
  } refused[] = {
      {"A1", "B3", "桌号【B3】不是空闲的，不能转台！"},
      {"A1", "a1", "不能转到同一桌号！"},
      {"B2", "C9", "桌号【C9】不存在！"},
      {"B2", "A1", "桌号【B2】没有开台，不能转台！"},
  };
  // Snapshot of the whole database; comparing it after the four refusals shows that none of them
  // wrote anything.
  const std::string before = DumpDatabase(*db_);
  for (const auto& c : refused) {
    EXPECT_FALSE(MoveSaleTable(c.from, c.to, msg)) << c.from << c.to;
    EXPECT_EQ(c.refusal, msg);
  }
  EXPECT_EQ("", DumpDifferences(before, DumpDatabase(*db_)));

  const std::string ticket = Str("select BillCode from T_SaleTable where TableNo='A1'");
  // Both numbers are normalised. Afterwards A1 has lost its bill code, remark and user, and B2
  // holds the same ticket code, the remark "2人" and the acting user.
  ASSERT_TRUE(MoveSaleTable(" a1", "b2", msg)) << msg;
  EXPECT_EQ("空闲|||", Row("select TableStatus,BillCode,Remark,UserName from T_SaleTable "
                           "where TableNo='A1'"));
  EXPECT_EQ("已开台|" + ticket + "|2人|小王",
            Row("select TableStatus,BillCode,Remark,UserName from T_SaleTable where TableNo='B2'"));
  EXPECT_EQ(1u, TicketOf("B2").lines.size());
  Exec("update T_SaleTable set TableStatus=? where TableNo='B2'", {kTableSettling});
  EXPECT_FALSE(MoveSaleTable("B2", "A1", msg));
  EXPECT_EQ("桌号【B2】在结账中，不能转台！", msg);
}

TEST_F(SaleTablesTest, MergeKeepsEveryLineOnOneTicket) {
  // B2 holds 2×6901 + 69021 = 54 in rounds 1 and 2; B3 holds 3×6901 = 6 in round 1.
  OpenWith("B2", {{{"6901", 2}}, {{"69021", 1}}});
  OpenWith("B3", {{{"6901", 3}}});
  std::string msg;
  EXPECT_FALSE(MergeSaleTables("b2", "B2", msg));
  EXPECT_EQ("不能把桌台拼到自己！", msg);
  EXPECT_FALSE(MergeSaleTables("A1", "B2", msg));
  EXPECT_EQ("桌号【A1】没有开台，不能并台！", msg);

  ASSERT_TRUE(MergeSaleTables("B3", "B2", msg)) << msg;
  const PosTicket t = TicketOf("B2");
  // B3's line is appended after B2's two lines, so it is at index 2. Only that line gets the "
  // 原B3拼到B2" remark, and the amount is 54 + 6 = 60.
  ASSERT_EQ(3u, t.lines.size());
  EXPECT_EQ(" 原B3拼到B2", t.lines[2].line.remark);
  EXPECT_EQ("", t.lines[0].line.remark);
  EXPECT_EQ("60.00", Str("select Amount from T_TempPosBill"));
  EXPECT_EQ(1, Int("select count(*) from T_TempPosBill"));
  // The source's ticket row is gone (one row remains) and its table is free with no bill code.
  EXPECT_EQ("空闲|", Row("select TableStatus,BillCode from T_SaleTable where TableNo='B3'"));
  // The merged lines keep their rounds: the next round is the third.
  int no = 0;
  ASSERT_TRUE(OrderOnSaleTable("B2", Ticket("", {{"6901", 1}}), no, msg));
  // The highest round mark on the merged ticket is B2's 2, so the next round is 3.
  EXPECT_EQ(3, no);

  OpenWith("A1", {{{"6901", 1}}});
  Exec("update T_SaleTable set TableStatus=? where TableNo='B2'", {kTableSettling});
  EXPECT_FALSE(MergeSaleTables("A1", "B2", msg));
  EXPECT_EQ("桌号【B2】在结账中，不能并台！", msg);
}

TEST_F(SaleTablesTest, MoveAndMergeAreWholeOrNothing) {
  OpenWith("A1", {{{"6901", 2}}});
  OpenWith("B3", {{{"69021", 1}}});
  std::string msg;
  SweepFaults(*db_, {.action = [&] { return MoveSaleTable("A1", "B2", msg); }});
  SweepFaults(*db_, {.action = [&] { return MergeSaleTables("B3", "B2", msg); }});
  // After both sweeps, B2's ticket holds A1's moved line and B3's merged line, so each action took
  // effect once.
  EXPECT_EQ(2u, TicketOf("B2").lines.size());
}

TEST_F(SaleTablesTest, FreeingAndDeletingSpareOrderedItems) {
  OpenWith("A1", {{{"6901", 2}}});
  // B2 is opened with no round, so its ticket stays empty.
  OpenWith("B2", {});
  std::string msg;
  EXPECT_FALSE(FreeSaleTable("A1", msg));
  EXPECT_EQ("桌号【A1】还有未结账的单据，请先结账！", msg);
  EXPECT_FALSE(DeleteSaleTable("a1", msg));
  EXPECT_EQ("桌号【A1】已开台，请先结账或清台再删除！", msg);
  EXPECT_EQ(kTableOpen, State("A1"));
  // An open table nobody ordered on is freed with its empty ticket.
  ASSERT_TRUE(FreeSaleTable("B2", msg)) << msg;
  EXPECT_EQ("空闲|", Row("select TableStatus,BillCode from T_SaleTable where TableNo='B2'"));
  // Freeing B2 deleted its empty ticket; only A1's ticket row is left.
  EXPECT_EQ(1, Int("select count(*) from T_TempPosBill"));
  ASSERT_TRUE(DeleteSaleTable("b2", msg)) << msg;
  EXPECT_EQ(0, CountSaleTable("B2"));
  // Freed by its bill: guest and user go, the bill stays named.
  Exec("update T_SaleTable set TableStatus=?,BillCode='XSD1',CustomerName='赵' where TableNo='B3'",
       {kTableOpen});
  EXPECT_EQ(std::vector<std::string>{"B3"}, FreeSaleTablesOfBill("XSD1"));
  EXPECT_EQ("空闲||XSD1", Row("select TableStatus,CustomerName,BillCode from T_SaleTable "
                              "where TableNo='B3'"));
}

TEST_F(SaleTablesTest, SettlingChecksOutThroughTheTillAndFreesTheTable) {
  // Ten 6901 cost 20 and one 69021 costs 50. The member passed here makes the ticket carry card
  // V001 with the member's 0.9 prices, so 18 + 45 = 63 is due.
  OpenWith("A1", {{{"6901", 10}}, {{"69021", 1}}}, "张三");
  std::string msg;
  PosCheckoutResult r;
  // An open table that is not yet being settled is refused before any payment is looked at.
  EXPECT_FALSE(SettleSaleTable({.tableNo = "A1", .pay = Cash(0, 100), .hasRight = AllRights()}, r));
  EXPECT_EQ("桌号【A1】不在结账中，请重新结账！", r.msg);

  PosTicket t;
  ASSERT_TRUE(BeginSaleTableSettle("A1", t, msg)) << msg;
  EXPECT_EQ(kTableSettling, State("A1"));
  int no = 0;
  // While the table is being settled, no round can be added.
  EXPECT_FALSE(OrderOnSaleTable("A1", Ticket("", {{"6901", 1}}), no, msg));
  EXPECT_EQ(kOrderWhileSettling, msg);
  ASSERT_TRUE(CancelSaleTableSettle("A1", msg)) << msg;
  EXPECT_EQ(kTableOpen, State("A1"));
  ASSERT_TRUE(BeginSaleTableSettle("A1", t, msg)) << msg;
  EXPECT_EQ("V001", t.cardNo);  // the member chosen at the till, with the member's prices
  const double due = PosTicketTotals(t).due;
  EXPECT_NEAR(63, due, 1e-9);  // 20 x 0.9 + 50 x 0.9

  // A refused checkout (the card pays more than it holds) leaves the table being settled.
  EXPECT_FALSE(SettleSaleTable(
      {.tableNo = "A1", .pay = ByCard(due, 0, 400), .hasRight = AllRights()}, r));
  EXPECT_EQ(kTableSettling, State("A1"));
  // Cash and the member's card together.
  ASSERT_TRUE(SettleSaleTable(
      {.tableNo = "a1", .pay = ByCard(due, due - 20, 20), .hasRight = AllRights()}, r))
      << r.msg;
  // The table is free, its BillCode is now the new sale bill's code, and the guest is cleared.
  EXPECT_EQ("空闲|" + r.billCode + "|",
            Row("select TableStatus,BillCode,CustomerName from T_SaleTable where TableNo='A1'"));
  EXPECT_EQ("A1|张三|63.00", Row("select Remark,CompanyName,printf('%.2f',DiscountAmount) "
                                 "from T_Sale where BillCode=?",
                                 {r.billCode}));
  // One sale line for each ordered line: two rounds of one line each.
  EXPECT_EQ(2, Int("select count(*) from T_SaleList"));
  // The table's ticket row was deleted in the same checkout.
  EXPECT_EQ(0, Int("select count(*) from T_TempPosBill"));
  EXPECT_NEAR(280, Leave(), 1e-9);
}

TEST_F(SaleTablesTest, SettlingIsWholeOrNothing) {
  // Three 6901 make 6 due; the payment below offers 10 in cash.
  OpenWith("A1", {{{"6901", 3}}});
  PosTicket t;
  std::string msg;
  ASSERT_TRUE(BeginSaleTableSettle("A1", t, msg)) << msg;
  int failures = 0;
  SweepFaults(*db_, {.action =
                         [&] {
                           PosCheckoutResult r;
                           return SettleSaleTable(
                               {.tableNo = "A1", .pay = Cash(6, 10), .hasRight = AllRights()}, r);
                         },
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); },
                     .failures = &failures});
  // At least one run was made to fail, and the table still ended up free, so the checkout went
  // through once.
  EXPECT_GT(failures, 0);
  EXPECT_EQ(kTableFree, State("A1"));
}

// Every other writer of the table plan, each a user action of its own, through a day of one
// table: added, reserved, re-reserved, freed, opened, ordered on twice, settling begun and
// cancelled, an empty table opened and freed, a table deleted.
TEST_F(SaleTablesTest, EveryWriterOfThePlanIsWholeOrNothing) {
  std::string msg, code;
  int round = 0;
  PosTicket settling;
  // The rounds are built before the sweep: building one reads the products.
  const PosTicket first = Ticket("", {{"6901", 2}});
  const PosTicket second = Ticket("", {{"69021", 1}, {"6901", 1}});
  const struct {
    const char* name;
    std::function<bool()> action;
  } writers[] = {
      {"add", [&] { return AddSaleTable({"C9", "包间", "10"}, msg); }},
      {"reserve",
       [&] { return ReserveSaleTable({"C9", "张先生", "13800000000", "生日宴"}, msg); }},
      {"state: reserved again",
       [&] {
         return SetSaleTableState(
             {.tableNo = "C9", .action = kTableReserved, .guestName = "李女士"}, msg);
       }},
      {"state: free", [&] { return SetSaleTableState({.tableNo = "C9", .action = kTableFree}, msg); }},
      {"open", [&] { return OpenSaleTable({.tableNo = "C9", .guests = 6}, code, msg); }},
      {"first round", [&] { return OrderOnSaleTable("C9", first, round, msg); }},
      {"second round", [&] { return OrderOnSaleTable("C9", second, round, msg); }},
      {"settling begun", [&] { return BeginSaleTableSettle("C9", settling, msg); }},
      {"settling cancelled", [&] { return CancelSaleTableSettle("C9", msg); }},
      {"an empty table opened", [&] { return OpenSaleTable({.tableNo = "B3", .guests = 1}, code, msg); }},
      {"an empty table freed", [&] { return FreeSaleTable("B3", msg); }},
      {"a table deleted", [&] { return DeleteSaleTable("A1", msg); }},
  };
  // Each writer a minute later, so that tickets opened by different writers get different
  // keys; every run of one writer the same minute, so that its keys repeat.
  int minute = 15;
  // The writers run in order, each one sweeping on the state the previous writer left. minute is
  // incremented before use, so the writers get minutes 16 to 27.
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    const std::string now = "2024-03-05 10:" + std::to_string(++minute) + ":00";
    SweepFaults(*db_, {.action = w.action, .reset = [now] { VekClock::SetFixed(now); }});
  }
  // At the end C9 is open again after the cancelled settle and holds three lines: one from the
  // first round and two from the second. B3 was opened and freed, and A1 was deleted.
  EXPECT_EQ(kTableOpen, State("C9"));
  EXPECT_EQ(3u, TicketOf("C9").lines.size());
  EXPECT_EQ(kTableFree, State("B3"));
}

TEST_F(SaleTablesTest, AKitchenTicketPerRoundLeavesNoBillBehind) {
  FrameTestApp();  // Qt's printing
  std::string why;
  ASSERT_TRUE(CVekPrint::InstallDefaultTemplates(home_, why)) << why;
  // Only products of the drinks type are mapped to a kitchen template, so only their lines are
  // printed.
  Exec("insert into T_ProdTypeRemotePrintSet(ProdTypeName,PrintTmplName) values('饮料','厨房小票80')");
  SetClientIni("SYSCONFIG", "KITCHENPDFDIR", home_ + "/kitchen");
  KitchenRound round{.tableNo = "A1", .round = 2, .lines = Ticket("", {{"6901", 2}, {"00007", 1}}).lines};
  std::string pdf;
  const CVekPrint::PrintTarget target = KitchenTarget(round, pdf);
  // The PDF is named from the table number, the round and the fixed clock time, inside the
  // KITCHENPDFDIR folder.
  EXPECT_EQ(home_ + "/kitchen/A1-2-2024-03-05-10-15-00.pdf", pdf);
  std::string msg;
  ASSERT_TRUE(PrintKitchenRound(round, target, msg)) << msg;
  // pdftotext writes the layout text to standard output because of "-", and its errors are
  // discarded.
  const std::string text = Shell("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  for (const char* s : {"矿泉水", "A1-2", "桌号:A1 第2次下单"})
    EXPECT_NE(std::string::npos, text.find(s)) << s << "\n" << text;
  // A line whose product type has no kitchen template is not printed.
  EXPECT_EQ(std::string::npos, text.find("苹果")) << text;  // not a drink
  // Printing a round creates no sale bill and no sale lines.
  EXPECT_EQ(0, Int("select count(*) from T_Sale"));
  EXPECT_EQ(0, Int("select count(*) from T_SaleList"));
}

}  // namespace

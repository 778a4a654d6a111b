// Dining tables of the touch-screen till (T_SaleTable): the table plan, reservations, open
// tables with their running ticket, rounds of orders, moving, merging, settling and freeing.
//
// A table is in one of four states, stored as these texts: "空闲" (free), "已预订"
// (reserved), "已开台" (open), "结账中" (being settled). Every change of state is one
// update whose WHERE clause names the state it expects, so when two tills act on the same
// table at once exactly one of them changes it and the other is refused with a text naming
// the state it found.
//
// An open table's ticket is kept with the till's suspended tickets (T_TempPosBill, lines
// in the format of pos_ticket.h) under a code "TABLE <key>" that T_SaleTable.BillCode
// names; each round of orders is appended to it in the transaction that checks the table,
// so every ordered item survives a crash or a restart. Settling checks the ticket out
// through the till's checkout (pos_checkout.h): the sale bill is saved, the ticket row
// deleted and the table freed in that one transaction. Until then no sale bill exists.
//
// Table numbers are normalised (full-width to ASCII, spaces removed, upper case). The
// acting user is SYSCONFIG LASTLOGINUSER / LASTLOGINUSERID of the client configuration.
// Each call below that a window makes is one user action in its own transaction; refusals
// return false with the text for the user and leave everything as it was.
// User-interface thread only. Never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sales/pos_checkout.h"
#include "sales/pos_ticket.h"

namespace CCustomerBLL {

// ---- States and texts ----
inline constexpr const char* kTableFree = "空闲";
inline constexpr const char* kTableReserved = "已预订";
inline constexpr const char* kTableOpen = "已开台";
inline constexpr const char* kTableSettling = "结账中";
// The action that takes a table being settled back to open.
inline constexpr const char* kTableCancelSettle = "取消结账中";
inline constexpr const char* kDefaultTableType = "大厅";
inline constexpr const char* kOrderWhileSettling =
    "此桌号在结账中，不能下单！请取消结账中再下单。";
inline constexpr const char* kOrderWithoutTable = "请先选择一个桌号再下单！\r\n或直接点击【收款】！";

struct SaleTable {
  std::string tableNo, tableType, seats, status;
  std::string customerName, customerTel, billCode, remark;
  int64_t userId = 0;
  std::string userName;
  double amount = 0;  // the running ticket's amount (0 without one)
};

// " a 1 " -> "A1"; full-width letters and digits become ASCII.
std::string NormalizeTableNo(const std::string& typed);

// ---- Reading ----

// Tables of one area ("" every area), by area and number. False ("读取桌台失败！") when
// the read failed.
bool ListSaleTables(const std::string& tableType, std::vector<SaleTable>& rows, std::string& msg);
// The areas in use, in order.
std::vector<std::string> SaleTableTypes();
// One table by number; false ("桌号【%s】不存在！") when there is none.
bool ReadSaleTable(const std::string& tableNo, SaleTable& table, std::string& msg);
int CountSaleTables();
int CountSaleTable(const std::string& tableNo);

// ---- The plan ----

struct NewSaleTable {
  std::string tableNo, tableType, seats;  // type "" is "大厅"
};
// Refusals: an empty number ("请输入桌号！"), a number taken ("桌号【%s】已存在！": nothing
// is added), seats that are no whole number from 0 to 999 ("座位数[%s]不是有效的数字！").
bool AddSaleTable(const NewSaleTable& t, std::string& msg);
// Refused while the table is open or being settled ("桌号【%s】已开台，请先结账或清台再删除！").
bool DeleteSaleTable(const std::string& tableNo, std::string& msg);

// ---- State changes ----

struct TableStateChange {
  std::string tableNo;
  std::string action;  // kTableFree, kTableReserved, kTableOpen, kTableSettling, kTableCancelSettle
  std::string guestName, guestTel, billCode, remark;
};
// One update per action, with the state it expects:
//   "空闲"       any state -> free; guest and user cleared, BillCode as passed, Remark when given;
//   "已预订"     free or reserved -> reserved; guest, telephone, remark, user; BillCode cleared;
//   "已开台"     free or reserved -> open; guest, telephone, bill code, remark, user;
//   "结账中"     open -> being settled; user;
//   "取消结账中" being settled -> open; user.
// A table in another state is refused ("桌号【%s】现在是[%s]，不能%s！") and left as it was.
// A building block: runs inside the caller's transaction, throws UserRefusal.
void ChangeSaleTableState(const TableStateChange& c);
// The same as one user action.
bool SetSaleTableState(const TableStateChange& c, std::string& msg);

// Frees every table of the bill (building block, caller's transaction): status "空闲",
// guest and user cleared. Returns the numbers of the tables freed.
std::vector<std::string> FreeSaleTablesOfBill(const std::string& billCode);

// ---- What the table plan does ----

struct TableReservation {
  std::string tableNo, guestName, guestTel, remark;
};
// A free (or reserved) table is reserved; "请输入预订人！" without a guest name.
bool ReserveSaleTable(const TableReservation& r, std::string& msg);

struct TableOpening {
  std::string tableNo;
  int guests = 0;  // 1 to 999; kept in the table's remark as "<n>人"
  std::string guestName, guestTel, remark;  // "" keeps a reservation's guest
};
// Opens a free or reserved table with an empty running ticket (its code in ticketCode).
// Refusals: guests out of range ("人数[%d]不正确！"), the state.
bool OpenSaleTable(const TableOpening& o, std::string& ticketCode, std::string& msg);

// The ticket of an open table (or one being settled), ready for the till; its code is the
// table's BillCode. False with the refusal when the table has none.
bool LoadSaleTableTicket(const std::string& tableNo, PosTicket& ticket, std::string& msg);

// One round of orders: the lines are added to the open table's ticket, marked with the
// round's number (1, 2, ...), and round is that number. The customer of the round's ticket
// (the member chosen at the till) replaces the ticket's when given. Refusals: no table
// (kOrderWithoutTable), a table being settled (kOrderWhileSettling), a table not open
// ("桌号【%s】还没有开台，请先开台！"), no line ("请录入一个货品！"), and a ticket changed
// meanwhile by another till ("桌台单据已被其他收银台修改，请重新打开桌台！").
bool OrderOnSaleTable(const std::string& tableNo, const PosTicket& round, int& roundNo,
                      std::string& msg);

// Moves an open or reserved table to a free one: the target takes the state, guest,
// telephone, ticket, remark and user, the source is freed. Refusals: the same table
// ("不能转到同一桌号！"), a source that is free or being settled, a target that is not free
// ("桌号【%s】不是空闲的，不能转台！").
bool MoveSaleTable(const std::string& from, const std::string& to, std::string& msg);

// Merges the ticket of one open table into another's: every line moves to the target ticket
// with " 原<from>拼到<to>" appended to its remark, the target's amount becomes the sum, the
// source ticket is deleted and its table freed. Refusals: the same table
// ("不能把桌台拼到自己！"), either table not open or being settled.
bool MergeSaleTables(const std::string& from, const std::string& into, std::string& msg);

// Frees a table ("清台"). Refused while its ticket holds ordered lines
// ("桌号【%s】还有未结账的单据，请先结账！"); an empty ticket is deleted with it.
bool FreeSaleTable(const std::string& tableNo, std::string& msg);

// ---- Settling ----

// Starts settling an open table: "已开台" -> "结账中" and its ticket. Refused without an
// ordered line ("请录入一个货品！", the table stays open).
bool BeginSaleTableSettle(const std::string& tableNo, PosTicket& ticket, std::string& msg);
// "取消结账中": back to open (the receiving dialog was cancelled).
bool CancelSaleTableSettle(const std::string& tableNo, std::string& msg);

struct TableSettlement {
  std::string tableNo;
  PosPayment pay;
  RightTest hasRight;
};
// Checks out the ticket of a table being settled through PosCheckout (all its checks and
// texts): the sale bill carries the table number as its remark; in the same transaction
// the ticket row is deleted and the table freed (its BillCode becomes the sale bill's).
// A table not being settled is refused ("桌号【%s】不在结账中，请重新结账！").
bool SettleSaleTable(const TableSettlement& s, PosCheckoutResult& r);

}  // namespace CCustomerBLL

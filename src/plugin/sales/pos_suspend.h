// Suspended tickets (挂单): a ticket the cashier puts aside to serve the next customer, kept
// in T_TempPosBill (BillCode "TIME <date time>", CustName, BillDate, Amount, BillItem as
// pos_ticket.h writes the lines, UserName) so that it survives a restart and can be recalled
// on any till of the shop. A recalled ticket keeps its code: suspending it again replaces its
// row, and its checkout deletes the row in the same transaction (pos_checkout.h).
//
// Each writer is one user action in its own transaction (data/user_action.h). User-interface
// thread only. Never throws.
#pragma once

#include <string>
#include <vector>

#include "sales/pos_ticket.h"

namespace CCustomerBLL {

inline constexpr const char* kPosSuspendPrefix = "TIME ";
inline constexpr const char* kPosLoadFailed = "挂起单载入失败！";
// The running ticket of an open dining table is kept in the same table under a code of its
// own ("TABLE <key>", touchpos/sale_tables.h). The till's list and its "清空" leave those
// tickets alone: they belong to their tables until the table is settled.
inline constexpr const char* kPosTablePrefix = "TABLE ";

// Suspends the ticket: a ticket without lines is refused ("请录入一个货品！"); a new ticket
// gets the code "TIME <now>" ("TIME <now>-2", ... when another ticket took that second).
// On success code is the ticket's code and msg "单据已经挂起, 请继续下一个单！时间：<now>";
// on failure msg "单据挂起失败，请继续下一个单！" and nothing is written.
bool SuspendPosTicket(const PosTicket& t, std::string& code, std::string& msg);

struct PosSuspended {
  std::string code, custName, billDate, amount, userName;
};
// Every suspended ticket, oldest first, without reading their lines (tables' tickets left out). False ("读取挂起单失败！")
// when the read failed.
bool ListSuspendedPosTickets(std::vector<PosSuspended>& rows, std::string& msg);

// The ticket of that code, ready to go on (customer, lines). False with "挂起单载入失败！"
// when the row is gone or its lines cannot be read; the row stays for a later look.
bool LoadSuspendedPosTicket(const std::string& code, PosTicket& t, std::string& msg);

// Deletes one suspended ticket ("挂起单已删除！"), or every one but the tables' ("挂起单已清空！").
bool DeleteSuspendedPosTicket(const std::string& code, std::string& msg);
bool ClearSuspendedPosTickets(std::string& msg);

}  // namespace CCustomerBLL

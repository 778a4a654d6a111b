// The ledger self-check: every stored running figure recomputed from the rows it sums up, and
// compared. Stored figures are kept up to date by the writers one step at a time (a card's
// balance, a customer's owed amount, a product's stock, ...); the rows they follow are the
// ledger (card operations, receipts, stock movements, ...). A figure that differs from its
// ledger has drifted: the check finds it and names the record, both values and the ledger rows
// behind it. It never writes. RepairLedgerFigure rewrites one stored figure from its ledger.
//
// Checked (each a set of SQL aggregates, one pass per figure):
//   member cards (count and money kinds): AddAmount, FreeAmount, UsedAmount, LeaveAmount from
//     their live operations, by the rule the card ledger sums them with (scheduled deposits count
//     from their start date, a finance card's only within their period, a returned card holds
//     0); period cards: the uses counted and the end date of their issue and renewals;
//   members' points (CurScore, InitScore) from their points rows;
//   customers' owed amount (CurAmount + InitAmount) from their sale bills, the receipts that
//     paid them and what their service cards and care records still owe; prepaid amount
//     (BalanceAmount + InitBalAmount) from their deposits and the balance drawn from them;
//   sale bills: received with the bill, received later, paid from the balance, still owed;
//   product stock (per item and per product) from the stock ledger; a batch's issued quantity
//     from the draws on it;
//   service cards: uses from their care records; paid at issue, paid later and owed from their
//     receipts; care records likewise;
//   sale orders: each line's delivered quantity from the sale lines that deliver it, and the
//     order's from its lines.
// Card figures are not checked while the cards live on the suite's server (_NETCARD "1").
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace CCustomerBLL {

struct LedgerDifference {
  std::string figureId;    // which figure (the repair names it by this)
  std::string ledger;      // "会员卡", "客户", "库存", ...
  std::string figure;      // "余额", "欠款(含期初)", ...
  std::string key;         // the record's key in its table
  std::string record;      // how a person finds it: card number, customer name, bill code ...
  std::string stored;      // as stored
  std::string recomputed;  // as its ledger gives it
  std::string rows;        // the ledger rows behind it (table and row numbers)
};

struct LedgerCheckReport {
  std::vector<LedgerDifference> differences;
  int figuresChecked = 0;  // kinds of figure compared
  std::vector<std::string> notes;  // what was not checked and why; warnings
  bool builtInCardKey = false;     // card passwords still use the built-in default key
};

// Checks on the given connection (any thread; a read transaction of its own keeps the figures
// of one moment). progress(done, total) after each figure; a set cancel stops between figures.
// Throws SQLite::Exception when a read fails.
LedgerCheckReport CheckLedgers(SQLite::Database& db,
                               const std::function<void(int, int)>& progress = {},
                               const std::atomic<bool>* cancel = nullptr);

// The report as lines of text (one per difference, then the notes), for the command line.
std::string LedgerCheckText(const LedgerCheckReport& report);

// Rewrites the stored figure of one record from its ledger, on the shop's connection, in one
// transaction, for an administrator (the current operator, _CURUSERID) only, logged in the operation log ("账目自检" / "修复") with both values; the record's
// change files are owed as for any save. False with msg when the figure no longer differs, the
// record is gone, or the write fails.
bool RepairLedgerFigure(const LedgerDifference& d, std::string& msg);

}  // namespace CCustomerBLL

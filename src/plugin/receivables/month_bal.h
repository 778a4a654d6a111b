// Sales settlements (T_MonthBalance, T_MonthBalanceAmount): at the end of a day or period the
// shop totals its sales, the amounts owed and the money received per user and account since
// the previous settlement, records the cash counted, and locks the period so that its sale
// bills can no longer be saved, deleted or audited. Undoing a settlement undoes every later
// one too.
//
// Periods: a settlement covers what is dated AND created after the previous settlement's end
// (exclusive; "1970-01-01 00:00:00" for the first) up to its own end (inclusive). Every total
// is an SQL aggregate over an indexed date range (T_Sale by BillDate, T_Receipts by RecDate);
// nothing loops over bills here.
//
// Money received counts the receipt lines of types 1, 3, 5, 9, 10 and 17: each its RecAmount,
// a deposit line (17) its RecAmount less its BalanceAmount (what went into the prepaid
// balance is not money of the period's sales). The cash account is AccountID 1.
//
// The user actions (lock, unlock, petty cash) own their transaction and owe the settlement
// change files through the outbox. Reads throw like db_read.h. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CCustomerBLL {

// T_MonthBalance.BillType of sales settlements.
inline constexpr int kSaleSettlement = 1;
// The start of time for the first settlement.
inline constexpr const char* kSettlementEpoch = "1970-01-01 00:00:00";

// ---- The lock: the one rule every sale bill writer asks ----
// The end of the latest sales settlement, "" when the shop has none.
std::string LastSaleSettlementEnd();
// True when a bill dated billDate ("yyyy-MM-dd" or with a time) lies in a settled period,
// i.e. on or before the latest settlement's end (texts compare as dates do).
bool IsSaleDateSettled(const std::string& billDate);
bool IsDateSettled(const std::string& billDate, const std::string& settlementEnd);

// ---- Figures ----
struct SettlementMoney {
  std::string userName;  // "" for lines whose receipt names no user
  int64_t accountId = 0;
  std::string accountName;
  double amount = 0;
};

struct SettlementUserSales {
  std::string userName;
  double sale = 0, owe = 0;
};

struct SettlementFigures {
  std::string lastBalDate, balDate;
  std::string lastBillCode;  // the latest sale bill created up to balDate
  double totalSale = 0;      // every sale up to balDate
  double sale = 0, owe = 0;  // sales of the period and what of them is still owed
  double totalOwe = 0;       // owed on all sales
  double received = 0;       // money received in the period
  double cash = 0, nonCash = 0;
  std::vector<SettlementMoney> money;      // per user and account, by user then account
  std::vector<SettlementUserSales> sales;  // per user of the bills
  // Per account over all users, in account order.
  std::vector<SettlementMoney> ByAccount() const;
};

// The figures of the sales from lastBalDate (exclusive) to balDate (inclusive).
SettlementFigures ReadSettlementFigures(const std::string& lastBalDate, const std::string& balDate);

// "现金:100.00 银行卡:20.00 ": the account amounts as the remarks write them.
std::string AccountAmountsText(const std::vector<SettlementMoney>& amounts);

// ---- User actions ----
struct SaleLockRequest {
  std::string balDate;      // "yyyy-MM-dd HH:mm:ss", the end of the period
  double cashCounted = 0;   // the cash found in the drawer
};

struct SaleLockResult {
  std::string balId;
  std::string msg;
};

// Settles and locks the sales up to in.balDate. Refusals (nothing written): "锁定时间不正确！",
// "该期间已锁定！" (a settlement at that moment exists), "锁定时间不能早于上次锁定时间（%s）！".
// "设置锁定成功！" on success; "设置锁定失败！" on failure. Logged as module "客户", function
// "销售列表", operation "锁定"; the settlement's change file is owed.
bool LockSales(const SaleLockRequest& in, SaleLockResult& out);

// True when the settlement is the latest sales settlement (unlocking any other undoes the
// later ones too, which the window asks about first).
bool IsLatestSaleSettlement(int64_t id);

// Removes settlement id and every later sales settlement with their amount rows ("解除锁定
// 成功！"); "该锁定记录不存在！" for an unknown one, "解除锁定失败！" on failure. Each removed
// settlement owes its unlock change file; logged as operation "解锁". The right "010411" is
// the window's to check.
bool UnlockSales(int64_t id, std::string& msg);

// Stores the petty cash kept in the drawer (setting ChangeAmount): "付零钱成功！";
// "零钱不能为负数！" refused.
bool SavePettyCash(double amount, std::string& msg);
double PettyCash();

// ---- Reads for the windows ----
struct SettlementRow {
  int64_t id = 0;
  std::string balId, lastBalDate, balDate, userName, remark, createDate;
  double sale = 0, owe = 0, totalSale = 0, totalOwe = 0, pettyCash = 0;
  double cash = 0, nonCash = 0, cashCounted = 0;
  // Cash counted less what the drawer should hold (petty cash and cash received).
  double CashDifference() const;
};

// Every sales settlement, latest first.
std::vector<SettlementRow> ListSaleSettlements();
// One settlement by its BalID; false when there is none.
bool ReadSaleSettlement(const std::string& balId, SettlementRow& out);

struct SettlementAmountRow {
  std::string userName, itemRemark, remark;
  double totalSale = 0, sale = 0, owe = 0, totalOwe = 0, got = 0, cash = 0, nonCash = 0;
  bool isTotal = false;
};
// The per-user rows of a settlement, the total row last.
std::vector<SettlementAmountRow> ReadSettlementAmounts(const std::string& balId);

// Sales of the period by hour of the day (24 values, by creation time) for the chart.
std::vector<double> ReadHourlySales(const std::string& lastBalDate, const std::string& balDate);

// The settlement as an HTML document (values escaped), for printing and preview.
std::string SettlementHtml(const SettlementRow& s, const std::vector<SettlementAmountRow>& rows,
                           const std::vector<SettlementMoney>& accounts);

}  // namespace CCustomerBLL

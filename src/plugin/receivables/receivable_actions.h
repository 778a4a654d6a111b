// The user actions of the receivables windows (and of the customer editor's finance tab):
// collecting owed documents, taking a deposit, changing the opening amounts, deleting a
// receipt. Each is one business call that owns its transaction (RunUserAction): it checks
// the input against the shop's rules, runs the receivable operations of receive.h and
// ledger/, which queue their change files, and commits; on any refusal or failure nothing of
// it remains. Each returns success and the message to show.
//
// User-interface thread only. Never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CCustomerBLL {

// ---- Collecting owed documents ----

// A document the user ticked, as GetReceivableStatement lists it ("欠" rows).
struct OwedBillKey {
  std::string billID;   // BillID: SaleID, CSCID or CSRecordID
  std::string oweType;  // OweType: 3 sale bill, 12 service card, 10 service record
};

struct OwedBillsPayment {
  std::string custName;
  std::vector<OwedBillKey> bills;  // in the order the list shows them
  double amount = 0;               // money received now
  double fromBalance = 0;          // paid from the customer's prepaid balance
  std::string account;             // "" takes the default account
  std::string date;                // receipt date
  std::string remark;              // "" gives "<date>收款<amount>，扣余额<fromBalance>"
};

struct OwedBillsResult {
  std::string recCode;  // the receipt of the documents
  std::string msg;
  // The input a refusal is about.
  enum Field { kNone, kCustomer, kAmount, kBills, kBalance } field = kNone;
};

// Pays the ticked documents of the customer with amount + fromBalance, applied in the order
// given, each up to what it still owes (read from the statement, not from the window); what
// exceeds what they all owe becomes a deposit ("单据[<last paid>]收款超过欠款，充余额<x>！").
// Refusals (nothing written): "请选择收款的客户！", "收款金额不能为零！", "请选择收款的单据！",
// "本次使用的余额超出了客户现有余额<prepaid>元！", "收款金额不能大于欠款金额！" (one document paid
// beyond what it owes). "客户收款失败！" (or ReceiveOwedBills' own text) on failure, also when
// a ticked document no longer owes.
bool CollectOwedBills(const OwedBillsPayment& in, OwedBillsResult& out);

// ---- Deposits ----

struct DepositReceipt {
  std::string custName;
  double amount = 0;  // received, the gift included
  double gift = 0;    // the part given free
  std::string account;
  std::string date;
  std::string remark;
};

struct DepositResult {
  std::string recCode;  // the deposit's receipt
  std::string msg;
  enum Field { kNone, kCustomer, kAmount, kGift } field = kNone;
};

// Takes a deposit into the customer's prepaid balance (ReceiveDeposit). Refusals:
// "请选择收款的客户！", "收款金额不能为零！", "赠送金额不能大于收款金额！"; "失败" on failure.
bool BookDeposit(const DepositReceipt& in, DepositResult& out);

// ---- Opening amounts ----

// Sets the customer's opening amount owed and opening prepaid balance: each that differs from
// the stored one by half a cent or more is changed through ModifyOpening (booked as a system
// document), both in one transaction. An opening deposit that later receipts drew on cannot
// be changed ("期初预收款已经使用，不能修改！"); a branch machine changes nothing
// ("分机不允许修改期初数据！"); "保存失败！" on failure. changed (when given) tells whether
// anything was changed.
bool SaveCustOpening(const std::string& custName, double owed, double prepaid, std::string& msg,
                     bool* changed = nullptr);
// "清零初始欠款定金及收款记录": both opening amounts to 0, under the same rules.
bool ClearCustOpening(const std::string& custName, std::string& msg);

// ---- Deleting a receipt ----

// Deletes the receipt of collected debts, or the deposit, that line lineId belongs to and
// reverses everything it did (DeleteReceipt). Refused for a receipt taken with a bill
// ("该收款记录属于单据，请在单据中删除！") and for a deposit that other receipts drew on
// ("预收款已经使用,请删除使用记录再删除预收款！"). A deposit's deletion is logged as
// "收支单号<code> 金额<amount>" (type "删除预收款", module "客户列表", object "客户").
// "删除失败！" on failure.
bool DeleteUserReceipt(int64_t lineId, std::string& msg);

}  // namespace CCustomerBLL

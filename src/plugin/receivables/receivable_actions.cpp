/*
 * Holds the actions behind the receivables dialogs: collecting on owed documents, booking
 * deposits, saving or clearing a customer's opening amounts and deleting user receipts. Each
 * public action validates its input and then runs its database work as a lambda through
 * RunUserAction, which takes a caption, a failure text and the msg to fill; the lambdas refuse by
 * returning false or by throwing. CollectOwedBills splits cash plus balance over the ticked
 * documents, read from the customer's receivable statement, writes the receipt with
 * ReceiveOwedBills and books any amount no document owes as a separate deposit.
 */
#include "receivables/receivable_actions.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "data/user_action.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "ledger/customer_amounts.h"
#include "ledger/receipt_delete.h"
#include "receivables/receive.h"
#include "receivables/statement.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// The failure text for collecting, also used as the message when booking the surplus deposit
// fails.
constexpr const char* kReceiveFailed = "客户收款失败！";

// A document the customer still owes on: its code and what it owes.
struct OpenDoc {
  std::string billCode;
  double owe = 0;
};

// The customer's open documents by BillID and OweType. Throws when the statement cannot be
// read.
std::map<std::pair<std::string, std::string>, OpenDoc> OpenDocuments(const std::string& custCode) {
  Json::Value rows;
  // Only rows of BillType 欠 with a positive OweAmount are read, so a ticked document already
  // settled is absent from the map.
  if (!GetReceivableStatement(" And CompanyCode=? And BillType=? And OweAmount>0 ",
                              {custCode, "欠"}, true, rows))
    throw std::runtime_error("the statement of " + custCode + " was not read");
  std::map<std::pair<std::string, std::string>, OpenDoc> docs;
  for (const Json::Value& r : rows) {
    // Keyed by (BillID, OweType); a later row with the same key replaces the earlier one.
    docs[{CJsonHelper::AsText(r, "BillID"), CJsonHelper::AsText(r, "OweType")}] =
        OpenDoc{CJsonHelper::AsText(r, "BillCode"),
                RoundMoney(CUtil::ToDouble(CJsonHelper::AsText(r, "OweAmount")))};
  }
  return docs;
}

// The checks that need no database.
bool CheckPaymentInput(const OwedBillsPayment& in, double total, OwedBillsResult& out) {
  // Checked in the order customer, amount, documents; only the first failure is reported, with
  // field naming the input at fault.
  if (in.custName.empty()) {
    out.msg = "请选择收款的客户！";
    out.field = OwedBillsResult::kCustomer;
  } else if (total < kHalfCent) {
    out.msg = "收款金额不能为零！";
    out.field = OwedBillsResult::kAmount;
  } else if (in.bills.empty()) {
    out.msg = "请选择收款的单据！";
    out.field = OwedBillsResult::kBills;
  } else {
    return true;
  }
  return false;
}

// Splits total over the ticked documents in order, each up to what it owes. Returns the items
// ReceiveOwedBills takes; excess is what no document owes and lastBill the code of the last
// one paid. False with the refusal in out when the payment breaks a rule.
bool SplitPayment(const OwedBillsPayment& in, double total, Json::Value& items, double& excess,
                  std::string& lastBill, OwedBillsResult& out) {
  const std::string custCode = CustCodeByName(in.custName);
  if (custCode.empty()) {
    out.msg = "请选择收款的客户！";
    out.field = OwedBillsResult::kCustomer;
    return false;
  }
  // The money available is the current balance plus the opening prepaid amount.
  const double prepaid =
      ReadDouble("select BalanceAmount+InitBalAmount from T_Customer where CustCode=?", {custCode});
  // A positive fromBalance is refused only when it exceeds that sum by more than kHalfCent.
  if (in.fromBalance >= kHalfCent && in.fromBalance > prepaid + kHalfCent) {
    out.msg = "本次使用的余额超出了客户现有余额" + MoneyText(prepaid) + "元！";
    out.field = OwedBillsResult::kBalance;
    return false;
  }
  const auto open = OpenDocuments(custCode);
  std::vector<OpenDoc> docs;
  for (const OwedBillKey& key : in.bills) {
    auto it = open.find({key.billID, key.oweType});
    // A ticked document that is not open aborts the whole action by throwing, instead of returning
    // a refusal with a field.
    if (it == open.end()) throw std::runtime_error("document " + key.billID + " owes nothing");
    docs.push_back(it->second);
  }
  // Overpaying is refused only when a single document is ticked; with several, the surplus becomes
  // excess.
  if (docs.size() == 1 && total > docs[0].owe + kHalfCent) {
    out.msg = "收款金额不能大于欠款金额！";
    out.field = OwedBillsResult::kAmount;
    return false;
  }
  excess = total;
  items = Json::Value(Json::arrayValue);
  // Fills documents in ticked order. Total 100 over documents owing 30 and 50 gives items 30 and
  // 50 with excess 20; total 40 gives 30 and 10 with excess 0.
  for (size_t i = 0; i < docs.size(); ++i) {
    const double part = std::min(excess, docs[i].owe);
    // Once nothing is left, later ticked documents get no item, and lastBill stays the last
    // document that received money.
    if (part < kHalfCent) break;
    excess = RoundMoney(excess - part);
    Json::Value item(Json::objectValue);
    // in.bills[i] still matches docs[i], because docs was built from in.bills in the same order.
    item["BillID"] = in.bills[i].billID;
    item["BillType"] = in.bills[i].oweType;
    item["GetAmount"] = MoneyText(part);
    items.append(item);
    lastBill = docs[i].billCode;
  }
  return true;
}

// "%.02lf" of an amount inside a text.
std::string Amount(double v) { return MoneyText(RoundMoney(v)); }

}  // namespace

bool CollectOwedBills(const OwedBillsPayment& in, OwedBillsResult& out) {
  // out is reset so that no field or code from an earlier call survives.
  out = OwedBillsResult();
  const double cash = RoundMoney(in.amount);
  const double fromBalance = RoundMoney(in.fromBalance);
  const double total = RoundMoney(cash + fromBalance);
  if (!CheckPaymentInput(in, total, out)) return false;
  std::string msg;
  const bool ok = RunUserAction("CCustomerBLL::CollectOwedBills", kReceiveFailed, msg, [&] {
    Json::Value items;
    double excess = 0;
    std::string lastBill;
    if (!SplitPayment(in, total, items, excess, lastBill, out)) {
      // The refusal is copied into msg for RunUserAction; out.msg is set from msg again after the
      // action ends.
      msg = out.msg;
      return false;
    }
    // Without a remark, one is built from the date, the cash part and the balance part.
    const std::string remark =
        in.remark.empty() ? in.date + "收款" + Amount(cash) + "，扣余额" + Amount(fromBalance)
                          : in.remark;
    if (!ReceiveOwedBills(in.custName, in.account, items, fromBalance, in.date, remark, out.recCode,
                          msg))
      return false;
    // The surplus is booked inside the same action as a deposit with gift 0, whose remark names
    // the last bill paid.
    if (excess >= kHalfCent) {
      std::string depositMsg;
      if (!ReceiveDeposit(in.custName, excess, 0, in.account, in.date,
                          "单据[" + lastBill + "]收款超过欠款，充余额" + Amount(excess) + "！",
                          depositMsg)) {
        msg = kReceiveFailed;
        return false;
      }
    }
    return true;
  });
  out.msg = msg;
  // On failure, no receipt code is returned, even if ReceiveOwedBills had set one before a later
  // step failed.
  if (!ok) out.recCode.clear();
  return ok;
}

bool BookDeposit(const DepositReceipt& in, DepositResult& out) {
  out = DepositResult();
  const double amount = RoundMoney(in.amount);
  const double gift = RoundMoney(in.gift);
  if (in.custName.empty()) {
    out.msg = "请选择收款的客户！";
    out.field = DepositResult::kCustomer;
  } else if (amount < kHalfCent) {
    out.msg = "收款金额不能为零！";
    out.field = DepositResult::kAmount;
  } else if (gift > amount) {
    out.msg = "赠送金额不能大于收款金额！";
    out.field = DepositResult::kGift;
  }
  if (!out.msg.empty()) return false;
  const bool ok = RunUserAction("CCustomerBLL::BookDeposit", "失败", out.msg, [&] {
    if (!ReceiveDeposit(in.custName, amount, gift, in.account, in.date, in.remark, out.msg))
      return false;
    // The deposit just written is the customer's latest one.
    out.recCode = ReadText(
        "select RecCode from T_ReceiptsMain where CompanyName=? and BillType=? order by ID desc "
        "limit 1",
        {in.custName, kRecMainDeposit});
    return true;
  });
  if (!ok) out.recCode.clear();
  return ok;
}

namespace {

// True when later receipts drew on an opening deposit of the customer. Throws when a read
// fails.
bool OpeningDepositUsed(const std::string& custName) {
  // Opening deposits are recognised by a header RecCode starting with QCSKD, together with the
  // deposit types on both header and line.
  const Json::Value lines = ReadRows(
      "select a.ID as ID from T_Receipts a inner join T_ReceiptsMain b on a.MainBillID=b.ID "
      "where b.RecCode like 'QCSKD%' and b.BillType=? and a.BillType=? and b.CompanyName=?",
      {kRecMainDeposit, kRecLineDeposit, custName});
  for (const Json::Value& line : lines) {
    const int uses =
        CountReceiptUses(CUtil::ToInt(CJsonHelper::AsText(line, "ID")), kRecLineDeposit);
    // A negative count is taken as a failed count and aborts the action by throwing.
    if (uses < 0) throw std::runtime_error("the uses of an opening deposit were not counted");
    if (uses > 0) return true;
  }
  return false;
}

}  // namespace

bool SaveCustOpening(const std::string& custName, double owed, double prepaid, std::string& msg,
                     bool* changed) {
  bool any = false;
  const bool ok = RunUserAction("CCustomerBLL::SaveCustOpening", "保存失败！", msg, [&] {
    double oldOwed = 0, oldPrepaid = 0;
    // Both stored figures are compared after rounding, so differences that IsZeroMoney accepts are
    // not treated as changes.
    ReadRow("select InitAmount,InitBalAmount from T_Customer where CustName=? And CustType=1",
            {custName}, "no customer " + custName, {&oldOwed, &oldPrepaid});
    const bool owedChanged = !IsZeroMoney(RoundMoney(owed) - RoundMoney(oldOwed));
    const bool prepaidChanged = !IsZeroMoney(RoundMoney(prepaid) - RoundMoney(oldPrepaid));
    // The prepaid figure is refused once any receipt drew on an opening deposit. A call that
    // leaves prepaid as it was can still change the owed figure.
    if (prepaidChanged && OpeningDepositUsed(custName)) {
      msg = "期初预收款已经使用，不能修改！";
      return false;
    }
    // Owed is modified before prepaid, and the prepaid step is skipped when the owed step fails.
    if ((owedChanged && !ModifyOpening(custName, OpeningKind::kOwed, owed, msg)) ||
        (prepaidChanged && !ModifyOpening(custName, OpeningKind::kPrepaid, prepaid, msg)))
      return false;
    any = owedChanged || prepaidChanged;
    return true;
  });
  // changed is true only when the action succeeded and at least one figure differed, so saving
  // unchanged figures returns true with changed false.
  if (changed) *changed = ok && any;
  return ok;
}

bool ClearCustOpening(const std::string& custName, std::string& msg) {
  // Clearing saves 0 for both figures, so it is refused in the same way when a used opening
  // deposit would change.
  return SaveCustOpening(custName, 0, 0, msg);
}

bool DeleteUserReceipt(int64_t lineId, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteUserReceipt", "删除失败！", msg, [&] {
    std::string recCode;
    int headerType = 0;
    double amount = 0;
    // A line ID with no row makes ReadRowIf return false, and the action fails without setting msg
    // here.
    if (!ReadRowIf("select b.RecCode,b.BillType,b.RecAmount from T_Receipts a inner join "
                   "T_ReceiptsMain b on a.MainBillID=b.ID where a.ID=?",
                   {static_cast<long long>(lineId)}, {&recCode, &headerType, &amount}))
      return false;
    if (headerType != kRecMainBills && headerType != kRecMainDeposit) {
      msg = "该收款记录属于单据，请在单据中删除！";
      return false;
    }
    const bool deposit = headerType == kRecMainDeposit;
    // A deposit line still used by other receipts is refused before anything is deleted.
    if (deposit && CountReceiptUses(lineId, kRecLineDeposit) != 0) {
      msg = "预收款已经使用,请删除使用记录再删除预收款！";
      return false;
    }
    if (!DeleteReceipt(lineId)) return false;
    // Only deposit deletions are logged, with the receipt code and the header amount.
    if (deposit)
      CVekDataCommon::AddLog(Db(), "客户列表", "客户", "删除预收款",
                             "收支单号" + recCode + " 金额" + MoneyText(amount), "", 0);
    return true;
  });
}

}  // namespace CCustomerBLL

/*
 * Runs the ordered checks that stand before saving a sale bill. PrepareSaleSave copies the draft
 * into the prepared one and passes it through these steps in turn: the lock and fee check, the
 * customer and money check, the receipts check against totals computed from the prepared lines,
 * the line check, a zero-amount question and, for a saved bill, the amounts-right test. The first
 * step that does not return kPass ends the run, so a later question is only reached once every
 * earlier one has an answer in SaveAnswers. Some steps change the prepared draft, and the later
 * steps read that changed state. Any exception ends in a logged, generic refusal.
 */
#include "sales/sale_editor_actions.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "customer/communication.h"
#include "data/bill_extend.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/stock_ledger.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "sales/order_delivery.h"
#include "sales/sale_editor_internal.h"
#include "sales/wipe_zero.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr const char* kNoRightText = "您没有权限，请联系管理员！";
constexpr int kFarDays = 30;  // a bill date further from today is asked about

// Formats two doubles into a fixed 256-byte buffer; snprintf truncates a longer result rather than
// overrunning the buffer.
std::string Fmt2(const char* pattern, double a, double b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, a, b);
  return buf;
}

// Line -1 means the refusal names no line. An empty text, as given after a "no" answer, stops the
// save without a message.
SaveCheck Refuse(const std::string& text, int line = -1) {
  return {SaveCheck::kRefuse, SaveQuestion::kNone, text, line};
}
// A question never carries a line.
SaveCheck Ask(SaveQuestion q, const std::string& text) {
  return {SaveCheck::kAsk, q, text, -1};
}

// Reads the recorded answer for a question: -1 not asked, 0 no, 1 yes. kNone, which no check asks,
// reads as yes, so it can never stop a save.
int Answer(const SaveAnswers& a, SaveQuestion q) {
  switch (q) {
    case SaveQuestion::kNewBillForCustomer:
      return a.newBill;
    case SaveQuestion::kZeroRate:
      return a.zeroRate;
    case SaveQuestion::kOverReceived:
      return a.overReceived;
    case SaveQuestion::kFarDate:
      return a.farDate;
    case SaveQuestion::kZeroAmountLine:
      return a.zeroAmount;
    case SaveQuestion::kNone:
      break;
  }
  return 1;
}

// Days between two "yyyy-MM-dd..." texts (0 when either is no date).
int DaysApart(const std::string& a, const std::string& b) {
  // Only the first ten characters are parsed, so any time part is ignored; a shorter text is
  // passed whole.
  const auto da = CUtil::CString2COleDateTime(a.substr(0, 10));
  const auto db = CUtil::CString2COleDateTime(b.substr(0, 10));
  if (!da || !db) return 0;
  // The absolute difference is divided by 86400 and truncated, so it makes no difference which
  // text comes first.
  return static_cast<int>(std::abs((*da - *db).count()) / 86400);
}

// Quantities per product item that the saved bill took from stock (for the stock check of
// a re-save: they come back first).
std::map<std::string, double> HeldStock(int64_t saleId) {
  std::map<std::string, double> held;
  // A bill not saved yet (id 0 or less) held nothing, so no query is run.
  if (saleId <= 0) return held;
  // Each row holds SaleCount times Copies less DeductCount. Rows of the same code and item are
  // summed under one "code|item" key, the same key CheckLines builds.
  CDbQuery q = Db().ExecQuery(
      "select SaleCode,SaleItemID,SaleCount*Copies-DeductCount from T_SaleList where SaleID=?",
      {saleId});
  for (; !q.eof(); q.nextRow())
    held[q.getStringField(0) + "|" + q.getStringField(1)] += q.getFloatField(2);
  return held;
}

// Step 1 and 2: lock and fee fields.
SaveCheck CheckLockAndFees(const SaleDraft& d, const RightTest& hasRight) {
  // A read-only draft is refused before anything else, so none of the later questions is asked for
  // it.
  if (d.ReadOnly()) return Refuse("单据已锁定不能修改!");
  // When extend is not an object, the loop runs over a null value and does nothing. Only fee
  // entries with IsFee "1", the decimal data type and a nonzero value need the fee right and an
  // account name.
  for (const Json::Value& f : d.extend.isObject() ? d.extend["Fee"] : Json::Value()) {
    if (!f.isObject() || CJsonHelper::AsText(f, "IsFee") != "1" ||
        CJsonHelper::AsText(f, "DataType") != "小数" ||
        IsZeroMoney(CUtil::ToDouble(CJsonHelper::AsText(f, "Value"))))
      continue;
    if (!hasRight(kRightFee)) return Refuse(kNoRightText);
    if (CUtil::Trim(CJsonHelper::AsText(f, "AccoutName")).empty()) return Refuse("请选择费用账户！");
  }
  return {};
}

// Steps 3 to 7.
SaveCheck CheckCustomerAndMoney(const SaleDraft& d, const SaveAnswers& a, const RightTest& hasRight,
                                SaleDraft& p) {
  // A blank customer becomes the default customer, and the trimmed name is stored, so every later
  // comparison uses trimmed text.
  p.custName = CUtil::Trim(p.custName).empty() ? kDefaultCustName : CUtil::Trim(p.custName);
  // The comparison uses the prepared, defaulted name, so clearing the customer of a saved bill
  // also counts as a change.
  if (p.saved && CUtil::Trim(d.origin.custName) != p.custName) {
    const int yes = Answer(a, SaveQuestion::kNewBillForCustomer);
    if (yes < 0)
      return Ask(SaveQuestion::kNewBillForCustomer,
                 "该单据原客户为[" + d.origin.custName +
                     "],和当前客户名称不同，您是否要新增单据？\r\n\r\n[新增]请点“是”，[确认修改]"
                     "请点“否”");
    // Yes turns the prepared draft into an unsaved bill by clearing its id, code, file key and
    // origin. Every later allowance gated on p.saved then stops applying: the balance added back,
    // the debt taken out and the amounts-right test. No keeps the bill.
    if (yes == 1) {
      p.saleId = 0;
      p.billCode.clear();
      p.fileKey.clear();
      p.saved = false;
      p.origin = SaleDraftOrigin();
    }
  }
  // The salesman right is only tested for a saved bill whose salesman differs from the one saved.
  if (p.saved && p.empName != d.origin.empName && !hasRight(kRightSalesman))
    return Refuse("您没有权限修改销售员，请联系管理员！");
  // A rate within 1e-9 of zero counts as zero. A "no" answer refuses with empty text.
  if (std::fabs(p.discountRate) < 1e-9) {
    const int yes = Answer(a, SaveQuestion::kZeroRate);
    if (yes < 0) return Ask(SaveQuestion::kZeroRate, "单据折扣率为零,是否要继续保存？");
    if (yes == 0) return Refuse("");
  }
  // A consignment settlement takes no balance, so whatever was entered becomes 0 before the
  // balance checks.
  if (p.IsConsignSettle()) p.balAmount = 0;
  if (p.balAmount < -kHalfCent) return Refuse("扣余额不能为负数！");
  // When a saved bill is saved again for the same customer, the balance it already took is added
  // back. For example, a prepaid 98 with 2 taken before allows up to 100.
  if (p.balAmount > kHalfCent) {
    double available = CustomerPrepaid(p.custName);
    if (p.saved && d.origin.custName == p.custName) available += d.origin.balAmount;
    if (p.balAmount > available + kHalfCent) return Refuse("扣余额不能大于客户总余额！");
  }
  // The default warehouse is stored as empty text.
  if (p.warehouse == kDefaultWarehouse) p.warehouse.clear();
  if (p.copies <= 0) return Refuse("付数必须大于0！");
  return {};
}

// Step 8.
SaveCheck CheckReceipts(const SaleDraft& d, const SaveAnswers& a, const SaleTotals& t,
                        const SaleDraft& p) {
  // The received total counts cash plus balance used, rounded; for example, 15 received and 2 of
  // balance give 17.
  const double got = RoundMoney(p.received + p.balAmount);
  // Bills of kSaleBillNoMoney skip the debt and over-receipt checks; the payment split below is
  // still checked.
  if (p.billType != kSaleBillNoMoney) {
    if (t.owe > kHalfCent && p.custName == kDefaultCustName)
      return Refuse("单据有欠款,请输入客户名称！");
    // The question is only asked when the received total is positive and lies more than half a
    // cent above the due amount.
    if (got > kHalfCent && got > t.due + kHalfCent) {
      const int yes = Answer(a, SaveQuestion::kOverReceived);
      if (yes < 0)
        return Ask(SaveQuestion::kOverReceived,
                   Fmt2("收款总金额[%.02lf]大于单据金额[%.02lf]，是否继续？", got, t.due));
      if (yes == 0) return Refuse("");
    }
    // A limit of 0 or less means no limit. For a re-save to the same customer, the debt the saved
    // bill left is taken out of the current debt before the new debt is added.
    if (const double limit = CustomerDebtLimit(p.custName); limit > 0 && t.owe > kHalfCent) {
      double owed = CustomerOwed(p.custName);
      if (p.saved && d.origin.custName == p.custName) owed -= d.origin.oweAmount;
      if (owed + t.owe > limit + kHalfCent) return Refuse("客户可用欠款额度不足！");
    }
  }
  // With a split, the accounts must add up to the received money alone, not counting the balance.
  // Both sides are rounded before comparing, so 10 and 5 against 15 received pass.
  if (!p.payments.empty()) {
    double sum = 0;
    for (const SaleBillPayment& pay : p.payments) sum += pay.amount;
    if (!IsZeroMoney(RoundMoney(sum) - RoundMoney(p.received)))
      return Refuse("多账户收款金额和实收金额不一致，请修改！");
  }
  return {};
}

// Step 9 without the last question: lines, returns, the date, stock and lowest prices.
SaveCheck CheckLines(const SaveAnswers& a, const RightTest& hasRight, SaleDraft& p) {
  // Unless the client setting allows zero quantities, lines with a displayed quantity within 1e-9
  // of zero are dropped first. A bill made only of such lines is therefore refused as having no
  // lines.
  if (CUtil::GetVekClientINIVal("BILLSETTING", "ZEROSALECOUNT", "0") != "1") {
    std::vector<SaleDraftLine> kept;
    for (SaleDraftLine& l : p.lines)
      if (std::fabs(l.line.saleShowCount) > 1e-9) kept.push_back(std::move(l));
    p.lines = std::move(kept);
  }
  // Any line with a negative displayed quantity needs the return right. The refusal carries the
  // first such line's 0-based index.
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].line.saleShowCount < 0 && !hasRight(kRightReturn))
      return Refuse("您没有退货权限，请联系管理员！", static_cast<int>(i));
  if (p.lines.empty()) return Refuse("请先点“添加行”来增加一行货品销售明细！");
  // An unparsable date gives 0 days apart, so it is never asked about.
  if (DaysApart(p.billDate, CUtil::GetCurDateTimeString(0)) > kFarDays) {
    const int yes = Answer(a, SaveQuestion::kFarDate);
    if (yes < 0)
      return Ask(SaveQuestion::kFarDate,
                 "该单据日期为[" + p.billDate.substr(0, 10) + "],和当前日期相差比较大，是正确的吗？");
    if (yes == 0) return Refuse("");
  }
  // The stock check only runs when the runtime value _NegativeStock is not "1".
  if (CUtil::GetMemoryValue("_NegativeStock") != "1") {
    const std::map<std::string, double> held = HeldStock(p.saleId);
    std::map<std::string, double> room;
    for (size_t i = 0; i < p.lines.size(); ++i) {
      const SaleDraftLine& l = p.lines[i];
      // Lines that keep no stock, and lines with a source line id, are left out of the stock
      // check.
      if (l.keepsNoStock || l.sourceLineId > 0) continue;
      const std::string key = l.line.saleCode + "|" + l.line.saleItemId;
      // Room starts once per code and item as current stock plus what the saved bill held, so a
      // re-save does not count its own quantities twice. Each line then takes its quantity times
      // copies less its deducted count, and lines of the same item share one room. For example, a
      // stock of 100 and a line of 101 leave -1; the text names row 1 and the index is 0.
      if (!room.count(key)) {
        auto h = held.find(key);
        room[key] = CVekDataCommon::GetCurStock(Db(), l.line.saleCode, l.line.saleItemId) +
                    (h == held.end() ? 0 : h->second);
      }
      room[key] -= l.line.saleCount * p.copies - l.line.deductCount;
      if (room[key] < -1e-7)
        return Refuse("第【" + std::to_string(i + 1) + "】行货品[" + l.line.saleContent +
                          "]当前库存不足！",
                      static_cast<int>(i));
    }
  }
  // Lines delivered from sale orders deliver no more than their order lines lack.
  int overLine = -1;
  // The index CheckOrderDelivery sets in overLine is returned with its text.
  if (const std::string over = CheckOrderDelivery(p, overLine); !over.empty())
    return Refuse(over, overLine);
  // With the LowPrice setting on, each line with a positive count and a positive lowest price is
  // checked. Its discounted price divided by its coefficient must not fall below that lowest
  // price: 1.80 against 1.90 is refused. Return lines are skipped.
  if (CVekDataCommon::GetSysSetting(Db(), "LowPrice", "0") == "1") {
    for (size_t i = 0; i < p.lines.size(); ++i) {
      const SaleBillLine& b = p.lines[i].line;
      if (b.saleCount <= 0 || p.lines[i].lowSalePrice <= 0) continue;
      if (b.saleDiscountPrice / b.coefficient < p.lines[i].lowSalePrice - 1e-7)
        return Refuse("第【" + std::to_string(i + 1) + "】行货品价格低于最低售价！",
                      static_cast<int>(i));
    }
  }
  return {};
}

}  // namespace

// Stores yes as 1 and no as 0 in the field for that question; kNone changes nothing.
void SaveAnswers::Record(SaveQuestion q, bool yes) {
  const int v = yes ? 1 : 0;
  switch (q) {
    case SaveQuestion::kNewBillForCustomer:
      newBill = v;
      break;
    case SaveQuestion::kZeroRate:
      zeroRate = v;
      break;
    case SaveQuestion::kOverReceived:
      overReceived = v;
      break;
    case SaveQuestion::kFarDate:
      farDate = v;
      break;
    case SaveQuestion::kZeroAmountLine:
      zeroAmount = v;
      break;
    case SaveQuestion::kNone:
      break;
  }
}

SaveCheck PrepareSaleSave(const SaleDraft& d, const SaveAnswers& a, const RightTest& hasRight,
                          SaleDraft& p) {
  // The checks read d for what was saved (origin) and change p. On a refusal or question, p holds
  // whatever the steps had changed up to that point.
  p = d;
  try {
    if (SaveCheck c = CheckLockAndFees(d, hasRight); c.kind != SaveCheck::kPass) return c;
    if (SaveCheck c = CheckCustomerAndMoney(d, a, hasRight, p); c.kind != SaveCheck::kPass)
      return c;
    // Totals are computed from the prepared draft after the customer step, with the line sum
    // passed through WipeToZero. Receipts are therefore judged against the due and owed amounts of
    // what will be saved.
    const SaleTotals t = ComputeTotals(p, WipeToZero(SumLineAmounts(p)));
    if (SaveCheck c = CheckReceipts(d, a, t, p); c.kind != SaveCheck::kPass) return c;
    if (SaveCheck c = CheckLines(a, hasRight, p); c.kind != SaveCheck::kPass) return c;
    // Only the first line of amount zero matters. Yes refuses with that line's index so the window
    // can go back to it, and no ends the search.
    for (size_t i = 0; i < p.lines.size(); ++i) {
      if (!IsZeroMoney(p.lines[i].line.saleAmount)) continue;
      const int yes = Answer(a, SaveQuestion::kZeroAmountLine);
      if (yes < 0) return Ask(SaveQuestion::kZeroAmountLine, "有0金额的行，是否去修改价格？");
      if (yes == 1) return Refuse("", static_cast<int>(i));
      break;
    }
    // Totals are computed again after CheckLines may have dropped lines. A change in bill amount,
    // discount amount or received-plus-balance then needs the amounts right; for example, 10
    // bottles raised to 20 move the bill amount from 18 to 36.
    if (p.saved) {
      const SaleTotals now = ComputeTotals(p, WipeToZero(SumLineAmounts(p)));
      const bool changed = !IsZeroMoney(now.billAmount - d.origin.billAmount) ||
                           !IsZeroMoney(now.discountAmount - d.origin.discountAmount) ||
                           !IsZeroMoney(p.received + p.balAmount - d.origin.getAmount);
      if (changed && !hasRight(kRightAmounts))
        return Refuse("您没有修改单据金额的权限，请联系管理员！");
    }
    // The extension document is only completed after every check has passed.
    CompleteExtendDoc(p);
    return {};
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::PrepareSaleSave", e);
    return Refuse("单据保存失败，请联系客服。");
  }
}

}  // namespace CCustomerBLL

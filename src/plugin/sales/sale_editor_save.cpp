// Opening, new lines and the save of the sale bill editor (sale_editor_actions.h).
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <utility>

#include "customer/communication.h"
#include "data/bill_extend.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/stock_ledger.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "member/card_ledger.h"
#include "member/card_password.h"
#include "sales/sale_editor_actions.h"
#include "sales/sale_editor_internal.h"
#include "sales/wipe_zero.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// kExtendKind and kSerialSold hold the same text but serve two uses. kExtendKind names the
// template NewSaleDraft reads. kSerialSold is the BillType of sold serial rows.
constexpr const char* kExtendKind = "销售单";
constexpr const char* kSerialSold = "销售单";
// RecordSerials uses this BillType for lines with a negative quantity.
constexpr const char* kSerialReturned = "销售退货";

// The pattern must take at most three doubles. Callers whose pattern has two placeholders pass 0
// as the third. The output is cut to 255 characters.
std::string Fmt(const char* pattern, double a, double b, double c) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, a, b, c);
  return buf;
}

// Sets the value of the extension field fieldKey in any group, adding it to group when absent.
void SetField(Json::Value& doc, const char* group, const std::string& key, const char* caption,
              const char* type, const std::string& value) {
  // All four groups are searched first, so a key already in, say, Date is updated in place. The
  // entry is appended to group only when no group has the key.
  for (const char* g : {"Text", "Date", "Fee", "User"}) {
    for (Json::Value& e : doc[g]) {
      if (e.isObject() && CJsonHelper::AsText(e, "FieldKey") == key) {
        e["Value"] = value;
        return;
      }
    }
  }
  // New entries get fixed attributes: two decimals, not a fee, not shown.
  Json::Value e(Json::objectValue);
  e["FieldKey"] = key;
  e["DataType"] = type;
  e["Caption"] = caption;
  e["DecimalDot"] = "2";
  e["IsFee"] = "0";
  e["Value"] = value;
  e["AccoutName"] = "";
  e["IsShow"] = "0";
  doc[group].append(e);
}

// Returns "" for a non-object document or an absent key. Otherwise it returns the first match,
// looking in Text, Date, Fee and User order.
std::string ExtendValue(const Json::Value& doc, const std::string& key) {
  if (!doc.isObject()) return "";
  for (const char* g : {"Text", "Date", "Fee", "User"})
    for (const Json::Value& e : doc[g])
      if (e.isObject() && CJsonHelper::AsText(e, "FieldKey") == key)
        return CJsonHelper::AsText(e, "Value");
  return "";
}

// The settlement lines point at the consigned line they settle (SaleVal0 bill, SaleVal7 line).
Json::Value SettleRef(const SaleDraftLine& l) {
  Json::Value e = l.extend.isObject() ? l.extend : Json::Value(Json::objectValue);
  e["SaleVal0"] = l.sourceBillCode;
  e["SaleVal7"] = std::to_string(l.sourceLineId);
  return e;
}

// Marks the consigned lines the settlement bill settles (SaleVal1..6: settlement bill, date,
// quantity, price, amount, customer).
void SettleSources(const SaleDraft& p, const std::string& billCode) {
  // Lines are grouped by source bill, so SettleConsignment runs once per consigned bill with all
  // of that bill's lines.
  std::map<std::string, std::vector<ConsignSettleLine>> bySource;
  for (const SaleDraftLine& l : p.lines) {
    // A line without a source id is an ordinary line and is not settled.
    if (l.sourceLineId <= 0) continue;
    // The consigned line must have an extension row before it is settled, so an empty one is
    // created when absent. Failure throws to SaveSaleDraft's catch before its commit.
    if (ReadInt("select count(1) from T_BillListExtend where BillID=? and BillItemID=?",
                {l.sourceBillCode, l.sourceLineId}) == 0 &&
        !CVekDataCommon::SaveBillListEx(l.sourceBillCode, l.sourceLineId,
                                        Json::Value(Json::objectValue)))
      throw std::runtime_error("consigned line extension");
    // saleVals[0..5] fill SaleVal1..6. The date keeps its first 10 characters. Quantity and price
    // go through GetFormatString(…,8,1), and the amount through MoneyText.
    ConsignSettleLine s;
    s.lineId = l.sourceLineId;
    s.saleVals[0] = billCode;
    s.saleVals[1] = p.billDate.substr(0, 10);
    s.saleVals[2] = CUtil::GetFormatString(l.line.saleShowCount, 8, 1);
    s.saleVals[3] = CUtil::GetFormatString(l.line.saleDiscountPrice, 8, 1);
    s.saleVals[4] = MoneyText(l.line.saleAmount);
    s.saleVals[5] = p.custName;
    bySource[l.sourceBillCode].push_back(s);
  }
  for (const auto& [source, lines] : bySource) {
    std::string msg;
    // A failure throws its message, which leaves the whole save uncommitted.
    if (!SettleConsignment(source, lines, msg)) throw std::runtime_error(msg);
  }
}

// Writes one T_ProdIMEI row per serial of each line, each with count 1, stamped with the bill's
// customer code and file key. UndoBillSideRows deletes both kinds by bill code, so a resave writes
// them again rather than adding to them.
void RecordSerials(const SaleDraft& p, const std::string& billCode, const std::string& fileKey) {
  const std::string custCode = CustCodeOf(p.custName);
  const std::string now = CUtil::GetCurDateTimeString(1);
  for (const SaleDraftLine& l : p.lines)
    for (const std::string& sno : SerialsOf(l.line.prodSno))
      Db().ExecDML(
          "Insert into T_ProdIMEI(ProdID,ProdItemID,BillType,BillCode,BillDate,CustID,FileKey,"
          "IMEINO,IMEICount,CreateDate,UpdateDate) values(?,?,?,?,?,?,?,?,1,?,?)",
          {l.line.saleCode, l.line.saleItemId,
           l.line.saleShowCount < 0 ? kSerialReturned : kSerialSold, billCode,
           p.billDate.substr(0, 10), custCode, fileKey, sno, now, now});
}

// The received figure is the cash received plus the balance deduction. An edited bill logs its
// original amounts next to the new ones, and a new bill logs only its amounts. The operation text
// is chosen by p.saved.
void LogSave(const SaleDraft& p, const std::string& billCode, const SaleTotals& t) {
  const double got = RoundMoney(p.received + p.balAmount);
  std::string text;
  if (p.saved) {
    text = "单号" + billCode +
           Fmt(" 原金额:%.02lf 折后:%.02lf 收:%.02lf", p.origin.billAmount,
               p.origin.discountAmount, p.origin.getAmount) +
           "，现金额" + MoneyText(t.billAmount) + Fmt(" 折后:%.02lf 收:%.02lf", t.discountAmount, got, 0);
  } else {
    text = "单号" + billCode + " 金额" + MoneyText(t.billAmount) +
           Fmt(" 折后:%.02lf 收:%.02lf", t.discountAmount, got, 0);
  }
  CVekDataCommon::AddLog(Db(), "记销售", "客户", p.saved ? "修改" : "新增", text, "", 0);
}

// The renewal reminder of the extension text Text12, in the customer's communication log.
bool RecordRenewal(const SaleDraft& p, const std::string& billCode, std::string& msg) {
  // An empty Text12 returns true. SaveSaleDraft calls this after the bill has committed, in a
  // separate transaction. A failure here leaves the bill saved and turns into a warning.
  const std::string text = CUtil::Trim(ExtendValue(p.extend, "Text12"));
  if (text.empty()) return true;
  try {
    DbTransaction tx(Db());
    // This bill's earlier renewal entries are removed first, so each save leaves a single
    // reminder.
    if (!DeleteBillCommunicates(billCode, "续费")) throw std::runtime_error("earlier reminder");
    // If the text parses as a date, it becomes the next date and the content is plain. Otherwise
    // the text is appended to the content and the next date is today.
    const auto date = CUtil::CString2COleDateTime(text);
    std::vector<std::string> f(kCommFieldCount);
    f[kCommContent] = date ? "续费提醒" : "续费提醒：" + text;
    f[kCommCustName] = p.custName;
    f[kCommNextDate] = date ? CUtil::COleDateTime2CString(*date, 0) : CUtil::GetCurDateTimeString(0);
    f[kCommAfter] = "续费提醒";
    f[kCommType] = "续费";
    f[kCommBillCode] = billCode;
    // On failure it returns without committing, keeping SaveCommunicateFromBill's message.
    if (!SaveCommunicateFromBill(f, msg)) return false;
    tx.Commit();
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SaveSaleDraft", e);
    // A message already set by SaveCommunicateFromBill is kept over the exception text.
    if (msg.empty()) msg = e.what();
  }
  return false;
}

}  // namespace

// ---- Helpers shared with the other sale calls ----

std::string CustCodeOf(const std::string& custName) {
  // Only CustType 1 rows match. With repeated names, limit 1 returns a single row.
  return ReadText("select CustCode from T_Customer where CustName=? And CustType=1 limit 1",
                  {custName});
}

// ifnull makes a null column count as 0 before the sum is rounded.
double CustomerPrepaid(const std::string& custName) {
  return RoundMoney(ReadDouble(
      "select ifnull(BalanceAmount,0)+ifnull(InitBalAmount,0) from T_Customer where CustName=? "
      "and CustType=1 limit 1",
      {custName}));
}

double CustomerOwed(const std::string& custName) {
  return RoundMoney(ReadDouble(
      "select ifnull(CurAmount,0)+ifnull(InitAmount,0) from T_Customer where CustName=? and "
      "CustType=1 limit 1",
      {custName}));
}

double CustomerDebtLimit(const std::string& custName) {
  const std::string code = CustCodeOf(custName);
  if (code.empty()) return 0;
  return CUtil::ToDouble(ReadText(
      "select DataVal from T_CustData where CustID=? and DataName='欠款额度' order by ID desc "
      "limit 1",
      {code}));
}

// The object and its four arrays are created before SetField appends to them. Totals use the same
// wiped line sum as BuildSaveInput and SaveSaleDraft, so these figures match the saved header.
void CompleteExtendDoc(SaleDraft& p) {
  if (!p.extend.isObject()) p.extend = Json::Value(Json::objectValue);
  for (const char* g : {"Text", "Date", "Fee", "User"})
    if (!p.extend[g].isArray()) p.extend[g] = Json::Value(Json::arrayValue);
  const SaleTotals t = ComputeTotals(p, WipeToZero(SumLineAmounts(p)));
  SetField(p.extend, "Text", "Text5", "仓库", "文本", p.warehouse);
  const struct {
    const char* key;
    const char* caption;
    double value;
  } figures[] = {{"Num8", "数量", t.quantity},          {"Num9", "单据金额", t.billAmount},
                 {"Num10", "折后金额", t.discountAmount}, {"Num11", "收款", p.received},
                 {"Num12", "扣余额", p.balAmount},       {"Num13", "欠款", t.owe},
                 {"Num14", "付数", double(p.copies)},    {"Num15", "件数", double(t.pieces)},
                 {"Num16", "折扣率", p.discountRate}};
  // Every figure is stored as formatted text in the Text group, including the integer copies and
  // pieces.
  for (const auto& f : figures)
    SetField(p.extend, "Text", f.key, f.caption, "小数", CUtil::GetFormatString(f.value, 8, 1));
}

// discountRate is a percentage on the draft and a fraction in the header, so 90 becomes 0.9.
// getAmount adds the balance deduction, so received 50 plus balAmount 30 gives 80.
SaleBillSaveInput BuildSaveInput(const SaleDraft& p) {
  const SaleTotals t = ComputeTotals(p, WipeToZero(SumLineAmounts(p)));
  SaleBillSaveInput in;
  in.saleId = p.saleId;
  SaleBillHeader& h = in.header;
  h.billCode = p.billCode;
  h.billType = p.billType;
  h.billDate = p.billDate.substr(0, 10);
  h.companyName = p.custName;
  h.billAmount = t.billAmount;
  h.discountAmount = t.discountAmount;
  h.discountRate = p.discountRate / 100;
  h.getAmount = RoundMoney(p.received + p.balAmount);
  h.balAmount = RoundMoney(p.balAmount);
  h.remark = p.remark;
  h.sendAddr = p.sendAddr;
  h.copies = p.copies;
  h.empId = p.empId;
  h.empName = p.empName;
  h.paymentType = p.paymentType;
  h.logisticsName = p.logisticsName;
  h.fileKey = p.fileKey;
  for (const SaleDraftLine& l : p.lines) {
    SaleBillLine b = l.line;
    b.saleDate = h.billDate;
    b.copies = p.copies;
    // CheckSaleLine adds back SaleCount*Copies-DeductCount for a saved bill, so a settled line
    // adds nothing there. For example, 3 units times 2 copies gives a deduct count of 6 and nets
    // to 0.
    if (l.sourceLineId > 0) b.deductCount = b.saleCount * p.copies;  // left with the consignment
    in.lines.push_back(b);
    // lineExtends stays index-aligned with lines.
    in.lineExtends.push_back(l.sourceLineId > 0 ? SettleRef(l) : l.extend);
  }
  in.billExtend = p.extend;
  // Explicit payments take precedence. Otherwise one payment of the received amount goes to the
  // trimmed account. A blank account or a zero received amount gives no payment.
  if (!p.payments.empty())
    in.payments = p.payments;
  else if (!CUtil::Trim(p.account).empty() && !IsZeroMoney(p.received))
    in.payments.push_back({CUtil::Trim(p.account), RoundMoney(p.received)});
  return in;
}

// An empty code does nothing. Only a bill saved as a consignment settlement looks up the consigned
// lines whose SaleVal1 holds its code. Those are collected first and then reset one by one.
void UndoBillSideRows(const std::string& billCode) {
  if (billCode.empty()) return;
  std::vector<std::pair<std::string, int64_t>> settled;
  if (ReadInt("select count(1) from T_Sale where BillCode=? and BillType=?",
              {billCode, kSaleBillConsignSettle}) > 0) {
    CDbQuery q = Db().ExecQuery(
        "select BillID,BillItemID from T_BillListExtend where SaleVal1=?", {billCode});
    for (; !q.eof(); q.nextRow()) settled.emplace_back(q.getStringField(0), q.getInt64Field("BillItemID"));
  }
  for (const auto& [bill, line] : settled) {
    // Strips the settled marker from the consigned line's remark and clears SaleVal1..6, so that
    // line can be settled again.
    Db().ExecDML("Update T_SaleList Set Remark=replace(Remark,?,'') where SaleBillCode=? AND ID=?",
                 {std::string(kSaleConsignSettled), bill, line});
    Db().ExecDML(
        "Update T_BillListExtend Set SaleVal1='',SaleVal2='',SaleVal3='',SaleVal4='',SaleVal5='',"
        "SaleVal6='' where BillID=? AND BillItemID=?",
        {bill, line});
  }
  // Deletes serial rows of both kinds, sold and returned.
  Db().ExecDML("Delete from T_ProdIMEI where BillCode=? and BillType in (?,?)",
               {billCode, kSerialSold, kSerialReturned});
}

// Picks the newest BillType 1 row by ID, not by date.
std::string LatestSettlementDate() {
  return ReadText("SELECT BalDate FROM T_MonthBalance WHERE BillType=1 order by ID desc  Limit 1; ",
                  {});
}

// ---- Opening ----

SaleDraft NewSaleDraft(bool consignSettle) {
  // The draft starts with the current date, the default customer, and the extension template for
  // kExtendKind with an empty code, or an empty object when that read fails.
  SaleDraft d;
  d.billDate = CUtil::GetCurDateTimeString(0);
  d.custName = kDefaultCustName;
  d.billType = consignSettle ? kSaleBillConsignSettle : kSaleBillOrdinary;
  Json::Value doc;
  if (!CVekDataCommon::GetBillExtendDoc(kExtendKind, "", doc)) doc = Json::Value(Json::objectValue);
  d.extend = doc;
  return d;
}

// next picks the smallest greater BillCode and otherwise the largest smaller one. Codes compare as
// text, so "A10" sorts before "A9". Rows with IsSystem set are skipped, and an error is logged and
// gives 0.
int64_t NeighbourSaleBill(const std::string& billCode, bool next) {
  try {
    return ReadInt(next ? "SELECT SaleID FROM T_Sale WHERE IsSystem=0 AND BillCode>? ORDER BY "
                          "BillCode ASC LIMIT 1;"
                        : "SELECT SaleID FROM T_Sale WHERE IsSystem=0 AND BillCode<? ORDER BY "
                          "BillCode DESC LIMIT 1;",
                   {billCode});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::NeighbourSaleBill", e);
    return 0;
  }
}

// A blank setting, or one that reads as 0, gives a quantity of 1. "2.5" gives 2.5.
double DefaultLineCount() {
  const std::string v = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "DEFAULTCOUNT", ""));
  const double n = CUtil::ToDouble(v);
  return v.empty() || n == 0 ? 1.0 : n;
}

// With no unit chosen, the product's base unit with coefficient 1 is used. A price failure returns
// false with msg and leaves l as it was, because l is reset only after the price succeeds.
bool MakeSaleLine(const NewLineRequest& r, const MemberDiscountRules& rules, SaleDraftLine& l,
                  std::string& msg) {
  const ProdUnit unit = r.unit.unitId.empty() ? ProdUnit{r.prod.unitId, r.prod.unitName, 1, 0, 0}
                                              : r.unit;
  LinePrice price;
  if (!GetLinePrice({r.custName, r.prod, unit.unitId, unit.coefficient, r.cardNo}, rules, price,
                    msg))
    return false;
  l = SaleDraftLine();
  SaleBillLine& b = l.line;
  b.saleCode = r.prod.prodId;
  b.saleItemId = r.prod.prodItemId;
  b.saleSearchCode = r.prod.searchCode;
  b.saleContent = r.prod.prodName;
  b.saleProperty = r.prod.skuVal;
  b.saleUnitCode = r.prod.unitId;
  b.saleShowUnitCode = unit.unitId;
  // A non-positive coefficient is stored as 1.
  b.coefficient = unit.coefficient > 0 ? unit.coefficient : 1;
  b.saleShowCount = r.quantity;
  b.saleShowPrice = price.price;
  // The price's discount rate is a percentage and the line stores a fraction.
  b.saleDiscountRate = price.discountRate / 100;
  b.prodSnoFlag = r.prod.typeFlag;
  b.saleDate = r.billDate.substr(0, 10);
  // The item code is preferred over the product code when the hit is an item.
  l.prodCode = r.prod.itemCode.empty() ? r.prod.prodCode : r.prod.itemCode;
  l.unitName = r.prod.unitName;
  l.showUnitName = unit.unitName;
  l.inPrice = r.prod.inPrice;
  l.lowSalePrice = r.prod.lowSalePrice;
  l.keepsNoStock = r.prod.KeepsNoStock();
  l.isCard = r.prod.IsCard();
  l.isImei = r.prod.isImei;
  // The cost lookup uses the absolute base quantity, so -2 boxes of 24 asks about 48 units. Lines
  // that keep no stock skip it, and a false return keeps the default cost.
  try {
    double cost = 0, pcCost = 0;
    if (!l.keepsNoStock &&
        CVekDataCommon::GetOutCostPrice(Db(), b.saleCode, b.saleItemId,
                                        std::fabs(r.quantity * b.coefficient), cost, pcCost))
      l.costPrice = cost;
  } catch (const std::exception&) {
    l.costPrice = r.prod.costPrice;  // the preview is for reading only
  }
  // RecalcLine derives the rest of the line from the fields set above.
  RecalcLine(l);
  return true;
}

// Returns "" when the line passes, otherwise the first failing message. index is the line's own
// position, excluded from the duplicate and stock sums. A line not in the draft can pass -1.
std::string CheckSaleLine(const SaleDraft& d, const SaleDraftLine& l, int index) {
  try {
    if (l.line.saleCode.empty()) return "请输入货品名称!";
    // A card number is trimmed and must be non-empty and unique among the other card lines. It
    // must also exist as a card or a serial and be unused by other bills. When the card has a
    // password, it must match cardCode.
    if (l.isCard) {
      const std::string no = CUtil::Trim(l.cardNo);
      bool twice = false;
      for (size_t i = 0; i < d.lines.size(); ++i)
        if (static_cast<int>(i) != index && d.lines[i].isCard && CUtil::Trim(d.lines[i].cardNo) == no)
          twice = true;
      if (no.empty() || twice) return "卡号必填，且只能唯一！";
      if (ReadInt("select count(1) from T_VipCard where CardNo=?", {no}) == 0 &&
          ReadInt("select count(1) from T_ProdIMEI where IMEINO=?", {no}) == 0)
        return "卡号不存在，请导入卡号！";
      if (CVekDataCommon::VipCardIsUsed(no, d.billCode) > 0) return "卡号已经使用，不能重复销售！";
      const std::string cipher = CVekDataCommon::VipCardIsHavePsw(no);
      if (!cipher.empty() && CVekDataCommon::DecryptCardPassword(cipher) != l.cardCode)
        return "验证码不正确！";
    }
    // Serial-numbered lines need at least one serial. Only positive quantities are checked for an
    // earlier sale, so returns pass.
    if (l.isImei) {
      const std::vector<std::string> serials = SerialsOf(l.line.prodSno);
      if (serials.empty()) return "串号数量不能为0！";
      if (l.line.saleShowCount > 0)
        for (const std::string& s : serials)
          if (SerialSold(s, d.billCode)) return "该串号已经销售，不能重复销售！";
    }
    // The test runs only when negative stock is off, the product keeps stock, the quantity is
    // positive and the line settles nothing. Lines of the same product and item add up: 3 and 2
    // units with 2 copies want 10.
    if (CUtil::GetMemoryValue("_NegativeStock") != "1" && !l.keepsNoStock &&
        l.line.saleCount > 0 && l.sourceLineId == 0) {
      double want = l.line.saleCount * d.copies;
      for (size_t i = 0; i < d.lines.size(); ++i)
        if (static_cast<int>(i) != index && d.lines[i].line.saleCode == l.line.saleCode &&
            d.lines[i].line.saleItemId == l.line.saleItemId)
          want += d.lines[i].line.saleCount * d.copies;
      double have = CVekDataCommon::GetCurStock(Db(), l.line.saleCode, l.line.saleItemId);
      // An edited bill adds back what it already took out, so its own earlier quantities do not
      // block it.
      if (d.saved)
        have += ReadDouble(
            "select ifnull(sum(SaleCount*Copies-DeductCount),0) from T_SaleList where SaleID=? and "
            "SaleCode=? and SaleItemID=?",
            {d.saleId, l.line.saleCode, l.line.saleItemId});
      // The small tolerance keeps floating-point error from failing an exact match.
      if (want > have + 1e-7) return "当前库存不足！";
    }
    // A batch must be chosen when batches are on in the system settings and the client selects
    // batches.
    if (!l.keepsNoStock && CVekDataCommon::GetSysSetting(Db(), "USEPICI", "0") == "1" &&
        CUtil::GetVekClientINIVal("SYSCONFIG", "SELPICI", "0") == "1" && l.batchKey.empty())
      return "没有可用的批次！";
    return "";
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::CheckSaleLine", e);
    return "读取货品资料失败！";
  }
}

// ---- Saving ----

bool SaveSaleDraft(const SaleDraft& d, const SaveAnswers& answers, const RightTest& hasRight,
                   SaleSaveResult& result) {
  // PrepareSaleSave yields the prepared draft p. Any result other than a pass returns its text, or
  // a default message.
  result = SaleSaveResult();
  SaleDraft p;
  const SaveCheck check = PrepareSaleSave(d, answers, hasRight, p);
  if (check.kind != SaveCheck::kPass) {
    result.message = check.text.empty() ? "单据未保存！" : check.text;
    return false;
  }
  // A file key of 10 characters or fewer is replaced with a millisecond time.
  if (CUtil::CharCount(p.fileKey) <= 10) p.fileKey = CUtil::GetMiliSecondTime();
  // Totals are taken before the transaction for the log line.
  const SaleTotals totals = ComputeTotals(p, WipeToZero(SumLineAmounts(p)));
  try {
    DbTransaction tx(Db());
    // An edited bill first undoes the side rows under its original code.
    if (p.saved) UndoBillSideRows(p.origin.billCode);
    std::string code, msg;
    int64_t saleId = 0;
    // The bill is saved first because settlements and serial rows need the code it returns. Any
    // throw up to Commit leaves the save uncommitted.
    if (!SaveSaleBill(BuildSaveInput(p), saleId, code, msg)) throw std::runtime_error(msg);
    if (p.IsConsignSettle()) SettleSources(p, code);
    RecordSerials(p, code, p.fileKey);
    if (!p.mobOrderCode.empty())
      Db().ExecDML("UPDATE T_MobOrder SET Status=? WHERE BillCode=?", {1, p.mobOrderCode});
    LogSave(p, code, totals);
    tx.Commit();
    result.saleId = saleId;
    result.billCode = code;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SaveSaleDraft", e);
    const std::string why = e.what();
    result.message = "单据保存失败，请联系客服。";
    // The pipeline's own texts tell the user what to mend; a statement's error does not.
    if (!why.empty() && (why.find("失败") != std::string::npos || why.find("不存在") != std::string::npos))
      result.message += "\r\n" + why;
    return false;
  }
  // Success is fixed here, before the renewal reminder, whose failure only fills result.warning.
  result.message = p.IsConsignSettle() ? "代销结算单 保存成功！" : "单据保存成功！";
  std::string msg;
  if (!RecordRenewal(p, result.billCode, msg)) result.warning = "沟通记录保存失败：" + msg;
  // The kept draft is dropped under the draft's original code, or "NEW" for a bill not yet saved.
  DropKeptSaleDraft(d.billCode.empty() ? "NEW" : d.billCode);
  return true;
}

}  // namespace CCustomerBLL

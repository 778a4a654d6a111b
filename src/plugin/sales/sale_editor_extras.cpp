// Loading a saved bill, the batch actions of the sale list and the editor's helpers for
// lines from elsewhere (sale_editor_actions.h).
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "customer/communication.h"
#include "data/bill_extend.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "sales/sale_editor_actions.h"
#include "sales/sale_editor_internal.h"
#include "frame/sheet_reader.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Key under the SYSCONFIG section of the client INI that holds the codes of kept drafts. Each code
// is written as ",code,", so the value looks like ",A1,,NEW,".
constexpr const char* kKeptList = "SALEBILLNEEDSAVE";
// Code used for the file name and the list entry when the draft has no bill code yet, so at most
// one unsaved new bill is kept at a time.
constexpr const char* kNewKey = "NEW";

// Stored line rates above 1.5 are read as percentages and turned into fractions: 95 becomes 0.95,
// while 0.9 stays 0.9.
double Rate(double stored) { return stored > 1.5 ? stored / 100 : stored; }

// One saved line as the editor holds it (stored amounts kept as they are).
SaleDraftLine LineOfRow(CDbQuery& q) {
  // Column indexes follow the select order of kLinesSql, where column 0 is l.ID. ProdSNOFlag and
  // TypeFlag are read by name instead.
  SaleDraftLine l;
  SaleBillLine& b = l.line;
  b.saleCode = q.getStringField(1);
  b.saleItemId = q.getStringField(2);
  b.saleSearchCode = q.getStringField(3);
  b.saleContent = q.getStringField(4);
  b.saleProperty = q.getStringField(5);
  b.saleUnitCode = q.getStringField(6);
  b.saleShowUnitCode = q.getStringField(7);
  // A coefficient of zero or less is taken as 1, so the divisions below never divide by zero.
  b.coefficient = q.getFloatField(8) > 0 ? q.getFloatField(8) : 1;
  b.saleCount = q.getFloatField(19);
  b.saleShowCount = q.getFloatField(9);
  // A zero shown count is derived from the base count. For example, a count of 24 with a
  // coefficient of 12 gives 2.
  if (b.saleShowCount == 0 && b.saleCount != 0) b.saleShowCount = b.saleCount / b.coefficient;
  b.salePrice = q.getFloatField(20);
  b.saleShowPrice = q.getFloatField(10);
  // A zero shown price is derived from the base price. For example, a price of 1.5 with a
  // coefficient of 12 gives 18.
  if (b.saleShowPrice == 0) b.saleShowPrice = b.salePrice * b.coefficient;
  b.saleDiscountRate = Rate(q.getFloatField(11));
  b.remark = q.getStringField(12);
  b.saleCost = q.getFloatField(13);
  b.bonus = q.getFloatField(14);
  b.prodSnoFlag = q.getInt64Field("ProdSNOFlag");
  b.prodSno = q.getStringField(16);
  b.rowId = q.getStringField(17);
  b.deductCount = q.getFloatField(18);
  b.saleAmount = q.getFloatField(21);
  b.saleDiscountPrice = q.getFloatField(22);
  b.saleDate = q.getStringField(23);
  // The unit code is passed as the value used when the unit-name subquery yields null.
  l.unitName = q.getStringField(24, b.saleUnitCode);
  l.showUnitName = q.getStringField(25, b.saleShowUnitCode);
  // The spec's item code wins when it is non-empty; otherwise the product code is used.
  l.prodCode = q.getStringField(27).empty() ? q.getStringField(26) : q.getStringField(27);
  l.inPrice = q.getFloatField(28);
  l.lowSalePrice = q.getFloatField(29);
  const int64_t flag = q.getInt64Field("TypeFlag");
  // Card products and service products both keep no stock, but only cards are flagged isCard.
  // isCard is what makes LoadLines look up a card number.
  l.keepsNoStock = (flag & (kProdCardBits | kProdServiceBit)) != 0;
  l.isCard = (flag & kProdCardBits) != 0;
  l.isImei = q.getIntField(31) != 0;
  // Unit cost is saleCost / (saleCount × copies), with copies of 0 or less counted as 1. For
  // example, a cost of 120 over 24 pieces gives 5. A zero count gives 0 instead of dividing.
  l.costPrice = b.saleCount != 0 ? b.saleCost / (b.saleCount * (b.copies > 0 ? b.copies : 1)) : 0;
  return l;
}

// Columns 0 to 31 read by LineOfRow. The content falls back to the current product name and then
// to the stored name. The purchase price and the lowest price come from the spec row when one is
// joined, else from the product. GetConsignedLines appends s.BillCode as column 32.
constexpr const char* kLinesSql =
    "select l.ID,l.SaleCode,l.SaleItemID,l.SaleSearchCode,CASE WHEN l.SaleContent<>'' THEN "
    "l.SaleContent WHEN ifnull(p.ProdName,'')<>'' THEN p.ProdName ELSE l.ProdName END,"
    "l.SaleProperty,"
    "l.SaleUnitCode,l.SaleShowUnitCode,l.Coefficient,l.SaleShowCount,l.SaleShowPrice,"
    "l.SaleDiscountRate,l.Remark,l.SaleCost,l.Bonus,l.ProdSNOFlag,l.ProdSNO,l.RowID,"
    "l.DeductCount,l.SaleCount,l.SalePrice,l.SaleAmount,l.SaleDiscountPrice,l.SaleDate,"
    "(select u.UnitName from T_Unit u where u.UnitID=l.SaleUnitCode limit 1),"
    "(select u.UnitName from T_Unit u where u.UnitID=l.SaleShowUnitCode limit 1),"
    "p.ProdCode,i.ProdItemCode,CASE WHEN i.ID IS NULL THEN p.InPrice ELSE i.InPrice END,"
    "CASE WHEN i.ID IS NULL THEN p.LowSalePrice ELSE i.LowSalePrice END,p.TypeFlag,p.IsIMEI ";
// The spec table joins only when SaleItemID is non-empty. Lines without a spec still get their
// product columns, and the spec columns stay null.
constexpr const char* kLinesFrom =
    "from T_SaleList l left join T_Prod p on p.ProdID=l.SaleCode left join T_ProdItem i on "
    "i.ProdItemID=l.SaleItemID and l.SaleItemID<>'' ";

// Loads the lines of d.saleId in ID order and attaches each line's extension row. d.billCode and
// d.saleId must already be set.
void LoadLines(SaleDraft& d) {
  std::map<int64_t, Json::Value> extends;
  for (const Json::Value& row :
       ReadRows("select * from T_BillListExtend where BillID=? order by ID", {d.billCode})) {
    Json::Value e = row;
    const int64_t item = CUtil::ToInt(CJsonHelper::AsText(row, "BillItemID"));
    // The ID columns are stripped so that l.extend holds only the extra values. When two extension
    // rows share a BillItemID, the later (higher ID) row overwrites the earlier one.
    for (const char* k : {"ID", "BillID", "BillItemID"}) e.removeMember(k);
    extends[item] = e;
  }
  CDbQuery q = Db().ExecQuery(std::string(kLinesSql) + kLinesFrom + "where l.SaleID=? order by l.ID",
                              {d.saleId});
  for (; !q.eof(); q.nextRow()) {
    SaleDraftLine l = LineOfRow(q);
    // Extension rows are matched to lines by the line's own ID.
    if (auto it = extends.find(q.getInt64Field("ID")); it != extends.end()) {
      l.extend = it->second;
      l.sourceBillCode = CJsonHelper::AsText(l.extend, "SaleVal0");
      l.sourceLineId = CUtil::ToInt(CJsonHelper::AsText(l.extend, "SaleVal7"));
      // A source line ID of zero or less also drops the source bill code, so the line does not
      // count as linked to another bill.
      if (l.sourceLineId <= 0) l.sourceBillCode.clear();
      // The card number is looked up only for card lines, using the card ID kept in BillListExID.
      if (l.isCard)
        l.cardNo = ReadText("select CardNo from T_VipCard where CardID=? limit 1",
                            {CJsonHelper::AsText(l.extend, "BillListExID")});
    }
    d.lines.push_back(std::move(l));
  }
}

// With exactly one account row the name goes to d.account. With several rows each becomes a
// payment with its amount. An empty array leaves both untouched.
void LoadMoney(SaleDraft& d) {
  Json::Value rows;
  if (GetSaleBillAccounts(d.saleId, rows) && rows.isArray()) {
    if (rows.size() == 1) {
      d.account = CJsonHelper::AsText(rows[0], "AccName");
    } else {
      for (const Json::Value& r : rows)
        d.payments.push_back({CJsonHelper::AsText(r, "AccName"),
                              CUtil::ToDouble(CJsonHelper::AsText(r, "RecAmount"))});
    }
  }
  // A failure here throws, so LoadSaleDraft discards the whole draft instead of returning one
  // without its extension document.
  if (!CVekDataCommon::GetBillExtendDoc("销售单", d.billCode, d.extend))
    throw std::runtime_error("extension document");
  d.warehouse = ReadText("select Text5 from T_BillExtend where BillID=? limit 1", {d.billCode});
}

// Kept drafts live as JSON files in SaleBillDraft under the current path.
std::string KeptFolder() { return CUtil::GetCurrentPath() + "/SaleBillDraft"; }
std::string KeptFile(const std::string& code) {
  return KeptFolder() + "/" + CUtil::SafeFileName(code) + ".json";
}

// CSV field quoting: the text is wrapped in double quotes and inner quotes are doubled, so a"b
// becomes "a""b".
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

bool LoadSaleDraft(int64_t saleId, SaleDraft& d, std::string& msg) {
  // The draft is reset first. Every failure path resets it again, so the caller never sees a
  // half-filled draft.
  d = SaleDraft();
  msg.clear();
  try {
    // The rate and the received amount go into locals because the draft stores them converted.
    double rate = 1, getAmount = 0;
    if (!ReadRowIf("select BillCode,BillType,BillDate,CompanyName,BillAmount,DiscountAmount,"
                   "DiscountRate,GetAmount,RecBillGetAmount,OweAmount,BalAmount,Remark,SendAddr,"
                   "Copies,EmpID,EmpName,PaymentType,LogisticsName,FileKey,BizStatus from T_Sale "
                   "where SaleID=?",
                   {saleId},
                   {&d.billCode, &d.billType, &d.billDate, &d.custName, &d.origin.billAmount,
                    &d.origin.discountAmount, &rate, &getAmount, &d.origin.recLater,
                    &d.origin.oweAmount, &d.balAmount, &d.remark, &d.sendAddr, &d.copies,
                    &d.empId, &d.empName, &d.paymentType, &d.logisticsName, &d.fileKey,
                    &d.origin.bizStatus})) {
      msg = "单据不存在！";
      return false;
    }
    d.saleId = saleId;
    d.saved = true;
    // The header rate is normalised the other way from the lines. A stored 0.9 becomes 90, while
    // 95 stays 95, so d.discountRate is a percentage and line rates are fractions.
    d.discountRate = rate <= 1.5 ? rate * 100 : rate;
    // What was received now is the total taken minus the part put to the balance. For example, 500
    // taken with 120 to the balance gives 380.
    d.received = RoundMoney(getAmount - d.balAmount);
    d.origin.billCode = d.billCode;
    d.origin.custName = d.custName;
    d.origin.empName = d.empName;
    d.origin.getAmount = getAmount;
    d.origin.balAmount = d.balAmount;
    d.origin.billDate = d.billDate;
    const std::string settled = LatestSettlementDate();
    // Dates are compared as text. A bill dated on or before the latest settlement is marked
    // locked. With no settlement, nothing is locked.
    d.origin.locked = !settled.empty() && d.billDate <= settled;
    // Lines load before the money. An exception from either, such as the extension document throw,
    // lands in the catch and the draft is reset.
    LoadLines(d);
    LoadMoney(d);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::LoadSaleDraft", e);
    msg = "读取单据失败！";
  }
  d = SaleDraft();
  return false;
}

// ---- Audit and delete ----

BatchOutcome AuditSaleBills(const std::vector<int64_t>& saleIds, bool audit) {
  // Each bill is handled in its own transaction, and a failure on one does not stop the rest.
  // Refusals are collected as "code：reason", or "id：reason" when the code was not read.
  BatchOutcome out;
  // The current user's name and ID are read once and used for every bill in the batch.
  const std::string user = CUtil::GetMemoryValue("_CURUSERNAME");
  const int64_t userId = CUtil::ToInt(CUtil::GetMemoryValue("_CURUSERID"));
  for (int64_t id : saleIds) {
    std::string code, state;
    try {
      if (!ReadRowIf("select BillCode,BizStatus from T_Sale where SaleID=?", {id}, {&code, &state})) {
        out.refused.push_back(std::to_string(id) + "：单据不存在！");
        continue;
      }
      // Refuses a bill already in the wanted state: auditing an audited bill, or un-auditing one
      // that is not audited.
      if (audit == (state == kSaleBizAudited)) {
        out.refused.push_back(code + (audit ? "：已经审核过了！" : "：还没有审核！"));
        continue;
      }
      const std::string now = CUtil::GetCurDateTimeString(1);
      SaleAuditTexts t;
      // When un-auditing, the texts stay default, and AuditSaleBill gets an empty status, an empty
      // time and user 0.
      if (audit) t = {kSaleBizAudited, user, user, now, user};
      // The guard is opened per bill. Throwing before Commit leaves the audit change and the log
      // entry uncommitted, as the delete path's guard comment states.
      DbTransaction tx(Db());
      std::string msg;
      if (!AuditSaleBill(id, audit ? kSaleBizAudited : "", audit ? now : "", audit ? userId : 0, t,
                         msg))
        throw std::runtime_error(msg);
      // The log entry is written inside the transaction, so it commits only together with the
      // audit change.
      CVekDataCommon::AddLog(Db(), "记销售", "客户", audit ? "审核" : "反审核", "单号" + code, "", 0);
      tx.Commit();
      ++out.done;
    } catch (const std::exception& e) {
      LogOpError("CCustomerBLL::AuditSaleBills", e);
      out.refused.push_back((code.empty() ? std::to_string(id) : code) + "：审核失败！");
    }
  }
  return out;
}

BatchOutcome DeleteSaleBills(const std::vector<int64_t>& saleIds) {
  // Deletes bills one by one, each in its own transaction. A bill that already has later receipts
  // is refused rather than deleted.
  BatchOutcome out;
  for (int64_t id : saleIds) {
    std::string code;
    double later = 0;
    try {
      if (!ReadRowIf("select BillCode,RecBillGetAmount from T_Sale where SaleID=?", {id},
                     {&code, &later})) {
        out.refused.push_back(std::to_string(id) + "：单据不存在！");
        continue;
      }
      // Refused when there is a non-zero later amount, or when receipt rows of amount type 2 and
      // bill type 3 or 19 point at this bill.
      if (!IsZeroMoney(later) ||
          ReadInt("select count(1) from T_Receipts where AmountType=2 AND BillType in (3,19) AND "
                  "BillID=?",
                  {id}) > 0) {
        out.refused.push_back(code + "：该单据已有后续收款，请先删除收款记录！");
        continue;
      }
      DbTransaction tx(Db());
      // The bill's side rows are undone inside the same transaction, before the bill itself is
      // deleted.
      UndoBillSideRows(code);
      std::string msg;
      if (!DeleteSaleBill(id, false, msg)) {
        out.refused.push_back(code + "：" + msg);
        continue;  // the guard rolls back
      }
      // Failing to remove the bill's renewal reminders throws, so the whole deletion is undone.
      if (!DeleteBillCommunicates(code, "续费")) throw std::runtime_error("reminder");
      CVekDataCommon::AddLog(Db(), "销售列表", "客户", "删除", "删除销售单" + code, "", 0);
      tx.Commit();
      // The kept draft file and its list entry are removed only after the commit succeeds.
      DropKeptSaleDraft(code);
      ++out.done;
    } catch (const std::exception& e) {
      LogOpError("CCustomerBLL::DeleteSaleBills", e);
      out.refused.push_back((code.empty() ? std::to_string(id) : code) + "：删除失败！");
    }
  }
  return out;
}

// ---- Consignment ----

std::vector<SaleDraftLine> GetConsignedLines(const std::string& custName) {
  // Collects the not-yet-settled lines of the customer's no-money non-system bills, oldest bill
  // first, as new lines that point back to their source.
  std::vector<SaleDraftLine> lines;
  try {
    CDbQuery q = Db().ExecQuery(
        std::string(kLinesSql) + ",s.BillCode " + kLinesFrom +
            "join T_Sale s on s.SaleID=l.SaleID where s.BillType=? and s.CompanyName=? and "
            "s.IsSystem=0 and l.Remark NOT LIKE ? order by s.BillDate,l.ID",
        {kSaleBillNoMoney, custName, std::string("%") + kSaleConsignSettled + "%"});
    for (; !q.eof(); q.nextRow()) {
      SaleDraftLine l = LineOfRow(q);
      // The source link is the consigned line's own ID and the bill code from the appended column
      // 32.
      l.sourceLineId = q.getInt64Field("ID");
      l.sourceBillCode = q.getStringField(32);
      // The whole consigned quantity is marked for deduction.
      l.line.deductCount = l.line.saleCount;
      // The row ID is cleared so the new line does not carry the consigned row's identity.
      l.line.rowId.clear();
      l.line.prodSno.clear();  // the serial numbers left with the consignment
      l.line.remark = "代销结算[" + l.sourceBillCode + "]";
      lines.push_back(std::move(l));
    }
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetConsignedLines", e);
    // On error the result is empty, the same as when nothing is consigned.
    lines.clear();
  }
  return lines;
}

// ---- Lines from elsewhere ----

bool LoadMobileOrder(const std::string& code, const SaleDraft& d, std::vector<SaleDraftLine>& lines,
                     std::string& msg) {
  // lines is cleared on every failure, so the caller gets either the whole order or nothing.
  lines.clear();
  try {
    std::string fileKey;
    // The code is trimmed, and when several orders share it the newest (highest ID) is used.
    if (!ReadRowIf("SELECT FileKey FROM T_MobOrder WHERE BillCode=? order by ID desc limit 1",
                   {CUtil::Trim(code)}, {&fileKey})) {
      msg = "手机订单[" + code + "]不存在！";
      return false;
    }
    // The member discount rules are read once and reused for every item.
    const MemberDiscountRules rules = ReadMemberDiscountRules();
    CDbQuery q = Db().ExecQuery(
        "select ProdID,ProdItemID,ProdCount,ProdPrice,Remark,ProdName from T_CloudOrderItem "
        "where OrderKey=? order by ID",
        {fileKey});
    for (; !q.eof(); q.nextRow()) {
      ProdFacts prod;
      // One missing product aborts the whole order, naming it by the order's own product name.
      if (!GetProdFacts(q.getStringField(0), q.getStringField(1), prod)) {
        msg = "手机订单中的货品[" + q.getStringField(5) + "]不存在！";
        lines.clear();
        return false;
      }
      SaleDraftLine l;
      if (!MakeSaleLine({prod, {}, q.getFloatField(2), d.custName, d.cardNo, d.billDate}, rules, l,
                        msg)) {
        lines.clear();
        return false;
      }
      // An order price above zero replaces the computed price and clears the discount (a rate of
      // 1). A zero price keeps what MakeSaleLine set.
      if (q.getFloatField(3) > 0) {  // the price the order was taken at
        l.line.saleShowPrice = q.getFloatField(3);
        l.line.saleDiscountRate = 1;
      }
      l.line.remark = q.getStringField(4);
      // Totals are recomputed after the overrides so the amounts match the final price and remark.
      RecalcLine(l);
      lines.push_back(std::move(l));
    }
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::LoadMobileOrder", e);
    msg = "读取手机订单失败！";
    lines.clear();
    return false;
  }
  if (lines.empty()) {
    msg = "手机订单[" + code + "]没有货品！";
    return false;
  }
  return true;
}

namespace {

// One import row as a line; "" when it stands, else why not (without the row number).
std::string ImportRow(const std::vector<std::string>& cells, const SaleDraft& d,
                      const MemberDiscountRules& rules, SaleDraftLine& l) {
  // Cells are read by position: product code, spec code, quantity, price, rate in percent, remark.
  // Missing trailing cells count as empty.
  const std::string code = cells.size() > 0 ? NormalizeScanCode(cells[0]) : "";
  const std::string item = cells.size() > 1 ? NormalizeScanCode(cells[1]) : "";
  ProdFacts prod;
  bool found = false;
  // With a spec code the lookup is exact. With only a product code, a code matching several specs
  // is refused rather than guessed.
  if (!item.empty()) {
    found = GetProdFacts(code, item, prod);
  } else if (!code.empty()) {
    const ProdLookup hits = FindProductsByCode(code);
    if (hits.hits.size() > 1) return "货品[" + code + "]有多个规格，请填写规格编码！";
    found = hits.hits.size() == 1;
    if (found) prod = hits.hits.front();
  }
  if (!found) return "该ID[" + code + " " + item + "]不存在,请先添加到货品资料中！";
  // A price of -1 means "keep the computed price". A rate of 100 means no discount.
  double qty = 0, price = -1, rate = 100;
  std::string tip;
  const std::string cell = [&](size_t i) { return i < cells.size() ? cells[i] : std::string(); }(2);
  if (!ParseCellNumber(cell, "数量", qty, tip)) return tip;
  if (cells.size() > 3 && !CUtil::Trim(cells[3]).empty() &&
      !ParseCellNumber(cells[3], "单价", price, tip))
    return tip;
  if (cells.size() > 4 && !CUtil::Trim(cells[4]).empty() &&
      !ParseCellNumber(cells[4], "折扣率", rate, tip))
    return tip;
  // Only a zero quantity is refused; negative quantities pass through.
  if (qty == 0) return "数量不能为0！";
  std::string msg;
  if (!MakeSaleLine({prod, {}, qty, d.custName, d.cardNo, d.billDate}, rules, l, msg)) return msg;
  if (price >= 0) l.line.saleShowPrice = price;
  // The percent cell is turned into a fraction, so 85 becomes 0.85. An empty cell keeps the rate
  // MakeSaleLine set.
  if (cells.size() > 4 && !CUtil::Trim(cells[4]).empty()) l.line.saleDiscountRate = rate / 100;
  if (cells.size() > 5) l.line.remark = cells[5];
  RecalcLine(l);
  return "";
}

}  // namespace

bool ImportSaleLines(const std::string& path, const SaleDraft& d, std::vector<SaleDraftLine>& lines,
                     std::string& msg) {
  // All or nothing: the first bad row clears the lines and names its row number.
  lines.clear();
  std::vector<SheetRow> rows;
  if (!ReadSheetRows(path, rows, msg)) return false;
  try {
    const MemberDiscountRules rules = ReadMemberDiscountRules();
    for (const auto& [row, cells] : rows) {
      // A header row is skipped only while no line has been collected yet, so such a text later in
      // the sheet is imported as a row.
      if (lines.empty() && !cells.empty() && (cells[0] == "货品编码" || cells[0] == "货品ID"))
        continue;
      SaleDraftLine l;
      if (const std::string why = ImportRow(cells, d, rules, l); !why.empty()) {
        msg = "第" + std::to_string(row) + "行：" + why;
        lines.clear();
        return false;
      }
      lines.push_back(std::move(l));
    }
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::ImportSaleLines", e);
    msg = "导入失败！";
    lines.clear();
    return false;
  }
  if (lines.empty()) {
    msg = "文件中没有货品明细！";
    return false;
  }
  return true;
}

bool RefreshDistributionPrices(SaleDraft& d, std::string& msg) {
  try {
    // A price of -1 marks lines to leave alone. Prices are gathered first and applied in a second
    // pass, so a refusal leaves the draft untouched.
    std::vector<double> prices(d.lines.size(), -1);
    for (size_t i = 0; i < d.lines.size(); ++i) {
      const SaleBillLine& b = d.lines[i].line;
      ProdFacts prod;
      // Lines without a product, or whose product is no longer found, are skipped.
      if (b.saleCode.empty() || !GetProdFacts(b.saleCode, b.saleItemId, prod)) continue;
      // A multi-unit wholesale price for the shown unit is looked up only when the coefficient is
      // not 1.
      double price = ReadDouble(
          "select WholeSalePrice from T_MultiUnit where ProdID=? and UnitID=? and ?<>1 order by "
          "ExRate,ID limit 1",
          {b.saleCode, b.saleShowUnitCode, b.coefficient});
      // The fallback is the wholesale price scaled to the shown unit. For example, 3.5 × 12 gives
      // 42.
      if (price <= 0) price = prod.wholeSalePrice * b.coefficient;
      // A price below the purchase price for the same unit aborts everything. The 1e-7 allows for
      // float rounding.
      if (price < prod.inPrice * b.coefficient - 1e-7) {
        msg = "配送价不能低于进货价！";
        return false;
      }
      prices[i] = price;
    }
    bool any = false;
    for (double p : prices) any = any || p >= 0;
    if (!any) {
      msg = "没有需要刷新的数据行！";
      return false;
    }
    for (size_t i = 0; i < d.lines.size(); ++i) {
      if (prices[i] < 0) continue;
      d.lines[i].line.saleShowPrice = prices[i];
      d.lines[i].line.saleDiscountRate = 1;
      RecalcLine(d.lines[i]);
    }
    msg = "刷新成功！";
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::RefreshDistributionPrices", e);
    msg = "刷新失败！";
  }
  return false;
}

bool ExportSaleSerials(const std::string& billCode, const std::string& path, std::string& msg) {
  try {
    // Only a bill already saved under this code can be exported.
    if (billCode.empty() || ReadInt("select count(1) from T_Sale where BillCode=?", {billCode}) == 0) {
      msg = "请先保存单据后，再导出串号！";
      return false;
    }
    // The text starts with a UTF-8 byte order mark and a header row, and uses CRLF line ends.
    std::string csv = "\xEF\xBB\xBF单号,货品,规格,串号\r\n";
    int count = 0;
    CDbQuery q = Db().ExecQuery(
        "select SaleContent,SaleProperty,ProdSNO from T_SaleList where SaleBillCode=? order by ID",
        {billCode});
    // Each serial in a line's ProdSNO becomes its own CSV row, with every field quoted.
    for (; !q.eof(); q.nextRow())
      for (const std::string& sno : SerialsOf(q.getStringField(2))) {
        csv += Quote(billCode) + "," + Quote(q.getStringField(0)) + "," + Quote(q.getStringField(1)) +
               "," + Quote(sno) + "\r\n";
        ++count;
      }
    if (count == 0) {
      msg = "该单据没有串号！";
      return false;
    }
    if (!CUtil::WriteUTF8DataToFile(path, csv)) {
      msg = "导出失败！";
      return false;
    }
    msg = "共导出" + std::to_string(count) + "个串号！";
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::ExportSaleSerials", e);
    msg = "导出失败！";
  }
  return false;
}

// ---- The interrupted edit ----

bool KeepSaleDraft(const SaleDraft& d) {
  // A draft without a bill code is kept under "NEW".
  const std::string code = d.billCode.empty() ? kNewKey : d.billCode;
  if (!CUtil::DirIsExist(KeptFolder(), true)) return false;
  if (!CUtil::WriteUTF8DataToFile(KeptFile(code), CJsonHelper::JsonValue2CString(DraftToJson(d))))
    return false;
  // Codes are wrapped in commas so the search matches whole codes: ",A1," is not found inside
  // ",A12,". Each code is added to the list once.
  std::string list = CUtil::GetVekClientINIVal("SYSCONFIG", kKeptList, "");
  if (list.find("," + code + ",") == std::string::npos) {
    list += "," + code + ",";
    return CUtil::SetVekClientINIVal("SYSCONFIG", kKeptList, list);
  }
  return true;
}

// Returns the listed codes whose file still exists. Empty pieces from doubled commas are skipped.
std::vector<std::string> KeptSaleDrafts() {
  std::vector<std::string> parts, codes;
  CUtil::splitString(CUtil::GetVekClientINIVal("SYSCONFIG", kKeptList, ""), ',', parts);
  std::error_code ec;
  for (const std::string& p : parts)
    if (!CUtil::Trim(p).empty() && std::filesystem::exists(KeptFile(p), ec)) codes.push_back(p);
  return codes;
}

// Returns false when the file cannot be opened, is not valid JSON, or does not convert back to a
// draft. The file and the list entry are left in place.
bool TakeKeptSaleDraft(const std::string& code, SaleDraft& d) {
  std::ifstream in(KeptFile(code), std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  Json::Value v;
  return CJsonHelper::ParseJsonData(buffer.str(), v) && DraftFromJson(v, d);
}

// File removal errors are ignored. Every occurrence of the code is removed from the list, and the
// INI is written only when something changed.
void DropKeptSaleDraft(const std::string& code) {
  std::error_code ec;
  std::filesystem::remove(KeptFile(code), ec);
  std::string list = CUtil::GetVekClientINIVal("SYSCONFIG", kKeptList, "");
  const std::string item = "," + code + ",";
  bool changed = false;
  for (size_t pos; (pos = list.find(item)) != std::string::npos; changed = true)
    list.erase(pos, item.size());
  if (changed) CUtil::SetVekClientINIVal("SYSCONFIG", kKeptList, list);
}

// ---- Extension field configuration ----

bool SetSaleExtendShown(const std::vector<std::pair<std::string, bool>>& fields, std::string& msg) {
  // The field settings are changed in one transaction together with the log entry.
  try {
    DbTransaction tx(Db());
    // When the sale bill has no settings of its own yet, the default set is copied first so the
    // updates below have rows to change.
    if (ReadInt("select count(1) from T_BillExtendSet where BillType='销售单'", {}) == 0)
      Db().ExecDML(
          "insert into T_BillExtendSet(BillType,Caption,DataType,DecimalDot,FieldKey,IsFee,IsShow,"
          "IsSystem,PageType,SortID) select '销售单',Caption,DataType,DecimalDot,FieldKey,IsFee,"
          "IsShow,IsSystem,PageType,SortID from T_BillExtendSet where BillType='默认设置' order by "
          "ID",
          {});
    // Keys with no matching row update nothing and raise no error.
    for (const auto& [key, shown] : fields)
      Db().ExecDML("update T_BillExtendSet set IsShow=? where BillType='销售单' and FieldKey=?",
                   {shown ? 1 : 0, key});
    CVekDataCommon::AddLog(Db(), "记销售", "客户", "设置", "销售单扩展属性", "", 0);
    tx.Commit();
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SetSaleExtendShown", e);
    msg = "保存设置失败！";
  }
  return false;
}

}  // namespace CCustomerBLL

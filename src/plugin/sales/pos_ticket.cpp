/*
 * Builds and edits the till's ticket in memory: it looks up a scanned or typed code, adds priced
 * lines with serial-number checks, changes a line's quantity or price, finds the member and
 * re-prices for them, and turns lines into and out of the JSON BillItem that suspended tickets
 * keep. Every line is priced through PriceLine, which hands the product, quantity, customer and
 * card to MakeSaleLine. RecalcLine runs after any field change so that a line's derived amounts
 * agree with its fields. Edits that can be refused work on a copy and replace the ticket or line
 * only on success, so a refusal leaves it as it was. Reads that throw are caught, logged with
 * LogOpError and turned into a false return, most of them with a message.
 */
#include "sales/pos_ticket.h"

#include <cmath>
#include <exception>
#include <utility>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "sales/pos_bill_item.h"
#include "sales/sale_editor_actions.h"
#include "sales/wipe_zero.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/password_hash.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Customer name shown and priced for when the ticket's own name is blank.
constexpr const char* kDefaultCust = "默认客户";
// The remark of a line whose price the cashier changed starts with this mark, so that a
// new customer's prices leave it alone.
constexpr const char* kPriceChangedMark = "改价：";

// Number text used for the BillItem fields and for the remark that records a hand-set price.
std::string Text(double v) { return CUtil::GetFormatString(v, 8, 1); }

// rfind at position 0 is a prefix test: only remarks that begin with the mark count, not ones that
// contain it later.
bool IsPriceChanged(const SaleDraftLine& l) {
  return l.line.remark.rfind(kPriceChangedMark, 0) == 0;
}

// A line of the product in its base unit, priced for the ticket.
bool PriceLine(const PosTicket& t, const ProdFacts& prod, double qty,
               const MemberDiscountRules& rules, SaleDraftLine& l, std::string& msg) {
  // The customer goes through PosCustomer, so a ticket with no name is priced as the default
  // customer. The bill date is the current time, and only the ticket's name and card number, not
  // its lines, affect the price.
  NewLineRequest r;
  r.prod = prod;
  r.quantity = qty;
  r.custName = PosCustomer(t);
  r.cardNo = t.cardNo;
  r.billDate = CUtil::GetCurDateTimeString(0);
  return MakeSaleLine(r, rules, l, msg);
}

}  // namespace

// Trims the name first, so a name of only spaces also falls back to the default customer.
std::string PosCustomer(const PosTicket& t) {
  const std::string name = CUtil::Trim(t.custName);
  return name.empty() ? kDefaultCust : name;
}

// quantity adds the shown counts, pieces counts the serial numbers on each line, and lineSum is
// the money-rounded sum of line amounts; due is whatever already-wiped sum the caller passes,
// rounded once more.
PosTotals PosTicketTotals(const PosTicket& t, double wipedLineSum) {
  PosTotals s;
  for (const SaleDraftLine& l : t.lines) {
    s.quantity += l.line.saleShowCount;
    s.pieces += static_cast<int>(SerialsOf(l.line.prodSno).size());
    s.lineSum += l.line.saleAmount;
  }
  // Rounding to 8 places removes the float noise left by adding fractional quantities such as
  // 1.234.
  s.quantity = CUtil::RoundAs(s.quantity, 8);
  s.lineSum = RoundMoney(s.lineSum);
  s.due = RoundMoney(wipedLineSum);
  return s;
}

PosTotals PosTicketTotals(const PosTicket& t) {
  double sum = 0;
  for (const SaleDraftLine& l : t.lines) sum += l.line.saleAmount;
  return PosTicketTotals(t, WipeToZero(RoundMoney(sum)));
}

// ---- Look-up ----

PosLookup LookUpPosCode(const std::string& typed) {
  PosLookup r;
  // The star split runs on the normalized code, so a scan with spaces, a trailing newline or
  // full-width digits finds the same product.
  std::string code = NormalizeScanCode(typed);
  const size_t star = code.find('*');
  // A star at position 0 is not a quantity prefix; for "3*6901" the quantity is 3 and the code
  // searched is "6901".
  if (star != std::string::npos && star > 0) {
    std::string tip;
    double n = 0;
    // Zero and negative quantities are refused as well. The parser's own tip is used when it gives
    // one, otherwise the generic "not a valid number" text, which is what "-2*6901" gets.
    if (!ParseCellNumber(code.substr(0, star), "数量", n, tip) || n <= 0) {
      r.refusal = tip.empty() ? "数量[" + code.substr(0, star) + "]不是有效的数字！" : tip;
      return r;
    }
    r.quantity = n;
    r.quantityGiven = true;
    code = code.substr(star + 1);
  }
  // With nothing after the star the refusal quotes the typed text instead of an empty code.
  const std::string shown = code.empty() ? CUtil::Trim(typed) : code;
  try {
    ProdLookup found = FindProductsByCode(code);
    // The name and remark search runs only when no code matched and POSPRODSELMODE is not "2";
    // with "2" only exact codes are found.
    if (found.hits.empty() && !code.empty() &&
        CUtil::GetVekClientINIVal("SYSCONFIG", "POSPRODSELMODE", "1") != "2")
      found.hits = SearchProducts(code);
    if (found.hits.empty()) {
      r.refusal = "名称或条码为【" + shown + "】的数据不存在！";
      return r;
    }
    // A code that is a serial number already sold is refused here, before any line is made.
    if (!found.serial.empty() && found.serialSold) {
      r.refusal = "该串号已经销售，不能重复销售！";
      return r;
    }
    r.hits = std::move(found.hits);
    r.serial = found.serial;
    // A scale barcode's weight replaces any quantity typed before a star.
    if (found.scale) {
      r.quantity = found.scaleQuantity;
      r.quantityGiven = true;
    }
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::LookUpPosCode", e);
    // Hits are cleared so that a caller never sees a partial result next to the refusal.
    r.hits.clear();
    r.refusal = "读取货品资料失败！";
  }
  return r;
}

bool AddPosLine(PosTicket& t, const PosLineRequest& r, const MemberDiscountRules& rules,
                std::string& msg) {
  // msg is cleared up front so that a success always leaves it empty.
  msg.clear();
  try {
    ProdFacts prod;
    if (r.prodId.empty() || !GetProdFacts(r.prodId, r.prodItemId, prod)) {
      msg = "所选货品不存在！";
      return false;
    }
    if (prod.IsCard()) {
      msg = kPosNoCardProducts;
      return false;
    }
    // A quantity of zero or less becomes 1; for serial products it is replaced below by the number
    // of serials.
    double qty = r.quantity > 0 ? r.quantity : 1;
    std::string serials;
    if (prod.isImei) {
      const std::vector<std::string> list = SerialsOf(r.serials);
      if (list.empty()) {
        msg = "串号不能为空！请重新扫描货品。";
        return false;
      }
      for (const std::string& s : list) {
        if (SerialSold(s)) {
          msg = "该串号已经销售，不能重复销售！";
          return false;
        }
        // Both sides are wrapped in commas so "SN1" cannot match inside "SN10". The same serial is
        // refused if it appears twice in this request or is already on any line of the ticket.
        bool twice = ("," + serials + ",").find("," + s + ",") != std::string::npos;
        for (const SaleDraftLine& other : t.lines)
          for (const std::string& o : SerialsOf(other.line.prodSno)) twice = twice || o == s;
        if (twice) {
          msg = "串号[" + s + "]已经在本单中！";
          return false;
        }
        serials += (serials.empty() ? "" : ",") + s;
      }
      // One piece per serial: a request for 5 with two serials gives a line of 2.
      qty = static_cast<double>(list.size());
    }
    SaleDraftLine l;
    // The line is pushed only after pricing succeeds, so every refusal leaves the ticket's lines
    // untouched.
    if (!PriceLine(t, prod, qty, rules, l, msg)) return false;
    // Serials are set after pricing, and RecalcLine then brings the line's derived fields in line
    // with them.
    l.line.prodSno = serials;
    RecalcLine(l);
    t.lines.push_back(std::move(l));
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::AddPosLine", e);
    msg = "读取货品资料失败！";
  }
  return false;
}

std::vector<std::string> AvailableSerials(const std::string& prodId, const std::string& prodItemId,
                                          int max) {
  std::vector<std::string> out;
  try {
    // Every serial number registered for the item that is not on a sale now: the latest of
    // its sales and returns decides, as SerialSold does.
    CDbQuery q = Db().ExecQuery(
        "select IMEINO from T_ProdIMEI a where ProdID=? and ProdItemID=? and IMEINO<>'' and "
        "BillType not in ('销售单','销售退货') and ifnull((select b.BillType from T_ProdIMEI b "
        "where b.IMEINO=a.IMEINO and b.BillType in ('销售单','销售退货') order by b.ID desc "
        "limit 1),'')<>'销售单' group by IMEINO order by min(ID) limit ?",
        {prodId, prodItemId, max});
    // At most max rows come back, in the order each serial was first registered.
    for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0));
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::AvailableSerials", e);
    out.clear();
  }
  return out;
}

// ---- Changing a line ----

bool PriceChangeNeedsPassword() {
  // Read on every call, so a change to the INI applies to the next price change without a restart.
  return CUtil::GetVekClientINIVal("BILLSETTING", "SALEPRICECHANGEBYPSW", "0") == "1";
}

bool CheckManagerPassword(const std::string& password) {
  // An empty password never passes, even if some user's stored hash would accept it.
  if (password.empty()) return false;
  try {
    CDbQuery q = Db().ExecQuery(
        "select Password from T_User where IsDelete=0 and IsDisable=0 and (IsAdmin=1 or "
        "Position in ('店长','老板')) and Password<>''",
        {});
    // Each active, undeleted admin, shop manager or owner with a password is tried in turn; the
    // first hash that verifies is enough.
    for (; !q.eof(); q.nextRow())
      if (CPasswordHash::Verify(password, q.getStringField(0))) return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::CheckManagerPassword", e);
  }
  return false;
}

bool ModifyPosLine(PosTicket& t, const PosLineChange& c, std::string& msg) {
  msg.clear();
  // An index out of range, including a negative one, is refused rather than touching any line.
  if (t.lines.empty() || c.index < 0 || c.index >= static_cast<int>(t.lines.size())) {
    msg = "没有可以修改的货品！";
    return false;
  }
  // Work is done on a copy of the line, so a refusal below leaves the ticket as it was.
  SaleDraftLine l = t.lines[c.index];
  const bool quantity = c.what == PosChange::kQuantity;
  if (quantity && l.isImei) {
    msg = "该货品有串号，不能直接修改数量！";
    return false;
  }
  double v = 0;
  // On a parse failure ParseCellNumber's tip becomes the refusal, and the label decides whether it
  // speaks of quantity or price.
  if (!ParseCellNumber(c.value, quantity ? "数量" : "价格", v, msg)) return false;
  if (quantity) {
    // Only zero is refused: a negative quantity is kept and makes the line a return.
    if (std::fabs(v) < 1e-9) {
      msg = "数量不能为零！";
      return false;
    }
    l.line.saleShowCount = v;
  } else {
    if (v < 0) {
      msg = "价格不能为负数！";
      return false;
    }
    // A manager password and a remark are demanded only when SALEPRICECHANGEBYPSW is on; without
    // it, an empty remark is replaced by the price text, for example "改价：900".
    std::string remark = CUtil::Trim(c.remark);
    if (PriceChangeNeedsPassword()) {
      if (!CheckManagerPassword(c.password)) {
        msg = "店长或老板密码不正确！";
        return false;
      }
      if (remark.empty()) {
        msg = "修改价格备注必填！";
        return false;
      }
    }
    l.line.saleShowPrice = v;
    // The discount rate is reset to 1 so that the hand-set price is charged as it is, with no
    // member discount on top.
    l.line.saleDiscountRate = 1;
    l.line.remark = kPriceChangedMark + (remark.empty() ? Text(v) : remark);
  }
  RecalcLine(l);
  t.lines[c.index] = std::move(l);
  return true;
}

// ---- The customer field ----

bool FindPosMember(const std::string& typed, PosMember& m, std::string& msg) {
  msg.clear();
  // The key is the normalized scan text, used for card, phone and email matches; name is only
  // trimmed, and is used for the name match and the not-found message.
  const std::string key = NormalizeScanCode(typed);
  const std::string name = CUtil::Trim(typed);
  // A blank entry clears the member and succeeds, which returns the ticket to the default
  // customer.
  if (key.empty()) {
    m = {};
    return true;
  }
  try {
    std::string custCode;
    // Cards come first: among cards whose number or InitPassWord matches, an exact card number
    // wins, then a card with Status 1, then the newest.
    if (ReadRowIf("select CustName,CardNo from T_VipCard where CardNo<>CustCode and (CardNo=? or "
                  "InitPassWord=?) order by (CardNo=?) desc,Status=1 desc,ID desc limit 1",
                  {key, key, key}, {&m.custName, &m.cardNo}))
      return true;
    // Otherwise a customer of CustType 1 is matched by name, telephone or email, with an exact
    // name match first and the oldest row after that.
    if (ReadRowIf("select CustName,CustCode,ifnull(VipCard,'') from T_Customer where CustType=1 "
                  "and (CustName=? or Tel=? or Email=?) order by (CustName=?) desc,ID limit 1",
                  {name, key, key, name}, {&m.custName, &custCode, &m.cardNo})) {
      // The customer's current card, when it is a real card that still exists.
      if (!m.cardNo.empty() &&
          ReadInt("select count(1) from T_VipCard where CardNo=? and CardNo<>CustCode",
                  {m.cardNo}) == 0)
        m.cardNo.clear();
      return true;
    }
    msg = "没有找到会员【" + name + "】！";
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::FindPosMember", e);
    msg = "读取会员资料失败！";
  }
  // Every failure, refused or thrown, leaves m empty.
  m = {};
  return false;
}

bool SetPosTicketMember(PosTicket& t, const std::string& typed, const MemberDiscountRules& rules,
                        std::string& msg) {
  PosMember m;
  if (!FindPosMember(typed, m, msg)) return false;
  PosTicket changed = t;
  // The default customer's name is stored as blank, which PosCustomer maps back to the same name.
  changed.custName = m.custName == kDefaultCustName ? "" : m.custName;
  changed.cardNo = m.cardNo;
  // Re-pricing runs on the copy; if it fails, the ticket keeps its old member and prices.
  if (!RepricePosTicket(changed, rules, msg)) return false;
  t = std::move(changed);
  return true;
}

bool RepricePosTicket(PosTicket& t, const MemberDiscountRules& rules, std::string& msg) {
  // Works on a copy of the lines, so a failure partway through changes none of them.
  std::vector<SaleDraftLine> lines = t.lines;
  for (SaleDraftLine& l : lines) {
    // Lines with a hand-set price keep it, since their remark starts with the price-changed mark.
    if (IsPriceChanged(l)) continue;
    ProdFacts prod;
    try {
      if (!GetProdFacts(l.line.saleCode, l.line.saleItemId, prod)) continue;  // keeps its price
    } catch (const std::exception& e) {
      LogOpError("CCustomerBLL::RepricePosTicket", e);
      msg = "读取货品资料失败！";
      return false;
    }
    SaleDraftLine priced;
    // Each line is priced anew for the ticket's current customer and card at the line's shown
    // quantity; its serials and remark are carried over and RecalcLine is run again.
    if (!PriceLine(t, prod, l.line.saleShowCount, rules, priced, msg)) return false;
    priced.line.prodSno = l.line.prodSno;
    priced.line.remark = l.line.remark;
    RecalcLine(priced);
    l = std::move(priced);
  }
  t.lines = std::move(lines);
  return true;
}

// ---- BillItem ----

Json::Value PosLinesToBillItem(const std::vector<SaleDraftLine>& lines) {
  // Each line becomes an object with string values under fixed "_Sale…" keys; PosLinesFromBillItem
  // reads this shape back.
  Json::Value items(Json::arrayValue);
  for (const SaleDraftLine& d : lines) {
    const SaleBillLine& b = d.line;
    Json::Value e(Json::objectValue);
    e["_SaleProduct"] = b.saleContent;
    e["_SaleProperty"] = b.saleProperty;
    e["_SaleUnit"] = b.saleUnitCode;
    e["_SaleShowUnit"] = b.saleShowUnitCode;
    e["_SaleCoff"] = Text(b.coefficient);
    e["_SaleItemCount"] = Text(b.saleCount);
    e["_SaleItemShowCount"] = Text(b.saleShowCount);
    e["_SalePrice"] = Text(b.salePrice);
    e["_SaleShowPrice"] = Text(b.saleShowPrice);
    // The rate is written as a percentage with two decimals: 0.9 becomes "90.00".
    e["_SaleDiscount"] = CUtil::GetFormatString(b.saleDiscountRate * 100, 2);
    e["_SaleDisPrice"] = Text(b.saleDiscountPrice);
    // The amount uses money text, while the other numbers go through Text.
    e["_SaleAmount"] = MoneyText(b.saleAmount);
    e["_SaleRemark"] = b.remark;
    e["_ProdSNOFlag"] = d.isImei ? "1" : "0";
    e["_ProdSNO"] = b.prodSno;
    e["_SaleItemID"] = b.saleItemId;
    e["_SaleProdID"] = b.saleCode;
    items.append(e);
  }
  return items;
}

bool PosLinesFromBillItem(const std::string& text, std::vector<SaleDraftLine>& lines) {
  // lines is cleared first, so on any failure the caller gets an empty list rather than a partial
  // one.
  lines.clear();
  std::vector<SaleDraftLine> out;
  if (!ReadPosBillItems(text, out)) return false;
  try {
    for (SaleDraftLine& l : out) {
      SaleBillLine& b = l.line;
      ProdFacts prod;
      // The product's current facts refill the fields that BillItem does not hold. If the product
      // no longer exists, the line keeps only what was stored.
      if (GetProdFacts(b.saleCode, b.saleItemId, prod)) {
        l.prodCode = prod.itemCode.empty() ? prod.prodCode : prod.itemCode;
        l.unitName = prod.unitName;
        l.showUnitName = prod.unitName;
        l.inPrice = prod.inPrice;
        l.costPrice = prod.costPrice;
        l.lowSalePrice = prod.lowSalePrice;
        l.keepsNoStock = prod.KeepsNoStock();
        l.isCard = prod.IsCard();
        b.saleSearchCode = prod.searchCode;
        b.prodSnoFlag = prod.typeFlag;
        if (b.saleUnitCode.empty()) b.saleUnitCode = prod.unitId;
        if (b.saleContent.empty()) b.saleContent = prod.prodName;
      }
      // An empty show unit falls back to the base unit. A different show unit has its name looked
      // up, with the unit code used when no name is found.
      if (b.saleShowUnitCode.empty()) b.saleShowUnitCode = b.saleUnitCode;
      if (b.saleShowUnitCode != b.saleUnitCode)
        l.showUnitName = ReadText("select UnitName from T_Unit where UnitID=? limit 1",
                                  {b.saleShowUnitCode}, b.saleShowUnitCode);
      RecalcLine(l);
    }
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::PosLinesFromBillItem", e);
    return false;
  }
  // The lines are handed over only after every line has been rebuilt.
  lines = std::move(out);
  return true;
}

}  // namespace CCustomerBLL

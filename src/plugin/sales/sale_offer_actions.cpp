/*
 * Stores and reads quotations and inquiries, which share T_SaleOfferMain and T_SaleOfferItem and
 * differ by BillType and code kind. A save always writes the header and lines afresh: for an
 * existing SaleID the old header is read for its code, file key and client fields, the old rows
 * are deleted and new ones inserted under the same SaleID, all inside one RunUserAction with the
 * counterpart, extension and change-file steps. Deletion runs one action per bill and collects
 * refusals, a quotation can become a sale draft, and OfferPriceCache answers a customer's price
 * from its latest quote, else from the product's sale price.
 */
#include "sales/sale_offer_actions.h"

#include <exception>
#include <stdexcept>

#include "data/bill_code.h"
#include "data/bill_extend.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "ledger/bill_fees.h"
#include "sales/order_lines.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr const char* kSaveFailed = "保存报价单单失败!";

std::string ExtendKind(int mode) { return OfferKindText(mode); }

// The header fields that a re-save keeps; mode holds the stored BillType.
struct OfferHead {
  std::string billCode, fileKey, clientBillCode, clientNo, createDate;
  int64_t isClient = 0;
  int64_t mode = kOfferQuotation;
};

bool ReadOfferHead(int64_t saleId, OfferHead& h) {
  return ReadRowIf(
      "select BillCode,FileKey,ClientBillCode,ClientNo,CreateDate,IsClient,BillType from "
      "T_SaleOfferMain where SaleID=?;",
      {saleId}, {&h.billCode, &h.fileKey, &h.clientBillCode, &h.clientNo, &h.createDate,
                 &h.isClient, &h.mode});
}

// Everything one save writes; o stays bound to the caller's offer, and head holds the kept or the
// new code and file key.
struct OfferWrite {
  const SaleOffer& o;
  int64_t saleId = 0;  // kept on a re-save
  OfferHead head;
  std::string custCode;
  double billAmount = 0, discountAmount = 0;
};

int64_t InsertOfferHeader(const OfferWrite& w) {
  const SaleDraft& b = w.o.bill;
  const std::string now = CUtil::GetCurDateTimeString(1);
  const std::string user = CUtil::GetMemoryValue("_CURUSERNAME");
  const int64_t userId = ReadInt("Select ID from T_User where UserName=?", {user});
  const bool resaved = w.saleId > 0;
  // A new bill passes an empty DbValue for SaleID and the id is read back through LastInsertRowId;
  // a re-save reuses the old id, CreateDate, IsClient and FileKey, and ClientNo unless it was
  // empty, when MACHNO fills it as for a new bill. DiscountRate is stored as a fraction: 95
  // becomes 0.95.
  Db().ExecDML(
      "insert into T_SaleOfferMain(SaleID,BillCode,BillType,BillDate,CompanyCode,BillStatus,"
      "CompanyName,BillAmount,DiscountAmount,DiscountRate,UserID,UserName,Remark,SendAddr,"
      "CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo,FileKey) "
      "values(?,?,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {resaved ? DbValue(w.saleId) : DbValue(), w.head.billCode, w.o.mode,
       b.billDate.substr(0, 10), w.custCode, b.custName, Money(w.billAmount),
       Money(w.discountAmount), Ledger(b.discountRate / 100), userId, user, b.remark, b.sendAddr,
       w.head.createDate.empty() ? now : w.head.createDate, now,
       resaved ? w.head.isClient : CUtil::ToInt(CUtil::GetMemoryValue("_ISCLIENT")),
       w.head.clientBillCode,
       resaved && !w.head.clientNo.empty() ? w.head.clientNo : CUtil::GetMemoryValue("MACHNO"),
       w.head.fileKey});
  return resaved ? w.saleId : Db().LastInsertRowId();
}

void InsertOfferLines(const OfferWrite& w, int64_t saleId) {
  const SaleDraft& b = w.o.bill;
  const std::string now = CUtil::GetCurDateTimeString(1);
  for (const SaleDraftLine& l : b.lines) {
    const SaleBillLine& s = l.line;
    // ProdPrice is the base-unit price: a show price of 24 for a unit of coefficient 12 stores 2,
    // and a coefficient of 0 or less divides by 1. ProdAmount takes the line's saleAmount as it
    // is.
    Db().ExecDML(
        "insert into T_SaleOfferItem(SaleID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,"
        "ProdSearchCode,ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,"
        "ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,ProdAmount,BillDate,Remark,ProdPicture,"
        "CreateDate,LastUpdateDate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {saleId, w.head.billCode, w.custCode, b.custName, s.saleCode, s.saleItemId,
         s.saleSearchCode, s.saleContent, s.saleProperty, UnitIdOf(s.saleUnitCode),
         UnitIdOf(s.saleShowUnitCode), LineNum(s.coefficient), LineNum(s.saleCount),
         LineNum(s.saleShowCount),
         LineNum(s.saleDiscountPrice / (s.coefficient > 0 ? s.coefficient : 1)),
         LineNum(s.saleDiscountPrice),
         Money(s.saleAmount), b.billDate.substr(0, 10), s.remark, s.salePicture, now, now});
  }
}

// The old version goes; false for a new bill.
bool TakeOldOffer(const SaleOffer& o, OfferWrite& w) {
  if (o.saleId <= 0) return false;
  if (!ReadOfferHead(o.saleId, w.head)) throw UserRefusal("单据不存在！");
  w.saleId = o.saleId;
  // An old bill without a file key gets a fresh one from the millisecond time.
  if (w.head.fileKey.empty()) w.head.fileKey = CUtil::GetMiliSecondTime();
  try {
    // The old rows go before the new ones are inserted under the same SaleID and code; a failure
    // here ends the save with 删除原单据失败！.
    Db().ExecDML("Delete from T_SaleOfferMain where SaleID =?", {o.saleId});
    Db().ExecDML("Delete from T_SaleOfferItem where SaleID =?", {o.saleId});
  } catch (const std::exception& e) {
    throw UserFailure("删除原单据失败！", e.what());
  }
  return true;
}

bool Files() { return VekSync::WritesChangeFiles(); }

}  // namespace

std::string OfferKindText(int mode) { return mode == kOfferInquiry ? "询价单" : "报价单"; }
std::string OfferCounterpartText(int mode) { return mode == kOfferInquiry ? "供应商" : "客户"; }

SaleOffer NewSaleOffer(int mode) {
  SaleOffer o;
  // Any mode other than inquiry becomes a quotation.
  o.mode = mode == kOfferInquiry ? kOfferInquiry : kOfferQuotation;
  o.bill.billDate = CUtil::GetCurDateTimeString(0);
  o.bill.custName.clear();
  Json::Value doc;
  // Without a stored extension document the bill starts with an empty JSON object.
  if (!CVekDataCommon::GetBillExtendDoc(ExtendKind(o.mode), "", doc)) doc = Json::Value(Json::objectValue);
  o.bill.extend = doc;
  return o;
}

bool LoadSaleOffer(int64_t saleId, SaleOffer& offer, std::string& msg) {
  try {
    SaleOffer r;
    int64_t mode = kOfferQuotation;
    double rate = 1;
    // A missing header is reported directly; any other failure, a missing extension included, ends
    // in the catch with the generic read message.
    if (!ReadRowIf("select SaleID,BillType,BillCode,FileKey,BillDate,CompanyName,DiscountRate,"
                   "Remark,SendAddr from T_SaleOfferMain where SaleID=?",
                   {saleId},
                   {&r.saleId, &mode, &r.billCode, &r.fileKey, &r.bill.billDate, &r.bill.custName,
                    &rate, &r.bill.remark, &r.bill.sendAddr})) {
      msg = "单据不存在！";
      return false;
    }
    r.mode = mode == kOfferInquiry ? kOfferInquiry : kOfferQuotation;
    // The stored fraction goes back to a percent, rounded to 6 decimals: 0.95 becomes 95.
    r.bill.discountRate = CUtil::RoundAs(rate * 100, 6);
    r.bill.billCode = r.billCode;
    r.bill.saved = true;
    CDbQuery q = Db().ExecQuery(
        "select ProdID,ProdItemID,ProdSearchCode,ProdName,ProdProperty,ProdUnitCode,"
        "ProdShowUnitCode,Coefficient,ProdShowCount,ProdShowPrice,Remark,ProdPicture from "
        "T_SaleOfferItem where SaleID=? order by ID",
        {saleId});
    // Lines are read in ID order, the order they were inserted, so the draft keeps the saved line
    // order.
    for (; !q.eof(); q.nextRow()) {
      StoredLine s{q.getStringField(0), q.getStringField(1), q.getStringField(2),
                   q.getStringField(3), q.getStringField(4), q.getStringField(5),
                   q.getStringField(6), q.getFloatField(7), q.getFloatField(8),
                   q.getFloatField(9), 1, q.getStringField(10), "", q.getStringField(11)};
      r.bill.lines.push_back(DraftLineOf(s));
    }
    Json::Value doc;
    if (!CVekDataCommon::GetBillExtendDoc(ExtendKind(r.mode), r.billCode, doc))
      throw std::runtime_error("extension of " + r.billCode);
    r.bill.extend = doc;
    // offer is replaced only once every part has been read.
    offer = std::move(r);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::LoadSaleOffer", e);
    msg = "读取" + OfferKindText(offer.mode) + "失败！";
  }
  return false;
}

bool SaveSaleOffer(const SaleOffer& o, OfferSaveResult& out) {
  out = OfferSaveResult();
  const std::string kind = OfferKindText(o.mode);
  // The counterpart name is required; field tells the caller which control the message is about.
  if (CUtil::Trim(o.bill.custName).empty()) {
    out.msg = "请输入" + OfferCounterpartText(o.mode) + "名称！";
    out.field = OfferSaveResult::kCustomer;
    return false;
  }
  if (o.bill.lines.empty()) {
    out.msg = kind + "没有货品明细，不能保存！";
    out.field = OfferSaveResult::kLines;
    return false;
  }
  OfferWrite w{o};
  w.billAmount = LinesAmount(o.bill.lines);
  // discountAmount is billAmount scaled by the rate and rounded as money: 200 at 95 gives 190.
  w.discountAmount = RoundMoney(w.billAmount * o.bill.discountRate / 100);
  int64_t saleId = 0;
  // Each step wraps its exception in a UserFailure with its own message, so out.msg tells which
  // step failed.
  const bool ok = RunUserAction("CCustomerBLL::SaveSaleOffer", kSaveFailed, out.msg, [&] {
    const bool resaved = TakeOldOffer(o, w);
    const std::string date = o.bill.billDate.substr(0, 10);
    const int codeKind = o.mode == kOfferInquiry ? kCodeInquiry : kCodeQuotation;
    if (!resaved) {
      // Only a new bill takes a code, and an empty code stops the save.
      w.head.billCode = CVekDataCommon::GetNewBillCode(Db(), codeKind, date);
      if (w.head.billCode.empty()) throw std::runtime_error("no offer code");
      w.head.fileKey = CUtil::GetMiliSecondTime();
    }
    bool created = false;
    try {
      // created tells whether the counterpart was added by this save, which decides the customer
      // change file below.
      w.custCode = FindOrAddCounterpart(CUtil::Trim(o.bill.custName), o.mode, created);
    } catch (const std::exception& e) {
      throw UserFailure("保存客户资料失败!", e.what());
    }
    try {
      saleId = InsertOfferHeader(w);
    } catch (const std::exception& e) {
      throw UserFailure("保存销售主单数据失败!", e.what());
    }
    try {
      InsertOfferLines(w, saleId);
    } catch (const std::exception& e) {
      throw UserFailure("保存报价明细失败!", e.what());
    }
    std::string msg;
    if (!CVekDataCommon::SaveBillExtend(w.head.billCode, o.bill.custName, ExtendDocOf(o.bill.extend), msg))
      throw UserFailure(msg.empty() ? kSaveFailed : msg, "extension: " + msg);
    // The code counter advances only for a new bill and only after every write above succeeded; a
    // save that threw earlier leaves it as it was.
    if (!resaved) CVekDataCommon::IncreaseBillCode(Db(), codeKind, date);
    if (Files()) {
      VekSync::Owe("MakeSaleOfferFile", {w.head.billCode});
      // A customer change file is queued only for a counterpart this save added, and only for a
      // quotation.
      if (created && o.mode == kOfferQuotation) VekSync::Owe("MakeCustFile", {w.custCode});
    }
    return true;
  });
  if (!ok) return false;
  // out gets the id and code only on success; saleId was set inside the action.
  out.saleId = saleId;
  out.billCode = w.head.billCode;
  out.msg = kind + "保存成功！";
  return true;
}

OfferDeleteOutcome DeleteSaleOffers(const std::vector<int64_t>& saleIds) {
  OfferDeleteOutcome out;
  for (int64_t id : saleIds) {
    std::string msg, code;
    // Each bill runs in its own action, so one refusal doesn't stop the rest; code is set once the
    // header is read, so a refusal names the bill code, or the SaleID when the header was not
    // read.
    if (RunUserAction("CCustomerBLL::DeleteSaleOffers", "删除失败！", msg, [&] {
          OfferHead h;
          if (!ReadOfferHead(id, h)) throw UserRefusal("单据不存在！");
          code = h.billCode;
          // The extension goes first, and a failure there leaves this bill's rows in place.
          if (!h.billCode.empty() && !CVekDataCommon::DeleteBillExtend(h.billCode))
            throw std::runtime_error("extension of " + h.billCode);
          Db().ExecDML("Delete from T_SaleOfferMain where SaleID =?", {id});
          Db().ExecDML("Delete from T_SaleOfferItem where SaleID =?", {id});
          CVekDataCommon::AddLog(Db(), OfferKindText(static_cast<int>(h.mode)), "单据", "删除",
                                 "删除" + OfferKindText(static_cast<int>(h.mode)) + "[" +
                                     h.billCode + "]",
                                 "", 0);
          if (Files() && !h.billCode.empty()) VekSync::Owe("MakeDelSaleOfferFile", {h.billCode});
          return true;
        }))
      ++out.done;
    else
      out.refused.push_back((code.empty() ? std::to_string(id) : code) + "：" + msg);
  }
  return out;
}

bool OfferToSaleDraft(int64_t saleId, SaleDraft& d, std::string& msg) {
  SaleOffer o;
  if (!LoadSaleOffer(saleId, o, msg)) return false;
  // Inquiries can't become sale bills and are refused with kNoPurchaseSide.
  if (o.mode == kOfferInquiry) {
    msg = kNoPurchaseSide;
    return false;
  }
  d.custName = o.bill.custName;
  d.discountRate = o.bill.discountRate;
  d.sendAddr = o.bill.sendAddr;
  d.remark = "报价单[" + o.billCode + "]转入";
  d.lines = o.bill.lines;
  for (SaleDraftLine& l : d.lines) {
    // Clearing rowId makes each line new in the draft; each line takes the draft's date and is
    // recalculated.
    l.line.rowId.clear();
    l.line.saleDate = d.billDate.substr(0, 10);
    RecalcLine(l);
  }
  return true;
}

// ---- Prices quoted ----

bool LatestOfferPrice(const std::string& custCode, const std::string& prodId,
                      const std::string& prodItemId, const std::string& showUnitCode,
                      double& price) {
  // The highest ID is the latest line written for that customer, product, item and show unit.
  CDbQuery q = Db().ExecQuery(
      "select ProdShowPrice from T_SaleOfferItem where CompanyCode=? and ProdID=? and "
      "ProdItemID=? and ProdShowUnitCode=? order by ID DESC limit 1 ",
      {custCode, prodId, prodItemId, showUnitCode});
  if (q.eof()) return false;
  price = q.getFloatField(0);
  return true;
}

double UnitSalePrice(const std::string& prodId, const std::string& prodItemId,
                     const std::string& unitCode, double coefficient) {
  // With an item given, the item's price is used instead of the product's.
  const double base =
      prodItemId.empty()
          ? ReadDouble("select SalePrice from T_Prod where ProdID=?", {prodId})
          : ReadDouble("select SalePrice from T_ProdItem where ProdID=? and ProdItemID=?",
                       {prodId, prodItemId});
  const std::string baseUnit = ReadText("select UnitID from T_Prod where ProdID=?", {prodId});
  // An empty unit or the base unit takes the base price; another unit uses its own T_MultiUnit
  // price when above 0, else base times coefficient: 2 with coefficient 12 gives 24.
  if (unitCode.empty() || unitCode == baseUnit) return base;
  const double own = ReadDouble(
      "select SalePrice from T_MultiUnit where ProdID=? and UnitID=? order by ID limit 1",
      {prodId, unitCode});
  return own > 0 ? own : base * (coefficient > 0 ? coefficient : 1);
}

double OfferPriceCache::Price(const std::string& custCode, const std::string& prodId,
                              const std::string& prodItemId, const std::string& unitCode,
                              double coefficient) {
  // quoted_ is keyed per customer, while sale_ leaves the customer out and is shared by all
  // customers; the coefficient is in neither key, so the first call's coefficient decides a cached
  // fallback.
  const auto key = std::make_tuple(custCode, prodId, prodItemId, unitCode);
  if (auto it = quoted_.find(key); it != quoted_.end()) return it->second;
  double price = 0;
  if (!LatestOfferPrice(custCode, prodId, prodItemId, unitCode, price)) {
    const auto saleKey = std::make_tuple(prodId, prodItemId, unitCode);
    auto it = sale_.find(saleKey);
    if (it == sale_.end())
      it = sale_.emplace(saleKey, UnitSalePrice(prodId, prodItemId, unitCode, coefficient)).first;
    price = it->second;
  }
  // The answer is kept even when it came from the sale price, so for the cache's life a quote
  // written later is not seen.
  return quoted_[key] = price;
}

}  // namespace CCustomerBLL

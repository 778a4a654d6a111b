/*
 * Saves, loads, deletes, closes, reopens and re-prices sale orders kept in T_SaleOrderMain
 * (header) and T_SaleOrderItem (lines), together with their extension rows and any deposit
 * receipt. A save validates the input first, then runs one RunUserAction that removes the old
 * version, writes the header, lines and extension, advances the bill code counter, books the
 * deposit and recounts deliveries. Order lines and the sale lines delivered from them are linked
 * by RowIDs of the form "<FileKey>-<n>", so a resaved order keeps its FileKey and continues the
 * numbering. Most actions also owe change files through VekSync when Files() is true.
 */
#include "sales/order_actions.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <stdexcept>

#include "data/bill_code.h"
#include "data/bill_extend.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "ledger/bill_fees.h"
#include "ledger/customer_amounts.h"
#include "ledger/receipt_delete.h"
#include "ledger/receipt_save.h"
#include "receivables/statement.h"
#include "sales/order_lines.h"
#include "sales/sale_offer_actions.h"
#include "sales/sale_order_delivery.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr const char* kSaveOp = "CCustomerBLL::SaveSaleOrder";
constexpr const char* kSaveFailed = "保存销售订单失败!";

// What a save or a batch action reads of a saved order.
struct OrderHead {
  int64_t id = 0;
  std::string billCode, custCode, custName, fileKey, clientBillCode, createDate;
  double getAmount = 0, discountRate = 1, orderCount = 0, recCount = 0;
  int status = 0;
};

// Resets h before reading, so on a miss h holds only the given id and empty strings; callers that
// then use h.billCode get an empty code.
bool ReadHead(int64_t orderId, OrderHead& h) {
  h = OrderHead();
  h.id = orderId;
  int64_t status = 0;
  const bool found = ReadRowIf(
      "select BillCode,CompanyCode,CompanyName,FileKey,ClientBillCode,CreateDate,GetAmount,"
      "DiscountRate,OrderCount,RecCount,OrderStatus from T_SaleOrderMain where OrderID=?",
      {orderId},
      {&h.billCode, &h.custCode, &h.custName, &h.fileKey, &h.clientBillCode, &h.createDate,
       &h.getAmount, &h.discountRate, &h.orderCount, &h.recCount, &status});
  // OrderStatus is read as a 64-bit integer and narrowed here.
  h.status = static_cast<int>(status);
  return found;
}

// Formats a quantity with the shop's count decimal setting, for the delete log text.
std::string CountText(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot()); }

bool Files() { return VekSync::WritesChangeFiles(); }

// The deposit lines (type 17) of receipts that name the order.
std::vector<int64_t> DepositLines(const std::string& billCode) {
  std::vector<int64_t> ids;
  if (billCode.empty()) return ids;
  CDbQuery q = Db().ExecQuery(
      "select a.ID from T_Receipts a inner join T_ReceiptsMain b on a.MainBillID=b.ID where "
      "a.BillCode=? and a.BillType=? and b.BillType=? order by a.ID",
      {billCode, kRecLineDeposit, kRecMainDeposit});
  // Ordered by receipt line ID, so callers see the deposit lines in the order they were saved.
  for (; !q.eof(); q.nextRow()) ids.push_back(q.getInt64Field("ID"));
  return ids;
}

// True when later receipts drew on the order's deposit (a failed count counts as drawn).
bool DepositDrawnOn(const std::string& billCode) {
  for (int64_t line : DepositLines(billCode))
    if (CountReceiptUses(line) != 0) return true;
  return false;
}

// Removes the order's rows: its deposit receipts (unless kept; reversed on the customer),
// extension rows with their fee receipts, header and lines.
void RemoveOrderRows(const OrderHead& h, bool keepDeposit) {
  // The deposit receipts go first, so a failure leaves the header and lines untouched. The throw
  // carries the bill code for the log.
  if (!keepDeposit)
    for (int64_t line : DepositLines(h.billCode))
      if (!DeleteReceipt(line)) throw std::runtime_error("deposit receipt of " + h.billCode);
  if (!h.billCode.empty() && !CVekDataCommon::DeleteBillExtend(h.billCode))
    throw std::runtime_error("extension rows of " + h.billCode);
  // The header and line deletes run even when billCode is empty; they match by OrderID only.
  Db().ExecDML("delete from T_SaleOrderMain where OrderID=?", {h.id});
  Db().ExecDML("delete from T_SaleOrderItem where OrderID=?", {h.id});
}

// The customer of that name (CustType 1), created when the shop does not know it.
std::string FindOrAddCustomer(const std::string& name, bool& created) {
  try {
    // Any exception from the lookup or insert becomes a UserFailure, with the library's text kept
    // as the detail.
    return FindOrAddCounterpart(name, 1, created);
  } catch (const std::exception& e) {
    throw UserFailure("保存客户资料失败!", e.what());
  }
}

// True when sale lines were delivered from the order (RowIDs "<FileKey>-<n>").
bool HasDeliveries(const std::string& fileKey) {
  // An empty FileKey would make the range match every RowID starting with "-", so it is treated as
  // having no deliveries.
  return !fileKey.empty() &&
         ReadInt("select count(1) from T_SaleList where RowID>=? and RowID<?",
                 {fileKey + "-", fileKey + "."}) > 0;
}

// The highest line number the order's RowIDs ("<FileKey>-<n>") have used, on its lines or on
// sale lines delivered from it.
int LastLineNumber(const std::string& fileKey, const std::vector<SaleDraftLine>& lines) {
  int last = 0;
  // A RowID counts only if it starts with "<FileKey>-" and has at least one character after it.
  // With FileKey "K", "K-12" gives 12, while "K-" and "KX-5" are skipped.
  auto take = [&](const std::string& rowId) {
    if (rowId.size() <= fileKey.size() + 1 || rowId.compare(0, fileKey.size() + 1, fileKey + "-"))
      return;
    last = std::max(last, static_cast<int>(CUtil::ToInt(rowId.substr(fileKey.size() + 1))));
  };
  // Includes the incoming lines, so a kept RowID such as "K-9" still raises the floor even after
  // the stored rows were deleted.
  for (const SaleDraftLine& l : lines) take(l.line.rowId);
  // '-' + 1 is '.': the range holds exactly the RowIDs that start with "<FileKey>-".
  for (const char* table : {"T_SaleOrderItem", "T_SaleList"}) {
    CDbQuery q = Db().ExecQuery(std::string("select RowID from ") + table +
                                    " where RowID>=? and RowID<?",
                                {fileKey + "-", fileKey + "."});
    for (; !q.eof(); q.nextRow()) take(q.getStringField(0));
  }
  return last;
}

// Carries what one save writes. orderId, billCode, fileKey, createDate and clientBillCode come
// from the old version on a resave, or are new otherwise.
struct OrderWrite {
  const SaleOrder& o;
  int64_t orderId = 0;  // the saved order's id (kept), else 0
  std::string billCode, fileKey, custCode, createDate, clientBillCode;
  // Computed once before the action, so the header, deposit receipt and owe amount all use the
  // same figures.
  SaleOrderTotals totals;
};

// A new or resaved order's audit state depends on the SaleOrderAudit memory setting: "0" gives 3,
// and anything else gives 2.
int AuditStatusOfNew() { return CUtil::GetMemoryValue("SaleOrderAudit") == "0" ? 3 : 2; }

int64_t InsertHeader(const OrderWrite& w) {
  const std::string now = CUtil::GetCurDateTimeString(1);
  const std::string user = CUtil::GetMemoryValue("_CURUSERNAME");
  // The user's ID is looked up by name on each save. The name itself is stored as well.
  const int64_t userId = ReadInt("Select ID from T_User where UserName=?", {user});
  const SaleDraft& b = w.o.bill;
  // PayBillGetAmount and RecCount start at 0. GetAmount holds the deposit, and DiscountRate is
  // stored as a fraction, so a bill rate of 95 is written as 0.95.
  Db().ExecDML(
      "insert into T_SaleOrderMain(OrderID,BillCode,BillDate,CompanyCode,FileKey,CompanyName,"
      "BillAmount,DiscountAmount,DiscountRate,GetAmount,PayBillGetAmount,RecCount,OweAmount,"
      "OrderCount,UserID,UserName,Remark,SendAddr,CreateDate,LastUpdateDate,OrderStatus,"
      "AuditStatus,ClientBillCode,ClientNo) values(?,?,?,?,?,?,?,?,?,?,0,0,?,?,?,?,?,?,?,?,?,?,?,?)",
      {w.orderId > 0 ? DbValue(w.orderId) : DbValue(), w.billCode, b.billDate.substr(0, 10),
       w.custCode, w.fileKey, b.custName, Money(w.totals.billAmount),
       Money(w.totals.discountAmount), Ledger(b.discountRate / 100), Money(w.o.deposit),
       Money(w.totals.owe), LineNum(w.totals.quantity), userId, user, b.remark, b.sendAddr,
       w.createDate.empty() ? now : w.createDate, now, w.o.status, AuditStatusOfNew(),
       w.clientBillCode, CUtil::GetMemoryValue("MACHNO")});
  // A new order binds OrderID as null and takes the row id the database assigned. A resave
  // reinserts under its old id, so anything keyed by OrderID still matches.
  return w.orderId > 0 ? w.orderId : Db().LastInsertRowId();
}

void InsertLines(const OrderWrite& w, int64_t orderId) {
  const SaleDraft& b = w.o.bill;
  // Numbering continues after the highest number already used. With "K-12" as the highest, two
  // lines without a RowID become "K-13" and "K-14", so no number held by a delivered sale line is
  // reused.
  int next = LastLineNumber(w.fileKey, b.lines);
  for (const SaleDraftLine& l : b.lines) {
    const SaleBillLine& s = l.line;
    const std::string rowId =
        s.rowId.empty() ? w.fileKey + "-" + std::to_string(++next) : s.rowId;
    // The stored price is per base unit. A show price of 24 with coefficient 12 gives 2, and a
    // coefficient of 0 or less is treated as 1.
    const double basePrice = s.saleShowPrice / (s.coefficient > 0 ? s.coefficient : 1);
    // ProdShowCount is bound twice, once for ProdShowCount and once for OrderCount. The discounted
    // price is the base price times the line's discount rate, e.g. 2 × 0.9 = 1.8.
    Db().ExecDML(
        "insert into T_SaleOrderItem(OrderID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,"
        "ProdSearchCode,ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,"
        "ProdCount,RecCount,ProdShowCount,OrderCount,ProdPrice,ProdShowPrice,ProdDiscountPrice,"
        "ProdDiscountRate,ProdAmount,BillDate,Remark,RowID,ProdPicture,OrderStatus,AuditStatus) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {orderId, w.billCode, w.custCode, b.custName, s.saleCode, s.saleItemId,
         s.saleSearchCode, s.saleContent, s.saleProperty, UnitIdOf(s.saleUnitCode),
         UnitIdOf(s.saleShowUnitCode), LineNum(s.coefficient), LineNum(s.saleCount),
         LineNum(s.saleShowCount), LineNum(s.saleShowCount), LineNum(basePrice),
         LineNum(s.saleShowPrice), LineNum(basePrice * s.saleDiscountRate),
         LineNum(s.saleDiscountRate), Money(s.saleAmount), b.billDate.substr(0, 10), s.remark,
         rowId, s.salePicture, w.o.status, AuditStatusOfNew()});
    // LastInsertRowId must be read straight after the line insert: it is the item ID the line's
    // extension is stored under. Lines without an object extension store none.
    if (l.extend.isObject() &&
        !CVekDataCommon::SaveBillListEx(w.billCode, Db().LastInsertRowId(), l.extend))
      throw std::runtime_error("line extension");
  }
}

// The deposit: a receipt of the order (header and line type 17) into the prepaid balance.
void BookDeposit(const OrderWrite& w, int64_t orderId) {
  int64_t accId = 0;
  std::string accName;
  // Each failure throws. SaveSaleOrder turns the throw into a deposit-specific UserFailure, and
  // nothing after the failing step runs.
  if (!GetReceiptAccount(w.o.depositAccount, accId, accName))
    throw std::runtime_error("no account " + w.o.depositAccount);
  const std::string date = w.o.bill.billDate.substr(0, 10);
  // The receipt takes a new receipt code for the bill date. The counter is advanced only after
  // both receipt rows and the customer amounts are saved.
  const std::string recCode = CVekDataCommon::GetNewBillCode(Db(), kCodeReceipt, date);
  if (recCode.empty()) throw std::runtime_error("no receipt code");
  const std::string text = "订单[" + w.billCode + "]收订金" + MoneyText(w.o.deposit);
  ReceiptMainRow head;
  head.recCode = recCode;
  head.billId = orderId;
  head.billCode = w.billCode;
  head.billType = kRecMainDeposit;
  head.companyCode = w.custCode;
  head.companyName = w.o.bill.custName;
  // The receipt records the order's discounted amount as the bill amount and the deposit as
  // received. The line also carries the remaining owe amount.
  head.billAmount = w.totals.discountAmount;
  head.recAmount = w.o.deposit;
  head.remark = text;
  head.userName = CUtil::GetMemoryValue("_CURUSERNAME");
  head.recDate = date;
  const int64_t mainId = SaveReceiptMain(head);
  if (mainId <= 0) throw std::runtime_error("deposit header");
  ReceiptLineRow line;
  line.mainBillId = mainId;
  line.recCode = recCode;
  line.billId = orderId;
  line.billCode = w.billCode;
  line.billType = kRecLineDeposit;
  line.companyCode = w.custCode;
  line.companyName = w.o.bill.custName;
  line.amountType = kAmountBalance;
  line.billAmount = w.totals.discountAmount;
  line.recAmount = w.o.deposit;
  line.oweAmount = w.totals.owe;
  line.balanceAmount = w.o.deposit;
  line.recDate = date;
  line.remark = text;
  line.accountId = accId;
  line.accountName = accName;
  line.projectId = kProjectDeposit;
  line.projectName = kProjectDepositName;
  if (SaveReceiptLine(line) <= 0) throw std::runtime_error("deposit line");
  // Raises the customer's prepaid balance by the deposit. RemoveOrderRows reverses this when it
  // deletes the receipt.
  MoveCustomerAmounts(w.custCode, {.prepaid = w.o.deposit});
  CVekDataCommon::IncreaseBillCode(Db(), kCodeReceipt, date);
  if (Files()) {
    VekSync::Owe("MakeRecFile", {recCode});
    VekSync::Owe("MakeMobRecFile", {recCode});
    VekSync::Owe("MakeMobCustFile", {w.custCode});
  }
}

// Refusals that need no database.
bool CheckOrderInput(const SaleOrder& o, const SaleOrderTotals& t, OrderSaveResult& out) {
  using F = OrderSaveResult;
  // The checks run in order and only the first failure is reported, with the field it concerns for
  // the caller to focus.
  if (CUtil::Trim(o.bill.custName).empty()) {
    out = {0, "", "请输入客户名称！", F::kCustomer};
  } else if (o.bill.lines.empty()) {
    out = {0, "", "订单没有货品明细，不能保存！", F::kLines};
  } else if (o.deposit < -kHalfCent) {
    out = {0, "", "订金不能小于0！", F::kDeposit};
  } else if (o.deposit >= kHalfCent && o.deposit > t.discountAmount + kHalfCent) {
    out = {0, "", "订金不能大于订单金额！", F::kDeposit};
  } else {
    return true;
  }
  return false;
}

// The old version goes (for a saved order); false when there was none.
bool TakeOldVersion(const SaleOrder& o, OrderWrite& w, bool& keepDeposit) {
  keepDeposit = false;
  // A new order (orderId of 0 or less) has no old version, and w keeps its defaults.
  if (o.orderId <= 0) return false;
  OrderHead old;
  if (!ReadHead(o.orderId, old)) throw UserRefusal("单据不存在！");
  if (old.status == kOrderClosed) throw UserRefusal("订单已关闭，不能修改！");
  // The deposit stays booked when neither it nor the customer it was taken from changed.
  keepDeposit = IsZeroMoney(old.getAmount - o.deposit) && old.custName == CUtil::Trim(o.bill.custName) &&
                !DepositLines(old.billCode).empty();
  // A deposit that must be rebooked can be removed only while no later receipt used it. A kept
  // deposit needs no such check.
  if (!keepDeposit && DepositDrawnOn(old.billCode))
    throw UserRefusal("订单的订金已经使用，不能修改订金！");
  w.orderId = old.id;
  w.billCode = old.billCode;
  // An old order without a FileKey gets a new millisecond key here. Its lines are then renumbered
  // under that key.
  w.fileKey = old.fileKey.empty() ? CUtil::GetMiliSecondTime() : old.fileKey;
  w.createDate = old.createDate;
  w.clientBillCode = old.clientBillCode;
  try {
    // The old rows go before the new ones are written, so the header can be reinserted under the
    // same OrderID.
    RemoveOrderRows(old, keepDeposit);
  } catch (const std::exception& e) {
    throw UserFailure("删除原单据失败！", e.what());
  }
  return true;
}

}  // namespace

std::string OrderStatusText(int status) {
  // kOrderDelivering and kOrderDelivering3 show the same text. Any status not listed gives an
  // empty string.
  switch (status) {
    case kOrderDraft:
      return "草案";
    case kOrderDelivering:
    case kOrderDelivering3:
      return "发货中";
    case kOrderAwaitAudit:
      return "等待审核";
    case kOrderRejected:
      return "被驳回";
    case kOrderClosed:
      return "已关闭";
    case kOrderWithdrawn:
      return "已撤回";
    default:
      return "";
  }
}

SaleOrderTotals ComputeOrderTotals(const SaleOrder& o) {
  SaleOrderTotals t;
  // Quantity sums the shown counts and is rounded to 8 places to drop float noise.
  for (const SaleDraftLine& l : o.bill.lines) t.quantity += l.line.saleShowCount;
  t.quantity = CUtil::RoundAs(t.quantity, 8);
  t.billAmount = LinesAmount(o.bill.lines);
  // Example: lines totalling 100 with a rate of 95 give 95.00; a deposit of 30 then gives an owe
  // amount of 65.00.
  t.discountAmount = RoundMoney(t.billAmount * o.bill.discountRate / 100);
  t.owe = RoundMoney(t.discountAmount - o.deposit);
  return t;
}

SaleOrder NewSaleOrder() {
  SaleOrder o;
  o.bill.billDate = CUtil::GetCurDateTimeString(0);
  o.bill.custName.clear();
  Json::Value doc;
  // Takes the extension template for this kind with no bill code. If none can be read, an empty
  // JSON object is used, so extend is always an object.
  if (!CVekDataCommon::GetBillExtendDoc(kOrderExtendKind, "", doc)) doc = Json::Value(Json::objectValue);
  o.bill.extend = doc;
  return o;
}

bool LoadSaleOrder(int64_t orderId, SaleOrder& o, std::string& msg) {
  try {
    // Everything is built into r and moved into o only at the end, so o is left as it was when
    // loading fails.
    SaleOrder r;
    int64_t status = 0;
    double rate = 1;
    if (!ReadRowIf("select OrderID,BillCode,FileKey,BillDate,CompanyName,DiscountRate,GetAmount,"
                   "Remark,SendAddr,OrderStatus from T_SaleOrderMain where OrderID=?",
                   {orderId},
                   {&r.orderId, &r.billCode, &r.fileKey, &r.bill.billDate, &r.bill.custName, &rate,
                    &r.deposit, &r.bill.remark, &r.bill.sendAddr, &status})) {
      msg = "单据不存在！";
      return false;
    }
    // The saved status and deposit are kept beside the editable ones, so the caller can tell what
    // was changed.
    r.status = r.savedStatus = static_cast<int>(status);
    r.savedDeposit = r.deposit;
    // Reverses the fraction stored by InsertHeader: 0.95 becomes 95.
    r.bill.discountRate = CUtil::RoundAs(rate * 100, 6);
    r.bill.billCode = r.billCode;
    r.bill.saved = true;
    CDbQuery q = Db().ExecQuery(
        "select ProdID,ProdItemID,ProdSearchCode,ProdName,ProdProperty,ProdUnitCode,"
        "ProdShowUnitCode,Coefficient,OrderCount,ProdShowPrice,ProdDiscountRate,Remark,RowID,"
        "ProdPicture,RecCount,ID from T_SaleOrderItem where OrderID=? order by ID",
        {orderId});
    std::vector<int64_t> lineIds;
    for (; !q.eof(); q.nextRow()) {
      StoredLine s{q.getStringField(0), q.getStringField(1), q.getStringField(2),
                   q.getStringField(3), q.getStringField(4), q.getStringField(5),
                   q.getStringField(6), q.getFloatField(7), q.getFloatField(8),
                   q.getFloatField(9), q.getFloatField(10), q.getStringField(11),
                   q.getStringField(12), q.getStringField(13)};
      r.bill.lines.push_back(DraftLineOf(s));
      // delivered runs parallel to bill.lines and holds each line's RecCount.
      r.delivered.push_back(q.getFloatField(14));
      // lineIds keeps each line's item ID, in the same order, for the extension lookup below.
      lineIds.push_back(q.getInt64Field("ID"));
    }
    Json::Value doc;
    if (!CVekDataCommon::GetBillExtendDoc(kOrderExtendKind, r.billCode, doc))
      throw std::runtime_error("extension of " + r.billCode);
    r.bill.extend = doc;
    // A line's extension is looked up by bill code and item ID. Lines with no row keep the
    // extension DraftLineOf gave them.
    for (size_t i = 0; i < lineIds.size(); ++i) {
      const Json::Value ext = ReadRows(
          "select * from T_BillListExtend where BillID=? and BillItemID=? limit 1",
          {r.billCode, lineIds[i]});
      if (ext.size() == 1) r.bill.lines[i].extend = ext[0];
    }
    // The deposit account is the account name on the earliest deposit line for this bill code.
    r.depositAccount = ReadText(
        "select a.AccountName from T_Receipts a where a.BillCode=? and a.BillType=? order by "
        "a.ID limit 1",
        {r.billCode, kRecLineDeposit});
    o = std::move(r);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::LoadSaleOrder", e);
    msg = "读取订单失败！";
  }
  return false;
}

int64_t NeighbourSaleOrder(const std::string& billCode, bool next) {
  try {
    // Moves by BillCode order: next gives the smallest code after billCode, and otherwise the
    // largest code before it.
    return ReadInt(next ? "select OrderID from T_SaleOrderMain where BillCode>? order by BillCode "
                          "asc limit 1"
                        : "select OrderID from T_SaleOrderMain where BillCode<? order by BillCode "
                          "desc limit 1",
                   {billCode});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::NeighbourSaleOrder", e);
    // A query error is logged and reported as 0.
    return 0;
  }
}

bool SaveSaleOrder(const SaleOrder& o, OrderSaveResult& out) {
  out = OrderSaveResult();
  const SaleOrderTotals totals = ComputeOrderTotals(o);
  // Input refusals return before any database work, with out already filled by CheckOrderInput.
  if (!CheckOrderInput(o, totals, out)) return false;
  OrderWrite w{o};
  w.totals = totals;
  int64_t orderId = 0;
  // Every database step runs inside this one action. A UserRefusal or UserFailure thrown inside
  // ends it, and the message goes to out.msg.
  const bool ok = RunUserAction(kSaveOp, kSaveFailed, out.msg, [&] {
    bool keepDeposit = false;
    const bool resaved = TakeOldVersion(o, w, keepDeposit);
    const std::string date = o.bill.billDate.substr(0, 10);
    // Only a new order takes a fresh bill code and FileKey. A resave keeps the ones TakeOldVersion
    // copied into w.
    if (!resaved) {
      w.billCode = CVekDataCommon::GetNewBillCode(Db(), kCodeSaleOrder, date);
      if (w.billCode.empty()) throw std::runtime_error("no order code");
      w.fileKey = CUtil::GetMiliSecondTime();
    }
    bool created = false;
    w.custCode = FindOrAddCustomer(CUtil::Trim(o.bill.custName), created);
    try {
      orderId = InsertHeader(w);
    } catch (const std::exception& e) {
      throw UserFailure(kSaveFailed, e.what());
    }
    try {
      InsertLines(w, orderId);
    } catch (const std::exception& e) {
      throw UserFailure("保存销售订单明细失败!", e.what());
    }
    std::string msg;
    // The bill-level extension is saved after the lines. An empty message from the library falls
    // back to the generic save failure text.
    if (!CVekDataCommon::SaveBillExtend(w.billCode, o.bill.custName, ExtendDocOf(o.bill.extend), msg))
      throw UserFailure(msg.empty() ? kSaveFailed : msg, "extension: " + msg);
    // The order code counter advances only for a new order, and only after header, lines and
    // extension were written.
    if (!resaved) CVekDataCommon::IncreaseBillCode(Db(), kCodeSaleOrder, date);
    // A kept deposit is already booked; booking it again would double the customer's prepaid
    // balance.
    if (!keepDeposit && o.deposit >= kHalfCent) {
      try {
        BookDeposit(w, orderId);
      } catch (const std::exception& e) {
        throw UserFailure("保存销售订金收入失败!", e.what());
      }
    }
    // Deliveries already made count again for the lines they were made from.
    if (resaved && HasDeliveries(w.fileKey)) RecomputeSaleOrderDelivery(orderId);
    if (Files()) {
      VekSync::Owe("MakeSaleOrderFile", {w.billCode});
      if (created) VekSync::Owe("MakeCustFile", {w.custCode});
    }
    return true;
  });
  // On failure out keeps orderId 0 and an empty billCode, and msg holds the action's message.
  if (!ok) return false;
  out.orderId = orderId;
  out.billCode = w.billCode;
  out.msg = "订单保存成功！";
  return true;
}

// ---- Batch actions ----

namespace {

std::string Refused(const std::string& code, const std::string& why) {
  // With no bill code, such as when the header could not be read, a generic label prefixes the
  // reason.
  return (code.empty() ? std::string("订单") : code) + "：" + why;
}

void DeleteOneOrder(int64_t orderId, std::string& code) {
  OrderHead h;
  if (!ReadHead(orderId, h)) throw UserRefusal("单据不存在！");
  // code is set before any refusal that follows, so DeleteSaleOrders can name the order in its
  // refusal list.
  code = h.billCode;
  if (DepositDrawnOn(h.billCode)) throw UserRefusal("订单的订金已经使用，请先删除使用记录！");
  // Deleting never keeps the deposit: its receipts go and the customer's prepaid amount is
  // reversed.
  RemoveOrderRows(h, false);
  CVekDataCommon::AddLog(Db(), "销售订单", "订单", "删除",
                         "删除订单[" + h.billCode + "],订购数量[" + CountText(h.orderCount) +
                             "],发货数量[" + CountText(h.recCount) + "]",
                         "", 0);
  if (Files() && !h.billCode.empty()) VekSync::Owe("MakeDelSaleOrderFile", {h.billCode});
}

void SetStatusRows(int64_t orderId, int status) {
  // Header and lines always carry the same status. Only the header gets a new LastUpdateDate.
  Db().ExecDML("UPDATE T_SaleOrderMain SET OrderStatus=?,LastUpdateDate=? WHERE OrderID=?",
               {status, CUtil::GetCurDateTimeString(1), orderId});
  Db().ExecDML("UPDATE T_SaleOrderItem SET OrderStatus=? WHERE OrderID=?", {status, orderId});
}

}  // namespace

OrderBatchOutcome DeleteSaleOrders(const std::vector<int64_t>& orderIds) {
  OrderBatchOutcome out;
  for (int64_t id : orderIds) {
    std::string code, msg;
    // Each order runs in its own action, so a refused or failed order is listed and the rest are
    // still deleted.
    if (RunUserAction("CCustomerBLL::DeleteSaleOrders", "删除订单失败！", msg, [&] {
          DeleteOneOrder(id, code);
          return true;
        }))
      ++out.done;
    else
      out.refused.push_back(Refused(code, msg));
  }
  // The message reports only the count deleted; refusals are in out.refused.
  out.msg = "共删除了" + std::to_string(out.done) + "条订单！";
  return out;
}

OrderBatchOutcome DeleteSaleOrdersBefore(const std::string& day) {
  std::vector<int64_t> ids;
  try {
    // Compares against the first 10 characters of day, matching the stored BillDate. Orders dated
    // on that day itself are kept.
    CDbQuery q = Db().ExecQuery("Select OrderID from T_SaleOrderMain where BillDate < ? ",
                                {day.substr(0, 10)});
    for (; !q.eof(); q.nextRow()) ids.push_back(q.getInt64Field("OrderID"));
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::DeleteSaleOrdersBefore", e);
    OrderBatchOutcome out;
    out.msg = "删除订单失败！";
    return out;
  }
  return DeleteSaleOrders(ids);
}

OrderBatchOutcome CloseSaleOrders(const std::vector<int64_t>& orderIds) {
  OrderBatchOutcome out;
  std::vector<std::string> refused;
  int done = 0;
  // All orders share one action. A throw for any order ends the batch, and only out.msg is
  // returned, without done or refused.
  const bool ok = RunUserAction("CCustomerBLL::CloseSaleOrders", "关闭订单失败！", out.msg, [&] {
    // Counters are reset at the start of the lambda, so each run of it counts from zero.
    refused.clear();
    done = 0;
    for (int64_t id : orderIds) {
      OrderHead h;
      if (!ReadHead(id, h)) {
        refused.push_back(Refused("", "单据不存在！"));
        continue;
      }
      if (h.status == kOrderClosed) {
        refused.push_back(Refused(h.billCode, "订单已经关闭！"));
        continue;
      }
      SetStatusRows(id, kOrderClosed);
      // The close change file is keyed by FileKey, unlike the other change files here, which use
      // the bill code.
      if (Files()) VekSync::Owe("MakeSaleOrderCloseFile", {h.fileKey});
      ++done;
    }
    return true;
  });
  if (!ok) return out;
  out.done = done;
  out.refused = refused;
  out.msg = "已关闭" + std::to_string(done) + "条订单！";
  return out;
}

OrderBatchOutcome ReopenSaleOrders(const std::vector<int64_t>& orderIds) {
  OrderBatchOutcome out;
  std::vector<std::string> refused;
  int done = 0;
  const bool ok = RunUserAction("CCustomerBLL::ReopenSaleOrders", "反关闭订单失败！", out.msg, [&] {
    refused.clear();
    done = 0;
    for (int64_t id : orderIds) {
      OrderHead h;
      // A missing order and an order that is not closed get the same refusal. A missing order is
      // named by the generic label, since ReadHead left billCode empty.
      if (!ReadHead(id, h) || h.status != kOrderClosed) {
        refused.push_back(Refused(h.billCode, "订单没有关闭！"));
        continue;
      }
      SetStatusRows(id, kOrderDelivering);
      // After reopening, the delivery recount may set the status again, so it is read back below.
      RecomputeSaleOrderDelivery(id);
      if (Files()) VekSync::Owe("MakeSaleOrderFile", {h.billCode});
      // If the recount found every line delivered and closed the order again, it is counted as
      // refused, though the change file is still owed.
      if (ReadInt("select OrderStatus from T_SaleOrderMain where OrderID=?", {id}) == kOrderClosed)
        refused.push_back(Refused(h.billCode, "订单已全部发货！"));
      else
        ++done;
    }
    return true;
  });
  if (!ok) return out;
  out.done = done;
  out.refused = refused;
  out.msg = "已反关闭" + std::to_string(done) + "条订单！";
  return out;
}

bool SetSaleOrderStatus(int64_t orderId, int status, std::string& msg) {
  // Accepts statuses from kOrderDraft to kOrderWithdrawn except kOrderClosed; closing goes through
  // CloseSaleOrders.
  if (status < kOrderDraft || status > kOrderWithdrawn || status == kOrderClosed) {
    msg = "订单状态不正确！";
    return false;
  }
  return RunUserAction("CCustomerBLL::SetSaleOrderStatus", "修改订单状态失败！", msg, [&] {
    OrderHead h;
    if (!ReadHead(orderId, h)) throw UserRefusal("单据不存在！");
    if (h.status == kOrderClosed) throw UserRefusal("订单已关闭，请先反关闭！");
    Db().ExecDML("UPDATE T_SaleOrderMain SET OrderStatus=? WHERE OrderID=?;", {status, orderId});
    Db().ExecDML("UPDATE T_SaleOrderItem SET OrderStatus=? WHERE OrderID=?;", {status, orderId});
    if (Files()) VekSync::Owe("MakeSaleOrderFile", {h.billCode});
    // On success msg is replaced with the new status's text.
    msg = "订单已设为【" + OrderStatusText(status) + "】状态！";
    return true;
  });
}

// ---- Prices ----

namespace {

// Refreshes one order's lines and amounts; false when the order is left out.
bool RefreshOneOrder(int64_t orderId, OfferPriceCache& prices) {
  OrderHead h;
  // Closed and withdrawn orders, and ids with no header, are skipped and not counted.
  if (!ReadHead(orderId, h) || h.status == kOrderClosed || h.status == kOrderWithdrawn) return false;
  struct Line {
    int64_t id;
    std::string prodId, itemId, unit;
    double coefficient;
  };
  std::vector<Line> lines;
  {
    CDbQuery q = Db().ExecQuery(
        "select ID,ProdID,ProdItemID,ProdShowUnitCode,Coefficient from T_SaleOrderItem where "
        "OrderID=? order by ID",
        {orderId});
    for (; !q.eof(); q.nextRow())
      lines.push_back({q.getInt64Field("ID"), q.getStringField(1), q.getStringField(2),
                       q.getStringField(3), q.getFloatField(4)});
  }
  for (const Line& l : lines) {
    // Prices come from the shared cache for the customer, item, unit and coefficient, rounded to 4
    // places.
    const double price =
        CUtil::RoundAs(prices.Price(h.custCode, l.prodId, l.itemId, l.unit, l.coefficient), 4);
    // The amount keeps the line's discount, as its discounted price does.
    Db().ExecDML(
        "update T_SaleOrderItem set ProdPrice=round((?)/(CASE WHEN Coefficient=0 THEN 1 ELSE "
        "Coefficient END),8),ProdDiscountPrice=round((?)/(CASE WHEN Coefficient=0 THEN 1 ELSE "
        "Coefficient END)*ProdDiscountRate,8),ProdShowPrice=?,ProdAmount=round(ProdShowCount*(?)"
        "*ProdDiscountRate,2) where ID=? ",
        {price, price, price, price, l.id});
  }
  // The header total must be rewritten before the next update, which reads BillAmount. An order
  // with no lines gets 0.
  Db().ExecDML(
      "update T_SaleOrderMain set BillAmount=(select round(ifnull(sum(ProdAmount),0),2) from "
      "T_SaleOrderItem where OrderID=?) where OrderID=?",
      {orderId, orderId});
  // The deposit in GetAmount is unchanged, so the owe amount is the new discounted amount minus
  // that deposit.
  Db().ExecDML(
      "update T_SaleOrderMain set DiscountAmount=round(BillAmount*DiscountRate,2),"
      "OweAmount=round(round(BillAmount*DiscountRate,2)-GetAmount,2),LastUpdateDate=? where "
      "OrderID=? ",
      {CUtil::GetCurDateTimeString(1), orderId});
  if (Files()) VekSync::Owe("MakeSaleOrderFile", {h.billCode});
  return true;
}

}  // namespace

OrderBatchOutcome RefreshSaleOrderPrices(const std::vector<int64_t>& orderIds,
                                         const std::function<void(int, int)>& progress) {
  OrderBatchOutcome out;
  int done = 0;
  const int total = static_cast<int>(orderIds.size());
  const bool ok =
      RunUserAction("CCustomerBLL::RefreshSaleOrderPrices", "刷新订单价格失败！", out.msg, [&] {
        done = 0;
        // One price cache serves every order in the batch.
        OfferPriceCache prices;
        for (int i = 0; i < total; ++i) {
          if (RefreshOneOrder(orderIds[i], prices)) ++done;
          // Progress is reported every 50 orders and after the last one: for 120 orders, at 50,
          // 100 and 120. It is not called for an empty list.
          if (progress && ((i + 1) % 50 == 0 || i + 1 == total)) progress(i + 1, total);
        }
        return true;
      });
  if (!ok) return out;
  out.done = done;
  // A batch that refreshed nothing gets its own message instead of a zero count.
  out.msg = done == 0 ? "没有满足条件的订单需要刷新！"
                      : "已批量刷新 " + std::to_string(done) + "条订单价格！";
  return out;
}

}  // namespace CCustomerBLL

#include "sales/sale_bill.h"

#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <utility>

#include "customer/customer_records.h"
#include "data/bill_code.h"
#include "data/bill_extend.h"
#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/stock_ledger.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "ledger/bill_fees.h"
#include "ledger/customer_amounts.h"
#include "ledger/receipt_delete.h"
#include "ledger/receipt_save.h"
#include "member/card_ledger.h"
#include "member/member_points.h"
#include "receivables/receive.h"
#include "sales/sale_order_delivery.h"
#include "sync/change_files.h"
#include "sync/mob_files.h"
#include "sync/outbox.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// A step that ends the operation: the message for the user and the reason for the log.
struct Fail {
  std::string msg;
  std::string reason;
  bool refusal = false;  // the card ledger refused: msg is its text, shown as it is
};

// The card ledger's refusals of a returned card are shown as they are; anything else it
// reports is a failure of the line.
Fail CardFail(const std::string& cardMsg, const char* failed, const std::string& reason) {
  if (cardMsg == CVekDataCommon::kReturnedCardUndoRefusal ||
      cardMsg == CVekDataCommon::kReturnedCardRefusal)
    return Fail{cardMsg, reason + ": " + cardMsg, true};
  return Fail{failed, reason + ": " + cardMsg};
}

constexpr int kSaleSettlement = 1;  // T_MonthBalance.BillType of sales settlements
constexpr double kQtyEps = 1e-7;
constexpr const char* kSaleIssue = "销售出货";
constexpr const char* kLoanIssue = "借货出库";
constexpr const char* kPackageType = "套餐";
constexpr const char* kReturnablePackType = "退包装";
constexpr const char* kSaveFailed = "保存销售单失败!";
constexpr const char* kLineFailed = "保存销售明细失败!";

// Value of the text field fieldKey of a bill extension document ("" when absent).
std::string ExtendText(const Json::Value& doc, const char* fieldKey) {
  if (!doc.isObject() || !doc["Text"].isArray()) return "";
  for (const Json::Value& e : doc["Text"])
    if (e.isObject() && CJsonHelper::AsText(e, "FieldKey") == fieldKey)
      return CJsonHelper::AsText(e, "Value");
  return "";
}

// Key of the card operation a bill line made: the bill's FileKey, so that a re-save and a
// delete find the operations of the bill again.
std::string CardOptPrefix(const std::string& fileKey) { return fileKey + "-V"; }

// A product and product item.
using ProdItem = std::pair<std::string, std::string>;

struct Component {
  std::string prodID, itemID;
  double perUnit = 1;
};

// Moves qty of the item out of stock: the ledger row. The current stock of every item
// touched is set from the ledger once the lines are written (step 12), which is what
// decrementing it line by line and then recounting would leave, at half the statements.
void IssueStock(const std::string& prodID, const std::string& itemID, double qty,
                const std::string& changeType, const std::string& billCode,
                const std::string& billDate, const std::string& remark,
                const std::string& warehouse, double price, const std::string& custCode,
                std::set<ProdItem>& touched,
                const CVekDataCommon::StockItemFacts* known = nullptr) {
  if (std::fabs(qty) < kQtyEps) return;
  touched.insert({prodID, itemID});
  const std::string key = custCode.empty() ? "" : CUtil::GetMiliSecondTime();
  if (!CVekDataCommon::ChangStock(Db(),
                                  {.fileKey = key,
                                   .prodID = prodID,
                                   .prodItemID = itemID,
                                   .changeType = changeType,
                                   .billCode = billCode,
                                   .changeDate = billDate,
                                   .remark = remark,
                                   .warehouse = warehouse,
                                   .count = -qty,
                                   .price = price},
                                  known))
    throw Fail{kLineFailed, "stock movement of " + prodID};
  if (!custCode.empty())
    Db().ExecDML(
        "Update T_ProdStock set CustCode=?,UserID=? where FileKey=?",
        {custCode, static_cast<int64_t>(CUtil::ToInt(CUtil::GetMemoryValue("_CURUSERID"))), key});
}

std::vector<Component> Components(const std::string& prodID, const std::string& itemID,
                                  const char* ofType) {
  std::vector<Component> parts;
  std::string sql =
      "select B.RelProdID,B.RelProdItemID,B.NumCount from T_ProdBOM B where B.MainProdID=? AND "
      "(B.MainProdItemID=? OR B.MainProdItemID='')";
  DbParams params{prodID, itemID};
  if (ofType) {
    sql +=
        " AND (select V.ProdTypeName from V_PRODLISTEX V where V.ProdID=B.RelProdID AND "
        "V.ProdItemID=B.RelProdItemID limit 1)=?";
    params.emplace_back(ofType);
  }
  CDbQuery q = Db().ExecQuery(sql + " order by B.ID", params);
  for (; !q.eof(); q.nextRow())
    parts.push_back({q.getStringField(0), q.getStringField(1), q.getFloatField(2)});
  return parts;
}

// The product item of the line, created from the line when the shop does not have it yet.
CVekDataCommon::StockItemFacts ResolveProduct(const SaleBillLine& l, const std::string& billCode) {
  if (CVekDataCommon::StockItemFacts f =
          CVekDataCommon::GetStockItemFacts(Db(), l.saleCode, l.saleItemId);
      f.exists)
    return f;
  try {
    const std::string now = CUtil::GetCurDateTimeString(1);
    if (ReadInt("select count(1) from T_Prod where ProdID=?", {l.saleCode}) == 0)
      Db().ExecDML(
          "insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,Remark,CreateDate,"
          "UpdateDate) values(?,?,?,?,?,?,?,?)",
          {l.saleCode, l.saleCode, l.saleContent, l.saleSearchCode, l.saleUnitCode, l.saleProperty,
           now, now});
    if (!l.saleItemId.empty())
      Db().ExecDML(
          "insert into T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUVal,SearchCode,"
          "CreateDate,UpdateDate) values(?,?,?,?,?,?,?,?)",
          {l.saleCode, l.saleItemId, l.saleItemId, l.saleContent, l.saleProperty, l.saleSearchCode,
           now, now});
    if (!CVekDataCommon::ChangStock(Db(), {.prodID = l.saleCode,
                                           .prodItemID = l.saleItemId,
                                           .changeType = "初始库存",
                                           .billCode = billCode,
                                           .changeDate = CUtil::GetCurDateTimeString(0),
                                           .remark = "由单据[" + billCode + "]创建初始库存"}))
      throw Fail{"新增货品资料失败！", "opening stock of " + l.saleCode};
  } catch (const Fail&) {
    throw;
  } catch (const std::exception& e) {
    throw Fail{"新增货品资料失败！", e.what()};
  }
  return CVekDataCommon::GetStockItemFacts(Db(), l.saleCode, l.saleItemId);
}

double UnitCost(const std::string& prodID, const std::string& itemID, const std::string& date,
                double viewCost) {
  const double price = ReadDouble(
      "select Price from T_ProdCost where ProdID=? AND ProdItemID=? AND ChangeDate <=? order by "
      "ChangeDate DESC,ID DESC limit 1 ",
      {prodID, itemID, date});
  return price != 0 ? price : viewCost;
}

// A unit given by name becomes its T_Unit id; anything else stays as given.
std::string UnitId(const std::string& unit, std::map<std::string, std::string>& cache) {
  if (unit.empty()) return unit;
  auto it = cache.find(unit);
  if (it != cache.end()) return it->second;
  const std::string id = ReadText("Select UnitID from T_Unit where UnitName=?;", {unit});
  return cache[unit] = id.empty() ? unit : id;
}

// Resolves the customer by name, creating it when the shop does not know it.
std::string ResolveCustomer(const std::string& name) {
  std::string code = CustCodeByName(name);
  if (!code.empty()) return code;
  std::vector<std::string> fields(kCustFieldCount);
  fields[kCustName] = name;
  fields[kCustBirthDay] = "1900-01-01";
  fields.back() = "";
  std::string msg;
  if (SaveCustomer(code, msg, fields) != 1 || code.empty())
    throw Fail{"保存客户资料失败!", "customer " + name + ": " + msg};
  return code;
}

// ---- The receipt of the money taken with the bill ----

// One line of the bill's receipt per account paid into (type 1); what the payments list does
// not cover goes into the default account.
void BookAccountLines(const SaleBillSaveInput& in, const ReceiptLineRow& line, double cash,
                      const std::string& date) {
  std::vector<SaleBillPayment> pays = in.payments;
  double listed = 0;
  for (const SaleBillPayment& p : pays) listed += p.amount;
  if (!IsZeroMoney(RoundMoney(cash - listed))) pays.push_back({"", RoundMoney(cash - listed)});
  for (const SaleBillPayment& p : pays) {
    if (IsZeroMoney(p.amount)) continue;
    ReceiptLineRow c = line;
    if (!GetReceiptAccount(p.accountName, c.accountId, c.accountName))
      throw Fail{kSaveFailed, "no account " + p.accountName};
    c.billType = kRecLineSalePay;
    c.recAmount = RoundMoney(p.amount);
    c.projectId = kProjectSales;
    c.projectName = kProjectSalesName;
    c.remark = date + "[" + c.accountName + "]账户收款" + MoneyText(c.recAmount);
    if (SaveReceiptLine(c) <= 0) throw Fail{kSaveFailed, "receipt line"};
  }
}

// The part paid from the prepaid balance (type 19), drawn on the customer's deposits.
void BookBalanceLine(const ReceiptLineRow& line, const SaleBillHeader& h, double bal,
                     int64_t mainId, const std::string& recCode, const std::string& date) {
  ReceiptLineRow b = line;
  if (!GetReceiptAccount("", b.accountId, b.accountName))
    throw Fail{kSaveFailed, "no default account"};
  b.billType = kRecLineBalance;
  b.recAmount = bal;
  b.balanceAmount = bal;
  b.projectId = kProjectDeposit;
  b.projectName = kProjectDepositName;
  b.remark = "扣余额" + MoneyText(bal);
  if (SaveReceiptLine(b) <= 0) throw Fail{kSaveFailed, "balance line"};
  if (bal > 0) DrawOnDeposits(h.companyCode, h.companyName, bal, mainId, recCode, date);
}

// The part of the money taken that member cards paid from their stored value (card uses
// marked "Pays"): it was received when the cards were charged, so no account takes it again.
double PaidByCards(const SaleBillSaveInput& in) {
  const Json::Value& data = in.cardData;
  const Json::Value& cards = data.isObject() ? data["Cards"] : Json::Value::nullSingleton();
  double paid = 0;
  for (Json::ArrayIndex k = 0; cards.isArray() && k < cards.size(); ++k)
    if (cards[k].isObject() && CJsonHelper::AsText(cards[k], "Pays") == "1")
      paid += CUtil::ToDouble(CJsonHelper::AsText(cards[k], "Amount"));
  return RoundMoney(paid);
}

// The part paid by member cards (type 20): a line that pays the bill without an account.
void BookCardPaidLine(const ReceiptLineRow& line, double paid) {
  ReceiptLineRow c = line;
  c.billType = kRecLineVipCard;
  c.recAmount = paid;
  c.accountId = 0;
  c.accountName = "会员卡";
  c.projectId = kProjectSales;
  c.projectName = kProjectSalesName;
  c.remark = "会员卡支付" + MoneyText(paid);
  // The card operations are found by the bill's key (CardOptPrefix), as the delete does; a
  // line naming one operation would make deleting it delete the whole receipt.
  c.srcBillFileKey.clear();
  if (SaveReceiptLine(c) <= 0) throw Fail{kSaveFailed, "card paid line"};
}

// The receipt of the money taken with the bill: a header of type 1 with the lines of the
// accounts paid into, of the part paid from the balance and of the part member cards paid.
// Returns the receipt code ("" when nothing was taken).
std::string BookSaleReceipt(const SaleBillSaveInput& in, int64_t saleId, const SaleBillHeader& h) {
  const double get = RoundMoney(h.getAmount), bal = RoundMoney(h.balAmount);
  if (IsZeroMoney(get) && IsZeroMoney(bal)) return "";
  const double byCards = PaidByCards(in);
  const double cash = RoundMoney(get - bal - byCards);
  const std::string date = h.billDate.substr(0, 10);
  const std::string recCode = CVekDataCommon::GetNewBillCode(Db(), kCodeReceipt, date);
  if (recCode.empty()) throw Fail{kSaveFailed, "no receipt code"};

  ReceiptMainRow head;
  head.recCode = recCode;
  head.billId = saleId;
  head.billCode = h.billCode;
  head.billType = kRecLineSalePay;
  head.companyCode = h.companyCode;
  head.companyName = h.companyName;
  head.billAmount = RoundMoney(h.discountAmount) * h.copies;
  head.recAmount = get;
  head.oweAmount = SaleBillOweAmount(h);
  head.remark = date + "单据收款" + MoneyText(cash) + " ";
  head.userName = CUtil::GetMemoryValue("_CURUSERNAME");
  head.recDate = date;
  head.clientBillCode = h.clientBillCode;
  const int64_t mainId = SaveReceiptMain(head);
  if (mainId <= 0) throw Fail{kSaveFailed, "receipt header"};
  CVekDataCommon::IncreaseBillCode(Db(), kCodeReceipt, date);
  Db().ExecDML("Update T_Sale set FileKey =? where BillCode=?", {h.fileKey, h.billCode});

  ReceiptLineRow line;
  line.mainBillId = mainId;
  line.recCode = recCode;
  line.billId = saleId;
  line.billCode = h.billCode;
  line.companyCode = h.companyCode;
  line.companyName = h.companyName;
  line.amountType = kAmountMoney;
  line.billAmount = head.billAmount;
  line.oweAmount = head.oweAmount;
  line.recDate = date;
  line.clientBillCode = h.clientBillCode;
  line.srcBillFileKey = h.fileKey;
  if (!IsZeroMoney(cash)) BookAccountLines(in, line, cash, date);
  if (!IsZeroMoney(bal)) BookBalanceLine(line, h, bal, mainId, recCode, date);
  if (!IsZeroMoney(byCards)) BookCardPaidLine(line, byCards);
  return recCode;
}

void QueueSaveFiles(const std::string& billCode, bool isNew, const std::string& recCode) {
  if (!VekSync::WritesChangeFiles()) return;
  VekSync::Owe("MakeSaleFile", {billCode, isNew ? "1" : "0"});
  VekSync::Owe("MakeMobSaleFile", {billCode});
  if (!recCode.empty()) VekSync::Owe("MakeMobRecFile", {recCode});
}

// Removes the code from the SYSCONFIG list of bills that still wait for a save.
void DropNeedSave(const std::string& billCode) {
  std::string list = CUtil::GetVekClientINIVal("SYSCONFIG", "SALEBILLNEEDSAVE", "");
  const std::string item = "," + billCode + ",";
  bool changed = false;
  for (size_t pos; (pos = list.find(item)) != std::string::npos; changed = true)
    list.erase(pos, item.size());
  if (changed) CUtil::SetVekClientINIVal("SYSCONFIG", "SALEBILLNEEDSAVE", list);
}

// ---- Receipts that collected a bill's debt later (receipts of owed bills) ----

// The lines that paid the bill after it was saved, in money (type 3) or from the prepaid
// balance (type 19), whatever receipt they sit in: they name the bill by its key
// (SrcBillFileKey) or its code. Lines under deposits (what a receipt drew from them) and bill
// fees are not payments of the bill.
constexpr const char* kLaterLinesOfBill =
    " from T_Receipts a inner join T_ReceiptsMain m on a.MainBillID=m.ID where a.BillType in "
    "(?,?) And m.BillType not in (?,?) And ((a.SrcBillFileKey=? And a.SrcBillFileKey<>'') Or "
    "(a.BillCode=? And a.BillCode<>''))";

DbParams LaterLinesParams(const std::string& billCode, const std::string& fileKey) {
  return {kRecLineSaleRec, kRecLineBalance, kRecMainDeposit, kRecMainFee, fileKey, billCode};
}

struct ReceiptRef {
  int64_t id = 0;
  std::string recCode;
};

std::vector<ReceiptRef> LaterReceiptsOfBill(const std::string& billCode,
                                            const std::string& fileKey) {
  std::vector<ReceiptRef> refs;
  CDbQuery q =
      Db().ExecQuery(std::string("select distinct m.ID as ID,m.RecCode") + kLaterLinesOfBill,
                     LaterLinesParams(billCode, fileKey));
  for (; !q.eof(); q.nextRow()) refs.push_back({q.getInt64Field("ID"), q.getStringField(1)});
  return refs;
}

// Deleting a bill reverses every line that paid it later, whatever receipt it sits in; a
// receipt left without lines goes whole, and its code is added to gone.
void ReverseLaterReceipts(const std::string& billCode, const std::string& fileKey,
                          std::vector<std::string>& gone) {
  std::vector<int64_t> lines;
  {
    CDbQuery q = Db().ExecQuery(std::string("select a.ID as ID") + kLaterLinesOfBill,
                                LaterLinesParams(billCode, fileKey));
    for (; !q.eof(); q.nextRow()) lines.push_back(q.getInt64Field("ID"));
  }
  if (lines.empty()) return;
  const std::vector<ReceiptRef> receipts = LaterReceiptsOfBill(billCode, fileKey);
  if (!DeleteReceiptLines(lines)) throw Fail{"", "receipt lines paying " + billCode};
  for (const ReceiptRef& r : receipts)
    if (ReadInt("select count(1) from T_ReceiptsMain where ID=?", {r.id}) == 0)
      gone.push_back(r.recCode);
}

// A bill moving to another customer takes the receipts that collected its debt along, each
// as a whole. A receipt that also paid other documents or used the prepaid balance (drawn on
// the first customer's deposits) cannot move: the re-save is refused until it is deleted.
std::vector<ReceiptRef> ReceiptsToMove(const std::string& billCode, const std::string& fileKey) {
  std::vector<ReceiptRef> refs = LaterReceiptsOfBill(billCode, fileKey);
  for (const ReceiptRef& r : refs) {
    const int64_t foreign = ReadInt(
        "select count(1) from T_Receipts where MainBillID=? And (BillType=? Or Not ((BillType=? "
        "And ((SrcBillFileKey=? And SrcBillFileKey<>'') Or (BillCode=? And BillCode<>'')))))",
        {r.id, kRecLineBalance, kRecLineSaleRec, fileKey, billCode});
    if (foreign > 0)
      throw Fail{"收款单[" + r.recCode +
                     "]还收了其他单据或用了客户余额，单据不能改为其他客户，请先删除该收款单！",
                 "receipt " + r.recCode + " cannot follow " + billCode};
  }
  return refs;
}

// The receipts follow the bill to its customer, header and lines together.
void MoveReceipts(const std::vector<ReceiptRef>& refs, const SaleBillHeader& h) {
  for (const ReceiptRef& r : refs) {
    Db().ExecDML("Update T_ReceiptsMain set CompanyCode=?,CompanyName=? where ID=?",
                 {h.companyCode, h.companyName, r.id});
    Db().ExecDML("Update T_Receipts set CompanyCode=?,CompanyName=? where MainBillID=?",
                 {h.companyCode, h.companyName, r.id});
    if (VekSync::WritesChangeFiles()) {
      VekSync::Owe("MakeRecFile", {r.recCode});
      VekSync::Owe("MakeMobRecFile", {r.recCode});
    }
  }
}

// ---- Delete ----

struct BillToDelete {
  int64_t saleId = 0;
  std::string billCode, custCode, billDate, fileKey, bizStatus, clientBillCode;
  int billType = 0;
};

// What the delete does with the bill's receipts.
enum class ReceiptsKept {
  kNone,       // a delete: every receipt line that paid the bill is reversed
  kLaterOnes,  // a re-save: the receipts received later stay with the bill (its key)
};

BillToDelete ReadBillToDelete(int64_t saleId) {
  BillToDelete b;
  b.saleId = saleId;
  if (!ReadRowIf(
          "Select BillCode,CompanyCode,BillDate,FileKey,BizStatus,BillType,ClientBillCode from "
          "T_Sale where SaleID=?",
          {saleId},
          {&b.billCode, &b.custCode, &b.billDate, &b.fileKey, &b.bizStatus, &b.billType,
           &b.clientBillCode}))
    throw Fail{"单据不存在！", "no sale bill " + std::to_string(saleId)};
  return b;
}

// An audited bill, a bill within a settled period, and a bill paid by a member card that has
// since been returned (until the return is undone) stay.
void CheckDeletable(const BillToDelete& b) {
  if (b.bizStatus == kSaleBizAudited) throw Fail{"已审核的单据不能删除！", "audited " + b.billCode};
  if (!b.fileKey.empty()) {
    const std::string prefix = CardOptPrefix(b.fileKey);
    if (ReadInt("select count(1) from T_VipCardOptList o join T_VipCard c on c.CardID=o.CardID "
                "where o.OptID>? And o.OptID<? And o.IsDelete=0 And c.Status=?",
                {prefix, prefix + "\x7f", kCardReturned}) > 0)
      throw Fail{CVekDataCommon::kReturnedCardUndoRefusal, "returned card paid " + b.billCode,
                 true};
  }
  if (CUtil::GetMemoryValue("_CLIENT_UPDATE") == "1") return;
  const std::string balDate =
      ReadText("SELECT BalDate FROM T_MonthBalance WHERE BillType=? order by ID desc  Limit 1; ",
               {kSaleSettlement});
  if (!balDate.empty() && b.billDate <= balDate) {
    CSuperLog::WriteLog("单据锁定,删除失败！", 1, true);
    throw Fail{"单据锁定,删除失败！", "locked " + b.billCode};
  }
}

// The receipts whose header names the bill: all of them but its fees (allReceipts), else the
// one taken with the bill. Each deletion gives the customer back what the receipt took from
// the debt and the prepaid balance. Returns their codes.
std::vector<std::string> DeleteOwnReceipts(const BillToDelete& b, bool allReceipts) {
  CDBAdapter& db = Db();
  std::vector<std::string> recCodes;
  {
    CDbQuery q = allReceipts
                     ? db.ExecQuery(
                           "select RecCode from T_ReceiptsMain where BillCode=? AND BillCode<>'' "
                           "AND BillType<>? ",
                           {b.billCode, kRecMainFee})
                     : db.ExecQuery(
                           "select RecCode from T_ReceiptsMain where BillCode=? AND BillCode<>'' "
                           "AND BillType=? ",
                           {b.billCode, kRecLineSalePay});
    for (; !q.eof(); q.nextRow()) recCodes.push_back(q.getStringField(0));
  }
  for (const std::string& rec : recCodes) {
    const int64_t lineId =
        ReadInt("select ID from T_Receipts where RecCode=? order by ID limit 1", {rec});
    if (lineId > 0) {
      if (!DeleteReceipt(lineId)) throw Fail{"", "receipt " + rec};
    } else {
      db.ExecDML("Delete from T_ReceiptsMain where RecCode=? ", {rec});
    }
  }
  return recCodes;
}

// Gives the batches the bill drew from back what it took, and removes its ledger rows.
// Returns the product items it moved; their current stock is set from the ledger at the end,
// which is what adding each row back would leave.
std::set<ProdItem> ReverseStock(const std::string& billCode) {
  std::set<ProdItem> touched;
  if (billCode.empty()) return touched;
  CDBAdapter& db = Db();
  struct Row {
    std::string fileKey, prodID, itemID;
  };
  std::vector<Row> rows;
  {
    CDbQuery q = db.ExecQuery("SELECT FileKey,ProdID,ProdItemID FROM T_ProdStock WHERE BillCode=?",
                              {billCode});
    for (; !q.eof(); q.nextRow())
      rows.push_back({q.getStringField(0), q.getStringField(1), q.getStringField(2)});
  }
  for (const Row& r : rows) {
    touched.insert({r.prodID, r.itemID});
    if (r.fileKey.empty()) continue;
    std::vector<std::pair<std::string, double>> drawn;
    {
      CDbQuery q = db.ExecQuery("select InFileKey,SendCount from T_ProdStockPc where OutFileKey=?",
                                {r.fileKey});
      for (; !q.eof(); q.nextRow()) drawn.push_back({q.getStringField(0), q.getFloatField(1)});
    }
    for (const auto& [inKey, sent] : drawn)
      db.ExecDML("Update T_ProdStock set SendCount=SendCount-(?) where FileKey=? ",
                 {Ledger(sent), inKey});
    if (!drawn.empty()) db.ExecDML("Delete from T_ProdStockPc where OutFileKey=?", {r.fileKey});
  }
  db.ExecDML("Delete from T_ProdStock where BillCode=?;", {billCode});
  for (const Row& r : rows)
    if (!r.fileKey.empty())
      CVekDataCommon::AddMobSyncRow(db, "MakeMobStockChangeFile", r.fileKey, 1);
  for (const auto& [prod, item] : touched) {
    double cost = 0;
    if (!CVekDataCommon::UpdateBatchCostPrice(db, prod, item, cost))
      throw Fail{"", "batch cost of " + prod};
  }
  return touched;
}

// Removes the header and lines. The bill as its receipts' deletion left it: what it still
// owes and took from the balance without a receipt line is what the customer gets back.
// Returns the sale order lines the bill delivered on.
std::vector<std::string> RemoveBillRows(const BillToDelete& b) {
  CDBAdapter& db = Db();
  double owe = 0, bal = 0;
  ReadRowIf("select OweAmount,BalAmount from T_Sale where SaleID=?", {b.saleId}, {&owe, &bal});
  std::vector<std::string> rowIds;
  {
    CDbQuery q =
        db.ExecQuery("select RowID from T_SaleList where SaleID=? AND RowID<>''", {b.saleId});
    for (; !q.eof(); q.nextRow()) rowIds.push_back(q.getStringField(0));
  }
  db.ExecDML("Delete from T_Sale where SaleID=?", {b.saleId});
  db.ExecDML("Delete from T_SaleList where SaleID=?", {b.saleId});
  if (b.billType != kSaleBillNoMoney && !b.custCode.empty())
    MoveCustomerAmounts(b.custCode, {.owed = -owe, .prepaid = bal});
  return rowIds;
}

// The member card operations of the bill's lines (keyed after the bill's FileKey), and the
// points it earned (type 3).
void UndoCardsAndPoints(const BillToDelete& b) {
  if (!b.fileKey.empty()) {
    const std::string prefix = CardOptPrefix(b.fileKey);
    std::vector<std::string> opts;
    {
      CDbQuery q = Db().ExecQuery(
          "select OptID from T_VipCardOptList where OptID>? AND OptID<? AND IsDelete=0",
          {prefix, prefix + "\x7f"});
      for (; !q.eof(); q.nextRow()) opts.push_back(q.getStringField(0));
    }
    for (const std::string& opt : opts) {
      std::string cardMsg;
      if (!CVekDataCommon::DeleteVipOpt(opt, false, &cardMsg))
        throw CardFail(cardMsg, "", "card operation " + opt);
    }
  }
  if (!b.billCode.empty() &&
      !DeleteBillScore(b.billCode, b.clientBillCode.empty() ? b.billCode : b.clientBillCode,
                       kScoreSale))
    throw Fail{"", "points of " + b.billCode};
}

void RecountTouched(const std::set<ProdItem>& touched) {
  std::vector<std::string> prods, items;
  for (const auto& [prod, item] : touched) {
    prods.push_back(prod);
    if (!item.empty()) items.push_back(item);
  }
  if (!CVekDataCommon::RecountStock(Db(), prods, items, 0))
    throw Fail{"更新货品当前库存失败！", "stock recount"};
}

// The whole delete, throwing Fail.
void DeleteSaleBillImpl(int64_t saleId, bool allReceipts, ReceiptsKept kept) {
  const BillToDelete b = ReadBillToDelete(saleId);
  CheckDeletable(b);
  // Receipts first, while the bill still carries what they moved on it.
  std::vector<std::string> recCodes = DeleteOwnReceipts(b, allReceipts);
  if (kept == ReceiptsKept::kNone) ReverseLaterReceipts(b.billCode, b.fileKey, recCodes);
  const std::set<ProdItem> touched = ReverseStock(b.billCode);
  const std::vector<std::string> rowIds = RemoveBillRows(b);
  if (!CVekDataCommon::DeleteBillExtend(b.billCode) ||
      !CVekDataCommon::DeleteBillListEx(b.billCode))
    throw Fail{"", "bill extension"};
  UndoCardsAndPoints(b);
  for (int64_t order : SaleOrdersOfRows(rowIds)) RecomputeSaleOrderDelivery(order);
  RecountTouched(touched);
  if (VekSync::WritesChangeFiles()) {
    VekSync::Owe("MakeDelSaleFile", {b.billCode});
    VekSync::Owe("MakeMobSaleFile", {b.billCode, "1"});
    for (const std::string& rec : recCodes) VekSync::Owe("MakeMobRecFile", {rec, "1"});
  }
}

// ---- Save ----

// One save as its steps go.
struct SaveRun {
  const SaleBillSaveInput& in;
  SaleBillHeader h;
  bool noMoney = false;
  int codeKind = kCodeSale;
  bool drewCode = false, codeChanged = false, reSave = false;
  std::string oldClientNo;
  std::vector<ReceiptRef> movingReceipts;  // receipts following the bill to a new customer
  int64_t saleId = 0;
  std::set<ProdItem> touched;
  std::vector<std::string> rowIds;
  double totalCost = 0, totalBonus = 0;
  int optSeq = 0;  // card operations of the bill so far
};

// Step 1: the operator, the date, a new code when none is given, the key.
void PrepareCode(SaveRun& r) {
  SaleBillHeader& h = r.h;
  h.userName = CUtil::GetMemoryValue("_CURUSERNAME");
  if (h.billDate.empty()) h.billDate = CUtil::GetCurDateTimeString(0);
  r.noMoney = h.billType == kSaleBillNoMoney;
  r.codeKind = r.noMoney ? kCodeSaleNoMoney : kCodeSale;
  if (h.billCode.empty()) {
    h.billCode = CVekDataCommon::GetNewBillCode(Db(), r.codeKind, h.billDate);
    if (h.billCode.empty()) throw Fail{kSaveFailed, "no bill code"};
    r.drewCode = true;
  }
  r.codeChanged = r.drewCode;
  if (CUtil::CharCount(h.fileKey) <= 10) h.fileKey = CUtil::GetMiliSecondTime();
}

// Step 2, a re-save: the old bill goes with all its effects; its key, client codes and the
// money received on it later stay with the bill (and follow it to another customer).
void ReplaceEarlierBill(SaveRun& r) {
  r.reSave = r.in.saleId > 0;
  r.h.recBillGetAmount = 0;
  if (!r.reSave) return;
  std::string oldCode, oldKey, oldCust;
  if (!ReadRowIf("SELECT BillCode,ClientBillCode,ClientNo,FileKey,CompanyCode FROM T_Sale where "
                 "SaleID=?;",
                 {r.in.saleId}, {&oldCode, &r.h.clientBillCode, &r.oldClientNo, &oldKey, &oldCust}))
    throw Fail{"删除原单据失败！", "no sale bill " + std::to_string(r.in.saleId)};
  if (!oldKey.empty()) r.h.fileKey = oldKey;
  r.codeChanged = r.codeChanged || oldCode != r.h.billCode;
  if (CustCodeByName(r.h.companyName) != oldCust)
    r.movingReceipts = ReceiptsToMove(oldCode, r.h.fileKey);
  r.h.recBillGetAmount = RoundMoney(ReadDouble(
      "Select Sum(ifnull(RecAmount,0)) as RecAmount from T_Receipts where AmountType=? AND "
      "BillType in (?,?) AND BillID=?",
      {kAmountBalance, kRecLineSaleRec, kRecLineBalance, r.in.saleId}));
  try {
    DeleteSaleBillImpl(r.in.saleId, false, ReceiptsKept::kLaterOnes);
  } catch (const Fail& f) {
    if (f.refusal) throw;
    throw Fail{"删除原单据失败！",
               "delete of the earlier bill: " + (f.reason.empty() ? f.msg : f.reason)};
  } catch (const std::exception& e) {
    throw Fail{"删除原单据失败！", std::string("delete of the earlier bill: ") + e.what()};
  }
}

// Step 3: the customer, created when the shop does not know it, and its currency.
void ResolveCustomerAndCurrency(SaveRun& r) {
  r.h.companyCode = ResolveCustomer(r.h.companyName);
  const std::string curName = ExtendText(r.in.billExtend, "CurName");
  if (curName.empty()) return;
  const std::string curId = ReadText("select CurID from T_Currency where CurName= ? ;", {curName});
  if (curId.empty() && curName != CVekDataCommon::kBaseCurName) throw Fail{"币种不存在！", curName};
  Db().ExecDML("Update T_Customer set CurID=? where CustCode=?",
               {curId.empty() ? std::string(CVekDataCommon::kBaseCurID) : curId, r.h.companyCode});
}

// Step 4 and 5: the header, and no stray lines under its id.
void WriteHeader(SaveRun& r) {
  try {
    r.saleId = InsertSaleBillHeader(r.h);
  } catch (const std::exception& e) {
    throw Fail{"保存销售主单数据失败!", e.what()};
  }
  if (r.saleId <= 0) throw Fail{"保存销售主单数据失败!", "no SaleID"};
  if (r.reSave)
    Db().ExecDML("Update T_Sale set ClientNo=? where SaleID=?", {r.oldClientNo, r.saleId});
  Db().ExecDML("Delete from T_SaleList where SaleID=?", {r.saleId});
}

// What every line of one save shares.
struct LineContext {
  bool ownCost = false, returnPackage = false;
  std::string warehouse, shopName;
  std::map<std::string, std::string> units;
};

// The stock a line moves: the product (or a package's components) leaves stock, and the
// returnable packaging of the product is lent to the customer.
void MoveLineStock(SaveRun& r, const LineContext& ctx, const SaleBillLine& l,
                   const CVekDataCommon::StockItemFacts& prod) {
  const SaleBillHeader& h = r.h;
  const double soldQty = l.saleCount * h.copies;
  const double stockQty = soldQty - l.deductCount;
  if (prod.typeName == kPackageType) {
    for (const Component& c : Components(l.saleCode, l.saleItemId, nullptr))
      IssueStock(c.prodID, c.itemID, stockQty * c.perUnit, kSaleIssue, h.billCode, h.billDate, "",
                 ctx.warehouse, 0, "", r.touched);
  } else {
    IssueStock(l.saleCode, l.saleItemId, stockQty, kSaleIssue, h.billCode, h.billDate, "",
               ctx.warehouse, l.salePrice, "", r.touched, &prod);
  }
  if (!ctx.returnPackage) return;
  for (const Component& c : Components(l.saleCode, l.saleItemId, kReturnablePackType))
    IssueStock(c.prodID, c.itemID, soldQty * c.perUnit, kLoanIssue, h.billCode, h.billDate,
               "销售自动生产借出记录", ctx.warehouse, 0, h.companyCode, r.touched);
}

// Member card use of line i: stored-value or count cards, and package card items.
void BookLineCardUse(SaveRun& r, const LineContext& ctx, size_t i, const SaleBillLine& l) {
  const SaleBillHeader& h = r.h;
  const Json::Value& data = r.in.cardData;
  const Json::Value& cards = data.isObject() ? data["Cards"] : Json::Value::nullSingleton();
  const Json::Value& packs =
      data.isObject() ? data["VipCardPackage"] : Json::Value::nullSingleton();
  auto ofLine = [i](const Json::Value& e) {
    return e.isObject() && CUtil::ToInt(CJsonHelper::AsText(e, "Line")) == (long long)i;
  };
  for (Json::ArrayIndex k = 0; cards.isArray() && k < cards.size(); ++k) {
    const Json::Value& c = cards[k];
    if (!ofLine(c)) continue;
    const double amount = CUtil::ToDouble(CJsonHelper::AsText(c, "Amount"));
    Json::Value extra(Json::objectValue);
    extra["AddAmount"] = CUtil::GetFormatString(amount, 2);
    extra["ProdID"] = l.saleCode;
    extra["ProdItemID"] = l.saleItemId;
    extra["ShopName"] = ctx.shopName;
    extra["BillCode"] = h.billCode;
    extra["Remark"] = "销售单[" + h.billCode + "]";
    std::string cardMsg;
    // A card that pays the bill's money is a consumption the online card service must hear of.
    const bool pays = CJsonHelper::AsText(c, "Pays") == "1";
    if (!CVekDataCommon::SaveVipCardOpt(CardOptPrefix(h.fileKey) + std::to_string(++r.optSeq),
                                        h.companyCode, CJsonHelper::AsText(c, "CardID"),
                                        kVipOptConsume, h.billDate,
                                        CUtil::ToDouble(CJsonHelper::AsText(c, "BillAmount")),
                                        CUtil::ToDouble(CJsonHelper::AsText(c, "Discount")), amount,
                                        1, extra, false, pays, &cardMsg))
      throw CardFail(cardMsg, kLineFailed, "card use");
  }
  for (Json::ArrayIndex k = 0; packs.isArray() && k < packs.size(); ++k) {
    const Json::Value& p = packs[k];
    if (!ofLine(p)) continue;
    std::string cardMsg;
    if (!CVekDataCommon::UpdateVipCardItem(CJsonHelper::AsText(p, "CardItemID"), kVipOptConsume,
                                           CUtil::ToDouble(CJsonHelper::AsText(p, "Count")), 0, 1,
                                           CardOptPrefix(h.fileKey) + std::to_string(++r.optSeq),
                                           &cardMsg))
      throw CardFail(cardMsg, kLineFailed, "package card use");
  }
}

// Step 6 for line i: cost, stock, the row, its extension, card use, the totals.
void WriteLine(SaveRun& r, LineContext& ctx, size_t i) {
  const SaleBillHeader& h = r.h;
  SaleBillLine l = r.in.lines[i];
  l.saleUnitCode = UnitId(l.saleUnitCode, ctx.units);
  l.saleShowUnitCode = UnitId(l.saleShowUnitCode, ctx.units);
  l.copies = h.copies;
  const CVekDataCommon::StockItemFacts prod = ResolveProduct(l, h.billCode);
  if (!(ctx.ownCost && l.saleCost != 0))
    l.saleCost =
        UnitCost(l.saleCode, l.saleItemId, h.billDate, prod.costPrice) * l.saleCount * h.copies;
  MoveLineStock(r, ctx, l, prod);

  int64_t lineId = 0;
  try {
    lineId = InsertSaleBillLine(r.saleId, h, l);
  } catch (const std::exception& e) {
    throw Fail{kLineFailed, e.what()};
  }
  const std::vector<Json::Value>& exts = r.in.lineExtends;
  if (i < exts.size() && exts[i].isObject() &&
      !CVekDataCommon::SaveBillListEx(h.billCode, lineId, exts[i]))
    throw Fail{kLineFailed, "line extension"};
  BookLineCardUse(r, ctx, i, l);
  r.totalCost += l.saleCost;
  r.totalBonus += l.bonus;
  if (!l.rowId.empty()) r.rowIds.push_back(l.rowId);
}

// Steps 6 and 7: the lines and the bill's totals.
void WriteLines(SaveRun& r) {
  LineContext ctx;
  ctx.ownCost = CUtil::GetVekClientINIVal("SYSCONFIG", "SALECOSTINPUTSET", "0") == "1";
  ctx.returnPackage = CUtil::GetVekClientINIVal("SYSCONFIG", "RETURNPACKAGE", "0") == "1";
  ctx.warehouse = ExtendText(r.in.billExtend, "Text5");
  ctx.shopName = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
  for (size_t i = 0; i < r.in.lines.size(); ++i) WriteLine(r, ctx, i);
  Db().ExecDML("Update T_Sale Set TotalSaleCost=?,TotalBonus=? where SaleID=? ",
               {Money(r.totalCost), Money(r.totalBonus), r.saleId});
}

// Step 8: receipts written for the bill before it had its id (and those received later on
// it) name the bill as it now stands; receipts of owed bills follow it to a new customer.
void AttachReceipts(const SaveRun& r) {
  CDBAdapter& db = Db();
  const SaleBillHeader& h = r.h;
  db.ExecDML(
      "Update T_Receipts Set BillID=?,BillCode=?,CompanyCode=?,CompanyName=? where "
      "SrcBillFileKey=? AND SrcBillFileKey<>''",
      {r.saleId, h.billCode, h.companyCode, h.companyName, h.fileKey});
  if (r.codeChanged)
    db.ExecDML(
        "Update T_ReceiptsMain Set BillID=?,BillCode=?,CompanyCode=?,CompanyName=? where "
        "BillCode=? AND BillCode<>''",
        {r.saleId, h.billCode, h.companyCode, h.companyName, h.billCode});
  else
    db.ExecDML(
        "Update T_ReceiptsMain Set BillID=?,CompanyCode=?,CompanyName=? where BillCode=? AND "
        "BillCode<>''",
        {r.saleId, h.companyCode, h.companyName, h.billCode});
  MoveReceipts(r.movingReceipts, h);
}

// Steps 10 to 12: the extension document, the sale orders delivered from, the current stock.
void FinishDocuments(const SaveRun& r) {
  if (!r.in.billExtend.isNull()) {
    std::string extMsg;
    if (!CVekDataCommon::SaveBillExtend(r.h.billCode, r.h.companyName, r.in.billExtend, extMsg))
      throw Fail{kSaveFailed, "bill extension: " + extMsg};
  }
  for (int64_t order : SaleOrdersOfRows(r.rowIds)) RecomputeSaleOrderDelivery(order);
  RecountTouched(r.touched);
}

// Steps 13 to 16: the customer's debt and prepaid balance, numbering and client codes of a
// new code, and what is written once the bill has committed.
void FinishSave(const SaveRun& r, const std::string& recCode) {
  CDBAdapter& db = Db();
  const SaleBillHeader& h = r.h;
  if (!r.noMoney)
    MoveCustomerAmounts(h.companyCode, {.owed = SaleBillOweAmount(h), .prepaid = -h.balAmount},
                        h.billDate);
  if (r.codeChanged) {
    if (r.drewCode) CVekDataCommon::IncreaseBillCode(db, r.codeKind, h.billDate);
    db.ExecDML("Update T_Sale set ClientNo =?,ClientBillCode =? where BillCode=?",
               {CUtil::GetMemoryValue("MACHNO"), h.billCode, h.billCode});
  }
  QueueSaveFiles(h.billCode, !r.reSave, recCode);
  const bool mallPos = !r.noMoney && CUtil::GetVekClientINIVal("SYSCONFIG", "MALLPOS", "0") == "1";
  const std::string mallLine =
      h.billCode + "\t" + MoneyText(RoundMoney(h.discountAmount)) + "\t" + h.billDate + "\r\n";
  db.AfterCommit([code = h.billCode, mallPos, mallLine] {
    if (mallPos) CUtil::WriteMallPosFile(mallLine);
    DropNeedSave(code);
  });
}

}  // namespace

bool DeleteSaleBill(int64_t saleId, bool allReceipts, std::string& msg) {
  msg.clear();
  try {
    DeleteSaleBillImpl(saleId, allReceipts, ReceiptsKept::kNone);
    return true;
  } catch (const Fail& f) {
    LogOpError("CCustomerBLL::DeleteSaleBill", f.reason.empty() ? f.msg : f.reason);
    msg = f.msg.empty() ? "删除销售单失败！" : f.msg;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::DeleteSaleBill", e);
    msg = std::string("删除销售单失败！错误信息") + e.what();
  } catch (...) {
    LogOpError("CCustomerBLL::DeleteSaleBill", std::string("unknown failure"));
    msg = "删除销售单失败！";
  }
  return false;
}

bool SaveSaleBill(const SaleBillSaveInput& in, int64_t& saleId, std::string& billCode,
                  std::string& msg) {
  constexpr const char* kOp = "CCustomerBLL::SaveSaleBill";
  msg.clear();
  saleId = 0;
  try {
    SaveRun r{in, in.header};
    PrepareCode(r);
    ReplaceEarlierBill(r);
    ResolveCustomerAndCurrency(r);
    WriteHeader(r);
    WriteLines(r);
    AttachReceipts(r);
    const std::string recCode = r.noMoney ? "" : BookSaleReceipt(in, r.saleId, r.h);
    FinishDocuments(r);
    FinishSave(r, recCode);
    saleId = r.saleId;
    billCode = r.h.billCode;
    return true;
  } catch (const Fail& f) {
    LogOpError(kOp, f.reason.empty() ? f.msg : f.reason);
    msg = f.msg.empty() ? kSaveFailed : f.msg;
  } catch (const std::exception& e) {
    LogOpError(kOp, e);
    msg = std::string("保存销售单失败！错误信息") + e.what();
  } catch (...) {
    LogOpError(kOp, std::string("unknown failure"));
    msg = kSaveFailed;
  }
  saleId = 0;
  return false;
}

std::string GetSaleBizStatus(int64_t saleId) {
  return Db().ExecForScalarStr("select BizStatus from T_Sale where SaleID=? ", {saleId});
}

bool AuditSaleBill(int64_t saleId, const std::string& bizStatus, const std::string& auditDate,
                   int64_t auditUserId, const SaleAuditTexts& t, std::string& msg) {
  msg.clear();
  try {
    const std::string billCode = ReadText("select BillCode from T_Sale where SaleID=?", {saleId});
    if (billCode.empty()) throw Fail{"单据不存在！", "no sale bill"};
    Db().ExecDML("Update T_Sale Set BizStatus=?,AuditDate=?,AuditUserID=? where SaleID=? ",
                 {bizStatus, auditDate, auditUserId, saleId});
    Db().ExecDML("Update T_BillExtend Set Text11=?,User4=?,Text3=?,Text4=?,User5=? where BillID=? ",
                 {t.text11, t.user4, t.text3, t.text4, t.user5, billCode});
    if (VekSync::WritesChangeFiles())
      VekSync::Owe("MakeBizStatusFile", {billCode, bizStatus, "1"});
    return true;
  } catch (const Fail& f) {
    LogOpError("CCustomerBLL::AuditSaleBill", f.reason);
    msg = f.msg;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::AuditSaleBill", e);
    msg = "审核失败！";
  }
  return false;
}

bool SettleConsignment(const std::string& billCode, const std::vector<ConsignSettleLine>& lines,
                       std::string& msg) {
  msg.clear();
  try {
    for (const ConsignSettleLine& l : lines) {
      Db().ExecDML(
          "Update T_SaleList Set Remark=Remark||? where SaleBillCode=? AND ID=? AND Remark NOT "
          "LIKE ? ",
          {kSaleConsignSettled, billCode, l.lineId, std::string("%") + kSaleConsignSettled + "%"});
      Db().ExecDML(
          "Update T_BillListExtend Set SaleVal1=?,SaleVal2=?,SaleVal3=?,SaleVal4=?,SaleVal5=?,"
          "SaleVal6=? where BillID=? AND BillItemID=?",
          {l.saleVals[0], l.saleVals[1], l.saleVals[2], l.saleVals[3], l.saleVals[4], l.saleVals[5],
           billCode, l.lineId});
    }
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SettleConsignment", e);
    msg = "代销结算失败！";
  }
  return false;
}

}  // namespace CCustomerBLL

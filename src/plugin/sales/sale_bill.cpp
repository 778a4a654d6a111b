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
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// A step that ends the operation: the message for the user and the reason for the log.
struct Fail {
  std::string msg;
  std::string reason;
};

constexpr int kCodeKindSale = 0;      // numbering kind of a sale bill
constexpr int kCodeKindNoMoney = 20;  // of a sale bill that books no money
constexpr int kCodeKindReceipt = 4;
constexpr int kNoMoneyBill = -1;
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
                std::set<std::pair<std::string, std::string>>& touched,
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

// The receipt of the money taken with the bill: a header of type 1 and the lines of the
// accounts paid into (type 1), the part paid from the prepaid balance (type 19) drawn on
// the customer's deposits. Returns the receipt code ("" when nothing was taken).
std::string BookSaleReceipt(const SaleBillSaveInput& in, int64_t saleId, const SaleBillHeader& h) {
  const double get = RoundMoney(h.getAmount), bal = RoundMoney(h.balAmount);
  if (IsZeroMoney(get) && IsZeroMoney(bal)) return "";
  const double cash = RoundMoney(get - bal);
  const std::string date = h.billDate.substr(0, 10);
  const std::string recCode = CVekDataCommon::GetNewBillCode(Db(), kCodeKindReceipt, date);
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
  CVekDataCommon::IncreaseBillCode(Db(), kCodeKindReceipt, date);
  Db().ExecDML("Update T_Sale set FileKey =? where BillCode=?", {h.fileKey, h.billCode});

  ReceiptLineRow line;
  line.mainBillId = mainId;
  line.recCode = recCode;
  line.billId = saleId;
  line.billCode = h.billCode;
  line.companyCode = h.companyCode;
  line.companyName = h.companyName;
  line.amountType = 1;
  line.billAmount = head.billAmount;
  line.oweAmount = head.oweAmount;
  line.recDate = date;
  line.clientBillCode = h.clientBillCode;
  line.srcBillFileKey = h.fileKey;
  if (!IsZeroMoney(cash)) {
    std::vector<SaleBillPayment> pays = in.payments;
    double listed = 0;
    for (const SaleBillPayment& p : pays) listed += p.amount;
    // What the list does not cover goes into the default account.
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
  if (!IsZeroMoney(bal)) {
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
  return recCode;
}

void QueueSaveFiles(const std::string& billCode, bool isNew, const std::string& recCode) {
  if (!VekSync::WritesChangeFiles()) return;
  Db().AfterCommit([billCode, isNew, recCode] {
    CVekDataCommon::MakeSaleFile(billCode, isNew);
    CVekDataCommon::MakeMobSaleFile(billCode);
    if (!recCode.empty()) CVekDataCommon::MakeMobRecFile(recCode);
  });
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

// The whole delete, throwing Fail; reSave keeps the change files of the delete and the
// receipts received later on the bill.
void DeleteSaleBillImpl(int64_t saleId, bool allReceipts) {
  CDBAdapter& db = Db();
  std::string billCode, custCode, custName, billDate, fileKey, bizStatus, clientBillCode;
  int billType = 0;
  {
    CDbQuery q = db.ExecQuery(
        "Select BillCode,OweAmount,GetAmount,RecBillGetAmount,CompanyCode,CompanyName,BillDate,"
        "CreateDate,FileKey,BizStatus,BillType,ClientBillCode from T_Sale where SaleID=?",
        {saleId});
    if (q.eof()) throw Fail{"单据不存在！", "no sale bill " + std::to_string(saleId)};
    billCode = q.getStringField("BillCode");
    custCode = q.getStringField("CompanyCode");
    custName = q.getStringField("CompanyName");
    billDate = q.getStringField("BillDate");
    fileKey = q.getStringField("FileKey");
    bizStatus = q.getStringField("BizStatus");
    billType = q.getIntField("BillType");
    clientBillCode = q.getStringField("ClientBillCode");
  }
  if (bizStatus == kSaleBizAudited) throw Fail{"已审核的单据不能删除！", "audited " + billCode};
  if (CUtil::GetMemoryValue("_CLIENT_UPDATE") != "1") {
    const std::string balDate =
        ReadText("SELECT BalDate FROM T_MonthBalance WHERE BillType=? order by ID desc  Limit 1; ",
                 {kSaleSettlement});
    if (!balDate.empty() && billDate <= balDate) {
      CSuperLog::WriteLog("单据锁定,删除失败！", 1, true);
      throw Fail{"单据锁定,删除失败！", "locked " + billCode};
    }
  }

  // Receipts first, while the bill still carries what they moved on it: each deletion gives
  // the customer back what the receipt took from the debt and the prepaid balance.
  std::vector<std::string> recCodes;
  {
    CDbQuery q = allReceipts ? db.ExecQuery(
                                   "select RecCode from T_ReceiptsMain where BillCode=? AND "
                                   "BillCode<>'' AND BillType<>? ",
                                   {billCode, kRecMainFee})
                             : db.ExecQuery(
                                   "select RecCode from T_ReceiptsMain where BillCode=? AND "
                                   "BillCode<>'' AND BillType=1 ",
                                   {billCode});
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

  // Stock: every ledger row of the bill goes, the current stock and the batches it drew
  // from get back what it moved.
  std::set<std::pair<std::string, std::string>> touched;
  if (!billCode.empty()) {
    struct Row {
      std::string fileKey, prodID, itemID;
      double count;
    };
    std::vector<Row> rows;
    {
      CDbQuery q = db.ExecQuery(
          "SELECT FileKey,ProdID,ProdItemID,Count FROM T_ProdStock WHERE BillCode=?", {billCode});
      for (; !q.eof(); q.nextRow())
        rows.push_back(
            {q.getStringField(0), q.getStringField(1), q.getStringField(2), q.getFloatField(3)});
    }
    // The current stock of what the rows moved is set from the ledger once they are gone
    // (the recount below), which is what adding each row back would leave.
    for (const Row& r : rows) {
      touched.insert({r.prodID, r.itemID});
      if (r.fileKey.empty()) continue;
      std::vector<std::pair<std::string, double>> drawn;
      {
        CDbQuery q = db.ExecQuery(
            "select InFileKey,SendCount from T_ProdStockPc where OutFileKey=?", {r.fileKey});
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
  }

  // The bill as its receipts' deletion left it: what it still owes and took from the
  // balance without a receipt line is what the customer gets back.
  double owe = 0, bal = 0;
  std::vector<std::string> rowIds;
  {
    CDbQuery q = db.ExecQuery("select OweAmount,BalAmount from T_Sale where SaleID=?", {saleId});
    if (!q.eof()) {
      owe = q.getFloatField(0);
      bal = q.getFloatField(1);
    }
  }
  {
    CDbQuery q =
        db.ExecQuery("select RowID from T_SaleList where SaleID=? AND RowID<>''", {saleId});
    for (; !q.eof(); q.nextRow()) rowIds.push_back(q.getStringField(0));
  }
  db.ExecDML("Delete from T_Sale where SaleID=?", {saleId});
  db.ExecDML("Delete from T_SaleList where SaleID=?", {saleId});
  if (billType != kNoMoneyBill && !custCode.empty())
    MoveCustomerAmounts(custCode, {.owed = -owe, .prepaid = bal});

  if (!CVekDataCommon::DeleteBillExtend(billCode) || !CVekDataCommon::DeleteBillListEx(billCode))
    throw Fail{"", "bill extension"};

  // Member card operations of the lines.
  if (!fileKey.empty()) {
    const std::string prefix = CardOptPrefix(fileKey);
    std::vector<std::string> opts;
    {
      CDbQuery q = db.ExecQuery(
          "select OptID from T_VipCardOptList where OptID>? AND OptID<? AND IsDelete=0",
          {prefix, prefix + "\x7f"});
      for (; !q.eof(); q.nextRow()) opts.push_back(q.getStringField(0));
    }
    for (const std::string& opt : opts)
      if (!CVekDataCommon::DeleteVipOpt(opt)) throw Fail{"", "card operation " + opt};
  }
  // Points the bill earned (type 3).
  if (!billCode.empty() &&
      !DeleteBillScore(billCode, clientBillCode.empty() ? billCode : clientBillCode, 3))
    throw Fail{"", "points of " + billCode};

  for (int64_t order : SaleOrdersOfRows(rowIds)) RecomputeSaleOrderDelivery(order);

  std::vector<std::string> prods, items;
  for (const auto& [prod, item] : touched) {
    prods.push_back(prod);
    if (!item.empty()) items.push_back(item);
  }
  if (!CVekDataCommon::RecountStock(db, prods, items, 0)) throw Fail{"", "stock recount"};

  if (VekSync::WritesChangeFiles()) {
    db.AfterCommit([billCode, recCodes] {
      CVekDataCommon::MakeDelSaleFile(billCode);
      CVekDataCommon::MakeMobSaleFile(billCode, 1);
      for (const std::string& rec : recCodes) CVekDataCommon::MakeMobRecFile(rec, 1);
    });
  }
}

}  // namespace

bool DeleteSaleBill(int64_t saleId, bool allReceipts, std::string& msg) {
  msg.clear();
  try {
    DeleteSaleBillImpl(saleId, allReceipts);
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
    CDBAdapter& db = Db();
    SaleBillHeader h = in.header;
    h.userName = CUtil::GetMemoryValue("_CURUSERNAME");
    h.billDate = h.billDate.empty() ? CUtil::GetCurDateTimeString(0) : h.billDate;
    const bool noMoney = h.billType == kNoMoneyBill;
    const int codeKind = noMoney ? kCodeKindNoMoney : kCodeKindSale;

    // 1. Code and key.
    bool drewCode = false;
    if (h.billCode.empty()) {
      h.billCode = CVekDataCommon::GetNewBillCode(db, codeKind, h.billDate);
      if (h.billCode.empty()) throw Fail{kSaveFailed, "no bill code"};
      drewCode = true;
    }
    if (CUtil::CharCount(h.fileKey) <= 10) h.fileKey = CUtil::GetMiliSecondTime();

    // 2. Re-save: the old bill goes with all its effects; its key, client codes and the
    //    money received on it later stay with the bill.
    bool codeChanged = drewCode;
    std::string oldClientNo;
    bool reSave = in.saleId > 0;
    if (reSave) {
      std::string oldCode;
      {
        CDbQuery q = db.ExecQuery(
            "SELECT BillCode,ClientBillCode,ClientNo,FileKey FROM T_Sale where SaleID=?;",
            {in.saleId});
        if (q.eof()) throw Fail{"删除原单据失败！", "no sale bill " + std::to_string(in.saleId)};
        oldCode = q.getStringField(0);
        h.clientBillCode = q.getStringField(1);
        oldClientNo = q.getStringField(2);
        if (!q.getStringField(3).empty()) h.fileKey = q.getStringField(3);
      }
      codeChanged = codeChanged || oldCode != h.billCode;
      h.recBillGetAmount = RoundMoney(ReadDouble(
          "Select Sum(ifnull(RecAmount,0)) as RecAmount from T_Receipts where AmountType=2 AND "
          "BillType in (3,19) AND BillID=?",
          {in.saleId}));
      std::string delMsg;
      if (!DeleteSaleBill(in.saleId, false, delMsg))
        throw Fail{"删除原单据失败！", "delete of the earlier bill: " + delMsg};
    } else {
      h.recBillGetAmount = 0;
    }

    // 3. Customer and its currency.
    h.companyCode = ResolveCustomer(h.companyName);
    if (const std::string curName = ExtendText(in.billExtend, "CurName"); !curName.empty()) {
      const std::string curId =
          ReadText("select CurID from T_Currency where CurName= ? ;", {curName});
      if (curId.empty()) {
        if (curName != CVekDataCommon::kBaseCurName) throw Fail{"币种不存在！", curName};
      }
      db.ExecDML("Update T_Customer set CurID=? where CustCode=?",
                 {curId.empty() ? std::string(CVekDataCommon::kBaseCurID) : curId, h.companyCode});
    }

    // 4. Header.
    try {
      saleId = InsertSaleBillHeader(h);
    } catch (const std::exception& e) {
      throw Fail{"保存销售主单数据失败!", e.what()};
    }
    if (saleId <= 0) throw Fail{"保存销售主单数据失败!", "no SaleID"};
    if (reSave) db.ExecDML("Update T_Sale set ClientNo=? where SaleID=?", {oldClientNo, saleId});

    // 5. No stray lines under the new id.
    db.ExecDML("Delete from T_SaleList where SaleID=?", {saleId});

    // 6. Lines.
    const bool ownCost = CUtil::GetVekClientINIVal("SYSCONFIG", "SALECOSTINPUTSET", "0") == "1";
    const bool returnPackage = CUtil::GetVekClientINIVal("SYSCONFIG", "RETURNPACKAGE", "0") == "1";
    const std::string warehouse = ExtendText(in.billExtend, "Text5");
    std::map<std::string, std::string> units;
    std::set<std::pair<std::string, std::string>> touched;
    std::vector<std::string> rowIds;
    double totalCost = 0, totalBonus = 0;
    const Json::Value& cards =
        in.cardData.isObject() ? in.cardData["Cards"] : Json::Value::nullSingleton();
    const Json::Value& packs =
        in.cardData.isObject() ? in.cardData["VipCardPackage"] : Json::Value::nullSingleton();
    const std::string shopName = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
    int optSeq = 0;
    for (size_t i = 0; i < in.lines.size(); ++i) {
      SaleBillLine l = in.lines[i];
      l.saleUnitCode = UnitId(l.saleUnitCode, units);
      l.saleShowUnitCode = UnitId(l.saleShowUnitCode, units);
      const double soldQty = l.saleCount * h.copies;
      const double stockQty = soldQty - l.deductCount;
      l.copies = h.copies;

      const CVekDataCommon::StockItemFacts prod = ResolveProduct(l, h.billCode);
      if (!(ownCost && l.saleCost != 0))
        l.saleCost = UnitCost(l.saleCode, l.saleItemId, h.billDate, prod.costPrice) * soldQty;

      if (prod.typeName == kPackageType) {
        for (const Component& c : Components(l.saleCode, l.saleItemId, nullptr))
          IssueStock(c.prodID, c.itemID, stockQty * c.perUnit, kSaleIssue, h.billCode, h.billDate,
                     "", warehouse, 0, "", touched);
      } else {
        IssueStock(l.saleCode, l.saleItemId, stockQty, kSaleIssue, h.billCode, h.billDate, "",
                   warehouse, l.salePrice, "", touched, &prod);
      }
      if (returnPackage) {
        for (const Component& c : Components(l.saleCode, l.saleItemId, kReturnablePackType))
          IssueStock(c.prodID, c.itemID, soldQty * c.perUnit, kLoanIssue, h.billCode, h.billDate,
                     "销售自动生产借出记录", warehouse, 0, h.companyCode, touched);
      }

      int64_t lineId = 0;
      try {
        lineId = InsertSaleBillLine(saleId, h, l);
      } catch (const std::exception& e) {
        throw Fail{kLineFailed, e.what()};
      }
      if (i < in.lineExtends.size() && in.lineExtends[i].isObject() &&
          !CVekDataCommon::SaveBillListEx(h.billCode, lineId, in.lineExtends[i]))
        throw Fail{kLineFailed, "line extension"};

      // Member card use of the line.
      if (cards.isArray()) {
        for (const Json::Value& c : cards) {
          if (!c.isObject() || CUtil::ToInt(CJsonHelper::AsText(c, "Line")) != (long long)i)
            continue;
          const double amount = CUtil::ToDouble(CJsonHelper::AsText(c, "Amount"));
          Json::Value extra(Json::objectValue);
          extra["AddAmount"] = CUtil::GetFormatString(amount, 2);
          extra["ProdID"] = l.saleCode;
          extra["ProdItemID"] = l.saleItemId;
          extra["ShopName"] = shopName;
          extra["BillCode"] = h.billCode;
          extra["Remark"] = "销售单[" + h.billCode + "]";
          std::string cardMsg;
          if (!CVekDataCommon::SaveVipCardOpt(CardOptPrefix(h.fileKey) + std::to_string(++optSeq),
                                              h.companyCode, CJsonHelper::AsText(c, "CardID"),
                                              CVekDataCommon::kVipOptConsume, h.billDate,
                                              CUtil::ToDouble(CJsonHelper::AsText(c, "BillAmount")),
                                              CUtil::ToDouble(CJsonHelper::AsText(c, "Discount")),
                                              amount, 1, extra, false, false, &cardMsg))
            throw Fail{kLineFailed, "card use: " + cardMsg};
        }
      }
      if (packs.isArray()) {
        for (const Json::Value& p : packs) {
          if (!p.isObject() || CUtil::ToInt(CJsonHelper::AsText(p, "Line")) != (long long)i)
            continue;
          std::string cardMsg;
          if (!CVekDataCommon::UpdateVipCardItem(
                  CJsonHelper::AsText(p, "CardItemID"), CVekDataCommon::kVipOptConsume,
                  CUtil::ToDouble(CJsonHelper::AsText(p, "Count")), 0, 1,
                  CardOptPrefix(h.fileKey) + std::to_string(++optSeq), &cardMsg))
            throw Fail{kLineFailed, "package card use: " + cardMsg};
        }
      }
      totalCost += l.saleCost;
      totalBonus += l.bonus;
      if (!l.rowId.empty()) rowIds.push_back(l.rowId);
    }

    // 7. Totals.
    db.ExecDML("Update T_Sale Set TotalSaleCost=?,TotalBonus=? where SaleID=? ",
               {Money(totalCost), Money(totalBonus), saleId});

    // 8. Receipts written for the bill before it had its id.
    db.ExecDML(
        "Update T_Receipts Set BillID=?,BillCode=?,CompanyCode=?,CompanyName=? where "
        "SrcBillFileKey=? AND SrcBillFileKey<>''",
        {saleId, h.billCode, h.companyCode, h.companyName, h.fileKey});
    if (codeChanged)
      db.ExecDML(
          "Update T_ReceiptsMain Set BillID=?,BillCode=?,CompanyCode=?,CompanyName=? where "
          "BillCode=? AND BillCode<>''",
          {saleId, h.billCode, h.companyCode, h.companyName, h.billCode});
    else
      db.ExecDML(
          "Update T_ReceiptsMain Set BillID=?,CompanyCode=?,CompanyName=? where BillCode=? AND "
          "BillCode<>''",
          {saleId, h.companyCode, h.companyName, h.billCode});

    // 9. The money taken.
    std::string recCode;
    if (!noMoney) recCode = BookSaleReceipt(in, saleId, h);

    // 10. Extension document.
    if (!in.billExtend.isNull()) {
      std::string extMsg;
      if (!CVekDataCommon::SaveBillExtend(h.billCode, h.companyName, in.billExtend, extMsg))
        throw Fail{kSaveFailed, "bill extension: " + extMsg};
    }

    // 11. Sale orders delivered from.
    for (int64_t order : SaleOrdersOfRows(rowIds)) RecomputeSaleOrderDelivery(order);

    // 12. Current stock from the ledger.
    std::vector<std::string> prods, items;
    for (const auto& [prod, item] : touched) {
      prods.push_back(prod);
      if (!item.empty()) items.push_back(item);
    }
    if (!CVekDataCommon::RecountStock(db, prods, items, 0))
      throw Fail{"更新货品当前库存失败！", "stock recount"};

    // 13. The customer's debt and prepaid balance.
    if (!noMoney)
      MoveCustomerAmounts(h.companyCode, {.owed = SaleBillOweAmount(h), .prepaid = -h.balAmount},
                          h.billDate);

    // 14. Numbering and client codes of a new code.
    if (codeChanged) {
      if (drewCode) CVekDataCommon::IncreaseBillCode(db, codeKind, h.billDate);
      db.ExecDML("Update T_Sale set ClientNo =?,ClientBillCode =? where BillCode=?",
                 {CUtil::GetMemoryValue("MACHNO"), h.billCode, h.billCode});
    }

    // 15, 16 and the mall till: only once the bill has committed.
    QueueSaveFiles(h.billCode, !reSave, recCode);
    const std::string code = h.billCode;
    const bool mallPos = !noMoney && CUtil::GetVekClientINIVal("SYSCONFIG", "MALLPOS", "0") == "1";
    const std::string mallLine =
        h.billCode + "\t" + MoneyText(RoundMoney(h.discountAmount)) + "\t" + h.billDate + "\r\n";
    db.AfterCommit([code, mallPos, mallLine] {
      if (mallPos) CUtil::WriteMallPosFile(mallLine);
      DropNeedSave(code);
    });
    billCode = h.billCode;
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
      Db().AfterCommit(
          [billCode, bizStatus] { CVekDataCommon::MakeBizStatusFile(billCode, bizStatus, 1); });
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

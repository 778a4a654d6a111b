/*
 * Issues, re-saves, lists and deletes customer service cards: box sets, which take stock, and
 * course cards, which do not. IssueServiceCard validates the window's input in CheckIssue, then
 * SaveCustCardItem undoes any former issue of the same CSCID and recreates the card row. It then
 * books the issue receipt, takes a box set's unit from stock and adds the owed amount to the
 * customer, all inside RunUserAction. ListCondition builds one filter shared by the paged list and
 * its totals, so both always count the same cards. DeleteServiceCard refuses cards with care
 * records and otherwise delegates to DeleteCustCardItem.
 */
#include "member/service_cards.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "data/bill_code.h"
#include "data/db_read.h"
#include "data/stock_ledger.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "ledger/customer_amounts.h"
#include "ledger/receipt_delete.h"
#include "ledger/receipt_save.h"
#include "member/service_card_delete.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

const char kSaveOp[] = "CCustomerBLL::SaveCustCardItem";
// Upper bound for every amount CheckIssue accepts; the refusal text quotes the same 1000000000.
constexpr double kMaxAmount = 1e9;

// The name of a card's box set or course, joined on the card row "a".
const char kProdNameColumn[] =
    "case when a.SerCardType=1 then ifnull((select s.ServiceName from T_Services s where "
    "s.ServiceID=a.ProdID limit 1),'') else ifnull((select p.ProdName from T_Prod p where "
    "p.ProdID=a.ProdID limit 1),'') end";

// What a card that is saved again keeps of its former row.
struct KeptCard {
  bool exists = false;
  // Kept so the re-saved card keeps its later receipts (type 12), which stay tied to this bill
  // code.
  std::string billCode;
  // Payments made after issue. They are not undone, so the new owed amount still subtracts them.
  double lastPay = 0;
};

// Undoes the former issue of a card saved again: the receipt taken at issue goes (the card and
// the customer get its amount back), the customer no longer owes the card, a box set's unit
// returns to stock, and the row goes. Later receipts (type 12) stay with the bill code.
KeptCard UndoFormerIssue(const std::string& cscid, const std::string& custCode) {
  KeptCard kept;
  // The card must belong to this customer. A CSCID from another customer's card is treated as new
  // and gets a fresh CSCID and bill code.
  if (cscid.empty() ||
      !ReadRowIf("select BillCode,LastPayAmount from T_CustSerCard where CSCID=? And CustID=?",
                 {cscid, custCode}, {&kept.billCode, &kept.lastPay}))
    return kept;
  kept.exists = true;
  // A card without a bill has no issue receipt or stock rows to undo.
  if (!kept.billCode.empty()) {
    std::vector<int64_t> lines;
    {
      // Only issue lines (type 11) are deleted here. Later payments keep their receipts.
      CDbQuery q = Db().ExecQuery("select ID from T_Receipts where BillCode=? And BillType=?",
                                  {kept.billCode, kRecLineCardPay});
      for (; !q.eof(); q.nextRow()) lines.push_back(q.getInt64Field("ID"));
    }
    if (!lines.empty() && !DeleteReceiptLines(lines))
      throw std::runtime_error("issue receipt of " + cscid + " not deleted");
    // Runs for either card type and gives back whatever ledger rows carry this bill.
    ReturnCardStock(kept.billCode);
  }
  // Read after the receipt deletion, which puts the issue payment back on the card's OweAmount.
  // The customer then loses the full amount the card owed.
  const double owed = ReadDouble("select OweAmount from T_CustSerCard where CSCID=?", {cscid});
  MoveCustomerAmounts(custCode, {.owed = -owed});
  // InsertCard recreates the row, under the same CSCID when the card existed.
  Db().ExecDML("Delete from T_CustSerCard where CSCID=?", {cscid});
  return kept;
}

// UsedTime is counted from T_CSRecords under this CSCID, so a re-saved card keeps its uses and a
// new one starts at 0. FileKey reuses the CSCID.
void InsertCard(const ServiceCardRecord& c, const std::string& cscid, const std::string& billCode,
                double lastPay, double owe, int64_t userId, const std::string& now) {
  Db().ExecDML(
      "INSERT INTO T_CustSerCard(CSCID,SerCardType,CustID,BillCode,ProdID,ProdItemID, "
      "ServiceContent, StartDate,EndDate,TotalTime,UsedTime,SalePrice,DiscountPrice,GetAmount,"
      "LastPayAmount,OweAmount,PayEndDate,AdviserID,Remark,UserID,CreateDate,UpdateDate,"
      "IsClient,ClientNo,ClientBillCode,FileKey) values(?,?,?,?,?,?,?,?,?,?,"
      "(select count(*) from T_CSRecords where CSCID=?),?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {cscid, c.serCardType, c.custCode, billCode, c.prodID, c.prodItemID, c.serviceContent,
       c.startDate, c.endDate, c.totalTime, cscid, Ledger(c.salePrice), Ledger(c.discountPrice),
       Money(c.getAmount), Money(lastPay), Money(owe), c.payEndDate, c.adviserID, c.remark,
       userId, now, now, static_cast<int>(CUtil::ToInt(CUtil::GetMemoryValue("_ISCLIENT"))),
       CUtil::GetMemoryValue("MACHNO"), "", cscid});
}

// The payment at issue: a receipt of one line (type 11) in the chosen account.
void BookIssueReceipt(const ServiceCardRecord& c, const std::string& billCode,
                      const std::string& custName, double owe, const std::string& accountName,
                      const std::string& operatorName) {
  // A card issued with nothing paid books no receipt.
  if (IsZeroMoney(c.getAmount)) return;
  int64_t accId = 0;
  std::string accName;
  // An unknown account throws, and the caller's catch in SaveCustCardItem turns this into an empty
  // CSCID.
  if (!GetReceiptAccount(accountName, accId, accName))
    throw std::runtime_error("no account " + accountName);
  const std::string remark = custName + "[" + accName + "]账户收款" + MoneyText(c.getAmount);
  // The receipt is dated by the first 10 characters of the start date and records the discount
  // price as the bill amount, with what remains owed.
  SaveOneLineReceipt({.type = kRecLineCardPay,
                      .billCode = billCode,
                      .headerCustCode = c.custCode,
                      .custCode = c.custCode,
                      .custName = custName,
                      .amount = RoundMoney(c.getAmount),
                      .remark = remark,
                      .accountId = accId,
                      .accountName = accName,
                      .projectName = kProjectSalesName,
                      .projectId = kProjectSales,
                      .recDate = c.startDate.substr(0, 10),
                      .billAmount = RoundMoney(c.discountPrice),
                      .oweAmount = owe,
                      .userName = operatorName});
}

// A box set takes one unit of its product out of stock under the card's bill.
void TakeBoxSetFromStock(const ServiceCardRecord& c, const std::string& billCode) {
  // Course cards and box sets without a product take no stock.
  if (c.serCardType != kBoxSetCard || c.prodID.empty()) return;
  CVekDataCommon::StockMovement move;
  move.prodID = c.prodID;
  move.prodItemID = c.prodItemID;
  move.changeType = "套盒开卡";
  move.billCode = billCode;
  move.changeDate = c.startDate;
  move.remark = "套盒开卡";
  // One unit out, priced at the discount price. ReturnStock later gives it back by negating this
  // ledger row's count.
  move.count = -1;
  move.price = c.discountPrice;
  if (!CVekDataCommon::ChangStock(Db(), move)) throw std::runtime_error("stock of the box set");
  // CurStock of the product and its item is lowered here; ReturnStock adds the same amount back
  // when the card is deleted.
  Db().ExecDML("UPDATE T_Prod SET CurStock=ifnull(CurStock,0)-1 WHERE ProdID=?", {c.prodID});
  if (!c.prodItemID.empty())
    Db().ExecDML("UPDATE T_ProdItem SET CurStock=ifnull(CurStock,0)-1 WHERE ProdItemID=?",
                 {c.prodItemID});
}

}  // namespace

// Returns the card's CSCID, or "" after logging any failure. The steps run in order: undo the
// former issue, insert, check uses, advance the bill counter, then book the receipt, take stock
// and raise the customer's debt.
std::string SaveCustCardItem(const ServiceCardRecord& card, const std::string& accountName,
                             const std::string& operatorName) {
  try {
    const std::string now = CUtil::GetCurDateTimeString(1);
    const int64_t userId = ReadInt("Select ID from T_User where UserName=?", {operatorName});
    const std::string custName =
        ReadText("select CustName from T_Customer where CustCode=?", {card.custCode});
    const KeptCard kept = UndoFormerIssue(card.cscid, card.custCode);
    // A new card is keyed by the current millisecond time.
    const std::string cscid = kept.exists ? card.cscid : CUtil::GetMiliSecondTime();
    std::string billCode = kept.billCode;
    const std::string date = card.startDate.substr(0, 10);
    if (!kept.exists) {
      // A new bill code is only reserved for a new card; a re-saved card keeps its old one.
      billCode = CVekDataCommon::GetNewBillCode(Db(), kCodeServiceCard, date);
      if (billCode.empty()) throw std::runtime_error("no bill code");
    }
    // Example: price 300, 100 paid now and 50 paid later gives owe = 150. The later payment is not
    // booked again, so it still counts against the price.
    const double owe = RoundMoney(card.discountPrice - card.getAmount - kept.lastPay);
    // Rounding leaves tiny negatives; anything beyond half a cent means more was paid than the
    // price.
    if (owe < -kHalfCent) throw std::runtime_error("paid beyond the price");
    InsertCard(card, cscid, billCode, kept.lastPay, owe, userId, now);
    // Read back from the inserted row, where UsedTime was counted from the card's care records.
    const int64_t used = ReadInt("select UsedTime from T_CustSerCard where CSCID=?", {cscid});
    if (used > card.totalTime) throw std::runtime_error("fewer uses than the card has taken");
    // The bill counter only advances once the card row is in and its checks have passed.
    if (!kept.exists) CVekDataCommon::IncreaseBillCode(Db(), kCodeServiceCard, date);
    BookIssueReceipt(card, billCode, custName, owe, accountName, operatorName);
    TakeBoxSetFromStock(card, billCode);
    MoveCustomerAmounts(card.custCode, {.owed = owe});
    return cscid;
  } catch (const std::exception& e) {
    LogOpError(kSaveOp, e);
    return "";
  }
}

// Only cards with uses left, newest start first.
Json::Value GetCustCardItemsList(const std::string& custCode) {
  try {
    return ReadRows(std::string("select a.*,") + kProdNameColumn +
                        " as ProdName from T_CustSerCard a where a.CustID=? And "
                        "a.TotalTime>a.UsedTime order by a.StartDate desc,a.ID desc",
                    {custCode});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCustCardItemsList", e);
    return Json::Value(Json::arrayValue);
  }
}

// Returns the card's type, or -1 when it is missing or on error. The row is filled only for an
// existing card and a non-null pointer.
int GetCustCardItemByID(const std::string& cscid, Json::Value* row) {
  try {
    const int kind = static_cast<int>(
        ReadInt("SELECT SerCardType FROM  T_CustSerCard  Where CSCID=? ;", {cscid}, -1));
    if (kind >= 0 && row) {
      const Json::Value rows = ReadRows(std::string("select a.*,") + kProdNameColumn +
                                            " as ProdName from T_CustSerCard a where a.CSCID=?",
                                        {cscid});
      *row = rows.empty() ? Json::Value(Json::objectValue) : rows[0];
    }
    return kind;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCustCardItemByID", e);
    return -1;
  }
}

// Returns -1 for a care record that has no card or whose card is gone.
int GetCustCardUsedItemByID(const std::string& csRecordID) {
  try {
    return static_cast<int>(ReadInt(
        "select b.SerCardType from T_CSRecords a inner join T_CustSerCard b on b.CSCID=a.CSCID "
        "where a.CSRecordID=? And a.CSCID<>''",
        {csRecordID}, -1));
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCustCardUsedItemByID", e);
    return -1;
  }
}

// ---- The card list ----

namespace {

// The list's condition on the card row "a" and customer "c", with its values.
std::string ListCondition(const SerCardListFilter& f, DbParams& values) {
  std::string where = " where a.StartDate BETWEEN ? AND ?";
  // The end date gets 23:59:59 so cards started on the last day are included.
  values = {f.dateFrom, f.dateTo + " 23:59:59"};
  if (!f.custName.empty()) {
    where += " AND c.CustName = ? ";
    values.push_back(f.custName);
  }
  if (!f.prodName.empty()) {
    where += std::string(" AND ") + kProdNameColumn + " = ? ";
    values.push_back(f.prodName);
  }
  // Matches the half-cent tolerance used when saving.
  if (f.owingOnly) where += " AND a.OweAmount>0.005 ";
  if (f.validOnly) {
    where += " AND a.TotalTime>a.UsedTime And a.EndDate>=?";
    values.push_back(CUtil::GetCurDateTimeString(0));
  }
  return where;
}

}  // namespace

// Returns nullopt on error. Limit and offset follow the condition's values to match the
// placeholder order.
std::optional<CDbQuery> GetCustSerCardList(const SerCardListFilter& f, int offset, int limit) {
  try {
    DbParams values;
    const std::string where = ListCondition(f, values);
    values.insert(values.end(), {limit, offset});
    return Db().ExecQuery(
        std::string("select a.*,ifnull(c.CustName,'') as CustName,") + kProdNameColumn +
            " as ProdName,ifnull(u.UserName,'') as UserName from T_CustSerCard a left join "
            "T_Customer c on c.CustCode=a.CustID left join T_User u on u.ID=a.AdviserID" +
            where + " order by a.StartDate desc,a.ID desc limit ? offset ?",
        values);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCustSerCardList", e);
    return std::nullopt;
  }
}

// Uses the same condition without the adviser join or paging. All zeros on error.
SerCardListTotals GetCustSerCardTotals(const SerCardListFilter& f) {
  SerCardListTotals t;
  try {
    DbParams values;
    const std::string where = ListCondition(f, values);
    ReadRowIf(
        "select count(*),ifnull(sum(a.DiscountPrice),0),ifnull(sum(a.OweAmount),0) from "
        "T_CustSerCard a left join T_Customer c on c.CustCode=a.CustID" +
            where,
        values, {&t.rows, &t.amount, &t.owed});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetCustSerCardTotals", e);
    t = {};
  }
  return t;
}

// ---- Pick lists ----

std::vector<std::string> BoxSetProducts() {
  // Active products whose type flags exclude the no-stock kinds, each with its first item by ID
  // and the price to two decimals.
  return ReadPickRows("CCustomerBLL::BoxSetProducts",
                  "select p.ProdID,p.ProdName,ifnull((select i.ProdItemID from T_ProdItem i where "
                  "i.ProdID=p.ProdID order by i.ID limit 1),''),printf('%.2f',p.SalePrice) from "
                  "T_Prod p where p.Status=1 And (ifnull(p.TypeFlag,0)&?)=0 order by p.ProdName",
                  {kNoStockTypeFlags});
}

std::vector<std::string> CourseCards() {
  // Active services (Status 0) of the course kind.
  return ReadPickRows("CCustomerBLL::CourseCards",
                  "select ServiceID,ServiceName,printf('%.2f',SalePrice) from T_Services where "
                  "Status=0 And SerType=? order by ServiceName",
                  {kServiceCourse});
}

std::vector<std::string> Advisers() {
  // Users not marked deleted.
  return ReadPickRows("CCustomerBLL::Advisers",
                  "select ID,UserName from T_User where ifnull(IsDelete,0)=0 order by ID", {});
}

// ---- User actions ----

namespace {

using Field = ServiceCardResult::Field;

// Thrown by CheckIssue and caught in IssueServiceCard, which records the field and rethrows the
// text as a UserRefusal.
struct Refused {
  std::string text;
  Field field;
};

// Exactly 10 characters that also parse as a date.
bool IsDay(const std::string& text) {
  return text.size() == 10 && CUtil::CString2COleDateTime(text).has_value();
}

// The checks of the issue window, in its order; the card record to save.
ServiceCardRecord CheckIssue(const ServiceCardIssue& in) {
  // Any type other than the box set is saved as a course card.
  const bool box = in.serCardType == kBoxSetCard;
  ServiceCardRecord c;
  c.serCardType = box ? kBoxSetCard : kCourseCard;
  if (CUtil::Trim(in.custName).empty()) throw Refused{"请输入客户名称!", Field::kCustomer};
  c.custCode = CustCodeByName(CUtil::Trim(in.custName));
  if (c.custCode.empty()) throw Refused{"客户名称不存在，请重新选择!", Field::kCustomer};
  const std::string prodName = CUtil::Trim(in.prodName);
  // Either a typed name or a chosen row is required.
  if (prodName.empty() && in.prodID.empty())
    throw Refused{box ? "请选择套盒！" : "请选择疗程卡！", Field::kProduct};
  // The chosen row, else the product of the typed name.
  if (box) {
    // With a chosen row, the given item ID is passed through as is. With only a name, the
    // product's first item by ID is used. No match leaves prodID empty, which is refused below.
    ReadRowIf(in.prodID.empty()
                  ? "select p.ProdID,ifnull((select i.ProdItemID from T_ProdItem i where "
                    "i.ProdID=p.ProdID order by i.ID limit 1),'') from T_Prod p where "
                    "p.ProdName=? And p.Status=1 And (ifnull(p.TypeFlag,0)&?)=0"
                  : "select p.ProdID,? from T_Prod p where p.ProdID=? And p.Status=1 And "
                    "(ifnull(p.TypeFlag,0)&?)=0",
              in.prodID.empty() ? DbParams{prodName, kNoStockTypeFlags}
                                : DbParams{in.prodItemID, in.prodID, kNoStockTypeFlags},
              {&c.prodID, &c.prodItemID});
  } else {
    c.prodID = ReadText(in.prodID.empty()
                            ? "select ServiceID from T_Services where ServiceName=? And "
                              "Status=0 And SerType=?"
                            : "select ServiceID from T_Services where ServiceID=? And Status=0 "
                              "And SerType=?",
                        {in.prodID.empty() ? prodName : in.prodID, kServiceCourse});
  }
  if (c.prodID.empty())
    throw Refused{box ? "该套盒不存在，请重新选择！" : "该疗程卡不存在，请重新选择！",
                  Field::kProduct};
  // The account name must resolve to a positive ID.
  if (CUtil::Trim(in.account).empty() || GetAccountID(CUtil::Trim(in.account)) <= 0)
    throw Refused{"请选择付款方式!", Field::kAccount};
  const std::string times = CUtil::Trim(in.times);
  if (times.empty()) throw Refused{"请输入服务次数!", Field::kTimes};
  // Digits only, at most 6, so the value fits an int; 0 is refused next.
  if (times.find_first_not_of("0123456789") != std::string::npos || times.size() > 6)
    throw Refused{"服务次数[" + times + "]不正确，请输入整数！", Field::kTimes};
  c.totalTime = static_cast<int>(CUtil::ToInt(times));
  if (c.totalTime == 0) throw Refused{"服务次数不能为零!", Field::kTimes};
  c.adviserID = ReadInt("select ID from T_User where UserName=?", {CUtil::Trim(in.adviser)});
  if (CUtil::Trim(in.adviser).empty() || c.adviserID <= 0)
    throw Refused{"顾问不能为空，请选择！", Field::kAdviser};
  // Written as !(…) so NaN is refused too.
  for (double v : {in.salePrice, in.discountPrice, in.getAmount})
    if (!(v >= 0 && v <= kMaxAmount))
      throw Refused{"金额不正确，请输入0到1000000000之间的数字！", Field::kAmount};
  // Compared after rounding to money, like the stored values.
  if (RoundMoney(in.getAmount) > RoundMoney(in.discountPrice))
    throw Refused{"开卡收款不能大于优惠价！", Field::kAmount};
  c.startDate = CUtil::Trim(in.startDate);
  c.endDate = CUtil::Trim(in.endDate);
  c.payEndDate = CUtil::Trim(in.payEndDate);
  // Start and end dates are required; the payment end date is optional.
  for (const std::string* d : {&c.startDate, &c.endDate})
    if (!IsDay(*d)) throw Refused{"日期[" + *d + "]不正确！", Field::kDate};
  if (!c.payEndDate.empty() && !IsDay(c.payEndDate))
    throw Refused{"日期[" + c.payEndDate + "]不正确！", Field::kDate};
  if (c.endDate < c.startDate) throw Refused{"开始日期不能大于结束日期！", Field::kDate};
  c.serviceContent = CUtil::Trim(in.serviceContent);
  c.salePrice = RoundMoney(in.salePrice);
  c.discountPrice = RoundMoney(in.discountPrice);
  c.getAmount = RoundMoney(in.getAmount);
  c.remark = CUtil::Trim(in.remark);
  return c;
}

}  // namespace

bool IssueServiceCard(const ServiceCardIssue& in, ServiceCardResult& out) {
  // Cleared first so a refusal or failure leaves no earlier CSCID or field behind.
  out = {};
  return RunUserAction("CCustomerBLL::IssueServiceCard", "客户开卡失败，请重试！", out.msg, [&] {
    ServiceCardRecord card;
    try {
      card = CheckIssue(in);
    } catch (const Refused& r) {
      out.field = r.field;
      throw UserRefusal(r.text);
    }
    // Saved with the trimmed account and the logged-in user's name. An empty CSCID means the save
    // failed and was logged.
    out.cscid = SaveCustCardItem(card, CUtil::Trim(in.account),
                                 CUtil::GetMemoryValue("_CURUSERNAME"));
    if (out.cscid.empty()) return false;
    // The card's change file is queued only after a successful save, and only when change files
    // are written.
    if (VekSync::WritesChangeFiles()) VekSync::Owe("MakeCustCard", {out.cscid});
    out.msg = "客户开卡成功！";
    return true;
  });
}

bool DeleteServiceCard(const std::string& cscid, std::string& msg) {
  const bool ok = RunUserAction("CCustomerBLL::DeleteServiceCard", "删除开卡记录失败！", msg, [&] {
    // A card with care records cannot be deleted. The empty-CSCID guard keeps records without a
    // card from counting.
    if (ReadInt("select count(*) from T_CSRecords where CSCID=? And CSCID<>''", {cscid}) > 0)
      throw UserRefusal("该卡已有护理记录，请先删除护理记录！");
    // Checked before deletion so a delete change file is only queued for a card that existed.
    const bool existed = ReadInt("select count(*) from T_CustSerCard where CSCID=?", {cscid}) > 0;
    if (!DeleteCustCardItem(cscid)) return false;
    if (existed && VekSync::WritesChangeFiles()) VekSync::Owe("MakeCustCardDel", {cscid});
    return true;
  });
  // Replaces any message set during the action.
  if (ok) msg = "删除开卡记录成功！";
  return ok;
}

}  // namespace CCustomerBLL

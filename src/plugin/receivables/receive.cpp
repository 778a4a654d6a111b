/*
 * Writes customer receipts: payments of owed documents (sale bills, service cards, service
 * records) in money and prepaid balance, deposits into the prepaid balance, and opening amounts
 * booked as system documents. ReceiveOwedBills reads the payer and resolves each JSON bill item to
 * its document, taking the owed amount from the database. It then spreads the balance over the
 * sale bills, writes the header and each document's lines, and finishes with the deposit draws,
 * the customer totals, the account summaries, the log, the numbering and the change files. Inner
 * failures are thrown and become false plus a message at each public function. None of these
 * functions begins or commits a transaction.
 */
#include "receivables/receive.h"

#include <cmath>
#include <vector>

#include "customer/customer_records.h"
#include "data/bill_code.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "ledger/accounts.h"
#include "ledger/customer_amounts.h"
#include "ledger/receipt_save.h"
#include "ledger/sale_bill_writer.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "sync/mob_files.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// A refusal or failure that ends an operation with a message for the user; the technical
// reason goes to the log.
struct Refusal {
  // Text shown to the user; when empty, the public function uses its own generic failure message
  // instead.
  std::string msg;
  // Technical detail that goes only to LogOpError.
  std::string reason;
};

enum class DocKind { kSale, kRecord, kCard };

// One document a receipt pays.
struct OwedDoc {
  // Sale is the default, so a bill item of any other type falls back to a sale bill.
  DocKind kind = DocKind::kSale;
  std::string key;  // SaleID, CSRecordID or CSCID
  std::string billCode, fileKey, custCode;
  // amount is the document's total and owe is what it owed before this receipt, both read from its
  // table and rounded to the cent.
  double amount = 0, owe = 0;
  // Taken from the item's GetAmount; ReadPaidDocs drops documents where this is zero.
  double pay = 0;      // applied now, balance part included
  double balance = 0;  // part of pay taken from the prepaid balance (sale bills only)
  int64_t accId = 0;
  std::string accName, remark;
};

// Inverse of the BillType mapping in ResolveDoc, so a document's cash line is written with the
// same type that identifies its kind.
int LineType(DocKind k) {
  return k == DocKind::kSale     ? kRecLineSaleRec
         : k == DocKind::kRecord ? kRecLineRecordRec
                                 : kRecLineCardRec;
}

// The document a bill item names: by its FileKey when it has one, else by key and kind.
OwedDoc ResolveDoc(const Json::Value& item) {
  // A FileKey is tried against the sale, record and card tables in that order, and the first table
  // that has it decides the kind. Without a FileKey the item's BillID and BillType are used, and
  // any type other than the record or card line type counts as a sale. Throws when no row matches.
  OwedDoc d;
  const std::string fileKey = CJsonHelper::AsText(item, "SrcBillFileKey");
  if (!fileKey.empty()) {
    // The FileKey<>'' condition in each probe keeps documents with an empty FileKey from matching.
    struct Probe {
      DocKind kind;
      const char* sql;
    };
    const Probe probes[] = {
        {DocKind::kSale, "Select SaleID from T_Sale where FileKey=? and FileKey<>''"},
        {DocKind::kRecord, "Select CSRecordID from T_CSRecords where FileKey=? and FileKey<>''"},
        {DocKind::kCard, "Select CSCID from T_CustSerCard where FileKey=? and FileKey<>''"}};
    for (const Probe& p : probes) {
      d.key = ReadText(p.sql, {fileKey});
      if (!d.key.empty()) {
        d.kind = p.kind;
        break;
      }
    }
    if (d.key.empty()) throw Refusal{"客户收款失败！", "no document with FileKey " + fileKey};
  } else {
    d.key = CJsonHelper::AsText(item, "BillID");
    const long long type = CUtil::ToInt(CJsonHelper::AsText(item, "BillType"));
    d.kind = type == kRecLineRecordRec ? DocKind::kRecord
             : type == kRecLineCardRec ? DocKind::kCard
                                       : DocKind::kSale;
  }

  const char* sql = nullptr;
  DbParams key{d.key};
  switch (d.kind) {
    case DocKind::kSale:
      sql =
          "Select BillCode,DiscountAmount*Copies as Amount,OweAmount,CompanyCode as CustCode,"
          "FileKey from T_Sale where SaleID=?";
      // Sale bills are keyed by an integer SaleID, so the text key is converted; cards and records
      // keep their string ids.
      key = {static_cast<int64_t>(CUtil::ToInt(d.key))};
      break;
    case DocKind::kCard:
      sql =
          "Select BillCode,DiscountPrice as Amount,OweAmount,CustID as CustCode,FileKey from "
          "T_CustSerCard where CSCID=?";
      break;
    case DocKind::kRecord:
      sql =
          "SELECT BillCode,DiscountPrice as Amount,OweAmount,CustID as CustCode,FileKey FROM "
          "T_CSRecords WHERE CSRecordID=?";
      break;
  }
  CDbQuery q = Db().ExecQuery(sql, key);
  // An empty key is only rejected here, after the query, so a missing BillID and a missing row end
  // in the same refusal.
  if (d.key.empty() || q.eof()) throw Refusal{"客户收款失败！", "no document " + d.key};
  d.billCode = q.getStringField("BillCode");
  d.amount = RoundMoney(q.getFloatField("Amount"));
  d.owe = RoundMoney(q.getFloatField("OweAmount"));
  d.custCode = q.getStringField("CustCode");
  d.fileKey = q.getStringField("FileKey");
  // The payment is rounded but not compared with owe here; any over-payment check happens
  // elsewhere.
  d.pay = RoundMoney(CUtil::ToDouble(CJsonHelper::AsText(item, "GetAmount")));
  d.remark = CJsonHelper::AsText(item, "Remark");
  return d;
}

// Amounts are kept rounded to the cent so that a paid document owes exactly 0.
void ApplyToDoc(const OwedDoc& d) {
  // Adds the whole payment, balance part included, to the received field and subtracts it from
  // OweAmount, rounding inside SQL. Example: owe 80, pay 80 gives round(80-80,2) = 0 with no float
  // residue.
  const DbValue pay = Money(d.pay);
  switch (d.kind) {
    case DocKind::kSale:
      Db().ExecDML(
          "Update T_Sale set RecBillGetAmount=round(RecBillGetAmount+(?),2),"
          "OweAmount=round(OweAmount-(?),2) where SaleID=? ",
          {pay, pay, static_cast<int64_t>(CUtil::ToInt(d.key))});
      break;
    case DocKind::kCard:
      Db().ExecDML(
          "Update T_CustSerCard set LastPayAmount=round(LastPayAmount+(?),2),"
          "OweAmount=round(OweAmount-(?),2) where CSCID=?;",
          {pay, pay, d.key});
      break;
    case DocKind::kRecord:
      Db().ExecDML(
          "Update T_CSRecords set LastPayAmount=round(LastPayAmount+(?),2),"
          "OweAmount=round(OweAmount-(?),2) where CSRecordID=?;",
          {pay, pay, d.key});
      break;
  }
}

// Turns a failed header write into a Refusal with an empty message, so the caller reports its
// generic failure text.
int64_t MustSaveMain(const ReceiptMainRow& row) {
  const int64_t id = SaveReceiptMain(row);
  if (id <= 0) throw Refusal{"", "receipt header not written"};
  return id;
}

void MustSaveLine(const ReceiptLineRow& row) {
  if (SaveReceiptLine(row) <= 0) throw Refusal{"", "receipt line not written"};
}

}  // namespace

// Draws `amount` from the customer's deposits, oldest first: one line under each deposit's
// header records what this receipt took from it. Returns what no deposit could cover.
double DrawOnDeposits(const std::string& custCode, const std::string& custName, double amount,
                      int64_t mainId, const std::string& recCode, const std::string& recDate) {
  // Lines under each deposit header are summed on BalanceAmount: the deposit line is positive and
  // every earlier draw is negative, so the sum is what remains. Example: 100 deposited and 30
  // drawn leaves 70. Headers with less than half a cent left are skipped, and the rest are taken
  // in MainBillID order. Each draw line is filed under the deposit's header and code, while billId
  // and billCode point back to the drawing receipt. Example: deposits 20 and 15 with amount 50
  // write lines -20 and -15 and return 15.
  struct Deposit {
    std::string recCode, accName;
    int64_t mainId = 0, accId = 0;
    double left = 0;
  };
  std::vector<Deposit> deposits;
  {
    CDbQuery q = Db().ExecQuery(
        "select A.RecCode as RecCode,A.MainBillID as MainBillID,A.AccountID as AccountID,"
        "A.AccountName as AccountName,sum(A.BalanceAmount) as BalAmt from T_Receipts A INNER "
        "join T_ReceiptsMain B on A.MainBillID=B.ID where B.BillType=? And A.CompanyCode=? "
        "group by A.MainBillID order by A.MainBillID",
        {kRecMainDeposit, custCode});
    for (; !q.eof(); q.nextRow()) {
      // The deposit line comes first under its header, so its account is the one reported.
      Deposit d{q.getStringField("RecCode"), q.getStringField("AccountName"),
                q.getInt64Field("MainBillID"), q.getInt64Field("AccountID"),
                RoundMoney(q.getFloatField("BalAmt"))};
      if (d.left >= kHalfCent) deposits.push_back(d);
    }
  }
  double rest = RoundMoney(amount);
  for (const Deposit& d : deposits) {
    // Stops early once the amount is covered, so no zero lines are written under later deposits.
    if (rest < kHalfCent) break;
    const double take = RoundMoney(std::min(rest, d.left));
    ReceiptLineRow line;
    line.mainBillId = d.mainId;
    line.recCode = d.recCode;
    line.billId = mainId;
    line.billCode = recCode;
    line.billType = kRecLineBalance;
    line.companyCode = custCode;
    line.companyName = custName;
    line.amountType = kAmountBalance;
    line.balanceAmount = -take;
    line.recDate = recDate;
    line.remark = "扣余额" + MoneyText(take);
    line.accountId = d.accId;
    line.accountName = d.accName;
    line.projectId = kProjectDeposit;
    line.projectName = kProjectDepositName;
    MustSaveLine(line);
    rest = RoundMoney(rest - take);
  }
  return rest;
}

namespace {

void QueueReceiptFiles(const std::string& recCode, const std::string& custCode) {
  // Nothing is queued on a machine that writes no change files; otherwise the receipt file, its
  // mobile file and the customer's mobile file are owed.
  if (!VekSync::WritesChangeFiles()) return;
  VekSync::Owe("MakeRecFile", {recCode});
  VekSync::Owe("MakeMobRecFile", {recCode});
  VekSync::Owe("MakeMobCustFile", {custCode});
}

std::string DateOf(const std::string& recDate) {
  // Keeps only the first 10 characters (the date part) of the given value; an empty value takes
  // the current date.
  return recDate.empty() ? CUtil::GetCurDateTimeString(0) : recDate.substr(0, 10);
}

}  // namespace

namespace {

// The customer paying: its code and what it has prepaid.
struct Payer {
  std::string custCode;
  double prepaid = 0;
};

// Only customers with CustType 1 are found. The prepaid amount adds the opening prepaid balance to
// the running one, so an opening deposit can be spent too.
Payer ReadPayer(const std::string& custName, const char* failed) {
  Payer p;
  if (!ReadRowIf("select CustCode,BalanceAmount+InitBalAmount as Prepaid from T_Customer where "
                 "CustName=? And CustType=1",
                 {custName}, {&p.custCode, &p.prepaid}))
    throw Refusal{failed, "no customer " + custName};
  p.prepaid = RoundMoney(p.prepaid);
  return p;
}

// The documents the bill items pay, each with its account (the item's own, else the
// receipt's); items paying nothing are left out. total receives the sum paid.
std::vector<OwedDoc> ReadPaidDocs(const Json::Value& bills, const Payer& payer, int64_t accId,
                                  const std::string& accName, double& total, const char* failed) {
  // Every item is checked for ownership before zero payments are skipped, so a foreign document is
  // refused even if it pays nothing. An item's own account is looked up only when its name differs
  // from the receipt's; otherwise the receipt's account is kept. Refuses with the zero-amount
  // message when no item pays anything.
  if (!bills.isArray()) throw Refusal{failed, "bills are not a JSON array"};
  std::vector<OwedDoc> docs;
  total = 0;
  for (const Json::Value& item : bills) {
    if (!item.isObject()) throw Refusal{failed, "a bill item is not an object"};
    OwedDoc d = ResolveDoc(item);
    if (d.custCode != payer.custCode)
      throw Refusal{failed, "bill " + d.billCode + " belongs to another customer"};
    if (IsZeroMoney(d.pay)) continue;
    d.accId = accId;
    d.accName = accName;
    if (const std::string own = CJsonHelper::AsText(item, "AccountName");
        !own.empty() && own != accName && !GetReceiptAccount(own, d.accId, d.accName))
      throw Refusal{failed, "no account " + own};
    total = RoundMoney(total + d.pay);
    docs.push_back(d);
  }
  if (docs.empty() || IsZeroMoney(total)) throw Refusal{"收款金额不能为零！", "nothing to receive"};
  return docs;
}

// The balance pays sale bills only (its lines reverse on T_Sale), in the order given.
double SpreadBalance(std::vector<OwedDoc>& docs, double balanceToUse, double prepaid,
                     const char* failed) {
  // The limit allows a quarter-cent of float error: with prepaid 100, a balance of 100.00 passes
  // and 100.01 is refused. The balance is then handed out over the sale bills in order, each
  // taking up to its payment. Example: sale 80, record 60 and sale 10 with balance 30 give the
  // first sale a balance part of 30 and leave 0. Balance that no paid sale bill can take is
  // refused, for example 30 when only a record is paid.
  const double balance = RoundMoney(balanceToUse);
  if (balance < 0) throw Refusal{failed, "negative balance"};
  // Only balance that is used must be there: a receipt using none is no refusal, also when
  // the customer's prepaid balance is below zero.
  if (balance >= kHalfCent && balance > prepaid + kHalfCent / 2)
    throw Refusal{"本次使用的余额超出了客户现有余额" + MoneyText(prepaid) + "元！", "balance"};
  double left = balance;
  for (OwedDoc& d : docs) {
    if (d.kind != DocKind::kSale || d.pay <= 0 || left < kHalfCent) continue;
    d.balance = RoundMoney(std::min(left, d.pay));
    left = RoundMoney(left - d.balance);
  }
  if (left >= kHalfCent) throw Refusal{failed, "balance exceeds the sale bills paid"};
  return balance;
}

// One receipt of owed bills as it is written.
struct OwedReceipt {
  // Built up by ReceiveOwedBills; total includes the balance parts, and mainId is only set once
  // the header is written.
  std::string recCode, custCode, custName, date, recDate;
  int64_t mainId = 0, accId = 0;
  std::string accName;
  double total = 0, balance = 0;
};

// The header: what the documents amount to, what is received and what they still owe.
void WriteOwedHeader(OwedReceipt& r, const std::vector<OwedDoc>& docs, const std::string& remark) {
  // The sums are not rounded. The default remark is the date, the word for receipt and the total;
  // a non-empty remark from the caller replaces it.
  double billAmount = 0, oweAfter = 0;
  for (const OwedDoc& d : docs) {
    billAmount += d.amount;
    oweAfter += d.owe - d.pay;
  }
  ReceiptMainRow head;
  head.recCode = r.recCode;
  head.billType = kRecMainBills;
  head.companyCode = r.custCode;
  head.companyName = r.custName;
  head.billAmount = billAmount;
  head.recAmount = r.total;
  head.oweAmount = oweAfter;
  head.remark = remark.empty() ? r.date + "收款" + MoneyText(r.total) : remark;
  head.userName = CUtil::GetMemoryValue("_CURUSERNAME");
  head.recDate = r.recDate;
  // Lines need the header's id, so the header is written before any line.
  r.mainId = MustSaveMain(head);
}

// The lines of one document: its money (line type of the document) and its part paid from
// the balance (type 19; the first one carries the receipt's whole balance used); then the
// document takes the payment.
void WriteDocLines(const OwedReceipt& r, const OwedDoc& d, bool& balanceLineWritten) {
  // A document may get two lines. The cash line (pay minus balance part) uses the document's
  // account and line type. The balance line uses the receipt's account. Example: sale pay 80 with
  // balance part 30 gives a cash line of 50 and a balance line of 30.
  ReceiptLineRow line;
  line.mainBillId = r.mainId;
  line.recCode = r.recCode;
  // Only sale bills have an integer id to store; cards and records are known on the line by bill
  // code and FileKey.
  line.billId = d.kind == DocKind::kSale ? CUtil::ToInt(d.key) : 0;
  line.billCode = d.billCode;
  line.companyCode = r.custCode;
  line.companyName = r.custName;
  line.amountType = kAmountBalance;
  line.billAmount = d.amount;
  // What the document will still owe after this receipt, matching the header's oweAmount.
  line.oweAmount = d.owe - d.pay;
  line.recDate = r.recDate;
  line.srcBillFileKey = d.fileKey;
  const double cash = RoundMoney(d.pay - d.balance);
  if (!IsZeroMoney(cash)) {
    ReceiptLineRow c = line;
    c.billType = LineType(d.kind);
    c.recAmount = cash;
    c.accountId = d.accId;
    c.accountName = d.accName;
    c.projectId = kProjectSales;
    c.projectName = kProjectSalesName;
    c.remark =
        !d.remark.empty() ? d.remark : r.date + "[" + d.accName + "]账户收款" + MoneyText(cash);
    MustSaveLine(c);
  }
  if (!IsZeroMoney(d.balance)) {
    ReceiptLineRow b = line;
    b.billType = kRecLineBalance;
    b.recAmount = d.balance;
    // The first balance line carries the receipt's whole balance used and later ones carry 0, so
    // summing BalanceAmount over the receipt counts it once.
    b.balanceAmount = balanceLineWritten ? 0 : r.balance;
    balanceLineWritten = true;
    b.accountId = r.accId;
    b.accountName = r.accName;
    b.projectId = kProjectDeposit;
    b.projectName = kProjectDepositName;
    b.remark = "扣余额" + MoneyText(d.balance);
    MustSaveLine(b);
  }
  // Written after the lines so the document's owed amount falls only once both rows exist.
  ApplyToDoc(d);
}

// What follows the lines: the deposits the balance is drawn on, the customer's amounts, the
// sale bills' account summaries, the log, the numbering and the change files.
void FinishOwedReceipt(const OwedReceipt& r, const std::vector<OwedDoc>& docs, const char* op,
                       const char* failed) {
  // Deposits that cannot cover the balance are only logged and are not a refusal. The customer's
  // debt then falls by the full total (money and balance), and the prepaid balance falls by the
  // balance part. Example: total 150 with balance 30 lowers owed by 150 and prepaid by 30.
  if (!IsZeroMoney(r.balance)) {
    const double uncovered =
        DrawOnDeposits(r.custCode, r.custName, r.balance, r.mainId, r.recCode, r.recDate);
    if (!IsZeroMoney(uncovered))
      CSuperLog::WriteLog(std::string(op) + ":deposits do not cover the balance used, " +
                              MoneyText(uncovered) + " left",
                          1, true);
  }
  MoveCustomerAmounts(r.custCode, {.owed = -r.total, .prepaid = -r.balance});
  std::string codes;
  for (const OwedDoc& d : docs) {
    codes += (codes.empty() ? "" : ",") + d.billCode;
    // The per-account summary is rebuilt from T_Receipts, so it has to run after this receipt's
    // lines are written.
    if (d.kind == DocKind::kSale && !SaveSaleRecBillByAccount(d.billCode))
      throw Refusal{failed, "account summary of " + d.billCode};
  }
  CVekDataCommon::AddLog(Db(), "销售列表", "客户", "收款",
                         "销售单据号：" + codes + "，客户：" + r.custName +
                             "，收款单号:" + r.recCode + "，金额" + MoneyText(r.total),
                         "", 0);
  // The receipt counter is advanced only after every row is written, so a failed run leaves the
  // number that GetNewBillCode gave free for reuse.
  CVekDataCommon::IncreaseBillCode(Db(), kCodeReceipt, r.date);
  QueueReceiptFiles(r.recCode, r.custCode);
}

}  // namespace

// Every input check (payer, account, documents, balance) runs before the receipt code is taken and
// anything is written. On any failure recCode is cleared and msg holds the refusal's text or the
// generic failure message.
bool ReceiveOwedBills(const std::string& custName, const std::string& accountName,
                      const Json::Value& bills, double balanceToUse, const std::string& recDate,
                      const std::string& remark, std::string& recCode, std::string& msg) {
  constexpr const char* kOp = "CCustomerBLL::ReceiveOwedBills";
  constexpr const char* kFailed = "客户收款失败！";
  recCode.clear();
  msg.clear();
  try {
    const Payer payer = ReadPayer(custName, kFailed);
    OwedReceipt r;
    r.custCode = payer.custCode;
    r.custName = custName;
    if (!GetReceiptAccount(accountName, r.accId, r.accName)) throw Refusal{kFailed, "no account"};
    std::vector<OwedDoc> docs = ReadPaidDocs(bills, payer, r.accId, r.accName, r.total, kFailed);
    r.balance = SpreadBalance(docs, balanceToUse, payer.prepaid, kFailed);

    r.date = DateOf(recDate);
    // A full recDate (date and time) is stored as given; date keeps only the day, for the code and
    // the remarks.
    r.recDate = recDate.empty() ? r.date : recDate;
    r.recCode = CVekDataCommon::GetNewBillCode(Db(), kCodeReceipt, r.date);
    if (r.recCode.empty()) throw Refusal{kFailed, "no receipt code"};
    WriteOwedHeader(r, docs, remark);
    bool balanceLineWritten = false;
    for (const OwedDoc& d : docs) WriteDocLines(r, d, balanceLineWritten);
    FinishOwedReceipt(r, docs, kOp, kFailed);
    recCode = r.recCode;
    return true;
  } catch (const Refusal& r) {
    LogOpError(kOp, r.reason);
    msg = r.msg.empty() ? kFailed : r.msg;
  } catch (const std::exception& e) {
    LogOpError(kOp, e);
    msg = kFailed;
  }
  recCode.clear();
  return false;
}

// Any failure gives the message "失败". A deposit below half a cent or an unknown customer or
// account is refused; the gift is not compared with the amount here. The gift is part of the
// amount, so prepaid grows by the amount alone. Example: 50 with gift 5 raises the balance by 50
// and stores FreeAmount 5.
bool ReceiveDeposit(const std::string& custName, double amount, double gift,
                    const std::string& accountName, const std::string& recDate,
                    const std::string& remark, std::string& msg) {
  constexpr const char* kOp = "CCustomerBLL::ReceiveDeposit";
  msg.clear();
  try {
    const std::string custCode = CustCodeByName(custName);
    if (custCode.empty()) throw Refusal{"", "no customer " + custName};
    const double value = RoundMoney(amount);
    const double free = RoundMoney(gift);
    if (value < kHalfCent) throw Refusal{"", "deposit amount not above zero"};
    int64_t accId = 0;
    std::string accName;
    if (!GetReceiptAccount(accountName, accId, accName)) throw Refusal{"", "no account"};

    const std::string date = DateOf(recDate);
    const std::string recCode = CVekDataCommon::GetNewBillCode(Db(), kCodeReceipt, date);
    if (recCode.empty()) throw Refusal{"", "no receipt code"};
    // Example text: the date, then the balance increase 50.00, then the gift 5.00 added only when
    // it is non-zero.
    std::string text = date + " 增加余额" + MoneyText(value);
    if (!IsZeroMoney(free)) text += ",赠送" + MoneyText(free);

    ReceiptMainRow head;
    head.recCode = recCode;
    head.billType = kRecMainDeposit;
    head.companyCode = custCode;
    head.companyName = custName;
    head.billAmount = value;
    head.recAmount = value;
    head.freeAmount = free;
    head.remark = remark.empty() ? text : remark;
    head.userName = CUtil::GetMemoryValue("_CURUSERNAME");
    head.recDate = recDate.empty() ? date : recDate;
    const int64_t mainId = MustSaveMain(head);

    ReceiptLineRow line;
    line.mainBillId = mainId;
    line.recCode = recCode;
    line.billType = kRecLineDeposit;
    line.companyCode = custCode;
    line.companyName = custName;
    line.amountType = kAmountBalance;
    line.billAmount = value;
    line.recAmount = value;
    // The positive BalanceAmount on this line is what DrawOnDeposits later sums against its
    // negative draw lines.
    line.balanceAmount = value;
    line.freeAmount = free;
    line.recDate = head.recDate;
    line.remark = text;
    line.accountId = accId;
    line.accountName = accName;
    line.projectId = kProjectDeposit;
    line.projectName = kProjectDepositName;
    MustSaveLine(line);

    MoveCustomerAmounts(custCode, {.prepaid = value});
    CVekDataCommon::AddLog(
        Db(), "客户列表", "客户", "收定金",
        "收定金：单据号：" + recCode + "，客户：" + custName + "，备注：" + head.remark, "", 0);
    CVekDataCommon::IncreaseBillCode(Db(), kCodeReceipt, date);
    QueueReceiptFiles(recCode, custCode);
    return true;
  } catch (const Refusal& r) {
    LogOpError(kOp, r.reason);
  } catch (const std::exception& e) {
    LogOpError(kOp, e);
  }
  msg = "失败";
  return false;
}

// For one bill code, sums the received sale-line amounts per account, counting only receipt
// headers with UserID above zero, and stores "name:amount " pairs in T_BillExtend.Text17. An
// existing row is always updated, even with empty text. A row is inserted only when none was
// updated and the text is non-empty. Returns false only when an exception is caught.
bool SaveSaleRecBillByAccount(const std::string& billCode) {
  try {
    std::string text;
    {
      CDbQuery q = Db().ExecQuery(
          "select A.AccountID as AccountID,A.AccountName as AccountName,sum(A.RecAmount) as "
          "RecAmount from T_Receipts A INNER join T_ReceiptsMain B on A.RecCode=B.RecCode "
          "where B.UserID>0 And A.BillType in(?) And A.BillCode =? group by "
          "A.AccountID,A.AccountName order by A.AccountID",
          {kRecLineSaleRec, billCode});
      for (; !q.eof(); q.nextRow())
        text +=
            q.getStringField("AccountName") + ":" + MoneyText(q.getFloatField("RecAmount")) + " ";
    }
    if (Db().ExecDML("update T_BillExtend set Text17=? where BillID=?", {text, billCode}) == 0 &&
        !text.empty())
      Db().ExecDML("Insert into T_BillExtend(BillID,CreateDate,Text17) values(?,?,?)",
                   {billCode, CUtil::GetCurDateTimeString(1), text});
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::SaveSaleRecBillByAccount", e);
    return false;
  }
}

namespace {

// What an opening change books: the customer, the difference still to book, when and by whom.
struct OpeningBooking {
  // Filled by ModifyOpening and read by both booking functions.
  std::string custCode, custName;
  double value = 0;  // the new opening amount
  // Can be negative when the new opening value is below what the earlier system documents already
  // book.
  double delta = 0;  // what the earlier system documents do not cover yet
  std::string date, user;
};

// The opening amount owed is booked as a system sale bill "QCXSD..." with one line.
void BookOpeningOwed(const OpeningBooking& o) {
  // Books the difference as a one-line system sale bill. A negative delta books a negative bill,
  // so the system bills keep adding up to the opening amount. Both the header and the line are
  // marked IsSystem so ModifyOpening's sum finds them next time.
  const std::string code = CVekDataCommon::GetNewBillCode(Db(), kCodeOpeningSale, o.date);
  if (code.empty()) throw Refusal{"", "no bill code"};
  SaleBillHeader h;
  h.billCode = code;
  h.billDate = o.date;
  h.companyCode = o.custCode;
  h.companyName = o.custName;
  h.billAmount = o.delta;
  h.discountAmount = o.delta;
  h.userName = o.user;
  h.remark = "修改客户期初欠款系统自动生成";
  h.fileKey = CUtil::GetMiliSecondTime();
  const int64_t saleId = InsertSaleBillHeader(h);
  SaleBillLine l;
  l.saleContent = "期初欠款";
  l.saleCount = l.saleShowCount = 1;
  l.salePrice = l.saleShowPrice = l.saleDiscountPrice = l.saleAmount = o.delta;
  l.saleDate = o.date;
  l.remark = h.remark;
  InsertSaleBillLine(saleId, h, l);
  Db().ExecDML("Update T_Sale Set IsSystem = 1 where SaleID=?;", {saleId});
  Db().ExecDML("Update T_SaleList Set IsSystem = 1 where SaleID=?;", {saleId});
  CVekDataCommon::IncreaseBillCode(Db(), kCodeOpeningSale, o.date);
  CVekDataCommon::AddLog(
      Db(), "客户列表", "客户", "期初欠款修改",
      "客户：" + o.custName + "，期初欠款：" + MoneyText(o.value) + "，单据号：" + code, "", 0);
  if (VekSync::WritesChangeFiles()) {
    VekSync::Owe("MakeSaleFile", {code, "1"});
    VekSync::Owe("MakeCustFile", {o.custCode});
  }
}

// The opening prepaid balance is booked as a deposit "QCSKD..." into the default account.
void BookOpeningPrepaid(const OpeningBooking& o) {
  // Books the difference as a deposit header with one line into the default account. Its
  // BalanceAmount makes it drawable like any deposit. If no default account exists, the header is
  // already written when the refusal is thrown.
  const std::string code = CVekDataCommon::GetNewBillCode(Db(), kCodeOpeningDeposit, o.date);
  if (code.empty()) throw Refusal{"", "no receipt code"};
  const std::string text = "修改客户期初数据系统自动添加";
  ReceiptMainRow head;
  head.recCode = code;
  head.billType = kRecMainDeposit;
  head.companyCode = o.custCode;
  head.companyName = o.custName;
  head.billAmount = o.delta;
  head.recAmount = o.delta;
  head.remark = text;
  head.userName = o.user;
  head.recDate = o.date;
  ReceiptLineRow line;
  line.mainBillId = MustSaveMain(head);
  line.recCode = code;
  line.billType = kRecLineDeposit;
  line.companyCode = o.custCode;
  line.companyName = o.custName;
  line.amountType = kAmountBalance;
  line.billAmount = o.delta;
  line.recAmount = o.delta;
  line.balanceAmount = o.delta;
  line.recDate = o.date;
  line.remark = text;
  line.projectId = kProjectDeposit;
  line.projectName = kProjectDepositName;
  if (!GetDefaultAccount(line.accountId, line.accountName)) throw Refusal{"", "no account"};
  MustSaveLine(line);
  CVekDataCommon::IncreaseBillCode(Db(), kCodeOpeningDeposit, o.date);
  if (VekSync::WritesChangeFiles()) {
    VekSync::Owe("MakeRecFile", {code});
    VekSync::Owe("MakeCustFile", {o.custCode});
  }
}

}  // namespace

// The branch-machine check runs before anything is read or logged. Any other failure gives
// "保存失败！".
bool ModifyOpening(const std::string& custName, OpeningKind kind, double newValue,
                   std::string& msg) {
  constexpr const char* kOp = "CCustomerBLL::ModifyOpening";
  msg.clear();
  if (CUtil::GetMemoryValue("_ISCLIENT") == "1") {
    msg = "分机不允许修改期初数据！";
    return false;
  }
  const bool owed = kind == OpeningKind::kOwed;
  try {
    OpeningBooking o;
    o.custName = custName;
    double old = 0;
    if (!ReadRowIf(owed ? "select InitAmount,CustCode from T_Customer where CustName=?  And "
                          "CustType=1"
                        : "select InitBalAmount,CustCode from T_Customer where CustName=? And "
                          "CustType=1",
                   {custName}, {&old, &o.custCode}))
      throw Refusal{"", "no customer " + custName};
    o.value = RoundMoney(newValue);
    // The stored field is set before any document is booked, and it stays set even when the
    // difference turns out to be zero.
    if (!SetCustAmountField(owed ? "InitAmount" : "InitBalAmount", o.value, custName))
      throw Refusal{"", "opening amount not stored"};

    // The system documents always add up to the opening value: book what the earlier ones
    // (if any) do not cover yet.
    const double booked = RoundMoney(
        owed ? ReadDouble("select sum(DiscountAmount*Copies) from T_Sale where CompanyCode=? "
                          "And IsSystem=1 And BillCode like 'QCXSD%'",
                          {o.custCode})
             : ReadDouble("select sum(RecAmount) from T_ReceiptsMain where CompanyCode=? And "
                          "BillType=? And RecCode like 'QCSKD%'",
                          {o.custCode, kRecMainDeposit}));
    o.delta = RoundMoney(o.value - booked);
    // Nothing to book when the system documents already match; this still counts as success.
    if (IsZeroMoney(o.delta)) return true;
    o.date = CUtil::GetCurDateTimeString(0);
    o.user = CUtil::GetMemoryValue("_CURUSERNAME");
    if (owed)
      BookOpeningOwed(o);
    else
      BookOpeningPrepaid(o);
    return true;
  } catch (const Refusal& r) {
    LogOpError(kOp, r.reason);
  } catch (const std::exception& e) {
    LogOpError(kOp, e);
  }
  msg = "保存失败！";
  return false;
}

}  // namespace CCustomerBLL

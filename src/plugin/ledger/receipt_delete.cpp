#include "ledger/receipt_delete.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/vocabulary.h"
#include "ledger/customer_amounts.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "sync/mob_files.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

struct ReceiptHead {
  int64_t id = 0;
  int type = 0;
  double recAmount = 0;
  std::string recCode, custCode;
};

struct ReceiptLine {
  int64_t id = 0;
  int type = 0;
  int amountType = 0;
  double recAmount = 0, billAmount = 0, oweAmount = 0;
  std::string billCode;
  std::string srcKey;
};

// What a reversal touched, described again once the caller has committed.
struct Touched {
  std::set<std::string> saleBills;  // sale bills whose paid amounts moved
  std::vector<std::string> cardOpts;
};

// The receipt header of a line. Throws when the line does not exist.
ReceiptHead HeadOfLine(int64_t lineID) {
  ReceiptHead h;
  ReadRow(
      "select b.ID,b.BillType,b.RecAmount,b.RecCode,b.CompanyCode from T_Receipts a inner join "
      "T_ReceiptsMain b on a.RecCode=b.RecCode where a.ID = ?",
      {lineID}, "no receipt line " + std::to_string(lineID),
      {&h.id, &h.type, &h.recAmount, &h.recCode, &h.custCode});
  return h;
}

std::vector<ReceiptLine> LinesOf(int64_t headerID) {
  std::vector<ReceiptLine> lines;
  CDbQuery q = Db().ExecQuery(
      "Select ID,BillType,AmountType,RecAmount,BillAmount,OweAmount,BillCode,SrcBillFileKey "
      "from T_Receipts where MainBillID=? order by ID",
      {headerID});
  for (; !q.eof(); q.nextRow())
    lines.push_back({q.getInt64Field("ID"), q.getIntField(1), q.getIntField(2), q.getFloatField(3),
                     q.getFloatField(4), q.getFloatField(5), q.getStringField(6),
                     q.getStringField(7)});
  return lines;
}

// Puts the line's amount back on the document it paid, by its line type.
void ReverseOnDocument(const ReceiptLine& line, Touched& touched) {
  CDBAdapter& db = Db();
  const DbValue amount = Money(line.recAmount);
  const std::string& code = line.billCode;
  if (line.type == kRecLineVipCard && !line.srcKey.empty()) {
    db.ExecDML("Update T_VipCardOptList set IsDelete=1,UpdateDate='' where OptID=? ",
               {line.srcKey});
    touched.cardOpts.push_back(line.srcKey);
  }
  // A line without a document code pays nothing: an empty code must not match the documents
  // that have none.
  if (code.empty()) return;
  auto onSale = [&](const char* sql, const DbParams& params) {
    if (db.ExecDML(sql, params) > 0) touched.saleBills.insert(code);
  };
  const char* kSaleGet =
      "Update T_Sale set GetAmount=GetAmount-(?),OweAmount=OweAmount+(?) where BillCode=? ";
  const char* kSaleRec =
      "Update T_Sale set RecBillGetAmount=RecBillGetAmount-(?),OweAmount=OweAmount+(?) "
      "where BillCode=? ";
  switch (line.type) {
    case kRecLineSalePay:
    case kRecLineVipCard:
      onSale(kSaleGet, {amount, amount, code});
      break;
    case kRecLineSaleRec:
      onSale(kSaleRec, {amount, amount, code});
      break;
    case kRecLineBalance:
      if (line.amountType == kAmountBalance)
        onSale(kSaleRec, {amount, amount, code});
      else
        onSale(
            "Update T_Sale set GetAmount=GetAmount-(?),BalAmount=BalAmount-(?),"
            "OweAmount=OweAmount+(?) where BillCode=? ",
            {amount, amount, amount, code});
      break;
    case kRecLineCardRec:
      db.ExecDML(
          "Update T_CustSerCard set LastPayAmount=LastPayAmount-(?),OweAmount=OweAmount+(?) "
          "where BillCode=?;",
          {amount, amount, code});
      break;
    case kRecLineCardPay:
      db.ExecDML(
          "Update T_CustSerCard set GetAmount=GetAmount-(?),OweAmount=OweAmount+(?) where "
          "BillCode=?;",
          {amount, amount, code});
      break;
    case kRecLineRecordRec:
      db.ExecDML(
          "Update T_CSRecords set LastPayAmount=LastPayAmount-(?),OweAmount=OweAmount+(?) "
          "where BillCode=?;",
          {amount, amount, code});
      break;
    case kRecLineRecordPay:
      db.ExecDML(
          "Update T_CSRecords set GetAmount=GetAmount-(?),OweAmount=OweAmount+(?) where "
          "BillCode=?;",
          {amount, amount, code});
      break;
    case kRecLineDeposit:
      db.ExecDML(
          "Update T_SaleOrderMain set GetAmount=GetAmount-(?),OweAmount=OweAmount+(?) where "
          "BillCode=? ",
          {amount, amount, code});
      break;
    default:
      break;  // purchase lines and extension fees move no sale-side document
  }
}

// The prepaid balance the receipt used: the sum over its type-19 lines (the first of a
// receipt of owed bills carries the whole, the others 0).
double BalanceUsed(int64_t headerID) {
  return ReadDouble(
      "select BalanceAmount from (select Sum(BalanceAmount+(FreeAmount)) as BalanceAmount "
      "from t_receipts where MainBillID =? AND BillType=? ) t",
      {headerID, kRecLineBalance});
}

// Releases what the receipt drew from the customer's deposits: the lines the deposits carry
// for this receipt.
void DeleteAccountByCustBalance(const std::string& recCode) {
  if (recCode.empty()) return;
  CDBAdapter& db = Db();
  std::vector<int64_t> ids;
  {
    CDbQuery q = db.ExecQuery(
        "select a.* from T_Receipts a INNER join T_ReceiptsMain b On a.MainBillID = b.ID "
        "where a.RecCode=? And b.BillType = ?",
        {recCode, kRecMainDeposit});
    for (; !q.eof(); q.nextRow()) ids.push_back(q.getInt64Field("ID"));
  }
  for (int64_t id : ids)
    db.ExecDML("Delete from T_Receipts where RecCode = ? And RecCode<>'' And ID = ?;",
               {recCode, id});
  db.ExecDML("Delete from T_Receipts where BillCode = ? And BillCode<>'';", {recCode});
}

// Releases `amount` of what the receipt drew from deposits, the latest draw first: a draw
// released in full goes, a draw released in part keeps the rest.
void ReleaseDraws(const std::string& recCode, double amount) {
  CDBAdapter& db = Db();
  struct Draw {
    int64_t id;
    double taken;
  };
  std::vector<Draw> draws;
  {
    CDbQuery q = db.ExecQuery(
        "select a.ID as ID,-a.BalanceAmount from T_Receipts a INNER join T_ReceiptsMain b On "
        "a.MainBillID = b.ID where a.BillCode=? And a.BillCode<>'' And a.BillType=? And "
        "b.BillType=? order by a.ID desc",
        {recCode, kRecLineBalance, kRecMainDeposit});
    for (; !q.eof(); q.nextRow()) draws.push_back({q.getInt64Field("ID"), q.getFloatField(1)});
  }
  double rest = RoundMoney(amount);
  for (const Draw& d : draws) {
    if (rest < kHalfCent) break;
    const double release = RoundMoney(std::min(rest, d.taken));
    if (IsZeroMoney(d.taken - release))
      db.ExecDML("Delete from T_Receipts where ID=?", {d.id});
    else
      db.ExecDML("Update T_Receipts set BalanceAmount=round(BalanceAmount+(?),2) where ID=?",
                 {Money(release), d.id});
    rest = RoundMoney(rest - release);
  }
}

// The customer gets back what the receipt took: a deposit's amount leaves the prepaid
// balance (the opening balance for an opening deposit "QCSKD..."); any other receipt's
// amount is owed again and the balance it used is prepaid again.
void GiveBackToCustomer(const ReceiptHead& h, double owed, double balanceUsed) {
  if (h.type == kRecMainDeposit) {
    if (h.recCode.rfind("QCSKD", 0) == 0)
      MoveCustomerAmounts(h.custCode, {.openingPrepaid = -owed});
    else
      MoveCustomerAmounts(h.custCode, {.prepaid = -owed});
  } else {
    MoveCustomerAmounts(h.custCode, {.owed = owed, .prepaid = std::fabs(balanceUsed)});
  }
}

void QueueTouchedFiles(const Touched& t) {
  if (CUtil::GetMemoryValue("_CLIENT_UPDATE") == "1") return;
  for (const std::string& billCode : t.saleBills)
    VekSync::Owe("MakeSaleFile", {billCode, "0"});
  for (const std::string& optID : t.cardOpts)
    VekSync::Owe("MakeVipOptLstFile", {optID});
}

void DeleteWholeReceipt(const ReceiptHead& h) {
  CDBAdapter& db = Db();
  if (CUtil::GetMemoryValue("_ISCLIENT") != "1" || CUtil::GetMemoryValue("_CLIENT_UPDATE") != "1")
    VekSync::Owe("MakeDelRecFile", {h.recCode});

  Touched touched;
  for (const ReceiptLine& line : LinesOf(h.id)) ReverseOnDocument(line, touched);
  const double balanceUsed = BalanceUsed(h.id);
  if (std::fabs(balanceUsed) >= kHalfCent) DeleteAccountByCustBalance(h.recCode);
  GiveBackToCustomer(h, h.recAmount, balanceUsed);

  db.ExecDML("Delete from T_Receipts where MainBillID = ? ", {h.id});
  // Lines other receipts keep for this one (deposits it drew from). Lines of other receipts
  // that pay the same document stay: they are receipts of their own.
  db.ExecDML("Delete from T_Receipts where BillCode != '' AND BillCode = ? ", {h.recCode});
  db.ExecDML("Delete from T_ReceiptsMain where ID =? ", {h.id});
  QueueTouchedFiles(touched);
}

// Removes some of a receipt's lines (not all of them): each is reversed on its document, the
// customer owes their amount again and gets back the balance the type-19 ones used, the
// deposits give that balance back, and the header counts what is left.
void RemoveLines(const ReceiptHead& h, const std::vector<ReceiptLine>& gone) {
  if (h.type == kRecMainDeposit)
    throw std::runtime_error("a deposit goes whole, not line by line: " + h.recCode);
  CDBAdapter& db = Db();
  const double usedBefore = std::fabs(BalanceUsed(h.id));
  Touched touched;
  double amount = 0, balance = 0, billAmount = 0, oweAmount = 0;
  std::set<std::string> docs;
  for (const ReceiptLine& line : gone) {
    ReverseOnDocument(line, touched);
    amount += line.recAmount;
    if (line.type == kRecLineBalance) balance += line.recAmount;
    // The header counts each document once, however many lines pay it.
    if (docs.insert(line.billCode).second) {
      billAmount += line.billAmount;
      oweAmount += line.oweAmount;
    }
    db.ExecDML("Delete from T_Receipts where ID=?", {line.id});
  }
  amount = RoundMoney(amount);
  balance = RoundMoney(balance);
  if (!IsZeroMoney(balance)) {
    // The balance used is carried by the first type-19 line left.
    const double left = RoundMoney(usedBefore - balance);
    db.ExecDML("Update T_Receipts set BalanceAmount=0 where MainBillID=? And BillType=?",
               {h.id, kRecLineBalance});
    db.ExecDML(
        "Update T_Receipts set BalanceAmount=?-FreeAmount where ID=(select min(ID) from "
        "T_Receipts where MainBillID=? And BillType=?)",
        {Money(left), h.id, kRecLineBalance});
    ReleaseDraws(h.recCode, balance);
  }
  GiveBackToCustomer(h, amount, balance);
  db.ExecDML(
      "Update T_ReceiptsMain set RecAmount=round(RecAmount-(?),2),BillAmount=round(BillAmount-"
      "(?),2),OweAmount=round(OweAmount-(?),6) where ID=?",
      {Money(amount), Money(billAmount), Ledger(oweAmount), h.id});
  QueueTouchedFiles(touched);
  if (VekSync::WritesChangeFiles()) {
    VekSync::Owe("MakeRecFile", {h.recCode});
    VekSync::Owe("MakeMobRecFile", {h.recCode});
  }
}

}  // namespace

bool DeleteReceipt(int64_t lineID) {
  try {
    DeleteWholeReceipt(HeadOfLine(lineID));
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::DeleteReceipt", e);
    return false;
  }
}

bool DeleteReceiptLines(const std::vector<int64_t>& lineIDs) {
  try {
    std::map<int64_t, ReceiptHead> heads;
    std::map<int64_t, std::set<int64_t>> chosen;  // header ID -> its lines to remove
    for (int64_t id : lineIDs) {
      ReceiptHead h = HeadOfLine(id);
      chosen[h.id].insert(id);
      heads.emplace(h.id, std::move(h));
    }
    for (const auto& [headerID, ids] : chosen) {
      std::vector<ReceiptLine> gone;
      const std::vector<ReceiptLine> lines = LinesOf(headerID);
      for (const ReceiptLine& l : lines)
        if (ids.count(l.id)) gone.push_back(l);
      if (gone.size() == lines.size())
        DeleteWholeReceipt(heads.at(headerID));
      else
        RemoveLines(heads.at(headerID), gone);
    }
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::DeleteReceiptLines", e);
    return false;
  }
}

}  // namespace CCustomerBLL

#include "ledger/receipt_delete.h"

#include <cmath>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/vocabulary.h"
#include "ledger/customer_amounts.h"
#include "sync/change_files.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

// Line types of T_Receipts whose effect a deletion reverses.
enum LineType {
  kSalePaid = 1,        // taken with a sale bill
  kSaleReceipt = 3,     // received later against a sale bill
  kRecordPaid = 9,      // taken with a service record
  kRecordReceipt = 10,  // received later against a service record
  kCardPaid = 11,       // taken with a service card
  kCardReceipt = 12,    // received later against a service card
  kDeposit = 17,        // deposit, on a sale order when the line names one
  kBalanceUsed = 19,    // paid from the prepaid balance
  kCardOptPaid = 20,    // member-card operation paid with a sale
};
constexpr int kDepositHeader = 17;
constexpr int kBalanceOnReceipt = 2;  // AmountType of a type-19 line against a sale bill

struct ReceiptLine {
  int type = 0;
  int amountType = 0;
  double recAmount = 0;
  std::string billCode;
  std::string srcKey;
};

// Releases what the receipt drew from the customer's deposits: the lines the deposits carry
// for this receipt.
void DeleteAccountByCustBalance(CDBAdapter& db, const std::string& recCode) {
  if (recCode.empty()) return;
  std::vector<int64_t> ids;
  {
    CDbQuery q = db.ExecQuery(
        "select a.* from T_Receipts a INNER join T_ReceiptsMain b On a.MainBillID = b.ID "
        "where a.RecCode=? And b.BillType = ?",
        {recCode, kDepositHeader});
    for (; !q.eof(); q.nextRow()) ids.push_back(q.getInt64Field("ID"));
  }
  for (int64_t id : ids) {
    db.ExecDML("Delete from T_Receipts where RecCode = ? And RecCode<>'' And ID = ?;",
               {recCode, id});
  }
  db.ExecDML("Delete from T_Receipts where BillCode = ? And BillCode<>'';", {recCode});
}

}  // namespace

bool CCustomerBLL::DeleteReceipt(int64_t lineID) {
  try {
    CDBAdapter& db = Db();
    int64_t headerID = 0;
    int headerType = 0;
    double recAmount = 0;
    std::string recCode, custCode;
    {
      CDbQuery q = db.ExecQuery(
          "select b.* from T_Receipts a inner join T_ReceiptsMain b on a.RecCode=b.RecCode "
          "where a.ID = ?",
          {lineID});
      if (q.eof()) throw std::runtime_error("no receipt line " + std::to_string(lineID));
      headerID = q.getInt64Field("ID");
      headerType = q.getIntField("BillType");
      recAmount = q.getFloatField("RecAmount");
      recCode = q.getStringField("RecCode");
      custCode = q.getStringField("CompanyCode");
    }

    const bool clientUpdate = CUtil::GetMemoryValue("_CLIENT_UPDATE") == "1";
    if (CUtil::GetMemoryValue("_ISCLIENT") != "1" || !clientUpdate) {
      db.AfterCommit([recCode] { CVekDataCommon::MakeDelRecFile(recCode); });
    }

    std::vector<ReceiptLine> lines;
    {
      CDbQuery q = db.ExecQuery("Select * from T_Receipts where MainBillID=?", {headerID});
      for (; !q.eof(); q.nextRow()) {
        ReceiptLine line;
        line.type = q.getIntField("BillType");
        line.amountType = q.getIntField("AmountType");
        line.recAmount = q.getFloatField("RecAmount");
        line.billCode = q.getStringField("BillCode");
        line.srcKey = q.getStringField("SrcBillFileKey");
        lines.push_back(line);
      }
    }

    std::set<std::string> saleBills;  // sale bills whose amounts moved, for their files
    std::vector<std::string> cardOpts;
    auto onSale = [&](const char* sql, const DbParams& params, const std::string& billCode) {
      if (db.ExecDML(sql, params) > 0) saleBills.insert(billCode);
    };
    const char* kSaleGet =
        "Update T_Sale set GetAmount=GetAmount-(?),OweAmount=OweAmount+(?) where BillCode=? ";
    const char* kSaleRec =
        "Update T_Sale set RecBillGetAmount=RecBillGetAmount-(?),OweAmount=OweAmount+(?) "
        "where BillCode=? ";
    for (const ReceiptLine& line : lines) {
      const DbValue amount = Money(line.recAmount);
      const std::string& code = line.billCode;
      if (line.type == kCardOptPaid && !line.srcKey.empty()) {
        db.ExecDML("Update T_VipCardOptList set IsDelete=1,UpdateDate='' where OptID=? ",
                   {line.srcKey});
        cardOpts.push_back(line.srcKey);
      }
      // A line without a document code pays nothing: an empty code must not match the
      // documents that have none.
      if (code.empty()) continue;
      switch (line.type) {
        case kSalePaid:
        case kCardOptPaid:
          onSale(kSaleGet, {amount, amount, code}, code);
          break;
        case kSaleReceipt:
          onSale(kSaleRec, {amount, amount, code}, code);
          break;
        case kBalanceUsed:
          if (line.amountType == kBalanceOnReceipt) {
            onSale(kSaleRec, {amount, amount, code}, code);
          } else {
            onSale(
                "Update T_Sale set GetAmount=GetAmount-(?),BalAmount=BalAmount-(?),"
                "OweAmount=OweAmount+(?) where BillCode=? ",
                {amount, amount, amount, code}, code);
          }
          break;
        case kCardReceipt:
          db.ExecDML(
              "Update T_CustSerCard set LastPayAmount=LastPayAmount-(?),"
              "OweAmount=OweAmount+(?) where BillCode=?;",
              {amount, amount, code});
          break;
        case kCardPaid:
          db.ExecDML(
              "Update T_CustSerCard set GetAmount=GetAmount-(?),OweAmount=OweAmount+(?) "
              "where BillCode=?;",
              {amount, amount, code});
          break;
        case kRecordReceipt:
          db.ExecDML(
              "Update T_CSRecords set LastPayAmount=LastPayAmount-(?),OweAmount=OweAmount+(?) "
              "where BillCode=?;",
              {amount, amount, code});
          break;
        case kRecordPaid:
          db.ExecDML(
              "Update T_CSRecords set GetAmount=GetAmount-(?),OweAmount=OweAmount+(?) "
              "where BillCode=?;",
              {amount, amount, code});
          break;
        case kDeposit:
          db.ExecDML(
              "Update T_SaleOrderMain set GetAmount=GetAmount-(?),OweAmount=OweAmount+(?) "
              "where BillCode=? ",
              {amount, amount, code});
          break;
        default:
          break;  // purchase lines and extension fees move no sale-side document
      }
    }

    // Every type-19 line took balance; their sum is what the customer gets back.
    double balanceUsed = 0;
    {
      CDbQuery q = db.ExecQuery(
          "select BalanceAmount from (select Sum(BalanceAmount+(FreeAmount)) as BalanceAmount "
          "from t_receipts where MainBillID =? AND BillType=? ) t",
          {headerID, kBalanceUsed});
      if (!q.eof()) balanceUsed = q.getFloatField(0);
    }
    if (std::fabs(balanceUsed) >= kHalfCent) DeleteAccountByCustBalance(db, recCode);

    if (!custCode.empty()) {
      if (headerType == kDepositHeader) {
        if (recCode.rfind("QCSKD", 0) == 0) {
          MoveCustomerAmounts(custCode, {.openingPrepaid = -recAmount});
        } else {
          MoveCustomerAmounts(custCode, {.prepaid = -recAmount});
        }
      } else {
        MoveCustomerAmounts(custCode, {.owed = recAmount, .prepaid = std::fabs(balanceUsed)});
      }
    }

    db.ExecDML("Delete from T_Receipts where MainBillID = ? ", {headerID});
    // Lines other receipts keep for this one (deposits it drew from). Lines of other
    // receipts that pay the same document stay: they are receipts of their own.
    db.ExecDML("Delete from T_Receipts where BillCode != '' AND BillCode = ? ", {recCode});
    db.ExecDML("Delete from T_ReceiptsMain where ID =? ", {headerID});

    if (!clientUpdate) {
      for (const std::string& billCode : saleBills) {
        db.AfterCommit([billCode] { CVekDataCommon::MakeSaleFile(billCode, false); });
      }
      for (const std::string& optID : cardOpts) {
        db.AfterCommit([optID] { CVekDataCommon::MakeVipOptLstFile(optID); });
      }
    }
    return true;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustomerBLL::DeleteReceipt:Error +") + e.what(), 1, true);
    return false;
  }
}

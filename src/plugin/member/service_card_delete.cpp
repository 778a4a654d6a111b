#include "member/service_card_delete.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "ledger/customer_amounts.h"
#include "ledger/receipt_delete.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

constexpr int kBoxSet = 0;

struct LedgerRow {
  std::string fileKey;
  std::string prodID;
  std::string prodItemID;
  double count = 0;
};

// Gives back what the card's bill took out of stock, row by row of the ledger.
void ReturnStock(CDBAdapter& db, const std::string& billCode) {
  std::vector<LedgerRow> rows;
  {
    CDbQuery q = db.ExecQuery(
        "select FileKey,ProdID,ProdItemID,Count from T_ProdStock where BillCode=?", {billCode});
    for (; !q.eof(); q.nextRow()) {
      rows.push_back(
          {q.getStringField(0), q.getStringField(1), q.getStringField(2), q.getFloatField(3)});
    }
  }
  for (const LedgerRow& row : rows) {
    const DbValue back = LineNum(-row.count);
    if (!row.prodID.empty()) {
      db.ExecDML("UPDATE T_Prod SET CurStock=ifnull(CurStock,0)+(?) WHERE ProdID=?",
                 {back, row.prodID});
    }
    if (!row.prodItemID.empty()) {
      db.ExecDML("UPDATE T_ProdItem SET CurStock=ifnull(CurStock,0)+(?) WHERE ProdItemID=?",
                 {back, row.prodItemID});
    }
    if (row.fileKey.empty()) continue;
    // Batches the issue drew from get their quantity back.
    std::vector<std::pair<std::string, double>> drawn;
    {
      CDbQuery q = db.ExecQuery("select InFileKey,SendCount from T_ProdStockPc where OutFileKey=?",
                                {row.fileKey});
      for (; !q.eof(); q.nextRow()) drawn.emplace_back(q.getStringField(0), q.getFloatField(1));
    }
    for (const auto& [inKey, sent] : drawn) {
      db.ExecDML("Update T_ProdStock set SendCount=SendCount-(?) where FileKey=? ",
                 {Ledger(sent), inKey});
    }
    if (!drawn.empty()) db.ExecDML("Delete from T_ProdStockPc where OutFileKey=?", {row.fileKey});
    CVekDataCommon::AddMobSyncRow(db, "MakeMobStockChangeFile", row.fileKey, 1);
  }
  db.ExecDML("Delete from T_ProdStock where BillCode=?;", {billCode});
}

}  // namespace

void CCustomerBLL::ReturnCardStock(const std::string& billCode) {
  if (!billCode.empty()) ReturnStock(Db(), billCode);
}

bool CCustomerBLL::DeleteCustCardItem(const std::string& cscid) {
  try {
    if (cscid.empty()) return true;
    CDBAdapter& db = Db();
    int cardType = 0;
    std::string billCode, custCode;
    {
      CDbQuery q = db.ExecQuery("select * from T_CustSerCard Where CSCID=?;", {cscid});
      if (q.eof()) return true;
      cardType = q.getIntField("SerCardType");
      billCode = q.getStringField("BillCode");
      custCode = q.getStringField("CustID");
    }

    // An empty bill code would match every manual stock adjustment and every receipt
    // without a bill: only a card with its own bill has stock rows and receipts.
    if (!billCode.empty()) {
      if (cardType == kBoxSet) ReturnStock(db, billCode);
      std::vector<std::string> recCodes;
      {
        CDbQuery q = db.ExecQuery(
            "select distinct RecCode from T_Receipts where BillCode=? And RecCode<>''", {billCode});
        for (; !q.eof(); q.nextRow()) recCodes.push_back(q.getStringField(0));
      }
      for (const std::string& recCode : recCodes) {
        CDbQuery q = db.ExecQuery("select ID from T_Receipts where RecCode=? limit 1", {recCode});
        if (q.eof()) continue;  // gone with an earlier receipt
        const int64_t lineID = q.getInt64Field("ID");
        q.finalize();
        if (!DeleteReceipt(lineID))
          throw std::runtime_error("receipt " + recCode + " of the card was not deleted");
      }
    }

    // With its receipts gone the card owes its whole price again; that much of the
    // customer's debt was the card's. The balance it used came back with its receipts.
    double owed = 0;
    {
      CDbQuery q = db.ExecQuery("select OweAmount from T_CustSerCard Where CSCID=?", {cscid});
      if (!q.eof()) owed = q.getFloatField(0);
    }
    CCustomerBLL::MoveCustomerAmounts(custCode, {.owed = -owed});
    db.ExecDML("Delete from T_CustSerCard where  CSCID=?;", {cscid});
    return true;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustomerBLL::DeleteCustCardItem:Error +") + e.what(), 1,
                        true);
    return false;
  }
}

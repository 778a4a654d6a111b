/*
 * Inserts a sale bill's header row into T_Sale and each of its lines into T_SaleList through the
 * shared adapter Db(), one parameterized insert per row, and returns the new row's ID. The header
 * must go in first, because its returned ID becomes the SaleID that every line insert takes.
 * OweAmount is never taken from the caller: SaleBillOweAmount derives it from the header's own
 * amounts. The header's UserID comes from a look-up by user name just before the insert.
 */
#include "ledger/sale_bill_writer.h"

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {}  // namespace

double SaleBillOweAmount(const SaleBillHeader& h) {
  // From the amounts as stored, so that received + owed equals the stored amount exactly.
  auto cents = [](double v) { return CUtil::RoundAs(v, 2); };
  // Each amount is rounded to cents before it is used, so owed plus received matches the cent
  // values that are actually stored. For example, with discountAmount 100.004, copies 2 and
  // getAmount 150, the result is 100.00 × 2 − 150 − 0 = 50, where the unrounded amount would give
  // 50.008.
  return cents(cents(h.discountAmount) * h.copies - cents(h.getAmount) - cents(h.recBillGetAmount));
}

int64_t InsertSaleBillHeader(const SaleBillHeader& h) {
  // Stays 0 when no T_User row has this name, and the insert still goes ahead.
  int64_t userId = 0;
  {
    // The inner scope destroys the query object before the insert statement runs on the same
    // adapter.
    CDbQuery q = Db().ExecQuery("Select ID from T_User where UserName=?", {h.userName});
    if (!q.eof()) userId = q.getInt64Field("ID");
  }
  // One timestamp feeds both CreateDate and LastUpdateDate, so the two are equal on a new row.
  const std::string now = CUtil::GetCurDateTimeString(1);
  Db().ExecDML(
      "Insert into T_Sale(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillAmount,"
      "DiscountAmount,DiscountRate,GetAmount,RecBillGetAmount,OweAmount,BalAmount,UserID,"
      "UserName,Remark,SendAddr,CreateDate,LastUpdateDate,Copies,EmpID,EmpName,PaymentType,"
      "LogisticsName,IsClient,ClientBillCode,ClientNo,FileKey)"
      "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {h.billCode,
       h.billType,
       h.billDate,
       h.companyCode,
       h.companyName,
       Money(h.billAmount),
       Money(h.discountAmount),
       Ledger(h.discountRate),
       Money(h.getAmount),
       Money(h.recBillGetAmount),
       Money(SaleBillOweAmount(h)),
       Money(h.balAmount),
       userId,
       h.userName,
       h.remark,
       h.sendAddr,
       now,
       now,
       h.copies,
       h.empId,
       h.empName,
       h.paymentType,
       h.logisticsName,
       static_cast<int64_t>(CUtil::ToInt(CUtil::GetMemoryValue("_ISCLIENT"))),
       h.clientBillCode,
       CUtil::GetMemoryValue("MACHNO"),
       h.fileKey});
  // Read right after this insert on the same adapter, so it is this header's ID, which the lines
  // then take as their SaleID.
  return Db().LastInsertRowId();
}

int64_t InsertSaleBillLine(int64_t saleId, const SaleBillHeader& h, const SaleBillLine& l) {
  const std::string now = CUtil::GetCurDateTimeString(1);
  // SaleBillCode, CompanyCode and CompanyName come from the header rather than the line, so every
  // line carries its bill's values.
  Db().ExecDML(
      "Insert into T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,CreateDate,"
      "LastUpdateDate,SaleCode,SaleItemID,SaleSearchCode,SaleContent,SaleProperty,SaleUnitCode,"
      "SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleAmount,"
      "SaleDiscountPrice,SaleDiscountRate,SaleDate,Remark,SalePicture,Copies,SaleCost,Bonus,"
      "ProdSNOFlag,ProdSNO,RowID,DeductCount)"
      "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {saleId,
       h.billCode,
       h.companyCode,
       h.companyName,
       now,
       now,
       l.saleCode,
       l.saleItemId,
       l.saleSearchCode,
       l.saleContent,
       l.saleProperty,
       l.saleUnitCode,
       l.saleShowUnitCode,
       LineNum(l.coefficient),
       LineNum(l.saleCount),
       LineNum(l.saleShowCount),
       LineNum(l.salePrice),
       LineNum(l.saleShowPrice),
       LineNum(l.saleAmount),
       LineNum(l.saleDiscountPrice),
       LineNum(l.saleDiscountRate),
       l.saleDate,
       l.remark,
       l.salePicture,
       l.copies,
       LineNum(l.saleCost),
       LineNum(l.bonus),
       l.prodSnoFlag,
       l.prodSno,
       l.rowId,
       LineNum(l.deductCount)});
  // The line's own row ID, read in the same way as the header's.
  return Db().LastInsertRowId();
}

}  // namespace CCustomerBLL

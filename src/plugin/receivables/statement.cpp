/*
 * Reads receivables data with parameterised SQL: a union of owed documents and their payments,
 * deposit receipts with their remaining balance, and a count of receipts that drew on another
 * receipt. The caller's condition is appended after the union, so its "?" values are appended to
 * params last. On a failed statement the functions log it and return false, or -1 for the count.
 */
#include "receivables/statement.h"

#include "data/db_read.h"
#include "data/vocabulary.h"

namespace CCustomerBLL {

namespace {

// "?,?,..." for the values, which are appended to params.
std::string Placeholders(std::initializer_list<int> values, DbParams& params) {
  // Turns values into one "?" per value and appends the values to params in the same order. For
  // example, {1, 3, 9} gives "?,?,?" and adds 1, 3, 9. An empty list gives "" and adds nothing.
  std::string marks;
  for (int v : values) {
    marks += marks.empty() ? "?" : ",?";
    params.emplace_back(v);
  }
  return marks;
}

}  // namespace

bool GetReceivableStatement(const std::string& condition, const DbParams& values, bool openOnly,
                            Json::Value& rows) {
  // The rows are reset first, so a failed read leaves an empty array rather than stale rows.
  rows = Json::Value(Json::arrayValue);
  // The statement's own values come first, in the order of their "?", then the condition's.
  DbParams params;
  // Amounts are compared rounded to the cent: repeated additions in the updates may leave
  // a paid document with a remainder like 1e-14.
  const std::string owing = openOnly ? " And round(a.OweAmount,2)<>0 " : " ";
  const std::string sales =
      "select a.SaleID as ID,a.IsSystem as IsSystem,a.SaleID as BillID,'欠' as BillType,"
      "a.BillCode as BillCode,a.BillDate as RecDate,a.CompanyCode as CompanyCode,"
      "a.CompanyName as CompanyName,a.DiscountAmount*a.Copies as BillAmount,"
      "a.GetAmount+a.RecBillGetAmount as RecAmount,a.OweAmount as OweAmount,? as OweType,"
      "case when a.OweAmount<0 then 0 else 1 end as OrderType,a.Remark as Remark,"
      "a.UserName as UserName,'' as RecCode from T_Sale a where a.BillType != ?" +
      owing;
  // These two pushes follow the two "?" of the sales part in text order: the OweType value first,
  // then the excluded BillType.
  params.insert(params.end(), {kRecLineSaleRec, kSaleBillNoMoney});
  const std::string cards =
      "select a.ID as ID,0 as IsSystem,a.CSCID as BillID,'欠' as BillType,a.BillCode as "
      "BillCode,a.StartDate as RecDate,b.CustCode as CompanyCode,b.CustName as CompanyName,"
      "a.DiscountPrice as BillAmount,a.GetAmount+a.LastPayAmount as RecAmount,a.OweAmount as "
      "OweAmount,? as OweType,case when a.OweAmount<0 then 0 else 1 end as OrderType,"
      "a.Remark as Remark,ifnull(u.UserName,'') as UserName,'' as RecCode from T_CustSerCard a "
      "inner join T_Customer b on a.CustID=b.CustCode And b.CustType=1 left join T_User u on "
      "u.ID=a.UserID where 1=1" +
      owing;
  // This fills the single "?" of the cards part, its OweType.
  params.emplace_back(kRecLineCardRec);
  const std::string records =
      "select a.ID as ID,0 as IsSystem,a.CSRecordID as BillID,'欠' as BillType,a.BillCode as "
      "BillCode,a.DoneDate as RecDate,b.CustCode as CompanyCode,b.CustName as CompanyName,"
      "a.DiscountPrice as BillAmount,a.GetAmount+a.LastPayAmount as RecAmount,a.OweAmount as "
      "OweAmount,? as OweType,case when a.OweAmount<0 then 0 else 1 end as OrderType,"
      "a.Remark as Remark,ifnull(u.UserName,'') as UserName,'' as RecCode from T_CSRecords a "
      "inner join T_Customer b on a.CustID=b.CustCode And b.CustType=1 left join T_User u on "
      "u.ID=a.UserID where a.IsFree=0" +
      owing;
  // This fills the records part's OweType, before the receipts part adds its eight line types.
  params.emplace_back(kRecLineRecordRec);
  // Only receipt lines with a non-zero RecAmount are included. BillCode falls back to the
  // receipt's RecCode when the line has no bill code.
  const std::string receipts =
      "select a.ID as ID,case when a.BillCode like 'QCXSD%' then 1 else 0 end as IsSystem,"
      "a.BillID as BillID,'还' as BillType,case when ifnull(a.BillCode,'')='' then a.RecCode "
      "else a.BillCode end as BillCode,a.RecDate as RecDate,a.CompanyCode as CompanyCode,"
      "a.CompanyName as CompanyName,a.BillAmount as BillAmount,ifnull(a.RecAmount,0) as "
      "RecAmount,0 as OweAmount,0 as OweType,1 as OrderType,a.Remark as Remark,b.UserName as "
      "UserName,a.RecCode as RecCode from T_Receipts a inner join T_ReceiptsMain b on "
      "a.MainBillID=b.ID where a.RecAmount<>0 And a.BillType in(" +
      Placeholders({kRecLineSalePay, kRecLineSaleRec, kRecLineRecordPay, kRecLineRecordRec,
                    kRecLineCardPay, kRecLineCardRec, kRecLineBalance, kRecLineVipCard},
                   params) +
      ")";
  // Only lines of sale-bill types carry a SaleID in BillID; the other documents are told
  // by their codes.
  std::string paidOff;
  // paidOff is concatenated directly after the receipts part, so it narrows only the receipt
  // lines. Its four line-type placeholders are pushed first, then the value for the BillType != ?
  // inside the SaleID subquery, matching their order in the text.
  if (openOnly) {
    paidOff =
        " And (a.BillType not in(" +
        Placeholders({kRecLineSalePay, kRecLineSaleRec, kRecLineBalance, kRecLineVipCard}, params) +
        ") Or a.BillID Not in(Select SaleID from T_Sale where BillType != ? And "
        "round(OweAmount,2)=0)) And a.BillCode Not in(Select BillCode from T_CustSerCard "
        "where round(OweAmount,2)=0) And a.BillCode Not in(Select BillCode from T_CSRecords "
        "where round(OweAmount,2)=0)";
    params.emplace_back(kSaleBillNoMoney);
  }
  // Wrapping the union in an outer select lets the condition filter on the output column names.
  // The ordering puts system rows first, then negative debts (OrderType 0), then each bill's "欠"
  // row before its "还" rows.
  const std::string sql = "select * from (" + sales + " union all " + cards + " union all " +
                          records + " union all " + receipts + paidOff + ") t where 1=1 " +
                          condition +
                          " order by IsSystem desc,OrderType,BillCode,BillType,ID,RecDate";
  try {
    // The caller's values go last because the condition's "?" come after every union part in the
    // SQL text.
    params.insert(params.end(), values.begin(), values.end());
    rows = ReadRows(sql, params);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetReceivableStatement", e);
    return false;
  }
}

bool GetDepositReceipts(const std::string& condition, const DbParams& values, Json::Value& rows) {
  rows = Json::Value(Json::arrayValue);
  // The deposit header type comes first because its "?" in b.BillType=? comes before the
  // condition's placeholders.
  DbParams params{kRecMainDeposit};
  params.insert(params.end(), values.begin(), values.end());
  try {
    // Lines are grouped per receipt header. Min(a.ID) gives one line ID per deposit, and the
    // remaining balance is the sum of the lines' BalanceAmount, rounded to the cent.
    rows = ReadRows(
        "select * from (Select Min(a.ID) as ID,b.BillID as BillID,b.BillType as BillType,"
        "b.RecCode as RecCode,b.BillCode as BillCode,b.CompanyCode as CompanyCode,b.CompanyName "
        "as CompanyName,round(Sum(a.BalanceAmount),2) as BalanceAmount,b.RecAmount as "
        "RecAmount,b.FreeAmount as FreeAmount,b.RecDate as RecDate,b.Remark as Remark,"
        "b.UserName as UserName from T_Receipts a inner join T_ReceiptsMain b On "
        "a.MainBillID=b.ID where b.BillType=? group by b.ID) a where 1=1 " +
            condition + " Order by RecDate;",
        params);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetDepositReceipts", e);
    return false;
  }
}

// The innermost subquery finds the header of line lineId. The middle one collects the BillCode of
// that header's lines whose type differs from lineType. The count is the number of receipt headers
// whose RecCode is one of those codes. On failure the function returns -1.
int CountReceiptUses(int64_t lineId, int lineType) {
  try {
    return static_cast<int>(ReadInt(
        "Select count(*) from T_ReceiptsMain where RecCode in (Select BillCode from T_Receipts "
        "where MainBillID=(select MainBillID from T_Receipts where ID=? limit 1) And "
        "BillType<>?);",
        {lineId, lineType}));
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::CountReceiptUses", e);
    return -1;
  }
}

}  // namespace CCustomerBLL

/*
 * Lists sale bills that match a filter, one page at a time, totals them, and exports them to a
 * sheet. All three build their condition with Where, so the page, the totals and the export cover
 * the same bills. Where returns the condition text and fills its values in placeholder order.
 * QuerySaleList then appends limit and offset to those values. RowOf reads kColumns by position,
 * so the column list and RowOf must change together. Errors are caught, logged and reported
 * through msg, and the outputs are reset.
 */
#include "sales/sale_list.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "frame/sheet_export.h"
#include "sales/sale_bill.h"
#include "sales/sale_draft.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Escapes %, _ and backslash with a backslash and wraps the text in %. So "a_b" becomes "%a\_b%".
// Every use pairs it with escape '\\'.
std::string Like(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// The condition of the filter after "where", with its values.
std::string Where(const SaleListFilter& f, std::vector<std::string>& values) {
  // The to-date keeps its first 10 characters and gets 23:59:59, so bills on the last day with any
  // time are included.
  std::string w = "s.IsSystem=0 and s.BillDate>=? and s.BillDate<=?";
  values = {f.fromDate.substr(0, 10), f.toDate.substr(0, 10) + " 23:59:59"};
  // A customer matches part of the name or the exact code, with one value for each placeholder.
  if (const std::string c = CUtil::Trim(f.customer); !c.empty()) {
    w += " and (s.CompanyName like ? escape '\\' or s.CompanyCode=?)";
    values.push_back(Like(c));
    values.push_back(c);
  }
  if (const std::string e = CUtil::Trim(f.salesman); !e.empty()) {
    w += " and s.EmpName=?";
    values.push_back(e);
  }
  // The text is searched in the bill code and in any line's content, code or serial. Four
  // placeholders take four copies of the pattern.
  if (const std::string t = CUtil::Trim(f.text); !t.empty()) {
    w += " and (s.BillCode like ? escape '\\' or exists (select 1 from T_SaleList l where "
         "l.SaleID=s.SaleID and (l.SaleContent like ? escape '\\' or l.SaleCode like ? escape "
         "'\\' or l.ProdSNO like ? escape '\\')))";
    for (int i = 0; i < 4; ++i) values.push_back(Like(t));
  }
  // audit 1 keeps only bills with the status 已审核 and 2 keeps only the others. Any other value adds
  // no condition.
  if (f.audit == 1) w += " and s.BizStatus='已审核'";
  if (f.audit == 2) w += " and s.BizStatus<>'已审核'";
  return w;
}

// The column order is fixed for RowOf. Quantity sums a bill's SaleCount, the discounted amount is
// multiplied by copies, and the received amount adds RecBillGetAmount.
constexpr const char* kColumns =
    "select s.SaleID,s.BillCode,s.BillDate,s.CompanyName,s.EmpName,s.BizStatus,s.UserName,"
    "s.Remark,s.BillType,s.Copies,(select ifnull(sum(l.SaleCount),0) from T_SaleList l where "
    "l.SaleID=s.SaleID),s.BillAmount,s.DiscountAmount*s.Copies,s.GetAmount+s.RecBillGetAmount,"
    "s.OweAmount from T_Sale s where ";

// Every filter value is bound as text.
DbParams Params(const std::vector<std::string>& values) {
  DbParams p;
  for (const std::string& v : values) p.emplace_back(v);
  return p;
}

// A template so that both the paged query and the export's statement rows can be read. Only the
// discounted and received amounts are rounded.
template <class Row>
SaleListRow RowOf(Row& q) {
  SaleListRow r;
  r.saleId = q.getInt64Field("SaleID");
  r.billCode = q.getStringField(1);
  r.billDate = q.getStringField(2);
  r.custName = q.getStringField(3);
  r.empName = q.getStringField(4);
  r.bizStatus = q.getStringField(5);
  r.userName = q.getStringField(6);
  r.remark = q.getStringField(7);
  r.billType = q.getIntField(8);
  r.copies = q.getIntField(9);
  r.quantity = q.getFloatField(10);
  r.billAmount = q.getFloatField(11);
  r.discountAmount = RoundMoney(q.getFloatField(12));
  r.received = RoundMoney(q.getFloatField(13));
  r.owed = q.getFloatField(14);
  return r;
}

}  // namespace

// vek::kSaleBillNoMoney and kSaleBillConsignSettle get their own names, and every other type reads
// as a sale bill.
std::string SaleListRow::KindText() const {
  if (billType == vek::kSaleBillNoMoney) return "代销发货单";
  if (billType == kSaleBillConsignSettle) return "代销结算单";
  return "销售单";
}

// Orders newest first, with SaleID as the tie-break so pages do not overlap. rows is cleared on
// entry and again on failure.
bool QuerySaleList(const SaleListFilter& f, int offset, int limit, std::vector<SaleListRow>& rows,
                   std::string& msg) {
  rows.clear();
  try {
    std::vector<std::string> values;
    const std::string sql = std::string(kColumns) + Where(f, values) +
                            " order by s.BillDate desc,s.SaleID desc limit ? offset ?";
    DbParams p = Params(values);
    p.emplace_back(limit);
    p.emplace_back(offset);
    CDbQuery q = Db().ExecQuery(sql, p);
    for (; !q.eof(); q.nextRow()) rows.push_back(RowOf(q));
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::QuerySaleList", e);
    msg = "查询销售单失败！";
  }
  rows.clear();
  return false;
}

// Header sums come from T_Sale alone. The quantity comes from a separate join, because joining
// lines into the header query would repeat each bill's amounts once per line.
bool QuerySaleListTotals(const SaleListFilter& f, SaleListTotals& t, std::string& msg) {
  t = SaleListTotals();
  try {
    std::vector<std::string> values;
    const std::string where = Where(f, values);
    CDbQuery q = Db().ExecQuery(
        "select count(1),ifnull(sum(s.DiscountAmount*s.Copies),0),ifnull(sum(s.GetAmount+"
        "s.RecBillGetAmount),0),ifnull(sum(s.OweAmount),0) from T_Sale s where " +
            where,
        Params(values));
    if (!q.eof()) {
      t.bills = q.getInt64Field("count(1)");
      t.amount = RoundMoney(q.getFloatField(1));
      t.received = RoundMoney(q.getFloatField(2));
      t.owed = RoundMoney(q.getFloatField(3));
    }
    t.quantity = ReadDouble(
        "select ifnull(sum(l.SaleCount),0) from T_Sale s join T_SaleList l on l.SaleID=s.SaleID "
        "where " +
            where,
        Params(values));
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::QuerySaleListTotals", e);
    msg = "统计销售单失败！";
  }
  t = SaleListTotals();
  return false;
}

// Reads through its own dbPath. The count query drives the progress callback, and the rows come in
// the list's order without paging. Cells follow the header order, and the four money columns take
// format 2. done is the number of exported bills.
bool ExportSaleListXlsx(const std::string& dbPath, const SaleListFilter& f, const std::string& path,
                        const std::function<void(int, int)>& progress,
                        const std::atomic<bool>& cancel, std::string& msg) {
  using namespace CVekDataCommon;
  std::vector<std::string> texts;
  const std::string where = Where(f, texts);
  const DbParams values(texts.begin(), texts.end());
  const SheetLayout layout{path,
                           "销售单",
                           false,
                           {"单号", "日期", "类型", "客户", "销售员", "数量", "金额", "折后金额",
                            "已收", "欠款", "状态", "操作员", "备注"},
                           {-1, -1, -1, -1, -1, -1, 2, 2, 2, 2, -1, -1, -1},
                           {18, 11, 11, 18, 11, 11, 11, 11, 11, 11, 11, 11, 11}};
  int done = 0;
  if (!ExportQueryRows(
          dbPath, "select count(1) from T_Sale s where " + where,
          std::string(kColumns) + where + " order by s.BillDate desc,s.SaleID desc", values, layout,
          [](StatementRow& row, std::vector<SheetCell>& cells) {
            const SaleListRow r = RowOf(row);
            cells = {r.billCode,  r.billDate,   r.KindText(),     r.custName, r.empName,
                     r.quantity,  r.billAmount, r.discountAmount, r.received, r.owed,
                     r.bizStatus, r.userName,   r.remark};
          },
          progress, cancel, "CCustomerBLL::ExportSaleListXlsx", done, msg))
    return false;
  msg = "共导出" + std::to_string(done) + "张销售单！";
  return true;
}

}  // namespace CCustomerBLL

/*
 * Lists sale orders for a filter. Where turns an OrderListFilter into one parameterized condition
 * with its values, shared by the page query, the totals query and the export, so all three cover
 * the same orders. The page and totals run on Db() and catch any exception, logging it, clearing
 * their output and setting msg. The export hands a count query, a row query and the same values to
 * ExportQueryRows with the given database path. RowOf maps the kColumns layout to an OrderListRow
 * for both query kinds.
 */
#include "sales/order_list.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "customer/customer_records.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "frame/sheet_export.h"
#include "sales/order_actions.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Wraps the text in % and puts a backslash before %, _ and backslash, matching the escape '\\' on
// every like below; for example 50% becomes %50\%%.
std::string Like(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// The condition after "where" with its values (texts and numbers, in order).
std::string Where(const OrderListFilter& f, DbParams& values) {
  std::string w = "a.BillDate>=? and a.BillDate<=?";
  // Both dates are cut to their first 10 characters. The end gets 23:59:59, so orders at any time
  // on the last day still match a BillDate with a time part.
  values = {f.fromDate.substr(0, 10), f.toDate.substr(0, 10) + " 23:59:59"};
  // The trimmed customer text matches part of the company name or the exact company code.
  if (const std::string c = CUtil::Trim(f.customer); !c.empty()) {
    w += " and (a.CompanyName like ? escape '\\' or a.CompanyCode=?)";
    values.emplace_back(Like(c));
    values.emplace_back(c);
  }
  // Any negative status leaves the status out of the condition.
  if (f.status >= 0) {
    w += " and a.OrderStatus=?";
    values.emplace_back(f.status);
  }
  if (const std::string t = CUtil::Trim(f.text); !t.empty()) {
    w += " and (a.BillCode like ? escape '\\' or a.Remark like ? escape '\\' or a.SendAddr like ? "
         "escape '\\' or exists (select 1 from T_SaleOrderItem i where i.OrderID=a.OrderID and "
         "(i.ProdProperty like ? escape '\\' or i.ProdName like ? escape '\\' or i.ProdSearchCode "
         "like ? escape '\\' or i.Remark like ? escape '\\')) or exists (select 1 from "
         "T_BillExtend e where e.BillID=a.BillCode and (e.Text1 like ? escape '\\' or e.Text2 "
         "like ? escape '\\' or e.Text3 like ? escape '\\' or e.Text4 like ? escape '\\' or "
         "e.Text5 like ? escape '\\' or e.Text6 like ? escape '\\')))";
    // There are 13 placeholders: three order fields, four line fields and six extension texts. The
    // count of values must match them, since values bind by position.
    for (int i = 0; i < 13; ++i) values.emplace_back(Like(t));
  }
  if (const std::string p = CUtil::Trim(f.product); !p.empty()) {
    w += " and exists (select 1 from T_SaleOrderItem i where i.OrderID=a.OrderID and i.ProdName "
         "like ? escape '\\')";
    values.emplace_back(Like(p));
  }
  // One placeholder and one value per operator id; an empty list puts no restriction on UserID.
  if (!f.users.empty()) {
    std::string marks;
    for (int64_t u : f.users) {
      marks += marks.empty() ? "?" : ",?";
      values.emplace_back(static_cast<long long>(u));
    }
    w += " And a.UserID IN(" + marks + ") ";
  }
  return w;
}

// The column order fixes the indexes RowOf reads: OrderID by name, then positions 1 to 13.
constexpr const char* kColumns =
    "select a.OrderID,a.BillCode,a.BillDate,a.CompanyName,a.SendAddr,a.UserName,a.Remark,"
    "a.OrderStatus,a.OrderCount,a.RecCount,a.BillAmount,a.DiscountAmount,a.GetAmount,"
    "a.OweAmount from T_SaleOrderMain a where ";

// A template, so that both a CDbQuery and the export's StatementRow can be read by the same
// mapping.
template <class Row>
OrderListRow RowOf(Row& q) {
  OrderListRow r;
  r.orderId = q.getInt64Field("OrderID");
  r.billCode = q.getStringField(1);
  r.billDate = q.getStringField(2);
  r.custName = q.getStringField(3);
  r.sendAddr = q.getStringField(4);
  r.userName = q.getStringField(5);
  r.remark = q.getStringField(6);
  r.status = q.getIntField(7);
  r.orderCount = q.getFloatField(8);
  r.recCount = q.getFloatField(9);
  r.billAmount = q.getFloatField(10);
  r.discountAmount = q.getFloatField(11);
  r.deposit = q.getFloatField(12);
  r.owe = q.getFloatField(13);
  return r;
}

}  // namespace

std::vector<int64_t> VisibleOrderUsers() {
  // The restriction applies when either the shop setting or the client file has ONLYSHOWMYCUST set
  // to "1".
  const bool only = CVekDataCommon::GetSysSetting(Db(), "ONLYSHOWMYCUST", "0") == "1" ||
                    CUtil::GetVekClientINIVal("SYSCONFIG", "ONLYSHOWMYCUST", "0") == "1";
  if (!only) return {};
  const int64_t user = CUtil::ToInt(CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERID", "0"));
  std::vector<int64_t> ids = GetVisibleUserIDs(user);
  // The user's own orders at least, also when the look-up failed.
  if (ids.empty()) ids.push_back(user);
  return ids;
}

bool QueryOrderList(const OrderListFilter& f, int offset, int limit,
                    std::vector<OrderListRow>& rows, std::string& msg) {
  rows.clear();
  try {
    DbParams p;
    const std::string sql = std::string(kColumns) + Where(f, p) +
                            " order by a.BillDate desc,a.OrderID desc limit ? offset ?";
    p.emplace_back(limit);
    p.emplace_back(offset);
    CDbQuery q = Db().ExecQuery(sql, p);
    for (; !q.eof(); q.nextRow()) rows.push_back(RowOf(q));
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::QueryOrderList", e);
    msg = "查询销售订单失败！";
  }
  // Reached only after a caught exception; rows is cleared again so a page read halfway is not
  // returned.
  rows.clear();
  return false;
}

bool QueryOrderListTotals(const OrderListFilter& f, OrderListTotals& t, std::string& msg) {
  t = OrderListTotals();
  try {
    DbParams p;
    const std::string where = Where(f, p);
    CDbQuery q = Db().ExecQuery(
        "select count(1),ifnull(sum(a.OrderCount),0),ifnull(sum(a.RecCount),0),"
        "ifnull(sum(a.DiscountAmount),0),ifnull(sum(a.GetAmount),0) from T_SaleOrderMain a where " +
            where,
        p);
    if (!q.eof()) {
      t.orders = q.getInt64Field("count(1)");
      t.orderCount = q.getFloatField(1);
      t.recCount = q.getFloatField(2);
      // The totals amount is the sum of DiscountAmount, and deposit is the sum of GetAmount, each
      // rounded once.
      t.amount = RoundMoney(q.getFloatField(3));
      t.deposit = RoundMoney(q.getFloatField(4));
    }
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::QueryOrderListTotals", e);
    msg = "统计销售订单失败！";
  }
  t = OrderListTotals();
  return false;
}

bool QueryOrderItems(int64_t orderId, std::vector<OrderItemRow>& rows, std::string& msg) {
  rows.clear();
  try {
    // The unit name falls back to the stored show-unit code when T_Unit has no such id. The price
    // is the shown price times the discount rate.
    CDbQuery q = Db().ExecQuery(
        "select a.ProdName,a.ProdProperty,ifnull((select u.UnitName from T_Unit u where "
        "u.UnitID=a.ProdShowUnitCode),a.ProdShowUnitCode),a.Remark,a.OrderCount,a.RecCount,"
        "a.ProdShowPrice*a.ProdDiscountRate,a.ProdAmount,a.OrderStatus from T_SaleOrderItem a "
        "where a.OrderID=? order by a.ID",
        {orderId});
    for (; !q.eof(); q.nextRow())
      rows.push_back({q.getStringField(0), q.getStringField(1), q.getStringField(2),
                      q.getStringField(3), q.getFloatField(4), q.getFloatField(5),
                      q.getFloatField(6), q.getFloatField(7), q.getIntField(8)});
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::QueryOrderItems", e);
    msg = "读取订单明细失败！";
  }
  rows.clear();
  return false;
}

bool ExportOrderListXlsx(const std::string& dbPath, const OrderListFilter& f,
                         const std::string& path, const std::function<void(int, int)>& progress,
                         const std::atomic<bool>& cancel, std::string& msg) {
  using namespace CVekDataCommon;
  DbParams values;
  // The condition and its values are built once and serve both the count query and the row query
  // of the export.
  const std::string where = Where(f, values);
  const SheetLayout layout{path,
                           "销售订单",
                           false,
                           {"单号", "日期", "客户", "状态", "订购数量", "发货数量", "金额",
                            "折后金额", "订金", "欠款", "送货地址", "操作员", "备注"},
                           {-1, -1, -1, -1, -1, -1, 2, 2, 2, 2, -1, -1, -1},
                           {18, 11, 18, 11, 11, 11, 11, 11, 11, 11, 18, 11, 11}};
  int done = 0;
  // The count query gives the total for progress. The rows come out in the same order as the list
  // window, without limit or offset.
  if (!ExportQueryRows(
          dbPath, "select count(1) from T_SaleOrderMain a where " + where,
          std::string(kColumns) + where + " order by a.BillDate desc,a.OrderID desc", values,
          layout,
          [](StatementRow& row, std::vector<SheetCell>& cells) {
            const OrderListRow r = RowOf(row);
            cells = {r.billCode,   r.billDate, r.custName,   OrderStatusText(r.status),
                     r.orderCount, r.recCount, r.billAmount, r.discountAmount,
                     r.deposit,    r.owe,      r.sendAddr,   r.userName,
                     r.remark};
          },
          progress, cancel, "CCustomerBLL::ExportOrderListXlsx", done, msg))
    return false;
  // done is filled by ExportQueryRows with the number of rows written.
  msg = "共导出" + std::to_string(done) + "条销售订单！";
  return true;
}

}  // namespace CCustomerBLL

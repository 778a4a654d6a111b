/*
 * Turns sale orders into deliveries and checks deliveries against orders. CheckDeliverable screens
 * the chosen orders. LinesToDeliver reads their open lines, with optional filters, in a chosen
 * sort. DeliveryDraft makes one sale draft from such lines. DeliverSaleOrders chains the three and
 * saves one sale bill per customer through SaveSaleDraft. CheckOrderDelivery compares a sale
 * draft's lines with what their order lines allow, counting other bills' deliveries by RowID.
 * QueryOrderShortage sets open orders against stock. Each reads through Db(), and the id lists are
 * bound in chunks of kChunk.
 */
#include "sales/order_delivery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <set>

#include "data/db_read.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// 1200 ids go out as three statements of 500, 500 and 200 bound values.
constexpr size_t kChunk = 500;  // orders per statement (bound values)

// Builds the placeholder list for an IN clause: Marks(3) is "?,?,?".
std::string Marks(size_t n) {
  std::string m;
  for (size_t i = 0; i < n; ++i) m += i ? ",?" : "?";
  return m;
}

// Formats a quantity with the count decimal places from the settings, e.g. 4 as "4.00" in the
// tests.
std::string CountText(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot()); }

// Ends with an open "in (" that callers close after their marks. The stock comes from the product
// item when ProdItemID is set, else from the product. LinesToDeliver reads columns by position,
// with 22 being the type name.
constexpr const char* kLinesSql =
    "select a.OrderID,a.ID,a.BillCode,m.CompanyName,a.RowID,a.ProdID,a.ProdItemID,"
    "a.ProdSearchCode,a.ProdName,a.ProdProperty,a.ProdUnitCode,a.ProdShowUnitCode,a.Coefficient,"
    "a.OrderCount,a.RecCount,a.ProdShowPrice,a.ProdDiscountRate,a.Remark,a.ProdPicture,"
    "ifnull(CASE WHEN a.ProdItemID<>'' THEN i.CurStock ELSE p.CurStock END,0) as CurStock,"
    "m.DiscountRate,m.SendAddr,"
    "ifnull((select t.ProdTypeName from T_ProdType t where t.ProdTypeID=p.TypeID),'') as TypeName "
    "from T_SaleOrderItem a join T_SaleOrderMain m on m.OrderID=a.OrderID "
    "left join T_Prod p on p.ProdID=a.ProdID "
    "left join T_ProdItem i on i.ProdID=a.ProdID and i.ProdItemID=a.ProdItemID "
    "where a.OrderID in (";

}  // namespace

// The checks go in a fixed order: draft first, then closed, then no rows found, then mixed
// customers. Ids that match no order add no customer, so they end as "请先选择订单！". A read failure is
// logged and returned as a message, never thrown.
std::string CheckDeliverable(const std::vector<int64_t>& orderIds, bool mixedCustomers) {
  if (orderIds.empty()) return "请先选择订单！";
  try {
    std::set<std::string> customers;
    bool draft = false, closed = false;
    for (size_t from = 0; from < orderIds.size(); from += kChunk) {
      const size_t n = std::min(kChunk, orderIds.size() - from);
      DbParams ids(orderIds.begin() + static_cast<long>(from),
                   orderIds.begin() + static_cast<long>(from + n));
      CDbQuery q = Db().ExecQuery("select OrderStatus,CompanyCode from T_SaleOrderMain where "
                                  "OrderID in (" + Marks(n) + ")",
                                  ids);
      for (; !q.eof(); q.nextRow()) {
        // The flags accumulate across chunks, so one draft order anywhere refuses the whole
        // selection.
        draft = draft || q.getIntField(0) == kOrderDraft;
        closed = closed || q.getIntField(0) == kOrderClosed;
        customers.insert(q.getStringField(1));
      }
    }
    if (draft) return "您选择的订单有【草案】状态的，需要先提交为发货状态才能进行发货！";
    if (closed) return "您选择的订单有【已关闭】状态的，需要先提交为发货状态才能进行发货！";
    if (customers.empty()) return "请先选择订单！";
    if (!mixedCustomers && customers.size() > 1)
      return "系统不允许同时处理不同客户的订单，请选择同一个客户的订单！";
    return "";
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::CheckDeliverable", e);
    return "读取订单失败！";
  }
}

bool LinesToDeliver(const std::vector<int64_t>& orderIds, const DeliveryOptions& o,
                    std::vector<OrderLineToDeliver>& lines, std::string& msg) {
  // Cleared first, so a caller never sees lines from an earlier call mixed in.
  lines.clear();
  try {
    std::vector<std::pair<std::string, OrderLineToDeliver>> found;  // sort key, line
    for (size_t from = 0; from < orderIds.size(); from += kChunk) {
      const size_t n = std::min(kChunk, orderIds.size() - from);
      DbParams p(orderIds.begin() + static_cast<long>(from),
                 orderIds.begin() + static_cast<long>(from + n));
      std::string sql = std::string(kLinesSql) + Marks(n) +
                        ") AND abs(a.OrderCount) > abs(a.RecCount) ";
      // Positive lines need stock above 0; return lines always pass, because they bring goods
      // back.
      if (o.onlyStocked)
        sql += " AND ((a.OrderCount > 0 AND ifnull(CASE WHEN a.ProdItemID<>'' THEN i.CurStock "
               "ELSE p.CurStock END,0) > 0) OR (a.OrderCount < 0)) ";
      if (!o.prodTypeId.empty()) {
        sql += " AND p.TypeID=? ";
        // The type id is bound after the chunk's ids, matching the place of its ? at the end of
        // the statement.
        p.emplace_back(o.prodTypeId);
      }
      CDbQuery q = Db().ExecQuery(sql + " order by a.OrderID,a.ID", p);
      for (; !q.eof(); q.nextRow()) {
        OrderLineToDeliver l;
        l.orderId = q.getInt64Field("OrderID");
        l.lineId = q.getInt64Field("ID");
        l.billCode = q.getStringField(2);
        l.custName = q.getStringField(3);
        l.rowId = q.getStringField(4);
        l.orderCount = q.getFloatField(13);
        l.recCount = q.getFloatField(14);
        // Rounded to 8 places to drop floating-point remainders: 10 - 6 gives exactly 4.
        l.leaveCount = CUtil::RoundAs(l.orderCount - l.recCount, 8);
        // The stored line takes the quantity that is left as its quantity, so the draft defaults
        // to delivering the rest.
        l.stored = {q.getStringField(5),  q.getStringField(6),  q.getStringField(7),
                    q.getStringField(8),  q.getStringField(9),  q.getStringField(10),
                    q.getStringField(11), q.getFloatField(12),  l.leaveCount,
                    q.getFloatField(15),  q.getFloatField(16),  q.getStringField(17),
                    l.rowId,              q.getStringField(18)};
        l.curStock = q.getFloatField(19);
        // The header's rate is a fraction and the draft wants a percent: 0.9 becomes 90.
        l.discountRate = CUtil::RoundAs(q.getFloatField(20) * 100, 6);
        l.sendAddr = q.getStringField(21);
        // Ids are zero-padded to 20 digits so that string order matches numeric order: order 2
        // sorts before order 10.
        char seq[48];
        std::snprintf(seq, sizeof seq, "%020lld.%020lld", static_cast<long long>(l.orderId),
                      static_cast<long long>(l.lineId));
        std::string key = seq;
        // \x01 sorts below printable characters, so a name that is a prefix of another comes first
        // ("AB" before "ABC"), and ties fall back to order and line.
        if (o.order == DeliveryOptions::kByName) key = l.stored.prodName + "\x01" + key;
        if (o.order == DeliveryOptions::kByTypeAndName)
          key = q.getStringField(22) + "\x01" + l.stored.prodName + "\x01" + key;
        found.emplace_back(key, std::move(l));
      }
    }
    // One sort over all chunks, since each query orders only its own chunk.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& f : found) lines.push_back(std::move(f.second));
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::LinesToDeliver", e);
    msg = "读取订单明细失败！";
  }
  // On failure no partial list is left for the caller.
  lines.clear();
  return false;
}

bool DeliveryDraft(const std::vector<OrderLineToDeliver>& lines, SaleDraft& d, std::string& msg) {
  if (lines.empty()) {
    msg = "所选订单没有需要发货的货品！";
    return false;
  }
  try {
    // Customer, discount rate and address come from the first line; the other lines are assumed to
    // share them (CheckDeliverable enforces a single customer unless mixing is allowed).
    d = NewSaleDraft();
    d.custName = lines.front().custName;
    d.discountRate = lines.front().discountRate;
    d.sendAddr = lines.front().sendAddr;
    std::set<std::string> codes;
    for (const OrderLineToDeliver& l : lines) {
      SaleDraftLine line = DraftLineOf(l.stored);
      line.line.saleDate = d.billDate.substr(0, 10);
      d.lines.push_back(std::move(line));
      // Each order code is named once: lines from orders 001, 001 and 002 give the remark
      // "订单001,002发货".
      if (codes.insert(l.billCode).second)
        d.remark += (d.remark.empty() ? "订单" : ",") + l.billCode;
    }
    d.remark += "发货";
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::DeliveryDraft", e);
    msg = "读取货品资料失败！";
  }
  return false;
}

OrderBatchOutcome DeliverSaleOrders(const std::vector<int64_t>& orderIds,
                                    const RightTest& hasRight) {
  OrderBatchOutcome out;
  // Allows mixed customers, because lines are split per customer below.
  out.msg = CheckDeliverable(orderIds, true);
  if (!out.msg.empty()) return out;
  std::vector<OrderLineToDeliver> lines;
  if (!LinesToDeliver(orderIds, {}, lines, out.msg)) return out;
  // One bill per customer, customers in the order their first line comes.
  std::vector<std::string> customers;
  std::map<std::string, std::vector<OrderLineToDeliver>> byCustomer;
  // Bills are made in the order in which each customer's first line comes, not by name; the map
  // only groups the lines.
  for (OrderLineToDeliver& l : lines) {
    if (!byCustomer.count(l.custName)) customers.push_back(l.custName);
    byCustomer[l.custName].push_back(std::move(l));
  }
  SaveAnswers answers;
  answers.newBill = 0;
  answers.zeroRate = answers.overReceived = answers.farDate = 1;
  answers.zeroAmount = 0;
  for (const std::string& cust : customers) {
    const std::vector<OrderLineToDeliver>& mine = byCustomer[cust];
    SaleDraft d;
    std::string msg;
    if (!DeliveryDraft(mine, d, msg)) {
      out.refused.push_back(cust + "：" + msg);
      continue;
    }
    // Lines with serial numbers need them entered by hand, so that customer's whole bill is
    // refused and the others go on.
    const bool serials = std::any_of(d.lines.begin(), d.lines.end(),
                                     [](const SaleDraftLine& l) { return l.isImei; });
    if (serials) {
      out.refused.push_back(cust + "：有串号货品，请使用“发货”在销售单中录入串号！");
      continue;
    }
    SaleSaveResult r;
    if (!SaveSaleDraft(d, answers, hasRight, r)) {
      out.refused.push_back(cust + "：" + r.message);
      continue;
    }
    // done counts distinct orders per saved bill: a bill from orders a and b adds 2.
    std::set<int64_t> orders;
    for (const OrderLineToDeliver& l : mine) orders.insert(l.orderId);
    out.done += static_cast<int>(orders.size());
  }
  // The summary is set even when customers were refused; those reasons are in refused.
  out.msg = "已批量发货 " + std::to_string(out.done) + "条订单！";
  return out;
}

std::string CheckOrderDelivery(const SaleDraft& d, int& line) {
  line = -1;
  // Sums this draft's quantity per order line; RowID links a sale line to the line it was made
  // from.
  std::map<std::string, double> mine;
  for (const SaleDraftLine& l : d.lines)
    if (!l.line.rowId.empty()) mine[l.line.rowId] += l.line.saleCount;
  for (const auto& [rowId, count] : mine) {
    double ordered = 0, coefficient = 1;
    std::string name;
    if (!ReadRowIf("select OrderCount,Coefficient,ProdName from T_SaleOrderItem where RowID=? "
                   "order by ID limit 1",
                   {rowId}, {&ordered, &coefficient, &name}))
      continue;  // the order is gone: nothing to exceed
    // A coefficient of 0 or less is treated as 1, so the division below never uses 0.
    if (coefficient <= 0) coefficient = 1;
    // The draft's own SaleID is left out, so re-saving a bill does not count its earlier quantity
    // against itself.
    const double others = ReadDouble(
        "select ifnull(sum(SaleCount),0) from T_SaleList where RowID=? and SaleID<>?",
        {rowId, d.saleId});
    const double orderedBase = ordered * coefficient;
    const double total = others + count;
    // Positive orders may not go above what was ordered; returns (negative) may not go below it.
    // The 1e-7 allows for rounding.
    const bool over = orderedBase >= 0 ? total > orderedBase + 1e-7 : total < orderedBase - 1e-7;
    if (!over) continue;
    for (size_t i = 0; i < d.lines.size(); ++i)
      if (d.lines[i].line.rowId == rowId) {
        line = static_cast<int>(i);
        break;
      }
    // With 10 ordered at coefficient 1, 6 on other bills and 5 in this draft: the total of 11 is
    // over 10, and left = (10 - 6) / 1 gives "4.00". The first over RowID in map order is
    // reported, at its first draft line.
    const double left = (orderedBase - others) / coefficient;
    return "第【" + std::to_string(line + 1) + "】行货品[" + name +
           "]的发货数量超过了订单未发货数量" + CountText(std::max(0.0, left)) + "！";
  }
  return "";
}

bool QueryOrderShortage(std::vector<OrderShortageRow>& rows, std::string& msg) {
  rows.clear();
  try {
    // Sums only open statuses (draft and both delivering), in base units per product and item,
    // against the current stock of that item or product.
    CDbQuery q = Db().ExecQuery(
        "select a.ProdID,a.ProdItemID,max(a.ProdName),max(a.ProdProperty),"
        "sum(a.OrderCount*a.Coefficient),sum(a.RecCount*a.Coefficient),"
        "ifnull(CASE WHEN a.ProdItemID<>'' THEN (select i.CurStock from T_ProdItem i where "
        "i.ProdID=a.ProdID and i.ProdItemID=a.ProdItemID) ELSE (select p.CurStock from T_Prod p "
        "where p.ProdID=a.ProdID) END,0),"
        "ifnull((select u.UnitName from T_Unit u where u.UnitID=(select p.UnitID from T_Prod p "
        "where p.ProdID=a.ProdID)),'') "
        "from T_SaleOrderItem a where a.OrderStatus in (?,?,?) group by a.ProdID,a.ProdItemID",
        {kOrderDraft, kOrderDelivering, kOrderDelivering3});
    for (; !q.eof(); q.nextRow()) {
      OrderShortageRow r{q.getStringField(0), q.getStringField(1), q.getStringField(2),
                         q.getStringField(3), q.getStringField(7), q.getFloatField(4),
                         q.getFloatField(5), q.getFloatField(6), 0};
      // Never negative: 150 ordered, 0 delivered and 100 in stock give 50; overstock gives 0.
      r.missing = CUtil::RoundAs(std::max(0.0, r.ordered - r.delivered - r.stock), 8);
      rows.push_back(std::move(r));
    }
    // Largest shortage first; the stable sort keeps the query's order among equal values.
    std::stable_sort(rows.begin(), rows.end(), [](const OrderShortageRow& a,
                                                  const OrderShortageRow& b) {
      return a.missing > b.missing;
    });
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::QueryOrderShortage", e);
    msg = "读取缺货数据失败！";
  }
  rows.clear();
  return false;
}

}  // namespace CCustomerBLL

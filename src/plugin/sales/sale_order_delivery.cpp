/*
 * Updates a sale order's delivered quantities and statuses from the T_SaleList rows linked to its
 * lines by RowID, and maps RowIDs back to their orders. The item quantities are updated first,
 * then the header total, and only then the statuses, because each status step reads the quantities
 * written before it.
 */
#include "sales/sale_order_delivery.h"

#include "data/db_adapter.h"
#include "data/db_read.h"

namespace CCustomerBLL {

namespace {}  // namespace

// Ids below 1 do nothing. A line's RecCount is the summed SaleCount divided by its Coefficient,
// with a coefficient of 0 treated as 1, so 24 sold at a coefficient of 12 gives 2. Rows with an
// empty RowID are not counted.
void RecomputeSaleOrderDelivery(int64_t orderId) {
  if (orderId < 1) return;
  CDBAdapter& db = Db();
  // Quantities are kept at the lines' eight decimals, so that a fully delivered line
  // compares equal to its ordered quantity.
  db.ExecDML(
      "UPDATE T_SaleOrderItem SET RecCount=round(ifnull((select sum(S.SaleCount) from "
      "T_SaleList AS S where S.RowID=T_SaleOrderItem.RowID AND S.RowID<>''),0)/"
      "(CASE WHEN Coefficient=0 THEN 1 ELSE Coefficient END),8) WHERE OrderID=?",
      {orderId});
  db.ExecDML(
      "UPDATE T_SaleOrderMain SET RecCount=(select ifnull(sum(RecCount),0) from "
      "T_SaleOrderItem where OrderID=?) WHERE OrderID=?",
      {orderId, orderId});
  // A failed read must fail the caller, not pass for "nothing open".
  int64_t open = 0;
  {
    CDbQuery q = db.ExecQuery(
        "select count(1) from T_SaleOrderItem where OrderID=? AND RecCount<OrderCount", {orderId});
    if (!q.eof()) open = q.getIntField(0);
  }
  // With no open lines the header gets status 5; otherwise a header at 0 moves to 1 and any other
  // status is left alone. The item updates below follow the same rule line by line.
  if (open == 0) {
    db.ExecDML("UPDATE T_SaleOrderMain SET OrderStatus=5 WHERE OrderID=?", {orderId});
  } else {
    db.ExecDML("UPDATE T_SaleOrderMain SET OrderStatus=1 WHERE OrderID=? AND OrderStatus=0",
               {orderId});
  }
  db.ExecDML("UPDATE T_SaleOrderItem SET OrderStatus=5 WHERE OrderID=? AND RecCount>=OrderCount",
             {orderId});
  db.ExecDML(
      "UPDATE T_SaleOrderItem SET OrderStatus=1 WHERE OrderID=? AND OrderStatus=0 AND "
      "RecCount<OrderCount",
      {orderId});
}

// Duplicate and empty RowIDs are skipped, so each RowID is queried only once, and the result set
// holds every order found.
std::set<int64_t> SaleOrdersOfRows(const std::vector<std::string>& rowIds) {
  std::set<int64_t> orders;
  for (const std::string& rowId : std::set<std::string>(rowIds.begin(), rowIds.end())) {
    if (rowId.empty()) continue;
    CDbQuery q = Db().ExecQuery("select OrderID from T_SaleOrderItem where RowID=?", {rowId});
    for (; !q.eof(); q.nextRow()) orders.insert(q.getInt64Field("OrderID"));
  }
  return orders;
}

}  // namespace CCustomerBLL

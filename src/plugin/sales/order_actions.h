// Sale orders (T_SaleOrderMain, T_SaleOrderItem): what a customer has ordered before it is
// delivered, with the deposit taken on it. The order editor and the order list make these
// calls; each one a window makes for a user action owns its transaction (RunUserAction):
// checks, writes, the deposit receipt, the operation log and the change files owed through
// the outbox, committed together or not at all. Reads take no transaction.
//
// An order line's RowID is the order's FileKey and the line's number ("%s-%d"); a sale bill
// line delivered from it carries the same RowID, and the sale bill pipeline recomputes the
// order's delivered quantities (sales/sale_order_delivery.h). A line keeps its RowID for the
// life of the order, also when the order is saved again with lines removed or added, so a
// delivery always counts for the line it was made from.
//
// The deposit (订金) is a deposit receipt (header and line type 17, BillCode = the order's
// code) that adds to the customer's prepaid balance; the order's GetAmount holds it and
// OweAmount = DiscountAmount - GetAmount.
//
// User-interface thread only. Never throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sales/sale_draft.h"

namespace CCustomerBLL {

// ---- Statuses (OrderStatus of headers and lines) ----
enum SaleOrderStatus {
  kOrderDraft = 0,        // "草案"
  kOrderDelivering = 1,   // "发货中"
  kOrderAwaitAudit = 2,   // "等待审核"
  kOrderDelivering3 = 3,  // "发货中"
  kOrderRejected = 4,     // "被驳回"
  kOrderClosed = 5,       // "已关闭"
  kOrderWithdrawn = 6,    // "已撤回"
};
// The text the order list shows; "" for any other value.
std::string OrderStatusText(int status);

inline constexpr const char* kOrderExtendKind = "销售订单";

// An order as the editor holds it. bill carries the customer, date, discount rate (percent),
// remark, delivery address, extension document and the lines (line.rowId set for saved
// lines); its payment fields are not used.
struct SaleOrder {
  int64_t orderId = 0;  // 0: a new order
  std::string billCode, fileKey;
  int status = kOrderDelivering;  // what a save gives the order
  SaleDraft bill;
  double deposit = 0;          // GetAmount
  std::string depositAccount;  // "" the default account
  std::vector<double> delivered;  // RecCount of each line as loaded (shown units)
  // As loaded (a saved order).
  int savedStatus = kOrderDraft;
  double savedDeposit = 0;
};

struct SaleOrderTotals {
  double quantity = 0;  // ordered, shown units
  double billAmount = 0, discountAmount = 0, owe = 0;
};
SaleOrderTotals ComputeOrderTotals(const SaleOrder& o);

// A new order: today, no customer, rate 100, status 发货中, the extension fields of
// "销售订单".
SaleOrder NewSaleOrder();
// The saved order with its lines and delivered quantities. False with msg ("单据不存在！").
bool LoadSaleOrder(int64_t orderId, SaleOrder& o, std::string& msg);
// The order before (next false) or after an order code; 0 when none.
int64_t NeighbourSaleOrder(const std::string& billCode, bool next);

struct OrderSaveResult {
  int64_t orderId = 0;
  std::string billCode;
  std::string msg;  // "订单保存成功！" or why not
  // The field a refusal is about.
  enum Field { kNone, kCustomer, kLines, kDeposit } field = kNone;
};
// Saves the order (a new one, or the saved one again): checks, then in one transaction the
// old version goes (its deposit receipt kept when the deposit is unchanged), the customer is
// found or created, header and lines are written with their extension rows, the deposit is
// booked, and the order's change file and the receipt's files are owed.
// Refusals: "请输入客户名称！", "订单没有货品明细，不能保存！", "订单已关闭，不能修改！" (a saved
// order in status 5), "订金不能小于0！", "订金不能大于订单金额！", a changed deposit that later
// receipts drew on ("订单的订金已经使用，不能修改订金！"); failures carry the texts of the save:
// "删除原单据失败！", "保存客户资料失败!", "保存销售订单明细失败!", "保存销售订金收入失败!",
// "保存销售订单失败!".
bool SaveSaleOrder(const SaleOrder& o, OrderSaveResult& out);

// What a batch action over chosen orders did.
struct OrderBatchOutcome {
  int done = 0;
  std::vector<std::string> refused;  // "单号：原因"
  std::string msg;                   // the summary to show
};

// Deletes the orders, each in its own transaction, with their deposit receipts (reversed
// through the receipt deletion), lines and extension rows; logs "删除订单[%s],订购数量[%s],
// 发货数量[%s]". An order whose deposit later receipts drew on is refused.
OrderBatchOutcome DeleteSaleOrders(const std::vector<int64_t>& orderIds);
// The orders dated before the day ("yyyy-MM-dd"), deleted as above in one transaction.
OrderBatchOutcome DeleteSaleOrdersBefore(const std::string& day);
// Status 5 on the orders and their lines, in one transaction; the close change file of each.
OrderBatchOutcome CloseSaleOrders(const std::vector<int64_t>& orderIds);
// Closed orders back to status 1; their delivered quantities are recomputed from the sale
// bills (not forgotten), so an order delivered in full stays closed ("已全部发货").
OrderBatchOutcome ReopenSaleOrders(const std::vector<int64_t>& orderIds);
// One order and its lines to a status (0 draft, 1 submitted for delivery, ...). A closed
// order is refused (reopen it).
bool SetSaleOrderStatus(int64_t orderId, int status, std::string& msg);

// Prices of the chosen orders from the customer's latest quotation of each line's product
// in its unit, else the unit's sale price (sales/sale_offer_actions.h): each line's shown,
// base and discounted prices and amount (at the line's discount rate), then the order's
// amounts. Closed and withdrawn orders are left out. One transaction; progress(done, total)
// now and then. msg: "已批量刷新 %d条订单价格！" or "没有满足条件的订单需要刷新！".
OrderBatchOutcome RefreshSaleOrderPrices(const std::vector<int64_t>& orderIds,
                                         const std::function<void(int, int)>& progress = {});

}  // namespace CCustomerBLL

// Turning sale orders into sale bills. An order line is delivered by a sale bill line that
// carries the order line's RowID; the sale bill pipeline then recomputes how much of the
// order is delivered (sales/sale_order_delivery.h). Two ways:
//  - "发货": the open lines of the chosen orders of one customer become a new sale bill in
//    the editor (DeliveryDraft), where quantities may be lowered before it is saved;
//  - "批量发货": every open quantity of the chosen orders is delivered at once, one sale bill
//    per customer, each saved through the editor's save in its own transaction.
// The editor's save refuses a line that would deliver more than its order line still lacks
// (CheckOrderDelivery).
//
// User-interface thread only. Never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sales/order_actions.h"
#include "sales/order_lines.h"
#include "sales/sale_editor_actions.h"

namespace CCustomerBLL {

// Refuses orders that cannot be delivered (or have a delivery note printed) together:
// "您选择的订单有【草案】状态的，需要先提交为发货状态才能进行发货！", "您选择的订单有【已关闭】状态的，
// 需要先提交为发货状态才能进行发货！" and, unless mixedCustomers, "系统不允许同时处理不同客户的订单，
// 请选择同一个客户的订单！"; "请先选择订单！" for none. "" when they may.
std::string CheckDeliverable(const std::vector<int64_t>& orderIds, bool mixedCustomers = false);

struct DeliveryOptions {
  bool onlyStocked = false;  // lines of goods in stock (returns always)
  std::string prodTypeId;    // "" every product type
  enum Order { kByLine, kByName, kByTypeAndName } order = kByLine;
};

// An order line still to deliver.
struct OrderLineToDeliver {
  int64_t orderId = 0, lineId = 0;
  std::string billCode, custName, rowId, sendAddr;
  double discountRate = 100;  // the order's, percent
  StoredLine stored;       // the line as ordered (showCount = what is left to deliver)
  double orderCount = 0;   // ordered, shown units
  double recCount = 0;     // delivered
  double leaveCount = 0;   // OrderCount - RecCount
  double curStock = 0;     // current stock of the product item, base units
};
// The lines of the orders with something left to deliver (abs(OrderCount) > abs(RecCount)),
// restricted and ordered as the options say. False with msg when the read failed.
bool LinesToDeliver(const std::vector<int64_t>& orderIds, const DeliveryOptions& options,
                    std::vector<OrderLineToDeliver>& lines, std::string& msg);

// A new sale bill (not saved) delivering the lines: the customer of the first line, the
// order's discount rate and delivery address, each line at its ordered price and rate for
// what is left, with the order line's RowID. False with msg for no lines.
bool DeliveryDraft(const std::vector<OrderLineToDeliver>& lines, SaleDraft& d, std::string& msg);

// Delivers every open quantity of the orders: one sale bill per customer (saved as the
// editor saves, each bill in its own transaction), rights tested through hasRight. Refused as
// CheckDeliverable says (customers may differ). msg: "已批量发货 %d条订单！" with the bills
// that could not be saved listed in refused.
OrderBatchOutcome DeliverSaleOrders(const std::vector<int64_t>& orderIds,
                                    const RightTest& hasRight);

// The check the sale editor's save makes: "" when no line of the bill delivers more than its
// order line lacks (the bill's own earlier version not counted), else the refusal naming the
// line, and line its index. Reads throw like db_read.h.
std::string CheckOrderDelivery(const SaleDraft& d, int& line);

// The shortage list: per product item, the ordered and delivered base quantities of the lines
// in status 0, 1 or 3, the current stock and what is missing.
struct OrderShortageRow {
  std::string prodId, prodItemId, prodName, property, unitName;
  double ordered = 0, delivered = 0, stock = 0, missing = 0;
};
bool QueryOrderShortage(std::vector<OrderShortageRow>& rows, std::string& msg);

}  // namespace CCustomerBLL

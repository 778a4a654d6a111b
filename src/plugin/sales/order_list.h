// The list of sale orders (the order list window and its export): a filter of dates,
// customer, status, a text matched against the bill code, remarks, delivery address, the
// lines' product name, property, search code and remarks and the first six text extension
// fields, and a product name; pages of orders newest first; the totals of the whole filter;
// the lines of one order; the export of the filter to .xlsx.
//
// The page and the totals run on the shop's connection and use the order date index, so the
// first page of a large shop comes back at once. The export runs on a worker thread with its
// own read-only connection to the database file, reports progress and stops when asked;
// a stopped or failed export leaves no file behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CCustomerBLL {

struct OrderListFilter {
  std::string fromDate, toDate;  // "yyyy-MM-dd", both days included
  std::string customer;          // part of the name, or the code
  std::string text;
  std::string product;           // part of a line's product name
  int status = -1;               // -1 every status
  // Only orders of these operators (UserID); empty: everybody's. See VisibleOrderUsers.
  std::vector<int64_t> users;
};

// The operators whose orders the last logged-in user sees: with ONLYSHOWMYCUST "1" (the shop
// setting, or SYSCONFIG of the client file) the users GetVisibleUserIDs gives for
// SYSCONFIG LASTLOGINUSERID; otherwise none (everybody's orders).
std::vector<int64_t> VisibleOrderUsers();

struct OrderListRow {
  int64_t orderId = 0;
  std::string billCode, billDate, custName, sendAddr, userName, remark;
  int status = 0;
  double orderCount = 0, recCount = 0;
  double billAmount = 0, discountAmount = 0, deposit = 0, owe = 0;
};

struct OrderListTotals {
  int64_t orders = 0;
  double orderCount = 0, recCount = 0, amount = 0, deposit = 0;
};

// Orders offset.. of the filter, at most limit, by BillDate then OrderID, newest first.
bool QueryOrderList(const OrderListFilter& f, int offset, int limit, std::vector<OrderListRow>& rows,
                    std::string& msg);
bool QueryOrderListTotals(const OrderListFilter& f, OrderListTotals& totals, std::string& msg);

// The lines of an order with what each has delivered.
struct OrderItemRow {
  std::string prodName, property, unitName, remark;
  double orderCount = 0, recCount = 0, price = 0, amount = 0;
  int status = 0;
};
bool QueryOrderItems(int64_t orderId, std::vector<OrderItemRow>& rows, std::string& msg);

// Writes every order of the filter to an .xlsx file (sheet "销售订单"); any thread, its own
// connection to dbPath. progress(done, total) now and then; cancel stops it ("已取消导出！",
// file removed).
bool ExportOrderListXlsx(const std::string& dbPath, const OrderListFilter& f,
                         const std::string& path, const std::function<void(int, int)>& progress,
                         const std::atomic<bool>& cancel, std::string& msg);

}  // namespace CCustomerBLL

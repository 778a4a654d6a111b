// The list of offer bills of one mode (quotations or inquiries): a date range, a text matched
// against the bill code, the branch bill code, the remark and the lines' search codes, and a
// customer (name or code); bills of disabled customers are left out, and with ONLYSHOWMYCUST
// only bills of the operators the last logged-in user sees (sales/order_list.h,
// VisibleOrderUsers). As bills (one row each) or as lines, where the text also matches the
// product's code, name and attribute text and the operator's name. Pages newest first; the
// export writes the whole filter to .xlsx on a worker thread with its own connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CCustomerBLL {

struct OfferListFilter {
  int mode = 1;
  bool lines = false;  // a row per line
  std::string fromDate, toDate;
  std::string text, customer;
  std::vector<int64_t> users;  // empty: everybody's
};

struct OfferListRow {
  int64_t saleId = 0;
  std::string billCode, billDate, custName, userName, remark, sendAddr;
  double billAmount = 0, discountAmount = 0;
  // Line rows.
  std::string prodName, property, unitName;
  double count = 0, price = 0, amount = 0;
};

bool QueryOfferList(const OfferListFilter& f, int offset, int limit, std::vector<OfferListRow>& rows,
                    std::string& msg);
// Bills (or lines) and their amount over the whole filter.
bool QueryOfferListTotals(const OfferListFilter& f, int64_t& count, double& amount, std::string& msg);

bool ExportOfferListXlsx(const std::string& dbPath, const OfferListFilter& f,
                         const std::string& path, const std::function<void(int, int)>& progress,
                         const std::atomic<bool>& cancel, std::string& msg);

}  // namespace CCustomerBLL

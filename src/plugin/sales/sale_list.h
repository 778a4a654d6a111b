// The shop's list of sale bills (the sale list window and its export): a filter of dates,
// customer, salesman, bill code or product text and audit state; pages of rows newest
// first; the totals of the whole filter for the footer; and the export of every row of the
// filter to .xlsx.
//
// The page and the totals run on the shop's connection (user-interface thread) and use
// the bill date index, so the first page of a large shop comes back at once. The export
// runs on a worker thread with a connection of its own (read-only, to the database file
// given), reports its progress and stops when asked; a stopped or failed export leaves no
// file behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CCustomerBLL {

struct SaleListFilter {
  std::string fromDate, toDate;  // "yyyy-MM-dd", both days included
  std::string customer;          // part of the name, or the code
  std::string salesman;          // EmpName
  std::string text;              // part of the bill code, or of a line's product
  int audit = 0;                 // 0 all, 1 audited only, 2 not audited only
};

struct SaleListRow {
  int64_t saleId = 0;
  std::string billCode, billDate, custName, empName, bizStatus, userName, remark;
  int billType = 0;
  int copies = 1;
  double quantity = 0;  // sum of the lines' base quantities
  double billAmount = 0, discountAmount = 0, received = 0, owed = 0;
  // "销售单", "代销发货单", "代销结算单" by BillType.
  std::string KindText() const;
};

struct SaleListTotals {
  int64_t bills = 0;
  double quantity = 0, amount = 0, received = 0, owed = 0;
};

// Rows offset.. of the filter, at most limit, by BillDate then SaleID, newest first. False
// with msg when the query failed.
bool QuerySaleList(const SaleListFilter& f, int offset, int limit, std::vector<SaleListRow>& rows,
                   std::string& msg);
bool QuerySaleListTotals(const SaleListFilter& f, SaleListTotals& totals, std::string& msg);

// Writes every row of the filter to an .xlsx file (sheet "销售单"). Runs on any thread with
// its own connection to dbPath. progress(done, total) is called now and then; cancel set
// stops it (msg "已取消导出！", the file removed). False with msg on failure.
bool ExportSaleListXlsx(const std::string& dbPath, const SaleListFilter& f,
                        const std::string& path, const std::function<void(int, int)>& progress,
                        const std::atomic<bool>& cancel, std::string& msg);

}  // namespace CCustomerBLL

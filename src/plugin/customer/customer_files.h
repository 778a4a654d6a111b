// Customer lists as files: the export of the listed customers to an .xlsx sheet, and the
// import of customers from a UTF-8 CSV file in the same column layout.
//
// User-interface thread only. Never throws.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "customer/customer_csv.h"

namespace CCustomerBLL {

// Writes rows (column name to text) to an .xlsx file: a sheet "客户资料" whose first row holds
// the titles, amounts with two decimals. progress gets the rows written so far. False when
// the file cannot be written.
bool ExportCustomersXlsx(const std::string& path,
                         const std::vector<std::map<std::string, std::string>>& rows,
                         const std::function<void(int)>& progress = {});

struct CustImportResult {
  int saved = 0;
  std::vector<std::pair<int, std::string>> refused;  // file line, reason
};

// Saves the customers of a CSV file in the export's column layout (a first row of titles is
// skipped; quoted cells may hold commas and line breaks) as new customers, each with its
// change files, in one transaction. A row is refused with its reason, and the others go on,
// when it has no name ("客户名称为空"), names a category or salesperson the shop does not
// have ("客户类别[x]不存在", "业务员[x]不存在"), a telephone or mobile another customer has
// ("客户电话或手机已存在！") or a taken name (SaveCustomer's refusal). An empty category is
// the first one; the telephone loses its "-". progress gets (rows done, rows). False with msg
// (nothing saved) when the file cannot be read ("无法读取文件！") or a statement failed.
bool ImportCustomers(const std::string& path, CustImportResult& result, std::string& msg,
                     const std::function<void(int, int)>& progress = {});

}  // namespace CCustomerBLL

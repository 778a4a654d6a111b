// The customer services: one business call per user action of the customer windows. Each
// call owns its transaction (RunUserAction): it checks, runs the customer record operations,
// queues the change files of what it changed, and commits; on any failure nothing of it
// remains. Each returns success and a message for the window to show (the refusal or the
// failure text; some also the report of what was done).
//
// User-interface thread only. Never throws.
#pragma once

#include <string>
#include <vector>

#include "customer/customer_records.h"

namespace CCustomerBLL {

// ---- The customer editor ----

struct CustomerSaveResult {
  std::string custCode;  // the saved customer's code
  std::string msg;
  // The input a refusal is about.
  enum Field { kNone, kPhone, kCard } field = kNone;
  // With kPhone: the customer that holds the number (the first one when several do).
  std::string clashCode;
  std::string clashName;
};

// Saves the customer of the editor. Refused (nothing written) when another customer has the
// telephone or mobile in its numbers ("客户电话或手机已存在！", field kPhone, that customer in
// clashCode and clashName), with
// SaveCustomer's refusals, and, when SYSCONFIG CUSTSAVEVIP is "1" and the record carries a
// card number that another customer's card has, "该卡号已使用，不能重复开卡！" (field kCard).
// With CUSTSAVEVIP "1" a card number the customer has no card of is issued to it as a
// stored-value card with its issuing operation ("会员开卡失败！" when that fails). Queues the
// customer's change files and, unless _CLIENT_UPDATE is "1", the new card's.
bool SaveCustomerWithCard(const CustomerRecord& record, CustomerSaveResult& result);

// ---- The customer list ----

struct CustomerKey {
  std::string code;
  std::string name;
};
struct DeleteCustomersResult {
  std::vector<std::string> deleted;  // codes, in the order given
  int skipped = 0;                   // customers with sales, left in place
};

// Deletes the customers that no ordinary sale line names (CountCustSaleLines) with
// everything they own (DeleteCustomer); the others are skipped and counted. Each deletion is
// logged ("删除客户[<name>]！", type "删除", module "客户列表", object "客户") and its mobile
// deletion file queued. Returns the number deleted, msg the report "共删除了%d个客户！" or
// "共删除了%d个客户。%d个客户已发生销售业务，请先删除该客户销售单。"; -1 with "删除客户失败！"
// when a statement failed, and -1 with a text naming it when the walk-in customer
// kDefaultCustomerName is among them (nothing deleted either way).
int DeleteCustomers(const std::vector<CustomerKey>& customers, DeleteCustomersResult& result,
                    std::string& msg);

// The columns a change over ticked customers writes.
enum class CustomerColumn {
  kSalesperson,  // UserID: the ID of a salesperson (T_User, IsUser 1, not deleted)
  kRegion,       // Area: a region of the base data (type 8)
};
// Writes value into the column of every customer of codes and queues their change files.
// msg: "修改客户跟踪业务员成功！" / "修改客户地域成功！", or the failure ("...失败！"); refused
// without customers ("请先勾选客户！") or with a value that is no salesperson ("请选择业务员！")
// or region ("请选择地域！").
bool SetCustomersColumn(CustomerColumn column, const std::string& value,
                        const std::vector<std::string>& codes, std::string& msg);

// Makes parentCode the referrer of the customer named childName, or (without a name) of the
// customers of childCodes, with their change files (SetCustParent). msg "保存成功！" or
// "保存失败，请稍后重试！".
bool SetCustomersReferrer(const std::string& childName, const std::string& parentCode,
                          const std::vector<std::string>& childCodes, std::string& msg);

// ---- The editor's price tab ----

struct CustPriceStrategy {
  std::string custCode;
  std::string custName;
  int saleType = 1;  // 1 retail, 2 wholesale
  int priceSet = 1;  // 1 product price, 2 last sale price, 3 price group, 4 last quotation
  double discountRate = 1;
};
// Stores the customer's price type, price source and discount rate and queues its change
// files. Refused when the rate is not above zero ("折扣率必须大于零！"); "保存失败！" on failure,
// "保存成功！" on success.
bool SaveCustPriceStrategy(const CustPriceStrategy& in, std::string& msg);

}  // namespace CCustomerBLL

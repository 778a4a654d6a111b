// The customer record service: creates, updates, renames, re-parents and deletes customers
// (T_Customer rows with CustType 1), keeps every table that copies a customer's name in
// step with it, and answers the look-ups the windows and the sales code use. The user actions
// of the customer windows, which own their transactions, are in customer_service.h.
//
// Writing operations here run inside the caller's transaction and never commit. A failed
// statement ends the operation: it is logged as "CCustomerBLL::<op>:Error +<what>", the
// operation reports failure, and the caller rolls back. Change files that an operation
// writes itself are queued with CDBAdapter::AfterCommit, so they appear only once the data
// they describe has committed; the customer's own files after a save are the caller's
// (QueueCustChangeFiles). Look-ups that return a single value give ""/0 when a statement fails
// (logged by the adapter). User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CCustomerBLL {

// The walk-in customer of the seed: every bill and the till fall back to it, so it is never
// deleted.
inline constexpr const char* kDefaultCustomerName = "默认客户";

// A customer as the windows and the import hand it to SaveCustomer.
struct CustomerRecord {
  std::string code;  // "" for a new customer; a code without a row creates it under that code
  std::string name;
  std::string addr;
  std::string tel;
  std::string fax;
  std::string postCode;
  std::string vipCard;    // member card number
  std::string typeName;   // category (member level) name
  double initAmount = 0;  // opening amount owed, written on insert only
  std::string remark;
  double discount = 100;  // percentage
  int photoFlag = 0;      // CustPhotoID; on insert also the CustType (0 gives 1)
  bool hasPhoto = false;  // the photo is stored under the customer code (CustPhotoName)
  std::string personNo;
  int sex = 0;
  std::string birthday;  // "1900-01-01" stands for none
  std::string qq;
  std::string mobile;  // stored in Email
  int64_t userID = 0;  // salesperson (T_User ID)
};

// ---- Saving ----

// Creates the customer, or updates it when the record carries the code of an existing
// customer (a code without a row creates the customer under that code). An update renames
// the customer in every table that copies its name and brings its cards up to date; an
// insert adds a default contact (when there is a phone or QQ) and, unless _CLIENT_UPDATE is
// "1", the customer's own card. With a card number and SYSCONFIG OPENCARDAUTOWHOLESALE "1"
// the customer buys at wholesale prices. Returns 1 with custCode set; 0 with msg
// "客户名称：<name> 已存在！" when another customer has the name (nothing written); -1 with msg
// "保存客户失败！错误信息<error>" when a statement failed (the caller must roll back). The
// customer's own change files are the caller's (QueueCustChangeFiles).
int SaveCustomer(std::string& custCode, std::string& msg, const CustomerRecord& record);

// The same from the positional record (CustomerFields) some callers still build: positions
// below, at least kCustFieldCount entries, the code last; entries between kCustUserID and
// the last are not read. Numbers are parsed from their texts; a short record is refused.
enum CustomerField {
  kCustName = 0,
  kCustAddr,
  kCustTel,
  kCustFax,
  kCustPostCode,
  kCustVipCard,
  kCustTypeName,
  kCustInitAmount,
  kCustRemark,
  kCustDiscount,
  kCustPhotoFlag,
  kCustPhotoName,  // not empty: the customer has a photo
  kCustPersonNo,
  kCustSex,
  kCustBirthDay,
  kCustQQ,
  kCustMobile,
  kCustUserID,
  kCustFieldCount = 19
};
int SaveCustomer(std::string& custCode, std::string& msg, const std::vector<std::string>& fields);

// After any change of a customer: queues its change file (unless _CLIENT_UPDATE is "1") and
// its mobile-shop file (unless _ISCLIENT is "1") to be written once the caller commits.
void QueueCustChangeFiles(const std::string& custCode);

// Before saving a name another customer has: 0 when there is no conflict (name untouched);
// otherwise -1 with name set to the first free name+"1", name+"2", ... (free among all
// customers and suppliers) and msg to the question the editor asks.
int MakeUniqueCustName(const std::string& custCode, std::string& name, std::string& msg);

// ---- Deleting ----

// Deletes the customer (by name when given, else by code) with its communication log,
// contacts and their group rows, price setting, service cards, data rows, points, sale
// bills and lines, member cards with their items and operations, and last its receipts
// (each through DeleteReceipt, which reverses it). Queues the deletion change file. An empty
// code deletes nothing. The caller checks CountCustSaleLines first. False when a statement
// failed.
bool DeleteCustomer(const std::string& custName, const std::string& custCode);

// Sale lines that forbid deleting the customer: those not generated by the system and not
// of a member-card product. -1 when the count failed (logged).
int CountCustSaleLines(const std::string& custName);

// ---- Parent, sale type, amounts ----

// Sets the parent of the customer named childName, or (without a name) of the customers
// whose codes childCodes lists (comma-separated, quotes allowed). Queues each child's change
// file (unless _CLIENT_UPDATE is "1") and mobile file (unless _ISCLIENT is "1"). False with
// neither, or when the update fails (no file then).
bool SetCustParent(const std::string& childName, const std::string& parentCode,
                   const std::string& childCodes);

// Price type of the customer: 1 retail, 2 wholesale. False for another type, an empty or
// unknown name, or a failed statement.
bool SetCustSaleType(int saleType, const std::string& custName);

// ---- Lists ----

// Other customers (not custCode) whose telephone+mobile text contains the telephone or the
// mobile given. An empty number is not searched for; both empty give 0. -1 when the count
// failed (logged).
int CountCustByPhone(const std::string& tel, const std::string& mobile,
                     const std::string& custCode);
// The first of those customers (lowest ID): its code and name. False when there is none or
// the read failed (logged).
bool FindCustByPhone(const std::string& tel, const std::string& mobile,
                     const std::string& custCode, std::string& foundCode, std::string& foundName);

// Visible customers with UserName, TotalCurAmount and TotalBalanceAmount. filter is a
// fragment such as " And a.CustName like ? " whose values are filterParams. The order comes
// from SYSCONFIG CUSTORDER; with the shop setting ONLYSHOWMYCUST "1" only the customers of
// the users the last logged-in user may see are listed; limit keeps the first 1000.
// Nothing when the query fails (logged).
std::optional<CDbQuery> GetCustList(const std::string& filter, const DbParams& filterParams,
                                    bool limit);
// The user IDs whose customers the user sees: "0,<user>" and, for a team leader or
// department manager, the ordinary members of the user's group.
std::vector<int64_t> GetVisibleUserIDs(int64_t userID);

// Visible customers who owe (OweAmount > 0) whose name, telephone or QQ contains text.
std::optional<CDbQuery> SearchOwingCustomers(const std::string& text);

// Customer rows (CustType 1) that match a filter fragment with its values.
std::optional<CDbQuery> GetCustRows(const std::string& filter, const DbParams& filterParams);
// The customer's whole row.
std::optional<CDbQuery> GetCustRow(const std::string& custName);
// Users a window offers as salesperson.
std::optional<CDbQuery> GetSalespersons();

// ---- Look-ups ----

std::string GetCustCode(const std::string& custName, int custType = 1);
std::string GetCustCodeByNameTel(const std::string& custName, const std::string& tel);
std::string GetCustName(const std::string& custCode);
int64_t GetCustID(const std::string& custName);
std::string GetCustCodeByID(int64_t id);
std::string GetCustParentCode(const std::string& custName);
// The ID (as text) of the customer category of that name; "" when there is none.
std::string GetCustLevelID(const std::string& levelName);
// The salesperson's user name of the customer; "" when none.
std::string GetCustSalesperson(const std::string& custName);
// CurAmount+InitAmount.
double GetCustTotalOwe(const std::string& custCode);
// Date of the customer's latest sale bill and the row's UpdateDate ("" when absent).
void GetCustDates(const std::string& custCode, std::string& lastSaleDate, std::string& updateDate);
// Quantity and amount of the customer's sale lines (system lines left out).
void GetCustSaleSums(const std::string& custName, double& countSum, double& amountSum);

// ---- Operator ----

// Makes the user of that name (the administrator, ID 1, for "") the current operator: the
// shop setting CurLogin, the run-time values _CURLOGIN, _ISADMIN, _CURUSERNAME, _CURUSERID
// and SYSCONFIG LASTLOGINUSER, LASTLOGINUSERNO, LASTLOGINUSERID. An unknown name changes
// nothing (logged).
void SetCurrentUser(const std::string& userName);

}  // namespace CCustomerBLL

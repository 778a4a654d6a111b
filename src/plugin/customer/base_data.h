// Base-data dictionaries (T_BaseData) and customer categories (T_VipLevelSet).
//
// T_BaseData keeps small named lists grouped by BaseType: 6 sources, 7 occupations,
// 8 regions, 9-11 customer-list presets, 12 touch-screen remark items, 14 sizes,
// 15 communication types (2 and 16 belong to the phone book and the stock check).
// Customer categories carry a discount and a points status that follow onto the
// customers and their own member cards.
//
// Every writing operation runs inside the caller's transaction and never commits. On a
// failed statement it logs "<qualified name>:Error +<what>" and returns false (with a
// message where it takes one); the caller rolls back. The change files of a write (sync/)
// are queued with CDBAdapter::AfterCommit: written once the caller's transaction commits
// (at once outside a transaction), dropped by a rollback, and not written at all while the
// run-time value _CLIENT_UPDATE is "1" (a synchronisation update being applied).
//
// Lists are handed back as queries positioned on their first row, read by column name
// (ID, BaseName, SearchCode, BaseTypeName; LevelName, Discount, Status, Conversion);
// nothing when the query failed (logged). User-interface thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "data/db_adapter.h"

namespace CCustomerBLL {

// ---- General entries (types 6, 7, 8 and the list presets) ----

// Entries of a type not marked deleted, in ID order.
std::optional<CDbQuery> GetAllBase(int baseType);
// Adds the entry, or, when its name already exists in its type, changes only its search
// code. item: "BaseName", "SearchCode", "BaseType" (decimal text or number),
// "BaseTypeName". False for a BaseType that is not a whole number.
bool UpdateBase(const Json::Value& item);
// Hides the entry from GetAllBase; the row stays.
bool DeleteBase(const std::string& id);

// ---- Sizes (type 14) ----

// All sizes, or those whose SearchCode equals searchCode when it is not empty.
std::optional<CDbQuery> GetSizeList(const std::string& searchCode);
// id empty: a new size. A name another size has is refused with "尺码名称已存在！".
bool SaveSize(const std::string& id, const std::string& name, const std::string& searchCode,
              std::string& msg);
bool DeleteSize(const std::string& name);

// ---- Communication types (type 15) ----

std::optional<CDbQuery> GetCommTypeList();
// id empty: a new type. A name another type has is refused with "沟通类型已存在！".
bool SaveCommType(const std::string& id, const std::string& name, std::string& msg);
bool DeleteCommType(const std::string& name);

// ---- Touch-screen remark items (type 12) ----
// Every item of the type carries the category name of the last save.

std::optional<CDbQuery> GetTouchRemarkList();
// id 0: a new item.
bool SaveTouchRemark(int id, const std::string& typeName, const std::string& name,
                     const std::string& searchCode);
bool DeleteTouchRemark(int id);

// ---- Customer categories (member levels, LevelType 1) ----

std::optional<CDbQuery> GetCustLevels();
// The name of the first customer category, "" when there is none.
std::string GetDefaultLevelName();
// id empty: a new category, unless one of that name and type exists, which is then
// updated instead. Updating renames the category on every customer whose VipTypeID is
// the category's ID. discount: percentage text (stored with two decimals); status: "0"
// collects points, "-1" does not.
bool SaveCustLevel(const std::string& id, const std::string& name, const std::string& discount,
                   const std::string& status, const std::string& levelType);
// The status reaches the customers' own cards (CardNo = CustCode) of the category only.
bool SetLevelCardStatus(const std::string& status, const std::string& levelName);
// Customers (CustType 1) in the category.
int CountLevelUsers(const std::string& levelName);
// Refused with "客户类别已使用，不能删除！" while a customer is in the category.
bool DeleteCustLevel(const std::string& id, std::string& msg);

}  // namespace CCustomerBLL

// Helpers shared by the base-data, contact and communication operations.
namespace vek_cust_detail {
// Runs a list query; a failure is logged under the operation's name and gives nothing.
std::optional<CDbQuery> Query(const char* op, const std::string& sql, const DbParams& params);
// "CCustomerBLL::<op>:Error +<what>" to the suite log.
void LogError(const char* op, const std::exception& e);
}  // namespace vek_cust_detail

// The catalogue of service items (T_Services): single treatments ("服务项目", SerType 0) and
// treatment course cards sold for several uses ("服务疗程卡", SerType 1), each in a service type
// (a T_ProdType row with TypeType 1), with a standard price, a cost price and standard work
// hours. An item that care records name is never removed: its deletion renames it
// ("<name>-删除<date time>") and marks it deleted (Status 1), so old records still show a name.
//
// The building blocks run inside the caller's transaction and throw like ExecDML; the user
// actions own theirs (RunUserAction), check their input and owe the item's change file
// (SERITEM) through the outbox. Reads log and give nothing on failure. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CCustomerBLL {

// T_ProdType.TypeType of the service types (product types are 0).
inline constexpr int kServiceTypeKind = 1;

struct ServiceItemRecord {
  std::string serviceID;  // "" for a new item (a key is drawn)
  int serType = 0;        // 0 service item, 1 treatment course card
  std::string typeID;     // T_ProdType.ProdTypeID
  std::string serviceCode, serviceName;
  double salePrice = 0, costPrice = 0;
  double times = 0;  // standard work hours
  std::string remark;
};

// Inserts a new item (Status 0, both dates) or updates every editable column of an existing
// one; the search code is the name's first letters. Returns the ServiceID.
std::string SaveServiceItem(const ServiceItemRecord& item, const std::string& userID);
// ServiceID of the item of that name; "" when there is none.
std::string FindServiceByName(const std::string& name);
// "SELECT COUNT(*) FROM T_CSRecords WHERE ServiceID=?".
int64_t CountServiceRecords(const std::string& serviceID);
// Removes the item, or with records renames it and marks it deleted.
void DeleteServiceItem(const std::string& serviceID, bool hasRecords);

// Items in use by name, each with TypeName ("服务项目"/"服务疗程卡") and ProdTypeName; text ""
// lists all, else items whose name, code, search code or remark contains it.
std::optional<CDbQuery> ListServiceItems(const std::string& text);
// Service types: "ProdTypeID|ProdTypeName", by SortID and name.
std::vector<std::string> ServiceTypes();

// ---- User actions ----
struct ServiceItemInput {
  std::string serviceID;  // "" new
  int serType = 0;
  std::string typeName;  // "" none
  std::string serviceCode, serviceName;
  double salePrice = 0, costPrice = 0, times = 0;
  std::string remark;
};
struct ServiceItemResult {
  std::string serviceID;
  std::string msg;
  enum Field { kNone, kName, kType, kPrice } field = kNone;
};
// Refusals: "请输入服务项目名称！", "服务项目[<name>]已存在！" (another item in use has the name),
// "服务类别[<name>]不存在，请重新选择！", amounts or hours below 0 or above 1e9. "保存服务项目失败！"
// on failure, "保存服务项目成功！" on success.
bool SaveServiceItemAction(const ServiceItemInput& in, ServiceItemResult& out);
// The question the list asks before deleting: with records "该服务项目已经发生了交易业务，
// 是否确认要删除？", else "是否确认要删除该服务项目？".
std::string DeleteServiceItemQuestion(const std::string& serviceID);
// Deletes (or with records renames) the item; an item already gone is no error.
// "删除服务项目失败！" on failure.
bool DeleteServiceItemAction(const std::string& serviceID, std::string& msg);

// Service types. Refusals: "请输入服务类别名称！", "服务类别[<name>]已存在！"; deleting a type that
// items in use belong to: "该服务类别下还有服务项目，不能删除！". "保存服务类别失败！" /
// "删除服务类别失败！" on failure.
bool SaveServiceTypeAction(const std::string& typeID, const std::string& name,
                           const std::string& remark, std::string& newTypeID, std::string& msg);
bool DeleteServiceTypeAction(const std::string& typeID, std::string& msg);

}  // namespace CCustomerBLL

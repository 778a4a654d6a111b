// The communication log (T_Communicate): every contact with a customer, the date of the
// next planned one (ComDate) and a status (0 "待处理" pending, 1 "已处理" processed). The
// entry's type, a name of base type 15, is kept in LastUpdateDate.
//
// Saving an entry stamps the customer's LastCommDate (new entries only) and NextCommDate,
// and, when the next date is not today, replaces the entry's follow-up reminder (warning
// type 0 keyed by the entry's FileKey, due on the next date).
//
// Writing operations run inside the caller's transaction and never commit; a failed
// statement is logged as "CCustomerBLL::<op>:Error +<what>" and gives false, and the
// caller rolls back. Change files are queued to follow the commit, as in base_data.h. Lists are
// queries read by column name; nothing when a query failed (logged). User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CCustomerBLL {

// Positions in the entry record a window passes to the two saves.
enum CommField {
  kCommFileKey = 0,  // "" for a new entry
  kCommContent,
  kCommCustName,
  kCommContactName,
  kCommContactTel,
  kCommNextDate,   // date of the next planned contact
  kCommAfter,      // follow-up notes
  kCommType,       // communication type
  kCommStatus,     // 0 or 1; not read by SaveCommunicateFromBill
  kCommBillCode,   // "" for a free entry
  kCommContactQQ,  // read by SaveCommunicateFromBill only
  kCommFieldCount
};

// Updates the entry of that FileKey, or adds a new one under a fresh key; the recording
// user is SYSCONFIG/LASTLOGINUSER. On failure msg is "保存客户沟通记录失败！". fileKey,
// when given, receives the entry's key.
bool SaveCommunicate(const std::vector<std::string>& fields, std::string& msg,
                     std::string* fileKey = nullptr);
// The save of the sale bill and customer-care windows: the contact takes the entry's phone
// and QQ, or is created when the customer has none of that name; the employee is
// SYSCONFIG/LASTLOGINUSER with number LASTLOGINUSERNO; Status is left as it is.
bool SaveCommunicateFromBill(const std::vector<std::string>& fields, std::string& msg,
                             std::string* fileKey = nullptr);
bool SetCommunicateStatus(int status, const std::string& fileKey);
// Removes the entries of one type that a bill generated.
bool DeleteBillCommunicates(const std::string& billCode, const std::string& type);

// Filters of the log window; an empty text (or status below 0) filters nothing.
struct CommListQuery {
  std::string category;  // customer category; "全部类别" means all
  std::string custCode;
  std::string dateKind;  // "下次沟通日期" compares the next date, else the record date
  std::string fromDate;  // "yyyy-MM-dd"
  std::string toDate;    // "yyyy-MM-dd", the whole day included
  std::string searchText;
  std::string type;
  int status = -1;
};
std::optional<CDbQuery> GetCommunicateList(const CommListQuery& query);
// The customer's entries and those recorded against any of its contacts, newest next date
// first. extra is a condition fragment with "?" (e.g. " AND Status = ?"), applied to both
// halves with its values extraParams.
std::optional<CDbQuery> GetCustCommunicates(const std::string& custName, const std::string& extra,
                                            const DbParams& extraParams);
// The entry with the contact's ContactQQ (at its end when there is no such entry).
std::optional<CDbQuery> GetCommunicate(int64_t id);

}  // namespace CCustomerBLL

// Call-backs (T_Callback): the follow-up telephone call after a treatment, logged against the
// care record (T_CSRecords.CallBackID links the record to its call). A record waits for its
// call from the day of its call-back reminder (T_Warning type 0, see care_records.h); logging
// the call removes that reminder, deleting the call brings it back (due at once).
//
// The user actions own their transactions (RunUserAction); reads log and give nothing on
// failure. User-interface thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CCustomerBLL {

struct CallbackInput {
  std::string callbackID;  // "" for a new call
  std::string custName;
  std::string csRecordID;  // the record called about
  std::string callbackDate;  // "yyyy-MM-dd" or with a time
  std::string caller;        // user name of who called
  std::string content;       // what came of the call
  std::string remark;
  std::string nextDate;  // the next treatment agreed ("" leaves the record's)
};
struct CallbackResult {
  std::string callbackID;
  std::string msg;
  enum Field { kNone, kCustomer, kRecord, kDate, kUser } field = kNone;
};
// Logs or edits a call. Refusals: "客户不能为空，请选择！", "客户[<name>]不存在，请重新选择！",
// "请选择护理记录！", "该护理记录不属于当前客户！", "该护理记录已经回访过了！" (a new call for a record
// that has one), "日期[<text>]不正确！", "回访人[<name>]不存在，请重新选择！". A next date moves the
// record's NextDate and its next-treatment reminder. "保存回访记录失败！" on failure,
// "保存回访记录成功！" on success.
bool SaveCallback(const CallbackInput& in, CallbackResult& out);
// Deletes the call and clears the record's link; the record waits for a call again. A call
// already gone is no error. "删除回访记录失败！" on failure.
bool DeleteCallback(const std::string& callbackID, std::string& msg);

// One call with CustName, CallerName, ServiceName, DoneDate; false when there is none.
bool GetCallback(const std::string& callbackID, Json::Value& row);

struct CallbackListFilter {
  std::string dateFrom, dateTo;  // CallbackDate range, both ends included
  std::string custName, serviceName, adviserName, doUserName, callerName;  // contained
};
// Calls newest first, with CustName, CallerName, ServiceName, DoneDate, AdviserName,
// DoUserName.
std::optional<CDbQuery> GetCallbackPage(const CallbackListFilter& f, int offset, int limit);
int64_t CountCallbacks(const CallbackListFilter& f);

// Records waiting for their call (a call-back reminder and no call yet), the earliest reminder
// first, each with WarningDate, WarningContent, CSRecordID, CustName, ServiceName, DoneDate,
// and Due ("1" when the reminder's day is today or past). custName "" for every customer.
Json::Value GetWaitingCallbacks(const std::string& custName);
// The customer's records without a call: "CSRecordID|<service> <done date>", newest first.
std::vector<std::string> RecordsWithoutCallback(const std::string& custName);

}  // namespace CCustomerBLL

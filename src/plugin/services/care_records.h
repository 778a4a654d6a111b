// Care records (T_CSRecords): one row per treatment given to a customer, either against one of
// the customer's service cards (it takes one use of the card) or paid on the spot (a receipt of
// line type 9 under the record's bill code "FWJL..."), with its adviser and technician, the
// day of the treatment, the day of the next one and the day of the follow-up call.
//
// What a record keeps true:
//  - a card's UsedTime is the number of its records (recounted whenever a record moves);
//  - OweAmount = DiscountPrice - GetAmount - LastPayAmount (0 for a free record), and the
//    customer's CurAmount carries it; GetAmount is the receipt taken with the record,
//    LastPayAmount the later receipts against its bill (line type 10);
//  - BonusPrice is the value of one use of its card: the card's DiscountPrice / TotalTime;
//  - two reminders (T_Warning, keyed by the record): the next treatment (type 1, on NextDate,
//    "客户[<name>]将在[<date>]进行护理服务，请提前预约！") and the follow-up call (type 0, on the
//    call-back day, "客户[<name>]已于[<date>]进行护理服务，请进行电话回访！"), the latter gone once a
//    call-back is logged.
//
// Building blocks run inside the caller's transaction; the user actions own theirs
// (RunUserAction) and owe the record's change file (SERRECORD). Reads log and give nothing on
// failure. User-interface thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CCustomerBLL {

// T_Warning.FrmType of a record's reminders.
inline constexpr int kCallbackWarning = 0;
inline constexpr int kNextCareWarning = 1;

struct CareRecord {
  std::string csRecordID;  // "" for a new record
  std::string custCode;
  std::string cscid;  // the card used, "" for none
  std::string serviceID;
  double times = 0;  // work hours
  double salePrice = 0, discountPrice = 0;
  double getAmount = 0;  // received now
  std::string account;   // "" the default account
  std::string doneDate, nextDate, callbackDate;  // "yyyy-MM-dd" ("" none for the last two)
  std::string remark;
  std::string adviserID, doUserID;  // T_User.ID as text, "" none
  bool isFree = false;
};

// Saves the record (see the rules above): a new one gets a CSRecordID and a bill code; an
// existing one keeps both and its later receipts. Its receipt is written again, the cards it
// leaves and takes are recounted, its call-back follows its customer, the customer's debt
// moves by the change of OweAmount, its reminders are written again, and the member gets
// points for the money received (AddBillScore). Returns the CSRecordID; throws on a failed
// statement (the caller rolls back).
std::string SaveCustServiceRecord(const CareRecord& r, const std::string& userName);
// Deletes the record with its reminders, its receipts (the customer owes what they paid again
// and the record's debt goes), its points and its call-back, and gives its card the use back.
// A record that does not exist deletes nothing (false). Throws on a failed statement.
bool DeleteCustServiceRecord(const std::string& csRecordID);

// One record with CustName, ServiceName, AdviserName, DoUserName, ServiceType; false when
// there is none or the read failed.
bool GetCareRecord(const std::string& csRecordID, Json::Value& row);

// ---- The record list ("FFWJL") ----
struct CareListFilter {
  std::string dateFrom, dateTo;  // DoneDate range, both ends included
  std::string typeName;          // service type ("" all)
  std::string custName, serviceName, adviserName, doUserName;  // contained ("" all)
  std::string cscid;        // the records of one card ("" all)
  bool noCallbackOnly = false;  // no call-back yet and not free
  bool owingOnly = false;       // OweAmount > 0
};
struct CareListTotals {
  int64_t rows = 0;
  double amount = 0;    // DiscountPrice
  double received = 0;  // GetAmount + LastPayAmount
  double owed = 0;
};
// Records by DoneDate then record, newest first, with CustName, ServiceCode, ServiceName,
// AdviserName, DoUserName, CardName (the card's box set or course, "" none).
std::optional<CDbQuery> GetCareRecordPage(const CareListFilter& f, int offset, int limit);
CareListTotals GetCareRecordTotals(const CareListFilter& f);

// ---- Pick lists of the editor ----
// Services in use: "ServiceID|ServiceName|SalePrice|Times".
std::vector<std::string> CareServices();
// Users: "ID|UserName".
std::vector<std::string> CareUsers();
// The customer's valid cards (open, not expired) plus the record's own card:
// "CSCID|<name> 剩<n>次|TotalTime|UsedTime|DiscountPrice|EndDate".
std::vector<std::string> UsableCards(const std::string& custCode, const std::string& keepCscid);

// ---- User actions ----
struct CareRecordInput {
  std::string csRecordID;  // "" new
  std::string custName;
  std::string cscid;  // "" paid on the spot
  std::string serviceName;
  std::string times;  // work hours as typed
  double salePrice = 0, discountPrice = 0, getAmount = 0;
  std::string account;
  std::string doneDate, nextDate, callbackDate;
  std::string adviser, doUser;  // user names ("" none)
  bool isFree = false;
  std::string remark;
};
struct CareRecordResult {
  std::string csRecordID;
  std::string msg;
  enum Field { kNone, kCustomer, kService, kCard, kAmount, kDate, kUser } field = kNone;
};
// Refusals: "请选择客户！", "客户[<name>]不存在，请重新选择！", "请选择服务项目！",
// "服务项目[<name>]不存在，请重新选择！", for the card "服务卡不存在，请重新选择！",
// "该服务卡不属于当前客户！", "该服务卡已用完，不能再使用！", "该服务卡已过期，不能使用！" (a card
// the record already uses is not checked again), "收款金额不能大于折后金额！" (received now and
// later above the discounted price), amounts outside 0..1e9, "日期[<text>]不正确！" for a day
// that is no day, an unknown adviser or technician, and moving a record whose debt was partly
// collected to another customer ("该护理记录已有后续收款，不能更换客户！").
// "客户护理记录保存失败！" on failure; "客户护理记录保存成功！" on success.
bool SaveCareRecord(const CareRecordInput& in, CareRecordResult& out);
// Deletes the record (DeleteCustServiceRecord); deleting it again is no error and gives
// nothing back twice. "客户护理记录删除失败！" on failure.
bool DeleteCareRecord(const std::string& csRecordID, std::string& msg);
// Collects what a record still owes: refused for a free record ("本次服务为免单，不用收款！"),
// a record that owes nothing ("该单没有欠款，不用收款！") and one sold on a sale bill
// ("请修改关联销售单！"); otherwise CollectOwedBills with the record alone (amount, account "" the
// default, date "yyyy-MM-dd").
bool CollectCareRecordDebt(const std::string& csRecordID, double amount, const std::string& account,
                           const std::string& date, std::string& msg);
// The refusal CollectCareRecordDebt would give before asking for an amount ("" none), and what
// the record owes.
std::string CareRecordDebtRefusal(const std::string& csRecordID, double& owed);

// ---- Customer memo (T_CustData) ----
struct CustMemoField {
  std::string name, type, value;
};
// Replaces the customer's memo fields. "保存客户备忘信息失败！" on failure.
bool SaveCustMemo(const std::string& custCode, const std::vector<CustMemoField>& fields,
                  std::string& msg);
// The customer's fields, or the template (CustID '0') when it has none.
// "查询客户备忘信息失败！" on failure.
bool GetCustMemo(const std::string& custCode, std::vector<CustMemoField>& fields, std::string& msg);

}  // namespace CCustomerBLL

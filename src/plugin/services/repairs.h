// Repairs of serial-numbered goods (T_ProdRepBill): a unit sold with a serial number ("串号",
// T_ProdIMEI) comes back for repair; each repair is one row with its reference ("FXD..."), its
// day, the customer and sale bill of the unit, the amount charged and a remark. The state of a
// repair ("维修中", "已修好", "已取回") leads the remark as "【<state>】", since the table has
// no column of its own for it.
//
// The user actions own their transactions (RunUserAction) and owe the repair's change file
// (REPAIRBILL, or its deletion). Reads log and give nothing on failure. UI thread only.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CCustomerBLL {

// The states a repair can be in, in their order.
const std::vector<std::string>& RepairStates();
// A serial number as stored: blanks removed, letters in upper case.
std::string NormalizeSerial(const std::string& text);
// "【<state>】<remark>", and back (a remark without a state gives state "").
std::string RepairRemark(const std::string& state, const std::string& remark);
void SplitRepairRemark(const std::string& stored, std::string& state, std::string& remark);

// The sale of a serial number: the T_ProdIMEI row of exactly that number with BillType
// '销售单' (the latest), with the customer's name.
struct SerialSale {
  std::string billDate, billCode, custCode, custName;
};
bool GetSerialSale(const std::string& serial, SerialSale& sale);

// History of serial numbers that contain serial ("" all) between two days (both included):
// the sales ("销售", from T_ProdIMEI) and the repairs ("维修"), newest first, each with
// BizType, BizDate, BizCode, IMEINO, Remark, FileKey ("" for a sale), CustName. custCode ""
// for every customer, else only its units.
std::optional<CDbQuery> GetRepairHistory(const std::string& serial, const std::string& dateFrom,
                                         const std::string& dateTo, const std::string& custCode);
// One repair with CustName; false when there is none.
bool GetRepairRow(const std::string& fileKey, Json::Value& row);

struct RepairInput {
  std::string fileKey;  // "" for a new repair
  std::string serial;   // as typed
  std::string repBillCode;  // "" draws one
  std::string repBillDate;  // "yyyy-MM-dd"
  double amount = 0;
  std::string state;  // one of RepairStates() ("" none)
  std::string remark;
};
struct RepairResult {
  std::string fileKey, repBillCode;
  std::string msg;
  enum Field { kNone, kSerial, kDate, kAmount, kState } field = kNone;
};
// Saves a repair: the row of its FileKey is replaced (delete, then insert of every column); the
// customer, sale bill and sale date come from the sale of the serial number (empty for a unit
// never sold). Refusals: "请输入串号！", "日期[<text>]不正确！", an amount outside 0..1e9,
// an unknown state, a repair reference another repair has ("返修单号[<code>]已存在！").
// "保存失败！" on failure.
bool SaveRepair(const RepairInput& in, RepairResult& out);
// "删除成功！" or "删除失败！"; a repair already gone is no error.
bool DeleteRepair(const std::string& fileKey, std::string& msg);
// The next repair reference the numbering proposes for a day (reserves nothing).
std::string ProposeRepairCode(const std::string& day);

}  // namespace CCustomerBLL

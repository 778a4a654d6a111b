// Bill extension fields: user-defined fields of bills (T_BillExtendSet configures them per
// kind of bill, T_BillExtend holds one bill's values keyed by its code, T_BillListExtend
// one line's) exchanged with windows, save pipelines and change files as one JSON document:
//   {"Text": [...], "Date": [...], "Fee": [...], "User": [...]}
// each element an object of texts: "FieldKey" (the T_BillExtend column), "DataType"
// ("文本", "小数", "日期", "用户"), "Caption", "DecimalDot", "IsFee", "Value", "AccoutName"
// (the account of a fee) and "IsShow". Fee fields with a value become fee receipts of
// type 6 (BillCode = the bill code, ProjectName = the caption), written with the document by
// SaveBillExtend of ledger/bill_fees.h; this file keeps the extension rows themselves.
//
// Writing operations run inside the caller's transaction and never commit; a failure logs
// "CVekDataCommon::<name>:Error +<what>" and returns false (with a message where one is
// taken) so the caller rolls back. A FieldKey only ever reaches SQL text after it was found
// among T_BillExtend's value columns; values are always bound. User-interface thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CVekDataCommon {

// The base currency every bill without one of its own is in.
inline constexpr const char* kBaseCurID = "d6e0b5daab6546948ef7019caa4109ee";
inline constexpr const char* kBaseCurName = "人民币";
inline constexpr const char* kBaseExRate = "1.00";

// One field group (pageType 1 text, 2 date, 3 fee, 4 user; 0 all) of a kind of bill as a
// printed JSON array: the kind's own rows, or when it has none the shown rows of
// "默认设置", with default values; with a billId, the bill's values and the accounts of its
// fee receipts. "" when a statement failed.
std::string GetBillExtend(const std::string& billId, const std::string& billType, int pageType);

// The whole document of a bill: "Text", "Date" and "Fee"; for the kinds "销售单",
// "进货单", "销售订单" and "采购订单" (any text occurring in that list) "Text" ends with
// the currency elements CurID, CurName and ExRate. False when a statement failed.
bool GetBillExtendDoc(const std::string& billType, const std::string& billId, Json::Value& doc);

// The bill's currency; the base currency when the bill has no row or no currency.
bool GetExtendOtherInfo(const std::string& billId, std::string& curId, std::string& curName,
                        std::string& exRate);

// Replaces the bill's T_BillExtend row with the document (not null). Refused (msg says why,
// nothing written) when the document is not an object with at least one of the four
// arrays, a group is not an array, an element is not an object, a member is not text, or a
// FieldKey is not a value column of T_BillExtend or appears twice. Throws like ExecDML when
// a statement fails. The whole save, fee receipts included, is SaveBillExtend
// (ledger/bill_fees.h).
bool SaveBillExtendRow(const std::string& billId, const Json::Value& doc, std::string& msg);

// Appends the fields of one group (elements with a FieldKey) to the column list and the
// value list of the T_BillExtend insert: "小数" values as numbers ("%.08lf"), others as
// text. False (msg says why, lists unchanged) for a malformed group or an unknown FieldKey.
bool DealJsonToSql(const Json::Value& group, std::vector<std::string>& columns, DbParams& values,
                   std::string& msg);

// Removes the bill's extension row and its lines' rows (fee receipts: DeleteBillExtend of
// ledger/bill_fees.h). Throws like ExecDML.
void DeleteBillExtendRows(const std::string& billId);
// Removes the extension rows of the bill's lines.
bool DeleteBillListEx(const std::string& billId);

// Writes the extension row of one bill line. line: an object whose members are named as the
// T_BillListExtend columns (texts or numbers), each optional: texts default to "", numbers
// to 0, StartDate/EndDate to now, BillListExID to a fresh key; SecUnitID is looked up from
// SecUnitName. False (logged) for a line that is not an object or a failed statement.
bool SaveBillListEx(const std::string& billId, int64_t billItemId, const Json::Value& line);

}  // namespace CVekDataCommon

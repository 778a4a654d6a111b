// The whole save and delete of a bill's extension document: the extension rows
// (data/bill_extend.h) together with the fee receipts its fee fields book. A fee field
// ("小数" with IsFee "1") with a value becomes a receipt of header and line type 6 whose
// BillCode is the bill code and whose income item is the field's caption, paid into the
// field's account (AccoutName, else the default account); fee receipts move no document and
// no customer amount.
//
// Both run inside the caller's transaction and never commit; on failure they log
// "CVekDataCommon::<name>:Error +<what>" and return false (with msg where one is taken), and
// the caller rolls back. User-interface thread only.
#pragma once

#include <json/json.h>

#include <string>

namespace CVekDataCommon {

// Replaces the bill's T_BillExtend row and its fee receipts with the document. counterpart:
// name of the bill's customer or supplier, named on the fee receipts. A null document saves
// nothing and succeeds. A malformed document is refused as SaveBillExtendRow says (msg why,
// nothing written); a failed statement gives "保存单据扩展字段失败！".
bool SaveBillExtend(const std::string& billId, const std::string& counterpart,
                    const Json::Value& doc, std::string& msg);
// The same for a document given as text; "" is the null document, other text that is not
// JSON is refused ("扩展字段数据不是有效的JSON！").
bool SaveBillExtend(const std::string& billId, const std::string& counterpart,
                    const std::string& docText, std::string& msg);

// Removes the bill's extension rows, its lines' rows and its fee receipts.
bool DeleteBillExtend(const std::string& billId);

}  // namespace CVekDataCommon

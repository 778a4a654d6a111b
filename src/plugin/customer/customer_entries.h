// The user actions of the customer editor's tabs and of the small dictionary windows: one
// business call per click, each owning its transaction (RunUserAction) around the operation
// of contacts.h, communication.h, base_data.h or member_points.h that does the work, with the
// change files that operation queues. False with the message to show on refusal or failure.
//
// User-interface thread only. Never throws.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace CCustomerBLL {

// ---- Contacts ----

// SaveContact (fields as contacts.h numbers them); its message on failure.
bool SaveContactEntry(const std::vector<std::string>& fields, std::string& msg);
// DeleteContact; "删除联系人失败！" on failure.
bool DeleteContactEntry(const std::string& custName, const std::string& contactName,
                        std::string& msg);

// ---- Communication log ----

// SaveCommunicate (fields as communication.h numbers them); fileKey receives the entry's key.
// "保存客户沟通记录失败！" on failure.
bool SaveCommEntry(const std::vector<std::string>& fields, std::string& msg,
                   std::string* fileKey = nullptr);
// SetCommunicateStatus; "保存客户沟通记录失败！" on failure.
bool SetCommEntryStatus(int status, const std::string& fileKey, std::string& msg);

// ---- Customer categories ----

// Saves the category (id "" for a new one) and passes its points status to the customers'
// own cards: status "0" collects points, "-1" does not. "保存失败！" on failure.
bool SaveCategoryEntry(const std::string& id, const std::string& name, const std::string& discount,
                       const std::string& status, std::string& msg);
// DeleteCustLevel; its refusal, or "删除失败！".
bool DeleteCategoryEntry(const std::string& id, std::string& msg);

// ---- Base data, sizes, communication types ----

// UpdateBase / DeleteBase; "保存失败！" / "删除失败！".
bool SaveBaseEntry(const Json::Value& item, std::string& msg);
bool DeleteBaseEntry(const std::string& id, std::string& msg);
// SaveSize (searchCode "" takes the name's first letters) / DeleteSize.
bool SaveSizeEntry(const std::string& id, const std::string& name, const std::string& searchCode,
                   std::string& msg);
bool DeleteSizeEntry(const std::string& name, std::string& msg);
// SaveCommType / DeleteCommType.
bool SaveCommTypeEntry(const std::string& id, const std::string& name, std::string& msg);
bool DeleteCommTypeEntry(const std::string& name, std::string& msg);

// ---- Points by hand ----

// Books points given (positive) or redeemed (negative) by hand to the customer's card as a
// movement of its own (AddBillScore under a fresh key, so no earlier one is replaced).
// "<type name>失败！" on failure.
bool BookScoreByHand(const std::string& custName, int scoreType, double points,
                     const std::string& cardNo, const std::string& remark, std::string& msg);

}  // namespace CCustomerBLL

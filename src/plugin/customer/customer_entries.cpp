/*
 * Wraps each customer-editor and dictionary operation in RunUserAction. Each call passes a log
 * name and the default failure text for msg, used when the lambda returns false or the action
 * fails. The lambdas capture by reference and run inside the call, so the arguments and msg they
 * pass on stay valid for the whole operation. Several operations also receive msg themselves
 * (SaveContact, SaveCommunicate, DeleteCustLevel, SaveSize, SaveCommType), so they can write their
 * own reason into it.
 */
#include "customer/customer_entries.h"

#include "customer/base_data.h"
#include "customer/communication.h"
#include "customer/contacts.h"
#include "data/user_action.h"
#include "member/member_points.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

// fields reach SaveContact unchanged, in the numbering contacts.h defines.
bool SaveContactEntry(const std::vector<std::string>& fields, std::string& msg) {
  return RunUserAction("CCustomerBLL::SaveContactEntry", "保存客户联系人失败！", msg,
                       [&] { return SaveContact(fields, msg); });
}

bool DeleteContactEntry(const std::string& custName, const std::string& contactName,
                        std::string& msg) {
  // DeleteContact is given no msg, so its failures can only show the default text.
  return RunUserAction("CCustomerBLL::DeleteContactEntry", "删除联系人失败！", msg,
                       [&] { return DeleteContact(custName, contactName); });
}

// fileKey may be null; it is handed on as it is, together with msg.
bool SaveCommEntry(const std::vector<std::string>& fields, std::string& msg, std::string* fileKey) {
  return RunUserAction("CCustomerBLL::SaveCommEntry", "保存客户沟通记录失败！", msg,
                       [&] { return SaveCommunicate(fields, msg, fileKey); });
}

bool SetCommEntryStatus(int status, const std::string& fileKey, std::string& msg) {
  return RunUserAction("CCustomerBLL::SetCommEntryStatus", "保存客户沟通记录失败！", msg,
                       [&] { return SetCommunicateStatus(status, fileKey); });
}

bool SaveCategoryEntry(const std::string& id, const std::string& name, const std::string& discount,
                       const std::string& status, std::string& msg) {
  return RunUserAction("CCustomerBLL::SaveCategoryEntry", "保存失败！", msg, [&] {
    // The category is saved before its points status goes to the cards. && skips the card update
    // when the save fails, and a failed card update also makes the whole action return false.
    return SaveCustLevel(id, name, discount, status, "1") && SetLevelCardStatus(status, name);
  });
}

// DeleteCustLevel gets msg so it can report its own refusal, for example a category still in use;
// DeleteBase, DeleteSize and DeleteCommType get none.
bool DeleteCategoryEntry(const std::string& id, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteCategoryEntry", "删除失败！", msg,
                       [&] { return DeleteCustLevel(id, msg); });
}

bool SaveBaseEntry(const Json::Value& item, std::string& msg) {
  return RunUserAction("CCustomerBLL::SaveBaseEntry", "保存失败！", msg,
                       [&] { return UpdateBase(item); });
}

bool DeleteBaseEntry(const std::string& id, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteBaseEntry", "删除失败！", msg,
                       [&] { return DeleteBase(id); });
}

bool SaveSizeEntry(const std::string& id, const std::string& name, const std::string& searchCode,
                   std::string& msg) {
  return RunUserAction("CCustomerBLL::SaveSizeEntry", "保存失败！", msg, [&] {
    // An empty search code is replaced by the name's first letters from CUtil::GetFirstLetter; a
    // given one is kept as typed.
    return SaveSize(id, name, searchCode.empty() ? CUtil::GetFirstLetter(name) : searchCode, msg);
  });
}

bool DeleteSizeEntry(const std::string& name, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteSizeEntry", "删除失败！", msg,
                       [&] { return DeleteSize(name); });
}

bool SaveCommTypeEntry(const std::string& id, const std::string& name, std::string& msg) {
  return RunUserAction("CCustomerBLL::SaveCommTypeEntry", "保存失败！", msg,
                       [&] { return SaveCommType(id, name, msg); });
}

bool DeleteCommTypeEntry(const std::string& name, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteCommTypeEntry", "删除失败！", msg,
                       [&] { return DeleteCommType(name); });
}

bool BookScoreByHand(const std::string& custName, int scoreType, double points,
                     const std::string& cardNo, const std::string& remark, std::string& msg) {
  // The failure text is built from the score type's name, so a failed give and a failed redemption
  // read differently.
  return RunUserAction("CCustomerBLL::BookScoreByHand", ScoreTypeName(scoreType) + "失败！", msg,
                       [&] {
                         // Each movement by hand is its own "bill", so an earlier one is
                         // never replaced.
                         return AddBillScore(custName, CUtil::GetMiliSecondTime(), scoreType,
                                             points, cardNo, remark);
                       });
}

}  // namespace CCustomerBLL

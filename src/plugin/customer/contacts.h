// Contact persons of customers (T_Contact), their groups (T_ContactGroup, read and
// emptied here, filled by the suite) and the ticks for mass text messages.
//
// A contact is identified for saving by its name and its customer. Every save rewrites the
// customer's ContactList (each contact's name immediately followed by its phone), which
// the customer-list search reads.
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

// Positions in the contact record a window passes to SaveContact.
enum ContactField {
  kContactID = 0,  // "0" or "" for a new contact
  kContactName,
  kContactCustName,  // the customer's name (CustType 1)
  kContactPhone,
  kContactBirth,  // date text, may be empty
  kContactQQ,
  kContactSendMsg,  // "1": send a birthday greeting by text message
  kContactFieldCount
};

// Adds or updates the contact (a new contact whose name the customer already has updates
// that one), renames it in the log entries that point to it, renews its yearly birthday
// reminder, rewrites the customer's ContactList, gives the customer a non-empty birthday
// and writes the contact's change files. On failure msg is
// "保存客户联系人失败！错误信息<error>". savedId, when given, receives the contact's ID.
bool SaveContact(const std::vector<std::string>& fields, std::string& msg,
                 int64_t* savedId = nullptr);
// Removes the contact with its group rows and its birthday reminder.
bool DeleteContact(const std::string& custName, const std::string& contactName);
// Contacts of the customer of that name.
std::optional<CDbQuery> GetContacts(const std::string& custName);
int ContactExists(const std::string& custName, const std::string& contactName);
// False when the customer has no contact of that name.
bool GetContactPhoneQQ(const std::string& custCode, const std::string& contactName,
                       std::string& phone, std::string& qq);
// Contacts in the group whose name, first letters, phone, customer code or customer name
// (and for the groups "客户" and "供应商" the customer's category, given as VipTypeName)
// contain the search text; ordered by customer and contact name.
std::optional<CDbQuery> SearchGroupContacts(const std::string& groupName,
                                            const std::string& searchText);

// ---- Ticks for mass messages ----

// An integer column of T_Contact by name; false for a name the table does not have.
bool SetContactField(const std::string& column, int value, int64_t contactId);
bool SetContactChecked(int value, int64_t contactId);
bool SetGroupChecked(int value, const std::string& groupName);
bool ClearContactChecks();
// Phones of the ticked contacts; empty on failure.
std::vector<std::string> GetCheckedPhones();

}  // namespace CCustomerBLL

namespace vek_cust_detail {
// SaveContact; with placeholderBirth the birthday is a stand-in (a contact created from a
// bill): it is stored on the contact only, neither copied to the customer nor reminded.
bool SaveContactImpl(const std::vector<std::string>& fields, std::string& msg, int64_t* savedId,
                     bool placeholderBirth);
}  // namespace vek_cust_detail

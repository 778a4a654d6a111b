/*
 * Keeps the customers' contacts in T_Contact. The shared save resolves a contact by ID or by name
 * under the customer's code, then updates or inserts it and carries the name and phone into the
 * entries linked to it. It then resets the yearly birthday reminder, rebuilds the customer's
 * searchable contact list, copies the birthday to the customer and queues the mobile and change
 * files. A placeholder flag lets the communication bill save create contacts without touching
 * birthdays. The rest deletes and looks up contacts, searches contact groups and keeps the
 * IsChecked ticks from which checked phones are read.
 */
#include "customer/contacts.h"

#include <exception>

#include "customer/base_data.h"
#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "sync/mob_files.h"
#include "vekcommon/util.h"

using namespace vek_cust_detail;

namespace {

// Warning type of a contact's yearly birthday reminder; its key is the contact's ID.
constexpr int kBirthdayWarning = 3;
// AddWarning mode: every year on the date's month and day.
constexpr int kYearly = 2;

// A record shorter than the position reads that field as empty.
std::string Field(const std::vector<std::string>& fields, int i) {
  return i < static_cast<int>(fields.size()) ? fields[i] : std::string();
}

// The customer-list search reads every contact's name and phone as one text.
void RewriteContactList(const std::string& custName) {
  // Joins each name and phone with no separator, e.g. 王经理 and 111 give "王经理111". An empty list
  // leaves the customer's ContactList as it was.
  std::string list;
  {
    CDbQuery q = Db().ExecQuery(
        "select ContactName,ContactPhone from T_Contact where CompanyName=?", {custName});
    for (; !q.eof(); q.nextRow()) list += q.getStringField(0) + q.getStringField(1);
  }
  if (!list.empty())
    Db().ExecDML("Update T_Customer set ContactList=? where CustName=?", {list, custName});
}

}  // namespace

namespace vek_cust_detail {

// placeholderBirth: the birthday is a stand-in the caller made up (a contact created from
// a bill), so it stays on the contact and neither replaces the customer's birthday nor
// raises a greeting reminder.
bool SaveContactImpl(const std::vector<std::string>& fields, std::string& msg, int64_t* savedId,
                     bool placeholderBirth) {
  try {
    // Each save uses the same field positions as CCustomerBLL's contact record.
    const std::string idText = CUtil::Trim(Field(fields, CCustomerBLL::kContactID));
    const std::string name = Field(fields, CCustomerBLL::kContactName);
    const std::string custName = Field(fields, CCustomerBLL::kContactCustName);
    const std::string phone = Field(fields, CCustomerBLL::kContactPhone);
    std::string birth = Field(fields, CCustomerBLL::kContactBirth);
    const std::string qq = Field(fields, CCustomerBLL::kContactQQ);
    const long long sendMsg = CUtil::ToInt(Field(fields, CCustomerBLL::kContactSendMsg));

    const std::string searchCode = CUtil::GetFirstLetter(name);
    // Only a customer row with CustType 1 gives a code; otherwise custCode is empty and the
    // contact is stored without one.
    const std::string custCode =
        ReadText("select CustCode from T_Customer where CustName=? And CustType=1 ", {custName});

    // A non-numeric ID text is treated like a missing one and gets the name lookup only when it is
    // empty or "0".
    int64_t id = CUtil::ToInt(idText);
    if (idText.empty() || idText == "0") {
      // A second contact of the same name for the same customer is the same person.
      id = ReadInt("select ID from T_Contact where ContactName=? and CompanyCode=? ",
                   {name, custCode});
    }

    // Updating rewrites the contact's company from the current customer name and code.
    if (id > 0) {
      // A stand-in never replaces a birthday the contact already has.
      if (placeholderBirth) birth = ReadText("select ContactBirth from T_Contact where ID=?", {id});
      Db().ExecDML(
          "Update T_Contact set ContactName=?,SearchCode=?,ContactPhone=?,ContactBirth=?,"
          "ContactQQ=?,CompanyCode=?,CompanyName=?,IsSendMsg=? where ID=?;",
          {name, searchCode, phone, birth, qq, custCode, custName, sendMsg, id});
      // Entries linked to this contact take its new name and phone, so the log follows the
      // contact.
      Db().ExecDML("Update T_Communicate set ContactName=?,ContactTel=? where ContactID=?",
                   {name, phone, id});
    } else {
      Db().ExecDML(
          "Insert into T_Contact(ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,"
          "ContactBirth,ContactQQ,IsSendMsg)values(?,?,?,?,?,?,?,?);",
          {name, searchCode, custCode, custName, phone, birth, qq, sendMsg});
      // The new row's ID becomes the key of the reminder and of the mobile file.
      id = Db().LastInsertRowId();
    }
    const std::string key = std::to_string(id);

    if (!placeholderBirth) {
      // The old reminder goes first, so a cleared or invalid birthday leaves none. A valid one
      // adds a reminder that repeats each year on its month and day.
      CVekDataCommon::DeleteWarning(Db(), kBirthdayWarning, key);
      if (!birth.empty() && CUtil::CString2COleDateTime(birth, 0))
        CVekDataCommon::AddWarning(Db(), kYearly, kBirthdayWarning, custCode, key,
                                   "客户生日，发短信问候", birth);
    }

    // Rebuilt after the write so the list includes this contact's new name and phone.
    RewriteContactList(custName);

    // The contact's real birthday also becomes the customer's birthday.
    if (!birth.empty() && !placeholderBirth)
      Db().ExecDML("Update T_Customer set BirthDay=? where CustCode=?;", {birth, custCode});

    // The automatic birthday greetings run again today with the new data.
    Db().AfterCommit([] { CUtil::SetVekClientINIVal("SYSCONFIG", "AUTOSENDSMSDATE", ""); });

    VekSync::Owe("MakeMobContact", {key});
    if (VekSync::WritesChangeFiles())
      VekSync::Owe("MakeCustContactFile", {custCode, name});
    if (savedId) *savedId = id;
    return true;
  } catch (const std::exception& e) {
    LogError("SaveContact", e);
    // Unlike the communication saves, this message includes the exception text.
    msg = std::string("保存客户联系人失败！错误信息") + e.what();
    return false;
  }
}

}  // namespace vek_cust_detail

namespace CCustomerBLL {

bool SaveContact(const std::vector<std::string>& fields, std::string& msg, int64_t* savedId) {
  return SaveContactImpl(fields, msg, savedId, false);
}

bool DeleteContact(const std::string& custName, const std::string& contactName) {
  try {
    // Only the first contact of that name is deleted. When none is found the ID is 0, and no
    // reminder is removed.
    const int64_t id = ReadInt("select ID from T_Contact where CompanyName=? And ContactName=?",
                               {custName, contactName});
    Db().ExecDML("delete from T_Contact where ID=?;", {id});
    // The contact's group memberships go with it.
    Db().ExecDML("delete from T_ContactGroup where ContactID=?;", {id});
    if (id > 0) CVekDataCommon::DeleteWarning(Db(), kBirthdayWarning, std::to_string(id));
    return true;
  } catch (const std::exception& e) {
    LogError("DeleteContact", e);
    return false;
  }
}

std::optional<CDbQuery> GetContacts(const std::string& custName) {
  return Query("GetContacts",
               "select a.* from t_Contact a left join  t_Customer b On a.CompanyCode=b.CustCode "
               "where b.CustType=1 and a.CompanyName=?",
               {custName});
}

// Counts by company name, so contacts stored under an older company name are not counted.
int ContactExists(const std::string& custName, const std::string& contactName) {
  return Db().ExecForScalarInt(
      "select count(1) from T_Contact where CompanyName=? and ContactName=? ",
      {custName, contactName});
}

bool GetContactPhoneQQ(const std::string& custCode, const std::string& contactName,
                       std::string& phone, std::string& qq) {
  // The outputs are cleared first, so a false result leaves them empty.
  phone.clear();
  qq.clear();
  try {
    CDbQuery q = Db().ExecQuery(
        "Select ContactPhone,ContactQQ from T_Contact where CompanyCode=? AND ContactName=? ",
        {custCode, contactName});
    if (q.eof()) return false;
    phone = q.getStringField(0);
    qq = q.getStringField(1);
    return true;
  } catch (const std::exception& e) {
    LogError("GetContactPhoneQQ", e);
    return false;
  }
}

std::optional<CDbQuery> SearchGroupContacts(const std::string& groupName,
                                            const std::string& searchText) {
  const std::string like = "%" + searchText + "%";
  // The customer and supplier groups hold the contacts of customer records, so their
  // list shows each customer's category.
  if (groupName == "客户" || groupName == "供应商") {
    // This branch joins T_Customer, so group contacts with no matching customer record are left
    // out, and the search also matches the category.
    return Query(
        "SearchGroupContacts",
        "select distinct c.* , cust.VipTypeName as VipTypeName from T_Contact c, "
        "T_ContactGroup g, T_Customer cust where g.ContactID = c.ID and c.CompanyCode = "
        "cust.CustCode and g.BaseTypeName = ? and (c.ContactName like ? or c.SearchCode like ? "
        "or c.ContactPhone like ? or c.CompanyCode like ? or c.CompanyName like ? or "
        "cust.VipTypeName like ?) order by c.CompanyName, c.ContactName",
        {groupName, like, like, like, like, like, like});
  }
  // Other groups have no category column, so an empty VipTypeName keeps the result shape the same.
  return Query(
      "SearchGroupContacts",
      "select distinct c.* , '' as VipTypeName from T_Contact c, T_ContactGroup g where "
      "g.ContactID = c.ID and g.BaseTypeName = ? and (c.ContactName like ? or c.SearchCode like "
      "? or c.ContactPhone like ? or c.CompanyCode like ? or c.CompanyName like ?) order by "
      "c.CompanyName, c.ContactName",
      {groupName, like, like, like, like, like});
}

// ---- Ticks ----

bool SetContactField(const std::string& column, int value, int64_t contactId) {
  // Logs and returns false for an unknown column as for a failed statement.
  try {
    // The name goes into the statement text, so it must be a column of the table.
    if (!Db().HasColumn("T_Contact", column))
      throw std::invalid_argument("T_Contact has no column " + column);
    Db().ExecDML("update T_Contact set " + column + "=? where ID=? ;", {value, contactId});
    return true;
  } catch (const std::exception& e) {
    LogError("SetContactField", e);
    return false;
  }
}

bool SetContactChecked(int value, int64_t contactId) {
  try {
    // Ticks one contact for the checked-phone list.
    Db().ExecDML("update T_Contact set IsChecked=? where ID=? ;", {value, contactId});
    return true;
  } catch (const std::exception& e) {
    LogError("SetContactChecked", e);
    return false;
  }
}

bool SetGroupChecked(int value, const std::string& groupName) {
  try {
    // Ticks or unticks every contact that belongs to the named group.
    Db().ExecDML(
        "update T_Contact set IsChecked=? where ID in (select ContactID from T_ContactGroup "
        "where BaseTypeName=?);",
        {value, groupName});
    return true;
  } catch (const std::exception& e) {
    LogError("SetGroupChecked", e);
    return false;
  }
}

bool ClearContactChecks() {
  try {
    Db().ExecDML("update T_Contact set IsChecked=0 ;");
    return true;
  } catch (const std::exception& e) {
    LogError("ClearContactChecks", e);
    return false;
  }
}

// On an error the list is emptied, so the caller never receives a partial list.
std::vector<std::string> GetCheckedPhones() {
  std::vector<std::string> phones;
  try {
    CDbQuery q = Db().ExecQuery("select ContactPhone from T_Contact where IsChecked = 1; ");
    for (; !q.eof(); q.nextRow()) phones.push_back(q.getStringField(0));
  } catch (const std::exception& e) {
    LogError("GetCheckedPhones", e);
    phones.clear();
  }
  return phones;
}

}  // namespace CCustomerBLL

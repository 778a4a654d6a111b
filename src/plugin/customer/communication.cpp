/*
 * Writes and reads the customer communication log in T_Communicate. Both saves read a positional
 * entry record, find the customer code by customer name and the contact by customer and contact
 * name, then update the row whose FileKey exists or insert a new row under a millisecond-time key.
 * Both then call AfterEntryWritten, which stamps the customer's dates, replaces the follow-up
 * reminder and queues the mobile and change files. Every write goes through the shared Db()
 * connection and turns any exception into a logged false, so the caller can roll back. The list
 * readers build parameterised SQL and pass it to Query.
 */
#include "customer/communication.h"

#include <exception>

#include "customer/base_data.h"
#include "customer/contacts.h"
#include "data/db_adapter.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "ledger/customer_amounts.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "sync/mob_files.h"
#include "vekcommon/util.h"

using namespace vek_cust_detail;

namespace {

// Warning type of an entry's follow-up reminder; its key is the entry's FileKey.
constexpr int kFollowUpWarning = 0;
// AddWarning mode: due on the date itself.
constexpr int kOnDate = 1;

// Either save sets msg to this text on any failure; the exception's own text goes only to the log.
const char kSaveFailed[] = "保存客户沟通记录失败！";

// A record shorter than the position reads as empty, so callers may leave trailing fields off,
// such as the QQ that only the bill save reads.
std::string Field(const std::vector<std::string>& fields, int i) {
  return i < static_cast<int>(fields.size()) ? fields[i] : std::string();
}

// The parts both saves share once the entry is written: the customer's dates, the
// follow-up reminder and the change files.
void AfterEntryWritten(bool isNew, const std::string& fileKey, const std::string& custCode,
                       const std::string& custName, const std::string& recordTime,
                       const std::string& nextDate) {
  // With no customer code, no customer row is touched. A new entry sets both LastCommDate and
  // NextCommDate; an update moves only NextCommDate, so LastCommDate keeps the time of the first
  // save.
  if (!custCode.empty()) {
    if (isNew) {
      Db().ExecDML("Update T_Customer set LastCommDate=?,NextCommDate=? where CustCode=?",
                   {recordTime, nextDate, custCode});
    } else {
      Db().ExecDML("Update T_Customer set NextCommDate=? where CustCode=?", {nextDate, custCode});
    }
  }

  // The first ten characters of recordTime are today's date, e.g. 2024-03-05 from 2024-03-05
  // 10:15:00. A next date of 2024-03-05 leaves the reminder as it is, while 2024-03-08, or a past
  // 2024-03-01, replaces it with one due on that day.
  if (nextDate != recordTime.substr(0, 10)) {
    CVekDataCommon::DeleteWarning(Db(), kFollowUpWarning, fileKey);
    // An empty or unparsable next date still removes the old reminder but adds none.
    if (CUtil::CString2COleDateTime(nextDate, 0)) {
      const std::string text = "客户[" + custName + "]已于[" + recordTime + "]进行沟通，请于[" +
                               nextDate + "]及时回访！";
      CVekDataCommon::AddWarning(Db(), kOnDate, kFollowUpWarning, custCode, fileKey, text,
                                 nextDate);
    }
  }

  // The mobile file is queued on every save, and the change file only when change files are
  // written.
  VekSync::Owe("MakeMobCustComm", {fileKey});
  if (VekSync::WritesChangeFiles())
    VekSync::Owe("MakeCustCommFile", {fileKey});
}

// An empty key is never looked up, so both an empty key and a key with no row lead to a new entry.
bool EntryExists(const std::string& fileKey) {
  return !fileKey.empty() && ReadInt("select ID from T_Communicate where FileKey=?", {fileKey}) > 0;
}

}  // namespace

namespace CCustomerBLL {

bool SaveCommunicate(const std::vector<std::string>& fields, std::string& msg,
                     std::string* fileKeyOut) {
  try {
    std::string fileKey = CUtil::Trim(Field(fields, kCommFileKey));
    const std::string content = Field(fields, kCommContent);
    const std::string custName = Field(fields, kCommCustName);
    const std::string contactName = Field(fields, kCommContactName);
    std::string contactTel = Field(fields, kCommContactTel);
    const std::string nextDate = Field(fields, kCommNextDate);
    const std::string after = Field(fields, kCommAfter);
    const std::string type = Field(fields, kCommType);
    // Status reaches the table only through the insert; the update statement leaves the stored
    // status as it was.
    const long long status = CUtil::ToInt(Field(fields, kCommStatus));
    const std::string billCode = Field(fields, kCommBillCode);

    // No contact is created here. An unknown contact name leaves contactId at 0 and keeps the
    // typed phone, which may be empty.
    const std::string custCode = CustCodeByName(custName);
    int64_t contactId = 0;
    {
      CDbQuery q = Db().ExecQuery(
          "select ID,ContactPhone from T_Contact where CompanyName=? And ContactName=?",
          {custName, contactName});
      // Only the first matching contact row is used.
      if (!q.eof()) {
        contactId = q.getInt64Field("ID");
        // The phone typed for this entry wins; the contact's own fills an empty one.
        if (contactTel.empty()) contactTel = q.getStringField(1);
      }
    }
    const std::string userName = CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", "");
    // EmployeeID in this save is the user's ID in T_User, found by the name of the last logged-in
    // user.
    const int64_t userId = ReadInt("select ID from T_User where UserName=?", {userName});
    const std::string recordTime = CUtil::GetCurDateTimeString(1);

    // A key with no row is not reused: the entry gets a fresh key, and fileKeyOut reports that
    // key.
    const bool isNew = !EntryExists(fileKey);
    if (!isNew) {
      // The type is bound to LastUpdateDate. CreateDate and BillCode are set only when the entry
      // is inserted.
      Db().ExecDML(
          "Update T_Communicate set ComContent=?,CompanyCode=?,CompanyName=?,ComDate=?, "
          "ContactID=?,ContactName=?,ContactTel=?,ComAfter=?,EmployeeID=?,EmployeeName=?,"
          "LastUpdateDate=? where FileKey=?;",
          {content, custCode, custName, nextDate, contactId, contactName, contactTel, after, userId,
           userName, type, fileKey});
    } else {
      // The key is the current time to the millisecond, e.g. 20240305101500000 for 2024-03-05
      // 10:15:00.000.
      fileKey = CUtil::GetMiliSecondTime();
      Db().ExecDML(
          "Insert into T_Communicate(FileKey,ComContent,CompanyCode,BillCode,CompanyName,"
          "ContactID,ContactName,ContactTel,ComDate,ComAfter,Status,EmployeeID,EmployeeName,"
          "CreateDate,LastUpdateDate)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {fileKey, content, custCode, billCode, custName, contactId, contactName, contactTel,
           nextDate, after, status, userId, userName, recordTime, type});
    }
    // Called only after the row is written and with the final key, so the reminder and the queued
    // files refer to the stored entry.
    AfterEntryWritten(isNew, fileKey, custCode, custName, recordTime, nextDate);
    if (fileKeyOut) *fileKeyOut = fileKey;
    return true;
  } catch (const std::exception& e) {
    LogError("SaveCommunicate", e);
    msg = kSaveFailed;
    return false;
  }
}

bool SaveCommunicateFromBill(const std::vector<std::string>& fields, std::string& msg,
                             std::string* fileKeyOut) {
  try {
    std::string fileKey = CUtil::Trim(Field(fields, kCommFileKey));
    const std::string content = Field(fields, kCommContent);
    const std::string custName = Field(fields, kCommCustName);
    const std::string contactName = Field(fields, kCommContactName);
    std::string contactTel = Field(fields, kCommContactTel);
    const std::string nextDate = Field(fields, kCommNextDate);
    const std::string after = Field(fields, kCommAfter);
    const std::string type = Field(fields, kCommType);
    const std::string billCode = Field(fields, kCommBillCode);
    std::string contactQQ = Field(fields, kCommContactQQ);

    const std::string custCode = CustCodeByName(custName);
    int64_t contactId = 0;
    std::string storedTel, storedQQ;
    {
      CDbQuery q = Db().ExecQuery(
          "select ID,ContactPhone,ContactQQ from T_Contact where CompanyName=? And "
          "ContactName=?",
          {custName, contactName});
      if (!q.eof()) {
        contactId = q.getInt64Field("ID");
        storedTel = q.getStringField(1);
        storedQQ = q.getStringField(2);
      }
    }
    // A found contact is updated in place with the entry's phone and QQ. Each falls back to the
    // stored value when the bill gave none, so an empty bill field never blanks the contact.
    if (contactId > 0) {
      // A bill that names no phone or QQ leaves the contact's own.
      if (contactTel.empty()) contactTel = storedTel;
      if (contactQQ.empty()) contactQQ = storedQQ;
      Db().ExecDML("Update T_Contact set ContactPhone=?,ContactQQ=? where ID=? ",
                   {contactTel, contactQQ, contactId});
    } else if (!contactName.empty()) {
      std::string contactMsg;
      // Builds a contact record with ID "0", send flag "0" and birthday 1980-01-01 marked as a
      // placeholder, so neither the customer's birthday nor a birthday reminder changes.
      // SaveContactImpl can still match an existing contact of that name under the customer's code
      // and keep its birthday.
      const std::vector<std::string> contact{"0",          contactName, custName, contactTel,
                                             "1980-01-01", contactQQ,   "0"};
      // A failed contact save aborts the whole entry save through the catch below, which replaces
      // the contact message with the generic one.
      if (!SaveContactImpl(contact, contactMsg, &contactId, true))
        throw std::runtime_error(contactMsg);
    }

    const std::string userName = CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", "");
    // EmployeeID in this save is the login number from the settings file, not the T_User ID that
    // SaveCommunicate uses.
    const long long employeeNo =
        CUtil::ToInt(CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERNO", "0"));
    const std::string recordTime = CUtil::GetCurDateTimeString(1);

    const bool isNew = !EntryExists(fileKey);
    if (!isNew) {
      // Unlike the insert, this update writes neither Status nor the employee, so a status set in
      // the meantime survives a second save.
      Db().ExecDML(
          "Update T_Communicate set CompanyCode=?,CompanyName=?,ComContent=?,ComDate=?,"
          "ComAfter=?,ContactID=?,ContactName=?,ContactTel=?,LastUpdateDate=? where FileKey=?;",
          {custCode, custName, content, nextDate, after, contactId, contactName, contactTel, type,
           fileKey});
    } else {
      fileKey = CUtil::GetMiliSecondTime();
      Db().ExecDML(
          "Insert into T_Communicate(FileKey,ComContent,CompanyCode,BillCode,CompanyName,"
          "ContactID,ContactName,ContactTel,ComDate,ComAfter,EmployeeID,EmployeeName,CreateDate,"
          "LastUpdateDate)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {fileKey, content, custCode, billCode, custName, contactId, contactName, contactTel,
           nextDate, after, employeeNo, userName, recordTime, type});
    }
    AfterEntryWritten(isNew, fileKey, custCode, custName, recordTime, nextDate);
    if (fileKeyOut) *fileKeyOut = fileKey;
    return true;
  } catch (const std::exception& e) {
    LogError("SaveCommunicateFromBill", e);
    msg = kSaveFailed;
    return false;
  }
}

bool SetCommunicateStatus(int status, const std::string& fileKey) {
  try {
    // Only a change file is queued here; no mobile file is made.
    Db().ExecDML("Update T_Communicate Set Status=? where FileKey=?", {status, fileKey});
    if (VekSync::WritesChangeFiles())
      VekSync::Owe("MakeCustCommFile", {fileKey});
    return true;
  } catch (const std::exception& e) {
    LogError("SetCommunicateStatus", e);
    return false;
  }
}

bool DeleteBillCommunicates(const std::string& billCode, const std::string& type) {
  try {
    // LastUpdateDate holds the entry type, so this removes only one bill's entries of one type.
    Db().ExecDML("Delete from T_Communicate where BillCode=? AND LastUpdateDate=? ",
                 {billCode, type});
    return true;
  } catch (const std::exception& e) {
    LogError("DeleteBillCommunicates", e);
    return false;
  }
}

std::optional<CDbQuery> GetCommunicateList(const CommListQuery& query) {
  std::string where;
  DbParams params;
  // The left join keeps entries whose customer has no category or has no customer row at all; only
  // a different category drops them.
  if (!query.category.empty() && query.category != "全部类别") {
    where += " AND (c.VipTypeName is null OR c.VipTypeName='' OR c.VipTypeName =?) ";
    params.emplace_back(query.category);
  }
  if (!query.custCode.empty()) {
    where += " AND CompanyCode =? ";
    params.emplace_back(query.custCode);
  }
  // Any other date kind, including an empty one, filters and sorts by the record date.
  const bool byNextDate = query.dateKind == "下次沟通日期";
  if (!query.fromDate.empty()) {
    where += byNextDate ? " AND ComDate >=? " : " AND t.CreateDate >=? ";
    params.emplace_back(query.fromDate);
  }
  if (!query.toDate.empty()) {
    where += byNextDate ? " AND ComDate <=? " : " AND t.CreateDate <=? ";
    // Adding 23:59:59 includes the whole last day: 2024-03-05 becomes "2024-03-05 23:59:59", which
    // covers a record made at 23:59:59 and a bare next date of 2024-03-05.
    params.emplace_back(query.toDate + " 23:59:59");
  }
  if (!query.searchText.empty()) {
    where +=
        " AND ( CompanyName LIKE ? OR ContactName LIKE ? OR ContactTel LIKE ? OR EmployeeName "
        "LIKE ? OR ComContent LIKE ? OR ComAfter LIKE ? OR Status LIKE ? ) ";
    const std::string like = "%" + query.searchText + "%";
    // One value for each of the seven LIKE placeholders above, in the same order.
    for (int i = 0; i < 7; ++i) params.emplace_back(like);
  }
  if (!query.type.empty()) {
    where += " AND LastUpdateDate = ? ";
    params.emplace_back(query.type);
  }
  if (query.status >= 0) {
    where += " AND Status = ? ";
    params.emplace_back(query.status);
  }
  // "where 1=1" lets every filter start with AND in any combination. Entries are sorted per
  // customer, with the newest chosen date first and ID breaking ties.
  const std::string sql =
      "select t.* from T_Communicate t left join T_Customer c on t.CompanyCode=c.CustCode "
      "where 1=1 " +
      where +
      (byNextDate ? " order by CompanyName,ComDate DESC,ID DESC"
                  : " order by CompanyName,t.CreateDate DESC,ID DESC");
  return Query("GetCommunicateList", sql, params);
}

std::optional<CDbQuery> GetCustCommunicates(const std::string& custName, const std::string& extra,
                                            const DbParams& extraParams) {
  // Parameters follow the placeholders: custName and the extra values for the first half, then the
  // same again for the second half.
  DbParams params{custName};
  params.insert(params.end(), extraParams.begin(), extraParams.end());
  params.emplace_back(custName);
  params.insert(params.end(), extraParams.begin(), extraParams.end());
  // The second half finds entries by contact even when they were stored under another company
  // name. UNION removes rows that both halves return, so each entry appears once.
  return Query("GetCustCommunicates",
               "select * from T_Communicate  where CompanyName=? " + extra +
                   " Union  select * from T_Communicate where ContactID in( select ID from "
                   "T_Contact where CompanyName=?) " +
                   extra + " order by ComDate DESC, ID DESC ",
               params);
}

std::optional<CDbQuery> GetCommunicate(int64_t id) {
  return Query("GetCommunicate",
               "select t.*,c.ContactQQ AS ContactQQ from T_Communicate t left join T_Contact c on "
               "t.ContactID=c.ID where t.ID=? order by t.CompanyName,t.ComDate DESC,t.ID DESC ",
               {id});
}

}  // namespace CCustomerBLL

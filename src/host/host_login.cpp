/*
 * Signs operators in against the T_User table and keeps their passwords only as hashes made by
 * CPasswordHash. CheckLogin looks up a live user by name, fills a HostUser and checks the typed
 * password against the stored hash. SetUserPassword writes a new hash. ChangeOwnPassword chains
 * the two, so the current password must pass CheckLogin before the new one is stored. PublishUser
 * then hands the signed-in user to the rest of the program through named memory values and the
 * client ini.
 */
#include "host/host_login.h"

#include <SQLiteCpp/Statement.h>

#include "vekcommon/password_hash.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

LoginResult CheckLogin(SQLite::Database& db, const std::string& name, const std::string& password,
                       HostUser& user) {
  try {
    SQLite::Statement q(db,
                        "select ID,UserName,EmployeeNo,IsAdmin,Password from T_User "
                        "where UserName=? and IsDelete=0 and IsDisable=0");
    q.bind(1, name);
    // No row comes back for an unknown, deleted or disabled name, and all three give kRefused, so
    // the caller cannot tell them apart.
    if (!q.executeStep()) return LoginResult::kRefused;
    user.id = q.getColumn(0).getInt();
    user.name = q.getColumn(1).getString();
    user.employeeNo = q.getColumn(2).getString();
    user.isAdmin = q.getColumn(3).getInt() == 1;
    const std::string stored = q.getColumn(4).getString();
    // The user fields are already filled here, even on a refusal. An empty stored password lets
    // only an administrator on, to choose a first one, and the typed password is not looked at
    // then. A non-administrator with an empty password is refused.
    if (stored.empty()) return user.isAdmin ? LoginResult::kNeedsNewPassword : LoginResult::kRefused;
    return CPasswordHash::Verify(password, stored) ? LoginResult::kOk : LoginResult::kRefused;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CheckLogin:Error +") + e.what(), 1, true);
    return LoginResult::kRefused;
  }
}

bool SetUserPassword(SQLite::Database& db, int userId, const std::string& password) {
  if (password.empty()) return false;
  std::string hash = CPasswordHash::Hash(password);
  if (hash.empty()) return false;
  try {
    SQLite::Statement u(db, "update T_User set Password=?,IsFirstUse=0 where ID=?");
    u.bind(1, hash);
    u.bind(2, userId);
    // exec returns the number of changed rows, so an ID that matches no row gives 0 and therefore
    // false.
    return u.exec() == 1;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("SetUserPassword:Error +") + e.what(), 1, true);
    return false;
  }
}

void PublishUser(const HostUser& user) {
  CUtil::CreateMemoryMapping("_CURUSERID", std::to_string(user.id));
  CUtil::CreateMemoryMapping("_CURUSERNAME", user.name);
  CUtil::CreateMemoryMapping("_ISADMIN", user.isAdmin ? "1" : "0");
  CUtil::CreateMemoryMapping("_CURLOGIN", "1");
  CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", user.name);
  CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERNO", user.employeeNo);
  CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERID", std::to_string(user.id));
}

bool ChangeOwnPassword(SQLite::Database& db, const std::string& userName, const std::string& current,
                       const std::string& next, const std::string& again, std::string& msg) {
  HostUser user;
  // Only kOk passes. An administrator who still has no password gets kNeedsNewPassword and is
  // refused here with the first message.
  if (CheckLogin(db, userName, current, user) != LoginResult::kOk) {
    msg = "原密码不正确！";
    return false;
  }
  if (next.empty() || next != again) {
    msg = "两次输入的新密码不一致或为空！";
    return false;
  }
  if (!SetUserPassword(db, user.id, next)) {
    msg = "密码保存失败！";
    return false;
  }
  return true;
}

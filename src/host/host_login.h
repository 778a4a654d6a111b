// Log-in of the host against T_User of the shop database. Passwords are stored only as
// salted hashes (CPasswordHash); an administrator whose stored password is empty (a new
// shop) sets one at the first log-in. No password is ever logged or shown.
#pragma once

#include <SQLiteCpp/Database.h>

#include <string>

struct HostUser {
  int id = 0;
  std::string name;
  std::string employeeNo;
  bool isAdmin = false;
};

enum class LoginResult {
  kOk,
  kNeedsNewPassword,  // administrator without a password yet: ask for one, then SetPassword
  kRefused,           // unknown, deleted or disabled user, wrong password
};

// Checks a user's password. On kOk and kNeedsNewPassword, user is filled.
LoginResult CheckLogin(SQLite::Database& db, const std::string& name, const std::string& password,
                       HostUser& user);
// Stores the hash of a new password. False for an empty password or a failed write.
bool SetUserPassword(SQLite::Database& db, int userId, const std::string& password);
// The operator changes their own password: the current one must open the account, the new one
// must be typed the same twice and not be empty. False with msg ("原密码不正确！",
// "两次输入的新密码不一致或为空！", "密码保存失败！"); nothing is logged of the passwords.
bool ChangeOwnPassword(SQLite::Database& db, const std::string& userName, const std::string& current,
                       const std::string& next, const std::string& again, std::string& msg);
// Publishes the operator's run-time values (_CURUSERID, _CURUSERNAME, _ISADMIN, _CURLOGIN)
// and remembers it in SYSCONFIG (LASTLOGINUSER, LASTLOGINUSERNO, LASTLOGINUSERID).
void PublishUser(const HostUser& user);

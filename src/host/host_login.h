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
// Publishes the operator's run-time values (_CURUSERID, _CURUSERNAME, _ISADMIN, _CURLOGIN)
// and remembers it in SYSCONFIG (LASTLOGINUSER, LASTLOGINUSERNO, LASTLOGINUSERID).
void PublishUser(const HostUser& user);

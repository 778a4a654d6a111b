// The shop's users, kept by an administrator from the host's 系统 menu: the list, a new user
// (name, employee number, position, first password), stopping and starting a user, a new
// password for a user, and a user's rights taken over from another user of the same role.
// Passwords are stored as salted hashes only and never shown or logged. Every change refuses
// what would leave the shop without an active administrator.
#pragma once

#include <SQLiteCpp/Database.h>

#include <string>
#include <vector>

struct ShopUser {
  int id = 0;
  std::string name, employeeNo, position;
  bool isAdmin = false, disabled = false;
  int rights = 0;  // rows in T_User_Privilege
};

// Users not deleted, by ID.
std::vector<ShopUser> ListShopUsers(SQLite::Database& db);

struct NewShopUser {
  std::string name, employeeNo, position, password;
};
// False with msg: "用户名不能为空！", "用户[x]已存在！", "密码不能为空！".
bool AddShopUser(SQLite::Database& db, const NewShopUser& u, std::string& msg);
// Stops (disabled true) or starts a user. False with msg: "不能停用自己！",
// "不能停用最后一个管理员！", "用户不存在！".
bool SetShopUserDisabled(SQLite::Database& db, int userId, bool disabled, int actingUserId,
                         std::string& msg);
// A new password for a user (typed twice by the administrator). False with msg.
bool ResetShopUserPassword(SQLite::Database& db, int userId, const std::string& password,
                           const std::string& again, std::string& msg);
// The user's rights become exactly those of the model user (its role). False with msg.
bool CopyShopUserRights(SQLite::Database& db, int fromUserId, int toUserId, std::string& msg);

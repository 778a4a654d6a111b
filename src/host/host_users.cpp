/*
 * Reads and changes the shop's users in T_User and their rights in T_User_Privilege through
 * SQLiteCpp statements on the caller's database. User lookups here only see rows with IsDelete=0.
 * Each change checks its input first and reports a refusal as false with a user-facing text in
 * msg. Adding, stopping or starting, and copying rights write inside a SQLite::Transaction, which
 * rolls back on every return that skips commit. Passwords are written through SetUserPassword.
 */
#include "host/host_users.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "host/host_login.h"
#include "vekcommon/util.h"

namespace {

bool UserExists(SQLite::Database& db, int id) {
  SQLite::Statement q(db, "select count(1) from T_User where ID=? and IsDelete=0");
  q.bind(1, id);
  return q.executeStep() && q.getColumn(0).getInt() > 0;
}

int ActiveAdmins(SQLite::Database& db) {
  SQLite::Statement q(db,
                      "select count(1) from T_User where IsAdmin=1 and IsDelete=0 and IsDisable=0");
  return q.executeStep() ? q.getColumn(0).getInt() : 0;
}

}  // namespace

std::vector<ShopUser> ListShopUsers(SQLite::Database& db) {
  std::vector<ShopUser> out;
  // The subquery gives ShopUser::rights as each user's row count in T_User_Privilege; IsAdmin and
  // IsDisable read true only when exactly 1.
  SQLite::Statement q(db,
                      "select u.ID,u.UserName,u.EmployeeNo,u.Position,u.IsAdmin,u.IsDisable,"
                      "(select count(1) from T_User_Privilege p where p.UserID=u.ID) from T_User u "
                      "where u.IsDelete=0 order by u.ID");
  while (q.executeStep())
    out.push_back({q.getColumn(0).getInt(), q.getColumn(1).getString(),
                   q.getColumn(2).getString(), q.getColumn(3).getString(),
                   q.getColumn(4).getInt() == 1, q.getColumn(5).getInt() == 1,
                   q.getColumn(6).getInt()});
  return out;
}

bool AddShopUser(SQLite::Database& db, const NewShopUser& u, std::string& msg) {
  // The name is trimmed before the empty check and stored trimmed; the password is kept as typed.
  const std::string name = CUtil::Trim(u.name);
  if (name.empty()) {
    msg = "用户名不能为空！";
    return false;
  }
  if (u.password.empty()) {
    msg = "密码不能为空！";
    return false;
  }
  SQLite::Transaction tx(db);
  SQLite::Statement taken(db, "select count(1) from T_User where UserName=? and IsDelete=0");
  taken.bind(1, name);
  if (taken.executeStep() && taken.getColumn(0).getInt() > 0) {
    msg = "用户[" + name + "]已存在！";
    return false;
  }
  const std::string now = CUtil::GetCurDateTimeString(1);
  SQLite::Statement add(db,
                        "insert into T_User(UserName,EmployeeNo,Position,IsAdmin,IsUser,IsFirstUse,"
                        "IsDelete,IsDisable,CreateDate,UpdateDate) values(?,?,?,0,1,1,0,0,?,?)");
  add.bind(1, name);
  add.bind(2, CUtil::Trim(u.employeeNo));
  add.bind(3, CUtil::Trim(u.position));
  add.bind(4, now);
  add.bind(5, now);
  add.exec();
  // getLastInsertRowid is the new user's ID; if the password cannot be stored, the uncommitted
  // transaction drops the user row too.
  if (!SetUserPassword(db, static_cast<int>(db.getLastInsertRowid()), u.password)) {
    msg = "密码保存失败！";
    return false;
  }
  tx.commit();
  return true;
}

bool SetShopUserDisabled(SQLite::Database& db, int userId, bool disabled, int actingUserId,
                         std::string& msg) {
  if (!UserExists(db, userId)) {
    msg = "用户不存在！";
    return false;
  }
  // Only stopping oneself is refused; starting oneself passes.
  if (disabled && userId == actingUserId) {
    msg = "不能停用自己！";
    return false;
  }
  SQLite::Transaction tx(db);
  SQLite::Statement set(db, "update T_User set IsDisable=?,UpdateDate=? where ID=?");
  set.bind(1, disabled ? 1 : 0);
  set.bind(2, CUtil::GetCurDateTimeString(1));
  set.bind(3, userId);
  set.exec();
  // Counted inside the transaction after the update. With two active administrators, stopping one
  // leaves 1 and commits; stopping the last leaves 0 and rolls back. Starting a user also runs
  // this check.
  if (ActiveAdmins(db) == 0) {
    msg = "不能停用最后一个管理员！";
    return false;  // rolled back
  }
  tx.commit();
  return true;
}

bool ResetShopUserPassword(SQLite::Database& db, int userId, const std::string& password,
                           const std::string& again, std::string& msg) {
  if (!UserExists(db, userId)) {
    msg = "用户不存在！";
    return false;
  }
  if (password.empty() || password != again) {
    msg = "两次输入的新密码不一致或为空！";
    return false;
  }
  if (!SetUserPassword(db, userId, password)) {
    msg = "密码保存失败！";
    return false;
  }
  return true;
}

bool CopyShopUserRights(SQLite::Database& db, int fromUserId, int toUserId, std::string& msg) {
  if (!UserExists(db, fromUserId) || !UserExists(db, toUserId)) {
    msg = "用户不存在！";
    return false;
  }
  // No-op for the same user: the delete would otherwise erase the rights about to be copied.
  if (fromUserId == toUserId) return true;
  SQLite::Transaction tx(db);
  // Delete and insert-select share one transaction, so the target ends with exactly the source's
  // rows or, if a statement throws, keeps its old ones.
  SQLite::Statement drop(db, "delete from T_User_Privilege where UserID=?");
  drop.bind(1, toUserId);
  drop.exec();
  SQLite::Statement copy(db,
                         "insert into T_User_Privilege(UserID,PrivCode) select ?,PrivCode from "
                         "T_User_Privilege where UserID=?");
  copy.bind(1, toUserId);
  copy.bind(2, fromUserId);
  copy.exec();
  tx.commit();
  return true;
}

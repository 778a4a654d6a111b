/*
 * Runs a caller's work in a database transaction and commits only on success. Every way of failing
 * becomes false with a user text in msg.
 */
#include "data/user_action.h"

#include <exception>

#include "data/db_read.h"
#include "vekcommon/super_log.h"

bool RunUserAction(const char* op, const std::string& failText, std::string& msg,
                   const std::function<bool()>& work) {
  msg.clear();
  try {
    DbTransaction tx(Db());
    if (!work()) {
      if (msg.empty()) msg = failText;
      return false;
    }
    tx.Commit();
    return true;
  } catch (const UserRefusal& e) {
    CSuperLog::WriteLog(std::string(op) + ": " + e.what(), 1, true);
    msg = e.what();
  } catch (const UserFailure& e) {
    LogOpError(op, e);
    msg = e.msg;
  } catch (const std::exception& e) {
    LogOpError(op, e);
    msg = failText;
  } catch (...) {
    LogOpError(op, std::string("unknown failure"));
    msg = failText;
  }
  return false;
}

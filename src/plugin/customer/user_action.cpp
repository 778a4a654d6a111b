/*
 * Runs one action's work in its own DbTransaction, committing only on success; refusals and
 * exceptions become failText unless work set a message.
 */
#include "customer/user_action.h"

#include <exception>

#include "data/db_read.h"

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
  } catch (const std::exception& e) {
    LogOpError(op, e);
    msg = failText;
    return false;
  }
}

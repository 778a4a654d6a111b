// One user action in a transaction of its own. The business call a window makes for one
// click begins here, runs the building blocks (which work inside the caller's transaction),
// and commits only when all of them succeeded; the change files the blocks owe are written
// right after that commit.
//
// User-interface thread only. Never throws.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// Thrown by the work to end the action with a text the user reads (a refusal, not a fault):
// logged as "<op>: <text>".
class UserRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by the work for a failure with a text of its own for the user (msg) and the reason
// for the log (what()).
class UserFailure : public std::runtime_error {
 public:
  UserFailure(std::string userText, const std::string& reason)
      : std::runtime_error(reason), msg(std::move(userText)) {}
  std::string msg;
};

// Begins a transaction, runs work and commits when work returns true. False when work
// refused (msg as work left it, or failText when it left none; or the text of a
// UserRefusal / UserFailure), threw anything else (logged as "<op>:Error +<what>",
// msg = failText) or the commit failed; the transaction is rolled back then, so nothing of
// the action remains and none of its files is written.
bool RunUserAction(const char* op, const std::string& failText, std::string& msg,
                   const std::function<bool()>& work);

// One user action in a transaction of its own. The business call a window makes for one
// click begins here, runs the building blocks (which work inside the caller's transaction),
// and commits only when all of them succeeded; the change files the blocks queued with
// CDBAdapter::AfterCommit are written right after that commit.
//
// User-interface thread only. Never throws.
#pragma once

#include <functional>
#include <string>

// Begins a transaction, runs work and commits when work returns true. False when work
// refused (msg as work left it, or failText when it left none), threw (logged as
// "<op>:Error +<what>", msg = failText) or the commit failed; the transaction is rolled
// back then, so nothing of the action remains and none of its change files is written.
bool RunUserAction(const char* op, const std::string& failText, std::string& msg,
                   const std::function<bool()>& work);

// The demo shop: a few customers, products with stock, a member card and sale bills, so
// that a new user sees every window with data. Added once, to a freshly created shop.
#pragma once

#include <SQLiteCpp/Database.h>

#include <string>

// One transaction; false with msg when any row could not be written (nothing is kept).
bool AddDemoShop(SQLite::Database& db, std::string& msg);

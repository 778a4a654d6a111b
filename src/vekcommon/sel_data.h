// CVekGetSelData: rows for the drop-down pick lists of the windows, read over the
// connection the caller gives (the suite library knows no table beyond these lists).
// Each row is "code|name[|extra]" text. The customer list is cached per filter until
// ClearCustList, because many windows ask for it on opening.
// A filter is a condition fragment with "?" placeholders and its values, so nothing typed
// by a user is ever formatted into the statement. A failing query (or a filter whose
// placeholders and values do not match) is logged and gives false with rows empty.
#pragma once

#include <string>
#include <vector>

namespace SQLite {
class Database;
}

struct SelFilter {
  std::string where;                 // e.g. " And CustType=?", may be empty
  std::vector<std::string> values;   // bound in order
};

class CVekGetSelData {
 public:
  // Customers (T_Customer, not deleted): "CustCode|CustName|Tel".
  static bool GetCustList(SQLite::Database& db, std::vector<std::string>& rows,
                          const SelFilter& filter = {});
  static void ClearCustList();
  // Users (T_User): "ID|UserName".
  static bool GetUser(SQLite::Database& db, std::vector<std::string>& rows,
                      const SelFilter& filter = {});
  // Sellable product items (V_PRODLISTEX, Status '1'): "ProdItemID|ProdCode|ProdName".
  static bool GetProdList(SQLite::Database& db, std::vector<std::string>& rows,
                          const SelFilter& filter = {});
  // Accounts (T_Account): "AccID|AccName".
  static bool GetAccountList(SQLite::Database& db, std::vector<std::string>& rows,
                             const SelFilter& filter = {});
  // Member cards (T_VipCard): "CardNo|CustName|CardName".
  static bool GetVipCardList(SQLite::Database& db, std::vector<std::string>& rows,
                             const SelFilter& filter = {});
};

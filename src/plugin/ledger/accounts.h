// Money accounts (T_Account) for receipts: the default account, the account of a
// customer's currency, the lists the receipt windows offer, and the accounts a sale bill
// was paid into.
//
// Lists come back as a JSON array of objects, one per row, keyed by column name with every
// value as text. Reads log "<qualified name>:Error +<what>" and return false (or 0 / "")
// when a statement fails. User-interface thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

#include "data/db_adapter.h"

namespace CCustomerBLL {

// The account marked default (IsDefault=1; the lowest AccID among several), else the account
// with the lowest AccID (the cash account of a new shop). False when the shop has no
// account at all.
bool GetDefaultAccount(int64_t& accId, std::string& accName);
// The account a receipt books into: the account of that name when one is given, else the
// default. False (logged) when the named account does not exist or there is none.
bool GetReceiptAccount(const std::string& wantedName, int64_t& accId, std::string& accName);
// Name of an account in the customer's currency (default accounts first, then by AccID),
// else of the default account as GetDefaultAccount finds it; "" when there is neither.
std::string GetCustAccount(const std::string& custName);
// Active accounts a receipt may choose: neither the cash account (AccID 1) nor a
// point-of-sale account.
bool GetSelectableAccounts(Json::Value& rows);
// Active accounts with the number of receipt lines using each (column GroupID), by AccID.
// filter: a fragment of this code's own making that follows "WHERE Status=0", such as
// " and AccName like ?", with "?" for its values; it is used twice, so its values are
// bound twice. Its columns must be unambiguous between T_Account and T_Receipts.
bool GetAccounts(const std::string& filter, const DbParams& filterValues, Json::Value& rows);
// AccID of the account of that name; 0 when there is none.
int64_t GetAccountID(const std::string& accName);
// The accounts that took money with the sale bill (line type 1, AmountType 1), each row an
// account with the RecAmount it took, latest first.
bool GetSaleBillAccounts(int64_t saleId, Json::Value& rows);

}  // namespace CCustomerBLL

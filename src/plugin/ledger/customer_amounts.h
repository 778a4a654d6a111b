// A customer's running amounts: what it owes (CurAmount, with the opening part InitAmount)
// and what it has prepaid (BalanceAmount, with the opening part InitBalAmount). Owed =
// CurAmount + InitAmount; prepaid = BalanceAmount + InitBalAmount. Every change of these four
// figures goes through this file, with one rule: the stored figure is rounded to the cent.
//
// Run inside the caller's transaction and never commit. User-interface thread only.
#pragma once

#include <string>

namespace CCustomerBLL {

// What a document moves on a customer's figures; each field is added to its column.
struct CustAmountChange {
  double owed = 0;            // CurAmount
  double prepaid = 0;         // BalanceAmount
  double openingOwed = 0;     // InitAmount
  double openingPrepaid = 0;  // InitBalAmount
};

// Moves the customer's figures by the change; a lastSaleDate, when given, becomes the
// customer's LastSaleDate. An empty custCode moves nothing. Throws SQLite::Exception (already
// logged) when the statement fails.
void MoveCustomerAmounts(const std::string& custCode, const CustAmountChange& change,
                         const std::string& lastSaleDate = "");

// Writes an opening amount of the customer outright: column is "InitAmount" or
// "InitBalAmount" (anything else is refused). False (logged) when refused or the statement
// failed.
bool SetCustAmountField(const std::string& column, double value, const std::string& custName);

// CustCode of the customer (CustType 1) of that name; "" when there is none. Throws like
// ExecQuery.
std::string CustCodeByName(const std::string& custName);

}  // namespace CCustomerBLL

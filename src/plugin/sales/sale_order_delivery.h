// Delivery recomputation of sale orders: how much of each order line the sale bills have
// delivered (T_SaleList.RowID names the T_SaleOrderItem.RowID a sale line fulfils), and the
// order and line states that follow from it. The sale bill save and delete call it for the
// orders their lines came from.
//
// Runs inside the caller's transaction and never commits. Throws SQLite::Exception (already
// logged by the adapter) when a statement fails; the calling operation fails and rolls back.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace CCustomerBLL {

// Recomputes the order orderId (identifiers below 1 are ignored):
//  - each line's RecCount = sum of SaleCount / the line's Coefficient over the sale lines
//    with its RowID (0 when none), the header's RecCount the sum of its lines';
//  - the header goes to status 5 when no line has RecCount < OrderCount, else from 0 to 1;
//  - lines with RecCount >= OrderCount go to 5, lines in 0 with RecCount < OrderCount to 1.
void RecomputeSaleOrderDelivery(int64_t orderId);

// The orders (OrderID) whose lines carry one of these RowIDs; empty RowIDs are skipped.
std::set<int64_t> SaleOrdersOfRows(const std::vector<std::string>& rowIds);

}  // namespace CCustomerBLL

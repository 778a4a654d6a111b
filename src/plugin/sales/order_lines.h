// Lines of sale orders and offer bills as the sale editor's line panel and grid hold them.
// An order line (T_SaleOrderItem) and an offer line (T_SaleOfferItem) store a product in a
// unit shown to the customer, a shown quantity and price and the base-unit figures; the
// editors work on SaleDraftLine (sales/sale_draft.h) so that the line panel, the grid and the
// price rule of the sale bill serve them unchanged.
//
// Reads throw SQLite::Exception like db_read.h; callers catch at their edge. Pure otherwise.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "sales/sale_draft.h"

namespace CCustomerBLL {

// A stored line: what both tables keep of a line.
struct StoredLine {
  std::string prodId, prodItemId, searchCode, prodName, property;
  std::string unitCode, showUnitCode;  // T_Unit ids (a unit name is tolerated)
  double coefficient = 1;
  double showCount = 0, showPrice = 0;
  double discountRate = 1;  // fraction; offers have none (1)
  std::string remark, rowId, picture;
};

// The editor's line of a stored one: the product's code, units and kind are read from the
// product (a product since removed keeps the stored texts), the figures recomputed from the
// shown count, price and rate.
SaleDraftLine DraftLineOf(const StoredLine& s);

// The unit id of a unit code that may be a unit name ("Select UnitID from T_Unit where
// UnitName=?"); the text itself when it names no unit.
std::string UnitIdOf(const std::string& unitCode);
// The unit's name; the code itself when the shop has no such unit.
std::string UnitNameOf(const std::string& unitId);

// The code of the customer (custType 1) or supplier (2) of that name, created when the shop
// does not know it (created tells). Inside the caller's transaction; throws
// std::runtime_error (or SQLite::Exception) when it cannot be read or created.
std::string FindOrAddCounterpart(const std::string& name, int custType, bool& created);

// The extension document as the bill's save takes it: an object whose four groups ("Text",
// "Date", "Fee", "User") are arrays (a group the window left empty or null becomes []).
Json::Value ExtendDocOf(const Json::Value& doc);

// The line amounts of a bill summed to the cent.
double LinesAmount(const std::vector<SaleDraftLine>& lines);

}  // namespace CCustomerBLL

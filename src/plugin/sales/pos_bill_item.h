// The lines of a suspended ticket as T_TempPosBill.BillItem keeps them (the layout is
// described at PosLinesToBillItem in sales/pos_ticket.h), read without the database: what
// the text itself says of each line. PosLinesFromBillItem adds the product's facts.
// Any thread. Never throws.
#pragma once

#include <string>
#include <vector>

#include "sales/sale_draft.h"

namespace CCustomerBLL {

// The lines of the text: product, item, units, coefficient (1 when not above 0), shown
// count and price, discount rate (the text holds percent), remark, serial numbers. False
// (lines unchanged) for text that is not such an array, an element that is not an object,
// a line without a product, or a figure that is no finite number (as text: none within
// +-1e9).
bool ReadPosBillItems(const std::string& text, std::vector<SaleDraftLine>& lines);

}  // namespace CCustomerBLL

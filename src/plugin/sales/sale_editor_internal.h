// Helpers the sale editor's business calls share (not for windows). Reads throw
// SQLite::Exception like db_read.h; the calls catch at their edge.
#pragma once

#include <string>
#include <vector>

#include "sales/sale_bill.h"
#include "sales/sale_draft.h"

namespace CCustomerBLL {

// The code of the customer of that name ("" when none).
std::string CustCodeOf(const std::string& custName);
// The customer's prepaid balance (BalanceAmount + InitBalAmount), owed amount (CurAmount +
// InitAmount) and debt limit (the memo field "欠款额度" of T_CustData; 0: none).
double CustomerPrepaid(const std::string& custName);
double CustomerOwed(const std::string& custName);
double CustomerDebtLimit(const std::string& custName);

// Completes the extension document from the header: the warehouse (Text5) and the figures
// Num8..Num16 (quantity, bill amount, discounted amount, received, balance deduction, owed,
// copies, pieces, discount rate), and makes sure the four groups exist.
void CompleteExtendDoc(SaleDraft& p);

// The pipeline's input of a prepared draft.
SaleBillSaveInput BuildSaveInput(const SaleDraft& p);

// Undoes the consignment settlement the bill made (its consigned lines become open again)
// and removes the bill's serial-number rows. Inside the caller's transaction.
void UndoBillSideRows(const std::string& billCode);

}  // namespace CCustomerBLL

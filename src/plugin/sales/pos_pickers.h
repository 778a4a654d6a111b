// The till's pickers, each a modal dialog run through the interaction object under its name:
// the product when a code or name finds several ("CSalePosProdPickDlg"), the serial numbers of
// a product sold by serial number ("CSalePosSerialDlg": scan or type them, or tick them in the
// list of those in stock), and the suspended tickets ("CSalePosTempBillDlg": Enter recalls the
// chosen one, Delete deletes it, "清空" deletes them all after a question whose default is
// "否"). Arrow keys move in the lists, Enter confirms, Esc cancels.
#pragma once

#include <string>
#include <vector>

#include "sales/pos_suspend.h"
#include "sales/product_lookup.h"

class QWidget;

namespace PosPick {

// False when cancelled.
bool Product(QWidget* owner, const std::vector<CCustomerBLL::ProdFacts>& hits,
             CCustomerBLL::ProdFacts& out);
// serials: "," separated; false when cancelled (an empty choice is the caller's refusal).
bool Serials(QWidget* owner, const CCustomerBLL::ProdFacts& prod, std::string& serials);
// The code of the suspended ticket to recall; false when cancelled or none is left.
bool SuspendedTicket(QWidget* owner, std::string& code);

}  // namespace PosPick

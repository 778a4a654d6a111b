// The lines of a suspended ticket (T_TempPosBill.BillItem) as the till and the table plan
// read them back, each line then worked out as the ticket shows it.
#include <string>
#include <vector>

#include "fuzz_home.h"
#include "sales/pos_bill_item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<CCustomerBLL::SaleDraftLine> lines;
  if (!CCustomerBLL::ReadPosBillItems(fuzz::Text(data, size), lines)) {
    fuzz::Check(lines.empty(), "a refused ticket gives no lines");
    return 0;
  }
  for (CCustomerBLL::SaleDraftLine& l : lines) {
    fuzz::Check(!l.line.saleCode.empty(), "a line names its product");
    fuzz::Check(l.line.coefficient > 0, "a unit coefficient is above 0");
    CCustomerBLL::RecalcLine(l);
  }
  return 0;
}

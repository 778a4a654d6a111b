// Kitchen tickets of one round of orders on a dining table: each kitchen (a template of
// T_ProdTypeRemotePrintSet) gets the round's lines of its product types, headed by the
// table and the round ("A1-2", "桌号：A1 第2次下单").
//
// The print engine prints saved sale bills only, and a table's lines are not a sale bill
// until the table is settled; so the round is written as a bill inside a transaction that
// is always rolled back once the tickets are printed. Nothing of it remains in the shop's
// data, whatever the printer does.
//
// Where the tickets go: SYSCONFIG KITCHENPDFDIR, when set, makes each round a PDF file in
// that folder ("<table>-<round>-<time>.pdf", reduced to safe characters); otherwise the
// kitchens' printers. User-interface thread only. Never throws.
#pragma once

#include <string>
#include <vector>

#include "docs/vek_print.h"
#include "sales/sale_draft.h"

namespace CCustomerBLL {

struct KitchenRound {
  std::string tableNo;
  int round = 1;
  std::vector<SaleDraftLine> lines;
};

// SYSCONFIG USEKITCHENPRINTER "1".
bool KitchenPrintingOn();
// The target of a round's tickets as configured (see above); pdfFile receives the file
// when it is a PDF.
CVekPrint::PrintTarget KitchenTarget(const KitchenRound& r, std::string& pdfFile);

// Prints the round's kitchen tickets to target. False with msg when a ticket could not be
// printed (the lines stay ordered on the table).
bool PrintKitchenRound(const KitchenRound& r, const CVekPrint::PrintTarget& target,
                       std::string& msg);

}  // namespace CCustomerBLL

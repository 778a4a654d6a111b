// Bill numbering: one counter row of T_BillCode per prefix and period. The kinds of codes
// are the BillCodeKind constants of data/vocabulary.h.
//
// Calling order of every saving operation: GetNewBillCode when the document is opened or
// saved, store the document with that code in the same transaction as its lines, then
// IncreaseBillCode with the same kind and date. A proposal reserves nothing.
#pragma once

#include <string>

#include "data/db_adapter.h"

namespace CVekDataCommon {

// The next free code for the bill type and date ("yyyy-MM-dd" or "yyyyMMdd"); forceBranch
// builds the branch form ("L" prefix, machine suffix) on any machine. "" on failure.
// Creates the counter row of a new period; reserves nothing.
std::string GetNewBillCode(CDBAdapter& db, int billType, const std::string& billDate,
                           int forceBranch = 0);
// Advances the counter GetNewBillCode read with the same arguments. Throws like ExecDML.
void IncreaseBillCode(CDBAdapter& db, int billType, const std::string& billDate,
                      int forceBranch = 0);
// code when no saved document of the type's table uses it, else a fresh free code;
// "" for "" or when no code could be drawn.
std::string GetUniqueBillCode(CDBAdapter& db, const std::string& code, int billType,
                              const std::string& billDate);

}  // namespace CVekDataCommon

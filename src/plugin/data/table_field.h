// Single-column updates of a table by a key column: the generic write behind commands that
// set one field of chosen records (a customer's salesperson or region, a customer's price
// setting). Table and column names are checked against the schema and used as the schema
// spells them; the values are bound.
#pragma once

#include <string>

namespace CVekDataCommon {

// "Update <table> set <field>=? where <keyField>=?;" with value and keyValue bound as
// text (a numeric column's affinity stores a number). Runs inside the caller's transaction
// and never commits. False, logged as "CVekDataCommon::UpdateTableFieldStr:Error +...",
// for a table or column the schema does not have or a failed statement.
bool UpdateTableFieldStr(const std::string& table, const std::string& field,
                         const std::string& value, const std::string& keyField,
                         const std::string& keyValue);

}  // namespace CVekDataCommon

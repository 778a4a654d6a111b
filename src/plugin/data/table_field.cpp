/*
 * Updates one column of the rows that match a key column, after the database adapter's schema
 * confirms the table and both columns. Any failure is logged and reported as false.
 */
#include "data/table_field.h"

#include <exception>
#include <stdexcept>

#include "data/db_adapter.h"
#include "vekcommon/super_log.h"

namespace CVekDataCommon {

bool UpdateTableFieldStr(const std::string& table, const std::string& field,
                         const std::string& value, const std::string& keyField,
                         const std::string& keyValue) {
  try {
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // SchemaTableName gives the table's name as the schema has it, or empty when there is no such
    // table. That name, not the caller's text, goes into the statement.
    const std::string name = db.SchemaTableName(table);
    if (name.empty()) throw std::invalid_argument("no table " + table);
    if (!db.HasColumn(name, field)) throw std::invalid_argument("no column " + field);
    if (!db.HasColumn(name, keyField)) throw std::invalid_argument("no column " + keyField);
    // The names passed the schema check above; only they reach the text.
    db.ExecDML("Update " + name + " set " + field + "=? where " + keyField + "=?;",
               {value, keyValue});
    return true;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CVekDataCommon::UpdateTableFieldStr:Error +") + e.what(), 1,
                        true);
    return false;
  }
}

}  // namespace CVekDataCommon

// Reads for business operations. Unlike the adapter's scalar reads (which give "" or 0 when
// the statement fails), these throw SQLite::Exception (already logged by the adapter), so
// that no write ever goes on from a value that could not be read. The operation catches it
// at its edge, logs "<qualified name>:Error +<what>" with LogOpError and returns false.
//
// One rule for texts: a text read is trimmed, as the adapter's ExecForScalarStr trims.
// User-interface thread only, like the adapter.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "data/db_adapter.h"

// The shop database's one connection. Each read below also comes in a form that takes the
// connection first, for code that is handed one (the data layer's operations).
inline CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }

// First column of the first row; def when there is no row or the value is NULL.
std::string ReadText(CDBAdapter& db, const std::string& sql, const DbParams& params,
                     const std::string& def = "");
int64_t ReadInt(CDBAdapter& db, const std::string& sql, const DbParams& params, int64_t def = 0);
double ReadDouble(CDBAdapter& db, const std::string& sql, const DbParams& params, double def = 0);
inline std::string ReadText(const std::string& sql, const DbParams& params,
                            const std::string& def = "") {
  return ReadText(Db(), sql, params, def);
}
inline int64_t ReadInt(const std::string& sql, const DbParams& params, int64_t def = 0) {
  return ReadInt(Db(), sql, params, def);
}
inline double ReadDouble(const std::string& sql, const DbParams& params, double def = 0) {
  return ReadDouble(Db(), sql, params, def);
}

// Every row (from the first) as a JSON array of objects keyed by column name, every value as
// text.
Json::Value ReadRows(const std::string& sql, const DbParams& params);

// One column of a row, read into a variable by the variable's type (texts trimmed); an
// optional number stays empty for NULL.
using RowField = std::variant<std::string*, int*, int64_t*, double*, std::optional<double>*>;

// Reads the first row of a statement that must find one into fields, column by column.
// Throws std::runtime_error(missing) when there is no row.
void ReadRow(const std::string& sql, const DbParams& params, const std::string& missing,
             std::initializer_list<RowField> fields);
// The same; false (fields untouched) when there is no row.
bool ReadRowIf(CDBAdapter& db, const std::string& sql, const DbParams& params,
               std::initializer_list<RowField> fields);
inline bool ReadRowIf(const std::string& sql, const DbParams& params,
                      std::initializer_list<RowField> fields) {
  return ReadRowIf(Db(), sql, params, fields);
}

// Pick-list rows: each row's fields joined by "|" ("ProdID|ProdName|..."), as the select
// controls take them. Empty, with the failure logged under op, when the read fails.
std::vector<std::string> ReadPickRows(const char* op, const std::string& sql,
                                      const DbParams& params = {});

// The current row of a statement on a connection of its own (a worker thread's) read the way a
// CDbQuery row is, so that one row reader serves both.
struct StatementRow {
  SQLite::Statement& s;
  std::string getStringField(int c) const { return s.getColumn(c).getString(); }
  int getIntField(int c) const { return s.getColumn(c).getInt(); }
  int64_t getInt64Field(const char* name) const { return s.getColumn(name).getInt64(); }
  double getFloatField(int c) const { return s.getColumn(c).getDouble(); }
};

// A piece of SQL text with the values of its "?", in order: the filters and computed columns
// a caller builds (never with a value in the text).
struct SqlPart {
  std::string text;
  DbParams params;
};

// "CASE <column> WHEN ? THEN ? ... ELSE ? END" with each number's label and otherwise.
SqlPart LabelCase(const std::string& column, const std::vector<std::pair<int, std::string>>& labels,
                  const std::string& otherwise);

// The end of a date range: a bare date ("2026-12-13") covers that whole day.
std::string DayRangeEnd(const std::string& dateTo);

// Writes "<qualifiedName>:Error +<what>" to the suite log (level 1).
void LogOpError(const std::string& qualifiedName, const std::string& what);
void LogOpError(const std::string& qualifiedName, const std::exception& e);

/*
 * Implements the throwing reads on top of CDBAdapter's cursors. Each read runs ExecQuery, so a
 * failing statement comes out as the adapter's already-logged exception, and each looks only at
 * the first row unless it walks the cursor. ReadField puts one column into a RowField according to
 * the pointer type the variant holds; that is how ReadRowIf fills several variables from one row
 * in order. ReadPickRows catches the failure instead: it logs under op and returns an empty list.
 */
#include "data/db_read.h"

#include <stdexcept>

#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

// The value of the cursor's column col, by the field's type.
void ReadField(const CDbQuery& q, int col, const RowField& field) {
  // The alternatives are tested in turn, so the final branch handles the optional double, the only
  // type left.
  if (auto* text = std::get_if<std::string*>(&field)) {
    **text = CUtil::Trim(q.getStringField(col));
  } else if (auto* whole = std::get_if<int*>(&field)) {
    **whole = q.getIntField(col);
  } else if (auto* wide = std::get_if<int64_t*>(&field)) {
    **wide = q.fieldIsNull(col) ? 0 : CUtil::ToInt(q.getStringField(col));
  } else if (auto* num = std::get_if<double*>(&field)) {
    **num = q.getFloatField(col);
  } else {
    std::optional<double>& maybe = *std::get<std::optional<double>*>(field);
    maybe = q.fieldIsNull(col) ? std::nullopt : std::optional<double>(q.getFloatField(col));
  }
}

}  // namespace

std::string ReadText(CDBAdapter& db, const std::string& sql, const DbParams& params,
                     const std::string& def) {
  CDbQuery q = db.ExecQuery(sql, params);
  // NULL is checked before reading, so a NULL gives def rather than an empty text.
  if (q.eof() || q.fieldIsNull(0)) return def;
  return CUtil::Trim(q.getStringField(0));
}

int64_t ReadInt(CDBAdapter& db, const std::string& sql, const DbParams& params, int64_t def) {
  CDbQuery q = db.ExecQuery(sql, params);
  if (q.eof() || q.fieldIsNull(0)) return def;
  // The value is read as text and converted by CUtil::ToInt.
  return CUtil::ToInt(q.getStringField(0));
}

double ReadDouble(CDBAdapter& db, const std::string& sql, const DbParams& params, double def) {
  CDbQuery q = db.ExecQuery(sql, params);
  if (q.eof() || q.fieldIsNull(0)) return def;
  return q.getFloatField(0);
}

Json::Value ReadRows(const std::string& sql, const DbParams& params) {
  CDbQuery q = Db().ExecQuery(sql, params);
  // q stays alive until the conversion ends, because CJsonHelper reads from the statement q owns.
  return CJsonHelper::Query2JsonArray(q.Statement());
}

bool ReadRowIf(CDBAdapter& db, const std::string& sql, const DbParams& params,
               std::initializer_list<RowField> fields) {
  CDbQuery q = db.ExecQuery(sql, params);
  if (q.eof()) return false;
  int col = 0;
  // Fields map to columns 0, 1, 2 in list order; columns beyond the list are ignored.
  for (const RowField& field : fields) ReadField(q, col++, field);
  return true;
}

void ReadRow(const std::string& sql, const DbParams& params, const std::string& missing,
             std::initializer_list<RowField> fields) {
  if (!ReadRowIf(sql, params, fields)) throw std::runtime_error(missing);
}

SqlPart LabelCase(const std::string& column, const std::vector<std::pair<int, std::string>>& labels,
                  const std::string& otherwise) {
  // For labels {{1,"a"},{2,"b"}} and otherwise "x" this gives "CASE col WHEN ? THEN ? WHEN ? THEN
  // ? ELSE ? END" with values 1, "a", 2, "b", "x"; only the column name goes into the text itself.
  SqlPart part{"CASE " + column, {}};
  for (const auto& [value, label] : labels) {
    part.text += " WHEN ? THEN ?";
    part.params.insert(part.params.end(), {value, label});
  }
  part.text += " ELSE ? END";
  part.params.push_back(otherwise);
  return part;
}

std::vector<std::string> ReadPickRows(const char* op, const std::string& sql,
                                      const DbParams& params) {
  std::vector<std::string> out;
  try {
    CDbQuery q = Db().ExecQuery(sql, params);
    for (; !q.eof(); q.nextRow()) {
      std::string row;
      // No separator goes before the first field; a NULL field adds an empty text.
      for (int i = 0; i < q.numFields(); ++i) row += (i ? "|" : "") + q.getStringField(i);
      out.push_back(row);
    }
  } catch (const std::exception& e) {
    LogOpError(op, e);
    // Rows gathered before a failing step are dropped, so the caller gets all rows or none.
    out.clear();
  }
  return out;
}

std::string DayRangeEnd(const std::string& dateTo) {
  // Only a 10-character text, taken as a bare date, gets the day's last second appended; any other
  // text passes through unchanged.
  return dateTo.size() == 10 ? dateTo + " 23:59:59" : dateTo;
}

void LogOpError(const std::string& qualifiedName, const std::string& what) {
  CSuperLog::WriteLog(qualifiedName + ":Error +" + what, 1, true);
}

void LogOpError(const std::string& qualifiedName, const std::exception& e) {
  LogOpError(qualifiedName, std::string(e.what()));
}

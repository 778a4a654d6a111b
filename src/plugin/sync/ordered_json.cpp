/*
 * Builds JSON objects as text. body_ holds the members written so far without braces, each adder
 * writes its key through Key and then its value, and Str adds the braces when the object is
 * printed.
 */
#include "sync/ordered_json.h"

#include <SQLiteCpp/Statement.h>

#include "data/db_adapter.h"
#include "vekcommon/json_helper.h"

std::string OrderedJson::Quote(const std::string& text) { return CJsonHelper::QuoteText(text); }

void OrderedJson::Key(const std::string& key) {
  // The comma goes only between members, so an object with no members prints as {}.
  if (!body_.empty()) body_ += ',';
  body_ += Quote(key);
  body_ += ':';
}

OrderedJson& OrderedJson::Text(const std::string& key, const std::string& value) {
  Key(key);
  body_ += Quote(value);
  return *this;
}

OrderedJson& OrderedJson::Object(const std::string& key, const OrderedJson& value) {
  Key(key);
  body_ += value.Str();
  return *this;
}

OrderedJson& OrderedJson::Raw(const std::string& key, const std::string& json) {
  Key(key);
  body_ += json;
  return *this;
}

OrderedJson& OrderedJson::Array(const std::string& key, const std::vector<OrderedJson>& items) {
  Key(key);
  body_ += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) body_ += ',';
    body_ += items[i].Str();
  }
  body_ += ']';
  return *this;
}

OrderedJson& OrderedJson::Merge(const OrderedJson& other) {
  // An empty other adds nothing, so no stray comma is written.
  if (other.body_.empty()) return *this;
  if (!body_.empty()) body_ += ',';
  body_ += other.body_;
  return *this;
}

OrderedJson OrderedJson::FromRow(CDbQuery& query) {
  OrderedJson row;
  SQLite::Statement& stmt = query.Statement();
  const int n = stmt.getColumnCount();
  for (int i = 0; i < n; ++i) {
    // sqlite3_column_text: a number arrives as the text the database gives for it.
    row.Text(stmt.getColumnName(i), stmt.getColumn(i).getText(""));
  }
  return row;
}

std::vector<OrderedJson> OrderedJson::FromRows(CDbQuery& query) {
  std::vector<OrderedJson> rows;
  // Consumes the query: afterwards it is at its end.
  for (; !query.eof(); query.nextRow()) rows.push_back(FromRow(query));
  return rows;
}

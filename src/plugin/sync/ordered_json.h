// OrderedJson: a JSON object whose members print in the order they were added.
//
// The change files name their members in a fixed order (the envelope, and mobile contents
// that begin with OperateType); jsoncpp's objects print sorted by name, so the documents
// are assembled here. Every leaf is a string. Printing is compact UTF-8: text passes
// through unchanged apart from the escapes JSON requires.
#pragma once

#include <string>
#include <vector>

class CDbQuery;

class OrderedJson {
 public:
  OrderedJson& Text(const std::string& key, const std::string& value);
  OrderedJson& Object(const std::string& key, const OrderedJson& value);
  OrderedJson& Array(const std::string& key, const std::vector<OrderedJson>& items);
  // A member whose value is JSON printed elsewhere (a document another area builds).
  OrderedJson& Raw(const std::string& key, const std::string& json);
  // Appends the members of another object after this one's.
  OrderedJson& Merge(const OrderedJson& other);

  bool empty() const { return body_.empty(); }
  std::string Str() const { return "{" + body_ + "}"; }

  // The current row of a query: one member per column of the result set, named as the
  // database names it, every value as the text SQLite gives for it (NULL as "").
  static OrderedJson FromRow(CDbQuery& query);
  // Every remaining row of the query, from the current one on.
  static std::vector<OrderedJson> FromRows(CDbQuery& query);
  // A JSON string literal for the text.
  static std::string Quote(const std::string& text);

 private:
  void Key(const std::string& key);
  std::string body_;
};

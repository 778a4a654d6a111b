// CJsonHelper: JSON through jsoncpp. Printing is compact (no spaces, no new line) UTF-8,
// numbers with up to 15 significant digits (0.1 prints as 0.1).
#pragma once

#include <json/json.h>

#include <string>

namespace SQLite {
class Statement;
}

class CJsonHelper {
 public:
  // False (and out null) for text that is not JSON; never throws.
  static bool ParseJsonData(const std::string& text, Json::Value& out);
  static std::string JsonValue2CString(const Json::Value& value);
  // The current row of a stepped statement as an object keyed by column name, every
  // value as text (NULL as "").
  static Json::Value Query2JsonVal(SQLite::Statement& row);
  // Every row from the current one to the end, as an array of such objects. A statement
  // not yet stepped starts at its first row; one already standing on a row (a cursor of
  // the shop database) starts there.
  static Json::Value Query2JsonArray(SQLite::Statement& query);
  static std::string CString2stdString(const std::string& text) { return text; }
  // A member as text whatever its JSON type ("" when absent or null, "1"/"0" for a
  // boolean, compact JSON for an array or object).
  static std::string AsText(const Json::Value& object, const char* key);
  // A JSON string literal for the text: UTF-8 passes through, only the escapes JSON
  // requires are made. Cheaper than a writer for texts assembled by hand.
  static std::string QuoteText(const std::string& text);
};

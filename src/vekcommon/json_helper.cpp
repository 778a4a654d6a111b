/*
 * Implements CJsonHelper over jsoncpp. Parsing uses a strict reader and turns any failure or
 * exception into false with a null result. Printing goes through one writer built on first use,
 * set for compact UTF-8 with 15 significant digits. SQLite rows become objects whose values are
 * all text, and AsText and QuoteText turn a member or a string into text without running a reader.
 */
#include "vekcommon/json_helper.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Fifteen significant digits: amounts print as "0.1", not "0.10000000000000001".
constexpr unsigned kPrecision = 15;

const Json::StreamWriterBuilder& Writer() {
  // Built once on the first call; a function-local static is initialised thread-safely, and later
  // calls share it read-only.
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    b["precision"] = kPrecision;
    b["commentStyle"] = "None";
    return b;
  }();
  return builder;
}

std::string DoubleText(double v) {
  // JSON has no literal for NaN or infinity, so they print as "0".
  if (!std::isfinite(v)) return "0";
  char buf[64];
  // General format with 15 significant digits: 0.1 gives "0.1" and 12.5 gives "12.5".
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, kPrecision);
  return std::string(buf, res.ptr);
}

}  // namespace

bool CJsonHelper::ParseJsonData(const std::string& text, Json::Value& out) {
  // Reset first so out is null on every failure path, even when the caller passed in a value.
  out = Json::Value();
  try {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // failIfExtra rejects text after the value, such as {"a":1} trailing.
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value value;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return false;
    // out changes only after a full parse succeeds, so a partial result never reaches the caller.
    out.swap(value);
    return true;
  } catch (const std::exception&) {  // e.g. nesting deeper than jsoncpp allows
    out = Json::Value();
    return false;
  }
}

std::string CJsonHelper::JsonValue2CString(const Json::Value& value) {
  return Json::writeString(Writer(), value);
}

Json::Value CJsonHelper::Query2JsonVal(SQLite::Statement& row) {
  Json::Value obj(Json::objectValue);
  const int n = row.getColumnCount();
  for (int i = 0; i < n; ++i) {
    SQLite::Column col = row.getColumn(i);
    // NULL becomes "" and every other type goes through getString, so a real 12.5 becomes "12.5".
    obj[row.getColumnName(i)] = col.isNull() ? std::string() : col.getString();
  }
  return obj;
}

Json::Value CJsonHelper::Query2JsonArray(SQLite::Statement& query) {
  Json::Value arr(Json::arrayValue);
  // Steps once only when the statement has not run yet; one already on a row keeps that row, and
  // one at its end gives an empty array.
  if (!query.hasRow() && !query.isDone()) query.executeStep();
  for (; query.hasRow(); query.executeStep()) arr.append(Query2JsonVal(query));
  return arr;
}

std::string CJsonHelper::AsText(const Json::Value& object, const char* key) {
  if (!object.isObject() || !object.isMember(key)) return {};
  const Json::Value& v = object[key];
  switch (v.type()) {
    case Json::nullValue:
      return {};
    case Json::stringValue:
      return v.asString();
    case Json::intValue:
      // The largest integer types keep the full range, e.g. 18446744073709551615 for an unsigned
      // member.
      return std::to_string(v.asLargestInt());
    case Json::uintValue:
      return std::to_string(v.asLargestUInt());
    case Json::realValue:
      return DoubleText(v.asDouble());
    case Json::booleanValue:
      return v.asBool() ? "1" : "0";
    default:
      // Arrays and objects come out as compact JSON text.
      return JsonValue2CString(v);
  }
}

std::string CJsonHelper::QuoteText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // Reading bytes as unsigned char sends every byte of 0x80 and above, the UTF-8 sequences, to the
  // default branch unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

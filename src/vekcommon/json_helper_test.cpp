/*
 * Checks CJsonHelper with jsoncpp and an in-memory SQLite database: which texts parse, that a
 * failed parse leaves the value null, that printing is compact UTF-8 and reads back equal, that
 * query rows become objects of text from whatever row the statement stands on, and what AsText
 * gives for each JSON type.
 */
#include "vekcommon/json_helper.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace {

TEST(Json, ParsesJsonAndRefusesTheRest) {
  // The seven-character text keeps its embedded NUL because its length is given, and the parse
  // must still fail.
  struct {
    std::string text;
    bool ok;
  } cases[] = {
      {R"({"Text":[],"Fee":[{"FieldKey":"CurName","Val":"人民币"}]})", true},
      {"[1,2,3]", true},
      {"\"plain\"", true},
      {"", false},
      {"{", false},
      {R"({"a":1} trailing)", false},
      {"\xff\xfe{}", false},
      {std::string(5000, '['), false},  // deeper than the reader allows
      {std::string("{\"a\":\0}", 7), false},
  };
  for (auto& c : cases) {
    // Starts as 123 so the test can see a failed parse reset it to null.
    Json::Value v(123);
    EXPECT_EQ(c.ok, CJsonHelper::ParseJsonData(c.text, v)) << c.text.substr(0, 40);
    if (!c.ok) {
      EXPECT_TRUE(v.isNull());
    }
  }
}

TEST(Json, PrintsCompactUtf8) {
  Json::Value v(Json::objectValue);
  v["CustName"] = "张三";
  v["Amount"] = 0.1;
  v["Count"] = 3;
  v["Lines"] = Json::Value(Json::arrayValue);
  v["Lines"].append("a\"b");
  const std::string text = CJsonHelper::JsonValue2CString(v);
  // jsoncpp prints object members in key order, hence Amount before CustName.
  EXPECT_EQ(R"({"Amount":0.1,"Count":3,"CustName":"张三","Lines":["a\"b"]})", text);
  Json::Value back;
  ASSERT_TRUE(CJsonHelper::ParseJsonData(text, back));
  // Parsing the printed text gives back an equal value.
  EXPECT_EQ(v, back);
}

TEST(Json, QueryRowsBecomeObjectsOfText) {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("create table T(ID integer, Name text, Amount real, Note text)");
  db.exec("insert into T values(1,'张三',12.5,null),(2,'李四',0.1,'x')");
  SQLite::Statement q(db, "select ID,Name,Amount,Note from T order by ID");
  Json::Value rows = CJsonHelper::Query2JsonArray(q);
  ASSERT_EQ(2u, rows.size());
  // Numbers come back as strings and the NULL Note as "".
  EXPECT_EQ(R"({"Amount":"12.5","ID":"1","Name":"张三","Note":""})",
            CJsonHelper::JsonValue2CString(rows[0]));
  EXPECT_EQ("0.1", rows[1]["Amount"].asString());

  SQLite::Statement one(db, "select Name as CustName from T where ID=?");
  one.bind(1, 2);
  // Query2JsonVal reads the current row, so the statement is stepped first.
  ASSERT_TRUE(one.executeStep());
  EXPECT_EQ("李四", CJsonHelper::Query2JsonVal(one)["CustName"].asString());
}

TEST(Json, QueryAlreadyOnARowKeepsThatRow) {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("create table T(ID integer)");
  db.exec("insert into T values(1),(2),(3)");
  SQLite::Statement q(db, "select ID from T order by ID");
  ASSERT_TRUE(q.executeStep());  // a cursor hands its statement over on its first row
  Json::Value rows = CJsonHelper::Query2JsonArray(q);
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("1", rows[0]["ID"].asString());
  // A second call on a statement already at its end finds no row and returns an empty array.
  EXPECT_EQ(0u, CJsonHelper::Query2JsonArray(q).size());  // at its end: nothing more
}

TEST(Json, AsTextReadsAnyMember) {
  Json::Value v;
  // u is the largest unsigned 64-bit value, which AsText must print whole.
  ASSERT_TRUE(CJsonHelper::ParseJsonData(
      R"({"s":"0","i":-2,"u":18446744073709551615,"d":12.5,"t":0.1,"b":true,"n":null,"o":{"a":1}})",
      v));
  struct {
    const char* key;
    const char* want;
  } cases[] = {{"s", "0"}, {"i", "-2"}, {"u", "18446744073709551615"}, {"d", "12.5"},  {"t", "0.1"},
               {"b", "1"}, {"n", ""},   {"o", R"({"a":1})"},           {"missing", ""}};
  for (auto& c : cases) EXPECT_EQ(c.want, CJsonHelper::AsText(v, c.key)) << c.key;
  // A value that is not an object gives "".
  EXPECT_EQ("", CJsonHelper::AsText(Json::Value("text"), "s"));  // not an object
}

}  // namespace

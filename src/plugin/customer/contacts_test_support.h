// Fixture of the base-data, contact and communication-log tests: a fresh shop on a branch
// machine that writes change files (ISMYSQLSERVER "1", MACHNO "007"), a logged-in user,
// and helpers to add customers, cards and contacts and to compare whole databases.
#pragma once

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/fault_sweep.h"
#include "testing/test_home.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

class CustDataTest : public VekTestHome {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    SetRuntime("ISMYSQLSERVER", "1");
    SetRuntime("MACHNO", "007");
    SetRuntime("CLTDBVER", "25");
    SetRuntime("_ISCLIENT", "1");
    SetClientIni("SYSCONFIG", "LASTLOGINUSER", "admin");
    SetClientIni("SYSCONFIG", "LASTLOGINUSERNO", "001");
  }

  void Exec(const std::string& sql, const DbParams& params = {}) { db_->ExecDML(sql, params); }
  std::string Str(const std::string& sql, const DbParams& params = {}) {
    return db_->ExecForScalarStr(sql, params);
  }
  int Int(const std::string& sql, const DbParams& params = {}) {
    return db_->ExecForScalarInt(sql, params);
  }

  void AddCustomer(const std::string& code, const std::string& name, int custType = 1,
                   const std::string& levelId = "1", const std::string& levelName = "普通客户") {
    Exec(
        "insert into T_Customer(CustCode,CustName,CustType,VipTypeID,VipTypeName) "
        "values(?,?,?,?,?)",
        {code, name, custType, levelId, levelName});
  }
  // A card of the customer; its own card when cardNo equals the code.
  void AddCard(const std::string& cardNo, const std::string& custCode, int status = 1) {
    Exec("insert into T_VipCard(CardID,CardNo,CustCode,Status) values(?,?,?,?)",
         {"id" + cardNo, cardNo, custCode, status});
  }
  int64_t AddContactRow(const std::string& name, const std::string& custCode,
                        const std::string& custName, const std::string& phone = "",
                        const std::string& group = "") {
    Exec(
        "insert into T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone,SearchCode) "
        "values(?,?,?,?,?)",
        {name, custCode, custName, phone, name});
    const int64_t id = db_->LastInsertRowId();
    if (!group.empty())
      Exec("insert into T_ContactGroup(ContactID,BaseTypeName) values(?,?)", {id, group});
    return id;
  }

  // One column of every row a list query gives; {"<failed>"} when it gave nothing.
  static std::vector<std::string> Column(std::optional<CDbQuery> q, const std::string& col) {
    if (!q) return {"<failed>"};
    std::vector<std::string> values;
    for (; !q->eof(); q->nextRow()) values.push_back(q->getStringField(col, "<no column>"));
    return values;
  }
  static std::string Joined(std::optional<CDbQuery> q, const std::string& col) {
    std::string s;
    bool first = true;
    for (const auto& v : Column(std::move(q), col)) {
      s += (first ? "" : ",") + v;
      first = false;
    }
    return s;
  }

  // Every row of every table (but those skipped), as text: two snapshots are equal when
  // the databases are.
  std::string Snapshot(const std::set<std::string>& skip = {}) {
    if (skip.empty()) return DumpDatabase(*db_);
    // Drop the skipped tables' sections from the full dump.
    std::istringstream in(DumpDatabase(*db_));
    std::string out;
    bool keep = true;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] == '[') keep = !skip.count(line.substr(1, line.size() - 2));
      if (keep) out += line + "\n";
    }
    return out;
  }

  // Fails each statement position of the action in turn inside a transaction, and checks
  // that the database and the change-file folders are as before each time. Returns how many
  // positions made the action report failure.
  int FailEveryStatement(const std::function<bool()>& action) {
    int failures = 0;
    SweepFaults(*db_, {.action = action,
                       .ownsTransaction = false,
                       .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); },
                       .failures = &failures});
    return failures;
  }

  // Names a shop may type that would change a statement if formatted into its text.
  static std::vector<std::string> HostileNames() {
    return {"O'Brien", "a';DELETE FROM T_Customer;--", "x\" OR \"1\"=\"1", "名字 -- 注释",
            "/* c */'; drop table T_Contact; '"};
  }
};

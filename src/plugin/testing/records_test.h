// Fixture of the customer-record, member-card and receipt tests: a fresh shop that writes
// change files (ISMYSQLSERVER "1", a main shop: _ISCLIENT "0"), machine "007", operator
// admin, and helpers that add the rows those operations touch and compare whole databases.
#pragma once

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/fault_sweep.h"
#include "testing/test_home.h"
#include "vekcommon/json_helper.h"

class RecordsTest : public VekTestHome {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    SetRuntime("ISMYSQLSERVER", "1");
    SetRuntime("MACHNO", "007");
    SetRuntime("CLTDBVER", "25");
    SetRuntime("_ISCLIENT", "0");
    SetRuntime("_CURUSERNAME", "admin");
    SetRuntime("_CURUSERID", "1");
  }

  void Exec(const std::string& sql, const DbParams& params = {}) { db_->ExecDML(sql, params); }
  std::string Str(const std::string& sql, const DbParams& params = {}) {
    return db_->ExecForScalarStr(sql, params);
  }
  int Int(const std::string& sql, const DbParams& params = {}) {
    return db_->ExecForScalarInt(sql, params);
  }
  double Num(const std::string& sql, const DbParams& params = {}) {
    return db_->ExecForScalarDouble(sql, params);
  }
  // The columns of the first row joined with "|" (numbers as SQLite prints them).
  std::string Row(const std::string& sql, const DbParams& params = {}) {
    CDbQuery q = db_->ExecQuery(sql, params);
    if (q.eof()) return "<none>";
    std::string out;
    for (int i = 0; i < q.numFields(); ++i) out += (i ? "|" : "") + q.getStringField(i);
    return out;
  }

  void AddCustomer(const std::string& code, const std::string& name, int custType = 1) {
    Exec("insert into T_Customer(CustCode,CustName,CustType,SearchCode) values(?,?,?,?)",
         {code, name, custType, name});
  }
  void AddSale(const std::string& billCode, const std::string& custCode,
               const std::string& custName, double amount, double get, double recLater,
               double bal = 0) {
    Exec(
        "insert into T_Sale(BillCode,CompanyCode,CompanyName,DiscountAmount,Copies,GetAmount,"
        "RecBillGetAmount,BalAmount,OweAmount,BillDate) values(?,?,?,?,1,?,?,?,?,?)",
        {billCode, custCode, custName, amount, get, recLater, bal, amount - get - recLater,
         "2024-03-01"});
  }
  // A receipt header; returns its ID.
  int64_t AddReceiptMain(const std::string& recCode, int billType, const std::string& custCode,
                         double recAmount, const std::string& billCode = "") {
    Exec(
        "insert into T_ReceiptsMain(RecCode,BillType,BillCode,CompanyCode,CompanyName,"
        "RecAmount) values(?,?,?,?,?,?)",
        {recCode, billType, billCode, custCode, "", recAmount});
    return db_->LastInsertRowId();
  }
  // A receipt line under a header; returns its ID.
  int64_t AddReceiptLine(int64_t mainID, const std::string& recCode, int lineType,
                         const std::string& billCode, double recAmount, const std::string& custCode,
                         int amountType = 1, double balance = 0, const std::string& srcKey = "") {
    Exec(
        "insert into T_Receipts(MainBillID,RecCode,BillType,AmountType,BillCode,RecAmount,"
        "BalanceAmount,CompanyCode,SrcBillFileKey) values(?,?,?,?,?,?,?,?,?)",
        {mainID, recCode, lineType, amountType, billCode, recAmount, balance, custCode, srcKey});
    return db_->LastInsertRowId();
  }

  // Every row of every table (but those skipped), as text: two snapshots are equal when the
  // databases are.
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

  static std::string Diff(const std::string& a, const std::string& b) {
    return DumpDifferences(a, b);
  }

  // Runs the action as a window does: begin, the action, commit when it reports success.
  // Each statement position (the begin and the commit included) fails in turn: the action
  // must report the failure, nothing may commit, no change file may appear, and the
  // database must equal the one before. The action's clean run stays committed.
  void FailEveryStatement(const std::function<bool()>& action) {
    SweepFaults(*db_, {.action = action, .ownsTransaction = false, .everyFaultFails = true});
  }

  // "DataType/AUD" of each change file, in order.
  std::vector<std::string> ChangeKinds() const {
    std::vector<std::string> kinds;
    for (const auto& doc : ChangeFiles())
      kinds.push_back(doc["DataType"].asString() + "/" + doc["AUD"].asString());
    return kinds;
  }

  // Names a shop may type that would change a statement if formatted into its text.
  static std::vector<std::string> HostileNames() {
    return {"O'Brien", "a';DELETE FROM T_Customer;--", "x\" OR \"1\"=\"1", "名字 -- 注释",
            "/* c */'; drop table T_Contact; '"};
  }
};

// The shop the receipt tests start from: two customers with sale bills, a service card and
// a service record they owe, a second account, the operator "admin".
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "receivables/receive.h"
#include "testing/fault_sweep.h"
#include "testing/receivable_rows.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"

namespace recv_test {

// Builds one payment item in the form this fixture passes to ReceiveOwedBills: the paid document's
// FileKey and the amount as two-decimal text. For example, Item("FK-XSD001", 80) gives GetAmount
// "80.00".
inline Json::Value Item(const std::string& fileKey, double amount) {
  Json::Value item(Json::objectValue);
  item["SrcBillFileKey"] = fileKey;
  item["GetAmount"] = CUtil::GetFormatString(amount, 2);
  return item;
}

// Wraps the items in a JSON array in the order they are given, ready to pass as the items argument
// of Receive.
inline Json::Value Items(std::initializer_list<Json::Value> items) {
  Json::Value a(Json::arrayValue);
  for (const auto& i : items) a.append(i);
  return a;
}

class ReceiveTest : public VekTestHome {
 protected:
  // The customers are inserted with zero running amounts, so the two updates at the end set
  // CurAmount to what each customer owes. C1 owes 80 + 50 + 200 + 60 = 390 across two sale bills,
  // a card and a record. C2 owes 70.
  void SetUp() override {
    VekTestHome::SetUp();
    SetRuntime("_CURUSERNAME", "admin");
    SetRuntime("MACHNO", "M01");
    db_->ExecDML("insert into T_Account(AccID,AccName,IsDefault,Status) values(2,'银行',0,0)");
    AddCustomer(*db_, "C1", "张三", 0, 0);
    AddCustomer(*db_, "C2", "李四", 0, 0);
    sale1_ = AddSaleBill(*db_, "XSD001", "C1", "张三", 100, 20);  // owes 80
    sale2_ = AddSaleBill(*db_, "XSD002", "C1", "张三", 50);       // owes 50
    AddServiceCard(*db_, "FWKK001", "C1", 300, 100);              // owes 200
    AddServiceRecord(*db_, "FWJL001", "C1", 60);                  // owes 60
    AddSaleBill(*db_, "XSD003", "C2", "李四", 70);
    db_->ExecDML("update T_Customer set CurAmount=390 where CustCode='C1'");
    db_->ExecDML("update T_Customer set CurAmount=70 where CustCode='C2'");
  }

  double Num(const std::string& sql, const DbParams& p = {}) {
    return db_->ExecForScalarDouble(sql, p);
  }
  std::string Str(const std::string& sql, const DbParams& p = {}) {
    return db_->ExecForScalarStr(sql, p);
  }
  std::string Text17(const std::string& billCode) {  // untrimmed
    CDbQuery q = db_->ExecQuery("select Text17 from T_BillExtend where BillID=?", {billCode});
    return q.eof() ? "<none>" : q.getStringField(0);
  }
  double Cust(const char* column, const std::string& code = "C1") {
    return Num(std::string("select ") + column + " from T_Customer where CustCode=?", {code});
  }

  // Always receives for 张三, dated 2024-03-05. The transaction is committed only when the call
  // succeeds, and lastCode_ is updated only then. After a failure it keeps the previous receipt's
  // code.
  bool Receive(const Json::Value& items, double balance = 0, const std::string& account = "") {
    std::string code, msg;
    DbTransaction tx(*db_);
    if (!CCustomerBLL::ReceiveOwedBills("张三", account, items, balance, "2024-03-05", "", code,
                                        msg))
      return false;
    tx.Commit();
    lastCode_ = code;
    return true;
  }
  bool Deposit(const std::string& cust, double amount, double gift = 0) {
    std::string msg;
    DbTransaction tx(*db_);
    if (!CCustomerBLL::ReceiveDeposit(cust, amount, gift, "", "2024-03-05", "", msg)) return false;
    tx.Commit();
    return true;
  }

  // SaleIDs returned by AddSaleBill for XSD001 and XSD002.
  int64_t sale1_ = 0, sale2_ = 0;
  std::string lastCode_;
};

}  // namespace recv_test

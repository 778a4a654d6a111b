// Fixture of the service card, care record, call-back and repair tests: a shop that writes
// change files, two customers (甲, 乙), a box set product with stock, a single treatment (洗脸,
// 80.00) and a ten-use course card (美容疗程, 500.00), an adviser and a technician, and a bank
// account; helpers that issue a card and record a treatment through the user actions.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "member/service_cards.h"
#include "services/care_records.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

class ServicesTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    AddCustomer("C1", "甲");
    AddCustomer("C2", "乙");
    Exec("insert into T_User(ID,UserName,IsAdmin) values(5,'顾问A',0),(6,'技师B',0)");
    Exec("insert into T_Account(AccID,AccName,IsDefault,Status) values(2,'银行卡',0,0)");
    Exec("insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,SalePrice,CurStock,Status) "
         "values('BOX','BOX','面膜套盒','MMTH',300,5,1)");
    Exec("insert into T_ProdItem(ProdID,ProdItemID,CurStock,Status) values('BOX','BOX-1',5,1)");
    Exec("insert into T_ProdType(ProdTypeID,ProdTypeName,TypeType) values('ST1','面部护理',1)");
    Exec("insert into T_Services(ServiceID,SerType,TypeID,ServiceCode,ServiceName,SalePrice,"
         "Times,Status) values('S1',0,'ST1','X01','洗脸',80,1,0),('S2',1,'ST1','L01','美容疗程',"
         "500,0,0)");
  }

  // A course card of 甲 (or a box set) issued through the action.
  std::string IssueCard(const std::string& cust = "甲", int times = 10, double price = 500,
                        double paid = 250, int kind = CCustomerBLL::kCourseCard,
                        const std::string& endDate = "2025-03-04") {
    CCustomerBLL::ServiceCardIssue in;
    in.serCardType = kind;
    in.custName = cust;
    in.prodName = kind == CCustomerBLL::kCourseCard ? "美容疗程" : "面膜套盒";
    in.times = std::to_string(times);
    in.salePrice = price;
    in.discountPrice = price;
    in.getAmount = paid;
    in.account = "现金";
    in.adviser = "顾问A";
    in.startDate = "2024-03-05";
    in.endDate = endDate;
    CCustomerBLL::ServiceCardResult r;
    EXPECT_TRUE(CCustomerBLL::IssueServiceCard(in, r)) << r.msg;
    return r.cscid;
  }

  CCustomerBLL::CareRecordInput Treatment(const std::string& cscid, const std::string& cust = "甲") {
    CCustomerBLL::CareRecordInput in;
    in.custName = cust;
    in.cscid = cscid;
    in.serviceName = "洗脸";
    in.times = "1";
    in.salePrice = 80;
    in.discountPrice = cscid.empty() ? 80 : 0;
    in.getAmount = cscid.empty() ? 80 : 0;
    in.doneDate = "2024-03-05";
    in.adviser = "顾问A";
    in.doUser = "技师B";
    return in;
  }
  std::string Record(const CCustomerBLL::CareRecordInput& in) {
    CCustomerBLL::CareRecordResult r;
    EXPECT_TRUE(CCustomerBLL::SaveCareRecord(in, r)) << r.msg;
    return r.csRecordID;
  }
  std::string Refusal(const CCustomerBLL::CareRecordInput& in) {
    CCustomerBLL::CareRecordResult r;
    EXPECT_FALSE(CCustomerBLL::SaveCareRecord(in, r));
    return r.msg;
  }
  std::string CardFigures(const std::string& cscid) {
    return Row(
        "select UsedTime,printf('%.2f|%.2f|%.2f',GetAmount,LastPayAmount,OweAmount) from "
        "T_CustSerCard where CSCID=?",
        {cscid});
  }
  // The clock a fault sweep puts back before every run, so that keys repeat.
  static void FixClock() { VekClock::SetFixed(std::string("2024-03-05 10:15:00")); }
  double Owed(const std::string& code = "C1") {
    return Num("select CurAmount from T_Customer where CustCode=?", {code});
  }
};

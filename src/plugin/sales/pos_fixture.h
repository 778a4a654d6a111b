// What the till's tests share: the sale shop of SaleEditorFixture (products 6901 water,
// 69021/69022 T-shirts, 00007 weighed apples, PHONE sold by serial number; 张三 a 90% member
// with 100.00 prepaid, 李四; the accounts 现金 and 银行) and for the till an account bound to
// card payments, 张三's stored-value card V001 (90%, password "8888", 300.00 on it), serial numbers
// of the phone in stock, and a shop manager whose password is "boss".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "member/card_ledger.h"
#include "member/card_password.h"
#include "sales/pos_checkout.h"
#include "sales/pos_suspend.h"
#include "sales/pos_ticket.h"
#include "sales/sale_editor_fixture.h"
#include "vekcommon/password_hash.h"

class PosFixture : public SaleEditorFixture {
 protected:
  void SetUp() override {
    SaleEditorFixture::SetUp();
    db_->ExecDML("insert into T_Account(AccID,AccName,IsPOS,Status) values(5,'POS刷卡',1,0)");
    db_->ExecDML("insert into T_Account(AccID,AccName,Status) values(6,'微信',0)");
    AddCard("CARD1", "V001", "C1", "张三", 1024, 1, "8888", 300);
    for (const char* sn : {"SN1", "SN2", "SN3"})
      db_->ExecDML(
          "insert into T_ProdIMEI(ProdID,ProdItemID,BillType,BillCode,IMEINO) "
          "values('P4','','采购进货','JHD-P4',?)",
          {std::string(sn)});
    db_->ExecDML("insert into T_User(UserName,IsAdmin,IsUser,Position,Password) values(?,0,1,?,?)",
                 {std::string("王店长"), std::string("店长"), CPasswordHash::Hash("boss")});
  }

  // A card of the customer with money put on it by a recharge operation.
  void AddCard(const std::string& id, const std::string& no, const std::string& custCode,
               const std::string& custName, int type, int status, const std::string& password,
               double money) {
    db_->ExecDML(
        "insert into T_VipCard(CardID,CardNo,CustCode,CustName,CardName,CardType,Status,"
        "PassWord,DiscountRate,StartDate,EndDate) values(?,?,?,?,'储值卡',?,1,?,0.9,'2024-01-01',"
        "'2099-12-31')",
        {id, no, custCode, custName, type, CVekDataCommon::EncryptCardPassword(password)});
    if (money > 0) {
      Json::Value extra(Json::objectValue);
      extra["AddAmount"] = CUtil::GetFormatString(money, 2);
      EXPECT_TRUE(CVekDataCommon::SaveVipCardOpt("OPT-" + id, custCode, id,
                                                 CVekDataCommon::kVipOptRecharge, "2024-01-01",
                                                 money, 100, money, 1, extra));
    }
    db_->ExecDML("update T_VipCard set Status=? where CardID=?", {status, id});
  }

  // A ticket of the customer with lines (code, quantity), as the till scans them.
  CCustomerBLL::PosTicket Ticket(const std::string& cust,
                                 const std::vector<std::pair<std::string, double>>& lines,
                                 const std::string& cardNo = "") {
    CCustomerBLL::PosTicket t;
    t.custName = cust;
    t.cardNo = cardNo;
    const CCustomerBLL::MemberDiscountRules rules = CCustomerBLL::ReadMemberDiscountRules();
    for (const auto& [code, qty] : lines) {
      const CCustomerBLL::PosLookup found = CCustomerBLL::LookUpPosCode(code);
      EXPECT_EQ("", found.refusal) << code;
      if (found.hits.empty()) continue;
      std::string msg;
      EXPECT_TRUE(CCustomerBLL::AddPosLine(
          t, {found.hits[0].prodId, found.hits[0].prodItemId, qty, found.serial}, rules, msg))
          << msg;
    }
    return t;
  }
  static CCustomerBLL::PosPayment Cash(double due, double cash) {
    CCustomerBLL::PosPayment p;
    p.due = due;
    p.cash = cash;
    return p;
  }
  static CCustomerBLL::PosPayment ByCard(double due, double cash, double fromCard,
                                         const std::string& password = "8888") {
    CCustomerBLL::PosPayment p = Cash(due, cash);
    p.cardID = "CARD1";
    p.cardNo = "V001";
    p.cardPassword = password;
    p.cardAmount = fromCard;
    p.cardBalance = 300;
    return p;
  }
  CCustomerBLL::PosCheckoutResult Checkout(const CCustomerBLL::PosTicket& t,
                                           const CCustomerBLL::PosPayment& p,
                                           const CCustomerBLL::RightTest& rights = AllRights()) {
    CCustomerBLL::PosCheckoutResult r;
    CCustomerBLL::PosCheckout({t, p, rights}, r);
    return r;
  }
  double Leave(const std::string& cardID = "CARD1") {
    return Num("select LeaveAmount from T_VipCard where CardID=?", {cardID});
  }
};

// A seeded random walk over the service card and care record actions (issues, uses on cards and
// on the spot, edits that move a record to another card, payments and their deletion, record and
// card deletions, repeated deletions, and any of them failing half-way at a random statement),
// checking after every step that:
//  - every card's UsedTime is the number of its care records;
//  - every card and record owes its price less its receipts (at issue or on the spot, and
//    later), and its GetAmount and LastPayAmount are those receipts;
//  - each customer owes exactly what its cards and records owe.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ledger/receipt_delete.h"
#include "receivables/receivable_actions.h"
#include "services/services_test_support.h"

namespace {

using namespace CCustomerBLL;

class ServiceInvariant : public ServicesTest {
 protected:
  std::vector<std::string> Keys(const std::string& sql) {
    std::vector<std::string> out;
    for (CDbQuery q = db_->ExecQuery(sql); !q.eof(); q.nextRow()) out.push_back(q.getStringField(0));
    return out;
  }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng_)];
  }
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // The figures that must hold, as a list of what does not ("" when all do).
  std::string Broken() {
    std::string out;
    CDbQuery cards = db_->ExecQuery(
        "select a.CSCID,a.UsedTime,(select count(*) from T_CSRecords r where r.CSCID=a.CSCID),"
        "a.DiscountPrice,a.GetAmount,a.LastPayAmount,a.OweAmount,(select ifnull(sum(RecAmount),0) "
        "from T_Receipts t where t.BillCode=a.BillCode and t.BillType=11),(select "
        "ifnull(sum(RecAmount),0) from T_Receipts t where t.BillCode=a.BillCode and "
        "t.BillType=12) from T_CustSerCard a");
    for (; !cards.eof(); cards.nextRow()) {
      const std::string id = cards.getStringField(0);
      if (cards.getIntField(1) != cards.getIntField(2))
        out += "card " + id + " UsedTime " + cards.getStringField(1) + " records " +
               cards.getStringField(2) + "\n";
      const double price = cards.getFloatField(3), get = cards.getFloatField(4),
                   later = cards.getFloatField(5), owe = cards.getFloatField(6),
                   issue = cards.getFloatField(7), paid = cards.getFloatField(8);
      if (std::fabs(owe - (price - issue - paid)) > 0.001 || std::fabs(get - issue) > 0.001 ||
          std::fabs(later - paid) > 0.001)
        out += "card " + id + " owes " + cards.getStringField(6) + "\n";
    }
    CDbQuery records = db_->ExecQuery(
        "select a.CSRecordID,a.DiscountPrice,a.GetAmount,a.LastPayAmount,a.OweAmount,a.IsFree,"
        "(select ifnull(sum(RecAmount),0) from T_Receipts t where t.BillCode=a.BillCode and "
        "t.BillType=9),(select ifnull(sum(RecAmount),0) from T_Receipts t where "
        "t.BillCode=a.BillCode and t.BillType=10) from T_CSRecords a");
    for (; !records.eof(); records.nextRow()) {
      const double price = records.getIntField(5) ? 0 : records.getFloatField(1);
      const double get = records.getFloatField(2), later = records.getFloatField(3),
                   owe = records.getFloatField(4), onSpot = records.getFloatField(6),
                   paid = records.getFloatField(7);
      if (std::fabs(owe - (price - onSpot - paid)) > 0.001 || std::fabs(get - onSpot) > 0.001 ||
          std::fabs(later - paid) > 0.001)
        out += "record " + records.getStringField(0) + " owes " + records.getStringField(4) + "\n";
    }
    CDbQuery customers = db_->ExecQuery(
        "select c.CustCode,c.CurAmount,(select ifnull(sum(OweAmount),0) from T_CustSerCard k "
        "where k.CustID=c.CustCode)+(select ifnull(sum(OweAmount),0) from T_CSRecords r where "
        "r.CustID=c.CustCode) from T_Customer c where c.CustCode in ('C1','C2')");
    for (; !customers.eof(); customers.nextRow())
      if (std::fabs(customers.getFloatField(1) - customers.getFloatField(2)) > 0.001)
        out += "customer " + customers.getStringField(0) + " owes " + customers.getStringField(1) +
               " documents " + customers.getStringField(2) + "\n";
    return out;
  }

  // One random action; the customer and card it works on are picked among what exists.
  // faultAt > 0: that statement of the action fails.
  std::string Step(int faultAt) {
    const std::string cust = Between(0, 1) ? "甲" : "乙";
    const std::vector<std::string> cards = Keys("select CSCID from T_CustSerCard");
    const std::vector<std::string> records = Keys("select CSRecordID from T_CSRecords");
    const auto owing = Keys(
        "select CSCID||'|12|'||CustID from T_CustSerCard where OweAmount>0 union all select "
        "CSRecordID||'|10|'||CustID from T_CSRecords where OweAmount>0");
    const auto lines = Keys("select ID from T_Receipts where BillType in (10,12)");
    Json::Value row;
    const std::string edited = records.empty() ? "" : Pick(records);
    if (!edited.empty()) GetCareRecord(edited, row);
    std::string msg;
    const int action = Between(0, 8);
    db_->FailStatementAfter(faultAt);
    switch (action) {
      case 0: {
        ServiceCardIssue in;
        in.custName = cust;
        in.prodName = "美容疗程";
        in.times = std::to_string(Between(1, 4));
        in.salePrice = in.discountPrice = Between(1, 40) * 10;
        in.getAmount = Between(0, static_cast<int>(in.discountPrice / 10)) * 10;
        in.account = "现金";
        in.adviser = "顾问A";
        in.startDate = "2024-03-05";
        in.endDate = "2025-03-04";
        ServiceCardResult r;
        IssueServiceCard(in, r);
        return "issue";
      }
      case 1:
      case 2: {  // a use of a card (it may be refused: used up or another customer's)
        if (cards.empty()) return "";
        CareRecordInput in = Treatment(Pick(cards), cust);
        CareRecordResult r;
        SaveCareRecord(in, r);
        return "use";
      }
      case 3: {  // on the spot, part paid, sometimes free
        CareRecordInput in = Treatment("", cust);
        in.discountPrice = Between(1, 10) * 10;
        in.getAmount = Between(0, static_cast<int>(in.discountPrice / 10)) * 10;
        in.isFree = Between(0, 5) == 0;
        CareRecordResult r;
        SaveCareRecord(in, r);
        return "spot";
      }
      case 4: {  // an edit: another card of the record's customer, or none
        if (records.empty()) return "";
        CareRecordInput in = Treatment(cards.empty() || Between(0, 2) == 0 ? "" : Pick(cards),
                                       row["CustName"].asString());
        in.csRecordID = row["CSRecordID"].asString();
        in.discountPrice = Between(0, 5) * 10;
        in.getAmount = 0;
        CareRecordResult r;
        SaveCareRecord(in, r);
        return "edit";
      }
      case 5: {  // a payment of what a card or a record owes
        if (owing.empty()) return "";
        std::vector<std::string> f;
        CUtil::splitString(Pick(owing), '|', f);
        OwedBillsPayment pay{.custName = f[2] == "C1" ? "甲" : "乙", .bills = {{f[0], f[1]}},
                             .amount = 10, .date = "2024-03-06"};
        OwedBillsResult out;
        CollectOwedBills(pay, out);
        return "pay";
      }
      case 6: {  // a later payment taken back
        if (lines.empty()) return "";
        std::string ignored;
        DeleteUserReceipt(CUtil::ToInt(Pick(lines)), ignored);
        return "unpay";
      }
      case 7: {  // a record deleted, sometimes twice
        if (records.empty()) return "";
        const std::string id = Pick(records);
        DeleteCareRecord(id, msg);
        if (Between(0, 1)) DeleteCareRecord(id, msg);
        return "delete record";
      }
      default: {  // a card deleted (refused while records use it)
        if (cards.empty()) return "";
        DeleteServiceCard(Pick(cards), msg);
        return "delete card";
      }
    }
  }

  std::mt19937 rng_{20240305};
};

TEST_F(ServiceInvariant, UsesAndDebtsHoldAfterEveryStep) {
  int faults = 0;
  for (int step = 0; step < 400; ++step) {
    // Now and then a statement of the action fails: it must leave nothing half-done.
    const bool fault = Between(0, 4) == 0;
    if (fault) ++faults;
    const std::string what = Step(fault ? Between(1, 40) : 0);
    db_->FailStatementAfter(0);
    const std::string broken = Broken();
    ASSERT_EQ("", broken) << "step " << step << " (" << what << (fault ? ", with a fault" : "")
                          << ")";
  }
  EXPECT_GT(faults, 40);
  EXPECT_GT(Int("select count(*) from T_CSRecords"), 0);
  EXPECT_GT(Int("select count(*) from T_Receipts where BillType in (10,12)"), 0);
}

}  // namespace

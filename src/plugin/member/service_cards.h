// Service cards (T_CustSerCard): a box set ("套盒", a product sold as a bundle of treatments)
// or a treatment course card ("疗程卡", a service item of T_Services whose SerType is 1) sold to
// a customer with a number of uses. Each care record that names the card takes one use
// (UsedTime); the card is paid at issue, possibly in part, and the rest is collected later
// like any debt (receipt lines of types 11 and 12).
//
// Two rules every operation here keeps:
//  - UsedTime is the number of the card's care records (T_CSRecords.CSCID);
//  - OweAmount = DiscountPrice - GetAmount - LastPayAmount, GetAmount being the receipt taken
//    at issue (line type 11) and LastPayAmount the later receipts (type 12); the customer's
//    CurAmount carries the card's OweAmount.
// A card is open while TotalTime > UsedTime, valid while it is open and EndDate is today or
// later.
//
// The building blocks (SaveCustCardItem) run inside the caller's transaction and never commit;
// the user actions (IssueServiceCard, DeleteServiceCard) own theirs (RunUserAction) and owe
// the card's change file through the outbox. Reads throw nothing: they log and give nothing.
// User-interface thread only.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CCustomerBLL {

// T_CustSerCard.SerCardType.
inline constexpr int kBoxSetCard = 0;
inline constexpr int kCourseCard = 1;
// T_Services.SerType.
inline constexpr int kServiceItem = 0;
inline constexpr int kServiceCourse = 1;

// One card as it is saved.
struct ServiceCardRecord {
  std::string cscid;  // "" for a new card (a key is drawn)
  int serCardType = kCourseCard;
  std::string custCode;
  std::string prodID, prodItemID;  // the box set product; for a course the ServiceID in prodID
  std::string serviceContent;
  std::string startDate, endDate;  // "yyyy-MM-dd"
  int totalTime = 0;
  double salePrice = 0, discountPrice = 0;  // list and agreed price
  double getAmount = 0;                     // paid at issue
  std::string payEndDate;
  int64_t adviserID = 0;  // T_User.ID of the consultant
  std::string remark;
};

// Saves a card and books it: a new card gets a CSCID and a bill code ("FWKK..."); a card that
// exists for this customer keeps its bill code, its later payments and its uses, and its
// former issue (receipt and debt) is undone first. The payment at issue is a receipt of the
// account (project "销售收入", remark "<customer>[<account>]账户收款<amount>"), the customer
// owes what is left, and a box set takes one unit of its product out of stock under the
// card's bill code. accountName "" books into the default account; operatorName names the
// T_User who saved. Returns the CSCID, "" on failure (logged as
// "CCustomerBLL::SaveCustCardItem:<what>"); the caller rolls back.
std::string SaveCustCardItem(const ServiceCardRecord& card, const std::string& accountName,
                             const std::string& operatorName);

// The customer's open cards of both kinds (a JSON array of rows, every value as text), each
// row with the card's columns and ProdName (the box set's product or the course's service
// name); newest first.
Json::Value GetCustCardItemsList(const std::string& custCode);
// The card's kind ("SELECT SerCardType ...") and row (with ProdName); -1 when there is none.
int GetCustCardItemByID(const std::string& cscid, Json::Value* row = nullptr);
// The kind of the card a care record used; -1 when the record names none (or does not exist).
int GetCustCardUsedItemByID(const std::string& csRecordID);

// ---- The card list ("FKKJL") ----
struct SerCardListFilter {
  std::string dateFrom, dateTo;  // StartDate range, "yyyy-MM-dd", both ends included
  std::string custName;          // "" all customers
  std::string prodName;          // "" all box sets and courses
  bool owingOnly = false;        // OweAmount > 0
  bool validOnly = false;        // open, and EndDate today or later
};
struct SerCardListTotals {
  int64_t rows = 0;
  double amount = 0;  // DiscountPrice
  double owed = 0;    // OweAmount
};
// Cards of both kinds started in the range, newest first, with CustName, ProdName and the
// consultant's UserName. offset/limit: the page.
std::optional<CDbQuery> GetCustSerCardList(const SerCardListFilter& f, int offset, int limit);
SerCardListTotals GetCustSerCardTotals(const SerCardListFilter& f);

// ---- Pick lists of the issue window ----
// Box sets: products that keep stock, "ProdID|ProdName|ProdItemID|SalePrice".
std::vector<std::string> BoxSetProducts();
// Course cards: service items of SerType 1 in use, "ServiceID|ServiceName|SalePrice".
std::vector<std::string> CourseCards();
// Consultants: users not deleted, "ID|UserName".
std::vector<std::string> Advisers();

// ---- User actions ----
struct ServiceCardIssue {
  int serCardType = kCourseCard;  // the window's mode: "套盒开卡" or "疗程开卡"
  std::string custName;
  std::string prodName;  // as typed or chosen
  std::string prodID, prodItemID;  // the chosen row ("" when only a name was typed)
  std::string serviceContent;
  std::string startDate, endDate, payEndDate;
  std::string times;  // uses, as typed
  double salePrice = 0, discountPrice = 0, getAmount = 0;
  std::string account;  // the payment choice ("" none chosen)
  std::string adviser;  // consultant's user name
  std::string remark;
};
struct ServiceCardResult {
  std::string cscid;
  std::string msg;
  // The input a refusal is about.
  enum Field { kNone, kCustomer, kProduct, kAccount, kTimes, kAdviser, kAmount, kDate } field =
      kNone;
};
// Issues a card. Refusals in this order: "请输入客户名称!", "客户名称不存在，请重新选择!",
// "请选择套盒！"/"请选择疗程卡！", "该套盒不存在，请重新选择！"/"该疗程卡不存在，请重新选择！",
// "请选择付款方式!", "请输入服务次数!", "服务次数不能为零!", "顾问不能为空，请选择！"; then
// a number of uses that is no whole number, amounts below 0 or above 1e9, a payment above the
// agreed price ("开卡收款不能大于优惠价！"), dates that are no dates or end before they start.
// "客户开卡失败，请重试！" on failure. Owes MakeCustCard.
bool IssueServiceCard(const ServiceCardIssue& in, ServiceCardResult& out);

// Deletes a card with everything it booked (DeleteCustCardItem). A card that care records
// still use is refused ("该卡已有护理记录，请先删除护理记录！"); a card already gone is no
// error. "删除开卡记录成功！" or "删除开卡记录失败！". Owes MakeCustCardDel. The right (010122)
// is the window's.
bool DeleteServiceCard(const std::string& cscid, std::string& msg);

}  // namespace CCustomerBLL

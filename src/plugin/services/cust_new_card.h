// CCustNewCard: issuing a service card, in one of two modes: "套盒开卡" (a box set product) or
// "疗程开卡" (a treatment course card of the service items). The customer, the box set or
// course (its price fills the list and agreed price), what the card covers, the number of
// uses, the list and agreed price, the amount paid now and the payment account, the start,
// end and pay-off days, the consultant and a remark; issued with one call (IssueServiceCard),
// each refusal shown at its field. Run modally; registered as the modal dialogs
// "CCustNewCard" (course) and "CCustNewCardBox" (box set) for other areas.
#pragma once

#include <string>

#include "frame/cust_base_dlg.h"

class CVekDateTime;
class CVekEdit;
class CVekNumberEdit;
class CVekSelectWnd;

class CCustNewCard : public CustWnd::CFormDialog {
 public:
  // cardType: CCustomerBLL::kBoxSetCard or kCourseCard.
  CCustNewCard(QWidget* owner, const std::string& custName, int cardType);
  // True when a card was issued.
  bool Run();
  bool Issue();

  int CardType() const { return cardType_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* Product() const { return product_; }
  CVekEdit* ContentEdit() const { return content_; }
  CVekEdit* TimesEdit() const { return times_; }
  CVekNumberEdit* PriceEdit() const { return price_; }
  CVekNumberEdit* DiscountEdit() const { return discount_; }
  CVekNumberEdit* PaidEdit() const { return paid_; }
  CVekSelectWnd* Account() const { return account_; }
  CVekDateTime* StartDate() const { return start_; }
  CVekDateTime* EndDate() const { return end_; }
  CVekEdit* PayEndEdit() const { return payEnd_; }
  CVekSelectWnd* Adviser() const { return adviser_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  const std::string& IssuedCard() const { return cscid_; }

 private:
  void ProductChosen();
  int cardType_;
  std::string cscid_;
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* product_ = nullptr;
  CVekEdit* content_ = nullptr;
  CVekEdit* times_ = nullptr;
  CVekNumberEdit* price_ = nullptr;
  CVekNumberEdit* discount_ = nullptr;
  CVekNumberEdit* paid_ = nullptr;
  CVekSelectWnd* account_ = nullptr;
  CVekDateTime* start_ = nullptr;
  CVekDateTime* end_ = nullptr;
  CVekEdit* payEnd_ = nullptr;
  CVekSelectWnd* adviser_ = nullptr;
  CVekEdit* remark_ = nullptr;
  bool issued_ = false;
};

// Member points in the customer windows:
//  - CCustVipScore: the points tab of the customer editor. Lists the customer's points rows
//    (newest first) with their card ("默认卡" for the customer's own card), type, bill,
//    money and points, and the current total; redeems ("积分兑换", the points taken off)
//    or gives ("积分赠送") points by hand on one of the customer's cards, a redemption
//    from a card with a password only with that password; sets the customer's referrer.
//  - CCustVipScorePOP: the redeem pop-up, which redeems from the customer's own card.
// Each movement is one transaction through AddBillScore.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekEdit;
class CVekListCtrl;
class CVekNumberEdit;
class CVekSelectWnd;
class CVekStatic;

// True when the card's typed password opens it, asking for it (hidden) only when the card
// has one; shows "积分兑换密码不正确！" when it does not. False when the prompt is cancelled.
bool CheckScoreCardPassword(const std::string& cardNo, QWidget* owner);

class CCustVipScore : public CustWnd::CCustTabPage {
 public:
  explicit CCustVipScore(QWidget* parent);
  void Reload() override;
  // Redeems or gives the points of the controls; true when booked.
  bool Apply();
  // Opens the redeem pop-up; true when points were redeemed.
  bool RedeemPopup();
  // Opens the referrer choice for this customer; true when one was saved.
  bool SetReferrer();

  CVekListCtrl* List() const { return list_; }
  std::string TotalText() const;
  // "1|积分兑换", "5|积分赠送".
  CVekSelectWnd* Action() const { return action_; }
  // The customer's cards: "CardNo|shown text".
  CVekSelectWnd* Card() const { return card_; }
  CVekNumberEdit* PointsEdit() const { return points_; }
  CVekEdit* RemarkEdit() const { return remark_; }

 private:
  CVekListCtrl* list_ = nullptr;
  CVekStatic* total_ = nullptr;
  CVekSelectWnd* action_ = nullptr;
  CVekSelectWnd* card_ = nullptr;
  CVekNumberEdit* points_ = nullptr;
  CVekEdit* remark_ = nullptr;
};

class CCustVipScorePOP : public CustWnd::CFormDialog {
 public:
  CCustVipScorePOP(QWidget* owner, const std::string& custName);
  // True when points were redeemed.
  bool Run();
  bool Book();
  CVekNumberEdit* PointsEdit() const { return points_; }
  CVekEdit* RemarkEdit() const { return remark_; }

 private:
  std::string custName_;
  CVekNumberEdit* points_ = nullptr;
  CVekEdit* remark_ = nullptr;
  bool booked_ = false;
};

// CCustVipScore: the points tab of the customer editor. Lists the customer's points rows
// (newest first) with their card ("默认卡" for the customer's own card), type, bill,
// money and points, and the current total; sets the customer's referrer. Redeeming and
// giving points by hand wait for the points operations and are shown disabled.
#pragma once

#include <string>
#include <vector>

#include "customer/cust_base_dlg.h"

class CVekListCtrl;
class CVekStatic;
class QPushButton;

class CCustVipScore : public CustWnd::CCustTabPage {
 public:
  explicit CCustVipScore(QWidget* parent);
  void Reload() override;
  // Opens the referrer choice for this customer; true when one was saved.
  bool SetReferrer();

  // The label of a point type ("积分兑换", "期初调整", ...).
  static std::string ScoreTypeName(int scoreType);

  CVekListCtrl* List() const { return list_; }
  std::string TotalText() const;
  QPushButton* RedeemButton() const { return redeem_; }
  QPushButton* GiveButton() const { return give_; }

 private:
  CVekListCtrl* list_ = nullptr;
  CVekStatic* total_ = nullptr;
  QPushButton* redeem_ = nullptr;
  QPushButton* give_ = nullptr;
};

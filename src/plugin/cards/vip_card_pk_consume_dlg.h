// CVipCardPKConsumeDlg: consumption of the items of a package card. The card is read from the
// number field; its items are listed with what is left; the amount used of each item is set
// on its row. Checks in order: "请输入卡号！", the network, "会员卡号不存在！",
// "会员卡还没有开卡！", the card's status, "会员卡不是套餐卡！", right 012001, the confirmation
// with the total, the card password; then ConsumeMemberCardItems. Run modally through the
// interaction object under its class name; a success closes it.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "member/card_actions.h"
#include "member/card_read.h"

class CVekEdit;
class CVekListCtrl;
class CVekNumberEdit;
class CVekStatic;

class CVipCardPKConsumeDlg : public QDialog {
 public:
  CVipCardPKConsumeDlg(QWidget* owner, const std::string& cardNo = "");
  bool Run();
  bool ReadCard();
  // Sets the amount used of a listed item; false (tip at the field) for an amount that is no
  // amount or above what the item has left.
  bool SetUse(int row, double amount);
  bool Save();

  CVekEdit* CardEdit() const { return cardNo_; }
  CVekListCtrl* Items() const { return items_; }
  CVekNumberEdit* UseEdit() const { return use_; }

 private:
  struct Item {
    std::string cardItemID;
    double leave = 0, use = 0;
  };
  CVekDataCommon::MemberCard card_;
  std::string readNo_;
  std::vector<Item> rows_;
  CVekEdit* cardNo_;
  CVekStatic* info_;
  CVekListCtrl* items_;
  CVekNumberEdit* use_;
};

// CVipCardDetailDlg: the package items of one card ("套餐明细" of the card window): the item
// list, and a new item (a product and amounts, right 012008) or a change of the chosen item
// (more amounts, right 012009) saved after its question; an item of a product the card
// already has is merged into it after "已经存在相同的套餐项目,系统将自动合并，是否继续？".
// An unused item is deleted from its row's "删除" link (right 012010).
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "member/card_read.h"

class CVekListCtrl;
class CVekNumberEdit;
class CVekSelectWnd;
class CVekStatic;

class CVipCardDetailDlg : public QWidget {
 public:
  explicit CVipCardDetailDlg(QWidget* parent);
  void SetCard(const CVekDataCommon::MemberCard& card);
  void Reload();
  // Chooses a row to change (-1: a new item).
  void SelectRow(int row);
  bool Save();
  bool DeleteRow(int row);

  CVekListCtrl* List() const { return list_; }
  CVekSelectWnd* Products() const { return products_; }
  CVekNumberEdit* AddEdit() const { return add_; }
  CVekNumberEdit* FreeEdit() const { return free_; }
  std::string ModeText() const;
  // Called after an item was saved or deleted (the card's figures moved).
  std::function<void()> onChanged;

 private:
  CVekDataCommon::MemberCard card_;
  std::vector<std::pair<std::string, std::string>> items_;  // CardItemID, product name
  int selected_ = -1;
  CVekListCtrl* list_;
  CVekSelectWnd* products_;
  CVekNumberEdit* add_;
  CVekNumberEdit* free_;
  CVekStatic* mode_;
};

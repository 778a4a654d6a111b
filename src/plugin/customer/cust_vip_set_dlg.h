// CCustVipSet ("客户类别设置"): the customer categories (member levels) with their
// points exchange figure, discount and whether members collect points. Saving a category
// also gives its points status to the customers' own cards; a category still in use cannot
// be deleted. Run modally; each save or delete is one transaction.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekEdit;
class CVekListCtrl;
class CVekNumberEdit;
class CVekSelectWnd;
class CVekStatic;

class CCustVipSet : public QDialog {
 public:
  explicit CCustVipSet(QWidget* owner, const std::string& title = "客户类别设置");
  void Run();

  void Reload();
  void SelectRow(int row);
  // Asks for the new category's name ("请输入要新增的类别名称"); false when cancelled.
  bool AskNewCategory();
  void NewEntry();
  bool Save();
  bool DeleteSelected();

  CVekListCtrl* List() const { return list_; }
  CVekEdit* NameEdit() const { return name_; }
  CVekNumberEdit* DiscountEdit() const { return discount_; }
  // "是" or "否".
  CVekSelectWnd* PointsChoice() const { return points_; }
  std::string ModeText() const;

 private:
  CVekListCtrl* list_ = nullptr;
  CVekEdit* name_ = nullptr;
  CVekNumberEdit* discount_ = nullptr;
  CVekSelectWnd* points_ = nullptr;
  CVekStatic* mode_ = nullptr;
  std::string id_;
  std::vector<CustWnd::Row> rows_;
};

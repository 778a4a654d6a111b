// CCustVipScoreSetParent ("设置推荐人"): chooses the referrer of one customer (by name) or
// of several (by code). Candidates are members other than those customers and not
// already below them; saving is one transaction through SetCustParent and reports
// "保存成功！" or "保存失败，请稍后重试！". Run modally.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekEdit;
class CVekListCtrl;

class CCustVipScoreSetParent : public QDialog {
 public:
  // childName for one customer, else childCodes.
  CCustVipScoreSetParent(QWidget* owner, const std::string& childName,
                         const std::vector<std::string>& childCodes);
  // True when a referrer was saved.
  bool Run();

  void Reload();
  // Saves the candidate of that row as the referrer.
  bool Choose(int row);

  CVekListCtrl* List() const { return list_; }
  CVekEdit* SearchEdit() const { return search_; }
  const std::vector<CustWnd::Row>& Candidates() const { return rows_; }

 private:
  std::string childName_;
  std::vector<std::string> childCodes_;
  CVekEdit* search_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  std::vector<CustWnd::Row> rows_;
  bool saved_ = false;
};

// CServicesListDlg ("FFWXM", "服务项目"): the catalogue of service items and course cards,
// searched by name, code, first letters or remark; new (F2), edit (double click), delete with
// its question, and the service types.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"

class CVekEdit;
class CVekListCtrl;

class CServicesListDlg : public CPluginDlg {
 public:
  explicit CServicesListDlg(int mode = 0);

  void Search();
  bool NewItem();
  bool EditSelected();
  bool DeleteSelected();
  bool EditTypes();

  CVekEdit* SearchEdit() const { return search_; }
  CVekListCtrl* List() const { return list_; }
  const std::vector<CustWnd::Row>& Items() const { return rows_; }

 protected:
  bool OnInitDialog() override;

 private:
  const CustWnd::Row* Selected() const;
  CVekEdit* search_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  std::vector<CustWnd::Row> rows_;
};

// CCustCareCenterComunicateDlg ("FKHGTGL", 客户沟通管理): the communication log of all
// customers, filtered by customer category, customer, record or next-contact date range,
// search text, type and status; entries are added, edited and switched between pending
// and processed here. Host command 101 is accepted and ignored.
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"

class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekSelectWnd;
class CVekStatic;

class CCustCareCenterComunicateDlg : public CPluginDlg {
 public:
  explicit CCustCareCenterComunicateDlg(int mode = 0);

  void Search();
  bool NewEntry();
  bool EditSelected();
  bool SetSelectedStatus(int status);

  CVekSelectWnd* Category() const { return category_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* DateKind() const { return dateKind_; }
  CVekDateTime* FromDate() const { return from_; }
  CVekDateTime* ToDate() const { return to_; }
  CVekEdit* SearchEdit() const { return search_; }
  CVekSelectWnd* Type() const { return type_; }
  CVekSelectWnd* Status() const { return status_; }
  CVekListCtrl* List() const { return list_; }
  const std::vector<CustWnd::Row>& Entries() const { return rows_; }

 protected:
  bool OnInitDialog() override;

 private:
  CVekSelectWnd* category_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* dateKind_ = nullptr;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekEdit* search_ = nullptr;
  CVekSelectWnd* type_ = nullptr;
  CVekSelectWnd* status_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekStatic* count_ = nullptr;
  std::vector<CustWnd::Row> rows_;
};

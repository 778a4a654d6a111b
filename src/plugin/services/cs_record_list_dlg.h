// CCSRecordListDlg ("FFWJL", "护理记录"): the care records of a date range (by the day of the
// treatment), filtered by service type, customer, service, adviser and technician, records
// waiting for a call and records still owing; read a page at a time with the totals of the
// whole filter under the list. New (F2), edit (F3 or double click), delete (Del, "否" the
// default), collecting what a record owes, logging its call-back, and the export to .xlsx.
// Host command 101 puts a customer into the customer field and searches.
#pragma once

#include <memory>
#include <string>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"
#include "services/care_records.h"
#include "services/service_wnd.h"

class CVekCheckBox;
class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekSelectWnd;

class CCSRecordListDlg : public CPluginDlg {
 public:
  explicit CCSRecordListDlg(int mode = 0);

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void SetCustomer(const std::string& custName) override;

  void Search();
  bool LoadMore();
  bool NewRecord();
  bool EditSelected();
  bool DeleteSelected();
  bool CollectSelected();
  bool CallbackSelected();
  bool Export();

  CCustomerBLL::CareListFilter Filter() const;
  CVekDateTime* From() const { return from_; }
  CVekDateTime* To() const { return to_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekEdit* ServiceEdit() const { return service_; }
  CVekEdit* AdviserEdit() const { return adviser_; }
  CVekEdit* DoUserEdit() const { return doUser_; }
  CVekSelectWnd* Type() const { return type_; }
  CVekCheckBox* NoCallbackCheck() const { return noCallback_; }
  CVekCheckBox* OwingCheck() const { return owing_; }
  CVekListCtrl* List() const { return list_; }
  CExportBar* ExportBar() const { return export_; }
  const CCustomerBLL::CareListTotals& Totals() const { return totals_; }

 protected:
  bool OnInitDialog() override;

 private:
  const CustWnd::Row* Selected(const char* what);
  std::string pendingCustomer_;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekEdit* service_ = nullptr;
  CVekEdit* adviser_ = nullptr;
  CVekEdit* doUser_ = nullptr;
  CVekSelectWnd* type_ = nullptr;
  CVekCheckBox* noCallback_ = nullptr;
  CVekCheckBox* owing_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CExportBar* export_ = nullptr;
  std::unique_ptr<ServiceWnd::CPagedList> pages_;
  CCustomerBLL::CareListFilter shown_;
  CCustomerBLL::CareListTotals totals_;
};

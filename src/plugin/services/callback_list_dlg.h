// CCallBackListDlg ("FHFJL", "回访记录"): first the records waiting for their follow-up call,
// the earliest reminder first (those due today or before marked "待回访"), then the calls
// logged in a date range, filtered by customer, service, adviser, technician and caller and
// read a page at a time. Log a call for the waiting record chosen (F2), edit a call (F3 or
// double click), delete one (Del, "否" the default), export the calls to .xlsx. Host command
// 101 puts a customer into the customer field and searches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"
#include "services/callbacks.h"
#include "services/service_wnd.h"

class CVekDateTime;
class CVekEdit;
class CVekListCtrlNew;
class CVekListCtrl;
class CVekSelectWnd;

class CCallBackListDlg : public CPluginDlg {
 public:
  explicit CCallBackListDlg(int mode = 0);

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void SetCustomer(const std::string& custName) override;

  void Search();
  bool LogCall();
  bool EditSelected();
  bool DeleteSelected();
  bool Export();

  CCustomerBLL::CallbackListFilter Filter() const;
  CVekDateTime* From() const { return from_; }
  CVekDateTime* To() const { return to_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekEdit* CallerEdit() const { return caller_; }
  CVekListCtrlNew* Waiting() const { return waiting_; }
  CVekListCtrl* List() const { return list_; }
  const std::vector<CustWnd::Row>& WaitingRows() const { return waitingRows_; }
  CExportBar* ExportBar() const { return export_; }

 protected:
  bool OnInitDialog() override;

 private:
  void LoadWaiting();
  std::string pendingCustomer_;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekEdit* service_ = nullptr;
  CVekEdit* adviser_ = nullptr;
  CVekEdit* doUser_ = nullptr;
  CVekEdit* caller_ = nullptr;
  CVekListCtrlNew* waiting_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CExportBar* export_ = nullptr;
  std::unique_ptr<ServiceWnd::CPagedList> pages_;
  std::vector<CustWnd::Row> waitingRows_;
  CCustomerBLL::CallbackListFilter shown_;
};

// CProdRepairDlg ("FFXGL", "返修记录"): the history of serial numbers in a date range: their
// sales and their repairs, newest first ("业务类型", "业务日期", "业务单号", "串号", "备注"), for
// every customer or the one handed over (host command 101). New repair (F2, the serial number
// typed prefilled), open a repair (F3 or double click on a "维修" row), delete one (Del).
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"

class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekStatic;

class CProdRepairDlg : public CPluginDlg {
 public:
  explicit CProdRepairDlg(int mode = 0);

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void SetCustomer(const std::string& custName) override;

  void Search();
  bool NewRepair();
  bool OpenSelected();
  bool DeleteSelected();

  CVekEdit* SerialEdit() const { return serial_; }
  CVekDateTime* From() const { return from_; }
  CVekDateTime* To() const { return to_; }
  CVekListCtrl* List() const { return list_; }
  const std::vector<CustWnd::Row>& Rows() const { return rows_; }
  const std::string& CustomerName() const { return custName_; }

 protected:
  bool OnInitDialog() override;

 private:
  const CustWnd::Row* SelectedRepair();
  std::string custName_, custCode_;
  CVekEdit* serial_ = nullptr;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekStatic* customer_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  std::vector<CustWnd::Row> rows_;
};

// 账目自检: the ledger self-check in a window. The check runs on a worker thread over a
// connection of its own, with a progress bar and a cancel button; each difference is a row
// (ledger, record, figure, stored, from the ledger, the rows behind it), exportable to .xlsx.
// A chosen row can be repaired from its ledger after a question whose default is "否" (an
// administrator's action, logged). While card passwords still use the built-in default key, a
// warning says so above the list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/plugin_dlg.h"
#include "ledger/self_check.h"

class CExportBar;
class CVekListCtrl;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class CLedgerCheckJob;

class CLedgerCheckDlg : public CPluginDlg {
 public:
  explicit CLedgerCheckDlg(int mode = 0);
  ~CLedgerCheckDlg() override;

  // Starts a check (F5); false while one runs.
  bool StartCheck();
  bool Checking() const { return job_ != nullptr; }
  // Waits until the running check has shown its outcome (tests).
  void WaitChecked();
  // Repairs the chosen row's figure (F8) after asking; then checks again.
  bool RepairSelected();
  bool Export();

  const std::vector<CCustomerBLL::LedgerDifference>& Differences() const { return shown_; }
  CVekListCtrl* List() const { return list_; }
  const std::string& Summary() const { return summary_; }

 protected:
  bool OnInitDialog() override;

 private:
  void Poll();
  void Show(const CCustomerBLL::LedgerCheckReport& report);

  std::unique_ptr<CLedgerCheckJob> job_;
  std::vector<CCustomerBLL::LedgerDifference> shown_;
  std::string summary_;
  CVekListCtrl* list_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* warning_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* check_ = nullptr;
  QTimer* timer_ = nullptr;
  CExportBar* export_ = nullptr;
};

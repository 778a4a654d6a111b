// CSaleListDlg ("FKHXSL01", 销售列表): the shop's sale bills. A filter of dates (today
// unless chosen), customer, salesman, bill code or product text and audit state; the list
// pages on demand (a page at a time as it scrolls, or "加载更多"), with the totals of the
// whole filter in the footer (bills, quantity, amount, received, owed). A bill opens in the
// editor (double click, "查看"); ticked bills (or the selected one) can be deleted after a
// question, audited and un-audited, each through one business call that says what it did.
// "导出" writes the whole filter to .xlsx on a worker thread, with a progress bar and
// "取消导出".
//
// Keys: F2 new bill, F3 search, Delete deletes, F9 export. Enter in a filter field searches.
// Host commands: 101 puts the delivered text into the customer field and searches, 105
// reloads the customer list and the rows.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/plugin_dlg.h"
#include "sales/sale_list.h"

class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekSelectWnd;
class CVekStatic;
class CVekToolBar;
class QProgressBar;
class QPushButton;
class QTimer;

class CSaleListDlg : public CPluginDlg {
 public:
  explicit CSaleListDlg(int mode = 0);
  ~CSaleListDlg() override;

  enum Command {
    kCmdNew = 301,
    kCmdOpen,
    kCmdSearch,
    kCmdDelete,
    kCmdAudit,
    kCmdUnaudit,
    kCmdExport,
    kCmdMore,
    kCmdSettle,  // the sales settlement (lock and unlock of past days)
  };
  static constexpr int kPageSize = 100;
  enum Column { kColCode = 0, kColDate, kColKind, kColCustomer, kColSalesman, kColQuantity,
                kColAmount, kColDiscount, kColReceived, kColOwed, kColState, kColUser, kColRemark };

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void OnToolCommand(int id);

  // Runs the filter afresh: the first page and the footer.
  void Search();
  // The next page, when there is one.
  bool LoadMore();
  // Starts the export to path; false when one is running or the path is empty.
  bool StartExport(const std::string& path);
  void CancelExport();
  // Waits for a running export to end and shows its outcome (tests, closing).
  void FinishExport();
  bool Exporting() const { return worker_ != nullptr; }

  CCustomerBLL::SaleListFilter Filter() const;
  CVekDateTime* FromDate() const { return from_; }
  CVekDateTime* ToDate() const { return to_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* Salesman() const { return salesman_; }
  CVekEdit* TextEdit() const { return text_; }
  CVekSelectWnd* AuditSel() const { return audit_; }
  CVekListCtrl* List() const { return list_; }
  CVekToolBar* ToolBar() const { return toolbar_; }
  QProgressBar* Progress() const { return progress_; }
  std::string FooterText() const;
  const std::vector<CCustomerBLL::SaleListRow>& Rows() const { return rows_; }

 protected:
  bool OnInitDialog() override;

 private:
  void AppendRows(const std::vector<CCustomerBLL::SaleListRow>& rows);
  std::vector<int64_t> ChosenBills() const;
  void DeleteChosen();
  void AuditChosen(bool audit);
  void OpenRow(int row);
  void PollExport();

  CVekToolBar* toolbar_ = nullptr;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* salesman_ = nullptr;
  CVekEdit* text_ = nullptr;
  CVekSelectWnd* audit_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekStatic* footer_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* more_ = nullptr;
  QTimer* poll_ = nullptr;

  CCustomerBLL::SaleListFilter filter_;  // of the rows shown
  std::vector<CCustomerBLL::SaleListRow> rows_;
  bool more_rows_ = false;

  // The export's worker and what it reports (written by the worker, read by the poll).
  std::unique_ptr<std::thread> worker_;
  std::atomic<bool> cancel_flag_{false};
  std::atomic<bool> done_flag_{false};
  std::atomic<int> done_rows_{0};
  std::atomic<int> total_rows_{0};
  bool export_ok_ = false;
  std::string export_msg_;  // written by the worker before done_flag_
};

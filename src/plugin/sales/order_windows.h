// What the order and offer windows share: opening the sale bill editor with a bill made
// from an order or a quotation, the line grid's columns (the sale editor's, without the
// columns that only a sale has), a file picked through the interaction object, and the bar
// of an export running on a worker thread.
//
// User-interface thread only.
#pragma once

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sales/sale_draft.h"
#include "vekcontrol/bill_edit.h"

class CPluginDlg;
class QProgressBar;
class QPushButton;
class QTimer;

// Opens a new sale bill editor through the host ("FKHXSD02") and starts the bill d in it,
// unsaved. False (said to the user) when no editor could be opened.
bool OpenSaleEditorWith(CPluginDlg* from, const CCustomerBLL::SaleDraft& d);

// The sale editor's line columns with cost, bonus and serial columns hidden, and, with
// delivered, a last column "已发货".
std::vector<BillEditColumn> OrderLineColumns(bool delivered);
inline constexpr int kOrderColDelivered = 21;

// A file to save, picked in a dialog run through the interaction object under name; "" when
// cancelled. extension (".xlsx", ".pdf"...) is appended when the name lacks it.
std::string PickSaveFile(QWidget* owner, const std::string& name, const char* filter,
                         const std::string& suggested, const std::string& extension);

// An export running on a worker thread, with a progress bar and "取消导出". The job gets
// progress(done, total) and the cancel flag, and returns success with its message; the
// message is shown when it ends.
class COrderExportBar : public QWidget {
 public:
  using Job = std::function<bool(const std::function<void(int, int)>& progress,
                                 const std::atomic<bool>& cancel, std::string& msg)>;
  explicit COrderExportBar(QWidget* parent);
  ~COrderExportBar() override;
  // False when an export is running.
  bool Start(Job job);
  bool Running() const { return worker_ != nullptr; }
  void Cancel() { cancel_ = true; }
  // Waits for the running export and shows its outcome (tests, closing).
  void Finish();
  const std::string& LastMessage() const { return message_; }
  bool LastSucceeded() const { return ok_; }

 private:
  void Poll();
  QProgressBar* bar_;
  QPushButton* cancelButton_;
  QTimer* timer_;
  std::unique_ptr<std::thread> worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> doneRows_{0};
  std::atomic<int> totalRows_{0};
  bool ok_ = false;
  std::string message_;  // written by the worker before done_
};

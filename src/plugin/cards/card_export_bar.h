// CCardExportBar: the progress bar and cancel button of an export running on a worker
// thread (CCardExportJob). Hidden until an export starts; the window keeps working while the
// file is written, and the outcome is said when it is done ("导出成功！", "导出失败！",
// "导出已取消！").
#pragma once

#include <QWidget>

#include <memory>

#include "member/card_lists.h"

class QProgressBar;
class QPushButton;
class QTimer;

class CCardExportBar : public QWidget {
 public:
  explicit CCardExportBar(QWidget* parent);
  ~CCardExportBar() override;
  // Starts the job (taken over); false when an export is still running or the thread did
  // not start.
  bool Start(std::unique_ptr<CVekDataCommon::CCardExportJob> job);
  bool Running() const { return job_ != nullptr; }
  void Cancel();
  // Waits until the running export has finished and its outcome was said (tests).
  void WaitFinished();
  const std::string& LastOutcome() const { return outcome_; }

 private:
  void Poll();

  std::unique_ptr<CVekDataCommon::CCardExportJob> job_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer* timer_;
  std::string outcome_;
};

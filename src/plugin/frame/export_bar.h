// What every list window's export to .xlsx shares: the file picked through the interaction
// object, and the progress bar and cancel button of the export running on a worker thread
// (frame/sheet_export.h).
//
// User-interface thread only.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "frame/sheet_export.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The .xlsx file an export writes to, picked through the interaction object ("ExportFileDlg");
// "" when cancelled. The suggested name keeps Chinese, loses what could leave the folder.
std::string PickExportFile(QWidget* owner, const std::string& suggestedName);

// The progress bar and cancel button of a running export; hidden until one starts. The outcome
// is said when it is done: "导出成功！", "导出失败！", "导出已取消！"; a written file's path then
// stays shown with a button that opens its folder, until closed or the next export.
class CExportBar : public QWidget {
 public:
  explicit CExportBar(QWidget* parent);
  ~CExportBar() override;
  bool Start(std::unique_ptr<CVekDataCommon::CSheetExportJob> job);
  bool Running() const { return job_ != nullptr; }
  void Cancel();
  // Waits until the running export has finished and its outcome was said (tests).
  void WaitFinished();
  const std::string& LastOutcome() const { return outcome_; }
  // The file the last export wrote ("" when it wrote none).
  const std::string& WrittenPath() const { return path_; }

 private:
  void Poll();
  void ShowWritten(bool written);
  std::unique_ptr<CVekDataCommon::CSheetExportJob> job_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer* timer_;
  std::string outcome_;
  std::string path_;
  QLabel* written_;
  QPushButton* openFolder_;
  QPushButton* close_;
};

/*
 * Provides the .xlsx file picker and CExportBar, a strip that drives one CSheetExportJob at a
 * time. Start takes ownership of the job, starts it, shows the strip and starts a 100 ms timer.
 * Poll copies the job's progress into the bar. Once the job has finished, Poll stops the timer,
 * records the outcome and written path, and drops the job. It then either switches the strip to
 * its written-file view or hides it. Cancel only asks the job to stop, and the outcome appears at
 * the next Poll.
 */
#include "frame/export_bar.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "frame/cust_base_dlg.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"

std::string PickExportFile(QWidget* owner, const std::string& suggestedName) {
  QFileDialog dlg(owner);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setNameFilter(QString::fromUtf8("Excel (*.xlsx)"));
  dlg.setDirectory(ToQ(CUtil::GetCurrentPath()));
  std::string name;
  for (const char c : suggestedName)
    name += std::string("/\\:*?\"<>|").find(c) == std::string::npos ? c : '_';
  // An empty name or one starting with a dot gets a leading '_': "" gives "_.xlsx" and ".x" gives
  // "_.x.xlsx".
  if (name.empty() || name[0] == '.') name = "_" + name;
  dlg.selectFile(ToQ(name + ".xlsx"));
  if (RunModalDialog(dlg, "ExportFileDlg") != QDialog::Accepted) return "";
  const QStringList files = dlg.selectedFiles();
  if (files.isEmpty()) return "";
  std::string file = FromQ(files.front());
  // The suffix check is case-sensitive: "out" becomes "out.xlsx", and "A.XLSX" becomes
  // "A.XLSX.xlsx".
  if (file.size() < 5 || file.substr(file.size() - 5) != ".xlsx") file += ".xlsx";
  return file;
}

// Both views share one row, and ShowWritten(false) selects the progress view. The whole strip
// stays hidden until Start.
CExportBar::CExportBar(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  bar_ = new QProgressBar(this);
  bar_->setFormat(QString::fromUtf8("正在导出 %v/%m"));
  cancel_ = new QPushButton(QString::fromUtf8("取消导出"), this);
  row->addWidget(bar_, 1);
  row->addWidget(cancel_);
  // After a written export: where the file went, and a way to its folder.
  written_ = new QLabel(this);
  written_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  openFolder_ = new QPushButton(QString::fromUtf8("打开所在文件夹"), this);
  close_ = new QPushButton(QString::fromUtf8("关闭"), this);
  row->addWidget(written_, 1);
  row->addWidget(openFolder_);
  row->addWidget(close_);
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    // Opens the folder of the path that Poll recorded for the last written export.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(ToQ(path_)).absolutePath()));
  });
  connect(close_, &QPushButton::clicked, this, [this] { setVisible(false); });
  ShowWritten(false);
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  setVisible(false);
}

CExportBar::~CExportBar() {
  if (job_) job_->Cancel();  // the job's destructor waits for its thread
}

bool CExportBar::Start(std::unique_ptr<CVekDataCommon::CSheetExportJob> job) {
  // Refuses a null job and any second job while one is running.
  if (job_ || !job) return false;
  // At least 1 keeps a job whose total is 0 from giving a 0..0 range, which QProgressBar shows as
  // busy.
  bar_->setRange(0, std::max(1, job->Total()));
  bar_->setValue(0);
  outcome_.clear();
  path_.clear();
  ShowWritten(false);
  job_ = std::move(job);
  // If the job fails to start, it is dropped, the failure is announced and the strip stays hidden.
  if (!job_->Start()) {
    job_.reset();
    outcome_ = "导出失败！";
    CustWnd::Tip(outcome_, parentWidget());
    return false;
  }
  setVisible(true);
  timer_->start();
  return true;
}

void CExportBar::Cancel() {
  if (job_) job_->Cancel();
}

void CExportBar::Poll() {
  if (!job_) return;
  bar_->setValue(job_->Done());
  if (!job_->Finished()) return;
  timer_->stop();
  // Cancellation takes precedence over success when the outcome is chosen.
  outcome_ = job_->Cancelled() ? "导出已取消！" : job_->Succeeded() ? "导出成功！" : "导出失败！";
  const bool written = !job_->Cancelled() && job_->Succeeded();
  if (written) path_ = job_->Path();
  job_.reset();
  ShowWritten(written);
  // Only a written export keeps the strip visible, now showing the path. Failures and
  // cancellations hide it.
  setVisible(written);
  CustWnd::Tip(outcome_, parentWidget());
}

void CExportBar::ShowWritten(bool written) {
  bar_->setVisible(!written);
  cancel_->setVisible(!written);
  written_->setVisible(written);
  openFolder_->setVisible(written);
  close_->setVisible(written);
  if (written) written_->setText(ToQ("已导出到：" + path_));
}

void CExportBar::WaitFinished() {
  // Polls directly after pumping events so the loop need not wait for the timer. The job is
  // checked again because processEvents may already have run Poll and dropped it.
  while (job_) {
    QCoreApplication::processEvents();
    if (job_ && job_->Finished()) Poll();
    QThread::msleep(5);
  }
}

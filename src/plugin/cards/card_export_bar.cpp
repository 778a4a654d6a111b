/*
 * Runs the progress row for one export job at a time, and the widget owns that job. Start takes
 * the job and starts a 100 ms timer. Poll copies Done() into the bar, and once the job has
 * finished it stops the timer, sets the outcome, drops the job, hides the row and shows a tip.
 * Cancel only asks the job to stop; the outcome still arrives through Poll.
 */
#include "cards/card_export_bar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "frame/cust_base_dlg.h"

CCardExportBar::CCardExportBar(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  bar_ = new QProgressBar(this);
  bar_->setFormat(QString::fromUtf8("正在导出 %v/%m"));
  cancel_ = new QPushButton(QString::fromUtf8("取消导出"), this);
  row->addWidget(bar_, 1);
  row->addWidget(cancel_);
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  setVisible(false);
}

CCardExportBar::~CCardExportBar() {
  if (job_) job_->Cancel();  // the job's destructor waits for its thread
}

bool CCardExportBar::Start(std::unique_ptr<CVekDataCommon::CCardExportJob> job) {
  if (job_ || !job) return false;
  // At least 1, so a zero Total never gives QProgressBar's 0..0 busy range.
  bar_->setRange(0, std::max(1, job->Total()));
  bar_->setValue(0);
  outcome_.clear();
  job_ = std::move(job);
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

void CCardExportBar::Cancel() {
  if (job_) job_->Cancel();
}

void CCardExportBar::Poll() {
  if (!job_) return;
  bar_->setValue(job_->Done());
  if (!job_->Finished()) return;
  timer_->stop();
  outcome_ = job_->Cancelled() ? "导出已取消！" : job_->Succeeded() ? "导出成功！" : "导出失败！";
  job_.reset();
  setVisible(false);
  CustWnd::Tip(outcome_, parentWidget());
}

void CCardExportBar::WaitFinished() {
  while (job_) {
    QCoreApplication::processEvents();
    // job_ is tested again because processEvents may already have run Poll and cleared it.
    if (job_ && job_->Finished()) Poll();
    QThread::msleep(5);
  }
}

/*
 * Hosts the ledger self-check in a window. CLedgerCheckJob runs CheckLedgers on a worker thread
 * started through CBaseMultiThread and writes its progress into atomics. A 100 ms timer calls
 * Poll, which mirrors that progress on the bar. Once the job has finished, Poll takes the job out
 * of job_, destroys it, and shows the report or a failure or cancel summary. Show copies the
 * differences into shown_, which drives the list, the repair and the export. A non-null job_ means
 * a check is running, and StartCheck and RepairSelected refuse while it is set.
 */
#include "audit/ledger_check_dlg.h"

#include <SQLiteCpp/Database.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "data/db_read.h"
#include "frame/base_multi_thread.h"
#include "frame/cust_base_dlg.h"
#include "frame/export_bar.h"
#include "frame/func_table.h"
#include "vekcontrol/vek_list_ctrl.h"

using CCustomerBLL::LedgerCheckReport;
using CCustomerBLL::LedgerDifference;

// The check on a worker thread, over a read-only connection of its own.
class CLedgerCheckJob : public CBaseMultiThread {
 public:
  explicit CLedgerCheckJob(std::string dbPath) : dbPath_(std::move(dbPath)) {}
  // Cancels and then waits, so the worker thread never outlives the fields it writes.
  ~CLedgerCheckJob() override {
    cancel_ = true;
    WaitForThreads();
  }
  // Run receives this null parameter and ignores it.
  bool Start() { return StartThread(nullptr); }
  void Cancel() { cancel_ = true; }
  bool Cancelled() const { return cancel_; }
  int Done() const { return done_; }
  int Total() const { return total_; }
  bool Finished() const { return finished_; }
  // The outcome, once Finished(): the report, or failed with the reason logged.
  const LedgerCheckReport& Report() const { return report_; }
  bool Failed() const { return failed_; }

  void Run(void*) override {
    try {
      // The worker opens a read-only connection of its own, so it shares no connection with the
      // user-interface thread. The busy timeout lets it wait up to 5000 ms for locks held by
      // writers.
      SQLite::Database db(dbPath_, SQLite::OPEN_READONLY);
      db.setBusyTimeout(5000);
      report_ = CCustomerBLL::CheckLedgers(
          db,
          [this](int done, int total) {
            done_ = done;
            total_ = total;
          },
          &cancel_);
    } catch (const std::exception& e) {
      LogOpError("CLedgerCheckDlg::Check", e);
      failed_ = true;
    }
    // Set last, after report_ and failed_, so a Poll that sees Finished() also sees the outcome.
    finished_ = true;
  }

 private:
  std::string dbPath_;
  std::atomic<bool> cancel_{false};
  // total_ starts at 1 so the bar's range is 0..1 before the first progress call; a 0..0 range
  // would make QProgressBar show a busy indicator instead.
  std::atomic<int> done_{0}, total_{1};
  std::atomic<bool> finished_{false};
  LedgerCheckReport report_;  // written before finished_ is set
  // A plain bool, because it is read only after finished_ has been seen true.
  bool failed_ = false;
};

VEK_REGISTER_FUNC_WINDOW(CLedgerCheckDlg);

CLedgerCheckDlg::CLedgerCheckDlg(int) : CPluginDlg(2099, "账目自检") {}

CLedgerCheckDlg::~CLedgerCheckDlg() = default;

bool CLedgerCheckDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  // Makes a button in the top bar whose click calls the given callback; the callback is copied
  // into the slot.
  auto button = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setMinimumHeight(32);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
    return b;
  };
  check_ = button("开始检查(F5)", [this] { StartCheck(); });
  button("按账目修复(F8)", [this] { RepairSelected(); });
  button("导出", [this] { Export(); });
  status_ = new QLabel(this);
  bar->addWidget(status_, 1);
  progress_ = new QProgressBar(this);
  progress_->setVisible(false);
  bar->addWidget(progress_);
  cancel_ = new QPushButton(QString::fromUtf8("取消"), this);
  cancel_->setVisible(false);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (job_) job_->Cancel();
  });
  bar->addWidget(cancel_);
  layout->addLayout(bar);
  warning_ = new QLabel(this);
  warning_->setStyleSheet("color:#c00000;");
  warning_->setWordWrap(true);
  warning_->setVisible(false);
  layout->addWidget(warning_);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"序号", 50},
                              {"账目", 90},
                              {"记录", 200},
                              {"项目", 110},
                              {"存储值", 100},
                              {"按账目应为", 100},
                              {"账目明细", 420}});
  list_->onDblClick = [this](int, int) { RepairSelected(); };
  layout->addWidget(list_, 1);
  export_ = new CExportBar(this);
  layout->addWidget(export_);
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  for (const auto& [key, action] : std::initializer_list<std::pair<int, std::function<void()>>>{
           {Qt::Key_F5, [this] { StartCheck(); }}, {Qt::Key_F8, [this] { RepairSelected(); }}}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    // The shortcuts fire only while focus is in this window or one of its children.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  }
  // Opening the window is asking for the check.
  QTimer::singleShot(0, this, [this] { StartCheck(); });
  return true;
}

bool CLedgerCheckDlg::StartCheck() {
  // A set job_ means a check is running, so a second one is refused.
  if (job_) return false;
  auto job = std::make_unique<CLedgerCheckJob>(Db().m_strDBPath);
  if (!job->Start()) {
    CustWnd::Say("无法启动检查！", this);
    return false;
  }
  job_ = std::move(job);
  check_->setEnabled(false);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setVisible(true);
  cancel_->setVisible(true);
  status_->setText(QString::fromUtf8("正在检查…"));
  timer_->start();
  return true;
}

void CLedgerCheckDlg::Poll() {
  if (!job_) return;
  progress_->setRange(0, job_->Total());
  progress_->setValue(job_->Done());
  if (!job_->Finished()) return;
  timer_->stop();
  // job_ is emptied before anything is shown, so Checking() is already false for Show and for
  // whatever it triggers. The job is destroyed when this call ends, waiting for a thread that has
  // already set finished_.
  std::unique_ptr<CLedgerCheckJob> job = std::move(job_);
  progress_->setVisible(false);
  cancel_->setVisible(false);
  check_->setEnabled(true);
  if (job->Failed()) {
    summary_ = "检查失败！";
  } else if (job->Cancelled()) {
    summary_ = "检查已取消！";
  } else {
    // Show writes its own summary and status text.
    Show(job->Report());
    return;
  }
  status_->setText(QString::fromUtf8(summary_.c_str()));
}

// Keeps calling Poll on the calling thread until the job is gone. The event loop does not run
// meanwhile, so the timer and the shortcuts are idle.
void CLedgerCheckDlg::WaitChecked() {
  while (job_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Poll();
  }
}

void CLedgerCheckDlg::Show(const LedgerCheckReport& report) {
  // Kept as a copy, so the rows outlive the job and remain the source for repair and export.
  shown_ = report.differences;
  list_->DeleteAllItems();
  for (size_t i = 0; i < shown_.size(); ++i) {
    const LedgerDifference& d = shown_[i];
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    int c = 1;
    // Fills columns 1 to 6, in the order given to AddColumns after the row number.
    for (const std::string* text : {&d.ledger, &d.record, &d.figure, &d.stored, &d.recomputed,
                                    &d.rows})
      list_->SetItemText(row, c++, *text);
  }
  summary_ = shown_.empty()
                 ? "共检查 " + std::to_string(report.figuresChecked) + " 项数字，都与账目一致。"
                 : "发现 " + std::to_string(shown_.size()) +
                       " 处不一致：选中一行按 F8 可按账目修复。";
  status_->setText(QString::fromUtf8(summary_.c_str()));
  std::string notes;
  // The notes are joined one per line; with none, the warning label is hidden.
  for (const std::string& n : report.notes) notes += (notes.empty() ? "" : "\n") + n;
  warning_->setText(QString::fromUtf8(notes.c_str()));
  warning_->setVisible(!notes.empty());
}

bool CLedgerCheckDlg::RepairSelected() {
  const int row = list_->GetSelectedRow();
  // Checked against shown_ rather than the list, so only a row with a difference behind it can be
  // repaired.
  if (row < 0 || row >= static_cast<int>(shown_.size())) {
    CustWnd::Tip("请先选择要修复的一行！", list_);
    return false;
  }
  // While a check runs, shown_ is about to be replaced by its outcome.
  if (job_) {
    CustWnd::Tip("正在检查，请稍候！", list_);
    return false;
  }
  const LedgerDifference d = shown_[row];
  if (!CustWnd::AskDestructive("按账目把" + d.ledger + "[" + d.record + "]的" + d.figure + "从 " +
                                   d.stored + " 改为 " + d.recomputed + "？\n此修改会记入操作日志。",
                               this))
    return false;
  std::string msg;
  const bool ok = CCustomerBLL::RepairLedgerFigure(d, msg);
  CustWnd::Say(msg, this, ok ? 0x40 : 0x30);
  // Checks again whether or not the repair succeeded, so the list follows the database.
  StartCheck();
  return ok;
}

bool CLedgerCheckDlg::Export() {
  if (shown_.empty()) {
    CustWnd::Tip("没有可导出的不一致记录！", list_);
    return false;
  }
  if (export_->Running()) {
    CustWnd::Tip("正在导出，请稍候！", list_);
    return false;
  }
  const std::string path = PickExportFile(this, "账目自检");
  // An empty path means the file choice was abandoned.
  if (path.empty()) return false;
  CVekDataCommon::SheetExport sheet;
  sheet.path = path;
  sheet.title = "账目自检";
  sheet.headers = {"账目", "记录", "项目", "存储值", "按账目应为", "账目明细"};
  for (const LedgerDifference& d : shown_)
    sheet.rows.push_back({d.ledger, d.record, d.figure, d.stored, d.recomputed, d.rows});
  // The export runs in the export bar; this returns whether it started.
  return export_->Start(std::make_unique<CVekDataCommon::CSheetExportJob>(std::move(sheet)));
}

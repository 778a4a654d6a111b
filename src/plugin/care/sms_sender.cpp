/*
 * Runs message-service HTTP calls on worker threads and hands their results back to the thread
 * that owns the object. CSmsBatchRunner sends its batches in order. Run queues each reply under
 * the mutex and posts a queued Deliver, which records replies, reports progress and, once the
 * thread has ended, reports the finish once. CSmsCalls does the same for single jobs and owns each
 * Job from Call until Deliver passes its answer to the callback. The CareSms functions keep
 * background runners in a process-wide set until they finish or FinishBackgroundSends waits for
 * them.
 */
#include "care/sms_sender.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <exception>
#include <memory>
#include <set>

#include "data/db_read.h"
#include "vekcommon/http_helper.h"
#include "vekcommon/super_log.h"

// ---- CSmsBatchRunner ----

CSmsBatchRunner::CSmsBatchRunner(QObject* parent) : QObject(parent) {}

CSmsBatchRunner::~CSmsBatchRunner() {
  // Cancel comes first so the thread stops after the batch on the wire. Deliver then runs
  // directly, so replies already queued are recorded before the object goes.
  cancel_ = true;
  WaitForThreads();
  closing_ = true;  // the owner is going: record, but call nobody back
  Deliver();
}

bool CSmsBatchRunner::Start(const std::string& account,
                            std::vector<CCustomerBLL::SmsBatch> batches) {
  if (running_ || batches.empty()) return false;
  batches_ = std::move(batches);
  account_ = account;
  cancel_ = false;
  threadDone_ = false;
  total_ = recorded_ = 0;
  // Progress counts numbers, not batches: batches of 100 and 40 give a total of 140.
  for (const auto& b : batches_) total_ += b.count;
  running_ = true;
  // Run ignores its parameter, so none is passed.
  if (!StartThread(nullptr)) {
    running_ = false;
    return false;
  }
  return true;
}

void CSmsBatchRunner::Cancel() { cancel_ = true; }

void CSmsBatchRunner::Finish() {
  WaitForThreads();
  Deliver();
}

void CSmsBatchRunner::Run(void*) {
  for (const CCustomerBLL::SmsBatch& b : batches_) {
    if (cancel_) break;
    const std::string reply =
        CHttpHelper::SendSMS(account_, b.numbers, b.message, b.kind, b.requestId);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      replies_.push_back({b.sendId, b.batch, b.count, reply});
    }
    Post();
  }
  // This is set before the last Post, so the Deliver that Post triggers sees the thread ended and
  // fires onFinished.
  threadDone_ = true;
  Post();
}

void CSmsBatchRunner::Post() {
  QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void CSmsBatchRunner::Deliver() {
  for (;;) {
    Reply r;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (replies_.empty()) break;
      r = std::move(replies_.front());
      replies_.pop_front();
    }
    std::string msg;
    if (!CCustomerBLL::RecordSmsBatchReply(r.sendId, r.batch, r.reply, msg))
      CSuperLog::WriteLog("CSmsBatchRunner::Deliver:Error +" + r.sendId + " " + msg, 1, true);
    recorded_ += r.count;
    if (!closing_ && onProgress) onProgress(recorded_, total_);
  }
  // Clearing running_ here keeps a later Deliver from firing onFinished a second time.
  if (running_ && threadDone_) {
    running_ = false;
    if (!closing_ && onFinished) onFinished(cancel_);
  }
}

// ---- CSmsCalls ----

CSmsCalls::CSmsCalls(QObject* parent) : QObject(parent) {}

CSmsCalls::~CSmsCalls() {
  WaitForThreads();
  std::lock_guard<std::mutex> lock(mutex_);
  for (Job* j : answered_) delete j;
  answered_.clear();
}

bool CSmsCalls::Call(std::function<std::string()> work,
                     std::function<void(const std::string&)> done) {
  auto* job = new Job{std::move(work), std::move(done), {}};
  if (!StartThread(job)) {
    delete job;
    return false;
  }
  // Each started job is counted here and uncounted in Deliver when its answer is handed over.
  ++pending_;
  return true;
}

void CSmsCalls::Run(void* param) {
  auto* job = static_cast<Job*>(param);
  job->answer = job->work();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answered_.push_back(job);
  }
  QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void CSmsCalls::Deliver() {
  for (;;) {
    Job* job = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (answered_.empty()) return;
      job = answered_.front();
      answered_.pop_front();
    }
    --pending_;
    // The unique_ptr frees the job even if done throws.
    std::unique_ptr<Job> owned(job);
    if (owned->done) owned->done(owned->answer);
  }
}

// ---- Background sends ----

namespace CareSms {

namespace {
std::set<CSmsBatchRunner*>& Live() {
  // The set is allocated and never freed, so it stays valid however late it is used at exit.
  static std::set<CSmsBatchRunner*>* live = new std::set<CSmsBatchRunner*>;
  return *live;
}
}  // namespace

void SendInBackground(const std::string& sendId) {
  std::vector<CCustomerBLL::SmsBatch> batches;
  try {
    batches = CCustomerBLL::UnsentSmsBatches(sendId);
  } catch (const std::exception& e) {
    LogOpError("CareSms::SendInBackground", e);
    return;
  }
  if (batches.empty()) return;
  auto* runner = new CSmsBatchRunner(QCoreApplication::instance());
  // onFinished runs inside the runner's own Deliver, so the runner is deleted later rather than
  // here.
  runner->onFinished = [runner](bool) {
    Live().erase(runner);
    runner->deleteLater();
  };
  if (!runner->Start(CCustomerBLL::SmsAccount(), std::move(batches))) {
    delete runner;
    return;
  }
  Live().insert(runner);
}

int FinishBackgroundSends() {
  // The loop erases from Live, so it walks a copy.
  const std::set<CSmsBatchRunner*> live = Live();
  for (CSmsBatchRunner* r : live) {
    Live().erase(r);
    r->onFinished = nullptr;  // it is deleted here, not later
    r->Finish();
    delete r;
  }
  return static_cast<int>(live.size());
}

}  // namespace CareSms

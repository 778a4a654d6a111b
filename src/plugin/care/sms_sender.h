// The worker threads of the message service: a runner that sends the batches of one send,
// one after another, with progress and cancel, and a helper for single calls (the balance,
// a template submission, the approval query) whose answer comes back to the user-interface
// thread.
//
// Only the HTTP calls run on the worker thread. Replies are queued and handed back to the
// user-interface thread by a posted event, where they are recorded (RecordSmsBatchReply) and
// the callbacks run. Destroying a runner cancels it, waits for the batch on the wire (bounded
// by the HTTP time-outs) and records every reply that came, so closing a window loses no
// reply; a batch whose reply never came stays unsent and is tried again under its request
// id, which the service sends only once.
#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "care/sms_send.h"
#include "frame/base_multi_thread.h"

class CSmsBatchRunner : public QObject, public CBaseMultiThread {
 public:
  explicit CSmsBatchRunner(QObject* parent = nullptr);
  ~CSmsBatchRunner() override;

  // Sends the batches (of one or more sends) with the account on a new thread. False when
  // it is running already, there is nothing to send, or the thread could not start.
  bool Start(const std::string& account, std::vector<CCustomerBLL::SmsBatch> batches);
  // Stops after the batch on the wire; the rest stays unsent.
  void Cancel();
  // Waits until every batch was sent and records the replies (no cancel).
  void Finish();
  bool Running() const { return running_; }
  bool Cancelled() const { return cancel_; }
  // Numbers of the batches started, and of the batches whose reply was recorded.
  int Total() const { return total_; }
  int Recorded() const { return recorded_; }
  // Records the replies that came (the posted event does this too). User-interface thread.
  void Deliver();

  // Called on the user-interface thread after each recorded batch, and once at the end.
  std::function<void(int recordedNumbers, int totalNumbers)> onProgress;
  std::function<void(bool cancelled)> onFinished;

  void Run(void* param) override;

 private:
  struct Reply {
    std::string sendId;
    int batch = 0;
    int count = 0;
    std::string reply;
  };
  void Post();

  std::mutex mutex_;
  std::deque<Reply> replies_;
  std::vector<CCustomerBLL::SmsBatch> batches_;
  std::string account_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> threadDone_{false};
  bool running_ = false;
  bool closing_ = false;
  int total_ = 0;
  int recorded_ = 0;
};

// Runs single calls of the service on worker threads and hands each answer to its callback
// on the user-interface thread. Destroying it waits for the calls under way; their answers
// are then dropped.
class CSmsCalls : public QObject, public CBaseMultiThread {
 public:
  explicit CSmsCalls(QObject* parent = nullptr);
  ~CSmsCalls() override;
  // False when the thread could not start (done is then not called).
  bool Call(std::function<std::string()> work, std::function<void(const std::string&)> done);
  // Calls still waiting for their answer to be handed over.
  int Pending() const { return pending_; }
  void Deliver();
  void Run(void* param) override;

 private:
  struct Job {
    std::function<std::string()> work;
    std::function<void(const std::string&)> done;
    std::string answer;
  };
  std::mutex mutex_;
  std::deque<Job*> answered_;
  int pending_ = 0;
};

namespace CareSms {
// Sends what a send still has unsent on a worker thread owned by nobody (the notices): the
// replies are recorded as they come and the runner goes when done.
void SendInBackground(const std::string& sendId);
// Waits for every background send and records its replies (tests, shut-down). Returns how
// many were still running.
int FinishBackgroundSends();
}  // namespace CareSms

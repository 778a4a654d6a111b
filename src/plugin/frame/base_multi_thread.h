// CBaseMultiThread: the base of objects that run work on short worker threads (the
// member-card window loads in the background with it).
//
// StartThread(param) runs Run(param) on a new thread. A process-wide registry, guarded
// by a lock, holds every running thread; a thread removes its own entry when Run
// returns. Destroying an object waits until the threads running its Run have finished
// (a thread is never killed: that would leave locks held and memory lost). A derived
// class whose Run uses its own members calls WaitForThreads() in its destructor, and Run
// may poll StopRequested() to finish early.
#pragma once

#include <atomic>
#include <cstddef>

class CBaseMultiThread {
 public:
  CBaseMultiThread() = default;
  virtual ~CBaseMultiThread();
  CBaseMultiThread(const CBaseMultiThread&) = delete;
  CBaseMultiThread& operator=(const CBaseMultiThread&) = delete;

  virtual void Run(void* param) = 0;

  // False when the thread could not start (nothing is registered then).
  bool StartThread(void* param);
  // Threads of all objects still registered.
  static std::size_t RunningThreadCount();
  // Threads of this object still running.
  std::size_t ThreadCount() const;

 protected:
  // Asks this object's threads to stop and blocks until they have finished.
  void WaitForThreads();
  bool StopRequested() const { return stop_.load(); }

 private:
  std::atomic<bool> stop_{false};
};

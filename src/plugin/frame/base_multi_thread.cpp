#include "frame/base_multi_thread.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/thread.h"

namespace {

struct ThreadRegistry {
  std::mutex mutex;
  std::condition_variable finished;
  std::map<std::thread::id, CBaseMultiThread*> threads;  // thread -> the object it runs
};

ThreadRegistry& Registry() {
  // Never destroyed: detached threads may still finish while the process exits.
  static ThreadRegistry* registry = new ThreadRegistry;
  return *registry;
}

}  // namespace

CBaseMultiThread::~CBaseMultiThread() { WaitForThreads(); }

bool CBaseMultiThread::StartThread(void* param) {
  ThreadRegistry& r = Registry();
  // The lock is held until the entry is in, so the new thread cannot finish first.
  std::lock_guard<std::mutex> lock(r.mutex);
  std::thread::id id = StartDetachedThread([this, param] {
    Run(param);
    ThreadRegistry& reg = Registry();
    std::lock_guard<std::mutex> done(reg.mutex);
    reg.threads.erase(std::this_thread::get_id());
    reg.finished.notify_all();
  });
  if (id == std::thread::id()) return false;
  r.threads[id] = this;
  return true;
}

std::size_t CBaseMultiThread::RunningThreadCount() {
  ThreadRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.threads.size();
}

std::size_t CBaseMultiThread::ThreadCount() const {
  ThreadRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::size_t n = 0;
  for (const auto& entry : r.threads) n += entry.second == this ? 1 : 0;
  return n;
}

void CBaseMultiThread::WaitForThreads() {
  stop_.store(true);
  ThreadRegistry& r = Registry();
  std::unique_lock<std::mutex> lock(r.mutex);
  r.finished.wait(lock, [&] {
    for (const auto& entry : r.threads) {
      if (entry.second == this) return false;
    }
    return true;
  });
  stop_.store(false);
}

/*
 * Starts detached threads and reports a start failure through OutputDebugString and a default
 * thread id, which AfxBeginThread turns into false.
 */
#include "platform/thread.h"

#include <system_error>

#include "platform/debug_output.h"

std::thread::id StartDetachedThread(std::function<void()> body) {
  try {
    std::thread worker(std::move(body));
    // The id is read before detach, after which the thread object no longer has one.
    std::thread::id id = worker.get_id();
    worker.detach();
    return id;
  } catch (const std::system_error& e) {
    OutputDebugString(std::string("StartDetachedThread failed: ") + e.what());
    return {};
  }
}

bool AfxBeginThread(AFX_THREADPROC proc, void* param) {
  if (!proc) return false;
  return StartDetachedThread([proc, param] { proc(param); }) != std::thread::id();
}

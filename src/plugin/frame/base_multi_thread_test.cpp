/*
 * Checks CBaseMultiThread's process-wide thread registry from two sides. Many short threads on two
 * objects must all run and leave no registry entry behind. Destroying one object must stop and
 * wait for only its own threads. Counter adds the int each thread is given. Sleeper loops until
 * StopRequested, so only WaitForThreads ends it. Both destructors call WaitForThreads so that no
 * thread outlives the members it touches.
 */
#include "frame/base_multi_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

class Counter : public CBaseMultiThread {
 public:
  ~Counter() override { WaitForThreads(); }
  void Run(void* param) override {
    runs.fetch_add(1);
    sum.fetch_add(*static_cast<int*>(param));
  }
  std::atomic<int> runs{0};
  std::atomic<int> sum{0};
};

class Sleeper : public CBaseMultiThread {
 public:
  ~Sleeper() override { WaitForThreads(); }
  void Run(void*) override {
    while (!StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished.store(true);
  }
  std::atomic<bool> finished{false};
};

// Polls every millisecond for up to 10 seconds and returns without failing, so a timeout shows up
// in the EXPECTs that follow.
void WaitUntil(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(BaseMultiThread, ManyShortThreadsLeaveNoEntry) {
  static int values[4] = {1, 2, 3, 4};
  Counter a, b;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(a.StartThread(&values[i % 4]));
    ASSERT_TRUE(b.StartThread(&values[(i + 1) % 4]));
  }
  WaitUntil([&] {
    return a.runs == 200 && b.runs == 200 && CBaseMultiThread::RunningThreadCount() == 0;
  });
  EXPECT_EQ(a.runs, 200);
  // Each of the four values is passed 50 times in 200 starts, so each object's sum is 50 × 10 =
  // 500.
  EXPECT_EQ(a.sum, 50 * (1 + 2 + 3 + 4));
  EXPECT_EQ(b.sum, 50 * (1 + 2 + 3 + 4));
  EXPECT_EQ(CBaseMultiThread::RunningThreadCount(), 0u);
}

TEST(BaseMultiThread, DestroyingWaitsForItsOwnThreadsOnly) {
  Sleeper other;
  ASSERT_TRUE(other.StartThread(nullptr));
  auto doomed = std::make_unique<Sleeper>();
  ASSERT_TRUE(doomed->StartThread(nullptr));
  ASSERT_TRUE(doomed->StartThread(nullptr));
  EXPECT_EQ(doomed->ThreadCount(), 2u);
  EXPECT_EQ(CBaseMultiThread::RunningThreadCount(), 3u);
  doomed.reset();  // asks its threads to stop and waits for them
  EXPECT_EQ(CBaseMultiThread::RunningThreadCount(), 1u);
  EXPECT_EQ(other.ThreadCount(), 1u);
  // other's thread is still looping. Sleeper's destructor stops it when the test ends.
  EXPECT_FALSE(other.finished);
}

}  // namespace

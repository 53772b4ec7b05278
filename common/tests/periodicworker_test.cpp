#include "common/periodicworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto kDeadline = 30s;  // generous: only a broken stop comes near it

// Counts passes and lets the test wait for a number of them.
class PassCounter {
 public:
  void Pass() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_passes;
    m_cv.notify_all();
  }
  bool WaitFor(int passes) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, kDeadline, [&] { return m_passes >= passes; });
  }
  int Passes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_passes;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_passes = 0;
};

// Stops on another thread so that a stop that fails to interrupt a wait shows
// as a failure, not as a hung test.
bool StopsPromptly(CPeriodicWorker& worker) {
  auto done = std::async(std::launch::async, [&] { worker.Stop(); });
  return done.wait_for(kDeadline) == std::future_status::ready;
}

TEST(PeriodicWorker, StartsAtMostOnceWhileRunning) {
  CPeriodicWorker worker("test");
  PassCounter counter;
  EXPECT_FALSE(worker.IsRunning());
  ASSERT_TRUE(worker.Start([&] {
    counter.Pass();
    return CPeriodicWorker::Millis(1h);
  }));
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_FALSE(worker.Start([&] {
    counter.Pass();
    return CPeriodicWorker::Millis(1h);
  })) << "a second start while the flag is set does nothing";
  ASSERT_TRUE(counter.WaitFor(1));
  ASSERT_TRUE(StopsPromptly(worker)) << "stop interrupts the hour-long wait";
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(counter.Passes(), 1);
}

TEST(PeriodicWorker, StopInterruptsTheFirstDelay) {
  CPeriodicWorker worker("test");
  std::atomic<int> passes{0};
  ASSERT_TRUE(worker.Start(
      [&] {
        ++passes;
        return CPeriodicWorker::Millis(0);
      },
      1h));
  ASSERT_TRUE(StopsPromptly(worker));
  EXPECT_EQ(passes.load(), 0);
}

TEST(PeriodicWorker, StopWhenNotRunningReturnsAndRestartWorks) {
  CPeriodicWorker worker("test");
  worker.Stop();  // never started
  PassCounter counter;
  for (int round = 1; round <= 3; ++round) {
    ASSERT_TRUE(worker.Start([&] {
      counter.Pass();
      return CPeriodicWorker::Millis(1h);
    })) << "round " << round;
    ASSERT_TRUE(counter.WaitFor(round));
    ASSERT_TRUE(StopsPromptly(worker));
    worker.Stop();  // second stop returns at once
  }
  EXPECT_EQ(counter.Passes(), 3) << "each start ran a new loop";
}

TEST(PeriodicWorker, ZeroWaitRunsBackToBack) {
  CPeriodicWorker worker("test");
  PassCounter counter;
  ASSERT_TRUE(worker.Start([&] {
    counter.Pass();
    return CPeriodicWorker::Millis(0);
  }));
  EXPECT_TRUE(counter.WaitFor(1000));
  ASSERT_TRUE(StopsPromptly(worker));
}

TEST(PeriodicWorker, StepMayStopItsOwnThread) {
  CPeriodicWorker worker("test");
  PassCounter counter;
  ASSERT_TRUE(worker.Start([&] {
    worker.Stop();  // must not join itself
    counter.Pass();
    return CPeriodicWorker::Millis(0);
  }));
  ASSERT_TRUE(counter.WaitFor(1));
  EXPECT_FALSE(worker.IsRunning());
  ASSERT_TRUE(worker.Start([&] {
    counter.Pass();
    return CPeriodicWorker::Millis(1h);
  })) << "the ended thread is joined and a new one starts";
  ASSERT_TRUE(counter.WaitFor(2));
  ASSERT_TRUE(StopsPromptly(worker));
  EXPECT_EQ(counter.Passes(), 2);
}

// A wake runs the step again at once, whether it arrives while the worker
// waits or while the step still runs (as a new deadline does for the reaper).
TEST(PeriodicWorker, AWakeIsNeverLost) {
  struct Case {
    const char* what;
    bool wakeInsideStep;
  };
  for (const Case& c : {Case{"woken while waiting until woken", false}, Case{"woken while the step runs", true}}) {
    SCOPED_TRACE(c.what);
    CPeriodicWorker worker("test");
    PassCounter counter;
    ASSERT_TRUE(worker.Start([&] {
      if (c.wakeInsideStep && counter.Passes() == 0) worker.Wake();
      counter.Pass();
      return CPeriodicWorker::kUntilWoken;
    }));
    ASSERT_TRUE(counter.WaitFor(1));
    if (!c.wakeInsideStep) worker.Wake();
    EXPECT_TRUE(counter.WaitFor(2)) << "the second pass ran";
    ASSERT_TRUE(StopsPromptly(worker)) << "stop ends a wait without a deadline";
  }
}

TEST(PeriodicWorker, DestructorStopsAndJoins) {
  PassCounter counter;
  {
    CPeriodicWorker worker("test");
    ASSERT_TRUE(worker.Start([&] {
      counter.Pass();
      return CPeriodicWorker::Millis(1h);
    }));
    ASSERT_TRUE(counter.WaitFor(1));
  }
  EXPECT_EQ(counter.Passes(), 1);
}

}  // namespace

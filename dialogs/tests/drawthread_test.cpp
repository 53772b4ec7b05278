#include "dialogs/drawthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Result = CDrawThread::PassResult;

// Records the steps in order and lets the test wait for a number of passes.
struct Script {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> steps;  // 'b' begin, 'p' pass, 'e' end
  std::vector<Result> results;

  void Record(char step) {
    std::lock_guard<std::mutex> lock(mutex);
    steps.push_back(step);
    changed.notify_all();
  }
  Result Pass() {
    Record('p');
    std::lock_guard<std::mutex> lock(mutex);
    const std::size_t n = static_cast<std::size_t>(std::count(steps.begin(), steps.end(), 'p'));
    return n <= results.size() ? results[n - 1] : Result::kIdle;
  }
  bool WaitFor(char step, long times) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return std::count(steps.begin(), steps.end(), step) >= times; });
  }
  CDrawThread::Steps Steps() {
    return {[this] { Record('b'); }, [this] { return Pass(); }, [this] { Record('e'); }};
  }
};

// Busy passes follow each other at once; an idle pass waits (an hour here), and
// stopping ends that wait, then runs the end step.
TEST(DrawThread, BusyPassesRunOnIdleWaitsStopWakes) {
  Script script;
  script.results = {Result::kBusy, Result::kBusy, Result::kIdle};
  CDrawThread thread;
  thread.Start(0ms, 1h, script.Steps());
  ASSERT_TRUE(script.WaitFor('p', 3));
  EXPECT_TRUE(thread.IsRunning());
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(script.steps, (std::vector<char>{'b', 'p', 'p', 'p', 'e'}));
}

// A pass that ends the loop runs the end step without a stop.
TEST(DrawThread, EndingPassLeavesTheLoop) {
  Script script;
  script.results = {Result::kBusy, Result::kEnd};
  CDrawThread thread;
  thread.Start(0ms, 1h, script.Steps());
  ASSERT_TRUE(script.WaitFor('e', 1));
  thread.Stop();
  EXPECT_EQ(script.steps, (std::vector<char>{'b', 'p', 'p', 'e'}));
}

// Stopped during its start delay, the thread runs no pass, only the end step.
TEST(DrawThread, StopDuringTheStartDelay) {
  Script script;
  CDrawThread thread;
  thread.Start(1h, 1h, script.Steps());
  thread.Stop();
  EXPECT_EQ(script.steps, (std::vector<char>{'e'}));
  // Restartable, and the destructor stops it.
  thread.Start(0ms, 1h, script.Steps());
  ASSERT_TRUE(script.WaitFor('p', 1));
}

}  // namespace

// A UI-thread executor for tests that drive a component from the test's own
// thread: posted tasks and timers are kept, with their delays, and run only
// when the test says, so a spacing of timers is a step, not a wait. The thread
// that made it is the UI thread: a UI-thread-only call from any other asserts.
#pragma once

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "common/uiexecutor.h"

class CManualExecutor final : public IUiExecutor {
 public:
  bool PostTask(LoopTask task) override {
    m_tasks.push_back(std::move(task));
    m_delays.push_back(Clock::duration::zero());
    return true;
  }
  TimerId RunAfter(Clock::duration delay, LoopTask task) override {
    m_tasks.push_back(std::move(task));
    m_delays.push_back(delay);
    return m_delays.size();
  }
  bool IsCurrent() const override { return std::this_thread::get_id() == m_thread; }

  // Runs the tasks kept so far, oldest first (those they post wait for the
  // next call); false when there were none.
  bool RunDue() {
    std::vector<LoopTask> due;
    due.swap(m_tasks);
    for (LoopTask& task : due) task();
    return !due.empty();
  }
  // Forgets the tasks kept so far without running them.
  void Drop() { m_tasks.clear(); }
  // The delay of every task kept so far, in the order they came.
  const std::vector<Clock::duration>& Delays() const { return m_delays; }

 private:
  const std::thread::id m_thread = std::this_thread::get_id();
  std::vector<LoopTask> m_tasks;
  std::vector<Clock::duration> m_delays;
};

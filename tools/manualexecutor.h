// A UI-thread executor for tests that drive a component from the test's own
// thread: posted tasks and timers are kept, with their delays, and run only
// when the test says, so a spacing of timers is a step, not a wait.
#pragma once

#include <chrono>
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
  // The test's thread is the UI thread.
  bool IsCurrent() const override { return true; }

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
  std::vector<LoopTask> m_tasks;
  std::vector<Clock::duration> m_delays;
};

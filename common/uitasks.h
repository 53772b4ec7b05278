// The UI-thread tasks of one object that lives there (a dialog): posted from
// any thread through the one executor, they run only while their owner lives;
// those still queued when it goes are dropped unrun. The owner keeps this as a
// member, stops its own threads before it goes, and is destroyed on the UI
// thread, where the tasks run: so a task never starts on a freed owner.
//
// Post and RunAfter from any thread, but not while the owner is destroyed;
// the destructor on the UI thread. Not copyable.
#pragma once

#include <memory>
#include <utility>

#include "common/uiexecutor.h"

class CUiTasks {
 public:
  explicit CUiTasks(IUiExecutor& ui) : m_ui(ui), m_alive(std::make_shared<char>(0)) {}
  CUiTasks(const CUiTasks&) = delete;
  CUiTasks& operator=(const CUiTasks&) = delete;

  // Queues the task behind those already queued. False after the executor quit.
  bool Post(LoopTask task) { return m_ui.PostTask(Guard(std::move(task))); }
  // Runs the task once the delay passed. 0 after the executor quit.
  IUiExecutor::TimerId RunAfter(IUiExecutor::Clock::duration delay, LoopTask task) {
    return m_ui.RunAfter(delay, Guard(std::move(task)));
  }
  // What UI-thread-only methods of the owner call first.
  void AssertCurrent() const { m_ui.AssertCurrent(); }
  IUiExecutor& Executor() const { return m_ui; }

 private:
  LoopTask Guard(LoopTask task) const {
    return [alive = std::weak_ptr<char>(m_alive), task = std::move(task)]() mutable {
      // The owner is destroyed on this thread, so it cannot go while the task runs.
      if (!alive.expired()) task();
    };
  }

  IUiExecutor& m_ui;
  std::shared_ptr<char> m_alive;  // its weak copies tell the tasks whether the owner lives
};

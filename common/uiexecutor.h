// The one road to the UI thread: post a task, run one after a delay, and ask
// whether the caller is on it. The event loop implements it; components and
// dialogs are handed it instead of a hub, and UI-thread-only methods assert it
// in debug and sanitizer builds.
#pragma once

#include <cassert>
#include <chrono>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

// A move-only callable: lets a task own move-only payloads (events, messages).
class LoopTask {
 public:
  LoopTask() = default;
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, LoopTask> &&
                                              std::is_invocable_v<std::decay_t<F>&>>>
  LoopTask(F&& f)  // NOLINT: implicit on purpose, so lambdas pass as tasks
      : m_impl(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}
  LoopTask(LoopTask&&) noexcept = default;
  LoopTask& operator=(LoopTask&&) noexcept = default;

  void operator()() { m_impl->Call(); }
  explicit operator bool() const { return m_impl != nullptr; }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void Call() = 0;
  };
  template <class F>
  struct Impl final : Base {
    template <class G>
    explicit Impl(G&& g) : f(std::forward<G>(g)) {}
    void Call() override { f(); }
    F f;
  };
  std::unique_ptr<Base> m_impl;
};

class IUiExecutor {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;

  virtual ~IUiExecutor() = default;

  // Queues a task for the UI thread, behind those already queued. Any thread.
  // False after quit: the task is then destroyed before this returns.
  virtual bool PostTask(LoopTask task) = 0;
  // Runs the task on the UI thread once the delay passed. Any thread. 0 after
  // quit (the task is destroyed), else an id.
  virtual TimerId RunAfter(Clock::duration delay, LoopTask task) = 0;
  // True on the UI thread; before any thread ran it, every thread counts as the
  // UI thread (start-up, and tests that drive a component without a loop). Any
  // thread.
  virtual bool IsCurrent() const = 0;

  // What UI-thread-only methods call first: in debug and sanitizer builds it
  // stops the program when called off the UI thread; nothing in release builds.
  void AssertCurrent() const {
#ifndef NDEBUG
    assert(IsCurrent() && "UI-thread method off the UI thread");
#endif
  }
};

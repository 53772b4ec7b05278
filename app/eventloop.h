// The UI thread's queue: tasks posted from any thread run one at a time, in the
// order they were posted, on the thread that runs the loop; timers run a task at
// a given time on the same thread. Quitting is queued like a task: what was
// posted before the quit still runs, and whatever is posted afterwards, or still
// waits on a timer, is destroyed with its payload.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "common/uiexecutor.h"

class CEventLoop final : public IUiExecutor {
 public:
  CEventLoop() = default;
  // Destroys whatever is still queued. Not while another thread runs the loop.
  ~CEventLoop() override;
  CEventLoop(const CEventLoop&) = delete;
  CEventLoop& operator=(const CEventLoop&) = delete;

  // Queues a task. Thread safe. Returns false after Quit: the task is then
  // destroyed before this returns, on the calling thread.
  bool PostTask(LoopTask task) override;

  // Runs the task on the loop at (or soon after) the given time; timers due at
  // the same time run in the order they were set. Thread safe. Returns 0 after
  // Quit (the task is destroyed), else an id for CancelTimer.
  TimerId RunAt(Clock::time_point when, LoopTask task);
  TimerId RunAfter(Clock::duration delay, LoopTask task) override {
    return RunAt(Clock::now() + delay, std::move(task));
  }
  // Drops a timer that has not run yet; true when it was dropped. Thread safe.
  bool CancelTimer(TimerId id);

  // Queues the end of the loop behind what is already queued. Thread safe and
  // idempotent; also valid before Run.
  void Quit();
  bool IsQuitting() const;

  // Runs tasks and timers on the calling thread, which becomes the loop thread,
  // until the quit is reached. Call once.
  void Run();

  // For a loop driven from outside (a toolkit's main thread): runs what is due
  // now without waiting, and returns when the next timer falls due, if any.
  // Must be called from one thread, the loop thread.
  std::optional<Clock::time_point> RunPending();
  // Called (on the posting thread, outside the loop's lock) whenever a task is
  // queued, a timer is set or the loop quits, so an outside driver can schedule
  // RunPending. Set before any other thread posts.
  void SetWakeup(std::function<void()> wakeup) { m_wakeup = std::move(wakeup); }

  // True on the thread that runs (or last ran) the loop. Thread safe.
  bool IsInLoopThread() const;
  // The loop's thread, or any thread before one ran the loop. Thread safe.
  bool IsCurrent() const override;

 private:
  struct Item {
    LoopTask task;
    bool quit = false;
  };
  // Takes the next runnable item under the lock: a due timer first, then the
  // queue's head. False when nothing is runnable; `next` gets the earliest timer.
  bool TakeNext(std::unique_lock<std::mutex>& lock, Item& out, std::optional<Clock::time_point>& next);
  void Finish(std::unique_lock<std::mutex>& lock);
  void Wake();
  static void RunTask(LoopTask& task);

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Item> m_queue;                                      // guarded by m_mutex
  std::map<std::pair<Clock::time_point, TimerId>, LoopTask> m_timers;  // guarded
  std::map<TimerId, Clock::time_point> m_timerIndex;             // guarded
  TimerId m_nextTimer = 1;                                       // guarded
  bool m_quitQueued = false;                                     // guarded
  bool m_finished = false;                                       // guarded
  std::thread::id m_loopThread;                                  // guarded
  std::function<void()> m_wakeup;
};

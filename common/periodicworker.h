// The one worker-thread helper: a thread that runs a step, waits as long as the
// step asked, and runs it again until stopped. The wait ends early on Stop (the
// loop ends) or on Wake (the step runs at once), so neither waits out a period.
// Built on std::jthread: Stop requests the thread's stop, which interrupts the
// wait, and joins it.
//
// Owned by the component whose work it runs; not copyable. Start and Stop from
// the owner's thread; Wake and IsRunning from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

class CPeriodicWorker {
 public:
  using Millis = std::chrono::milliseconds;
  // One pass; returns how long to wait before the next pass.
  using Step = std::function<Millis()>;
  // A step's answer for "until woken or stopped".
  static constexpr Millis kUntilWoken = Millis::max();

  // name: the thread's name in debuggers and top (the first 15 characters).
  explicit CPeriodicWorker(std::string name);
  // Stops and joins.
  ~CPeriodicWorker();
  CPeriodicWorker(const CPeriodicWorker&) = delete;
  CPeriodicWorker& operator=(const CPeriodicWorker&) = delete;

  // Sets the run flag and starts the thread, which waits `firstDelay`, then
  // calls `step` and waits what it returned, for as long as the flag stays set.
  // Does nothing and returns false when the flag is already set. Owner's thread.
  bool Start(Step step, Millis firstDelay = Millis(0));

  // Clears the flag, ends the thread's wait and joins it; a step already running
  // finishes first. Returns at once when the flag is clear. Owner's thread; from
  // the worker's own step it only clears the flag (the next Start or the
  // destructor joins).
  void Stop();

  // Ends the current wait, or the next one when a step is running, so the step
  // runs again at once. Any thread.
  void Wake();

  // The run flag. Any thread.
  bool IsRunning() const;
  const std::string& Name() const { return m_strName; }

 private:
  // Waits up to `delay`; false when the loop is to end.
  bool WaitFor(const std::stop_token& stop, Millis delay);
  void Loop(const std::stop_token& stop, Step step, Millis firstDelay);

  const std::string m_strName;
  mutable std::mutex m_mutex;
  std::condition_variable_any m_cv;
  bool m_bRun = false;         // guarded by m_mutex
  bool m_bWoken = false;       // guarded by m_mutex
  std::thread::id m_workerId;  // guarded by m_mutex
  std::jthread m_thread;       // owner's thread only
};

// One of the hub's worker threads: a run flag, a loop that waits between passes
// on a condition variable (so a stop interrupts the wait at once), and a join
// when stopped. Started at most once while its flag is set.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CWorkerThread {
 public:
  using Millis = std::chrono::milliseconds;
  // One pass of the loop; returns how long to wait before the next pass.
  using Step = std::function<Millis()>;

  explicit CWorkerThread(std::string name);
  // Stops and joins.
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Sets the run flag and starts the thread, which waits `firstDelay`, then
  // calls `step` and waits what it returned, for as long as the flag stays set.
  // Does nothing and returns false when the flag is already set.
  // Owner thread (the UI thread for the hub's threads).
  bool Start(Step step, Millis firstDelay = Millis(0));

  // Clears the flag, wakes the thread's wait and joins it; a step already
  // running finishes first. Returns at once when the flag is clear. Owner
  // thread; from the worker's own thread it only clears the flag (the next
  // Start or the destructor joins).
  void Stop();

  // The run flag. Any thread.
  bool IsRunning() const;
  const std::string& Name() const { return m_strName; }

 private:
  // Waits up to `delay`; false when the flag was cleared meanwhile.
  bool WaitFor(Millis delay);
  void Loop(Step step, Millis firstDelay);

  const std::string m_strName;
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bRun = false;  // guarded by m_mutex
  std::thread::id m_workerId;  // guarded by m_mutex
  std::thread m_thread;  // owner thread only
};

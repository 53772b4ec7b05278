// A drawing view's thread: waits its start delay, runs passes while its run
// flag is set, waits between passes when one found nothing new, and is joined
// when stopped. Every wait ends at once when the thread is stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CDrawThread {
 public:
  enum class PassResult { kIdle, kBusy, kEnd };
  struct Steps {
    std::function<void()> begin;        // after the start delay, before the first pass
    std::function<PassResult()> pass;   // kIdle: wait; kEnd: leave the loop
    std::function<void()> end;          // after the last pass, however the loop ended
  };

  CDrawThread() = default;
  CDrawThread(const CDrawThread&) = delete;
  CDrawThread& operator=(const CDrawThread&) = delete;
  // Stops and joins.
  ~CDrawThread();

  // Starts the thread (stopping a previous one first). The delays are the
  // waits before the first pass and after an idle pass. Owner's thread only.
  void Start(std::chrono::milliseconds startDelay, std::chrono::milliseconds idleDelay, Steps steps);
  // Clears the run flag, wakes the thread and waits until it has ended. Owner's
  // thread only, never the drawing thread itself.
  void Stop();
  // The run flag: set from Start until Stop. Any thread.
  bool IsRunning() const;

 private:
  void Run(std::chrono::milliseconds startDelay, std::chrono::milliseconds idleDelay, const Steps& steps);
  // Waits up to the delay; false when stopped meanwhile.
  bool Wait(std::chrono::milliseconds delay);

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_bRun = false;
  std::thread m_thread;
};

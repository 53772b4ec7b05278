// Closes connections that stay silent too long after they were accepted: a board
// that never identifies itself, a work client that never sends its init. A
// server watches each connection from its accept and forgets it once it has
// introduced itself or closed; a connection still watched when its time is up is
// handed to the close callback, once, on the reaper's own thread.
//
// Threads: Watch and Forget from any thread; Start and Stop from the owner's
// thread. The close callback runs on the reaper's worker thread with no lock
// held and may call Watch or Forget.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "common/periodicworker.h"

class CIdleReaper {
 public:
  using Clock = std::chrono::steady_clock;
  using CloseFn = std::function<void(std::uint32_t connId)>;

  explicit CIdleReaper(CloseFn close);
  CIdleReaper(const CIdleReaper&) = delete;
  CIdleReaper& operator=(const CIdleReaper&) = delete;
  // Stops the thread.
  ~CIdleReaper();

  // Starts the thread with the time a connection may stay watched; a second Start
  // while running changes nothing. Owner's thread.
  void Start(std::chrono::milliseconds timeout);
  // Ends and joins the thread and forgets every connection. Owner's thread, never
  // the close callback.
  void Stop();

  // Starts the connection's time; ignored while stopped. Any thread.
  void Watch(std::uint32_t connId);
  // The connection introduced itself or closed. Any thread.
  void Forget(std::uint32_t connId);
  std::size_t Watched() const;

 private:
  // One pass: closes what is due; returns the wait until the next deadline.
  CPeriodicWorker::Millis Pass();

  const CloseFn m_close;
  mutable std::mutex m_mutex;
  bool m_bRunning = false;                                 // under m_mutex
  std::chrono::milliseconds m_timeout{0};                  // under m_mutex
  std::map<std::uint32_t, Clock::time_point> m_deadlines;  // under m_mutex
  // Last: stopped before the state its passes read goes.
  CPeriodicWorker m_worker{"IdleReaper"};
};

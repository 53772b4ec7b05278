// Wakes one data client's sender thread: news for it (a point of a board it
// waits on, a board added, a position moved back, its meeting resumed) or the
// end of its client. A pause for pacing ignores news; only the end cuts it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class CSenderWake {
 public:
  CSenderWake() = default;
  CSenderWake(const CSenderWake&) = delete;
  CSenderWake& operator=(const CSenderWake&) = delete;

  // Something may be sendable now. Any thread.
  void Notify() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bNews) {
      m_bNews = true;
      m_cv.notify_one();
    }
  }
  // Ends the current wait so that it tests its stop condition again; the
  // caller changed that condition first. Any thread.
  void Interrupt() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cv.notify_all();
  }
  // Forgets news given so far, before the sender looks at what it could send.
  // The sender thread.
  void Arm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bNews = false;
  }
  // Until news since Arm, stopped() or `most` passed. The sender thread.
  template <class Stopped>
  void WaitForNews(std::chrono::milliseconds most, Stopped stopped) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, most, [&] { return m_bNews || stopped(); });
  }
  // Until `period` passed or stopped(). The sender thread.
  template <class Stopped>
  void Pause(std::chrono::milliseconds period, Stopped stopped) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, period, [&] { return stopped(); });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bNews = false;  // under m_mutex
};

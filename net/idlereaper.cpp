#include "net/idlereaper.h"

#include <vector>

CIdleReaper::CIdleReaper(CloseFn close) : m_close(std::move(close)) {}

CIdleReaper::~CIdleReaper() { Stop(); }

void CIdleReaper::Start(std::chrono::milliseconds timeout) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_bRunning) {
    return;
  }
  m_bRunning = true;
  m_timeout = timeout;
  m_thread = std::thread([this] { Run(); });
}

void CIdleReaper::Stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRunning = false;
    m_deadlines.clear();
    thread = std::move(m_thread);
  }
  m_wake.notify_all();
  if (thread.joinable()) {
    thread.join();
  }
}

void CIdleReaper::Watch(std::uint32_t connId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bRunning) {
    return;
  }
  const bool wasEmpty = m_deadlines.empty();
  m_deadlines[connId] = Clock::now() + m_timeout;
  if (wasEmpty) {
    m_wake.notify_all();
  }
}

void CIdleReaper::Forget(std::uint32_t connId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_deadlines.erase(connId);
}

std::size_t CIdleReaper::Watched() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_deadlines.size();
}

void CIdleReaper::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_bRunning) {
    if (m_deadlines.empty()) {
      m_wake.wait(lock, [this] { return !m_bRunning || !m_deadlines.empty(); });
      continue;
    }
    // A full pass: cheap next to the connections it bounds, and it needs no
    // order among the deadlines.
    Clock::time_point next = Clock::time_point::max();
    const Clock::time_point now = Clock::now();
    std::vector<std::uint32_t> due;
    for (auto it = m_deadlines.begin(); it != m_deadlines.end();) {
      if (it->second <= now) {
        due.push_back(it->first);
        it = m_deadlines.erase(it);
      } else {
        next = std::min(next, it->second);
        ++it;
      }
    }
    if (!due.empty()) {
      lock.unlock();
      for (std::uint32_t connId : due) {
        m_close(connId);
      }
      lock.lock();
      continue;
    }
    m_wake.wait_until(lock, next);
  }
}

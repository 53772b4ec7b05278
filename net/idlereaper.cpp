#include "net/idlereaper.h"

#include <algorithm>
#include <vector>

CIdleReaper::CIdleReaper(CloseFn close) : m_close(std::move(close)) {}

CIdleReaper::~CIdleReaper() { Stop(); }

void CIdleReaper::Start(std::chrono::milliseconds timeout) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bRunning) {
      return;
    }
    m_bRunning = true;
    m_timeout = timeout;
  }
  m_worker.Start([this] { return Pass(); });
}

void CIdleReaper::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRunning = false;
    m_deadlines.clear();
  }
  m_worker.Stop();
}

void CIdleReaper::Watch(std::uint32_t connId) {
  bool wasEmpty = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bRunning) {
      return;
    }
    wasEmpty = m_deadlines.empty();
    m_deadlines[connId] = Clock::now() + m_timeout;
  }
  // An empty reaper waits until woken; a later deadline never comes first.
  if (wasEmpty) {
    m_worker.Wake();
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

CPeriodicWorker::Millis CIdleReaper::Pass() {
  std::vector<std::uint32_t> due;
  Clock::time_point next = Clock::time_point::max();
  Clock::time_point now;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A full pass: cheap next to the connections it bounds, and it needs no
    // order among the deadlines.
    now = Clock::now();
    for (auto it = m_deadlines.begin(); it != m_deadlines.end();) {
      if (it->second <= now) {
        due.push_back(it->first);
        it = m_deadlines.erase(it);
      } else {
        next = std::min(next, it->second);
        ++it;
      }
    }
  }
  if (!due.empty()) {
    for (std::uint32_t connId : due) {
      m_close(connId);
    }
    return CPeriodicWorker::Millis(0);
  }
  if (next == Clock::time_point::max()) {
    return CPeriodicWorker::kUntilWoken;
  }
  // Rounded up, so that the next pass finds the deadline passed.
  return std::chrono::ceil<CPeriodicWorker::Millis>(next - now);
}

#include "common/periodicworker.h"

#include <pthread.h>

#include <utility>

CPeriodicWorker::CPeriodicWorker(std::string name) : m_strName(std::move(name)) {}

CPeriodicWorker::~CPeriodicWorker() {
  Stop();
  if (m_thread.joinable()) m_thread.join();
}

bool CPeriodicWorker::Start(Step step, Millis firstDelay) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bRun) return false;
  }
  // A thread that stopped itself is joined before the new one starts.
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRun = true;
    m_bWoken = false;
  }
  m_thread = std::jthread([this, step = std::move(step), firstDelay](std::stop_token stop) mutable {
    Loop(stop, std::move(step), firstDelay);
  });
  // The kernel keeps 15 characters of a thread's name.
  ::pthread_setname_np(m_thread.native_handle(), m_strName.substr(0, 15).c_str());
  return true;
}

void CPeriodicWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bRun) return;
    m_bRun = false;
    // The worker's own step: the loop sees the flag once the step returns, and
    // m_thread is the owner's to touch.
    if (m_workerId == std::this_thread::get_id()) return;
  }
  m_thread.request_stop();
  if (m_thread.joinable()) m_thread.join();
}

void CPeriodicWorker::Wake() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bWoken = true;
  }
  m_cv.notify_all();
}

bool CPeriodicWorker::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bRun;
}

bool CPeriodicWorker::WaitFor(const std::stop_token& stop, Millis delay) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto ready = [this] { return !m_bRun || m_bWoken; };
  if (delay == kUntilWoken) {
    m_cv.wait(lock, stop, ready);
  } else if (delay.count() > 0) {
    m_cv.wait_for(lock, stop, delay, ready);
  }
  m_bWoken = false;
  return m_bRun && !stop.stop_requested();
}

void CPeriodicWorker::Loop(const std::stop_token& stop, Step step, Millis firstDelay) {
  {
    // m_thread is not ours to read: the owner may still be assigning it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workerId = std::this_thread::get_id();
  }
  if (!WaitFor(stop, firstDelay)) return;
  while (true) {
    const Millis wait = step();
    if (!WaitFor(stop, wait)) return;
  }
}

#include "dialogs/drawthread.h"

#include <utility>

CDrawThread::~CDrawThread() { Stop(); }

void CDrawThread::Start(std::chrono::milliseconds startDelay, std::chrono::milliseconds idleDelay, Steps steps) {
  Stop();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRun = true;
  }
  m_thread = std::thread([this, startDelay, idleDelay, s = std::move(steps)] { Run(startDelay, idleDelay, s); });
}

void CDrawThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRun = false;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

bool CDrawThread::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bRun;
}

bool CDrawThread::Wait(std::chrono::milliseconds delay) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_wake.wait_for(lock, delay, [this] { return !m_bRun; });
  return m_bRun;
}

void CDrawThread::Run(std::chrono::milliseconds startDelay, std::chrono::milliseconds idleDelay, const Steps& steps) {
  if (Wait(startDelay)) {
    if (steps.begin) {
      steps.begin();
    }
    while (IsRunning()) {
      const PassResult result = steps.pass ? steps.pass() : PassResult::kEnd;
      if (result == PassResult::kEnd) {
        break;
      }
      if (result == PassResult::kIdle && !Wait(idleDelay)) {
        break;
      }
    }
  }
  if (steps.end) {
    steps.end();
  }
}

#include "app/workerthread.h"

#include <pthread.h>

CWorkerThread::CWorkerThread(std::string name) : m_strName(std::move(name)) {}

CWorkerThread::~CWorkerThread() {
  Stop();
  if (m_thread.joinable()) m_thread.join();
}

bool CWorkerThread::Start(Step step, Millis firstDelay) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bRun) return false;
  }
  // A thread that stopped itself (or was stopped from its own thread) is
  // joined before the new one starts.
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRun = true;
  }
  m_thread = std::thread([this, step = std::move(step), firstDelay]() mutable {
    Loop(std::move(step), firstDelay);
  });
  // Thread names show in debuggers and top; the kernel keeps 15 characters.
  ::pthread_setname_np(m_thread.native_handle(), m_strName.substr(0, 15).c_str());
  return true;
}

void CWorkerThread::Stop() {
  bool fromWorker;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bRun) return;
    m_bRun = false;
    fromWorker = m_workerId == std::this_thread::get_id();
  }
  m_cv.notify_all();
  if (fromWorker) return;
  if (m_thread.joinable()) m_thread.join();
}

bool CWorkerThread::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bRun;
}

bool CWorkerThread::WaitFor(Millis delay) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (delay.count() > 0) m_cv.wait_for(lock, delay, [this] { return !m_bRun; });
  return m_bRun;
}

void CWorkerThread::Loop(Step step, Millis firstDelay) {
  {
    // m_thread is not ours to read: the owner may still be assigning it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workerId = std::this_thread::get_id();
  }
  if (!WaitFor(firstDelay)) return;
  while (true) {
    const Millis wait = step();
    if (!WaitFor(wait)) return;
  }
}

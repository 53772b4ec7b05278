#include "dialogs/uicallqueue.h"

#include <utility>

CUiCallQueue::CUiCallQueue(QObject* parent) : QObject(parent) {}

CUiCallQueue::~CUiCallQueue() = default;

void CUiCallQueue::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
    if (m_bWakePending) return;
    m_bWakePending = true;
  }
  QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void CUiCallQueue::Drain() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    calls.swap(m_calls);
    // Cleared with the take: a post made while these run wakes the next drain.
    m_bWakePending = false;
  }
  for (auto& call : calls) call();
}

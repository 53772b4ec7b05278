#include "app/boardsender.h"

#include <chrono>

namespace {
constexpr auto kSendIdleWait = std::chrono::milliseconds(50);  // the ring is empty
}  // namespace

void CBoardSender::Start() {
  m_thread.Start([this] { return SendNext() ? CWorkerThread::Millis(0) : CWorkerThread::Millis(kSendIdleWait); });
}

bool CBoardSender::SendNext() {
  // The item stays the ring's and valid until this thread pops again.
  const tagSendItem* item = m_ring.Pop();
  if (item == nullptr) return false;
  m_send(*item);
  return true;
}

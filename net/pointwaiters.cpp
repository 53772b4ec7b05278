#include "net/pointwaiters.h"

#include <algorithm>

#include "net/senderwake.h"

void CPointWaiters::Add(CSenderWake& wake) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_waiters.push_back(&wake);
  m_nCount.fetch_add(1, std::memory_order_seq_cst);
}

void CPointWaiters::Remove(CSenderWake& wake) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find(m_waiters.begin(), m_waiters.end(), &wake);
  if (it != m_waiters.end()) {
    m_waiters.erase(it);
    m_nCount.fetch_sub(1, std::memory_order_seq_cst);
  }
}

void CPointWaiters::Notify() {
  if (m_nCount.load(std::memory_order_seq_cst) == 0) {
    return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  for (CSenderWake* wake : m_waiters) {
    wake->Notify();
  }
}

#include "dialogs/repaintqueue.h"

bool CRepaintQueue::Add(const tagDrawRect& rect) {
  if (rect.IsEmpty()) {
    return false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pending.Unite(rect);
  if (m_bPosted) {
    return false;
  }
  m_bPosted = true;
  return true;
}

tagDrawRect CRepaintQueue::Take() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const tagDrawRect taken = m_pending;
  m_pending = {};
  m_bPosted = false;
  return taken;
}

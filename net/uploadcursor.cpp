#include "net/uploadcursor.h"

void CUploadCursor::Restart() {
  Request([](State& s) {
    s.position = 0;
    return true;
  });
}

CUploadCursor::State CUploadCursor::Current() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pending.value_or(m_state);
}

std::optional<CUploadCursor::Pass> CUploadCursor::BeginPass(int count, int maxPoints) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_pending) {
    m_state = *m_pending;
    m_pending.reset();
  }
  const int from = m_state.position;
  if (m_state.seqBase < 0 || from < 0 || from >= count) return std::nullopt;
  const int end = count - from > maxPoints ? from + maxPoints : count;
  return Pass{m_state.seqBase, from, end, m_state.timeOffset};
}

bool CUploadCursor::EndPass(const Pass& pass) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_pending) return false;
  m_state.position = pass.end;
  return true;
}

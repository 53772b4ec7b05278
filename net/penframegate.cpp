#include "net/penframegate.h"

#include <algorithm>

CPenFrameGate::Verdict CPenFrameGate::Admit(std::int64_t nowMs, int stored, int ratePerSecond, int pointsMax) {
  if (pointsMax > 0 && stored >= pointsMax) {
    ++m_pending.nFull;
    return Verdict::kFull;
  }
  if (ratePerSecond <= 0) {
    return Verdict::kTake;
  }
  const std::int64_t rate = ratePerSecond;
  const std::int64_t capacity = rate * kBurstSeconds * 1000;
  if (!m_bStarted) {
    m_bStarted = true;
    m_nLastMs = nowMs;
    m_nCredit = capacity;
  } else if (nowMs > m_nLastMs) {
    // One frame costs 1000; a millisecond earns `rate`.
    m_nCredit = std::min(capacity, m_nCredit + (nowMs - m_nLastMs) * rate);
    m_nLastMs = nowMs;
  }
  if (m_nCredit < 1000) {
    ++m_pending.nOverRate;
    return Verdict::kOverRate;
  }
  m_nCredit -= 1000;
  return Verdict::kTake;
}

bool CPenFrameGate::TakeReport(std::int64_t nowMs, Report& out) {
  if (m_pending.nOverRate == 0 && m_pending.nFull == 0) {
    return false;
  }
  if (m_bReported && nowMs - m_nLastReportMs < kReportIntervalMs) {
    return false;
  }
  out = m_pending;
  m_pending = Report{};
  m_bReported = true;
  m_nLastReportMs = nowMs;
  return true;
}

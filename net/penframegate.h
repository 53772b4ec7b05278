// Admission of one board's pen frames: a rate far above any real board's (a token
// bucket that lets a stalled link catch up) and a cap on the points its record
// stores. Frames refused are counted and reported at most once a second.
//
// Not thread safe: owned by a board record and used under its receive lock.
#pragma once

#include <cstdint>

class CPenFrameGate {
 public:
  enum class Verdict { kTake, kOverRate, kFull };

  // Drops counted since the last report.
  struct Report {
    std::int64_t nOverRate = 0;
    std::int64_t nFull = 0;
  };

  // Seconds of the rate that a link may deliver at once after a stall.
  static constexpr std::int64_t kBurstSeconds = 2;
  static constexpr std::int64_t kReportIntervalMs = 1000;

  // Whether one more frame may go in. nowMs is any monotonic millisecond clock;
  // stored is the record's point count. A non-positive rate or cap bounds nothing.
  Verdict Admit(std::int64_t nowMs, int stored, int ratePerSecond, int pointsMax);
  // True (and the counts, which start again from 0) when frames were refused and
  // the last report is at least kReportIntervalMs old.
  bool TakeReport(std::int64_t nowMs, Report& out);

 private:
  bool m_bStarted = false;
  std::int64_t m_nLastMs = 0;
  std::int64_t m_nCredit = 0;  // thousandths of a frame
  std::int64_t m_nLastReportMs = 0;
  bool m_bReported = false;
  Report m_pending;
};

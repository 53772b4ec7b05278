// Integer smoothing of one pen slot's path: each new input point becomes three
// points that ease from the previous smoothed point towards it. Every division
// truncates toward zero, so the output is the same on every platform.
//
// Threads: not locked; one drawing thread feeds a slot.
#pragma once

#include <array>

struct tagInkPoint {
  int x = 0;
  int y = 0;
  bool operator==(const tagInkPoint&) const = default;
};

class CStrokeSmoother {
 public:
  static constexpr int kDivisor = 3;
  static constexpr int kScale = 3 * kDivisor;
  static constexpr int kOffset = kScale / 2;

  // Starts a stroke at (x, y) (sub-pixels) and returns that point unchanged.
  tagInkPoint First(int x, int y);
  // Feeds the next input point; returns the three smoothed points to draw, in order.
  std::array<tagInkPoint, 3> Next(int x, int y);

 private:
  int m_nX0 = 0, m_nX1 = 0, m_nX2 = 0;
  int m_nY0 = 0, m_nY1 = 0, m_nY2 = 0;
  std::array<tagInkPoint, 3> m_outputs{};
};

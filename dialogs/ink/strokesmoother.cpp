#include "dialogs/ink/strokesmoother.h"

#include <cstddef>

namespace {
constexpr int d = CStrokeSmoother::kDivisor;
constexpr int s = CStrokeSmoother::kScale;
constexpr int o = CStrokeSmoother::kOffset;

// One axis of a step: the previous smoothed value v0 and previous input v1 move
// towards the new input v2. Returns the three eased values and updates v0, v1.
std::array<int, 3> Ease(int& v0, int& v1, int v2) {
  const int a = (v2 - v1) / d + v1;
  const int k = 2 * (v2 - v1) / d + v1;
  const int e = (v1 - v0) / d + v0;
  const int g = (a - e) / d + e;
  const int i = (k - g) / d + g;
  v0 = i;
  v1 = v2;
  return {e, g, i};
}
}  // namespace

tagInkPoint CStrokeSmoother::First(int x, int y) {
  m_nX0 = m_nX1 = m_nX2 = x * s + o;
  m_nY0 = m_nY1 = m_nY2 = y * s + o;
  return {x, y};
}

std::array<tagInkPoint, 3> CStrokeSmoother::Next(int x, int y) {
  m_nX2 = x * s + o;
  m_nY2 = y * s + o;
  const std::array<int, 3> xs = Ease(m_nX0, m_nX1, m_nX2);
  const std::array<int, 3> ys = Ease(m_nY0, m_nY1, m_nY2);
  for (std::size_t n = 0; n < 3; ++n) {
    m_outputs[n] = {xs[n] / s, ys[n] / s};
  }
  return m_outputs;
}

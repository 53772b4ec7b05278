#include "dialogs/boardstroke.h"

#include <algorithm>
#include <cmath>

namespace {
CTimedPoint FromRecord(const QZPenRecord& r) {
  return CTimedPoint(r.x, r.y, r.fracX, r.fracY, r.pressure, r.time, r.kind, r.count);
}
}  // namespace

float CBoardStroke::PenWidthFromPressure(float pressure, float base) {
  float low = 0.1f;
  float high = 1.5f;
  if (base > 3.0f) {
    low = 0.01f;
    high = 1.0f;
  }
  float factor = 0;
  if (pressure < 0.05f) {
    factor = low;
  } else if (pressure > 0.95f) {
    factor = high;
  } else {
    factor = low + (high - low) * (pressure - 0.05f) / (0.95f - 0.05f);
  }
  return base * factor;
}

int CBoardStroke::CurveSteps(int d, float w1, float w2) {
  if (d >= 21) {
    return 20;
  }
  if (d >= 11) {
    return 12;
  }
  if (d >= 5) {
    const float diff = std::fabs(w2 - w1);
    if (diff > 3.0f) {
      return 20;
    }
    return diff > 2.0f ? 12 : 8;
  }
  return d >= 3 ? 4 : 1;
}

std::optional<CBoardStroke::Curve> CBoardStroke::CurveOfLastThree(const Area& area) const {
  if (m_points.size() < 3) {
    return std::nullopt;
  }
  const CTimedPoint& p0 = m_points[m_points.size() - 3];
  const CTimedPoint& p1 = m_points[m_points.size() - 2];
  const CTimedPoint& p2 = m_points[m_points.size() - 1];
  const float w = static_cast<float>(area.width);
  const float h = static_cast<float>(area.height);
  const float l = static_cast<float>(area.left);
  const float t = static_cast<float>(area.top);
  auto at = [&](const CTimedPoint& p) { return PointF{p.m_fNormX * w + l, p.m_fNormY * h + t}; };
  const PointF q0 = at(p0);
  const PointF k = at(p1);
  const PointF q2 = at(p2);
  const PointF a{(q0.x + k.x) / 2, (q0.y + k.y) / 2};
  const PointF b{(k.x + q2.x) / 2, (k.y + q2.y) / 2};
  const float w1 = PenWidthFromPressure(p1.m_fWeight, m_penWidth);
  const float w2 = PenWidthFromPressure(p2.m_fWeight, m_penWidth);
  const int d = static_cast<int>(std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + 0.5f);
  const int steps = CurveSteps(d, w1, w2);

  Curve curve;
  curve.points.reserve(static_cast<std::size_t>(steps) + 1);
  curve.points.push_back(a);
  float minX = a.x;
  float maxX = a.x;
  float minY = a.y;
  float maxY = a.y;
  for (int i = 1; i <= steps; ++i) {
    const float s = static_cast<float>(i) / static_cast<float>(steps);
    const float u = 1.0f - s;
    const PointF p{u * u * a.x + 2 * u * s * k.x + s * s * b.x, u * u * a.y + 2 * u * s * k.y + s * s * b.y};
    curve.points.push_back(p);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  curve.box = {static_cast<int>(std::floor(minX)) - 5, static_cast<int>(std::floor(minY)) - 5,
               static_cast<int>(std::ceil(maxX)) + 5, static_cast<int>(std::ceil(maxY)) + 5};
  return curve;
}

std::vector<CBoardStroke::Curve> CBoardStroke::OnPen(const QZPenRecord& record, int penMode, const Area& area) {
  std::vector<Curve> curves;
  auto appendAndDraw = [&] {
    m_points.push_back(FromRecord(record));
    if (auto c = CurveOfLastThree(area)) {
      curves.push_back(std::move(*c));
    }
  };
  switch (record.event) {
    case 1:
      if (penMode == 1) {
        m_penDown = true;
        m_points.push_back(FromRecord(record));
        m_points.push_back(FromRecord(record));
      }
      break;
    case 2:
      if (m_penDown) {
        if (record.kind == 5) {
          appendAndDraw();
        }
        appendAndDraw();
      }
      break;
    case 3:
      if (m_penDown) {
        appendAndDraw();
        appendAndDraw();
        m_points.clear();
        m_penDown = false;
      }
      break;
    default:
      break;
  }
  return curves;
}

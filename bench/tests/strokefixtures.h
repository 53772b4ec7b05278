// Strokes drawn for the tests: point lists in page pixels, times 10 ms apart.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "bench/benchrecords.h"
#include "bench/strokeanalysis.h"

namespace qz::bench::test {

using PointList = std::vector<std::pair<int, int>>;

inline std::unique_ptr<tagHWStrokeStruct> MakeStroke(int index, const PointList& points) {
  auto stroke = std::make_unique<tagHWStrokeStruct>(index);
  int t = 0;
  for (const auto& [x, y] : points) {
    stroke->addStrokePoint(x, y, -1, t);
    t += 10;
  }
  return stroke;
}

inline std::unique_ptr<tagHWStrokeStruct> MakeAnalysedStroke(int index, const PointList& points) {
  auto stroke = MakeStroke(index, points);
  AnalyseStroke(stroke.get());
  return stroke;
}

// Points from (x0, y0) to (x1, y1), both included, every `step` pixels along the
// longer axis.
inline PointList Line(int x0, int y0, int x1, int y1, int step) {
  PointList out;
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  const int span = std::max(std::abs(dx), std::abs(dy));
  const int n = std::max(1, span / step);
  for (int i = 0; i <= n; ++i) out.emplace_back(x0 + dx * i / n, y0 + dy * i / n);
  return out;
}

// Joins polylines, dropping each later one's first point (it repeats the corner).
inline PointList Join(std::initializer_list<PointList> parts) {
  PointList out;
  for (const PointList& part : parts) {
    for (size_t i = out.empty() ? 0 : 1; i < part.size(); ++i) out.push_back(part[i]);
  }
  return out;
}

// The right angle the worked examples use: along the top every 25 pixels, then down.
inline PointList RightAngle() { return Join({Line(0, 0, 100, 0, 25), Line(100, 0, 100, 100, 25)}); }

}  // namespace qz::bench::test

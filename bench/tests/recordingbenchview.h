// A bench view that records what the analyses draw and trace.
#pragma once

#include <string>
#include <vector>

#include "bench/benchview.h"

namespace qz::bench::test {

class CRecordingBenchView final : public IBenchView {
 public:
  struct Rect {
    tagHWRect rect;
    tagBenchColour colour;
  };
  void DrawMarkRect(const tagHWRect& rect, tagBenchColour colour) override { m_rects.push_back({rect, colour}); }
  void PresentMarkLayer() override { ++m_presents; }
  void OnBlocksReplaced() override { ++m_blockRefreshes; }
  void Trace(std::string_view text) override { m_trace.emplace_back(text); }

  std::vector<tagHWRect> RectsIn(tagBenchColour colour) const {
    std::vector<tagHWRect> out;
    for (const Rect& r : m_rects) {
      if (r.colour == colour) out.push_back(r.rect);
    }
    return out;
  }

  std::vector<Rect> m_rects;
  int m_presents = 0;
  int m_blockRefreshes = 0;
  std::vector<std::string> m_trace;
};

}  // namespace qz::bench::test

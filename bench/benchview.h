// What the bench's analyses need from the bench dialog: drawing on its mark layer,
// refreshing its block grid and its debug trace. The dialog implements it; tests
// record the calls. Nothing here knows a toolkit.
//
// Threads: every call comes on the bench's UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/benchrecords.h"

// An opaque or translucent colour, as the layers take it.
struct tagBenchColour {
  std::uint8_t a = 255;
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const tagBenchColour&) const = default;
};

namespace qz::bench {
inline constexpr tagBenchColour kMarkRed{255, 255, 0, 0};  // the bench's mark colour
inline constexpr tagBenchColour kMarkGreen{255, 0, 255, 0};
}  // namespace qz::bench

class IBenchView {
 public:
  virtual ~IBenchView() = default;
  // A rectangle outline on the mark layer, with the bench's mark width.
  virtual void DrawMarkRect(const tagHWRect& rect, tagBenchColour colour) = 0;
  // The mark layer drawn onto the page bitmap and the visible part shown.
  virtual void PresentMarkLayer() = 0;
  // The block list was replaced: grid rows cleared and the block grid filled again.
  virtual void OnBlocksReplaced() = 0;
  // One line of the debug trace.
  virtual void Trace(std::string_view text) = 0;
};

// Draws nothing and drops the trace: for callers without a dialog.
class CNullBenchView final : public IBenchView {
 public:
  void DrawMarkRect(const tagHWRect&, tagBenchColour) override {}
  void PresentMarkLayer() override {}
  void OnBlocksReplaced() override {}
  void Trace(std::string_view) override {}
};

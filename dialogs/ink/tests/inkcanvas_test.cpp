#include "dialogs/ink/inkcanvas.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialogs/ink/pixelbuffer.h"
#include "dialogs/ink/strokerenderer.h"

namespace {

constexpr std::uint32_t kRed = 0x0000FF;  // red in the low byte

std::vector<std::uint32_t> Row(const CPixelBuffer& b, int y, int from, int to) {
  std::vector<std::uint32_t> row;
  for (int x = from; x < to; ++x) row.push_back(b.GetPixel(x, y));
  return row;
}

std::uint32_t RedOver(int level) {  // red stays full, green and blue at level
  const auto v = static_cast<std::uint32_t>(level);
  return 0xFF | v << 8 | v << 16;
}

// A stroke through the canvas: start at (10, 10), then (12, 10) smooths to
// points too close for a stamp, then (14, 10) reaches two more stamps: the same
// three stamps as a 16 sub-pixel line.
TEST(InkCanvas, StrokeIsSmoothedThenStamped) {
  CPixelBuffer buffer(20, 20);
  CInkCanvas canvas;
  canvas.SetTarget(20, 20, &buffer);
  CStrokeRenderer* renderer = canvas.GetRenderer(0, 3, kRed);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->Color(), kRed);

  canvas.AddPoint(0, 10, 10, CInkCanvas::kStrokeStart, 0);
  const std::vector<std::uint32_t> started = Row(buffer, 9, 7, 15);
  EXPECT_EQ(started, (std::vector<std::uint32_t>{0xFFFFFF, RedOver(235), RedOver(101), RedOver(101), RedOver(235),
                                                 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
  canvas.AddPoint(0, 12, 10, CInkCanvas::kStrokeMove, 0);
  EXPECT_EQ(Row(buffer, 9, 7, 15), started);
  canvas.AddPoint(0, 14, 10, CInkCanvas::kStrokeEnd, 0);
  EXPECT_EQ(Row(buffer, 9, 7, 15), (std::vector<std::uint32_t>{0xFFFFFF, RedOver(235), RedOver(93), RedOver(36),
                                                               RedOver(37), RedOver(93), RedOver(235), 0xFFFFFF}));
}

// Points for a slot without a renderer are dropped whole: nothing is drawn and
// the slot's smoother is not fed, so the later stroke is a fresh canvas's.
TEST(InkCanvas, SlotWithoutRendererIgnoresPoints) {
  CPixelBuffer early(20, 20);
  CPixelBuffer fresh(20, 20);
  CInkCanvas a;
  CInkCanvas b;
  a.SetTarget(20, 20, &early);
  b.SetTarget(20, 20, &fresh);
  a.AddPoint(0, 3, 3, CInkCanvas::kStrokeStart, 0);
  a.AddPoint(0, 15, 15, CInkCanvas::kStrokeMove, 0);
  EXPECT_EQ(Row(early, 3, 0, 20), std::vector<std::uint32_t>(20, 0xFFFFFF));
  for (CInkCanvas* c : {&a, &b}) {
    c->GetRenderer(0, 3, 0);
    c->AddPoint(0, 9, 9, CInkCanvas::kStrokeMove, 0);
    c->AddPoint(0, 12, 9, CInkCanvas::kStrokeMove, 0);
  }
  for (int y = 0; y < 20; ++y) EXPECT_EQ(Row(early, y, 0, 20), Row(fresh, y, 0, 20)) << "row " << y;
}

TEST(InkCanvas, KindsWidthsAndSlots) {
  CPixelBuffer buffer(20, 20);
  CInkCanvas canvas;
  canvas.SetTarget(20, 20, &buffer);
  EXPECT_EQ(canvas.GetRenderer(-1, 3, 0), nullptr);
  EXPECT_EQ(canvas.GetRenderer(CInkCanvas::kSlots, 3, 0), nullptr);
  EXPECT_EQ(canvas.AddPoint(CInkCanvas::kSlots, 5, 5, 0, 0), 1);
  CStrokeRenderer* renderer = canvas.GetRenderer(7, 3, 0);
  // A width above 0 changes the brush before the point; an unknown kind draws nothing.
  canvas.AddPoint(7, 10, 10, 5, 9);
  EXPECT_EQ(renderer->BrushSize(), 9);
  EXPECT_EQ(Row(buffer, 10, 0, 20), std::vector<std::uint32_t>(20, 0xFFFFFF));
  // The next stroke start asks for size 3 again and keeps the renderer.
  EXPECT_EQ(canvas.GetRenderer(7, 3, 0), renderer);
  EXPECT_EQ(renderer->BrushSize(), 3);
  canvas.ReleaseRenderers();
  canvas.AddPoint(7, 10, 10, CInkCanvas::kStrokeStart, 0);
  EXPECT_EQ(Row(buffer, 10, 0, 20), std::vector<std::uint32_t>(20, 0xFFFFFF));
}

// Far-away points stay within the engine's arithmetic and draw nothing here.
TEST(InkCanvas, HugeCoordinatesAreHeld) {
  CPixelBuffer buffer(20, 20);
  CInkCanvas canvas;
  canvas.SetTarget(20, 20, &buffer);
  canvas.GetRenderer(0, 3, 0);
  canvas.AddPoint(0, 2000000000, -2000000000, CInkCanvas::kStrokeStart, 0);
  canvas.AddPoint(0, 2000000000, -2000000000, CInkCanvas::kStrokeMove, 0);
  EXPECT_EQ(Row(buffer, 10, 0, 20), std::vector<std::uint32_t>(20, 0xFFFFFF));
}

}  // namespace

#include "dialogs/ink/strokerenderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialogs/ink/pixelbuffer.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
// Red 0x20, green 0x80, blue 0xC0 (red in the low byte).
constexpr std::uint32_t kSlate = 0xC08020;

std::uint32_t Grey(int level) {
  const auto v = static_cast<std::uint32_t>(level);
  return v | v << 8 | v << 16;
}

// A 20 x 20 white picture with a renderer drawing into it.
struct Picture {
  CPixelBuffer buffer{20, 20};
  CStrokeRenderer renderer{20, 20};
  Picture() { renderer.SetTarget(&buffer); }

  std::vector<std::uint32_t> Row(int y, int from, int to) const {
    std::vector<std::uint32_t> row;
    for (int x = from; x < to; ++x) row.push_back(buffer.GetPixel(x, y));
    return row;
  }
  int ChangedPixels() const {
    int changed = 0;
    for (int y = 0; y < buffer.Height(); ++y)
      for (int x = 0; x < buffer.Width(); ++x) changed += buffer.GetPixel(x, y) != kWhite ? 1 : 0;
    return changed;
  }
};

// One size-3 stamp on white. MoveTo takes the nib's centre: (80, 80) sub-pixels
// puts the grid's corner at pixel (8, 8) with phase (0, 0); (84, 84) with phase
// (4, 4). Each pixel is white + floor((brush - white) x coverage / 256) per channel.
TEST(StrokeRenderer, SingleStampBlendsEachChannel) {
  struct Case {
    const char* what;
    std::uint32_t brush;
    int x, y;  // MoveTo, sub-pixels
    int px, py;
    std::uint32_t expected;
    int changed;  // pixels the stamp touches
  } const cases[] = {
      {"black, corner phase, inner cell (154)", kBlack, 80, 80, 9, 9, Grey(101), 12},
      {"black, corner phase, outer cell (20)", kBlack, 80, 80, 8, 10, Grey(235), 12},
      {"black, corner phase, outside the nib", kBlack, 80, 80, 8, 8, kWhite, 12},
      {"black, centred, opaque centre", kBlack, 84, 84, 10, 10, kBlack, 9},
      {"black, centred, beside (93)", kBlack, 84, 84, 11, 10, Grey(162), 9},
      {"black, centred, diagonal (34)", kBlack, 84, 84, 9, 9, Grey(221), 9},
      {"black, x phase 0 and y phase 4: the nearer column (198)", kBlack, 80, 84, 9, 10, Grey(57), 12},
      {"black, x phase 0 and y phase 4: the nearer row (73)", kBlack, 80, 84, 10, 9, Grey(182), 12},
      {"slate, inner cell (154)", kSlate, 80, 80, 10, 10, 0xD9B278, 12},
      {"slate, outer cell (20)", kSlate, 80, 80, 10, 11, 0xFAF5ED, 12},
      {"slate, opaque centre", kSlate, 84, 84, 10, 10, kSlate, 9},
      {"red, inner cell: red stays, green and blue darken", 0x0000FF, 80, 80, 9, 10, 0x6565FF, 12},
  };
  for (const Case& c : cases) {
    Picture pic;
    pic.renderer.SetColor(c.brush);
    pic.renderer.MoveTo(c.x, c.y);
    EXPECT_EQ(pic.buffer.GetPixel(c.px, c.py), c.expected) << c.what;
    EXPECT_EQ(pic.ChangedPixels(), c.changed) << c.what;
  }
}

// A line of 16 sub-pixels after MoveTo stamps at 8 and 16: three overlapping
// stamps, each blending on what the previous one left.
TEST(StrokeRenderer, ShortLineStampsEveryPixel) {
  Picture pic;
  pic.renderer.MoveTo(80, 80);
  EXPECT_EQ(pic.renderer.LineTo(96, 80), 16);
  EXPECT_EQ(pic.renderer.CurrentX(), 96 + pic.renderer.OriginX());
  const std::vector<std::uint32_t> row9 = {kWhite,    Grey(235), Grey(93),  Grey(36),
                                           Grey(37),  Grey(93),  Grey(235), kWhite};
  EXPECT_EQ(pic.Row(9, 7, 15), row9);
  EXPECT_EQ(pic.Row(10, 7, 15), row9);  // the nib is symmetric about the line
  EXPECT_EQ(pic.Row(7, 7, 15), std::vector<std::uint32_t>(8, kWhite));
}

// Stamps fall only every interval steps; what is left over carries into the
// next line, which starts from the last stamp.
TEST(StrokeRenderer, RemainderCarriesIntoTheNextLine) {
  Picture pic;
  pic.renderer.MoveTo(80, 80);
  const std::vector<std::uint32_t> before = pic.Row(9, 0, 20);
  EXPECT_EQ(pic.renderer.LineTo(87, 80), 7);
  EXPECT_EQ(pic.Row(9, 0, 20), before);
  EXPECT_EQ(pic.renderer.CurrentX(), 80 + pic.renderer.OriginX());
  // From the MoveTo point, 8 steps reach the next stamp.
  EXPECT_EQ(pic.renderer.LineTo(88, 80), 8);
  EXPECT_EQ(pic.renderer.CurrentX(), 88 + pic.renderer.OriginX());
  EXPECT_EQ(pic.buffer.GetPixel(9, 9), Grey(93));
}

// Steep lines walk y; stamps follow the line with the error term.
TEST(StrokeRenderer, SteepLineWalksY) {
  Picture pic;
  pic.renderer.MoveTo(80, 80);
  EXPECT_EQ(pic.renderer.LineTo(84, 96), 16);
  EXPECT_EQ(pic.renderer.CurrentY(), 96 + pic.renderer.OriginY());
  EXPECT_EQ(pic.renderer.CurrentX(), 84 + pic.renderer.OriginX());
  // Going back up and left mirrors the signs.
  EXPECT_EQ(pic.renderer.LineTo(80, 80), 16);
  EXPECT_EQ(pic.renderer.CurrentX(), 80 + pic.renderer.OriginX());
  EXPECT_EQ(pic.renderer.CurrentY(), 80 + pic.renderer.OriginY());
}

// Stamps given with the origin included: px = x / 8. A stamp over an edge draws
// only its inside part, with the cells that fall there.
TEST(StrokeRenderer, StampsAreClippedToTheCanvas) {
  struct Case {
    const char* what;
    int x, y;  // Stamp, sub-pixels
    int px, py;
    std::uint32_t expected;
    int changed;
  } const cases[] = {
      {"over the left edge: cell column 2 lands on pixel 0", -16, 64, 0, 9, Grey(101), 6},
      {"over the left edge: cell column 3", -16, 64, 1, 9, Grey(235), 6},
      {"over the top edge: cell row 2 lands on row 0", 64, -16, 9, 0, Grey(101), 6},
      {"over the top-left corner", -16, -16, 0, 0, Grey(101), 3},
      {"over the right edge: cell column 1 on the last pixel", 144, 64, 19, 9, Grey(101), 6},
      {"over the bottom edge", 64, 144, 10, 19, Grey(101), 6},
      {"wholly left", -100, 64, 0, 9, kWhite, 0},
      {"wholly below", 64, 160, 9, 19, kWhite, 0},
  };
  for (const Case& c : cases) {
    Picture pic;
    pic.renderer.Stamp(c.x, c.y);
    EXPECT_EQ(pic.buffer.GetPixel(c.px, c.py), c.expected) << c.what;
    EXPECT_EQ(pic.ChangedPixels(), c.changed) << c.what;
  }
}

TEST(StrokeRenderer, BrushSizeIsClamped) {
  struct Case {
    int requested, size, interval, originX;
  } const cases[] = {
      {0, 1, 8, -8}, {1, 1, 8, -8}, {3, 3, 8, -16}, {18, 18, 16, -72}, {20, 20, 16, -80}, {25, 20, 16, -80},
  };
  for (const Case& c : cases) {
    CStrokeRenderer renderer(10, 10);
    renderer.SetBrushSize(c.requested);
    EXPECT_EQ(renderer.BrushSize(), c.size) << c.requested;
    EXPECT_EQ(renderer.StampInterval(), c.interval) << c.requested;
    EXPECT_EQ(renderer.OriginX(), c.originX) << c.requested;
    EXPECT_EQ(renderer.OriginY(), c.originX) << c.requested;
  }
}

// The widest nibs stamp every second pixel along a line.
TEST(StrokeRenderer, WideNibStampsEverySecondPixel) {
  CPixelBuffer buffer(60, 60);
  CStrokeRenderer renderer(60, 60);
  renderer.SetTarget(&buffer);
  renderer.SetBrushSize(20);
  renderer.MoveTo(160, 240);
  renderer.LineTo(175, 240);
  EXPECT_EQ(renderer.CurrentX(), 160 + renderer.OriginX());
  renderer.LineTo(176, 240);
  EXPECT_EQ(renderer.CurrentX(), 176 + renderer.OriginX());
}

}  // namespace

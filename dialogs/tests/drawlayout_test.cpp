#include "dialogs/drawlayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dialogs/tests/scriptedboard.h"

namespace {

using Boards = std::vector<std::shared_ptr<tagQZBoardInfo>>;

Boards MakeBoards(int n) {
  Boards boards;
  for (int i = 0; i < n; ++i) boards.push_back(scripted::Board("B" + std::to_string(i + 1)));
  return boards;
}

// On 1920 x 1080: columns = ceil(sqrt(n)), filled top to bottom, left to right;
// each region page-shaped, centred in its cell with at least 2 pixels around it.
TEST(DrawLayout, RegionsOnAFullHdScreen) {
  struct Case {
    const char* what;
    int boards;
    bool landscape;
    std::vector<tagDrawRect> regions;
  } const cases[] = {
      {"one standing page", 1, false, {{580, 2, 1340, 1078}}},
      {"two standing pages side by side", 2, false, {{100, 2, 860, 1078}, {1060, 2, 1820, 1078}}},
      {"five: three columns of two, column by column",
       5,
       false,
       {{131, 2, 509, 538}, {131, 542, 509, 1078}, {771, 2, 1149, 538}, {771, 542, 1149, 1078}, {1411, 2, 1789, 538}}},
      {"one lying page", 1, true, {{199, 2, 1721, 1078}}},
      {"three lying pages in cells wider than a page", 3, true,
       {{101, 2, 859, 538}, {101, 542, 859, 1078}, {1061, 2, 1819, 538}}},
  };
  for (const Case& c : cases) {
    const Boards boards = MakeBoards(c.boards);
    const std::vector<tagQZDrawRegion> regions = CDrawLayout::Layout(1920, 1080, boards, false, c.landscape);
    ASSERT_EQ(regions.size(), c.regions.size()) << c.what;
    for (std::size_t i = 0; i < regions.size(); ++i) {
      EXPECT_EQ(regions[i].Rect(), c.regions[i]) << c.what << " region " << i;
      EXPECT_EQ(regions[i].width, c.regions[i].Width()) << c.what;
      EXPECT_EQ(regions[i].height, c.regions[i].Height()) << c.what;
      EXPECT_EQ(regions[i].landscape, c.landscape) << c.what;
      ASSERT_EQ(regions[i].boards.size(), 1u) << c.what;
      EXPECT_EQ(regions[i].boards[0], boards[i]) << c.what;
      EXPECT_EQ(regions[i].states.size(), 1u) << c.what;
    }
  }
}

// Whatever the count and the screen, a region stays inside its cell: the cell's
// real shape, not a whole-number ratio, decides which side the page fills.
TEST(DrawLayout, EveryRegionFitsItsCell) {
  const int screens[][2] = {{1920, 1080}, {1080, 1920}, {1366, 768}, {800, 600}, {1280, 1024}};
  for (const auto& screen : screens) {
    for (int n = 1; n <= 12; ++n) {
      for (bool landscape : {false, true}) {
        const std::vector<tagQZDrawRegion> regions =
            CDrawLayout::Layout(screen[0], screen[1], MakeBoards(n), false, landscape);
        ASSERT_EQ(regions.size(), static_cast<std::size_t>(n));
        int columns = 1;
        while (columns * columns < n) ++columns;
        const int rows = (n + columns - 1) / columns;
        const int cellW = screen[0] / columns;
        const int cellH = screen[1] / rows;
        for (std::size_t i = 0; i < regions.size(); ++i) {
          const tagQZDrawRegion& r = regions[i];
          const int c = static_cast<int>(i) / rows;
          const int row = static_cast<int>(i) % rows;
          const tagDrawRect cell{c * cellW, row * cellH, (c + 1) * cellW, (row + 1) * cellH};
          EXPECT_TRUE(r.x1 >= cell.left + 1 && r.y1 >= cell.top + 1 && r.x2 <= cell.right - 1 &&
                      r.y2 <= cell.bottom - 1)
              << screen[0] << "x" << screen[1] << " n=" << n << " landscape=" << landscape << " region " << i;
        }
      }
    }
  }
}

TEST(DrawLayout, SingleLayoutAndNoBoards) {
  const Boards boards = MakeBoards(3);
  const std::vector<tagQZDrawRegion> single = CDrawLayout::Layout(1920, 1080, boards, true, false);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].Rect(), (tagDrawRect{580, 2, 1340, 1078}));
  EXPECT_EQ(single[0].boards, boards);
  EXPECT_EQ(single[0].states.size(), 3u);
  EXPECT_TRUE(CDrawLayout::Layout(1920, 1080, {}, false, false).empty());
  EXPECT_TRUE(CDrawLayout::Layout(1920, 1080, {}, true, true).empty());
}

// Standing: the board's flipped y runs across, its x down. Lying: x across and
// the flipped y up. Results truncate toward zero; what a board cannot mean is
// held in range.
TEST(DrawLayout, MapPoint) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    int x1, y1, w, h;
    bool landscape;
    float normFlipY, normX;
    tagPagePoint expected;
  } const cases[] = {
      {"standing, middle and quarter", 580, 2, 760, 1076, false, 0.5f, 0.25f, {960, 271}},
      {"standing, corner", 580, 2, 760, 1076, false, 0.0f, 0.0f, {580, 2}},
      {"standing, just short of a pixel", 580, 2, 760, 1076, false, 0.0013f, 0.0009f, {580, 2}},
      {"lying, middle and quarter", 199, 2, 1522, 1076, true, 0.25f, 0.5f, {960, 809}},
      {"lying, flipped y 1 is the top", 199, 2, 1522, 1076, true, 1.0f, 0.0f, {199, 2}},
      {"page, standing", 0, 0, 1404, 1987, false, 0.5f, 0.5f, {702, 993}},
      {"below zero truncates toward zero", 0, 0, 760, 1076, false, -0.001f, -0.0005f, {0, 0}},
      {"below zero, past a pixel", 0, 0, 760, 1076, false, -0.002f, 0.0f, {-1, 0}},
      {"zero board range: infinite", 0, 0, 760, 1076, false, inf, -inf, {0, 0}},
      {"zero board range: not a number", 0, 0, 760, 1076, true, nan, nan, {0, 0}},
      {"far beyond the board", 0, 0, 760, 1076, false, 1.0e6f, -1.0e6f, {32767, -32767}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDrawLayout::MapPoint(c.x1, c.y1, c.w, c.h, c.landscape, c.normFlipY, c.normX), c.expected) << c.what;
  }
}

}  // namespace

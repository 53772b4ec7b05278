#include "dialogs/ink/nibmask.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Coverage of single cells at given phases.
TEST(NibMask, CoverageAtPhases) {
  struct Case {
    int diameter, xPhase, yPhase, row, column, coverage;
  } const cases[] = {
      {3, 4, 4, 2, 2, 255},  // centred: the middle cell is opaque
      {3, 4, 4, 2, 1, 93},   // beside it, one pixel away
      {3, 4, 4, 1, 2, 93},
      {3, 4, 4, 1, 1, 34},   // on the diagonal
      {3, 4, 4, 3, 3, 34},
      {3, 4, 4, 0, 2, 0},    // two pixels away: beyond the fade
      {3, 0, 0, 1, 1, 154},  // on a pixel corner, four cells share the centre
      {3, 0, 0, 2, 2, 154},
      {3, 0, 0, 1, 0, 20},
      {3, 0, 0, 0, 0, 0},
      {3, 0, 4, 2, 1, 198},  // x on a pixel edge, y centred: the x phase moves columns
      {3, 0, 4, 1, 2, 73},
  };
  for (const Case& c : cases) {
    const CNibMask nib(c.diameter);
    EXPECT_EQ(nib.At(c.xPhase, c.yPhase, c.row, c.column), c.coverage)
        << "diameter " << c.diameter << " phase (" << c.xPhase << "," << c.yPhase << ") cell (" << c.row << ","
        << c.column << ")";
  }
}

int LargestValue(const CNibMask& nib, int xPhase, int yPhase) {
  const std::uint8_t* grid = nib.Grid(xPhase, yPhase);
  return *std::max_element(grid, grid + nib.Cells());
}

int LargestValue(const CNibMask& nib) {
  int largest = 0;
  for (int i = 0; i < CNibMask::kPhases; ++i) {
    for (int j = 0; j < CNibMask::kPhases; ++j) {
      largest = std::max(largest, LargestValue(nib, i, j));
    }
  }
  return largest;
}

// The thinnest nibs are never opaque; from diameter 3 on the core is.
TEST(NibMask, LargestValuePerDiameter) {
  EXPECT_EQ(LargestValue(CNibMask(1)), 93);
  EXPECT_EQ(LargestValue(CNibMask(2)), 198);
  EXPECT_EQ(LargestValue(CNibMask(3), 0, 0), 154);
  for (int n = 3; n <= CNibMask::kMaxDiameter; ++n) {
    EXPECT_EQ(LargestValue(CNibMask(n)), 255) << "diameter " << n;
  }
}

TEST(NibMask, GeometryPerDiameter) {
  struct Case {
    int requested, diameter, size, radius, interval;
  } const cases[] = {
      {-3, 1, 3, 1, 8},  {0, 1, 3, 1, 8},    {1, 1, 3, 1, 8},    {2, 2, 4, 1, 8},    {3, 3, 5, 2, 8},
      {10, 10, 12, 5, 8}, {17, 17, 19, 9, 8}, {18, 18, 20, 9, 16}, {20, 20, 22, 10, 16}, {25, 20, 22, 10, 16},
  };
  for (const Case& c : cases) {
    const CNibMask nib(c.requested);
    EXPECT_EQ(nib.Diameter(), c.diameter) << "requested " << c.requested;
    EXPECT_EQ(nib.Size(), c.size) << "requested " << c.requested;
    EXPECT_EQ(nib.Radius(), c.radius) << "requested " << c.requested;
    EXPECT_EQ(nib.StampInterval(), c.interval) << "requested " << c.requested;
  }
}

}  // namespace

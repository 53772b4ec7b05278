#include "dialogs/ink/strokesmoother.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Points = std::array<tagInkPoint, 3>;

TEST(StrokeSmoother, FirstStepReturnsThePoint) {
  CStrokeSmoother smoother;
  EXPECT_EQ(smoother.First(13, -7), (tagInkPoint{13, -7}));
}

// Sub-pixel inputs after a first step at the origin; every division truncates
// toward zero, so moves to the left or up round towards the start.
TEST(StrokeSmoother, NextStepsEaseTowardsTheInput) {
  struct Case {
    const char* what;
    std::vector<tagInkPoint> inputs;  // after First(0, 0)
    Points last;
  } const cases[] = {
      {"nine to the right", {{9, 0}}, {{{0, 0}, {1, 0}, {3, 0}}}},
      {"then nine more", {{9, 0}, {18, 0}}, {{{5, 0}, {7, 0}, {10, 0}}}},
      {"nine to the left truncates", {{-9, 0}}, {{{0, 0}, {0, 0}, {-2, 0}}}},
      {"nine up truncates", {{0, -9}}, {{{0, 0}, {0, 0}, {0, -2}}}},
      {"diagonal", {{9, 9}}, {{{0, 0}, {1, 1}, {3, 3}}}},
      {"standing still", {{0, 0}, {0, 0}}, {{{0, 0}, {0, 0}, {0, 0}}}},
  };
  for (const Case& c : cases) {
    CStrokeSmoother smoother;
    smoother.First(0, 0);
    Points out{};
    for (const tagInkPoint& p : c.inputs) {
      out = smoother.Next(p.x, p.y);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i].x, c.last[i].x) << c.what << " point " << i;
      EXPECT_EQ(out[i].y, c.last[i].y) << c.what << " point " << i;
    }
  }
}

// A first step resets whatever the slot smoothed before.
TEST(StrokeSmoother, FirstStepStartsAfresh) {
  CStrokeSmoother used;
  used.First(500, 500);
  used.Next(900, 100);
  used.First(0, 0);
  CStrokeSmoother fresh;
  fresh.First(0, 0);
  EXPECT_EQ(used.Next(9, 0), fresh.Next(9, 0));
}

}  // namespace

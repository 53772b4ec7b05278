#include "common/rect.h"

#include <gtest/gtest.h>

namespace {

TEST(IntRect, GrowUniteAndContainsKeepRightAndBottomExclusive) {
  struct Case {
    const char* name;
    tagIntRect start;
    int growX, growY;      // Grow(x, y) first
    tagIntRect unite;      // then Unite(unite)
    tagIntRect expected;
  };
  const Case cases[] = {
      {"an empty rectangle grows to the one pixel", {}, 5, 7, {}, {5, 7, 6, 8}},
      {"a pixel left above the rectangle widens it", {10, 10, 20, 20}, 4, 3, {}, {4, 3, 20, 20}},
      {"a pixel on the right edge takes one more column", {10, 10, 20, 20}, 20, 15, {}, {10, 10, 21, 20}},
      {"a pixel inside changes nothing", {10, 10, 20, 20}, 12, 12, {}, {10, 10, 20, 20}},
      {"uniting with an empty one adds nothing", {0, 0, 2, 2}, 0, 0, {5, 5, 5, 9}, {0, 0, 2, 2}},
      {"uniting two disjoint boxes spans both", {0, 0, 2, 2}, 0, 0, {8, 9, 10, 12}, {0, 0, 10, 12}},
      {"an inverted box counts as empty", {0, 0, 2, 2}, 1, 1, {9, 9, 3, 3}, {0, 0, 2, 2}},
  };
  for (const Case& c : cases) {
    tagIntRect r = c.start;
    r.Grow(c.growX, c.growY);
    r.Unite(c.unite);
    EXPECT_EQ(r, c.expected) << c.name;
  }

  // An empty rectangle taken by Unite is replaced whole, not widened from (0, 0).
  tagIntRect empty;
  empty.Unite({30, 40, 35, 41});
  EXPECT_EQ(empty, (tagIntRect{30, 40, 35, 41}));

  const tagIntRect box{10, 20, 30, 40};
  EXPECT_TRUE(box.Contains(10, 20));
  EXPECT_FALSE(box.Contains(30, 20)) << "right edge is outside";
  EXPECT_FALSE(box.Contains(10, 40)) << "bottom edge is outside";
  EXPECT_EQ(box.Inflated(2), (tagIntRect{8, 18, 32, 42}));
  EXPECT_EQ(box.Width(), 20);
  EXPECT_EQ(box.Height(), 20);
  EXPECT_TRUE((tagIntRect{5, 5, 5, 9}).IsEmpty());
}

}  // namespace

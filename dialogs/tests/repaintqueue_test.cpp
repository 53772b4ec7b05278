#include "dialogs/repaintqueue.h"

#include <gtest/gtest.h>

namespace {

// Only the first area after a take posts; later ones join it.
TEST(RepaintQueue, CoalescesUntilTaken) {
  CRepaintQueue queue;
  EXPECT_TRUE(queue.Add({10, 10, 20, 20}));
  EXPECT_FALSE(queue.Add({30, 5, 40, 15}));
  EXPECT_FALSE(queue.Add({0, 0, 0, 0}));  // nothing to paint
  EXPECT_EQ(queue.Take(), (tagDrawRect{10, 5, 40, 20}));
  EXPECT_TRUE(queue.Take().IsEmpty());
  EXPECT_FALSE(queue.Add({1, 1, 1, 5}));
  EXPECT_TRUE(queue.Add({1, 1, 2, 2}));
  EXPECT_EQ(queue.Take(), (tagDrawRect{1, 1, 2, 2}));
}

}  // namespace

// The send ring: capacity, wrap-around, reuse of taken slots and clearing, and
// one producer against one consumer thread.
#include "app/sendring.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string FrameText(int i) { return "FEFE57" + std::to_string(i); }

TEST(SendRing, HoldsAtMost4999WaitingFramesAndNeverOverwritesOne) {
  CSendRing ring;
  EXPECT_TRUE(ring.IsEmpty());
  for (int i = 0; i < CSendRing::kMaxWaiting; ++i) ASSERT_TRUE(ring.Push(1, 16, FrameText(i))) << i;
  EXPECT_EQ(ring.Waiting(), 4999);
  EXPECT_FALSE(ring.Push(1, 16, "dropped"));
  EXPECT_EQ(ring.Waiting(), 4999);
  for (int i = 0; i < CSendRing::kMaxWaiting; ++i) {
    tagSendItem* item = ring.Pop();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->m_strFrame, FrameText(i));
  }
  EXPECT_EQ(ring.Pop(), nullptr);
  EXPECT_TRUE(ring.IsEmpty());
}

TEST(SendRing, APoppedItemStaysValidUntilTheNextPop) {
  CSendRing ring;
  ASSERT_TRUE(ring.Push(7, 16, "first"));
  tagSendItem* first = ring.Pop();
  ASSERT_NE(first, nullptr);
  // Fill every slot the full test allows; none of them may be the one in use.
  int pushed = 0;
  while (ring.Push(7, 16, FrameText(pushed))) ++pushed;
  EXPECT_EQ(pushed, 4999);
  EXPECT_EQ(first->m_dwConnID, 7u);
  EXPECT_EQ(first->m_strFrame, "first");
  tagSendItem* second = ring.Pop();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_strFrame, FrameText(0));
  // Only now may a push reuse the first slot.
  EXPECT_TRUE(ring.Push(7, 16, "reused"));
  EXPECT_FALSE(ring.Push(7, 16, "full again"));
}

TEST(SendRing, IndexesWrapToZeroAfter5000PushesAndPops) {
  CSendRing ring;
  for (int i = 0; i < CSendRing::kSlots; ++i) {
    ASSERT_TRUE(ring.Push(2, 16, FrameText(i)));
    tagSendItem* item = ring.Pop();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->m_strFrame, FrameText(i));
  }
  EXPECT_EQ(ring.ReadIndex(), 0);
  EXPECT_EQ(ring.WriteIndex(), 0);
  EXPECT_TRUE(ring.IsEmpty());
}

TEST(SendRing, ClearEmptiesAWrappedRing) {
  CSendRing ring;
  for (int i = 0; i < 4000; ++i) {
    ring.Push(3, 16, FrameText(i));
    ring.Pop();
  }
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(ring.Push(3, 16, FrameText(i)));  // wraps past slot 4999
  EXPECT_EQ(ring.Waiting(), 3000);
  ring.Clear();  // every item freed once: the sanitizer build checks for leaks and double frees
  EXPECT_TRUE(ring.IsEmpty());
  EXPECT_EQ(ring.ReadIndex(), 0);
  EXPECT_EQ(ring.Pop(), nullptr);
  EXPECT_TRUE(ring.Push(3, 16, "after clear"));
  EXPECT_EQ(ring.Pop()->m_strFrame, "after clear");
}

TEST(SendRing, AConsumerThreadReceivesEveryAcceptedFrameInOrder) {
  CSendRing ring;
  constexpr int kFrames = 20000;
  std::thread consumer([&ring] {
    int expected = 0;
    while (expected < kFrames) {
      tagSendItem* item = ring.Pop();
      if (item == nullptr) {
        std::this_thread::yield();
        continue;
      }
      ASSERT_EQ(item->m_strFrame, FrameText(expected));
      ASSERT_EQ(item->m_dwConnID, static_cast<std::uint32_t>(expected));
      ++expected;
    }
  });
  for (int i = 0; i < kFrames;) {
    if (ring.Push(static_cast<std::uint32_t>(i), 16, FrameText(i))) {
      ++i;
    } else {
      std::this_thread::yield();  // full: the producer chooses to retry here
    }
  }
  consumer.join();
  EXPECT_TRUE(ring.IsEmpty());
}

}  // namespace

#include "net/pointpagepool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "net/qzboardinfo.h"
#include "tools/pollwait.h"

namespace {

using qztest::PollUntil;

TEST(PointPagePool, AStoppedPoolStillHandsOutDefaultPages) {
  CPointPagePool pool;
  EXPECT_EQ(pool.Ready(), 0u);
  CPointPagePool::Page page = pool.Take();
  ASSERT_NE(page, nullptr);
  const tagQZDataPacket fresh;
  for (int i : {0, tagQZDataBlock::kPageSize - 1}) {
    EXPECT_EQ(page[i].m_nTime, fresh.m_nTime);
    EXPECT_EQ(page[i].m_fNormX, fresh.m_fNormX);
    EXPECT_EQ(page[i].m_byStatus, fresh.m_byStatus);
  }
}

TEST(PointPagePool, KeepsAsManyReadyAsABurstTookThenTrimsWhenDemandEnds) {
  // Boards that started together fill their pages together: the next such burst
  // must find as many pages waiting. Taken before the start, the burst falls in
  // the first slot however slowly this machine makes pages.
  CPointPagePool pool(std::chrono::seconds(1), 1);
  constexpr std::size_t kBurst = 600;
  std::vector<CPointPagePool::Page> taken;
  for (std::size_t i = 0; i < kBurst; ++i) taken.push_back(pool.Take());
  ASSERT_TRUE(pool.Start());
  EXPECT_TRUE(PollUntil([&] { return pool.Ready() >= kBurst; })) << "ready " << pool.Ready();

  // Forgotten after the window's five slots, and held one slot more.

  EXPECT_TRUE(PollUntil([&] { return pool.Ready() <= 2 * CPointPagePool::kMinReady; }))
      << "ready " << pool.Ready();
  pool.Stop();
}

TEST(PointPagePool, EveryPageGoesToOneTakerWhileTheWorkerRefills) {
  CPointPagePool pool(std::chrono::milliseconds(20));
  ASSERT_TRUE(pool.Start());
  constexpr int kThreads = 4;
  constexpr int kEach = 400;
  std::vector<std::vector<CPointPagePool::Page>> taken(kThreads);
  {
    std::vector<std::jthread> takers;
    for (int t = 0; t < kThreads; ++t) {
      takers.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) taken[static_cast<std::size_t>(t)].push_back(pool.Take());
      });
    }
  }
  pool.Stop();
  std::set<const tagQZDataPacket*> distinct;
  for (const auto& pages : taken) {
    for (const auto& page : pages) {
      ASSERT_NE(page, nullptr);
      distinct.insert(page.get());
    }
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(PointPagePool, ABoardRecordStoresItsPointsInReadyPages) {
  CPointPagePool pool;
  ASSERT_TRUE(pool.Start());
  ASSERT_TRUE(PollUntil([&] { return pool.Ready() >= CPointPagePool::kMinReady; }));
  pool.Stop();  // the count below moves only by this board's takes
  const std::size_t before = pool.Ready();

  tagQZBoardInfo board("B1");
  const int points = tagQZDataBlock::kPageSize + 1;  // into a second page
  for (int i = 0; i < points; ++i) {
    tagQZDataPacket* slot = board.NextPointSlot(&pool);
    ASSERT_NE(slot, nullptr);
    slot->m_nX = static_cast<std::uint16_t>(i);
    ASSERT_EQ(board.AddPoint(slot), i);
  }
  EXPECT_EQ(pool.Ready(), before - 2);
  EXPECT_EQ(board.GetPoint(0)->m_nX, 0);
  EXPECT_EQ(board.GetPoint(points - 1)->m_nX, points - 1);
}

}  // namespace

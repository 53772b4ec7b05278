#include "net/qzboardinfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "net/senderwake.h"

namespace {

// Appends a point the way the pen decoder does.
int Add(tagQZBoardInfo& board, int status, int x, int flipY, float normFlipY = 0.5f, float normX = 0.25f) {
  tagQZDataPacket* pt = board.NextPointSlot();
  pt->m_byStatus = static_cast<std::uint8_t>(status);
  pt->m_nX = static_cast<std::uint16_t>(x);
  pt->m_nFlipY = flipY;
  pt->m_fNormFlipY = normFlipY;
  pt->m_fNormX = normX;
  return board.AddPoint(pt);
}

TEST(QZBoardInfo, PointsFillBlocksOfFiveThousandAndNeverMove) {
  tagQZBoardInfo board("B1");
  std::vector<tagQZDataPacket*> seen;
  for (int i = 0; i < 12001; ++i) {
    ASSERT_EQ(Add(board, kPenMove, i, 0), i);
    if (i % 997 == 0) {
      seen.push_back(board.GetPoint(i));
    }
  }
  EXPECT_EQ(board.GetPointCount(), 12001);
  EXPECT_EQ(board.GetPoint(5000)->m_nX, 5000);  // first point of the second block
  EXPECT_EQ(board.GetPoint(4999)->m_nX, 4999);
  EXPECT_EQ(board.GetPoint(12000)->m_nX, 12000);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k], board.GetPoint(static_cast<int>(k * 997))) << "point moved";
  }
}

TEST(QZBoardInfo, ReadersSeeOnlyPublishedPoints) {
  tagQZBoardInfo board("B1");
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const int n = board.GetPointCount();
      if (n > 0) {
        const tagQZDataPacket* pt = board.GetPoint(n - 1);
        ASSERT_NE(pt, nullptr);
        ASSERT_EQ(pt->m_nX, n - 1);
      }
    }
  });
  for (int i = 0; i < 30000; ++i) {
    Add(board, kPenMove, i, 0);
  }
  done.store(true);
  reader.join();
}

// A waiter that lists itself while the writer stores points never misses one:
// each point is stored right as the waiter lists itself, looks and waits, and the
// waiter's wait would outlast the deadline if the point's wake-up were lost.
TEST(QZBoardInfo, AWaiterListedBeforeItLooksMissesNoPoint) {
  constexpr int kPoints = 3000;
  tagQZBoardInfo board("B1");
  CSenderWake wake;
  std::atomic<int> seen{0};
  std::atomic<bool> over{false};
  std::thread waiter([&] {
    while (!over.load() && seen.load() < kPoints) {
      wake.Arm();
      const int count = board.AddPointWaiter(wake);
      if (count == seen.load()) {
        wake.WaitForNews(std::chrono::hours(1), [&] { return over.load(); });
      }
      board.RemovePointWaiter(wake);
      seen.store(board.GetPointCount());
    }
  });
  bool lost = false;
  for (int i = 0; i < kPoints && !lost; ++i) {
    // A varying delay after the waiter caught up lands the point at every
    // step of its listing, looking and waiting.
    std::atomic<int> spin{0};
    while (spin.fetch_add(1, std::memory_order_relaxed) < (i * 37) % 4000) {
    }
    board.Receive(board.m_dwConnID.load(), [&] { Add(board, kPenMove, i, 0); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.load() <= i && !lost) {
      std::this_thread::yield();
      lost = std::chrono::steady_clock::now() > deadline;
    }
  }
  over.store(true);
  wake.Interrupt();
  waiter.join();
  EXPECT_FALSE(lost) << "a point stored while the waiter listed itself did not wake it";
  EXPECT_EQ(seen.load(), kPoints);
  EXPECT_EQ(board.GetPointWaiterCount(), 0);
}

TEST(QZBoardInfo, PackedFormIsStoredOnceByTheFirstWriter) {
  tagQZDataPacket pt;
  int len = -1;
  EXPECT_EQ(pt.CachedBytes(len), nullptr);
  EXPECT_EQ(len, 0);
  const std::uint8_t first[] = {1, 2, 3};
  const std::uint8_t second[] = {9, 9};
  EXPECT_FALSE(pt.CacheBytes(nullptr, 3));
  EXPECT_TRUE(pt.CacheBytes(first, 3));
  EXPECT_FALSE(pt.CacheBytes(second, 2));
  const std::uint8_t* got = pt.CachedBytes(len);
  ASSERT_EQ(len, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + len), std::vector<std::uint8_t>({1, 2, 3}));
  pt.ReleaseBytes();
  EXPECT_EQ(pt.CachedBytes(len), nullptr);
  const std::uint8_t longest[27] = {};
  EXPECT_TRUE(pt.CacheBytes(longest, 27));  // the longest packed point fits
}

TEST(QZBoardInfo, RecordedStrokeBecomesThreeTexts) {
  tagQZBoardInfo board("B1");
  Add(board, kPenHover, 0, 0);
  board.StartRecording();
  EXPECT_EQ(board.GetStrokeFirstIndex(), 1);
  const int down = Add(board, kPenDown, 0, 0, 0.5f, 0.25f);
  board.OnRecordedPoint(kPenDown, down, 1000000);
  for (int i = 0; i < 3; ++i) {
    board.OnRecordedPoint(kPenMove, Add(board, kPenMove, 0, 0, 0.5f, 0.5f), 1000000);
  }
  board.OnRecordedPoint(kPenUp, Add(board, kPenUp, 0, 0, 1.0f, 1.0f), 1000000);
  EXPECT_TRUE(board.IsStrokeReady());
  // A second stroke's first p element counts the strokes before it.
  board.OnRecordedPoint(kPenDown, Add(board, kPenDown, 0, 0, 0.0f, 0.0f), 1000000);
  board.OnRecordedPoint(kPenUp, Add(board, kPenUp, 0, 0, 0.0f, 0.0f), 1000000);

  const tagStrokeLists lists = board.GetStrokeLists();
  ASSERT_EQ(lists.x.size(), 2u);
  EXPECT_EQ(lists.x[0], "[496,496,496,496,992]");
  EXPECT_EQ(lists.y[0], "[351,702,702,702,1404]");
  EXPECT_EQ(lists.p[0], "[0.000000,1,1,1,1]");
  EXPECT_EQ(lists.p[1], "[0.000001,1]");

  board.StopRecording();
  board.OnRecordedPoint(kPenUp, Add(board, kPenUp, 0, 0), 1000000);
  EXPECT_EQ(board.GetStrokeLists().x.size(), 2u) << "no strokes while not recording";
  board.MarkSubmitted();
  EXPECT_EQ(board.GetStrokeEndIndex(), board.GetPointCount() - 1);
  EXPECT_TRUE(board.IsWaiting());
  board.ResetStroke();
  EXPECT_TRUE(board.GetStrokeLists().x.empty());
  EXPECT_FALSE(board.IsWaiting());
}

TEST(QZBoardInfo, LongTextsAreCutTo63Bytes) {
  tagQZBoardInfo board(std::string(70, 'b'));
  EXPECT_EQ(board.m_strBoardId.size(), 63u);
  board.SetStrengthText(std::string(80, 's'));
  EXPECT_EQ(board.GetStrengthText().size(), 63u);
}

}  // namespace

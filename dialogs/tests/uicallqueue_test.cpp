#include "dialogs/uicallqueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "dialogs/tests/drawviewwait.h"
#include "dialogs/tests/qtestapp.h"

namespace {

// Threads post numbered calls carrying payloads built on their own thread; the
// UI thread must run each exactly once, in each poster's order, and see every
// payload whole. A torn hand-over breaks the sums or the order, and the thread
// sanitizer sees the captured data cross threads.
TEST(UiCallQueue, CallsFromManyThreadsRunOnceInOrderOnTheUiThreadWithWholePayloads) {
  qtestapp::App();
  CUiCallQueue queue;
  constexpr int kThreads = 4;
  constexpr int kCalls = 500;
  const auto uiThread = std::this_thread::get_id();
  struct Seen {
    std::vector<int> order;
    bool offThread = false;
    bool tornPayload = false;
  };
  std::vector<Seen> seen(kThreads);  // UI thread only
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int n = 0; n < kCalls; ++n) {
        std::vector<int> payload(static_cast<std::size_t>(n % 17 + 1), n);
        const long sum = static_cast<long>(n) * static_cast<long>(payload.size());
        queue.Post([&, t, n, sum, payload = std::move(payload)] {
          Seen& s = seen[static_cast<std::size_t>(t)];
          if (std::this_thread::get_id() != uiThread) s.offThread = true;
          if (std::accumulate(payload.begin(), payload.end(), 0L) != sum) s.tornPayload = true;
          s.order.push_back(n);
        });
      }
    });
  }
  for (auto& p : posters) p.join();
  ASSERT_TRUE(drawwait::Until([&] {
    for (const auto& s : seen)
      if (s.order.size() < kCalls) return false;
    return true;
  }));
  std::vector<int> expected(kCalls);
  std::iota(expected.begin(), expected.end(), 0);
  for (const auto& s : seen) {
    EXPECT_EQ(s.order, expected);
    EXPECT_FALSE(s.offThread);
    EXPECT_FALSE(s.tornPayload);
  }
}

TEST(UiCallQueue, ACallPostedWhileTheQueueDrainsRunsInALaterDrain) {
  qtestapp::App();
  CUiCallQueue queue;
  std::vector<int> ran;
  queue.Post([&] {
    ran.push_back(1);
    queue.Post([&] { ran.push_back(3); });
  });
  queue.Post([&] { ran.push_back(2); });
  ASSERT_TRUE(drawwait::Until([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(UiCallQueue, CallsStillQueuedWhenTheQueueGoesNeverRun) {
  qtestapp::App();
  bool ran = false;
  auto queue = std::make_unique<CUiCallQueue>();
  std::thread([&] { queue->Post([&] { ran = true; }); }).join();
  queue.reset();  // its wake-up is still in the toolkit's queue
  // A later queue's call runs, so the toolkit's queue has been worked through.
  CUiCallQueue later;
  bool laterRan = false;
  later.Post([&] { laterRan = true; });
  ASSERT_TRUE(drawwait::Until([&] { return laterRan; }));
  EXPECT_FALSE(ran);
}

}  // namespace

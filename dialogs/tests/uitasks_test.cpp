#include "common/uitasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "dialogs/tests/drawviewwait.h"
#include "dialogs/tests/qtestapp.h"

namespace {

// The dialogs' road to the UI thread: their tasks go through the one executor,
// driven from the toolkit's loop as the program drives it.

// Threads post numbered calls carrying payloads built on their own thread; the
// UI thread must run each exactly once, in each poster's order, and see every
// payload whole. A torn hand-over breaks the sums or the order, and the thread
// sanitizer sees the captured data cross threads.
TEST(UiTasks, CallsFromManyThreadsRunOnceInOrderOnTheUiThreadWithWholePayloads) {
  CUiTasks queue(qtestapp::Ui());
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

TEST(UiTasks, ACallPostedWhileTheQueueDrainsRunsAfterThoseQueuedBeforeIt) {
  CUiTasks queue(qtestapp::Ui());
  std::vector<int> ran;
  queue.Post([&] {
    ran.push_back(1);
    queue.Post([&] { ran.push_back(3); });
  });
  queue.Post([&] { ran.push_back(2); });
  ASSERT_TRUE(drawwait::Until([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(UiTasks, CallsStillQueuedWhenTheirOwnerGoesNeverRun) {
  CEventLoop& ui = qtestapp::Ui();
  bool ran = false;
  bool timerRan = false;
  auto queue = std::make_unique<CUiTasks>(ui);
  std::thread([&] {
    queue->Post([&] { ran = true; });
    queue->RunAfter(std::chrono::milliseconds(1), [&] { timerRan = true; });
  }).join();
  queue.reset();  // its tasks are still in the executor's queue
  // A later owner's timer runs after the first one's was due, so both of the
  // first owner's tasks have been taken from the queue by then.
  CUiTasks later(ui);
  bool laterRan = false;
  later.RunAfter(std::chrono::milliseconds(20), [&] { laterRan = true; });
  ASSERT_TRUE(drawwait::Until([&] { return laterRan; }));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(timerRan);
}

}  // namespace

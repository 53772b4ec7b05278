#include "app/eventloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A payload that says when it is gone.
struct Payload {
  explicit Payload(std::atomic<int>& freed) : m_freed(freed) {}
  ~Payload() { ++m_freed; }
  std::atomic<int>& m_freed;
};

TEST(EventLoop, KeepsEachPostersOrderAcrossManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  CEventLoop loop;
  std::vector<std::vector<int>> seen(kThreads);  // loop thread only
  std::atomic<int> offLoop{0};
  std::atomic<int> done{0};

  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        auto token = std::make_unique<int>(i);  // move-only capture
        ASSERT_TRUE(loop.PostTask([&, t, token = std::move(token)] {
          if (!loop.IsInLoopThread()) ++offLoop;
          seen[t].push_back(*token);
        }));
      }
      if (++done == kThreads) loop.Quit();
    });
  }
  loop.Run();
  for (auto& p : posters) p.join();

  EXPECT_EQ(offLoop.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread)) << "poster " << t;
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "poster " << t;
  }
}

TEST(EventLoop, QuitRunsWhatCameBeforeAndFreesWhatCameAfter) {
  CEventLoop loop;
  std::atomic<int> freed{0};
  std::vector<std::string> ran;
  ASSERT_TRUE(loop.PostTask([&] { ran.push_back("before"); }));
  ASSERT_TRUE(loop.PostTask([&] {
    ran.push_back("quitter");
    loop.Quit();
    loop.Quit();  // twice is harmless
  }));
  ASSERT_TRUE(loop.PostTask([&] { ran.push_back("queued before the quit"); }));
  loop.Run();

  EXPECT_EQ(ran, (std::vector<std::string>{"before", "quitter", "queued before the quit"}));
  EXPECT_TRUE(loop.IsQuitting());

  auto payload = std::make_shared<Payload>(freed);
  std::weak_ptr<Payload> watch = payload;
  EXPECT_FALSE(loop.PostTask([p = std::move(payload), &ran] { ran.push_back("late"); }));
  EXPECT_TRUE(watch.expired()) << "a refused task is freed before PostTask returns";
  EXPECT_EQ(loop.RunAfter(0ms, [p = std::make_unique<Payload>(freed)] {}), 0u);
  EXPECT_EQ(freed.load(), 2);
  EXPECT_EQ(ran.size(), 3u);
}

TEST(EventLoop, QuitBeforeRunStillRunsEarlierTasks) {
  CEventLoop loop;
  int ran = 0;
  loop.PostTask([&] { ++ran; });
  loop.Quit();
  loop.Run();
  EXPECT_EQ(ran, 1);
}

TEST(EventLoop, FreesPendingTimersAtQuitWithoutRunningThem) {
  CEventLoop loop;
  std::atomic<int> freed{0};
  bool ran = false;
  EXPECT_NE(loop.RunAfter(1h, [&ran, p = std::make_unique<Payload>(freed)] { ran = true; }), 0u);
  loop.PostTask([&] { loop.Quit(); });
  loop.Run();  // must not wait for the hour
  EXPECT_FALSE(ran);
  EXPECT_EQ(freed.load(), 1);
}

TEST(EventLoop, RunsDueTimersByTimeThenBySettingOrder) {
  CEventLoop loop;
  const auto now = CEventLoop::Clock::now();
  std::vector<std::string> ran;
  loop.RunAt(now - 1s, [&] { ran.push_back("late b"); });
  loop.RunAt(now - 3s, [&] { ran.push_back("early"); });
  loop.RunAt(now - 1s, [&] { ran.push_back("late c"); });
  const auto dropped = loop.RunAt(now - 2s, [&] { ran.push_back("cancelled"); });
  EXPECT_TRUE(loop.CancelTimer(dropped));
  EXPECT_FALSE(loop.CancelTimer(dropped));
  // A timer set by a task, due at once, still runs before a later quit.
  loop.RunAt(now - 1s, [&] {
    ran.push_back("setter");
    loop.RunAfter(0ms, [&] {
      ran.push_back("chained");
      loop.Quit();
    });
  });
  loop.Run();
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "late b", "late c", "setter", "chained"}));
}

TEST(EventLoop, TimerFiresWhileTheLoopWaits) {
  CEventLoop loop;
  bool fired = false;
  loop.RunAfter(20ms, [&] {
    fired = true;
    loop.Quit();
  });
  loop.Run();  // nothing else is posted: only the timer can end this
  EXPECT_TRUE(fired);
}

TEST(EventLoop, AFailingTaskDoesNotStopTheLoop) {
  CEventLoop loop;
  bool after = false;
  loop.PostTask([] { throw std::runtime_error("handler failed"); });
  loop.PostTask([&] {
    after = true;
    loop.Quit();
  });
  loop.Run();
  EXPECT_TRUE(after);
}

TEST(EventLoop, OutsideDriverRunsWhatIsDueAndLearnsTheNextTimer) {
  CEventLoop loop;
  std::atomic<int> wakeups{0};
  loop.SetWakeup([&] { ++wakeups; });
  int ran = 0;
  loop.PostTask([&] { ++ran; });
  loop.PostTask([&] {
    ++ran;
    loop.PostTask([&] { ++ran; });  // posted while draining: left for the next call
  });
  const auto later = CEventLoop::Clock::now() + 1h;
  loop.RunAt(later, [] {});
  EXPECT_EQ(wakeups.load(), 3);

  auto next = loop.RunPending();
  EXPECT_EQ(ran, 2);
  ASSERT_TRUE(next.has_value());
  EXPECT_LE(*next, CEventLoop::Clock::now()) << "more work is queued";
  EXPECT_TRUE(loop.IsInLoopThread());

  next = loop.RunPending();
  EXPECT_EQ(ran, 3);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, later);

  loop.Quit();
  EXPECT_FALSE(loop.RunPending().has_value());
  EXPECT_FALSE(loop.PostTask([&] { ++ran; }));
  EXPECT_EQ(ran, 3);
}

// UI-thread methods call AssertCurrent first: before a loop ran anyone
// may drive the hub, on the loop's thread always, from another thread once it
// ran never (debug and sanitizer builds stop there).
TEST(EventLoopDeathTest, HandlersOffTheLoopThreadStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CEventLoop loop;
  loop.AssertCurrent();  // no loop thread yet: the caller is the UI thread
  bool onLoop = false;
  std::thread runner([&] {
    loop.PostTask([&] {
      loop.AssertCurrent();
      onLoop = true;
    });
    loop.Quit();
    loop.Run();
  });
  runner.join();
  EXPECT_TRUE(onLoop);
#ifndef NDEBUG
  EXPECT_DEATH(loop.AssertCurrent(), "UI-thread method off the UI thread");
#else
  loop.AssertCurrent();  // release builds check nothing
#endif
}

}  // namespace

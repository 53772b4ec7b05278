#include "dialogs/cmdsequencer.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(CmdSequencer, StepsRunInOrderWithAtLeastTheirPausesThenTheCompletion) {
  CCmdSequencer seq;
  std::mutex m;
  std::vector<std::pair<std::string, Clock::time_point>> log;
  auto mark = [&](std::string what) {
    std::lock_guard<std::mutex> lock(m);
    log.emplace_back(std::move(what), Clock::now());
  };
  std::promise<void> finished;
  ASSERT_TRUE(seq.Run({{[&] { mark("1"); }, 60ms}, {[&] { mark("2"); }, 60ms}, {[&] { mark("3"); }, 0ms}},
                      [&] {
                        mark("done");
                        finished.set_value();
                      }));
  EXPECT_FALSE(seq.Run({}, nullptr)) << "a second sequence while one runs";
  ASSERT_EQ(finished.get_future().wait_for(10s), std::future_status::ready);
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].first, "1");
  EXPECT_EQ(log[1].first, "2");
  EXPECT_EQ(log[2].first, "3");
  EXPECT_EQ(log[3].first, "done");
  EXPECT_GE(log[1].second - log[0].second, 60ms);
  EXPECT_GE(log[2].second - log[1].second, 60ms);
}

TEST(CmdSequencer, APauseGateRunsAfterEachPauseBeforeTheNextStep) {
  CCmdSequencer seq;
  std::mutex m;
  std::vector<std::string> log;
  auto mark = [&](std::string what) {
    std::lock_guard<std::mutex> lock(m);
    log.push_back(std::move(what));
  };
  seq.SetPauseGate([&](std::size_t step) { mark("gate " + std::to_string(step)); });
  std::promise<void> finished;
  ASSERT_TRUE(seq.Run({{[&] { mark("1"); }, 1ms}, {[&] { mark("2"); }, 0ms}}, [&] {
    mark("done");
    finished.set_value();
  }));
  ASSERT_EQ(finished.get_future().wait_for(10s), std::future_status::ready);
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(log, (std::vector<std::string>{"1", "gate 0", "2", "gate 1", "done"}));
}

TEST(CmdSequencer, CancelStopsTheRestAndTheCompletion) {
  CCmdSequencer seq;
  std::promise<void> first;
  bool second = false;
  bool done = false;
  ASSERT_TRUE(seq.Run({{[&] { first.set_value(); }, 1h}, {[&] { second = true; }, 0ms}}, [&] { done = true; }));
  first.get_future().wait();
  seq.Cancel();  // cuts the hour short; joins
  EXPECT_FALSE(second);
  EXPECT_FALSE(done);
  EXPECT_FALSE(seq.Busy());
  // And it takes a new sequence afterwards.
  std::promise<void> again;
  ASSERT_TRUE(seq.Run({}, [&] { again.set_value(); }));
  EXPECT_EQ(again.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace

#include "common/msgidmaker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MsgIdMaker, CountsFromOneBehindTheOwnerId) {
  CMsgIdMaker ids("3fa2c1");
  std::vector<std::string> got;
  for (int i = 0; i < 12; ++i) got.push_back(ids.NextMsgId());
  EXPECT_EQ(got[0], "3fa2c11");
  EXPECT_EQ(got[9], "3fa2c110");
  EXPECT_EQ(got[11], "3fa2c112");
}

TEST(MsgIdMaker, OwnerIdIsTheTailOfAGuid) {
  CMsgIdMaker a;
  CMsgIdMaker b;
  EXPECT_EQ(a.OwnerId().size(), 6u);
  EXPECT_NE(a.OwnerId(), b.OwnerId());
  EXPECT_EQ(a.NextMsgId(), a.OwnerId() + "1");
}

TEST(MsgIdMaker, IdsFromSeveralThreadsNeverRepeat) {
  CMsgIdMaker ids("abcdef");
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) got[t].push_back(ids.NextMsgId());
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  for (const auto& list : got) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(all.count("abcdef" + std::to_string(kThreads * kEach)), 1u);
}

}  // namespace

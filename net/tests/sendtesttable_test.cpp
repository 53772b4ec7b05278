// The send tests' table: which records are in a test and their counts.
#include "net/sendtesttable.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>

#include "net/qzboardinfo.h"

namespace {

TEST(SendTestTable, EachRecordCountsOnItsOwnAndOnlyWhileInATest) {
  CSendTestTable tests;
  const auto a = std::make_shared<tagQZBoardInfo>("A");
  const auto b = std::make_shared<tagQZBoardInfo>("B");
  tests.Start(nullptr);
  EXPECT_EQ(tests.Counts(nullptr), std::nullopt);
  tests.Start(a);
  EXPECT_EQ(tests.CountFrame(*a, 4), (tagSendTestCounts{4, 1}));
  EXPECT_EQ(tests.CountFrame(*b, 9), std::nullopt) << "b is in no test";
  tests.Start(b);
  EXPECT_EQ(tests.CountFrame(*b, 1), (tagSendTestCounts{1, 1}));
  EXPECT_EQ(tests.CountFrame(*a, 5), (tagSendTestCounts{5, 2})) << "b's start leaves a's counts";
  EXPECT_TRUE(tests.IsTesting(a));
  EXPECT_TRUE(tests.IsTesting(b));
  tests.StopAll();
  EXPECT_FALSE(tests.IsTesting(a));
  EXPECT_FALSE(tests.IsTesting(b));
  EXPECT_EQ(tests.CountFrame(*a, 6), std::nullopt);
}

// A board that comes back after the sweep freed its record gets a new record,
// which may take the old one's address: it is in no test until one starts.
TEST(SendTestTable, ANewRecordAtAFreedRecordsAddressIsInNoTest) {
  CSendTestTable tests;
  alignas(tagQZBoardInfo) unsigned char storage[sizeof(tagQZBoardInfo)];
  const auto destroyOnly = [](tagQZBoardInfo* p) { p->~tagQZBoardInfo(); };
  std::shared_ptr<tagQZBoardInfo> old(new (storage) tagQZBoardInfo("B1"), destroyOnly);
  tests.Start(old);
  EXPECT_EQ(tests.CountFrame(*old, 1), (tagSendTestCounts{1, 1}));
  old.reset();
  std::shared_ptr<tagQZBoardInfo> again(new (storage) tagQZBoardInfo("B1"), destroyOnly);
  ASSERT_EQ(static_cast<void*>(again.get()), static_cast<void*>(storage));
  EXPECT_FALSE(tests.IsTesting(again));
  EXPECT_EQ(tests.CountFrame(*again, 2), std::nullopt);
  tests.Start(again);
  EXPECT_EQ(tests.CountFrame(*again, 3), (tagSendTestCounts{3, 1}));
}

}  // namespace

#include "net/penframegate.h"

#include <gtest/gtest.h>

namespace {

using Verdict = CPenFrameGate::Verdict;

// Frames taken out of `count` sent at one instant.
int TakeBurst(CPenFrameGate& gate, std::int64_t nowMs, int count, int rate, int stored = 0, int cap = 0) {
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    taken += gate.Admit(nowMs, stored + taken, rate, cap) == Verdict::kTake ? 1 : 0;
  }
  return taken;
}

TEST(PenFrameGate, RateAdmitsABurstThenTheRate) {
  struct Case {
    const char* name;
    std::int64_t atMs;
    int sent;
    int taken;
  } cases[] = {
      {"a fresh gate takes two seconds' worth at once", 0, 5000, 2000},
      {"nothing more in the same millisecond", 0, 10, 0},
      {"a millisecond later one frame", 1, 10, 1},
      {"half a second later half the rate", 501, 1000, 500},
      {"a long pause refills no more than the burst", 60501, 9000, 2000},
  };
  CPenFrameGate gate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TakeBurst(gate, c.atMs, c.sent, 1000), c.taken);
  }
}

TEST(PenFrameGate, ARealBoardAtTwoHundredHertzLosesNothing) {
  CPenFrameGate gate;
  int taken = 0;
  // 45 minutes of 5 ms frames, delivered in 100 ms bursts as a busy link does.
  for (std::int64_t ms = 0; ms < 45LL * 60 * 1000; ms += 100) {
    taken += TakeBurst(gate, ms, 20, 2000);
  }
  EXPECT_EQ(taken, 45 * 60 * 200);
  CPenFrameGate::Report report;
  EXPECT_FALSE(gate.TakeReport(45LL * 60 * 1000, report));
}

TEST(PenFrameGate, StoredCapAndReportsOncePerSecond) {
  CPenFrameGate gate;
  EXPECT_EQ(gate.Admit(0, 9, 0, 10), Verdict::kTake);
  EXPECT_EQ(gate.Admit(0, 10, 0, 10), Verdict::kFull);
  EXPECT_EQ(gate.Admit(0, 11, 0, 0), Verdict::kTake) << "a cap of 0 bounds nothing";
  EXPECT_EQ(TakeBurst(gate, 0, 3, 1, 0, 0), 2) << "the first use fills the bucket with two seconds";
  EXPECT_EQ(gate.Admit(0, 0, 1, 0), Verdict::kOverRate);

  CPenFrameGate::Report report;
  ASSERT_TRUE(gate.TakeReport(0, report));
  EXPECT_EQ(report.nFull, 1);
  EXPECT_EQ(report.nOverRate, 2);  // one from the burst, one after it
  gate.Admit(10, 10, 0, 10);
  EXPECT_FALSE(gate.TakeReport(999, report)) << "within a second of the last report";
  ASSERT_TRUE(gate.TakeReport(1000, report));
  EXPECT_EQ(report.nFull, 1);
  EXPECT_EQ(report.nOverRate, 0);
  EXPECT_FALSE(gate.TakeReport(5000, report)) << "nothing refused since";
}

}  // namespace

#include "platform/openfilelimit.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

TEST(OpenFileLimit, SoftLimitIsRaisedToTheHardOne) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max > 64) {
    // Start low, as a default start-up does.
    rlimit low = limit;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  }
  const tagOpenFileLimit raised = RaiseOpenFileLimit();
  EXPECT_EQ(raised.nError, 0);
  EXPECT_EQ(raised.nHard, limit.rlim_max);
  EXPECT_EQ(raised.nAfter, limit.rlim_max);
  EXPECT_EQ(raised.bRaised, limit.rlim_max > 64);
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_EQ(limit.rlim_cur, limit.rlim_max);

  const tagOpenFileLimit again = RaiseOpenFileLimit();
  EXPECT_FALSE(again.bRaised) << "already at the hard limit";
  EXPECT_EQ(again.nBefore, again.nAfter);
}

}  // namespace

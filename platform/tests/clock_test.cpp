#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(Clock, TickCountIsTheLowBitsOfTheMonotonicMilliseconds) {
  const std::uint64_t before = GetTickCount64();
  const std::uint32_t tick = GetTickCount();
  const std::uint64_t after = GetTickCount64();
  // Wrap-around arithmetic: the 32-bit tick lies between the two 64-bit readings.
  EXPECT_LE(static_cast<std::uint32_t>(tick - static_cast<std::uint32_t>(before)),
            static_cast<std::uint32_t>(after - before));
}

TEST(Clock, WallMillisFollowsSystemClock) {
  using namespace std::chrono;
  const auto sys = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(static_cast<double>(qz::platform::WallMillis()), static_cast<double>(sys), 60000.0);
}

}  // namespace
